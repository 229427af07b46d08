/*
 * Queues requests to change scene and carries them out at the end of the frame. A plain request is
 * one stored index, a background one an AsyncLoad shared with the caller, and frameEnd serves at
 * most one of them per call. Both end in activate, which checks the index and file, resets the
 * active scene, builds the new objects and then calls the listeners.
 */
#include "platform/core/scene_manager.h"

#include "platform/core/data.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/base/trace.h"

namespace eng {

SceneManager& Component::scenes() const { return engine().get<SceneManager>(); }

SceneManager::SceneManager(Engine& engine, Assets& assets, std::vector<std::string> buildScenes)
    : engine_(engine), assets_(assets), buildScenes_(std::move(buildScenes)) {}

const std::string& SceneManager::scenePath(int buildIndex) const {
    static const std::string none;
    if (buildIndex < 0 || buildIndex >= sceneCount()) return none;
    return buildScenes_[static_cast<size_t>(buildIndex)];
}

int SceneManager::activeBuildIndex() const { return engine_.activeScene().buildIndex(); }
Scene& SceneManager::activeScene() { return engine_.activeScene(); }

// A second request before frameEnd replaces the first. A negative index counts as no request.
void SceneManager::loadScene(int buildIndex) { pendingLoad_ = buildIndex; }

std::shared_ptr<AsyncLoad> SceneManager::loadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncLoad>();
    op->buildIndex = buildIndex;
    if (buildIndex < 0 || buildIndex >= sceneCount()) {
        engine_.log().write("Scene " + std::to_string(buildIndex) + " is not in the build list");
        op->failed = true;
        return op;
    }
    // Parse the file now so a bad scene fails early; activation still waits.
    std::string err;
    if (!assets_.sceneTemplate(scenePath(buildIndex), &err)) {
        engine_.log().write(err);
        op->failed = true;
        return op;
    }
    loads_.push_back(op);
    return op;
}

void SceneManager::reloadActiveScene() { loadScene(activeBuildIndex()); }

bool SceneManager::loadSceneNow(int buildIndex) { return activate(buildIndex); }

int SceneManager::addActiveSceneChanged(Listener l) {
    listeners_.emplace_back(nextListener_, std::move(l));
    return nextListener_++;
}

void SceneManager::removeActiveSceneChanged(int id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
        if (it->first == id) {
            listeners_.erase(it);
            return;
        }
}

bool SceneManager::activate(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCount()) {
        engine_.log().write("Scene " + std::to_string(buildIndex) + " is not in the build list");
        return false;
    }
    const std::string& path = scenePath(buildIndex);
    std::string err;
    // Checked before the reset, so a scene that cannot be read leaves the active one as it was.
    if (!assets_.sceneTemplate(path, &err)) {
        engine_.log().write(err);
        return false;
    }
    const int previous = engine_.activeScene().buildIndex();
    std::string name = path;
    // "scenes/splash" becomes "splash"; a path without a slash is kept whole.
    if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    engine_.resetActiveScene(name, buildIndex);
    if (!assets_.instantiateScene(path, err)) {
        engine_.log().write(err);
        return false;
    }
    if (Trace* t = engine_.services().trace)
        t->emit("scene", {{"name", name}, {"index", buildIndex}, {"event", "loaded"}});
    // Because of the copy, a listener removed during this loop is still called, and one added
    // waits for the next change.
    auto listeners = listeners_;  // a listener may unsubscribe
    for (auto& [id, l] : listeners) l(previous, buildIndex);
    return true;
}

void SceneManager::frameEnd() {
    for (auto& op : loads_) {
        if (op->isDone || op->failed) continue;
        // With the default of 3 frames, progress reads 0.3, 0.6, 0.9. A setting of zero or less
        // skips this block and its division.
        if (op->framesLoading < loadFrames_) {
            ++op->framesLoading;
            op->progress =
                0.9f * static_cast<float>(op->framesLoading) / static_cast<float>(loadFrames_);
        }
    }
    int toActivate = -1;
    std::shared_ptr<AsyncLoad> done;
    for (auto& op : loads_) {
        if (op->isDone || op->failed) continue;
        // The first ready load in request order wins; one held back does not block those behind
        // it.
        if (op->framesLoading >= loadFrames_ && op->allowSceneActivation) {
            toActivate = op->buildIndex;
            done = op;
            break;
        }
    }
    if (pendingLoad_ >= 0) {
        const int idx = pendingLoad_;
        // Cleared first, so a listener that calls loadScene during activate has its request kept
        // for the next frameEnd. A ready background load also waits until then.
        pendingLoad_ = -1;
        activate(idx);
    } else if (done) {
        // Taken off the list before activation, so it is tried once whether or not it succeeds;
        // done keeps the object alive.
        loads_.erase(std::remove(loads_.begin(), loads_.end(), done), loads_.end());
        if (activate(toActivate)) {
            done->progress = 1.0f;
            done->isDone = true;
        } else {
            done->failed = true;
        }
    }
}

}  // namespace eng
