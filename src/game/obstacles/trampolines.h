// Trampoline runs and the bonus spring pad.
//
// A trampoline run is a row of trampolines over a gap. The runner touching the run's start
// trigger (TrampolineManager with Flag false) hops from trampoline to trampoline on its own, one
// hop per second, then makes a 1 s landing hop onto the track beyond and gets its input back 1 s
// later: a run of three trampolines gives the input back 5 s after the start. The player keeps
// steering sideways during the hops and must come down over each trampoline's bouncer (a trigger
// volume tagged "TrampolineBouncer"); a hop that comes down beside it drops the runner into the
// gap: "Failed To Bouce on Trempoline". Each bounce plays the trampoline's own "Play" trigger,
// the Bounce sound, a 10 ms vibration and leaves a bounce effect on the trampoline.
// Managers with Flag true sit on the trampolines and switch the runner to its bounce animation
// the first time it touches them.
//
// The hop counter (PlayerController::trampolineJumped) is not reset during a level, so a level
// holds one trampoline run; a second run finds its hops used up and makes only the landing hop.
//
// SpringJump sits on the bonus spring pad (its trigger volume tagged "Fan"): its advert icon is
// shown until the bonus is granted. The runner's trigger handler offers the rewarded advert and
// starts the bonus high jump, whose first leg reuses the hop with failure switched off.
//
// The runner's side (JumpForTrampoline, Jump, JumpAnimation, LandingAnimation, FellDown,
// SpawnBounceFx) is defined in trampolines.cpp beside the trampolines.
#pragma once

#include "platform/core/fields.h"
#include "platform/core/scene.h"

#include <vector>

namespace eng {
class Animator;
class Collider;
}  // namespace eng

namespace chonk {

// On a trigger volume of a trampoline run.
class TrampolineManager : public eng::Component {
    ENG_COMPONENT(TrampolineManager)
  public:
    std::vector<eng::Ref<eng::Transform>> Trampoline;  // designer: hop targets, in order
    eng::Ref<eng::Transform> LandingPoint;             // designer: where the landing hop ends
    std::vector<eng::Ref<eng::Animator>> animators;    // designer: one per trampoline, may be empty
    bool Flag = false;       // designer: true = only switches the runner's animation
    bool isChanged = false;  // the animation switch has happened (Flag true)

    // Starts the run on the GameManager's Player. Missing animators count as empty elements, so
    // a short list never cuts the run short.
    void MakePlayerJump();
    // The first time only: the runner's animation becomes TrampolineBounce.
    void ChangeAnimation();

    void OnTriggerEnter(eng::Collider& other) override;

    static void Describe(eng::FieldList<TrampolineManager>& f);
};

// On the bonus spring pad.
class SpringJump : public eng::Component {
    ENG_COMPONENT(SpringJump)
  public:
    eng::Ref<eng::Object> AdIcon;  // designer: shown on the pad until its bonus is taken

    // The bonus was granted: the advert icon goes.
    void SpringPopAnimation();

    static void Describe(eng::FieldList<SpringJump>& f);
};

}  // namespace chonk
