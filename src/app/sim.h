// chonkrun-sim, the headless development runner, as a function the tests can call.
//
//   chonkrun-sim [--level N | --level-file F] [--input SCRIPT] [--seed S] [--save-dir D]
//                [--ads grant|decline|none] [--ad-seconds S] [--device-memory-mb M]
//                [--max-seconds T] [--sample S] [--trace FILE|-] [--screenshot FILE --at T]
//                [--data DIR] [--buttons-at T]... [--kill-at T] [--kill-at-write N]
//                [--fail-commit N]...
//                [--refresh-rate HZ] [--battery-percent P] [--battery-charging yes|no]
//                [--map FILE] [--check-levels]
//
// The device it plays on: --device-memory-mb (4096), --refresh-rate (60 Hz) and the battery
// (none unless --battery-percent; discharging unless --battery-charging yes).
//
// It plays the game on a fixed 1/60 s frame from the splash scene (or straight into level N),
// feeds the input script's pointer events at their game times and writes the trace, one JSON
// object per line. Before the first frame it checks all the game's data (GameApp::checkData),
// whichever scene it starts at. With --save-dir it holds the folder's lock (SaveFolderLock) for
// the whole run, so a second copy on the same folder is refused (exit code 1, a fault of the
// run). Numbers in options are whole tokens, finite and in range before any conversion. Bad
// options or files (a long name, an --input that is no regular file or over 16 MB), bad data,
// or a trace that cannot be written: one line naming what is wrong (the offending text cut
// short), exit code 2. The exit codes are the table all the programs share (see the README).
// Memory stays flat over a long run: the trace is streamed, and
// the headless services' and the audio model's records are dropped every frame.
// --map FILE and --check-levels are the designers' level tools (tools/level_tools.h): a PNG of
// the level played, and the winnability check over the level list (exit code 2 when a level
// cannot be won; it plays nothing).
// --kill-at T ends the process with SIGKILL at the end of the first frame at or after game time
// T, as a crash would (the crash tests). --kill-at-write N does so at the store's Nth write
// point (each set or clear, before it takes effect, and after each commit attempt);
// --fail-commit N makes the store's Nth commit attempt fail as a disk error would (the fault
// tests: the values wait for the next commit).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace chonkapp {

int runSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace chonkapp
