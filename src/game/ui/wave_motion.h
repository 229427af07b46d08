// A row of elements drifting left and right in a wave. When it starts, element i (every 0.25 s
// one more) first glides to one limit in 0.5 s, then sways to the other limit and back over 5 s
// each way, forever. Even elements go left first, odd ones right, so neighbours sway against
// each other. Limits are world X positions (canvas units on the interface); the motion is
// linear.
#pragma once

#include "platform/core/fields.h"

#include <vector>

namespace chonk {

class WaveMotion : public eng::Component {
    ENG_COMPONENT(WaveMotion)
  public:
    std::vector<eng::Ref<eng::Transform>> Items;
    float XLeftLimit = 0;
    float XRIghtLimit = 0;
    bool flag = false;  // alternation state while the waves are started

    void Start() override;

    static void Describe(eng::FieldList<WaveMotion>& f);

  private:
    // Glides `item` to `first` after `delay`, then sways between `second` and `first`.
    void Wave(eng::Transform& item, float delay, float first, float second);
};

}  // namespace chonk
