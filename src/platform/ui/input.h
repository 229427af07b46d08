// Pointer input: fingers (or the mouse) fed by a backend or an input script, the primary
// pointer the game reads, and the screen size.
//
// Coordinates are screen pixels with the origin at the top-left corner and +y down, the same as
// the input scripts (pixels of a 1080 x 1920 screen by default) and the window's events. Note
// that y grows downwards: a finger moving up the screen has a negative y delta.
//
// Timing. Events are queued as they arrive and applied, in order, at the start of a frame:
// the backend calls beginFrame() right before Engine::frame(). (If it did not, the first physics
// step of the frame applies them, and a frame without a step leaves them to the next.) Applying an
// event updates the pointer state and hands it to the interface (Ui) for routing, so pointer
// handlers run before any FixedUpdate or Update of that frame, and getMouseButtonDown(0) is true
// throughout exactly that frame.
//
// Pointers. Each finger gets the lowest free small id (0, 1, ...). The primary pointer is the
// finger that went down while no other finger was down; mousePosition() follows it, and keeps
// the last position after it is lifted. With multiTouchEnabled false (single-touch mode) only
// the primary finger counts: other fingers are ignored entirely, also by the interface.
#pragma once

#include "platform/base/math.h"
#include "platform/core/module.h"

#include <cstdint>
#include <vector>

namespace eng {

class Engine;

struct Touch {
    int fingerId = 0;
    Vec2 position{0, 0};  // screen pixels, +y down
};

class Input : public Module {
  public:
    static constexpr int kDefaultWidth = 1080;
    static constexpr int kDefaultHeight = 1920;

    explicit Input(Engine& engine);

    // ---- feeding (backend, input scripts) ----
    // `source` is the backend's own pointer id (a finger id, 0 for the mouse).
    void pointerDown(int64_t source, float x, float y);
    void pointerMove(int64_t source, float x, float y);
    void pointerUp(int64_t source, float x, float y);
    // Lifts every finger where it is (the window lost focus).
    void releaseAll();
    // Applies the queued events; the backend calls it right before Engine::frame().
    void beginFrame();

    // ---- reading ----
    // The primary pointer's position in screen pixels (+y down).
    Vec2 mousePosition() const { return mouse_; }
    // Button 0 is the primary pointer; other buttons never read as pressed.
    bool getMouseButtonDown(int button) const;
    bool getMouseButton(int button) const;
    bool getMouseButtonUp(int button) const;
    int touchCount() const { return static_cast<int>(fingers_.size()); }
    Touch touch(int index) const;

    bool multiTouchEnabled() const { return multiTouch_; }
    void setMultiTouchEnabled(bool enabled);

    // ---- screen ----
    // The screen (or window drawable) size in pixels; also sets the interface's and the
    // engine's (Engine::screenPixels, which cameras read).
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }
    void setScreenSize(int width, int height);

    void beforeFixedUpdate(double dt) override;

  private:
    struct Pending {
        enum Kind { Down, Move, Up, ReleaseAll } kind;
        int64_t source;
        Vec2 position;
    };
    struct Finger {
        int64_t source = 0;
        int id = 0;
        Vec2 position{0, 0};
        bool primary = false;
    };
    void apply(const Pending& e);
    Finger* finger(int64_t source);
    int freeId() const;
    uint64_t frameNow() const;

    Engine& engine_;
    std::vector<Pending> queue_;
    std::vector<Finger> fingers_;
    Vec2 mouse_{0, 0};
    bool multiTouch_ = true;
    bool primaryHeld_ = false;
    uint64_t downFrame_ = UINT64_MAX;
    uint64_t upFrame_ = UINT64_MAX;
    uint64_t appliedFrame_ = UINT64_MAX;
    int width_ = kDefaultWidth;
    int height_ = kDefaultHeight;
};

}  // namespace eng
