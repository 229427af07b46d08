// A fresh engine over headless services, with a hand-driven frame clock.
#pragma once

#include "platform/core/engine.h"
#include "platform/services/services.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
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

// A load context for reading single fields by hand: nothing deferred, no objects to name.
class NoContext : public eng::LoadContext {
  public:
    explicit NoContext(eng::Engine& e) : engine_(e) {}
    void defer(std::function<bool(std::string&)>) override {}
    bool resolveObject(std::string_view, eng::Object*& out, std::string&) override {
        out = nullptr;
        return true;
    }
    eng::Engine& engine() override { return engine_; }

  private:
    eng::Engine& engine_;
};

}  // namespace enginetest
