/*
 * Turns the runner's world Z into a share of the stretch from a start Z to an end Z and draws it
 * as an image's fill. Update looks the two ends up through FindEnds until a usable pair turns up,
 * then keeps them. It stores the largest share seen so far, so the fill can only grow.
 */
#include "game/ui/run_progress.h"

#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/levels_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

#include <algorithm>

namespace chonk {

namespace {

eng::Transform* Tagged(eng::Transform& t, const char* tag) {
    if (t.object().compareTag(tag)) return &t;
    for (eng::Transform* c : t.children())
        if (eng::Transform* found = Tagged(*c, tag)) return found;
    return nullptr;
}

}  // namespace

void RunProgress::Describe(eng::FieldList<RunProgress>& f) { f.add("Fill", &RunProgress::Fill); }

// The start is wherever the runner stands when the lookup succeeds. An end not ahead of it leaves
// found_ false, which brings a retry next frame and keeps Progress from dividing by zero.
void RunProgress::FindEnds() {
    GameManager* gm = GameRun::of(engine()).gameManager.get();
    LevelsManager* lm = gm ? gm->Levels_Manager.get() : nullptr;
    Level* level = lm ? lm->CurrentLevel.get() : nullptr;
    PlayerController* runner = gm ? gm->Player.get() : nullptr;
    if (!level || !runner) return;
    eng::Transform* end = level->FinishGame.get();
    if (!end || level->IsLevelWrestling) {
        // The ring's entry: the trigger that starts the bout.
        if (eng::Transform* ring = Tagged(level->transform(), "WrestlingFinsh")) end = ring;
    }
    if (!end) return;
    startZ_ = runner->transform().position().z;
    endZ_ = end->position().z;
    found_ = endZ_ > startZ_;
}

// With ends at 10 and 110, z = 35 gives 25 / 100 = 0.25.
float RunProgress::Progress(float z) const {
    if (!found_) return 0;
    return std::clamp((z - startZ_) / (endZ_ - startZ_), 0.0f, 1.0f);
}

void RunProgress::Update() {
    if (!found_) FindEnds();
    GameManager* gm = GameRun::of(engine()).gameManager.get();
    PlayerController* runner = gm ? gm->Player.get() : nullptr;
    if (!runner) return;
    shown_ = std::max(shown_, Progress(runner->transform().position().z));
    if (eng::Image* fill = Fill.get()) fill->setFillAmount(shown_);
}

}  // namespace chonk
