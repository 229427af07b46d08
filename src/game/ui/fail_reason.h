// The line under the fail panel's header that tells the player why the attempt was lost, in
// the player's words: the designer gives one line per reason the game fails with ("Fell from
// Glass" -> "The glass cracked under your weight!"), and a line for any other reason.
//
// It sits on the line's text and fills it each time the fail panel shows, from the reason the
// game manager failed the attempt with.
#pragma once

#include "platform/core/fields.h"

#include <string>
#include <vector>

namespace eng {
class Text;
}

namespace chonk {

// One line of the table: the reason the game fails with and what the player reads.
struct FailReasonLine {
    std::string Reason;
    std::string Words;
};

class FailReasonText : public eng::Component {
    ENG_COMPONENT(FailReasonText)
  public:
    eng::Ref<eng::Text> Text;             // designer: the line under the header
    std::vector<FailReasonLine> Reasons;  // designer
    std::string Otherwise;                // designer: for a reason not in the table

    // The player's words for `reason`.
    const std::string& WordsFor(const std::string& reason) const;

    void OnEnable() override;

    static void Describe(eng::FieldList<FailReasonText>& f);
};

}  // namespace chonk

namespace eng {
template <>
struct FieldTraits<chonk::FailReasonLine> {
    static const char* expected() { return "a line {\"Reason\": text, \"Words\": text}"; }
    static bool read(chonk::FailReasonLine& v, const Json& j, LoadContext& ctx, std::string& err);
    static void copy(const chonk::FailReasonLine& s, chonk::FailReasonLine& d, const CloneMap&) {
        d = s;
    }
};
}  // namespace eng
