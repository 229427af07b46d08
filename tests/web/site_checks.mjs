// The page as software a phone keeps, in Debian's headless Chromium:
// - two tabs of the game: the second says the game is open elsewhere and starts nothing; its
//   "Play here" stops the first one's writing and plays with the first one's progress; what
//   the second saves is never overwritten by the first, which on "Play here" gets it back;
// - an update: build 1, then build 2 deployed on a host whose cache headers keep every file
//   for a day: each start runs the files of one build only, and the starts end on build 2;
// - storage that throws (blocked site data) or has no room (a quota of nothing): the game
//   starts and plays, and the page shows the one-line notice that progress will not be kept;
// - a notched phone: the safe area's insets reach the game's seam, the notice sits below the
//   notch, at most 2 canvas pixels per CSS pixel on a screen of 3 (screenshots in OUT_DIR).
//
//   node site_checks.mjs SITE_DIR SITE2_DIR OUT_DIR
//
// SITE2_DIR is the same game put together as another build (web_site.py --tag).
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { check, finish, launch, newProfile, openGame, px, serveSite, sleep, storedSave, tap, touch,
         waitFor, waitInPage } from "./harness.mjs";

const [siteDir, site2Dir, outDir] = process.argv.slice(2);
if (!siteDir || !site2Dir || !outDir) {
  console.error("usage: node site_checks.mjs SITE_DIR SITE2_DIR OUT_DIR");
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });
const profiles = [];
const profile = () => { const p = newProfile(); profiles.push(p); return p; };
const buildOf = (dir) => fs.readFileSync(path.join(dir, "index.html"), "utf8").match(/chonkrunPageBuild = "(\w+)"/)[1];

// The store's keys in a saved SQLite file's bytes, read with Python's SQLite.
function storeValues(bytes) {
  if (!bytes) return null;
  const file = path.join(profiles[0], "save-copy.db");
  fs.writeFileSync(file, Buffer.from(bytes));
  const out = execFileSync("python3", ["-c",
    "import sqlite3,sys,json; c=sqlite3.connect(sys.argv[1]);" +
    "print(json.dumps(dict(c.execute('select * from kv'))))", file]);
  return JSON.parse(out.toString());
}
const inMemorySave = (game) => game.page.evaluate(() => Array.from(FS.readFile("/save/save.db")));
const shown = (game, id) => game.page.evaluate((id) => getComputedStyle(document.getElementById(id)).display !== "none", id);
const writes = (game) => game.page.evaluate(() => Module.chonkSave && Module.chonkSave.writer);
const waitShown = (game, id, ms) => waitInPage(game, (id) => getComputedStyle(document.getElementById(id)).display !== "none", ms, id);
const idle = (r) => r.kind === "state" && r.state === "Idle";

// The game's files a page fetched, by name (what the service worker or the server gave it).
const gameFilesLoaded = (game) => game.page.evaluate(() =>
  performance.getEntriesByType("resource").map((e) => new URL(e.name).pathname.split("/").pop())
    .filter((n) => n.startsWith("chonkrun.")));
const filesOf = (dir) => new Set(fs.readdirSync(dir).filter((n) => /^chonkrun\.\w+\.(js|wasm|data)$/.test(n)));

async function twoTabs() {
  const site = await serveSite(siteDir);
  const browser = await launch(profile());
  try {
    const a = await openGame(browser, site.url);
    await waitFor(a, "tab A's game starts", idle, 60000);
    check(await writes(a), "tab A writes the save");

    const b = await openGame(browser, site.url, { firstFrame: false });
    check(!!(await waitShown(b, "elsewhere", 20000)), "tab B says the game is open in another tab");
    await sleep(500);
    check(!b.trace.some(idle) && !(await writes(b)), "tab B starts no game and writes nothing meanwhile");
    await b.page.screenshot({ path: path.join(outDir, "web_open_elsewhere.png") });

    await b.page.click("#play-here");
    await b.page.waitForFunction("window.chonkFirstFrameMs", { timeout: 60000 });
    await waitFor(b, "tab B's game starts after Play here", idle, 60000);
    check(await writes(b) && !(await shown(b, "elsewhere")), "tab B writes the save after Play here");
    check(!!(await waitShown(a, "elsewhere", 5000)) && !(await writes(a)),
          "tab A stops writing and says the game is open in another tab");

    // B changes the progress: the settings turn vibration off (stored at once).
    await sleep(1500);
    await tap(b, 96, 130);
    await sleep(800);
    await tap(b, 760, 750);
    const off = await waitFor(b, "tab B stores vibration off", (r) => r.kind === "store" && r.key === "Vibration" && r.value === 0, 5000);
    await waitInPage(b, () => Module.chonkSave.pending === 0 && Module.chonkSave.stored > 0, 5000);
    const saved = storeValues(await storedSave(b));
    check(!!off && saved && saved.Vibration === 0, `tab B's change is stored (${JSON.stringify(saved)})`);

    // A, still holding the old progress in memory, is asked to store it: nothing is written.
    const wrote = await a.page.evaluate(() => Module.chonkSave.put());
    await a.page.bringToFront();
    await touch(a, "touchStart", [px(540, 1400)]);
    await sleep(300);
    await touch(a, "touchEnd", []);
    await sleep(500);
    const after = storeValues(await storedSave(b));
    check(wrote === false && after && after.Vibration === 0 &&
          !a.trace.some((r) => r.kind === "state" && r.state === "Playing"),
          `tab A neither writes nor plays once tab B plays (${JSON.stringify(after)})`);

    // A takes the game back: it reloads with B's progress, and B stops.
    a.trace.length = 0;
    await Promise.all([a.page.waitForNavigation({ waitUntil: "load" }), a.page.click("#play-here")]);
    await a.page.waitForFunction("window.chonkFirstFrameMs", { timeout: 60000 });
    await waitFor(a, "tab A's game starts again after Play here", idle, 60000);
    const back = storeValues(await inMemorySave(a));
    check(back && back.Vibration === 0 && (await writes(a)),
          `tab A plays on with tab B's progress (${JSON.stringify(back)})`);
    await b.page.bringToFront();
    check(!!(await waitShown(b, "elsewhere", 5000)) && !(await writes(b)), "tab B stops writing in turn");
  } finally {
    await browser.close().catch(() => {});
    await site.stop();
  }
}

async function update() {
  const site = await serveSite(siteDir, { headers: "old" });
  const browser = await launch(profile());
  const builds = [buildOf(siteDir), buildOf(site2Dir)];
  const files = [filesOf(siteDir), filesOf(site2Dir)];
  const seen = [];
  try {
    for (let visit = 1; visit <= 4; visit++) {
      if (visit === 2) site.dir = site2Dir;  // build 2 deployed
      const g = await openGame(browser, site.url);
      const page = await g.page.evaluate(() => [window.chonkrunPageBuild, window.chonkrunJsBuild]);
      const loaded = await gameFilesLoaded(g);
      const which = builds.indexOf(page[0]);
      const whole = which >= 0 && page[1] === page[0] && loaded.length >= 3 && loaded.every((n) => files[which].has(n));
      check(whole, `start ${visit} runs the files of one build (${which + 1}: ${loaded.join(" ")})`);
      seen.push(which + 1);
      // The worker of this start's build is in charge before the page closes.
      await g.page.evaluate(() => navigator.serviceWorker.ready);
      if (visit >= 2) await waitInPage(g, (id) => caches.has("chonkrun-" + id), 20000, builds[1]);
      await sleep(300);
      await g.page.close();
      if (seen[seen.length - 1] === 2 && visit >= 2) break;
    }
    check(seen[0] === 1 && seen[seen.length - 1] === 2 && seen.length <= 3,
          `build 1, then build 2 from the next start on at the latest (starts ran builds ${seen.join(", ")})`);
  } finally {
    await browser.close().catch(() => {});
    await site.stop();
  }
}

async function brokenStorage() {
  const site = await serveSite(siteDir);
  try {
    // Storage that throws: site data blocked.
    let browser = await launch(profile());
    const blocked = await openGame(browser, site.url, {
      viewport: { width: 390, height: 844 }, scale: 3,
      safeArea: { top: 47, topMax: 47, left: 0, leftMax: 0, bottom: 34, bottomMax: 34, right: 0, rightMax: 0 },
      before: () => Object.defineProperty(window, "indexedDB", {
        get() { throw new DOMException("The operation is insecure.", "SecurityError"); } }) });
    await waitFor(blocked, "the game starts with storage that throws", idle, 60000);
    const notice = await blocked.page.evaluate(() => {
      const n = document.getElementById("notice");
      const r = n.getBoundingClientRect();
      return { text: n.textContent, shown: getComputedStyle(n).display !== "none", top: r.top, height: r.height };
    });
    check(notice.shown && /Progress will not be kept/.test(notice.text) && notice.height < 40,
          `storage that throws: a one-line notice (${JSON.stringify(notice)})`);
    // The notch: the canvas stays inside the safe area, at most 2 pixels per CSS pixel although
    // the screen has 3; a game that asks for the whole screen gets it, with the insets.
    const fit = await blocked.page.evaluate(() => {
      const r = canvas.getBoundingClientRect();
      return { top: r.top, h: r.height, w: r.width, pw: canvas.width, safe: Module.chonkSafeArea() };
    });
    check(fit.top === 47 && fit.h === 844 - 47 - 34 && fit.safe.top === 0 && notice.top >= 47 + fit.h * 0.1,
          `the canvas is inside the safe area, the notice below the game's top row (${JSON.stringify(fit)}, notice at ${notice.top})`);
    check(fit.pw === Math.round(fit.w * 2), `2 canvas pixels per CSS pixel on a screen of 3 (${fit.pw} for ${fit.w} CSS px)`);
    await blocked.page.screenshot({ path: path.join(outDir, "web_notch_390x844_inside.png") });
    const whole = await blocked.page.evaluate(() => {
      Module.chonkUseWholeScreen();
      const r = canvas.getBoundingClientRect();
      return { top: r.top, h: r.height, safe: Module.chonkSafeArea() };
    });
    check(whole.top === 0 && whole.h === 844 && whole.safe.top === 47 && whole.safe.bottom === 34,
          `the whole screen on asking, with the insets for the game (${JSON.stringify(whole)})`);
    await sleep(1000);
    await blocked.page.screenshot({ path: path.join(outDir, "web_notch_390x844_whole.png") });
    await browser.close();

    // A quota of nothing: the first write is refused.
    browser = await launch(profile());
    const full = await openGame(browser, site.url, { quotaBytes: 1,
      viewport: { width: 375, height: 667 }, scale: 2,
      safeArea: { top: 44, topMax: 44, left: 0, leftMax: 0, bottom: 21, bottomMax: 21, right: 0, rightMax: 0 } });
    await waitFor(full, "the game starts with a full quota", idle, 60000);
    check(!!(await waitShown(full, "notice", 5000)) && full.lines.some((l) => /progress will not be kept/.test(l)),
          "storage over its quota: the notice shows");
    await touch(full, "touchStart", [{ x: 187, y: 480 }]);
    await waitFor(full, "the run starts with a full quota", (r) => r.kind === "state" && r.state === "Playing", 10000);
    await sleep(600);
    await full.page.screenshot({ path: path.join(outDir, "web_notch_375x667.png") });
    await touch(full, "touchEnd", []);
    check(!full.lines.some((l) => l.startsWith("page error")), "no uncaught error with broken storage");
    await browser.close();
  } finally {
    await site.stop();
  }
}

// WEB_CHECKS=storage (or tabs, update) runs only those, when working on one of them.
const only = (process.env.WEB_CHECKS || "tabs,update,storage").split(",");
try {
  if (only.includes("tabs")) await twoTabs();
  if (only.includes("update")) await update();
  if (only.includes("storage")) await brokenStorage();
} catch (e) {
  check(false, "the browser run went through: " + e.message);
} finally {
  for (const p of profiles) fs.rmSync(p, { recursive: true, force: true });
}
finish();
