// The runner's wings: further back and further apart the fatter the runner is.
#pragma once

#include "platform/core/fields.h"
#include "platform/base/math.h"
#include "platform/core/scene.h"

namespace chonk {

class PlayerController;

class WingsManager : public eng::Component {
    ENG_COMPONENT(WingsManager)
  public:
    eng::Ref<eng::Transform> LeftWing_;   // designer
    eng::Ref<eng::Transform> RightWing_;  // designer
    eng::Ref<PlayerController> pc;        // the runner, from the game manager
    float fatOffset = 0;                  // Fat / 200 of the last frame
    eng::Vec3 leftOffset{0, 0, 0};
    eng::Vec3 rightOffset{0, 0, 0};

    void Start() override;
    void Update() override;
    void RearrangeWings();

    static void Describe(eng::FieldList<WingsManager>& f);
};

}  // namespace chonk
