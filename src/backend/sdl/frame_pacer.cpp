#include "backend/sdl/frame_pacer.h"

namespace eng::sdl {

void FramePacer::setDisplayRate(int hz) {
    const int r = hz > 0 ? hz : kDefaultRate;
    if (r != display_ && target_ <= 0) next_ = -1;
    display_ = r;
}

void FramePacer::setTarget(int fps) {
    const int t = fps > 0 ? fps : 0;
    if (t != target_) next_ = -1;
    target_ = t;
}

double FramePacer::frameDone(double now) {
    const double period = 1.0 / double(rate());
    if (next_ < 0 || now > next_ + period) {
        // First frame, or far behind: this frame went out late enough; the next one is due a
        // period from now.
        next_ = now + period;
        return 0.0;
    }
    const double wait = next_ > now ? next_ - now : 0.0;
    next_ += period;
    return wait;
}

}  // namespace eng::sdl
