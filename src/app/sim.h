// chonkrun-sim, the headless development runner, as a function the tests can call.
//
//   chonkrun-sim [--level N | --level-file F] [--input SCRIPT] [--seed S] [--save-dir D]
//                [--ads grant|decline|none] [--device-memory-mb M] [--max-seconds T]
//                [--sample S] [--trace FILE|-] [--screenshot FILE --at T] [--data DIR]
//                [--kill-at T]
//
// It plays the game on a fixed 1/60 s frame from the splash scene (or straight into level N),
// feeds the input script's pointer events at their game times and writes the trace, one JSON
// object per line. Bad options or files: one line naming what is wrong, exit code 2.
// --kill-at T ends the process with SIGKILL at the end of the first frame at or after game time
// T, as a crash would (the crash tests).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace chonkapp {

int runSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace chonkapp
