// The random player: the whole game played by random fingers, seed after seed, with checks.
//
//   chonkrun-sim --random-player N [--seed S] [--max-seconds T] [--save-dir D] [--data DIR]
//
// Each seed (S, S+1, ... S+N-1) plays T game seconds (default 120) from the splash on a fresh
// save folder (every even seed on one saved at a random level with some coins, so the later
// levels and bouts are played too), in a child process of its own: taps on the pressable buttons
// (the same list as
// --buttons-at), taps anywhere, and holds with drags, at random moments and lengths. The adverts
// take 0, 0.5 or 2.5 s by seed and are granted, declined or absent, changing at random during
// the play. The child checks as it plays:
// - never stuck: within 30 game seconds there is a button to press, the touch field takes the
//   finger (the menu, the run) or an advert is up and ends by itself;
// - the balance: every change of "Coins" is a level's pay-out (the pending reward emptied, at
//   least the plain reward paid), a skin bought for its card's price or an upgrade for 1000 per
//   level; a skin or an upgrade gained without coins comes with a granted advert or the
//   next-unlock claim; the balance is never negative;
// and at the end it is killed (SIGKILL) as the system would. The parent then opens the seed's
// store: it must pass the integrity check and hold the balance the child last saw. A crash of
// the child (a signal, a sanitizer's report) is a fault too.
//
// Prints one line per seed and a summary (seeds, game hours, the screens reached, the faults);
// exit code 0 without a fault, 1 with one. Without --save-dir the folders go in a fresh
// temporary folder that is removed afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>

namespace chonkapp {

struct RandomPlayerOptions {
    uint64_t firstSeed = 1;
    int seeds = 1;
    double gameSeconds = 120;
    std::filesystem::path saveRoot;  // empty: a temporary folder
    std::filesystem::path dataDir = CHONK_DATA_DIR;
};

int runRandomPlayer(const RandomPlayerOptions& options, std::ostream& out, std::ostream& err);

}  // namespace chonkapp
