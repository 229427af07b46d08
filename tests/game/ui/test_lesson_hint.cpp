// Each lesson level shows its one-line hint as the run starts, for a few seconds; other levels
// show none.
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/ui/lesson_hint.h"
#include "harness.h"
#include "platform/ui/ui.h"

namespace {

chonk::LessonHint* Hint(gametest::Harness& h) {
    for (auto* o : h.engine().liveObjects())
        if (auto* c = o ? o->getComponent<chonk::LessonHint>() : nullptr) return c;
    return nullptr;
}

TEST(LessonHint, ALessonShowsItsLineAsTheRunStartsAndOtherLevelsShowNone) {
    // Level 9 teaches the pole, level 1 teaches nothing of its own.
    for (int level : {9, 1}) {
        SCOPED_TRACE(level);
        gametest::Harness h({.level = level});
        h.run(0.3);
        chonk::LessonHint* hint = Hint(h);
        ASSERT_NE(hint, nullptr);
        eng::Object& line = hint->Text->object();
        EXPECT_FALSE(line.activeInHierarchy()) << "nothing before the run";
        h.down();
        h.run(0.5);
        const auto& lm = *chonk::GameRun::of(h.engine()).gameManager->Levels_Manager;
        const std::string want = hint->LineFor(lm.CurrentLevel->object().name());
        EXPECT_EQ(line.activeSelf(), level == 9);
        if (level == 9) {
            EXPECT_EQ(want, "On the pole, drag against the lean to stay up!");
            EXPECT_EQ(hint->Text->text, want);
            h.run(hint->Seconds);
            EXPECT_FALSE(line.activeSelf()) << "gone after its seconds";
        }
    }
}

}  // namespace
