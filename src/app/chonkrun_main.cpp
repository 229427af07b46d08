// chonkrun: the game in a window.
//
// A portrait 540 x 960 window (resizable; the interface keeps its 1080 x 1920 layout, scaled),
// synchronised to the display and paced to the frame rate the game asks for. The left mouse
// button is the finger; on a touch screen every finger is one. Losing the window's focus
// pauses the game (no frames advance, sound goes quiet) until it comes back. Closing the
// window ends the run; progress is saved as it happens, so nothing is lost.
//
//   chonkrun [--level N] [--data DIR]     (no options are needed to play)
//
// Exit codes: 0 closed by the player, 1 the game cannot start, 2 bad option, 3 no display.
#include "backend/bridge/frame_builder.h"
#include "app/game_app.h"
#include "app/local_services.h"
#include "backend/bridge/sdl_audio_backend.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/ui/input.h"
#include "platform/render/render.h"
#include "backend/sdl/audio.h"
#include "backend/sdl/renderer.h"
#include "backend/sdl/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

constexpr int kNoWindow = 3;  // no display to open the window on (scripts/play.sh checks it)

using Clock = std::chrono::steady_clock;
namespace sdl = eng::sdl;

constexpr const char* kUsage =
    "usage: chonkrun [--level N] [--data DIR]\n"
    "  Plays Chonk Run in a window. Hold the left mouse button (or a finger) to run, drag to\n"
    "  steer. --level N starts straight in level N, --data DIR reads the game data from DIR.\n";

struct Options {
    int level = 0;
    std::filesystem::path dataDir = CHONK_DATA_DIR;
};

// 0: play; 1: --help shown; 2: bad option (message written).
int parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 1;
        }
        if (a == "--level" && hasValue) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (!end || *end != '\0' || n < 1 || n > 100000) {
                std::fprintf(stderr, "chonkrun: --level: expected a level number, got \"%s\"\n",
                             argv[i]);
                return 2;
            }
            o.level = static_cast<int>(n);
        } else if (a == "--data" && hasValue) {
            o.dataDir = argv[++i];
            if (!std::filesystem::is_directory(o.dataDir)) {
                std::fprintf(stderr, "chonkrun: --data: no data folder at %s\n", argv[i]);
                return 2;
            }
        } else {
            std::fprintf(stderr, "chonkrun: unknown option \"%s\"\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    return 0;
}

// Maps the window's pointers (mouse 0, finger ids) onto the small ids the game takes, and
// remembers which of them the game has seen go down.
class Pointers {
  public:
    int id(int64_t source) {
        auto it = ids_.find(source);
        if (it != ids_.end()) return it->second;
        int next = 0;
        while (
            std::any_of(ids_.begin(), ids_.end(), [&](const auto& e) { return e.second == next; }))
            ++next;
        ids_[source] = next;
        return next;
    }
    bool known(int64_t source) const { return ids_.count(source) != 0; }
    void forget(int64_t source) { ids_.erase(source); }
    void clear() { ids_.clear(); }

  private:
    std::map<int64_t, int> ids_;
};

void addPausedLayer(sdl::UiLayer& ui) {
    ui.items.push_back(sdl::uiRect({540, 960}, {4320, 7680}, glm::vec4(0.08f, 0.05f, 0.2f, 0.55f)));
    sdl::UiItem title = sdl::uiText("PAUSED", {540, 900}, 150, glm::vec4(1));
    title.outlineWidth = 8;
    title.outlineColor = glm::vec4(0.24f, 0.17f, 0.55f, 1);
    ui.items.push_back(title);
    ui.items.push_back(sdl::uiText("Click the window to carry on", {540, 1040}, 54,
                                   glm::vec4(1, 0.89f, 0.48f, 1)));
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const int r = parseOptions(argc, argv, options); r != 0) return r == 1 ? 0 : 2;

    chonkapp::LocalServices services;
    services.log.write("Chonk Run starting; saves in " + services.dataDir().string());

    std::string reason;
    sdl::WindowOptions wo;  // portrait 540 x 960, resizable, vsync
    auto window = sdl::GlWindow::create(wo, &reason);
    if (!window) {
        std::fprintf(stderr, "chonkrun: cannot open the game window: %s\n", reason.c_str());
        return kNoWindow;
    }
    sdl::GlRenderer renderer;
    if (!renderer.init()) {
        std::fprintf(stderr, "chonkrun: the OpenGL driver cannot run the game's renderer\n");
        return 1;
    }
    services.log.write("Renderer: " + window->rendererName());
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
        services.device.overrideRefreshRate(mode.refresh_rate);

    // Sound through SDL2_mixer; without a device the game plays on in silence.
    sdl::SdlAudio player;
    if (!player.open(32, &reason)) services.log.write("Sound off: " + reason);
    chonkapp::SdlAudioBackend sound(player);

    int drawW = window->drawableWidth(), drawH = window->drawableHeight();
    chonkapp::GameConfig cfg;
    cfg.dataDir = options.dataDir;
    cfg.level = options.level;
    cfg.screenWidth = drawW;
    cfg.screenHeight = drawH;
    {
        chonkapp::GameApp app(services.view(), cfg);
        eng::Engine& engine = app.engine();
        engine.get<eng::Audio>().setBackend(&sound);
        engine.get<eng::RenderWorld>().setNativeScreenSize(drawW, drawH);
        std::string error;
        if (!app.start(error)) {
            std::fprintf(stderr, "chonkrun: the game data cannot be loaded: %s\n", error.c_str());
            engine.get<eng::Audio>().setBackend(nullptr);
            return 1;
        }
        // The size the game was given; window pixels are scaled to it.
        int screenW = drawW, screenH = drawH;

        chonkapp::FrameBuilder builder(&renderer);
        sdl::DrawList list;
        Pointers pointers;
        bool running = true, paused = false;
        Clock::time_point last = Clock::now();
        while (running) {
            const float sx = drawW > 0 ? float(screenW) / float(drawW) : 1.0f;
            const float sy = drawH > 0 ? float(screenH) / float(drawH) : 1.0f;
            const bool advert = services.ads.overlayActive();
            for (const sdl::WindowEvent& ev : window->pollEvents()) {
                const float x = ev.x * sx, y = ev.y * sy;
                switch (ev.type) {
                    case sdl::WindowEventType::Quit:
                        running = false;
                        break;
                    case sdl::WindowEventType::FocusLost:
                        if (!paused) services.log.write("Paused: the window lost focus");
                        paused = true;
                        engine.get<eng::Input>().releaseAll();
                        pointers.clear();
                        sound.setPaused(true);
                        break;
                    case sdl::WindowEventType::FocusGained:
                        paused = false;
                        sound.setPaused(false);
                        last = Clock::now();  // the pause is not game time
                        break;
                    case sdl::WindowEventType::Resize:
                        if (ev.width > 0 && ev.height > 0) {
                            drawW = ev.width;
                            drawH = ev.height;
                            screenW = drawW;
                            screenH = drawH;
                            app.setScreenSize(screenW, screenH);
                            engine.get<eng::RenderWorld>().setNativeScreenSize(drawW, drawH);
                        }
                        break;
                    case sdl::WindowEventType::PointerDown:
                        if (paused) break;
                        if (advert) {
                            // The advert takes the screen: only its close button answers.
                            const glm::vec2 c = chonkapp::FrameBuilder::viewportToCanvas(
                                {ev.x, ev.y}, drawW, drawH);
                            if (chonkapp::FrameBuilder::hitsAdvertClose(c)) services.ads.skip();
                            break;
                        }
                        app.pointerDown(pointers.id(ev.pointerId), x, y);
                        break;
                    case sdl::WindowEventType::PointerMove:
                        if (!paused && pointers.known(ev.pointerId))
                            app.pointerMove(pointers.id(ev.pointerId), x, y);
                        break;
                    case sdl::WindowEventType::PointerUp:
                        if (pointers.known(ev.pointerId)) {
                            app.pointerUp(pointers.id(ev.pointerId), x, y);
                            pointers.forget(ev.pointerId);
                        }
                        break;
                }
            }
            if (!running) break;

            if (!paused) {
                const Clock::time_point now = Clock::now();
                const double dt = std::chrono::duration<double>(now - last).count();
                last = now;
                app.frame(dt);
                sound.update(dt);
                const int fps = std::max(engine.time().targetFrameRate(), 0);
                if (fps != window->targetFrameRate()) window->setTargetFrameRate(fps);
            }
            if (drawW > 0 && drawH > 0) {
                builder.build(engine, drawW, drawH, list);
                if (paused) addPausedLayer(list.ui);
                renderer.render(list);
            }
            window->swap();
            if (paused) SDL_Delay(50);  // nothing moves: no need to spin
        }
        services.log.write("Chonk Run closed");
        engine.get<eng::Audio>().setBackend(nullptr);
    }
    return 0;
}
