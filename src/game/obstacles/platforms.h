// Raised bonus platforms and the drops at their end.
//
// The bonus fan is a spring pad on the track (a trigger volume tagged "Fan" carrying the
// SpringJump of the trampolines). The runner's own trigger handler offers a rewarded advert
// ("Bonus_Platform") when it runs into the fan; only when the reward is granted does the runner
// take the high jump (PlayerController::JumpUp), times from the reward:
//   0 - 1 s    one trampoline hop that cannot fail, aimed 2.25 below the fan, steered to the
//              fan's X;
//   1 - 3 s    blown up to height 95 (sine in-out) while moving 6 forward (cubic out);
//   3 - 3.5 s  settles down onto the platform at height 90, 3 further forward;
//   3.5 s      control is back (PlayerController::LandingOnPlatform).
// The jump always ends at world height 90, whatever the fan's own height: the platform's deck
// is built with its top at 90. A declined or unavailable advert changes nothing.
//
// A DropdownManager on a trigger volume (the end of a platform) makes the runner glide down on
// its wings to LandingPoint (PlayerController::DropingDown): 2 s, height by sine ease-in,
// distance linear, while the player steers sideways inside the runner's corridor; then the run
// goes on and the wings fold away over 0.5 s.
//
// The runner's side (JumpUp, LandingOnPlatform, DropingDown) is defined in platforms.cpp.
#pragma once

#include "platform/core/fields.h"
#include "platform/core/scene.h"

namespace eng {
class Collider;
}

namespace chonk {

class DropdownManager : public eng::Component {
    ENG_COMPONENT(DropdownManager)
  public:
    eng::Ref<eng::Transform> LandingPoint;  // designer: where the glide ends (its Y and Z)

    // The runner (tag "Player") reaching the drop: DropingDown(LandingPoint).
    void OnTriggerEnter(eng::Collider& other) override;

    static void Describe(eng::FieldList<DropdownManager>& f);
};

}  // namespace chonk
