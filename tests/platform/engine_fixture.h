// A fresh engine over headless services, with a hand-driven frame clock.
#pragma once

#include "platform/engine.h"
#include "platform/services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace enginetest {

struct EngineFixture : ::testing::Test {
    eng::ServiceSet services;
    eng::Engine engine{services.view()};
    // Runs frames of `dt` until `seconds` of game time have passed.
    void run(double seconds, double dt = 1.0 / 60.0) {
        const double end = engine.time().time() + seconds - 1e-9;
        while (engine.time().time() < end) engine.frame(dt);
    }
};

}  // namespace enginetest
