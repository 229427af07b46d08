/*
 * Keeps the camera rig at the runner's position plus UsedOffset, while timed moves change that
 * offset or take the rig over. LateUpdate fixes the order within a frame: follow, set the render
 * anchor, start a height routine if one is due, run updateFunctions. Is_CameraFollow_Allowed must
 * be off for a move that tweens the rig, or following overwrites it. isTransitionDone holds back
 * the rise until TransitionToOffset has finished, and HeightRoutine_ keeps rise and fall apart.
 */
#include "game/camera/camera_follower.h"

#include "game/state/control_manager.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "platform/core/engine.h"
#include "platform/motion/tween.h"
#include "platform/render/render.h"
#include "platform/render/virtual_camera.h"

namespace chonk {

using eng::Vec3;

void CameraFollower::Start() {
    UsedOffset = InitialOffset_;
    AssignedYOffset_ = InitialOffset_.y;
    IsCameraAdjusted_ = false;
    LockYAxis = false;
    isTransitionDone = false;
    FollowPlayer();
}

void CameraFollower::LateUpdate() {
    GameRun& run = GameRun::of(engine());
    if (run.controlManager.Is_CameraFollow_Allowed) FollowPlayer();
    // Drawn between physics steps, the camera moves with the runner it follows.
    if (auto* world = engine().find<eng::RenderWorld>()) {
        PlayerController* pc = run.Runner();
        world->setCameraAnchor(run.controlManager.Is_CameraFollow_Allowed && pc ? &pc->object()
                                                                                : nullptr);
    }

    // Both routines change UsedOffset.y, so only one may run: a runner that stops during the rise
    // is lowered after the rise ends.
    const bool heightRoutineRuns = HeightRoutine_ != 0 && routines().running(HeightRoutine_);
    const PlayerController* pc = run.Runner();
    if (pc && pc->state().IsMoveable) {
        if (!heightRoutineRuns && !IsCameraAdjusted_ && isTransitionDone) {
            IsCameraAdjusted_ = true;
            AdjustCamera();
        }
    } else if (!heightRoutineRuns && IsCameraAdjusted_) {
        IsCameraAdjusted_ = false;
        ResetCamera();
    }

    if (!updateFunctions.empty()) {
        // A copy: a callback may add further callbacks, which run from the next frame on.
        const std::vector<std::function<void()>> calls = updateFunctions;
        for (const auto& fn : calls)
            if (fn) fn();
    }
}

bool CameraFollower::CheckForAccess() const {
    return GameRun::of(engine()).controlManager.Is_CameraFollow_Allowed;
}

void CameraFollower::FollowPlayer() {
    const PlayerController* pc = GameRun::of(engine()).Runner();
    if (!pc) return;
    const Vec3 p = pc->transform().position();
    if (!LockYAxis) YPos = p.y + UsedOffset.y;
    transform().setPosition(Vec3(p.x + UsedOffset.x, YPos, p.z + UsedOffset.z));
}

// The height routines: one step per frame, the first at once. A routine that ends in its first
// step leaves HeightRoutine_ empty.
void CameraFollower::AdjustCamera() {
    auto step = [this] {
        // Rises one unit per second, so getting 0.1 above the reference height takes about 0.1 s.
        // An offset already that high ends the routine at once.
        if (UsedOffset.y < AssignedYOffset_ + 0.1f) {
            UsedOffset.y += time().deltaTime();
            return false;
        }
        HeightRoutine_ = 0;
        return true;
    };
    if (step()) return;
    HeightRoutine_ = routines().start(*this).waitUntil(step);
}

void CameraFollower::ResetCamera() {
    auto step = [this] {
        // Falls to the reference height, not to where the rise began: with AssignedYOffset_ 5 and
        // a glide to 8, that takes about 3 s.
        if (UsedOffset.y > AssignedYOffset_) {
            UsedOffset.y -= time().deltaTime();
            FollowPlayer();
            return false;
        }
        HeightRoutine_ = 0;
        return true;
    };
    if (step()) return;
    HeightRoutine_ = routines().start(*this).waitUntil(step);
}

// Raises tForTime, the blend factor of FollowFlyingCharacter, to 1 in about a second. The last
// step can pass 1, hence the clamp there.
void CameraFollower::Timer() {
    auto step = [this] {
        if (tForTime < 1.0f) {
            tForTime += time().deltaTime();
            return false;
        }
        return true;
    };
    if (step()) return;
    routines().start(*this).waitUntil(step);
}

void CameraFollower::TransitionToOffset(Vec3 offset, float angle) {
    // Keeps AdjustCamera from starting during the glide, whose tween writes all of UsedOffset and
    // would undo the rise.
    isTransitionDone = false;
    eng::Tweens& tw = tweens();
    // The offset tween belongs to the component, not the transform: the finale moves, which
    // stop the transform's tweens, leave it running.
    tw.to(
          *this, [this] { return UsedOffset; }, [this](Vec3 v) { UpdateOffset(v); }, offset, 0.35f)
        .setEase(eng::Ease::Linear)
        .onComplete([this] { isTransitionDone = true; });
    tw.localRotate(transform(), Vec3(angle, 0, 0), 0.35f).setEase(eng::Ease::Linear);
}

// Goes to the first pose in 0.75 s, then straight to the second position with the first pose's
// rotation. If a pose is missing, it returns before changing anything.
void CameraFollower::FinishJumpTransition() {
    GameManager* gm = GameRun::of(engine()).gameManager.get();
    LevelsManager* levels = gm ? gm->Levels_Manager.get() : nullptr;
    Level* level = levels ? levels->CurrentLevel.get() : nullptr;
    if (!level || level->CameraPositions.size() < 2) return;
    eng::Transform* pose0 = level->CameraPositions[0].get();
    eng::Transform* pose1 = level->CameraPositions[1].get();
    if (!pose0 || !pose1) return;

    eng::Tweens& tw = tweens();
    tw.kill(transform());
    GameRun::of(engine()).controlManager.Is_CameraFollow_Allowed = false;
    // Copied now, so the second leg does not need pose1 to exist when it starts.
    const Vec3 end = pose1->position();
    eng::Sequence seq = tw.sequence(transform());
    seq.append(tw.move(transform(), pose0->position(), 0.75f).setEase(eng::Ease::Linear))
        .join(tw.rotate(transform(), pose0->eulerAngles(), 0.75f).setEase(eng::Ease::Linear))
        .onComplete([this, end] {
            tweens().move(transform(), end, 20.0f).setSpeedBased().setEase(eng::Ease::Linear);
        });
}

// Following must be off already, as FinishJumpTransition leaves it, since this does not turn it
// off. The kill ends that move if it is still under way, and the rest of the way to the same point
// goes at speed 5 instead of 20.
void CameraFollower::FinishChestTransition() {
    GameManager* gm = GameRun::of(engine()).gameManager.get();
    LevelsManager* levels = gm ? gm->Levels_Manager.get() : nullptr;
    Level* level = levels ? levels->CurrentLevel.get() : nullptr;
    if (!level || level->CameraPositions.size() < 2 || !level->CameraPositions[1]) return;
    eng::Tweens& tw = tweens();
    tw.kill(transform());
    tw.move(transform(), level->CameraPositions[1]->position(), 5.0f)
        .setSpeedBased()
        .setEase(eng::Ease::Linear);
}

void CameraFollower::FocusOnFlyingCharacter(eng::Ref<eng::Transform> character, Vec3 offset) {
    eng::Tweens& tw = tweens();
    tw.kill(transform());
    FlyingCharacter_ = character;
    FlyingCharacterOffset_ = offset;
    tw.rotate(transform(), Vec3(20, 0, 0), 1.0f);
    updateFunctions.push_back([this] { FollowFlyingCharacter(); });
    Timer();
}

void CameraFollower::FollowFlyingCharacter() {
    const eng::Transform* character = FlyingCharacter_.get();
    if (!character) return;
    const Vec3 q = character->position() + FlyingCharacterOffset_;
    const Vec3 here = transform().position();
    // Closes the share tForTime of the remaining gap each frame: at 0.5 a gap of 4 becomes 2, and
    // from 1 on the rig sits on the target.
    transform().setPosition(here + (q - here) * eng::clamp01(tForTime));
}

void CameraFollower::CameraTransition(eng::Ref<eng::Transform> point,
                                      std::function<void()> OnComplete) {
    GameRun::of(engine()).controlManager.Is_CameraFollow_Allowed = false;
    // While the runner is not moveable, this keeps LateUpdate from starting ResetCamera, whose
    // steps call FollowPlayer without asking Is_CameraFollow_Allowed.
    IsCameraAdjusted_ = false;
    eng::VirtualCamera* cam = VirtualCam.get();
    const eng::Transform* target = point.get();
    if (!cam || !target) {
        // Without a camera or a target the callback still runs, so a caller waiting for it is not
        // left hanging.
        if (OnComplete) OnComplete();
        return;
    }
    eng::Tweens& tw = tweens();
    tw.rotate(cam->transform(), target->eulerAngles(), 1.0f).setEase(eng::Ease::Linear);
    eng::Tween move =
        tw.move(cam->transform(), target->position(), 1.0f).setEase(eng::Ease::Linear);
    if (OnComplete) move.onComplete(std::move(OnComplete));
}

void CameraFollower::Describe(eng::FieldList<CameraFollower>& f) {
    f.add("VirtualCam", &CameraFollower::VirtualCam)
        .add("Offset", &CameraFollower::Offset)
        .add("_InitialOffset", &CameraFollower::InitialOffset_)
        .add("LockYAxis", &CameraFollower::LockYAxis);
}

}  // namespace chonk
