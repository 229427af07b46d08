// Device vibration: a duration, a pattern with a repeat index, cancel.
//
// The game decides whether to vibrate (its setting and the device memory); this layer just does
// it. On the desktop there is no motor: each request is traced as kind "vibration"
// {"ms": n} / {"pattern": [...], "repeat": i} / {"cancel": true}.
#pragma once

#include <vector>

namespace eng {

class Trace;

class Vibration {
  public:
    explicit Vibration(Trace* trace = nullptr) : trace_(trace) {}
    virtual ~Vibration() = default;

    // Vibrates for `ms` milliseconds (negative counts as 0).
    virtual void vibrate(int ms);
    // Pattern of alternating wait and vibrate lengths in ms, starting with a wait. With
    // 0 <= repeatIndex < size the pattern repeats from that entry until cancel(); any other
    // index plays it once (traced as -1). Negative lengths count as 0.
    virtual void vibratePattern(std::vector<long> pattern, int repeatIndex);
    virtual void cancel();

    // True while a repeating pattern runs (until cancel or the next request).
    bool repeating() const { return repeating_; }
    void setTrace(Trace* trace) { trace_ = trace; }

  private:
    Trace* trace_;
    bool repeating_ = false;
};

}  // namespace eng
