// An animated counter of the coin balance (GameData::Coins) in GameData::Sortrn's short form.
//
// When enabled it shows the balance at once and counts from it. Each frame it compares the balance
// with the value the counters last settled on (oldvalue, shared by every counter of the run and 0
// when the program starts); when they differ it waits Delay seconds, then counts from oldvalue to
// the balance over 1 / Speed seconds of game time (factor t * Speed, clamped to 1). While counting
// it rewrites the text only when the value reached is more than `threshold` above the value
// shown, so a rising count shows steps and a falling one shows nothing until the count ends.
// Every count ends after 1 s of counting (t reaching 1) on the balance itself, which becomes
// the new oldvalue.
#pragma once

#include "platform/core/fields.h"

#include <cstdint>

namespace eng {
class Text;
}

namespace chonk {

class UIUpdate : public eng::Component {
    ENG_COMPONENT(UIUpdate)
  public:
    // ---- designer data ----
    eng::Ref<eng::Text> Text;
    float Delay = 0;     // seconds before a count starts
    float Speed = 1.0f;  // multiplies the count's interpolation factor
    int32_t threshold = 50;

    // ---- state of the count ----
    float d = 0;          // delay left
    float t = 0;          // count time, 0 to 1
    int lastVisible = 0;  // the value last written
    int a = 0;            // the value reached this frame

    // The counters' shared values (GameRun::uiUpdate).
    static int& oldvalue(eng::Engine& e);
    static int& newValue(eng::Engine& e);

    void OnEnable() override;
    void Update() override;

    static void Describe(eng::FieldList<UIUpdate>& f);

  private:
    void Show(int value);
};

}  // namespace chonk
