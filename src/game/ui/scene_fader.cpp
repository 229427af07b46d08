/*
 * Drives the black overlay by changing one image's opacity a step per frame from coroutine-like
 * routines. One fader registers with the run and survives scene loads; from Start on, a scene
 * change makes it fade in, while callers reach it through a static entry that also works when no
 * fader exists. Each direction keeps its own progress value, and the action handed to a fade-out
 * runs at the end of that routine.
 */
#include "game/ui/scene_fader.h"

#include "game/game_run.h"
#include "platform/core/engine.h"
#include "platform/core/scene_manager.h"
#include "platform/ui/ui.h"

namespace chonk {

void SceneFader::Describe(eng::FieldList<SceneFader>& f) {
    f.add("fadeImage", &SceneFader::fadeImage).add("fadeTime", &SceneFader::fadeTime).range(0, 60);
}

void SceneFader::Awake() {
    eng::Ref<SceneFader>& registered = GameRun::of(engine()).sceneFader;
    if (registered && registered.get() != this) {
        // Start checks this flag, so a copy marked for destruction never adds a scene listener.
        duplicate_ = true;
        engine().destroy(object());
        return;
    }
    registered = this;
    engine().dontDestroyOnLoad(object());
}

void SceneFader::Start() {
    if (duplicate_) return;
    eng::Ref<SceneFader> self(this);
    listener_ = scenes().addActiveSceneChanged([self](int, int) {
        if (SceneFader* f = self.get()) f->FadeIn();
    });
}

void SceneFader::OnDestroy() {
    // A duplicate never registered a listener, so its id is still 0 and nothing is removed.
    if (listener_ != 0)
        if (auto* sm = engine().find<eng::SceneManager>()) sm->removeActiveSceneChanged(listener_);
    listener_ = 0;
}

void SceneFader::SetOpacity(float a) {
    if (eng::Image* img = fadeImage.get()) img->color = eng::Color(0, 0, 0, a);
}

void SceneFader::FadeBeforeAction(std::function<void()> callback) { FadeOut(std::move(callback)); }

void SceneFader::FadeThen(eng::Engine& e, std::function<void()> callback) {
    if (SceneFader* f = GameRun::of(e).sceneFader.get())
        f->FadeBeforeAction(std::move(callback));
    else if (callback)
        callback();
}

// Each step lowers the opacity by frame time / fadeTime; one step per frame, the first at once.
void SceneFader::FadeIn() {
    // A fadeTime of 0 would divide by zero; the tiny length makes the first step with any normal
    // frame time finish the fade.
    const float length = fadeTime > 0 ? fadeTime : 1e-6f;
    auto step = [this, length] {
        inT_ -= time().deltaTime() / length;
        SetOpacity(inT_);
    };
    inT_ = 1;
    step();
    routines().start(*this).waitFrame().waitUntil([this, step] {
        if (inT_ <= 0) return true;
        step();
        return false;
    });
}

// Raises the opacity step by step; the action runs one frame after the screen is fully black.
void SceneFader::FadeOut(std::function<void()> callback) {
    const float length = fadeTime > 0 ? fadeTime : 1e-6f;
    auto step = [this, length] {
        outT_ += time().deltaTime() / length;
        SetOpacity(outT_);
    };
    outT_ = 0;
    step();
    routines()
        .start(*this)
        .waitFrame()
        .waitUntil([this, step] {
            // The test comes before the step, so the step that reaches 1 still returns false and
            // the black picture gets its frame before the action. With fadeTime 1 and frames of
            // 0.25 s the opacity goes 0.25, 0.5, 0.75, 1, and the next check ends the wait.
            if (outT_ >= 1) return true;
            step();
            return false;
        })
        .then([cb = std::move(callback)] {
            if (cb) cb();
        });
}

}  // namespace chonk
