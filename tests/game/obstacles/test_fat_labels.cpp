// Obstacles that need fat say how much: walls, cheese walls and glass floors carry a number
// read from the level's own obstacle.
#include "game/obstacles/cheese.h"
#include "game/obstacles/fat_need_label.h"
#include "game/obstacles/glass.h"
#include "game/obstacles/walls.h"
#include "harness.h"
#include "platform/render/render.h"

#include <cmath>

namespace {

// Every fat label of the running level with the obstacle above it.
template <class Obstacle>
std::vector<std::pair<Obstacle*, std::string>> Labels(gametest::Harness& h) {
    std::vector<std::pair<Obstacle*, std::string>> out;
    for (auto* label : h.engine().findObjectsOfType<chonk::FatNeedLabel>())
        for (eng::Transform* t = &label->transform(); t; t = t->parent())
            if (auto* o = t->object().getComponent<Obstacle>()) {
                out.emplace_back(o, label->Label->text);
                break;
            }
    return out;
}

TEST(FatLabels, WallsCheeseAndGlassShowTheFatTheyNeed) {
    {
        gametest::Harness h({.level = 4});  // the walls' lesson
        h.run(0.2);
        auto walls = Labels<chonk::BreakableWallManager>(h);
        ASSERT_FALSE(walls.empty());
        for (auto& [wall, text] : walls) EXPECT_EQ(text, std::to_string(wall->RequireFat) + "+");
    }
    {
        gametest::Harness h({.level = 14});  // the cheese lesson
        h.run(0.2);
        auto cheese = Labels<chonk::CheeseWallManager>(h);
        ASSERT_FALSE(cheese.empty());
        for (auto& [wall, text] : cheese)
            EXPECT_EQ(text, "MAX " + std::to_string(static_cast<int>(std::floor(wall->MaxFat))));
    }
    {
        gametest::Harness h({.level = 5});  // the glass lesson
        h.run(0.2);
        auto glass = Labels<chonk::GlassGroundManager>(h);
        ASSERT_FALSE(glass.empty());
        for (auto& [pane, text] : glass) EXPECT_EQ(text, "UNDER 180");
    }
}

}  // namespace
