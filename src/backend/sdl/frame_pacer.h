// FramePacer: how long the window waits after a frame so that frames keep a target rate.
//
// Every frame waits for the target rate, whatever the video driver: a swap that blocks on the
// display's refresh (a real screen with vsync) leaves little or nothing to wait, while a swap
// that returns at once (SDL's offscreen driver, vsync refused) would otherwise let the loop
// run thousands of frames a second. The game's own target (0 or less: none asked for) falls
// back to the display's refresh rate, so the splash and every other scene are paced too.
//
// Pure arithmetic on a clock in seconds, so the rules can be checked without waiting:
//   pacer.setTarget(game fps); ... after presenting: sleep(pacer.frameDone(now));
#pragma once

namespace eng::sdl {

class FramePacer {
  public:
    static constexpr int kDefaultRate = 60;  // when the display does not say its refresh rate

    // The rate used when the game asks for none: the display's refresh (0 or less: 60 Hz).
    void setDisplayRate(int hz);
    // The game's target; 0 or less: the display's rate.
    void setTarget(int fps);
    int target() const { return target_; }
    // The rate frames are held to now.
    int rate() const { return target_ > 0 ? target_ : display_; }

    // Called once a frame after it was shown, with the time now: the seconds to wait before
    // the next frame starts (0 when the frame ran late). A frame more than one period late
    // (and the first) starts the schedule afresh from now: the next frame is due a period
    // later, and no frames are rushed to catch up.
    double frameDone(double now);

  private:
    int target_ = 0;
    int display_ = kDefaultRate;
    double next_ = -1;  // when the next frame is due; < 0: no schedule yet
};

}  // namespace eng::sdl
