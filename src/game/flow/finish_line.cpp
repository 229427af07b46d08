/*
 * Filters trigger contacts by the Player tag and asks the ads service, if there is one, for an
 * interstitial.
 */
#include "game/flow/finish_line.h"

#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace chonk {

void FinishLine::OnTriggerEnter(eng::Collider& other) {
    if (!other.object().compareTag("Player")) return;
    if (eng::Ads* ads = engine().services().ads) ads->showInterstitial("Finish_Line");
}

}  // namespace chonk
