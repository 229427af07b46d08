/*
 * Turns the runner's first entry into a single delayed verdict. The trigger sets a latch and
 * schedules Decide by name; the fat is read only when Decide runs, so a change during the delay
 * still counts.
 */
#include "game/finale/face_off_outcome.h"

#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "platform/physics/physics.h"

namespace chonk {

void FaceOffOutcome::OnTriggerEnter(eng::Collider& other) {
    if (entered_ || !other.object().compareTag("Player")) return;
    entered_ = true;
    invoke("Decide", Delay);
}

void FaceOffOutcome::Decide() {
    GameManager* gm = GameRun::of(engine()).gameManager.get();
    if (!gm || gm->LevelEnded()) return;
    const PlayerController* runner = gm->Player.get();
    // A missing runner counts as a loss.
    if (runner && runner::WinsFaceOff(runner->fat(), FatToWin))
        gm->LevelCompleted();
    else
        gm->LevelFailed(kFailReason);
}

void FaceOffOutcome::Describe(eng::FieldList<FaceOffOutcome>& f) {
    f.add("Delay", &FaceOffOutcome::Delay)
        .range(0, 60)
        .add("FatToWin", &FaceOffOutcome::FatToWin)
        .range(BodyFat::kMin, BodyFat::kMax)
        .method("Decide", &FaceOffOutcome::Decide);
}

}  // namespace chonk
