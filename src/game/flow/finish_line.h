// The finish-line trigger at the end of the track: the runner passing it shows the
// "Finish_Line" interstitial advert. The finale itself starts from other triggers.
#pragma once

#include "platform/core/fields.h"

namespace chonk {

class FinishLine : public eng::Component {
    ENG_COMPONENT(FinishLine)
  public:
    void OnTriggerEnter(eng::Collider& other) override;
};

}  // namespace chonk
