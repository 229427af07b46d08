// Plays the browser build in Debian's headless Chromium, as a phone would: real touch events
// through the DevTools protocol hold and drag the runner through level 1 to the reward panel,
// the plain coins are claimed, the tab is killed the moment the pay-out is traced, and a fresh
// browser on the same profile starts level 2 with the coins kept.
//
//   node play_level1.mjs SITE_DIR OUT_DIR    (scripts/web_test.sh builds the page and runs it)
//
// The page is served from SITE_DIR on 127.0.0.1 by this script, so that it can also stop the
// server and check that the page then starts from the service worker's cache.
//
// Checks the game's trace (the console's JSON lines, as the simulator writes them), the saved
// store read back from the page's IndexedDB folder, the page's layout on a phone and on a wide
// screen, and screenshots (written to OUT_DIR). Exit code 0 when everything holds.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { decodePng } from "./png.mjs";
import { PHONE, check, finish, launch, newProfile, openGame, px, serveSite, sleep, tap, touch,
         waitFor } from "./harness.mjs";

const [siteDir, outDir] = process.argv.slice(2);
if (!siteDir || !outDir || !fs.existsSync(path.join(siteDir, "index.html"))) {
  console.error("usage: node play_level1.mjs SITE_DIR OUT_DIR  (SITE_DIR holds index.html)");
  process.exit(2);
}
const site = await serveSite(siteDir);
const url = site.url;
fs.mkdirSync(outDir, { recursive: true });
const profile = newProfile();

// Pixels of a screenshot region that differ clearly between two pictures, as a share.
function changedShare(a, b, box) {
  let changed = 0, total = 0;
  for (let y = box.y; y < box.y + box.h; y++)
    for (let x = box.x; x < box.x + box.w; x++) {
      const i = (y * a.width + x) * 4;
      const d = Math.abs(a.data[i] - b.data[i]) + Math.abs(a.data[i + 1] - b.data[i + 1]) +
                Math.abs(a.data[i + 2] - b.data[i + 2]);
      total++;
      if (d > 60) changed++;
    }
  return changed / total;
}

async function shot(game, name) {
  const file = path.join(outDir, name);
  await game.page.screenshot({ path: file });
  return decodePng(fs.readFileSync(file));
}

// The store as saved in the page's IndexedDB-backed folder, read with Python's SQLite.
async function savedValues(game) {
  const bytes = await game.page.evaluate(() => Array.from(FS.readFile("/save/save.db")));
  const file = path.join(profile, "save-copy.db");
  fs.writeFileSync(file, Buffer.from(bytes));
  const out = execFileSync("python3", ["-c",
    "import sqlite3,sys,json; c=sqlite3.connect(sys.argv[1]);" +
    "print(json.dumps(dict(c.execute('select * from kv'))))", file]);
  return JSON.parse(out.toString());
}

// Kills the page's renderer processes with SIGKILL, as the system kills a tab; the browser
// process lives on. Returns how many were killed.
async function killTab(browser) {
  const session = await browser.target().createCDPSession();
  const { processInfo } = await session.send("SystemInfo.getProcessInfo");
  const renderers = processInfo.filter((p) => p.type === "renderer");
  for (const p of renderers) process.kill(p.id, "SIGKILL");
  await sleep(1000);
  return renderers.length;
}

let browser = await launch(profile);
try {
  // ---- level 1, held and dragged to the reward panel --------------------------------------
  let game = await openGame(browser, url);
  console.log(`load to first drawn frame: ${Math.round(game.firstFrameMs)} ms`);
  const canvasBox = await game.page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return { x: r.x, y: r.y, w: r.width, h: r.height, pw: canvas.width, ph: canvas.height };
  });
  check(canvasBox.x === 0 && canvasBox.y === 0 && canvasBox.w === PHONE.width && canvasBox.h === PHONE.height &&
        canvasBox.pw === PHONE.width && canvasBox.ph === PHONE.height,
        `the canvas fills the phone's screen at its pixel size (${JSON.stringify(canvasBox)})`);
  await waitFor(game, "the game scene waits for a finger", (r) => r.kind === "state" && r.state === "Idle", 60000);
  const idle = await shot(game, "web_level1_start.png");

  const start = px(540, 1400);
  await touch(game, "touchStart", [start]);
  // A drag to the left and back to the middle while the finger stays down.
  for (let i = 1; i <= 10; i++) { await touch(game, "touchMove", [{ x: start.x - i * 4, y: start.y }]); await sleep(40); }
  for (let i = 9; i >= 0; i--) { await touch(game, "touchMove", [{ x: start.x - i * 4, y: start.y }]); await sleep(40); }
  await waitFor(game, "the run starts on the touch", (r) => r.kind === "state" && r.state === "Playing", 10000);
  check(game.trace.some((r) => r.kind === "progression" && r.status === "Start" && r.name === "Level_1"),
        "the trace reports level 1 started");
  const done = await waitFor(game, "level 1 completed", (r) => r.kind === "progression" && r.status === "Complete" && r.name === "Level_1", 120000);
  const pending = await waitFor(game, "the reward is stored as pending", (r) => r.kind === "store" && r.key === "PendingRewardCoins" && r.value > 0, 5000);
  check(!!done && game.trace.some((r) => r.kind === "store" && r.key === "VisibleCoreLevelNo" && r.value === 2),
        "the level end stores level 2 as the next level");
  check(game.trace.some((r) => r.kind === "vibration"), "the trace holds the run's vibrations");
  await sleep(1500);  // the panel's entrance
  const panel = await shot(game, "web_level1_reward_panel.png");
  await touch(game, "touchEnd", []);
  // The reward panel covers the middle of the screen: most of it changed from the start.
  const middle = { x: 40, y: 180, w: 320, h: 340 };
  const share = changedShare(idle, panel, middle);
  check(share > 0.5, `the reward panel shows over the track (${Math.round(share * 100)} % of the middle changed)`);

  // ---- the plain coins claimed; the tab killed as soon as the pay-out is traced ----------
  // "No, thanks": the coins without the advert (the interface stands above the banner strip,
  // scaled to 0.927 of the reference canvas)
  await tap(game, 540, 1409);
  const coins = await waitFor(game, "the pay-out stores the coins", (r) => r.kind === "store" && r.key === "Coins" && r.value > 0, 20000);
  check(pending && coins && coins.value === pending.value, "the coins paid are the pending reward");
  const killed = await killTab(browser);
  check(killed > 0, `the tab's renderer process is killed right after the pay-out (${killed} process(es))`);
  await browser.close();

  // ---- a fresh browser on the same profile: level 2, coins kept ---------------------------
  browser = await launch(profile);
  game = await openGame(browser, url);
  await waitFor(game, "the game scene after the reload", (r) => r.kind === "state" && r.state === "Idle", 60000);
  const reloaded = await savedValues(game);
  check(coins && reloaded.Coins === coins.value && reloaded.PendingRewardCoins === 0 && reloaded.VisibleCoreLevelNo === 2,
        `the pay-out and the next level are kept after the kill (${JSON.stringify(reloaded)})`);
  await touch(game, "touchStart", [start]);
  await waitFor(game, "level 2 starts after the reload", (r) => r.kind === "progression" && r.status === "Start" && r.name === "Level_2", 15000);
  await touch(game, "touchEnd", []);
  await shot(game, "web_level2_after_reload.png");
  check(!game.trace.some((r) => r.kind === "progression" && r.name === "Level_1"), "level 1 is not played again");

  // ---- offline after the first visit, and the page's shape on a wide screen ---------------
  await game.page.evaluate(() => navigator.serviceWorker.ready);
  // The whole first visit, the offline copy included, fetched each game file once, compressed.
  const gameFiles = site.log.filter((r) => /^chonkrun\./.test(r.name));
  const names = new Set(gameFiles.map((r) => r.name));
  check(names.size === 3 && gameFiles.length === 3 && gameFiles.every((r) => r.encoding === "br"),
        `each game file came once, with brotli (${gameFiles.map((r) => `${r.name} ${r.encoding} ${r.bytes}`).join(", ")})`);
  await site.stop();
  await game.page.close();  // one tab plays at a time
  const offline = await openGame(browser, url, { viewport: { width: 1280, height: 720 } });
  const wide = await offline.page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return { x: r.x, y: r.y, w: r.width, h: r.height };
  });
  check(wide.w === 405 && wide.h === 720 && wide.x === Math.floor((1280 - 405) / 2),
        `a wide screen shows the 9:16 picture, centred (${JSON.stringify(wide)})`);
  check(offline.firstFrameMs > 0 && !offline.lines.some((l) => l.startsWith("page error")),
        "with the server stopped, the page starts from the service worker's cache");
  await shot(offline, "web_offline_wide.png");
} catch (e) {
  check(false, "the browser run went through: " + e.message);
} finally {
  await browser.close().catch(() => {});
  await site.stop().catch(() => {});
  fs.rmSync(profile, { recursive: true, force: true });
}
finish();
