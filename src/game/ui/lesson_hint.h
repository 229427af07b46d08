// A one-line hint as a lesson level's run starts: the designer gives a line per level (by the
// placed level's root name, "lesson_walls", ...); when the run starts on one of them the line
// shows on the HUD for `Seconds` seconds. Levels without a line show nothing.
#pragma once

#include "platform/core/fields.h"

#include <string>
#include <vector>

namespace eng {
class Text;
}

namespace chonk {

struct LessonHintLine {
    std::string Level;  // the level root's name
    std::string Line;
};

class LessonHint : public eng::Component {
    ENG_COMPONENT(LessonHint)
  public:
    eng::Ref<eng::Text> Text;           // designer: the line, on an object below this one
    std::vector<LessonHintLine> Hints;  // designer
    float Seconds = 4;                  // designer: how long the line stays

    // The line for the level named `level`, or "" when it has none.
    std::string LineFor(const std::string& level) const;

    void Awake() override;
    void Update() override;

    static void Describe(eng::FieldList<LessonHint>& f);

  private:
    bool started_ = false;
    float left_ = 0;
};

}  // namespace chonk

namespace eng {
template <>
struct FieldTraits<chonk::LessonHintLine> {
    static const char* expected() { return "a hint {\"Level\": name, \"Line\": text}"; }
    static bool read(chonk::LessonHintLine& v, const Json& j, LoadContext& ctx, std::string& err);
    static void copy(const chonk::LessonHintLine& s, chonk::LessonHintLine& d, const CloneMap&) {
        d = s;
    }
};
}  // namespace eng
