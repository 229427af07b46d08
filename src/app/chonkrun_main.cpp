// chonkrun: the game in a window.
//
// A portrait 540 x 960 window (resizable; the interface keeps its 1080 x 1920 layout, scaled),
// synchronised to the display and paced to the frame rate the game asks for (the display's
// refresh rate where it asks for none), with any video driver. Frames over 100 ms are logged,
// and the frame count and the longest frame when the window closes. The left mouse
// button is the finger; on a touch screen every finger is one. Losing the window's focus
// pauses the game (no frames advance, sound goes quiet) until it comes back. Closing the
// window ends the run; progress is saved as it happens, so nothing is lost.
//
// The game learns the machine from SDL: its memory, the display's refresh rate and the
// battery's level and charging state. The system's low-memory notice reaches the game from
// SDL's low-memory event where the platform sends one, and on Linux from the kernel's
// memory-pressure notice (see eng::Device::watchMemoryPressure: /proc/pressure/memory, or what
// $MEMORY_PRESSURE_WATCH names), checked once a frame.
//
//   chonkrun [--level N] [--data DIR]     (no options are needed to play)
//            [--input SCRIPT] [--quit-after SECONDS]
//
// --input plays an input script (see app/input_script.h) as the finger on the game clock, its
// 1080 x 1920 pixels scaled to the window's; the player's own pointer still works beside it.
// --quit-after closes the window after that many seconds of wall time, as the player would.
// Together they let a soak run play the window program unattended (e.g. under the offscreen
// driver) and read its frame times from the log.
//
// The game runs in the host the browser page shares (app/game_host.h: pointers, pause, size,
// frame, picture); this file is the window's side of it.
//
// Exit codes (the table all the programs share, see the README): 0 closed by the player, 1 a
// fault of the run (another copy runs on the same save folder, the OpenGL driver cannot run the
// renderer: the reason is shown in the window and on stderr), 2 bad input or data (an option, the
// input script, the game data), 3 no display. Without a display SDL would fall back to its
// offscreen driver and play unseen for ever: that is exit 3 too, unless the offscreen driver was
// asked for (SDL_VIDEODRIVER=offscreen). A save folder the game cannot write is no reason to
// stop: the progress lives in memory for the run, and a notice on screen says it is not kept.
#include "app/game_host.h"
#include "app/input_script.h"
#include "app/local_services.h"
#include "app/save_lock.h"
#include "backend/bridge/sdl_audio_backend.h"
#include "backend/sdl/audio.h"
#include "backend/sdl/draw_list.h"
#include "backend/sdl/renderer.h"
#include "backend/sdl/window.h"
#include "platform/base/paths.h"
#include "platform/core/engine.h"
#include "platform/core/scene_manager.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kNoWindow = 3;  // no display to open the window on (scripts/play.sh checks it)

using Clock = std::chrono::steady_clock;
namespace sdl = eng::sdl;

constexpr const char* kUsage =
    "usage: chonkrun [--level N] [--data DIR] [--input SCRIPT] [--quit-after SECONDS]\n"
    "  Plays Chonk Run in a window. Hold the left mouse button (or a finger) to run, drag to\n"
    "  steer. --level N starts straight in level N, --data DIR reads the game data from DIR.\n"
    "  --input SCRIPT plays an input script as the finger, --quit-after SECONDS closes the\n"
    "  window after that many seconds.\n";

struct Options {
    int level = 0;
    std::filesystem::path dataDir = CHONK_DATA_DIR;
    std::string inputScript;  // empty: none
    double quitAfter = 0;     // seconds of wall time; 0: until the player closes the window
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
            std::error_code ec;  // a name too long for the system is a message, no exception
            if (!std::filesystem::is_directory(o.dataDir, ec)) {
                std::fprintf(stderr, "chonkrun: --data: no data folder at %.200s\n", argv[i]);
                return 2;
            }
        } else if (a == "--input" && hasValue) {
            o.inputScript = argv[++i];
        } else if (a == "--quit-after" && hasValue) {
            char* end = nullptr;
            const double s = std::strtod(argv[++i], &end);
            if (!end || *end != '\0' || !(s > 0) || s > 1e7) {
                std::fprintf(stderr, "chonkrun: --quit-after: expected seconds, got \"%s\"\n",
                             argv[i]);
                return 2;
            }
            o.quitAfter = s;
        } else {
            std::fprintf(stderr, "chonkrun: unknown option \"%s\"\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    return 0;
}

// The message cut into lines that fit the 1080-wide canvas at the error screen's text size,
// broken after a space or a slash where it can be.
std::vector<std::string> wrapLines(const std::string& text, size_t width, size_t maxLines) {
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < text.size() && lines.size() < maxLines) {
        size_t n = std::min(width, text.size() - i);
        if (i + n < text.size()) {
            const size_t cut = text.find_last_of(" /", i + n - 1);
            if (cut != std::string::npos && cut > i) n = cut + 1 - i;
        }
        std::string line = text.substr(i, n);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
        i += n;
        while (i < text.size() && text[i] == ' ') ++i;
    }
    if (i < text.size() && !lines.empty()) lines.back() += "...";
    return lines;
}

// Why the game cannot start, in its window, until the player closes it or clicks. With the
// offscreen driver nobody is there to read it: it is drawn once and the program goes on.
void showStartError(sdl::GlWindow& window, sdl::GlRenderer& renderer, const std::string& message) {
    sdl::DrawList list;
    list.ui.items.push_back(
        sdl::uiRect({540, 960}, {4320, 7680}, glm::vec4(0.08f, 0.05f, 0.2f, 1.0f)));
    sdl::UiItem title = sdl::uiText("Chonk Run cannot start", {540, 600}, 80, glm::vec4(1));
    title.outlineWidth = 6;
    title.outlineColor = glm::vec4(0.24f, 0.17f, 0.55f, 1);
    list.ui.items.push_back(title);
    float y = 760;
    for (const std::string& line : wrapLines(message, 44, 16)) {
        list.ui.items.push_back(sdl::uiText(line, {540, y}, 40, glm::vec4(1, 0.89f, 0.48f, 1)));
        y += 56;
    }
    list.ui.items.push_back(
        sdl::uiText("Close the window to quit", {540, y + 80}, 48, glm::vec4(1)));
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool nobodyWatches = driver && std::string(driver) == "offscreen";
    while (true) {
        const int w = window.drawableWidth(), h = window.drawableHeight();
        if (w > 0 && h > 0) {
            list.camera.viewportWidth = w;
            list.camera.viewportHeight = h;
            renderer.render(list);
        }
        window.swap();
        if (nobodyWatches) return;
        for (const sdl::WindowEvent& ev : window.pollEvents())
            if (ev.type == sdl::WindowEventType::Quit ||
                ev.type == sdl::WindowEventType::PointerDown)
                return;
        SDL_Delay(50);
    }
}

// Wall-clock frame times, for the log: a frame that takes longer than kLong (a stutter a
// player sees) is logged when it happens, and the count and the longest when the window closes.
class FrameTimes {
  public:
    static constexpr double kLong = 0.1;
    void frame(double seconds, eng::Log& log) {
        ++count_;
        total_ += seconds;
        if (seconds > longest_) longest_ = seconds;
        if (seconds > kLong)
            log.write("Long frame: " + std::to_string(int(seconds * 1000 + 0.5)) + " ms, frame " +
                      std::to_string(count_));
    }
    void summary(eng::Log& log) const {
        if (!count_) return;
        log.write("Frames: " + std::to_string(count_) + " in " + std::to_string(int(total_)) +
                  " s, longest " + std::to_string(int(longest_ * 1000 + 0.5)) + " ms");
    }

  private:
    uint64_t count_ = 0;
    double total_ = 0, longest_ = 0;
};

// The game in its window: the window's events handed to the host, and its frames run on the
// wall clock, every one drawn and shown (paused or not) and paced by window_.swap(). The
// log learns of long frames and of the time a new scene took to show.
class WindowGame {
  public:
    // `quitAfter` > 0 closes the window after that many seconds.
    WindowGame(chonkapp::LocalServices& services, sdl::GlWindow& window, chonkapp::GameHost& host,
               double quitAfter)
        : quitAfter_(quitAfter), services_(services), window_(window), host_(host) {}

    // Until the window is closed.
    void run() {
        eng::SceneManager& scenes = host_.engine().get<eng::SceneManager>();
        const int listener =
            scenes.addActiveSceneChanged([this](int, int to) { sceneLoaded_ = to; });
        host_.warmUp();
        Clock::time_point frameStart = Clock::now();
        const Clock::time_point began = frameStart;
        while (running_) {
            handleEvents();
            if (quitAfter_ > 0 &&
                std::chrono::duration<double>(Clock::now() - began).count() >= quitAfter_)
                running_ = false;
            if (!running_) break;
            host_.frame();
            if (host_.targetFrameRate() != window_.targetFrameRate())
                window_.setTargetFrameRate(host_.targetFrameRate());
            host_.draw();
            window_.swap();
            if (host_.paused()) SDL_Delay(50);  // nothing moves: no need to spin
            const Clock::time_point end = Clock::now();
            const double seconds = std::chrono::duration<double>(end - frameStart).count();
            timings_.frame(seconds, services_.log);
            if (sceneLoaded_ >= 0) {
                // The frame that replaced the scene, from its start to the new scene shown.
                services_.log.write("Scene " + scenes.scenePath(sceneLoaded_) + ": shown in " +
                                    std::to_string(int(seconds * 1000 + 0.5)) + " ms");
                sceneLoaded_ = -1;
            }
            frameStart = end;
        }
        scenes.removeActiveSceneChanged(listener);
        timings_.summary(services_.log);
    }

  private:
    void handleEvents() {
        for (const sdl::WindowEvent& ev : window_.pollEvents()) {
            switch (ev.type) {
                case sdl::WindowEventType::Quit:
                    running_ = false;
                    break;
                case sdl::WindowEventType::FocusLost:
                    host_.pause("the window lost focus");
                    break;
                case sdl::WindowEventType::FocusGained:
                    host_.resume();
                    break;
                case sdl::WindowEventType::Resize:
                    host_.resize(ev.width, ev.height);
                    break;
                case sdl::WindowEventType::LowMemory:
                    host_.lowMemory();
                    break;
                case sdl::WindowEventType::PointerDown:
                    host_.pointerDown(ev.pointerId, ev.x, ev.y);
                    break;
                case sdl::WindowEventType::PointerMove:
                    host_.pointerMove(ev.pointerId, ev.x, ev.y);
                    break;
                case sdl::WindowEventType::PointerUp:
                    host_.pointerUp(ev.pointerId, ev.x, ev.y);
                    break;
            }
        }
    }

    const double quitAfter_;
    chonkapp::LocalServices& services_;
    sdl::GlWindow& window_;
    chonkapp::GameHost& host_;
    bool running_ = true;
    FrameTimes timings_;
    int sceneLoaded_ = -1;  // build index of a scene activated in this frame
};

// The machine's facts as SDL knows them; where SDL has no answer the device reads the system.
void learnDevice(eng::Device& device) {
    if (const int ram = SDL_GetSystemRAM(); ram > 0) device.overrideMemoryMB(ram);
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
        device.overrideRefreshRate(mode.refresh_rate);
    int percent = -1;
    const SDL_PowerState power = SDL_GetPowerInfo(nullptr, &percent);
    if (power == SDL_POWERSTATE_NO_BATTERY) {
        device.overrideBatteryLevel(-1.0f);
    } else if (power != SDL_POWERSTATE_UNKNOWN) {
        if (percent >= 0) device.overrideBatteryLevel(float(percent) / 100.0f);
        device.overrideCharging(power == SDL_POWERSTATE_CHARGING);  // charged is not charging
    }
    device.watchMemoryPressure();
}

// The window and the renderer on it; 0, or the exit code with its message written.
int openDisplay(chonkapp::LocalServices& services, std::unique_ptr<sdl::GlWindow>& window,
                sdl::GlRenderer& renderer) {
    std::string reason;
    sdl::WindowOptions wo;  // portrait 540 x 960, resizable, vsync
    window = sdl::GlWindow::create(wo, &reason);
    if (!window) {
        std::fprintf(stderr, "chonkrun: cannot open the game window: %s\n", reason.c_str());
        return kNoWindow;
    }
    // SDL falls back to its offscreen driver without a display: a window nobody sees.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (window->isOffscreen() && !(asked && std::string(asked) == "offscreen")) {
        std::fprintf(stderr,
                     "chonkrun: no display to open the game window on (SDL_VIDEODRIVER="
                     "offscreen plays without one)\n");
        window.reset();
        return kNoWindow;
    }
    if (!renderer.init()) {
        std::fprintf(stderr, "chonkrun: the OpenGL driver cannot run the game's renderer\n");
        return 1;
    }
    services.log.write("Renderer: " + window->rendererName());
    learnDevice(services.device);
    return 0;
}

// Starts the game at the window's size and plays it until the window closes; 0, or 2 when
// the game data cannot be loaded.
int play(const Options& options, chonkapp::LocalServices& services, sdl::GlWindow& window,
         sdl::GlRenderer& renderer, chonkapp::SdlAudioBackend& sound) {
    chonkapp::HostConfig cfg;
    cfg.game.dataDir = options.dataDir;
    cfg.game.level = options.level;
    cfg.game.screenWidth = window.drawableWidth();
    cfg.game.screenHeight = window.drawableHeight();
    if (!services.store.savesToFile())
        cfg.notice = "Progress will not be kept: the save folder cannot be written";
    cfg.clock = [] {
        return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    };
    chonkapp::GameHost host(services, services.view(), renderer, sound, cfg);
    std::string error;
    chonkapp::InputScriptPlayer script;
    if (!options.inputScript.empty() && !script.load(options.inputScript, error)) {
        std::fprintf(stderr, "chonkrun: --input: %s\n", error.c_str());
        return 2;
    }
    host.playScript(std::move(script));
    if (!host.start(error)) {
        std::fprintf(stderr, "chonkrun: the game data cannot be loaded: %s\n", error.c_str());
        showStartError(window, renderer, "The game data cannot be loaded: " + error);
        return 2;
    }
    WindowGame(services, window, host, options.quitAfter).run();
    services.log.write("Chonk Run closed");
    return 0;
}

// Another copy on the save folder: said on stderr, and in a window when one opens.
int refuseSecondCopy(const std::string& reason) {
    std::fprintf(stderr, "chonkrun: %s\n", reason.c_str());
    std::string why;
    std::unique_ptr<sdl::GlWindow> window = sdl::GlWindow::create(sdl::WindowOptions{}, &why);
    sdl::GlRenderer renderer;
    if (window && renderer.init()) showStartError(*window, renderer, reason);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const int r = parseOptions(argc, argv, options); r != 0) return r == 1 ? 0 : 2;

    // One copy per save folder, locked before anything in it is opened.
    const std::filesystem::path saveDir = eng::userDataDir();
    chonkapp::SaveFolderLock lock;
    if (std::string reason; !lock.acquire(saveDir, reason)) {
        if (lock.inUse()) return refuseSecondCopy(reason);
        // A folder the game cannot write: it plays on, its progress in memory for the run.
        std::fprintf(stderr, "chonkrun: %s; progress will not be kept\n", reason.c_str());
    }

    chonkapp::LocalServiceOptions so;
    so.dataDir = saveDir;
    chonkapp::LocalServices services(so);
    services.log.write("Chonk Run starting; saves in " + services.dataDir().string());
    if (!services.store.savesToFile())
        services.log.write("Progress will not be kept: the save folder cannot be written");

    std::unique_ptr<sdl::GlWindow> window;
    sdl::GlRenderer renderer;
    if (const int r = openDisplay(services, window, renderer); r != 0) return r;

    // Sound through SDL2_mixer; without a device the game plays on in silence.
    std::string reason;
    sdl::SdlAudio player;
    if (!player.open(32, &reason)) services.log.write("Sound off: " + reason);
    chonkapp::SdlAudioBackend sound(player);

    return play(options, services, *window, renderer, sound);
}
