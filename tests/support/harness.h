// The real game, headless, for tests: real data, real engine, scripted services, a 1/60 s
// frame clock and a finger driven in pixels of a 1080 x 1920 screen (y down).
#pragma once

#include "app/game_app.h"
#include "platform/services/services.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace gametest {

struct HarnessOptions {
    uint64_t seed = 1;
    eng::AdsMode ads = eng::AdsMode::Grant;
    int level = 0;                     // 0: splash scene; N: straight into level N
    std::map<std::string, int> store;  // saved keys preset before start
    int deviceMemoryMB = 4096;
    int refreshRate = 60;
    float batteryLevel = -1;  // 0..1; -1 no battery
    bool batteryCharging = false;
    double adSeconds = 0;
    int screenWidth = 0;  // 0: the game's default screen (GameConfig)
    int screenHeight = 0;
};

class Harness {
  public:
    explicit Harness(HarnessOptions o = {}) : options_(std::move(o)) {
        eng::ServiceOptions so;
        so.ads = options_.ads;
        so.seed = options_.seed;
        so.adSeconds = options_.adSeconds;
        services_ = std::make_unique<eng::ServiceSet>(so);
        services_->device.overrideMemoryMB(options_.deviceMemoryMB);
        services_->device.overrideRefreshRate(options_.refreshRate);
        services_->device.overrideBatteryLevel(options_.batteryLevel);
        services_->device.overrideCharging(options_.batteryCharging);
        for (auto& [k, v] : options_.store) services_->store.setInt(k, v);
        chonkapp::GameConfig cfg;
        cfg.level = options_.level;
        if (options_.screenWidth > 0) {
            cfg.screenWidth = options_.screenWidth;
            cfg.screenHeight = options_.screenHeight;
        }
        app_ = std::make_unique<chonkapp::GameApp>(services_->view(), cfg);
        std::string err;
        started_ = app_->start(err);
        EXPECT_TRUE(started_) << err;
    }

    eng::Engine& engine() { return app_->engine(); }
    eng::ServiceSet& services() { return *services_; }
    chonkapp::GameApp& app() { return *app_; }
    bool started() const { return started_; }
    double time() { return engine().time().time(); }

    static constexpr double kFrame = 1.0 / 60.0;
    void frame() { app_->frame(kFrame); }
    void run(double seconds) {
        const double end = time() + seconds - 1e-9;
        while (time() < end) frame();
    }
    // Runs until `done` holds or `limit` seconds pass; returns whether it held.
    template <class F>
    bool runUntil(F done, double limit) {
        const double end = time() + limit;
        while (time() < end) {
            if (done()) return true;
            frame();
        }
        return done();
    }

    void down(float x = 540, float y = 1400) {
        x_ = x;
        y_ = y;
        app_->pointerDown(0, x, y);
    }
    void move(float x, float y) {
        x_ = x;
        y_ = y;
        app_->pointerMove(0, x, y);
    }
    void up() { app_->pointerUp(0, x_, y_); }
    float fingerX() const { return x_; }
    void tap(float x, float y) {
        down(x, y);
        frame();
        up();
    }

    template <class T>
    T* find() {
        return engine().findObjectOfType<T>();
    }

  private:
    HarnessOptions options_;
    std::unique_ptr<eng::ServiceSet> services_;
    std::unique_ptr<chonkapp::GameApp> app_;
    bool started_ = false;
    float x_ = 540, y_ = 1400;
};

}  // namespace gametest
