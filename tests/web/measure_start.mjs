// Times the first visit of a page: N cold starts (a fresh browser profile each) to the game's
// first drawn frame. Not a test (tests never time the wall clock): a measurement for comparing
// two builds in one sitting, each served by its own server at URL.
//
//   node measure_start.mjs URL [N] [--mbit M]
//
// --mbit M throttles the browser's network to M Mbit/s down with 20 ms of latency.
import fs from "node:fs";
import { launch, newProfile, openGame } from "./harness.mjs";

const args = process.argv.slice(2);
const url = args[0];
const runs = Number(args[1] && !args[1].startsWith("--") ? args[1] : 5);
const mbit = args.includes("--mbit") ? Number(args[args.indexOf("--mbit") + 1]) : 0;
const times = [];
for (let i = 0; i < runs; i++) {
  const profile = newProfile();
  const browser = await launch(profile);
  try {
    const game = await openGame(browser, url, { throttleMbit: mbit });
    times.push(game.firstFrameMs);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
console.log(JSON.stringify({ url, mbit, runs, firstFrameMs: times.map(Math.round),
                             medianFirstFrameMs: Math.round(median(times)) }));
