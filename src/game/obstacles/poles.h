// Poles: a narrow beam in place of the track, walked with balance.
//
// The runner touching the pole's entry trigger (PoleWalkingManager) is centred on the pole's
// start over 0.5 s and then walks to the pole's end on its own at 3 units per second. The player
// no longer steers; every frame a random drift of 0.2 to 0.5 degrees pushes the runner further
// over the way it already leans (left when upright), and a sideways drag leans it back: a tenth
// of the frame's drag in pixels, the other way (drag right to lean right). Past MaxTiltAngle
// (70 by default) the runner falls off ("Fall to the Left" / "Fall to the Right" in the log) and
// the level fails with "Fall From Pole"; at the end it steps off and the run goes on. The model
// works per frame, not per second. Body fat plays no part on the pole.
//
// BalanceBarManager sits on the interface's balance bar and turns its needle by the runner's
// lean / 70 × 38 degrees (the 70 is fixed: it does not follow MaxTiltAngle).
//
// The runner's side (PrepareToWalkOnPole, CenterlizeCharacter, WalkOnPole, WalkNormally,
// FallingOver, FixAngle, CheckForMaxFellAngle) is defined in poles.cpp beside the pole.
#pragma once

#include "platform/core/fields.h"
#include "platform/core/scene.h"

namespace eng {
class Collider;
}

namespace chonk {

// On the pole's entry trigger volume.
class PoleWalkingManager : public eng::Component {
    ENG_COMPONENT(PoleWalkingManager)
  public:
    eng::Ref<eng::Transform> PoleStartingPoint;  // designer: where the runner is centred
    eng::Ref<eng::Transform> PoleEndingPoint;    // designer: only its world Z is used

    // Hands the runner the pole's two points (GameManager's Player).
    void MakePlayerWalkOnPole();

    void OnTriggerEnter(eng::Collider& other) override;

    static void Describe(eng::FieldList<PoleWalkingManager>& f);
};

// On the balance bar of the interface; turns the needle every frame while the bar is shown.
// No scene or level places one today; it stays as one of the game's components, ready for a
// designer to place.
class BalanceBarManager : public eng::Component {
    ENG_COMPONENT(BalanceBarManager)
  public:
    static constexpr int kExecutionOrder = 50;   // after the runner: shows this frame's lean
    static constexpr float kLeanScale = 70;      // lean that puts the needle at full swing
    static constexpr float kNeedleDegrees = 38;  // the needle's full swing

    eng::Ref<eng::Transform> Arrow_;  // designer: the needle ("_Arrow")
    float playerRotation = 0;         // the last normalised lean (lean / 70)
    float rotation = 0;               // the same value

    // Needle local Euler angles = (0, 0, lean / 70 × 38), lean of the GameManager's Player.
    void UpdateArrowRot();
    // Euler angle in [0, 360) -> signed angle in (-180, 180].
    float FixAngle(float angle) const;

    void Update() override;

    static void Describe(eng::FieldList<BalanceBarManager>& f);
};

}  // namespace chonk
