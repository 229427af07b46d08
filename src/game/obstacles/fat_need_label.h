// A number on an obstacle that says how much fat it needs: on a wall the least fat that breaks
// it ("25+"), on a cheese wall the most that fits through its hole ("MAX 10"), on a glass floor
// the fat it holds below ("UNDER 180"). It sits on a label under the obstacle and reads the
// obstacle above it when it starts, so a level's own value (a patched RequireFat or MaxFat)
// is the one shown.
#pragma once

#include "platform/core/fields.h"

#include <string>

namespace eng {
class TextMesh;
}

namespace chonk {

class FatNeedLabel : public eng::Component {
    ENG_COMPONENT(FatNeedLabel)
  public:
    eng::Ref<eng::TextMesh> Label;  // designer

    // The text for the obstacle over this label; "" when there is none.
    std::string Need() const;

    void Start() override;

    static void Describe(eng::FieldList<FatNeedLabel>& f);
};

}  // namespace chonk
