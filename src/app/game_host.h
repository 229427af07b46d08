// The game on a screen, as both playing programs host it: the window program (chonkrun) and
// the browser page (chonkrun.js). Each program keeps what is its own (where its events come
// from, its frame loop, how it tells the player that the game cannot start) and hands the
// rest to one GameHost:
//
//   pointers   the program's own pointer ids (the mouse, touch identifiers) numbered as the
//              game's small ids (PointerIds), in drawable pixels. While a full-screen advert
//              shows, a pointer going down reaches only its close button, never the game;
//              while the game is paused no pointer goes down or moves.
//   pause      no frame advances, every finger is lifted, the sound goes quiet; the picture
//              stays, under a "PAUSED" layer. The time paused is no game time.
//   size       the game's screen and its renderer follow the drawable size.
//   frame      the wall time since the last frame (the program's clock) advances the game and
//              its sound; an input script given to the host plays its finger first. A pending
//              low-memory notice of the system is read once a frame.
//   picture    the engine's frame built into a draw list and drawn at the drawable size.
//
// The program owns the services, the renderer (on its window's context) and the sound, and
// keeps them alive as long as the host.
#pragma once

#include "app/game_app.h"
#include "app/input_script.h"
#include "app/pointer_ids.h"
#include "backend/bridge/frame_builder.h"
#include "backend/sdl/draw_list.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace eng::sdl {
class GlRenderer;
}

namespace chonkapp {

class LocalServices;
class SdlAudioBackend;

struct HostConfig {
    GameConfig game;  // its screen size is the drawable size the game starts at
    // Wall time in seconds, from any origin; frames advance by its differences.
    std::function<double()> clock;
    // The line under "PAUSED", telling the player how to carry on.
    std::string pausedHint = "Click the window to carry on";
    // A line kept at the top of every frame (that the progress is not kept); empty: none.
    std::string notice;
};

class GameHost {
  public:
    // `services` are the game's (the adverts and the device among them); `view` is what the
    // game is given of them (a program may put a service of its own in, as the browser its
    // vibration).
    GameHost(LocalServices& services, const eng::Services& view, eng::sdl::GlRenderer& renderer,
             SdlAudioBackend& sound, HostConfig config);
    ~GameHost();  // the sound is taken from the engine first
    GameHost(const GameHost&) = delete;
    GameHost& operator=(const GameHost&) = delete;

    // Checks the data and loads the first scene (GameApp::start), the sound and the screen
    // size attached; false with the message when the game cannot run. The frame clock starts.
    bool start(std::string& error);
    // Plays `script` as a finger on the game clock, its 1080 x 1920 pixels scaled to the
    // screen.
    void playScript(InputScriptPlayer script) { script_ = std::move(script); }

    // Draws the first frame unseen, so that its textures are uploaded and the driver's shaders
    // compiled before a frame the player sees (logged with its time). The frame clock starts
    // again after it.
    void warmUp();

    // ---- the program's events ----
    void pointerDown(int64_t source, float x, float y);
    void pointerMove(int64_t source, float x, float y);
    void pointerUp(int64_t source, float x, float y);
    // Pauses (logged as "Paused: " + why, once); resume() goes on where it stopped.
    void pause(std::string_view why);
    void resume();
    bool paused() const { return paused_; }
    // The system asks for memory back: the game's low-memory listeners run.
    void lowMemory();
    // The drawable's new size in pixels (ignored unless both are positive).
    void resize(int width, int height);

    // ---- the frame ----
    // For a loop called at the display's rate: false while the frame rate the game asks for
    // (targetFrameRate) says the next frame is not due yet (a millisecond early counts, as
    // frames jitter).
    bool frameDue() const;
    // One frame: the game advanced by the clock's time since the last frame, unless paused.
    void frame();
    // The picture of this frame drawn on the renderer's context (the program shows it).
    void draw();
    // The frame rate the game asks for; 0 for the display's own.
    int targetFrameRate();

    GameApp& app() { return *app_; }
    eng::Engine& engine() { return app_->engine(); }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    void closeAdvertIfHit(float x, float y);

    LocalServices& services_;
    eng::sdl::GlRenderer& renderer_;
    SdlAudioBackend& sound_;
    HostConfig config_;
    std::unique_ptr<GameApp> app_;
    FrameBuilder builder_;
    eng::sdl::DrawList list_;
    InputScriptPlayer script_;
    PointerIds pointers_;
    int width_, height_;
    double last_ = 0;  // the clock at the last frame
    bool paused_ = false;
};

}  // namespace chonkapp
