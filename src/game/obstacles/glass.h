// Glass floors and pits.
//
// A glass floor is a pane across the track. A trigger volume tagged "GlassGround" over it makes
// the runner sneak at a third of its speed (PlayerController::WalkOnGlass / WalkOnSolidGround).
// While the runner stays in the pane's own trigger volume, GlassGroundManager tests its Fat every
// physics step:
//   Fat <= 30          the pane holds;
//   31 ..= 179         1 s later the pane shows its cracked copy, which still carries the runner;
//   180 and above      1 s later the pane breaks away, its shards fall and tumble, and the
//                      runner falls through (PlayerController::MakePlayerFall): "Fell from Glass".
// 180 belongs to the breaking range: the heavier the runner, the worse for the glass.
// A trigger volume tagged "Pit" is a gap: the runner drops into it and the level fails with
// "Fell from Missing Pole" (PlayerController::MakePlayerFallForward).
//
// The runner's side of it is defined in glass.cpp beside the pane.
#pragma once

#include "game/runner/runner_rules.h"
#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/core/timing.h"

#include <functional>
#include <vector>

namespace eng {
class BoxCollider;
class Collider;
class Rigidbody;
}  // namespace eng

namespace chonk {

class GlassGroundManager : public eng::Component {
    ENG_COMPONENT(GlassGroundManager)
  public:
    // The fat thresholds: above kHoldsUpTo the pane cracks, from kBreaksFrom it drops.
    static constexpr int kHoldsUpTo = runner::kGlassHoldsUpTo;
    static constexpr int kBreaksFrom = runner::kGlassBreaksFrom;

    eng::Ref<eng::BoxCollider> NormalGlass;  // designer: the intact pane (its floor)
    eng::Ref<eng::BoxCollider> BrokenGlass;  // designer: the cracked pane, hidden at first
    std::vector<eng::Ref<eng::Rigidbody>> BrokenPieces;  // designer: shards, kinematic at first
    bool flag = true;            // still testing the runner; cleared once the pane drops
    bool isGlassBroken = false;  // the crack has been decided

    // One fat test of the runner standing in the pane's trigger volume.
    void CheckForFat();
    // Shows the cracked pane instead of the intact one.
    void BreakGlass();
    // The pane breaks away: shards loose with random pushes, frozen again 3 s later.
    void DropGlass();
    // Runs `callback` once after `delay` seconds of game time (dies with the pane).
    eng::RoutineId DelayedCall(float delay, std::function<void()> callback);

    void Awake() override;
    void OnTriggerEnter(eng::Collider& other) override;
    void OnTriggerStay(eng::Collider& other) override;

    static void Describe(eng::FieldList<GlassGroundManager>& f);
};

}  // namespace chonk
