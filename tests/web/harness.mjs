// What the browser tests share: a server for the page as a static host serves it, Debian's
// headless Chromium, a phone-sized page on the game with its trace, and touches.
import puppeteer from "puppeteer-core";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".json": "application/json", ".webmanifest": "application/manifest+json",
                ".png": "image/png", ".data": "application/octet-stream" };
const HASHED = /^chonkrun\.[0-9a-f]{12}\.(js|wasm|data)$/;

// Serves a folder made by scripts/web_site.py on 127.0.0.1 the way scripts/web_serve.py does:
// the brotli or gzip copy where the browser accepts it, a year's cache for hashed names and
// no-cache for the rest. `headers: "old"` serves instead as a careless host would: every file
// plain, cached for a day, the page and its worker included. The folder can be swapped (a new
// build deployed) and the server stopped (the network gone). Every response is logged.
export async function serveSite(siteDir, { headers = "good" } = {}) {
  const site = { dir: siteDir, headers, log: [] };
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
    const root = path.resolve(site.dir);
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    const accepted = req.headers["accept-encoding"] || "";
    let body = file, encoding = null;
    if (site.headers === "good") {
      for (const [enc, ext] of [["br", ".br"], ["gzip", ".gz"]])
        if (new RegExp(`\\b${enc}\\b`).test(accepted) && fs.existsSync(file + ext)) {
          body = file + ext;
          encoding = enc;
          break;
        }
    }
    const head = { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
                   "Content-Length": fs.statSync(body).size };
    if (encoding) head["Content-Encoding"] = encoding;
    if (site.headers === "good") {
      head["Vary"] = "Accept-Encoding";
      head["Cache-Control"] = HASHED.test(path.basename(file)) ? "public, max-age=31536000, immutable" : "no-cache";
    } else {
      head["Cache-Control"] = "public, max-age=86400";
    }
    site.log.push({ name, encoding, bytes: head["Content-Length"] });
    res.writeHead(200, head);
    fs.createReadStream(body).pipe(res);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  site.url = `http://127.0.0.1:${server.address().port}/`;
  site.stop = async () => {
    server.closeAllConnections();
    await new Promise((r) => server.close(r));
  };
  return site;
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Checks are counted; a failed one is printed and makes the run fail at its end.
export const failures = [];
export function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures.push(what);
}
export function finish() {
  if (failures.length) {
    console.log(`${failures.length} check(s) failed`);
    process.exit(1);
  }
  console.log("all browser checks passed");
}

export function newProfile() {
  return fs.mkdtempSync(path.join(os.tmpdir(), "chonkrun-web-profile-"));
}

export async function launch(profile) {
  const args = ["--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--autoplay-policy=no-user-gesture-required"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true, userDataDir: profile, args,
  });
}

export const PHONE = { width: 405, height: 720 };  // CSS pixels: the canvas is 405 x 720 = 9:16

// A page with the game's trace records and other console lines collected. `before` runs in the
// page before any of its scripts (to break its storage, say); `firstFrame: false` returns
// without waiting for the game to draw; `quotaBytes` gives the page's origin that much room.
export async function openGame(browser, url, { viewport = PHONE, scale = 1, before = null,
                                               firstFrame = true, safeArea = null,
                                               throttleMbit = 0, quotaBytes = null } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ ...viewport, hasTouch: true, isMobile: true, deviceScaleFactor: scale });
  const game = { page, trace: [], lines: [] };
  page.on("console", (m) => {
    const text = m.text();
    game.lines.push(text);
    if (text.startsWith("{")) game.trace.push(JSON.parse(text));
  });
  page.on("pageerror", (e) => game.lines.push("page error: " + e.message));
  game.cdp = await page.createCDPSession();
  if (throttleMbit) {
    await game.cdp.send("Network.enable");
    await game.cdp.send("Network.emulateNetworkConditions", { offline: false, latency: 20,
      downloadThroughput: (throttleMbit * 1e6) / 8, uploadThroughput: (throttleMbit * 1e6) / 8 });
  }
  if (safeArea) await game.cdp.send("Emulation.setSafeAreaInsetsOverride", { insets: safeArea });
  if (quotaBytes !== null)  // lasts while this page's DevTools session does
    await game.cdp.send("Storage.overrideQuotaForOrigin", { origin: new URL(url).origin, quotaSize: quotaBytes });
  if (before) await page.evaluateOnNewDocument(before);
  const started = Date.now();
  await page.goto(url, { waitUntil: "load" });
  if (firstFrame) {
    await page.waitForFunction("window.chonkFirstFrameMs", { timeout: 120000 });
    game.firstFrameMs = await page.evaluate("window.chonkFirstFrameMs");
  }
  game.wallMs = Date.now() - started;
  return game;
}

// Waits until a trace record matches; returns it (null, and a failed check, at the timeout).
export async function waitFor(game, what, match, timeoutMs) {
  const until = Date.now() + timeoutMs;
  while (Date.now() < until) {
    const hit = game.trace.find(match);
    if (hit) return hit;
    await sleep(100);
  }
  check(false, `${what} (within ${timeoutMs / 1000} s)`);
  return null;
}

// Waits until `fn` (run in the page) gives a true value; returns it, or null at the timeout.
export async function waitInPage(game, fn, timeoutMs, arg) {
  try {
    const handle = await game.page.waitForFunction(fn, { timeout: timeoutMs, polling: 50 }, arg);
    return await handle.jsonValue();
  } catch (e) {
    return null;
  }
}

// Touches in CSS pixels of the page, the game's layout being 1080 x 1920 on a 9:16 canvas.
export const px = (x, y) => ({ x: (x * PHONE.width) / 1080, y: (y * PHONE.height) / 1920 });
export const touch = (game, type, points) =>
  game.cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points.map((p) => ({ ...p, id: 1 })) });
export async function tap(game, x, y) {
  await touch(game, "touchStart", [px(x, y)]);
  await sleep(80);
  await touch(game, "touchEnd", []);
}

// The page's kept save (IndexedDB "chonkrun", the store's SQLite file) as bytes, or null.
export async function storedSave(game) {
  return game.page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open("chonkrun", 1);
    open.onsuccess = () => {
      const get = open.result.transaction("files").objectStore("files").get("save.db");
      get.onsuccess = () => { resolve(get.result ? Array.from(get.result) : null); open.result.close(); };
      get.onerror = () => resolve(null);
    };
    open.onerror = () => resolve(null);
  }));
}
