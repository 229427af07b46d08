// Cheese walls: a wall across the track with one runner-sized hole in it.
//
// When the runner enters the wall's trigger volume (in front of the wall) it is lined up with
// the hole and dives through it. The outcome is decided at that moment and never changes:
//   Fat <= MaxFat   0.5 s line-up, 1 s dive to 6 m past the hole, then the run goes on
//                   (control is back 1.5 s after the contact);
//   Fat >  MaxFat   0.5 s line-up, 0.5 s into the hole (1.5 m past its origin), stuck; 1.5 s
//                   later the level fails with "Stuck In Cheese" (2.5 s after the contact).
// The hole is at the wall object's origin: its X is where the runner is lined up, its Z the
// reference of the dive. IsLeft only picks the debug log line; the dive is the same.
//
// The runner's side (JumpThroughHole, CheckIfPassable, AlignPlayer, JumpThroughCheeseHole,
// StuckInCheese) is defined in cheese.cpp beside the wall.
#pragma once

#include "platform/core/fields.h"
#include "platform/core/scene.h"

namespace eng {
class Collider;
}

namespace chonk {

class CheeseWallManager : public eng::Component {
    ENG_COMPONENT(CheeseWallManager)
  public:
    bool IsLeft = false;  // designer: "GoingThroughLeft" (true) or "GoingThroughRight" is logged
    float MaxFat = 0;     // designer: the greatest Fat that passes through the hole

    // Log the side, then send the runner through this wall's hole.
    void JumpThroughLeft();
    void JumpThroughRight();

    // The runner (tag "Player") reaching the wall.
    void OnTriggerEnter(eng::Collider& other) override;

    static void Describe(eng::FieldList<CheeseWallManager>& f);
};

}  // namespace chonk
