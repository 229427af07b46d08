// One running game: the engine with every module installed (the game's run state among them),
// the game's types registered, and the first scene loaded. Both programs (the window and the
// headless runner) and the game tests drive the game through this class.
#pragma once

#include "app/input_script.h"
#include "platform/core/engine.h"
#include "platform/services/services.h"

#include <filesystem>
#include <memory>
#include <string>

namespace chonkapp {

struct GameConfig {
    std::filesystem::path dataDir = CHONK_DATA_DIR;
    // 0: start at the splash scene; N >= 1: straight into level N of the level list, with the
    // saved level numbers set accordingly.
    int level = 0;
    // A phone of the reference shape with the banner's strip below: the interface's 1080 x 1920
    // reference area fills the screen above the strip, so input scripts and tests written in
    // pixels of a 1080 x 1920 screen press what they always pressed.
    int screenWidth = 1080;
    int screenHeight = 1920 + static_cast<int>(eng::kBannerStripPixelsAt1080);
};

// The build list of scenes: index 0 the splash, 1 the game.
inline const char* const kSplashScene = "scenes/splash";
inline const char* const kGameScene = "scenes/game";

class GameApp : public PointerTarget {
  public:
    GameApp(const eng::Services& services, const GameConfig& config);
    ~GameApp() override;

    // Checks the data (checkData), then loads the first scene; false with the message when
    // the data is bad, and nothing of the game has run.
    bool start(std::string& error);
    // Loads and checks every file the game will use, whichever scene it starts at: both
    // scenes of the build list, every prefab and level they name (the level list of the game
    // scene included; it must name at least one level and no empty entry). A bad file gives
    // one line "data/<file>: <object path>: <Type>.<field>: what is wrong". The templates stay
    // cached, so the later scene loads do not read the files again.
    bool checkData(std::string& error);
    void frame(double dt);

    // Pointer input in screen pixels (y down), for the next frame.
    void pointerDown(int id, float x, float y) override;
    void pointerMove(int id, float x, float y) override;
    void pointerUp(int id, float x, float y) override;
    void setScreenSize(int width, int height);

    eng::Engine& engine() { return *engine_; }
    const GameConfig& config() const { return config_; }

  private:
    bool preloadAnimations(std::string& error);
    GameConfig config_;
    eng::Services services_;
    std::unique_ptr<eng::Engine> engine_;
};

// Registers the platform's and the game's component types (once per program).
void registerAllTypes();

}  // namespace chonkapp
