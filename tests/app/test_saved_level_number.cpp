// A damaged shown level number in the save: the game repairs it, as it repairs the level index,
// instead of showing "LEVEL -07" and sending "Level_-7" to analytics.
#include "harness.h"
#include "platform/core/scene_manager.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <cctype>

TEST(SavedLevelNumber, BelowOneIsRepairedToTheLevelPlayed) {
    struct Case {
        int visible, index, expected;
    };
    for (const Case c : {Case{-7, 0, 1}, Case{0, 2, 3}, Case{-2147483647 - 1, 0, 1}}) {
        gametest::Harness h(
            {.store = {{"VisibleCoreLevelNo", c.visible}, {"CoreLevelNo", c.index}}});
        auto& scenes = h.engine().get<eng::SceneManager>();
        ASSERT_TRUE(h.runUntil([&] { return scenes.activeBuildIndex() == 1; }, 10));
        h.run(0.5);
        EXPECT_EQ(h.services().store.getInt("VisibleCoreLevelNo"), c.expected) << c.visible;
        bool shown = false;
        for (eng::Object* o : h.engine().liveObjects()) {
            if (!o) continue;
            for (eng::Text* t : o->getComponents<eng::Text>()) {
                // The HUD's number label, not the panels' "LEVEL COMPLETE!" and "LEVEL FAILED".
                const std::string& s = t->text;
                if (s.rfind("LEVEL ", 0) != 0 || s.size() < 7 ||
                    !(s[6] == '-' || std::isdigit(s[6])))
                    continue;
                EXPECT_EQ(t->text, "LEVEL 0" + std::to_string(c.expected)) << c.visible;
                shown = true;
            }
        }
        EXPECT_TRUE(shown) << "the HUD shows the level number";
    }
}

// Straight into a level: both saved numbers land in one commit, so a kill cannot keep one
// level's number with another level's index.
TEST(SavedLevelNumber, StartingAtALevelWritesBothNumbersInOneCommit) {
    gametest::Harness h({.level = 5});
    const eng::Store& store = h.services().store;
    EXPECT_EQ(store.getInt("CoreLevelNo"), 4);
    EXPECT_EQ(store.getInt("VisibleCoreLevelNo"), 5);
    EXPECT_EQ(store.commits(), 1u);
}
