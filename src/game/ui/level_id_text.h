// A level number label: when enabled it shows PreString followed by the number at least two
// digits wide, the number being the shown level (GameData::VisibleCoreLevelNo) + offset + 1.
// With offset -1 it is the level being played ("LEVEL 07"); after a win, when the shown level
// has already moved on, offset -2 names the level just won.
#pragma once

#include "platform/core/fields.h"

#include <cstdint>
#include <string>

namespace eng {
class Text;
}

namespace chonk {

class LevelId_Text : public eng::Component {
    ENG_COMPONENT(LevelId_Text)
  public:
    int32_t offset = 0;
    std::string PreString;
    eng::Ref<eng::Text> txt;

    void OnEnable() override;

    // PreString + n with at least two digits ("07", "12"; a sign goes before the padded
    // digits, "-05").
    static std::string Compose(const std::string& pre, long long n);

    static void Describe(eng::FieldList<LevelId_Text>& f);
};

}  // namespace chonk
