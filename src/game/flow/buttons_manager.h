// Handlers of the level panels' buttons that end an attempt: restart the level and skip it.
// Both reload the game scene, which is how every new attempt starts.
//
// Buttons bind operations by name: "BUTTON_Retry" is BUTTON_Reset(true) (the level-fail panel's
// retry), "BUTTON_Restart" is BUTTON_Reset(false), "BUTTON_Skip" skips the level.
#pragma once

#include "platform/core/fields.h"

namespace chonk {

class ButtonsManager : public eng::Component {
    ENG_COMPONENT(ButtonsManager)
  public:
    // Restarts the level; as the retry button it also clicks, buzzes and shows an advert.
    void BUTTON_Reset(bool IsRetryBtn);
    // Counts the level as passed (no coins, state unchanged) and loads the next.
    void BUTTON_Skip();
    void BUTTON_Combo(int Index) { (void)Index; }

    void BUTTON_Retry() { BUTTON_Reset(true); }
    void BUTTON_Restart() { BUTTON_Reset(false); }

    static void Describe(eng::FieldList<ButtonsManager>& f) {
        f.method("BUTTON_Retry", &ButtonsManager::BUTTON_Retry)
            .method("BUTTON_Restart", &ButtonsManager::BUTTON_Restart)
            .method("BUTTON_Skip", &ButtonsManager::BUTTON_Skip);
    }
};

}  // namespace chonk
