// Food pickups on the track: eating one changes the runner's body fat by its Power.
#pragma once

#include "game/runner/runner_rules.h"
#include "platform/core/fields.h"
#include "platform/core/scene.h"

#include <cstdint>

namespace chonk {

// Something the runner can collect. Collection happens on trigger contact; the food's own
// OnCollect does nothing.
class ICollectable {
  public:
    virtual ~ICollectable() = default;
    virtual void OnCollect() = 0;
};

class FoodManager : public eng::Component, public ICollectable {
    ENG_COMPONENT(FoodManager)
  public:
    FoodType Type = FoodType::FastFood;  // designer
    int Power = 0;                       // designer: + fattens, - slims
    eng::Ref<eng::Object> Particle;      // designer: effect template cloned when eaten
    eng::Ref<eng::Transform> Item;       // designer: the visible model that hovers

    void Start() override;
    void OnTriggerEnter(eng::Collider& other) override;
    void OnCollect() override {}

    // Spin, bob and pulse of the model, forever.
    void HoveringAnimation();
    // The eaten effect, then the item is gone.
    void RemoveItem();
    void SetupItem() { HoveringAnimation(); }
    void ResetItem();  // stops every tween on the item's own transform

    static void Describe(eng::FieldList<FoodManager>& f);
};

}  // namespace chonk
