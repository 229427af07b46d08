// The level-building tools on a live engine: tiles laid by PlatformCreator and placeholders
// swapped by PlaceItems, with every destroy taking effect at once (no frame is run).
#include "engine_fixture.h"

#include "game/track/place_items.h"
#include "game/track/platform_creator.h"

#include <cstdlib>
#include <string>

namespace {

using chonk::PlaceItems;
using chonk::PlatformCreator;
using eng::Object;
using eng::Vec3;

// Each test builds what it needs through creator() or placer(). Both hand back references to
// components living in the fixture's engine, so those references are good only inside the test
// that asked for them.
struct TrackTools : enginetest::EngineFixture {
    // A template with a child, posed and scaled so that a clone which kept its pose shows.
    Object& makeTemplate(const std::string& name) {
        Object& t = engine.createTemplate(name);
        t.transform().setLocalPosition(Vec3(3, 2, 1));
        t.transform().setLocalScale(Vec3(2, 2, 2));
        // The one child lets a test tell a full copy from a shallow one: a clone of the whole tree
        // has childCount() 1.
        engine.createTemplate("Part", &t.transform());
        return t;
    }
    PlatformCreator& creator(int length) {
        Object& o = engine.createObject("Creator");
        auto& pc = o.addComponent<PlatformCreator>();
        Object& holder = engine.createObject("Holder");
        // The holder stands away from the origin so that local and world positions of a tile
        // differ. A tile at local z 7.94 is at world z 107.94, and the tests compare the local
        // value.
        holder.transform().setPosition(Vec3(0, 0, 100));
        pc.Floor = &makeTemplate("FloorTile");
        pc.Holder = &holder.transform();
        pc.Length = length;
        return pc;
    }
    PlaceItems& placer(const std::vector<Vec3>& spots) {
        Object& o = engine.createObject("Items");
        o.transform().setPosition(Vec3(10, 0, 0));  // the placeholders' world and local differ
        for (size_t i = 0; i < spots.size(); ++i) {
            Object& p = engine.createObject("Placeholder", &o.transform());
            // The parent is set already, so this world position is converted to a local one: a
            // spot with x -1.5 becomes local x -11.5 under the parent at 10. A clone that mixed up
            // the two would land 10 units off.
            p.transform().setPosition(spots[i]);
            // The Y scale grows with the index (1, 2, 3), so a clone that took its scale from the
            // wrong placeholder shows.
            p.transform().setLocalScale(Vec3(1, 1 + static_cast<float>(i), 1));
        }
        auto& pi = o.addComponent<PlaceItems>();
        pi.New_Item = &makeTemplate("Burger").transform();
        return pi;
    }
};

// The expected local Z of each tile in child order; the size of the list is also the expected
// number of tiles.
struct LengthCase {
    int length;
    std::vector<float> z;
};

class LaysTiles : public TrackTools, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(LaysTiles, OneTileEvery794AlongZNamedLikeTheTemplate) {
    const LengthCase& c = GetParam();
    PlatformCreator& pc = creator(c.length);
    pc.CreatePlatform();
    eng::Transform& holder = *pc.Holder;
    // This has to stop the test on a mismatch, because the loop below indexes c.z by child number
    // and would read past its end if too many tiles were laid.
    ASSERT_EQ(holder.childCount(), static_cast<int>(c.z.size()));
    for (int i = 0; i < holder.childCount(); ++i) {
        const eng::Transform& tile = *holder.child(i);
        EXPECT_EQ(tile.object().name(), "FloorTile") << "no clone suffix";
        EXPECT_FALSE(tile.object().isTemplate());
        EXPECT_EQ(tile.localPosition(), Vec3(0, 0, c.z[static_cast<size_t>(i)])) << i;
        EXPECT_EQ(tile.localScale(), Vec3(1, 1, 1)) << "the template's scale is not kept";
        EXPECT_EQ(tile.childCount(), 1) << "the whole template tree is copied";
    }
}

// Zero and negative lengths expect an empty holder, so for them the child count is the whole
// check. Length 3 gives 0, 7.94 and 2 * 7.94 = 15.88.
INSTANTIATE_TEST_SUITE_P(Lengths, LaysTiles,
                         ::testing::Values(LengthCase{0, {}}, LengthCase{-2, {}},
                                           LengthCase{3, {0.0f, 7.94f, 15.88f}}),
                         [](const auto& i) {
                             // GoogleTest allows no minus sign in a parameter name, so -2 becomes
                             // LengthMinus2.
                             return "Length" + std::string(i.param.length < 0 ? "Minus" : "") +
                                    std::to_string(std::abs(i.param.length));
                         });

TEST_F(TrackTools, DeletePlatformEmptiesTheHolderAtOnce) {
    PlatformCreator& pc = creator(3);
    pc.CreatePlatform();
    // The references are taken before the deletion, while the holder still has children to ask.
    // They turn false once their objects are destroyed.
    eng::Ref<Object> first = &pc.Holder->child(0)->object();
    eng::Ref<Object> last = &pc.Holder->child(2)->object();
    pc.DeletePlatform();
    EXPECT_EQ(pc.Holder->childCount(), 0);
    EXPECT_FALSE(first);
    EXPECT_FALSE(last);
    pc.CreatePlatform();
    EXPECT_EQ(pc.Holder->childCount(), 3) << "the holder takes a new run";
}

TEST_F(TrackTools, MissingTemplateOrHolderLaysNothing) {
    PlatformCreator& pc = creator(2);
    eng::Transform& holder = *pc.Holder;
    pc.Floor = nullptr;
    pc.CreatePlatform();
    EXPECT_EQ(holder.childCount(), 0);
    pc.DeletePlatform();  // nothing to remove, no hang
    EXPECT_EQ(holder.childCount(), 0);
}

TEST_F(TrackTools, SetupItemsWithoutChildrenCreatesAndDestroysNothing) {
    PlaceItems& pi = placer({});
    // Counted after placer() has made its own objects and the template, so the comparison sees
    // just what SetupItems adds or removes.
    const size_t before = engine.liveObjectCount();
    pi.SetupItems();
    EXPECT_TRUE(pi.Preplaced_Items.empty());
    EXPECT_EQ(pi.transform().childCount(), 0);
    EXPECT_EQ(engine.liveObjectCount(), before);
}

TEST_F(TrackTools, SetupItemsPutsACloneAtEachPlaceholderAndDestroysThemAtOnce) {
    const std::vector<Vec3> spots{{-1.5f, 0, 20}, {1.5f, 0.5f, 30}};
    PlaceItems& pi = placer(spots);
    std::vector<eng::Ref<Object>> placeholders;
    // The placeholders are remembered before the swap, since afterwards the children are the
    // clones.
    for (auto* ch : pi.transform().children()) placeholders.emplace_back(&ch->object());
    pi.SetupItems();
    ASSERT_EQ(pi.Preplaced_Items.size(), 2u) << "the list keeps its entries";
    for (auto& p : pi.Preplaced_Items) EXPECT_FALSE(p) << "each entry's object is destroyed";
    for (auto& p : placeholders) EXPECT_FALSE(p);
    ASSERT_EQ(pi.transform().childCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const eng::Transform& item = *pi.transform().child(i);
        EXPECT_EQ(item.object().name(), "Burger");
        EXPECT_EQ(item.position(), spots[static_cast<size_t>(i)]) << "the world position";
        EXPECT_EQ(item.localScale(), Vec3(1, 1 + static_cast<float>(i), 1))
            << "the placeholder's scale, not the template's";
        EXPECT_EQ(item.childCount(), 1);
    }
}

// After the first run the children are clones named after the template, so the second run has to
// carry position and order over from them instead of from the original placeholders.
TEST_F(TrackTools, SetupItemsTwiceReplacesTheFirstClones) {
    const std::vector<Vec3> spots{{0, 0, 5}, {1, 0, 9}, {-1, 0, 13}};
    PlaceItems& pi = placer(spots);
    pi.SetupItems();
    std::vector<eng::Ref<Object>> firstClones;
    for (auto* ch : pi.transform().children()) firstClones.emplace_back(&ch->object());
    pi.SetupItems();
    // Three and not six: a second run refills the list and does not append to it.
    ASSERT_EQ(pi.Preplaced_Items.size(), 3u);
    for (auto& c : firstClones) EXPECT_FALSE(c) << "the first run's clones are gone";
    ASSERT_EQ(pi.transform().childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pi.transform().child(i)->position(), spots[static_cast<size_t>(i)]);
        EXPECT_EQ(pi.transform().child(i)->object().name(), "Burger");
    }
}

TEST_F(TrackTools, SetupItemsWithoutATemplateKeepsThePlaceholders) {
    PlaceItems& pi = placer({{0, 0, 4}});
    pi.New_Item = nullptr;
    pi.SetupItems();
    // The list is filled even without a template, but its entry stays alive because there is no
    // clone to take its place.
    ASSERT_EQ(pi.Preplaced_Items.size(), 1u);
    EXPECT_TRUE(pi.Preplaced_Items[0]);
    EXPECT_EQ(pi.transform().childCount(), 1);
}

}  // namespace
