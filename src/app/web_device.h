// The phone's own services as the browser offers them: the vibration motor through
// navigator.vibrate, links opened in a new tab, and the device's memory where the browser
// tells it (navigator.deviceMemory). A browser without a motor ignores the requests.
#pragma once

#include "platform/services/device.h"
#include "platform/services/vibration.h"

#include <vector>

namespace chonkapp::web {

// Traces every request like the desktop's Vibration, and runs it on the phone's motor.
class BrowserVibration : public eng::Vibration {
  public:
    using eng::Vibration::Vibration;
    void vibrate(int ms) override;
    // The game's patterns start with a wait, the browser's with a buzz: a leading 0 buzz is
    // added. A repeating pattern is replayed from its repeat entry until cancel().
    void vibratePattern(std::vector<long> pattern, int repeatIndex) override;
    void cancel() override;
};

// The browser's answers put into the device: memory, and links opened by window.open.
void learnBrowserDevice(eng::Device& device);

}  // namespace chonkapp::web
