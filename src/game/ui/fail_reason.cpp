/*
 * Turns the game manager's fail reason into the designer's wording each time the component is
 * enabled, so the reason has to be set before the panel shows. The reader at the end loads one
 * table line from JSON.
 */
#include "game/ui/fail_reason.h"

#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "platform/ui/ui.h"

namespace chonk {

void FailReasonText::Describe(eng::FieldList<FailReasonText>& f) {
    f.add("Text", &FailReasonText::Text)
        .add("Reasons", &FailReasonText::Reasons)
        .add("Otherwise", &FailReasonText::Otherwise);
}

// The first exact, case-sensitive match wins. The result refers to this component's own strings,
// so copy it before changing the table.
const std::string& FailReasonText::WordsFor(const std::string& reason) const {
    for (const FailReasonLine& line : Reasons)
        if (line.Reason == reason) return line.Words;
    return Otherwise;
}

void FailReasonText::OnEnable() {
    GameManager* gm = GameRun::of(engine()).gameManager.get();
    eng::Text* text = Text.get();
    // Without a recorded reason the text keeps what it already shows.
    if (!gm || !text || gm->FailReason.empty()) return;
    text->text = WordsFor(gm->FailReason);
}

}  // namespace chonk

namespace eng {

bool FieldTraits<chonk::FailReasonLine>::read(chonk::FailReasonLine& v, const Json& j, LoadContext&,
                                              std::string& err) {
    if (!j.is_object()) return false;
    v = {};
    for (auto [name, into] : {std::pair{"Reason", &v.Reason}, std::pair{"Words", &v.Words}}) {
        auto it = j.find(name);
        if (it == j.end() || !it->is_string())
            return err = std::string(name) + ": expected a text", false;
        *into = it->get<std::string>();
    }
    return true;
}

}  // namespace eng
