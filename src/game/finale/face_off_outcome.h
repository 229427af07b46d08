// How an indoor face-off ends. The face-off itself (EndingManager) only stops the runner and
// stages the two figures; this component, on the same trigger object, decides the bout of
// sizes once the player has had a look at it: `Delay` seconds after the runner entered the
// trigger, a runner with at least `FatToWin` fat wins the level (the reward panel follows),
// a thinner one loses it with the reason "Outweighed" (the opponent, of FatToWin fat, is the
// heavier). It decides once per attempt, and not at all when the level already ended another
// way.
#pragma once

#include "platform/core/fields.h"
#include "platform/core/scene.h"

namespace chonk {

class FaceOffOutcome : public eng::Component {
    ENG_COMPONENT(FaceOffOutcome)
  public:
    float Delay = 2.5f;  // designer: seconds from the stop to the verdict
    int FatToWin = 60;   // designer: the least fat that outweighs the opponent
    static constexpr const char* kFailReason = "Outweighed";

    // The verdict now: completes or fails the level by the runner's fat.
    void Decide();

    void OnTriggerEnter(eng::Collider& other) override;

    static void Describe(eng::FieldList<FaceOffOutcome>& f);

  private:
    bool entered_ = false;
};

}  // namespace chonk
