// chonkrun.js / chonkrun.wasm: the game in a browser page (scripts/web.sh builds and serves it).
//
// The page's canvas (#canvas) is sized by the page to a portrait 9:16 box that fills a phone's
// screen; the canvas's pixels follow its size on the page times the device's pixel ratio, and
// the game gets that size as its screen (the interface keeps its 1080 x 1920 layout, scaled).
// Every finger on the canvas is a pointer, and so is the left mouse button. A hidden page
// pauses the game (no frames advance, sound goes quiet) until it shows again.
//
// Frames come from the browser's animation frames (emscripten_set_main_loop), paced to the
// frame rate the game asks for. Saved progress lives in the browser's IndexedDB (see
// web_storage.h); the game starts once it is loaded, and every commit of the store is copied
// back. The game's trace goes to the console, one JSON object per line, as the simulator's.
// The game runs in the host the window program shares (app/game_host.h); this file is the
// page's side of it.
#include "app/game_host.h"
#include "app/local_services.h"
#include "app/web_device.h"
#include "app/web_storage.h"
#include "backend/bridge/sdl_audio_backend.h"
#include "backend/sdl/audio.h"
#include "backend/sdl/renderer.h"
#include "backend/sdl/window.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

namespace sdl = eng::sdl;
constexpr const char* kCanvas = "#canvas";
constexpr int64_t kMouse = -1;  // touches have identifiers from 0 up

// The game on the page: the page's events handed to the host, one frame an animation frame.
class WebGame {
  public:
    // False when the game cannot run (no WebGL 2, bad data); the reason is on the console.
    bool start() {
        chonkapp::LocalServiceOptions so;
        so.dataDir = chonkapp::web::kSaveDir;
        services_ = std::make_unique<chonkapp::LocalServices>(so);
        services_->trace.setSink(&std::cout);
        services_->store.setOnCommit([] { chonkapp::web::storeSaveFile(); });
        vibration_ = std::make_unique<chonkapp::web::BrowserVibration>(&services_->trace);
        chonkapp::web::learnBrowserDevice(services_->device);
        services_->log.write("Chonk Run starting in the browser; saves in IndexedDB");

        fitCanvas();
        sdl::WindowOptions wo;
        wo.resizable = false;  // the page sizes the canvas; the game follows (fitCanvas)
        wo.gles = true;
        std::string reason;
        window_ = sdl::GlWindow::create(wo, &reason);
        if (!window_) {
            services_->log.write("Chonk Run cannot start: " + reason);
            return false;
        }
        renderer_ = std::make_unique<sdl::GlRenderer>();
        if (!renderer_->init(eng::sdl::Font::kBuiltIn)) {  // the page ships no font file
            services_->log.write("Chonk Run cannot start: WebGL 2 cannot run the renderer");
            return false;
        }
        services_->log.write("Renderer: " + window_->rendererName());
        fitCanvas();
        if (!player_.open(32, &reason)) services_->log.write("Sound off: " + reason);
        sound_ = std::make_unique<chonkapp::SdlAudioBackend>(player_);

        eng::Services view = services_->view();
        view.vibration = vibration_.get();
        chonkapp::HostConfig cfg;
        cfg.game.dataDir = "/data";
        cfg.game.screenWidth = drawW_;
        cfg.game.screenHeight = drawH_;
        cfg.clock = [] { return emscripten_get_now() / 1000.0; };
        cfg.pausedHint = "Tap to carry on";
        host_ = std::make_unique<chonkapp::GameHost>(*services_, view, *renderer_, *sound_, cfg);
        std::string error;
        if (!host_->start(error)) {
            services_->log.write("The game data cannot be loaded: " + error);
            host_.reset();
            return false;
        }
        listen();
        return true;
    }

    // One animation frame.
    void tick() {
        window_->pollEvents();  // SDL's own queue; the page's events come through listen()
        // Animation frames come at the display's rate; a lower rate the game asks for skips
        // some.
        if (!host_->frameDue()) return;
        if (fitCanvas()) host_->resize(drawW_, drawH_);
        host_->frame();
        host_->draw();
        if (!drawn_) {
            drawn_ = true;
            EM_ASM({
                if (Module.onFirstFrame) Module.onFirstFrame();
            });
        }
    }

    // The page stops the game while another tab plays it (web/index.html); a visible page
    // does not start it again.
    void hold() {
        held_ = true;
        host_->pause("the game is played in another tab");
    }

  private:
    // The canvas's pixels made to match its size on the page; true when that changed.
    bool fitCanvas() {
        double cssW = 0, cssH = 0;
        emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
        const double ratio = chonkapp::web::canvasPixelRatio();
        const int w = std::max(1, int(cssW * ratio + 0.5)),
                  h = std::max(1, int(cssH * ratio + 0.5));
        cssW_ = cssW;
        cssH_ = cssH;
        // The canvas's own size is compared, not the last one set: SDL sets it too when it
        // opens its window.
        int canvasW = 0, canvasH = 0;
        emscripten_get_canvas_element_size(kCanvas, &canvasW, &canvasH);
        if (canvasW != w || canvasH != h) emscripten_set_canvas_element_size(kCanvas, w, h);
        if (w == drawW_ && h == drawH_) return false;
        drawW_ = w;
        drawH_ = h;
        return true;
    }

    // A point on the canvas in page pixels, in the game's screen pixels.
    float toScreenX(double x) const { return cssW_ > 0 ? float(x * drawW_ / cssW_) : 0.0f; }
    float toScreenY(double y) const { return cssH_ > 0 ? float(y * drawH_ / cssH_) : 0.0f; }

    void down(int64_t source, double x, double y) {
        host_->pointerDown(source, toScreenX(x), toScreenY(y));
    }
    void move(int64_t source, double x, double y) {
        host_->pointerMove(source, toScreenX(x), toScreenY(y));
    }
    void up(int64_t source, double x, double y) {
        host_->pointerUp(source, toScreenX(x), toScreenY(y));
    }
    void pause() { host_->pause("the page is hidden"); }
    void resume() {
        if (!held_) host_->resume();
    }

    // The page's touches and mouse on the canvas (moves and releases anywhere on the page, so
    // a drag that leaves the canvas still ends), and its visibility. Handled events are not
    // passed on: no scrolling, no zoom, no mouse events made up from touches.
    void listen() {
        auto touch = [](int type, const EmscriptenTouchEvent* e, void* self) -> EM_BOOL {
            auto* g = static_cast<WebGame*>(self);
            for (int i = 0; i < e->numTouches; ++i) {
                const EmscriptenTouchPoint& t = e->touches[i];
                if (!t.isChanged) continue;
                if (type == EMSCRIPTEN_EVENT_TOUCHSTART)
                    g->down(t.identifier, t.targetX, t.targetY);
                else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE)
                    g->move(t.identifier, t.targetX, t.targetY);
                else
                    g->up(t.identifier, t.targetX, t.targetY);
            }
            return EM_TRUE;
        };
        emscripten_set_touchstart_callback(kCanvas, this, EM_FALSE, touch);
        emscripten_set_touchmove_callback(kCanvas, this, EM_FALSE, touch);
        emscripten_set_touchend_callback(kCanvas, this, EM_FALSE, touch);
        emscripten_set_touchcancel_callback(kCanvas, this, EM_FALSE, touch);

        auto mouse = [](int type, const EmscriptenMouseEvent* e, void* self) -> EM_BOOL {
            auto* g = static_cast<WebGame*>(self);
            if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
                if (e->button == 0) g->down(kMouse, e->targetX, e->targetY);
            } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
                g->move(kMouse, e->targetX, e->targetY);
            } else if (e->button == 0) {
                g->up(kMouse, e->targetX, e->targetY);
            }
            return EM_TRUE;
        };
        emscripten_set_mousedown_callback(kCanvas, this, EM_FALSE, mouse);
        emscripten_set_mousemove_callback(kCanvas, this, EM_FALSE, mouse);
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_FALSE, mouse);

        auto visibility = [](int, const EmscriptenVisibilityChangeEvent* e, void* self) -> EM_BOOL {
            auto* g = static_cast<WebGame*>(self);
            if (e->hidden)
                g->pause();
            else
                g->resume();
            return EM_FALSE;
        };
        emscripten_set_visibilitychange_callback(this, EM_FALSE, visibility);
    }

    std::unique_ptr<chonkapp::LocalServices> services_;
    std::unique_ptr<chonkapp::web::BrowserVibration> vibration_;
    std::unique_ptr<sdl::GlWindow> window_;
    std::unique_ptr<sdl::GlRenderer> renderer_;
    sdl::SdlAudio player_;
    std::unique_ptr<chonkapp::SdlAudioBackend> sound_;
    std::unique_ptr<chonkapp::GameHost> host_;
    int drawW_ = 0, drawH_ = 0;
    double cssW_ = 0, cssH_ = 0;
    bool drawn_ = false, held_ = false;
};

WebGame* g_game = nullptr;
bool g_heldBeforeStart = false;  // the page stopped the game while its save was still loading

void frame() {
    if (g_game) g_game->tick();
}

// The save folder is loaded: the game starts, or says why it cannot on the page.
void saveFolderLoaded() {
    static WebGame game;
    if (game.start()) {
        g_game = &game;
        if (g_heldBeforeStart) game.hold();
        return;
    }
    EM_ASM({
        if (Module.onCannotStart) Module.onCannotStart();
    });
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void chonk_page_hold() {
    if (g_game)
        g_game->hold();
    else
        g_heldBeforeStart = true;
}

int main() {
    chonkapp::web::loadSaveFolder(saveFolderLoaded);
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
