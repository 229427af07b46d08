// Scenes by build index: loading (now or in the background with activation held), reloading
// the active scene, and the active-scene-changed notification.
//
// Loads happen at a safe point, at the end of the frame that asked for them: the old scene's
// objects are destroyed (those marked to survive loads keep running), the new scene's objects
// are created from its file and awoken together, and listeners hear the change. A background
// load spends a few frames "loading" (progress rises to 0.9), then waits until its activation
// is allowed; a bad scene file is reported in the log and the current scene stays.
#pragma once

#include "platform/core/module.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Assets;
class Scene;

struct AsyncLoad {
    int buildIndex = -1;
    float progress = 0;                // 0..0.9 while loading, 1 once activated
    bool allowSceneActivation = true;  // hold it back to keep the current scene up
    bool isDone = false;
    bool failed = false;
    int framesLoading = 0;
};

class SceneManager : public Module {
  public:
    // `buildScenes[i]` is the data path of the scene with build index i ("scenes/splash").
    SceneManager(Engine& engine, Assets& assets, std::vector<std::string> buildScenes);

    int sceneCount() const { return static_cast<int>(buildScenes_.size()); }
    const std::string& scenePath(int buildIndex) const;
    int activeBuildIndex() const;
    Scene& activeScene();

    // Loads the scene at the end of this frame, replacing the active one.
    void loadScene(int buildIndex);
    // Loads it in the background; the caller may hold activation back.
    std::shared_ptr<AsyncLoad> loadSceneAsync(int buildIndex);
    void reloadActiveScene();
    // Loads at once (program start-up and tests; not from inside a frame).
    bool loadSceneNow(int buildIndex);

    // Frames a background load takes before it counts as loaded.
    void setBackgroundLoadFrames(int frames) { loadFrames_ = frames; }

    using Listener = std::function<void(int previousIndex, int newIndex)>;
    int addActiveSceneChanged(Listener l);
    void removeActiveSceneChanged(int id);

    void frameEnd() override;

  private:
    bool activate(int buildIndex);
    Engine& engine_;
    Assets& assets_;
    std::vector<std::string> buildScenes_;
    std::vector<std::shared_ptr<AsyncLoad>> loads_;
    int pendingLoad_ = -1;
    int loadFrames_ = 3;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextListener_ = 1;
};

}  // namespace eng
