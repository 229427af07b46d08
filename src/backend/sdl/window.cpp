#include "backend/sdl/window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace eng::sdl {
namespace {

void setReason(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
}

// Tries one context flavour; returns the context or nullptr (and leaves no window behind).
bool tryCreate(const WindowOptions& o, bool gles, int samples, SDL_Window*& window,
               SDL_GLContext& context) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);  // the interface's masks
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              o.width, o.height, flags);
    if (!window) return false;
    context = SDL_GL_CreateContext(window);
    if (!context) {
        SDL_DestroyWindow(window);
        window = nullptr;
        return false;
    }
    SDL_GL_MakeCurrent(window, context);
    const int version = epoxy_gl_version();
    const bool ok =
        gles ? (!epoxy_is_desktop_gl() && version >= 30) : (epoxy_is_desktop_gl() && version >= 33);
    if (!ok) {
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        window = nullptr;
        context = nullptr;
        return false;
    }
    return true;
}

// Keeps the loaded Mesa DRI driver in memory for the rest of the run. Unloading it when the
// context goes (as EGL does) drops the driver's own bookkeeping on the floor, which leak
// checkers then report against us, and a later window would have to load and JIT it again.
void pinGlDriver() {
#if defined(__linux__)
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && std::strstr(name, "_dri.so"))
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
#endif
}

}  // namespace

std::unique_ptr<GlWindow> GlWindow::create(const WindowOptions& options, std::string* reason) {
    // Forcing offscreen beats the environment, but only for this start-up.
    if (options.offscreen)
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    // A mouse is never turned into touches (the mouse already acts as the finger).
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    const int initResult = SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (options.offscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (initResult != 0) {
        setReason(reason, std::string("no video available: ") + SDL_GetError());
        return nullptr;
    }

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // Preferred flavour first, with and without multisampling, then the other flavour.
    const bool order[2] = {options.gles, !options.gles};
    bool made = false;
    bool gles = false;
    for (bool flavour : order) {
        if (options.msaaSamples > 0 &&
            tryCreate(options, flavour, options.msaaSamples, window, context)) {
            made = true;
        } else if (tryCreate(options, flavour, 0, window, context)) {
            made = true;
        }
        if (made) {
            gles = flavour;
            break;
        }
    }
    if (!made) {
        setReason(reason, std::string("no OpenGL 3.3 / ES 3.0 context: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }

    pinGlDriver();
    std::unique_ptr<GlWindow> w(new GlWindow());
    w->window_ = window;
    w->context_ = context;
    w->gles_ = gles;
    const char* driver = SDL_GetCurrentVideoDriver();
    w->offscreen_ = driver && std::strcmp(driver, "offscreen") == 0;
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0)
        w->pacer_.setDisplayRate(mode.refresh_rate);
    // Adaptive vsync first (tears rather than stalls when late), then plain vsync.
    if (options.vsync) {
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    return w;
}

GlWindow::~GlWindow() {
    if (fence_) glDeleteSync(static_cast<GLsync>(fence_));
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int GlWindow::drawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int GlWindow::drawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

std::string GlWindow::rendererName() const {
    const GLubyte* name = glGetString(GL_RENDERER);
    return name ? reinterpret_cast<const char*>(name) : "";
}

void GlWindow::toDrawable(float wx, float wy, float& px, float& py) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const float sx = ww > 0 ? float(drawableWidth()) / float(ww) : 1.0f;
    const float sy = wh > 0 ? float(drawableHeight()) / float(wh) : 1.0f;
    px = wx * sx;
    py = wy * sy;
}

void GlWindow::translate(const SDL_Event& e, std::vector<WindowEvent>& out) {
    WindowEvent ev;
    switch (e.type) {
        case SDL_QUIT:
            ev.type = WindowEventType::Quit;
            out.push_back(ev);
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            ev.type = WindowEventType::FocusLost;
            out.push_back(ev);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            ev.type = WindowEventType::FocusGained;
            out.push_back(ev);
            break;
        case SDL_APP_LOWMEMORY:
            ev.type = WindowEventType::LowMemory;
            out.push_back(ev);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // A button released outside the window never arrives: lift the finger now.
                if (mouseDown_) {
                    mouseDown_ = false;
                    WindowEvent up;
                    up.type = WindowEventType::PointerUp;
                    int mx = 0, my = 0;
                    SDL_GetMouseState(&mx, &my);
                    toDrawable(float(mx), float(my), up.x, up.y);
                    out.push_back(up);
                }
                ev.type = WindowEventType::FocusLost;
                out.push_back(ev);
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                ev.type = WindowEventType::FocusGained;
                out.push_back(ev);
            } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                ev.type = WindowEventType::Resize;
                ev.width = drawableWidth();
                ev.height = drawableHeight();
                out.push_back(ev);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if ((e.type == SDL_MOUSEBUTTONDOWN) == mouseDown_) break;  // no double down/up
            mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
            ev.type = mouseDown_ ? WindowEventType::PointerDown : WindowEventType::PointerUp;
            toDrawable(float(e.button.x), float(e.button.y), ev.x, ev.y);
            out.push_back(ev);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            ev.type = WindowEventType::PointerMove;
            toDrawable(float(e.motion.x), float(e.motion.y), ev.x, ev.y);
            out.push_back(ev);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            ev.type = e.type == SDL_FINGERDOWN ? WindowEventType::PointerDown
                      : e.type == SDL_FINGERUP ? WindowEventType::PointerUp
                                               : WindowEventType::PointerMove;
            ev.pointerId = int64_t(e.tfinger.fingerId);
            // Finger positions are normalised to the window.
            ev.x = e.tfinger.x * float(drawableWidth());
            ev.y = e.tfinger.y * float(drawableHeight());
            out.push_back(ev);
            break;
        default:
            break;
    }
}

std::vector<WindowEvent> GlWindow::pollEvents() {
    std::vector<WindowEvent> out;
    SDL_Event e;
    while (SDL_PollEvent(&e)) translate(e, out);
    return out;
}

void GlWindow::swap() {
    present();
    const double freq = double(SDL_GetPerformanceFrequency());
    const uint64_t start = SDL_GetPerformanceCounter();
    const double wait = pacer_.frameDone(double(start) / freq);
    if (wait <= 0) return;
    // Sleep all but the last millisecond, then spin to the due time: sleeps overshoot.
    const uint64_t until = start + uint64_t(wait * freq);
    for (uint64_t now = start; now < until; now = SDL_GetPerformanceCounter()) {
        const double left = double(until - now) / freq;
        if (left > 0.002) SDL_Delay(Uint32((left - 0.001) * 1000.0));
    }
}

void GlWindow::present() {
    SDL_GL_SwapWindow(window_);
    // At most one frame in flight: the previous frame's fence is waited for now that this one
    // is submitted. With a swap that blocks on the display it has long been passed; with one
    // that does not (the offscreen driver) this is what keeps the driver from queueing every
    // frame the loop makes, memory and latency with them.
    if (fence_) {
        auto sync = static_cast<GLsync>(fence_);
        for (int i = 0; i < 10; ++i)  // a second at most, in case a driver never signals
            if (glClientWaitSync(sync, GL_SYNC_FLUSH_COMMANDS_BIT, 100'000'000) !=
                GL_TIMEOUT_EXPIRED)
                break;
        glDeleteSync(sync);
    }
    fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

}  // namespace eng::sdl
