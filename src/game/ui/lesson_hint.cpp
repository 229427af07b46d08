/*
 * Polls each frame until the game is Playing, then looks up the current level's line once, shows
 * it and counts it down. `started_` marks that the lookup has been made and `left_` holds the
 * seconds still to show.
 */
#include "game/ui/lesson_hint.h"

#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/levels_manager.h"
#include "game/game_run.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace chonk {

void LessonHint::Describe(eng::FieldList<LessonHint>& f) {
    f.add("Text", &LessonHint::Text)
        .add("Hints", &LessonHint::Hints)
        .add("Seconds", &LessonHint::Seconds)
        .range(0, 60);
}

std::string LessonHint::LineFor(const std::string& level) const {
    for (const LessonHintLine& h : Hints)
        if (h.Level == level) return h.Line;
    return "";
}

void LessonHint::Awake() {
    // The text needs an object of its own: hiding this component's object would also stop the
    // Update that shows the line.
    if (eng::Text* text = Text.get()) text->object().setActive(false);
}

void LessonHint::Update() {
    eng::Text* text = Text.get();
    if (!text) return;
    if (started_) {
        // Zero here means that no line was found or that its time has run out.
        if (left_ <= 0) return;
        left_ -= static_cast<float>(time().deltaTime());
        if (left_ <= 0) text->object().setActive(false);
        return;
    }
    GameManager* gm = GameRun::of(engine()).gameManager.get();
    if (!gm || gm->Game_State != GameState::Playing) return;
    // Set before the lookup, so a level without a line is searched for once and not every frame.
    started_ = true;
    LevelsManager* lm = gm->Levels_Manager.get();
    Level* level = lm ? lm->CurrentLevel.get() : nullptr;
    std::string line = level ? LineFor(level->object().name()) : "";
    // A placed clone keeps its template's name, with or without a "(Clone)" mark.
    if (line.empty() && level) {
        std::string name = level->object().name();
        // Cuts from the mark onwards: "lesson_walls(Clone)" is looked up again as "lesson_walls".
        if (auto at = name.find("(Clone)"); at != std::string::npos) name = name.substr(0, at);
        line = LineFor(name);
    }
    if (line.empty()) return;
    text->text = line;
    text->object().setActive(true);
    left_ = Seconds;
}

}  // namespace chonk

namespace eng {

bool FieldTraits<chonk::LessonHintLine>::read(chonk::LessonHintLine& v, const Json& j, LoadContext&,
                                              std::string& err) {
    if (!j.is_object()) return false;
    v = {};
    for (auto [name, into] : {std::pair{"Level", &v.Level}, std::pair{"Line", &v.Line}}) {
        auto it = j.find(name);
        if (it == j.end() || !it->is_string())
            return err = std::string(name) + ": expected a text", false;
        *into = it->get<std::string>();
    }
    return true;
}

}  // namespace eng
