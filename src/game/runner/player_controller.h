// The runner: touch to run, drag to steer, its state and animation, its body fat, and the
// dispatch of every trigger contact with a track object.
//
// Two classes, so that the compiler keeps the runner's state to the runner's own room:
//   RunnerCore        the runner's state (a private runner::Runner: fat, running stage, lane,
//                     flags, the animation state), the designer's data, and the operations
//                     that write the state: set-up, the running model, the body fat, the
//                     animation switch, and the small interface every other room uses (take
//                     over, hand back, knock back, eat, multiply the fat, the hurdle, ...).
//                     Defined in runner/ (player_controller.cpp, body_fat.cpp).
//   PlayerController  the component (the data's type name) over it: the reactions to each
//                     obstacle and to the finale, defined beside the obstacle they belong to
//                     (obstacles/walls.cpp, glass.cpp, poles.cpp, trampolines.cpp, cheese.cpp,
//                     platforms.cpp, finale/finish_run.cpp), with their own working values.
//                     They read the state through state() and change it only through
//                     RunnerCore's interface: a write of a state field from any of them, or
//                     from anywhere else, does not compile.
//
// Flags: IsMoveable (the runner advances and steers), IsInputAllowed_ (a touch may start or
// stop the run), IsCharacterOnHurdle (fat changes leave the running stage alone). A reaction
// that takes the runner over (TakeOver) clears the first two and sets them again when it
// hands back (HandBack).
#pragma once

#include "game/runner/runner_rules.h"
#include "game/runner/runner_state.h"
#include "game/state/player_type.h"
#include "platform/motion/animation.h"
#include "platform/base/curve.h"
#include "platform/core/fields.h"
#include "platform/base/math.h"
#include "platform/render/render.h"
#include "platform/core/scene.h"
#include "platform/core/timing.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Rigidbody;
class Collider;
}  // namespace eng

namespace chonk {

class GameManager;
class FixRotation;

class PlayerController;

class RunnerCore : public eng::Component, private runner::Runner {
  public:
    // What the runner is doing, and the animation shown for it.
    using State = RunnerState;
    static constexpr int kStateCount = kRunnerStateCount;

    // One row of the designer's state-to-trigger table.
    struct CharacterAnimations {
        State AnimationState = State::Idle;
        std::string AnimationName;  // a trigger parameter of the runner's animator
        // Data: {"AnimationState": "Jogging" (or 3), "AnimationName": "Jog"}, both given.
        static void Describe(eng::RecordFields<CharacterAnimations>& f);
    };

    // ---- designer data, in design order (the state's fields sit between them) ----
    eng::Ref<GameManager> GM;
    PlayerType CurrentType = PlayerType::Chest;
    int TurnSpeed_ = 50;                // designer: steering gain
    int TurnAngle = 30;                 // designer: largest body yaw in degrees
    eng::AnimationCurve MoveBehavior_;  // designer: evaluated at 1, scales the forward speed
    float RampWidth_ = 0;               // designer: half-width of the track
    eng::Ref<eng::Rigidbody> RB_;       // designer
    eng::Ref<eng::Animator> Anim_;      // designer
    std::vector<CharacterAnimations> Animations;       // designer: state -> trigger
    std::vector<eng::Ref<FixRotation>> FixRotations_;  // designer
    std::vector<eng::MaterialRef> AllSkins_;           // designer: body material per skin
    eng::Ref<eng::Transform> HitWallFx_;               // designer: stun effect template
    eng::Ref<eng::ParticleSystem> StunnedStars;        // designer
    int MaxTiltAngle = 70;                             // designer
    eng::Ref<eng::Transform> BounceFX_;                // designer: bounce effect template
    eng::Ref<eng::Transform> Shaker;                   // designer: shaken when a wall is punched
    eng::Ref<eng::Object> Wings_;                      // designer: shown while gliding
    eng::Ref<eng::SkinnedMeshRenderer> Body_;          // designer: the body mesh
    eng::AnimationCurve SizeBehaviour_;                // designer: overshoot of growth
    std::string AnimController;  // designer: path of the runner's own animator controller

    // ---- the state, read-only ----
    const runner::Runner& state() const { return *this; }
    BodyFat fat() const { return Fat; }
    int baseSpeed() const { return Speed; }     // the designer's, changed by upgrades and glass
    int bodyPart() const { return BodyPart_; }  // the blend shape that shows the fat
    // The designer's tuning as the runner's rules take it (the level tools reason with it).
    runner::Tuning tuning() const;

    // ---- the interface: how every other room changes the runner ----
    // Takes the runner over (it neither advances nor steers, and a touch does nothing) and
    // hands it back.
    void TakeOver();
    void HandBack();
    // Whether a touch may start or stop the run (the advance is left as it is).
    void AllowInput(bool allowed);
    // A knock-back: the fat it costs, with the fat bar and the body.
    void KnockBack();
    // The fat (kept within its range) with no effect on the body or the running stage.
    void SetFat(int fat);
    // The menu's starting fat: the fat, the body part that shows it, the fat bar and the body.
    void SetStartFat(int fat);
    // The finale's power bar multiplies the fat (never below 0).
    void MultiplyFat(int factor);
    void SetBaseSpeed(int speed);
    // On a hurdle, fat changes leave the running stage alone.
    void SetOnHurdle(bool onHurdle);
    // The state a run (re)starts in, for a hurdle that has its own (glass: Sneak).
    void SetRunningStage(State stage);
    // Records `state` as requested and shown, for an animation a reaction starts by trigger
    // without restarting the animator.
    void ShowWithoutRestart(State state);
    // The animator was set back to its entry (idle) pose by another hand (the bout): the next
    // SwitchAnimation starts its animation again.
    void AnimatorRestarted();
    // Where the body is after a twentieth of the steering's sideways move from `from`, kept
    // inside the corridor (the glide steers this way).
    eng::Vec3 SteppedSideways(eng::Vec3 from) const;

    // ---- set-up ----
    void SetupAnimation();
    void ResetPlayer() {}
    void SetupSkin();

    // ---- running model ----
    void GetInput();         // each frame
    void MoveHorizontaly();  // each frame while running
    void ClampAngle();
    void MoveForward();  // each physics step while running
    // Moves the body to `p` at the next physics step. A forward step taken before that step
    // starts from `p`, so a reaction that hands the runner back in the frame of its last move
    // keeps that move (a plain movePosition would be replaced by the forward step's own).
    void MoveBodyTo(eng::Vec3 p);
    void StopPlayer();  // freezes the runner for the finale
    void UpdateClamps(float leftClamp, float rightClamp);
    void ResetClamps();
    void CheckForFat();  // running-stage rule unless on a hurdle

    // The one way to change the animation: restarts the animator and sets the table's trigger.
    void SwitchAnimation(State state);
    void EnableFixRotations();
    void DisableFixRotations();
    // Waits `delay` seconds of game time, then runs `callback` once (dies with the runner).
    eng::RoutineId DelayedCall(float delay, std::function<void()> callback);
    void SwitchAnimController();  // hands the runner to the wrestling bout
    void ResetAnimController();   // takes it back

    // ---- body fat (body_fat.cpp) ----
    void FoodCosumed(FoodType type, int foodPower);
    void UpdateBodyFat();
    void SetBlendShapeWeigth(float val);

    void Update() override;
    void FixedUpdate() override;

  protected:
    // Set-up of the state at the start of an attempt (PlayerController::SetupPlayer).
    void SetUpRun();
    // The data of the runner, in design order, for the component's type.
    static void DescribeRunner(eng::FieldList<PlayerController>& f);

  private:
    int Speed = 0;      // designer: base forward speed
    int BodyPart_ = 2;  // blend shape that shows the fat
    // The target of the last MoveBodyTo that no physics step has applied yet.
    eng::Vec3 PendingBodyMove_{0, 0, 0};
    bool HasPendingBodyMove_ = false;

    // The finger, as the runner's rules take it.
    runner::Touch touch() const;
    // A field of the runner as a field of the component (for the data loader).
    template <class V, class B>
    static V PlayerController::*own(V B::*member) {
        return member;
    }
};

class PlayerController : public RunnerCore {
    ENG_COMPONENT(PlayerController)
  public:
    // Working values of the reactions (set by them and by the trigger dispatch).
    eng::Ref<eng::Transform> PoleStartPoint_;
    eng::Ref<eng::Transform> PoleEndPoint_;
    bool IsWalkingOnPole_ = false;
    float FallingOverValue_ = 0;
    float rand = 0;
    bool IsHitTrampoline_ = false;
    int trampolineJumped = 0;
    bool isStuck = false;

    void SetupPlayer();

    // ---- walls (obstacles/walls.cpp) ----
    void SpawnHitWallFx();
    void MakePlayerFallBack();
    void JumpOverWall();
    void BreakWall();
    void ShakeCamera();

    // ---- glass floors and pits (obstacles/glass.cpp) ----
    void WalkOnGlass();
    void WalkOnSolidGround();
    void MakePlayerFall();
    void MakePlayerFallForward();

    // ---- poles (obstacles/poles.cpp) ----
    void PrepareToWalkOnPole(eng::Ref<eng::Transform> poleStartPoint,
                             eng::Ref<eng::Transform> poleEndPoint);
    void CenterlizeCharacter();
    void WalkOnPole();
    void WalkNormally();
    void FallingOver();  // one frame of the balance model
    float FixAngle(float angle);
    void CheckForMaxFellAngle();

    // ---- trampolines (obstacles/trampolines.cpp) ----
    using Targets = std::vector<eng::Ref<eng::Transform>>;
    using TrampolineAnimators = std::vector<eng::Ref<eng::Animator>>;
    void JumpForTrampoline(Targets trampolines, eng::Ref<eng::Transform> landingPoint,
                           TrampolineAnimators anims, bool IsRewarded);
    void Jump(Targets trampolines, eng::Ref<eng::Transform> landingPoint, TrampolineAnimators anims,
              bool IsRewarded);
    void JumpAnimation(eng::Ref<eng::Transform> destination, std::function<void()> OnComplete);
    void LandingAnimation(eng::Ref<eng::Transform> landingPoint);
    void FellDown();
    void SpawnBounceFx(eng::Ref<eng::Transform> spawnPoint);

    // ---- cheese walls (obstacles/cheese.cpp) ----
    void JumpThroughHole(float maxFat, eng::Ref<eng::Transform> hole);
    bool CheckIfPassable(float maxFat);
    void AlignPlayer(eng::Ref<eng::Transform> point);
    void StuckInCheese();
    void JumpThroughCheeseHole(eng::Ref<eng::Transform> point);

    // ---- raised platforms (obstacles/platforms.cpp) ----
    void JumpUp(eng::Ref<eng::Transform> Trampoline);
    void LandingOnPlatform();
    void DropingDown(eng::Ref<eng::Transform> landingPoint);

    // ---- finale (finale/finish_run.cpp) ----
    void CentralizePlayer();
    void RunInSlowMotion();
    void RunForJump();
    void MakePlayerJump();
    void MakePlayerRun();
    void HitInSlowMo(eng::Vec3 Destination);
    void LaunchCharacter();

    // ---- engine callbacks ----
    void Start() override;
    void Update() override;
    void OnTriggerEnter(eng::Collider& other) override;
    void OnTriggerExit(eng::Collider& other) override;

    static void Describe(eng::FieldList<PlayerController>& f);

  private:
    // Off the pole: the walk stops, the camera lets go and the runner drops out of sight.
    void FallOffPole(State fall);
    // The rewarded "Fan" bonus: switches the fan's collider off and starts the high jump.
    void TakeFanBonus(eng::Ref<eng::Collider> fan);
};

// Narrows the runner's corridor while the runner is inside this trigger volume.
class PlayerConstrainsUpdater : public eng::Component {
    ENG_COMPONENT(PlayerConstrainsUpdater)
  public:
    eng::Ref<PlayerController> Controller_;  // the runner, taken from the game manager
    float PlayerLeftClamp = 0;               // designer
    float PlayerRightClamp = 0;              // designer

    void Start() override;
    void OnTriggerEnter(eng::Collider& other) override;
    void OnTriggerExit(eng::Collider& other) override;

    static void Describe(eng::FieldList<PlayerConstrainsUpdater>& f);
};

// Keeps a body attachment's yaw fixed against the bone it follows.
class FixRotation : public eng::Component {
    ENG_COMPONENT(FixRotation)
  public:
    eng::Ref<eng::Transform> target;  // designer: the bone or part followed
    bool flag = false;                // designer: y' = t - 180 when set, else -t

    void Start() override;
    void Update() override;

    static void Describe(eng::FieldList<FixRotation>& f);
};

}  // namespace chonk

namespace eng {
// Data: body fat is an integer; the field's range refuses one outside -20..200.
template <>
struct FieldTraits<chonk::BodyFat> {
    static const char* expected() { return "an integer"; }
    static bool read(chonk::BodyFat& v, const Json& j, LoadContext& ctx, std::string& err) {
        int fat = 0;
        if (!FieldTraits<int>::read(fat, j, ctx, err)) return false;
        v = chonk::BodyFat::of(fat);
        return true;
    }
    static void copy(const chonk::BodyFat& s, chonk::BodyFat& d, const CloneMap&) { d = s; }
};
}  // namespace eng
