/*
 * Carries a program's input, clock and drawable size into one GameApp and turns the engine's state
 * into a picture. start() comes first, since it sets the clock reading that frame() measures from.
 * Each frame() then advances the game and its sound, and draw() builds and renders the list. The
 * paused flag, the pointer numbering and the current size are shared by the event handlers and the
 * frame.
 */
#include "app/game_host.h"

#include "app/local_services.h"
#include "backend/bridge/sdl_audio_backend.h"
#include "backend/sdl/renderer.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/ui/input.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace chonkapp {

namespace {

namespace sdl = eng::sdl;

// Positions are in canvas units with 540 as the horizontal middle, so the band spans x 0 to 1080
// and y 208 to 272 whatever the drawable size.
void addNotice(sdl::UiLayer& ui, const std::string& text) {
    ui.items.push_back(sdl::uiRect({540, 240}, {1080, 64}, glm::vec4(0.5f, 0.1f, 0.15f, 0.8f)));
    ui.items.push_back(sdl::uiText(text, {540, 240}, 30, glm::vec4(1)));
}

void addPausedLayer(sdl::UiLayer& ui, const std::string& hint) {
    // The shade is four times 1080 x 1920 and shares its centre, reaching from x -1620 to 3780, so
    // screens of other proportions are covered to their edges too.
    ui.items.push_back(sdl::uiRect({540, 960}, {4320, 7680}, glm::vec4(0.08f, 0.05f, 0.2f, 0.55f)));
    sdl::UiItem title = sdl::uiText("PAUSED", {540, 900}, 150, glm::vec4(1));
    title.outlineWidth = 8;
    title.outlineColor = glm::vec4(0.24f, 0.17f, 0.55f, 1);
    ui.items.push_back(title);
    ui.items.push_back(sdl::uiText(hint, {540, 1040}, 54, glm::vec4(1, 0.89f, 0.48f, 1)));
}

// A script's finger on the game: its 1080 x 1920 pixels scaled to the game's screen.
class ScaledPointer : public PointerTarget {
  public:
    ScaledPointer(GameApp& app, float sx, float sy) : app_(app), sx_(sx), sy_(sy) {}
    void pointerDown(int id, float x, float y) override { app_.pointerDown(id, x * sx_, y * sy_); }
    void pointerMove(int id, float x, float y) override { app_.pointerMove(id, x * sx_, y * sy_); }
    void pointerUp(int id, float x, float y) override { app_.pointerUp(id, x * sx_, y * sy_); }

  private:
    GameApp& app_;
    float sx_, sy_;
};

}  // namespace

// app_, width_ and height_ are initialised from config_, which has already taken over the moved
// argument; config_ must therefore stay declared before them in the class.
GameHost::GameHost(LocalServices& services, const eng::Services& view, sdl::GlRenderer& renderer,
                   SdlAudioBackend& sound, HostConfig config)
    : services_(services),
      renderer_(renderer),
      sound_(sound),
      config_(std::move(config)),
      app_(std::make_unique<GameApp>(view, config_.game)),
      builder_(&renderer),
      width_(config_.game.screenWidth),
      height_(config_.game.screenHeight) {
    // A program that gives no clock gets the steady one, which never runs backwards, so frame
    // differences cannot be negative.
    if (!config_.clock)
        config_.clock = [] {
            return std::chrono::duration<double>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    engine().get<eng::Audio>().setBackend(&sound_);
}

// The body runs before the members are destroyed, so the engine still exists here and its later
// teardown no longer has the program's sound backend attached.
GameHost::~GameHost() { engine().get<eng::Audio>().setBackend(nullptr); }

bool GameHost::start(std::string& error) {
    if (!app_->start(error)) return false;
    // Read after loading, so the load time does not become part of the first frame's step.
    last_ = config_.clock();
    return true;
}

void GameHost::warmUp() {
    if (width_ <= 0 || height_ <= 0) return;
    const double start = config_.clock();
    builder_.build(engine(), width_, height_, list_);
    renderer_.warmUp(list_);
    last_ = config_.clock();
    const double ms = (last_ - start) * 1000;
    // Adding 0.5 before the cut to int rounds to the nearest: 12.6 ms is logged as 13.
    services_.log.write("Renderer ready in " + std::to_string(int(ms + 0.5)) + " ms");
}

void GameHost::pointerDown(int64_t source, float x, float y) {
    if (paused_) return;
    if (services_.ads.overlayActive()) {
        // The advert takes the screen: only its close button answers.
        closeAdvertIfHit(x, y);
        return;
    }
    // Only a press that gets this far is numbered. The move and up of a finger that pressed on an
    // advert are unknown later and dropped.
    app_->pointerDown(pointers_.id(source), x, y);
}

void GameHost::pointerMove(int64_t source, float x, float y) {
    if (paused_ || !pointers_.known(source)) return;
    app_->pointerMove(pointers_.id(source), x, y);
}

void GameHost::pointerUp(int64_t source, float x, float y) {
    if (!pointers_.known(source)) return;
    app_->pointerUp(pointers_.id(source), x, y);
    pointers_.forget(source);
}

void GameHost::closeAdvertIfHit(float x, float y) {
    // The hit test works in canvas units, so the drawable pixels are converted first.
    const glm::vec2 c = FrameBuilder::viewportToCanvas({x, y}, width_, height_);
    if (FrameBuilder::hitsAdvertClose(c)) services_.ads.skip();
}

void GameHost::pause(std::string_view why) {
    if (!paused_) services_.log.write("Paused: " + std::string(why));
    paused_ = true;
    // Fingers held now are lifted in the game and their numbers forgotten together; a real release
    // arriving during the pause is then unknown and ignored.
    engine().get<eng::Input>().releaseAll();
    pointers_.clear();
    sound_.setPaused(true);
}

void GameHost::resume() {
    paused_ = false;
    sound_.setPaused(false);
    last_ = config_.clock();  // the pause is not game time
}

void GameHost::lowMemory() {
    services_.log.write("Low memory: the system asks for memory back");
    services_.device.notifyLowMemory();
}

void GameHost::resize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    width_ = width;
    height_ = height;
    app_->setScreenSize(width_, height_);
}

bool GameHost::frameDue() const {
    const int fps = std::max(app_->engine().time().targetFrameRate(), 0);
    // At 60 frames a second a frame is due after about 15.7 ms (16.7 less the 1 ms allowance). A
    // rate of 0 makes every call due.
    return fps <= 0 || config_.clock() - last_ >= 1.0 / fps - 0.001;
}

void GameHost::frame() {
    const double now = config_.clock();
    const double dt = now - last_;
    // Moved on before the pause check, so paused calls do not pile up time; low-memory notices are
    // read during a pause as well.
    last_ = now;
    if (services_.device.pollLowMemory())
        services_.log.write("Low memory: memory pressure on " +
                            services_.device.memoryPressureSource());
    if (paused_) return;
    if (!script_.events().empty()) {
        // On a 540 x 960 screen both factors are 0.5, and a script's 1080, 1920 becomes 540, 960.
        // The script is fed before the game's frame so that its events count in that same frame,
        // and it follows engine time, which stands still in a pause.
        ScaledPointer finger(*app_, float(width_) / 1080.0f, float(height_) / 1920.0f);
        script_.feed(engine().time().time(), finger);
    }
    app_->frame(dt);
    sound_.update(dt);
}

void GameHost::draw() {
    if (width_ <= 0 || height_ <= 0) return;
    builder_.build(engine(), width_, height_, list_);
    if (!config_.notice.empty()) addNotice(list_.ui, config_.notice);
    if (paused_) addPausedLayer(list_.ui, config_.pausedHint);
    renderer_.render(list_);
}

int GameHost::targetFrameRate() { return std::max(engine().time().targetFrameRate(), 0); }

}  // namespace chonkapp
