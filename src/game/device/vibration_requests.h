// Device vibration requests of the game, gated by the saved setting and the device.
//
// Vibrate(ms) buzzes only while the saved setting "Vibration" is nonzero and the device memory
// figure is above 2.0; BrakeGlassPattern() needs the setting only; Cancel() always stops a
// running vibration. The memory figure is the memory in gigabytes rounded up to a tenth
// (megabytes / 102.4, rounded up, / 10): 2048 MB gives 2.0 (no vibration), 2049 MB gives 2.1.
//
//   Vibration::Vibrate(*this, 20);   // from any component
#pragma once

namespace eng {
class Component;
class Engine;
}  // namespace eng

namespace chonk {

class Vibration {
  public:
    static void Vibrate(eng::Engine& e, int milliseconds);
    // The glass-crack pattern: wait 50 ms, vibrate 0 ms, wait 30 ms, repeated from entry 1.
    static void BrakeGlassPattern(eng::Engine& e);
    static void Cancel(eng::Engine& e);

    static void Vibrate(const eng::Component& from, int milliseconds);
    static void BrakeGlassPattern(const eng::Component& from);
    static void Cancel(const eng::Component& from);

    // The memory figure in tenths of a gigabyte (ceil(MB / 102.4)), and as a float.
    static int MemoryTenths(eng::Engine& e);
    static float MemoryFigure(eng::Engine& e) {
        return static_cast<float>(MemoryTenths(e)) / 10.0f;
    }
};

}  // namespace chonk
