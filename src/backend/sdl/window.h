// GlWindow: an SDL2 window with an OpenGL 3.3 core (or OpenGL ES 3.0) context, its event pump
// and a frame-rate limiter.
//
// swap() is the one place frames are paced (FramePacer): every frame waits for the target rate
// (the game's, else the display's refresh rate), and the driver's queue of frames is bounded
// by a fence per frame, so a swap that does not block cannot pile frames up in the driver.
//
// The window is portrait 540 x 960 by default. With SDL_VIDEODRIVER=offscreen (SDL's EGL driver,
// no X server) the same code renders into an invisible surface, which is how tests and the
// headless runner take screenshots. create() returns nullptr and a one-line reason when no video
// is available; it never crashes.
//
// Events are translated into plain WindowEvent values: the game sees pointers, never SDL. On a
// touch device each finger is a pointer (its SDL finger id); otherwise the left mouse button is
// the finger, pointer id 0. Mouse events that SDL synthesises from touches are ignored so that a
// touch is never reported twice.
#pragma once

#include "backend/sdl/frame_pacer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace eng::sdl {

struct WindowOptions {
    std::string title = "Chonk Run";
    int width = 540;  // window size in screen units (portrait by default)
    int height = 960;
    bool resizable = true;
    bool vsync = true;
    bool offscreen = false;  // force SDL's offscreen driver (same as SDL_VIDEODRIVER=offscreen)
    bool gles = false;       // ask for OpenGL ES 3.0 instead of OpenGL 3.3 core
    // Multisampling of the window's own framebuffer; falls back to none when the driver
    // refuses it. The game leaves it off: its renderer multisamples by quality level in a
    // target of its own, which it can then scale onto a plain window framebuffer.
    int msaaSamples = 0;
};

enum class WindowEventType {
    PointerDown,
    PointerMove,
    PointerUp,
    FocusLost,
    FocusGained,
    Quit,
    Resize,
    LowMemory,  // the system asks the program to free memory (SDL_APP_LOWMEMORY)
};

struct WindowEvent {
    WindowEventType type = WindowEventType::Quit;
    int64_t pointerId = 0;  // pointer events: finger id, or 0 for the mouse
    float x = 0;            // pointer events: position in drawable pixels, origin top-left
    float y = 0;
    int width = 0;  // Resize: new drawable size in pixels
    int height = 0;
};

class GlWindow {
  public:
    // Opens the window and its GL context. Returns nullptr when that is impossible; `reason`
    // (when given) then holds one line saying why.
    static std::unique_ptr<GlWindow> create(const WindowOptions& options,
                                            std::string* reason = nullptr);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    // Drains SDL's queue and returns what happened since the last call, in order.
    std::vector<WindowEvent> pollEvents();

    // Shows the frame, waits until the frame before it has left the GPU, then waits as long
    // as the frame rate asks.
    void swap();
    // swap() without the wait for the frame rate (benchmarks drawing as fast as they can).
    void present();
    // The game's target; 0 or less: the display's refresh rate (60 Hz when it says none).
    void setTargetFrameRate(int framesPerSecond) { pacer_.setTarget(framesPerSecond); }
    int targetFrameRate() const { return pacer_.target(); }
    // The rate swap() holds frames to now.
    int frameRate() const { return pacer_.rate(); }

    // Size of the GL drawable in pixels (may differ from the window size on high-DPI screens).
    int drawableWidth() const;
    int drawableHeight() const;
    bool isGles() const { return gles_; }
    bool isOffscreen() const { return offscreen_; }
    // The GL_RENDERER string, for logs.
    std::string rendererName() const;

    // Translates one SDL event; exposed so the mapping can be checked without a queue.
    // Appends zero or more events to `out`.
    void translate(const SDL_Event& event, std::vector<WindowEvent>& out);

  private:
    GlWindow() = default;
    void toDrawable(float wx, float wy, float& px, float& py) const;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool gles_ = false;
    bool offscreen_ = false;
    bool mouseDown_ = false;
    FramePacer pacer_;
    void* fence_ = nullptr;  // GLsync of the frame last shown
};

}  // namespace eng::sdl
