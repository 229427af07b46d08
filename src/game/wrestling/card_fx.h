// An interface burst for the cards' effects (arrival, card ready, fireworks): when it is shown,
// every child flies out from the centre to its designed place, spinning, and fades away.
#pragma once

#include "platform/core/fields.h"

namespace chonk {

class CardBurst : public eng::Component {
    ENG_COMPONENT(CardBurst)
  public:
    float Duration = 0.8f;  // designer: seconds of the flight and fade
    float Spin = 180;       // designer: degrees each piece turns on the way

    void OnEnable() override;

    static void Describe(eng::FieldList<CardBurst>& f) {
        f.add("Duration", &CardBurst::Duration).add("Spin", &CardBurst::Spin);
    }
};

}  // namespace chonk
