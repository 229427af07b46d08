// Offscreen screenshots of the running game for the headless runner.
#pragma once

#include <memory>
#include <string>

namespace chonkapp {

class GameApp;

class Screenshooter {
  public:
    virtual ~Screenshooter() = default;
    // A renderer drawing `app` offscreen; nullptr with a reason when none can be made.
    static std::unique_ptr<Screenshooter> create(GameApp& app, std::string& error);
    // Writes a PNG of the current frame.
    virtual bool capture(const std::string& file, std::string& error) = 0;
};

}  // namespace chonkapp
