// A glass gate pair across the track: once the runner has passed through, it sinks away.
#pragma once

#include "platform/core/fields.h"
#include "platform/render/render.h"
#include "platform/core/scene.h"

namespace chonk {

class GatesManager : public eng::Component {
    ENG_COMPONENT(GatesManager)
  public:
    eng::Ref<eng::MeshRenderer> GreenGlass_;  // designer, optional
    eng::Ref<eng::MeshRenderer> RedGlass_;    // designer, optional

    // Trims each pane to its first material and sinks the gate to Y = -15, then hides it.
    void HideGatesAnimation();
    void OnTriggerExit(eng::Collider& other) override;

    static void Describe(eng::FieldList<GatesManager>& f);
};

}  // namespace chonk
