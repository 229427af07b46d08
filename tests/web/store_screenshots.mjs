// The web app manifest's phone screenshots, taken of the build itself in headless Chromium at
// 390 x 844 CSS pixels (2 pixels each): the main menu, and a run under way. scripts/web.sh
// --dist runs it and lists the pictures in the manifest.
//
//   node store_screenshots.mjs SITE_DIR OUT_DIR
import fs from "node:fs";
import path from "node:path";
import { launch, newProfile, openGame, serveSite, sleep, touch, waitFor } from "./harness.mjs";

const [siteDir, outDir] = process.argv.slice(2);
if (!siteDir || !outDir) {
  console.error("usage: node store_screenshots.mjs SITE_DIR OUT_DIR");
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });
const site = await serveSite(siteDir);
const profile = newProfile();
const browser = await launch(profile);
let ok = false;
try {
  const game = await openGame(browser, site.url, { viewport: { width: 390, height: 844 }, scale: 2 });
  if (await waitFor(game, "the main menu", (r) => r.kind === "state" && r.state === "Idle", 60000)) {
    await sleep(1500);
    await game.page.screenshot({ path: path.join(outDir, "screenshot-menu.png") });
    const finger = { x: 195, y: 616 };
    await touch(game, "touchStart", [finger]);
    for (let i = 1; i <= 12; i++) { await touch(game, "touchMove", [{ x: finger.x - i * 3, y: finger.y }]); await sleep(100); }
    await sleep(2500);
    await game.page.screenshot({ path: path.join(outDir, "screenshot-run.png") });
    await touch(game, "touchEnd", []);
    ok = true;
  }
} finally {
  await browser.close().catch(() => {});
  await site.stop();
  fs.rmSync(profile, { recursive: true, force: true });
}
process.exit(ok ? 0 : 1);
