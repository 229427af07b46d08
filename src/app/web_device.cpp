#include "app/web_device.h"

#include <emscripten.h>

#include <algorithm>
#include <string>

namespace {

// clang-format off
// A pattern of buzz/pause lengths; `repeatFrom` >= 0 replays the part from there on a timer
// until the next request or a cancel (navigator.vibrate has no repeat of its own).
EM_JS(void, browserVibrate, (const int* lengths, int count, int repeatFrom), {
    if (!navigator.vibrate) return;
    var p = [];
    for (var i = 0; i < count; i++) p.push(HEAP32[(lengths >> 2) + i]);
    if (Module.chonkBuzzTimer) { clearTimeout(Module.chonkBuzzTimer); Module.chonkBuzzTimer = 0; }
    navigator.vibrate(p);
    if (repeatFrom < 0 || repeatFrom >= count) return;
    // The browser reads even entries as buzzes: a repeat that starts on a pause gets a 0 buzz.
    var rest = (repeatFrom % 2 == 1 ? [0] : []).concat(p.slice(repeatFrom));
    var total = function(list) { return list.reduce(function(a, b) { return a + b; }, 0); };
    var again = function() {
        navigator.vibrate(rest);
        Module.chonkBuzzTimer = setTimeout(again, Math.max(total(rest), 50));
    };
    Module.chonkBuzzTimer = setTimeout(again, Math.max(total(p), 50));
});

EM_JS(void, browserStopVibration, (), {
    if (Module.chonkBuzzTimer) { clearTimeout(Module.chonkBuzzTimer); Module.chonkBuzzTimer = 0; }
    if (navigator.vibrate) navigator.vibrate(0);
});

EM_JS(int, browserMemoryMB, (), {
    return navigator.deviceMemory ? Math.round(navigator.deviceMemory * 1024) : 0;
});

EM_JS(void, browserOpen, (const char* url), {
    window.open(UTF8ToString(url), "_blank", "noopener");
});

EM_JS(double, browserPixelRatio, (double most), {
    return Math.min(window.devicePixelRatio || 1, most);
});

EM_JS(void, browserUseWholeScreen, (), {
    if (Module.chonkUseWholeScreen) Module.chonkUseWholeScreen();
});

// The insets in CSS pixels scaled to the canvas's own pixels, into out[0..3] (top, right,
// bottom, left).
EM_JS(void, browserSafeArea, (int* out), {
    var a = Module.chonkSafeArea ? Module.chonkSafeArea() : null;
    var c = Module.canvas;
    var r = c ? c.getBoundingClientRect() : null;
    var k = r && r.width > 0 ? c.width / r.width : 1;
    var sides = [a ? a.top : 0, a ? a.right : 0, a ? a.bottom : 0, a ? a.left : 0];
    for (var i = 0; i < 4; i++) HEAP32[(out >> 2) + i] = Math.round((sides[i] || 0) * k);
});
// clang-format on

int clampLength(long ms) { return int(std::clamp<long>(ms, 0, 60000)); }

}  // namespace

namespace chonkapp::web {

void BrowserVibration::vibrate(int ms) {
    eng::Vibration::vibrate(ms);
    const int length = clampLength(ms);
    browserVibrate(&length, 1, -1);
}

void BrowserVibration::vibratePattern(std::vector<long> pattern, int repeatIndex) {
    const bool repeats = repeatIndex >= 0 && size_t(repeatIndex) < pattern.size();
    std::vector<int> lengths;
    lengths.push_back(0);  // the browser starts with a buzz, the game's pattern with a wait
    for (long ms : pattern) lengths.push_back(clampLength(ms));
    eng::Vibration::vibratePattern(std::move(pattern), repeatIndex);
    // The repeat entry moves one on with the leading buzz.
    const int from = repeats ? repeatIndex + 1 : -1;
    browserVibrate(lengths.data(), int(lengths.size()), from);
}

void BrowserVibration::cancel() {
    eng::Vibration::cancel();
    browserStopVibration();
}

void learnBrowserDevice(eng::Device& device) {
    if (const int mb = browserMemoryMB(); mb > 0) device.overrideMemoryMB(mb);
    device.setSpawner([](const std::vector<std::string>& argv) {
        if (argv.empty()) return false;
        browserOpen(argv.back().c_str());
        return true;
    });
}

double canvasPixelRatio() { return browserPixelRatio(kMaxPixelRatio); }

void useWholeScreen() { browserUseWholeScreen(); }

SafeAreaInsets safeAreaInsets() {
    int sides[4] = {0, 0, 0, 0};
    browserSafeArea(sides);
    return {sides[0], sides[1], sides[2], sides[3]};
}

}  // namespace chonkapp::web
