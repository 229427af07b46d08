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

// Canvas pixels per CSS pixel: the device's pixel ratio, at most kMaxPixelRatio. Phones of
// ratio 3 or more would fill over twice the pixels of ratio 2 for a picture the eye cannot tell
// apart at arm's length.
inline constexpr double kMaxPixelRatio = 2.0;
double canvasPixelRatio();

// The phone's safe area: how far the notch, the rounded corners and the home bar reach into
// the canvas from each edge, in canvas pixels (the game's screen pixels). All zero on a screen
// without them, or where the page boxes the canvas away from them. The page reads the CSS
// safe-area insets (web/index.html, Module.chonkSafeArea); they change with the orientation and
// with fullscreen, so the game asks again whenever it sizes its screen.
struct SafeAreaInsets {
    int top = 0, right = 0, bottom = 0, left = 0;
};
SafeAreaInsets safeAreaInsets();

// Until the game asks for the whole screen, the page keeps the canvas inside the safe area (the
// insets above are then all zero). A game that lays its interface out inside safeAreaInsets()
// calls this once, and draws under the notch and the home bar too.
void useWholeScreen();

}  // namespace chonkapp::web
