// The bout's health display: the runner's and the enemy's bars with their percentages. It
// grows in when shown at the bout's start, changes at every hit and shrinks away at the end.
#pragma once

#include "platform/core/fields.h"

namespace eng {
class Text;
class Image;
}  // namespace eng

namespace chonk {

class HealthManager : public eng::Component {
    ENG_COMPONENT(HealthManager)
  public:
    eng::Ref<eng::Text> PlayerHealthText;    // designer
    eng::Ref<eng::Text> EnemyHealthText;     // designer
    eng::Ref<eng::Image> PlayerHealthImage;  // designer: filled bar
    eng::Ref<eng::Image> EnemyHealthImage;   // designer: filled bar
    int PlayerHealth = 0;                    // percent, written by the bout's hits
    int EnemyHealth = 0;

    // Texts := the percentages (negative ones too); bars tween to them (clamped) over 0.25 s.
    void UpdateHealths();
    // Shrinks away over 0.5 s, then hides.
    void DisableHealths();

    void OnEnable() override;  // grows from 0 to full size over 0.5 s
    void Start() override;     // both at 100; the texts and bars keep their design until a hit

    static void Describe(eng::FieldList<HealthManager>& f);
};

}  // namespace chonk
