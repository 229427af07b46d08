/*
 * Traces each vibration request and keeps repeating_ matched to the latest one, whether or not
 * tracing is on.
 */
#include "platform/services/vibration.h"

#include "platform/base/trace.h"

#include <algorithm>

namespace eng {

void Vibration::vibrate(int ms) {
    repeating_ = false;
    if (trace_ && trace_->enabled()) trace_->emit("vibration", {{"ms", std::max(ms, 0)}});
}

void Vibration::vibratePattern(std::vector<long> pattern, int repeatIndex) {
    for (long& v : pattern) v = std::max(v, 0L);
    // With 3 entries, index 2 is kept and 3 becomes -1; an empty pattern gives -1 for any index.
    if (repeatIndex < 0 || repeatIndex >= static_cast<int>(pattern.size())) repeatIndex = -1;
    repeating_ = repeatIndex >= 0;
    if (trace_ && trace_->enabled())
        trace_->emit("vibration", {{"pattern", pattern}, {"repeat", repeatIndex}});
}

void Vibration::cancel() {
    repeating_ = false;
    if (trace_ && trace_->enabled()) trace_->emit("vibration", {{"cancel", true}});
}

}  // namespace eng
