// The layout check: every screen of the game (menu, settings, shop, HUD, tutorial focus, fail,
// complete and reward, next-unlock pop-up, bout, advert overlay) at four phone shapes, through
// the layout records the simulator's --layout-at writes, against the check of layout_check.h.
#include "app/layout_list.h"
#include "flow_trace.h"
#include "layout_check.h"
#include "menu_fixture.h"

#include "game/game_run.h"
#include "game/ui/next_unlock.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using gametest::Harness;
using gametest::HarnessOptions;

// Overlaps the screens are designed with.
const layoutcheck::AllowList kDesigned = {
    // Modal panels and their dimmers cover the game and the top bar.
    {"Canvas/*Panel/Dim", "*"},
    {"Canvas/SettingsPanel*", "*"},
    {"Canvas/ShopPanel/*", "*"},
    {"Canvas/UnlockPopUp*", "*"},
    // Buttons stand on their shadows; the complete panel's header on its flashing banner.
    {"*", "*ButtonShadow"},
    {"Canvas/LevelCompletePanel/Header", "Canvas/LevelCompletePanel/Banner"},
    // Short effects fly over everything.
    {"Canvas/FireworksFx/*", "*"},
    {"Canvas/LevelCompletePanel/RewardPanel/CoinBurst/*", "*"},
    // The tutorial's dark sheet, with its hole, lies over the game.
    {"Canvas/FocusPanel/*", "*"},
    {"*", "Canvas/FocusPanel/*"},
};

struct Shape {
    const char* name;
    int height;     // of a screen 1080 wide
    double minHit;  // 48 dp in its pixels
};
// Phones 1080 pixels wide are about 390 dp across: 48 dp is 133 pixels. A 3:4 screen is a
// tablet's, about 768 dp across: 48 dp is 68 of its 1080 pixels.
constexpr Shape kShapes[] = {
    {"9:16", 1920, 133}, {"9:19.5", 2340, 133}, {"9:21", 2520, 133}, {"3:4", 1440, 68}};

class Walk {
  public:
    Walk(const Shape& shape, HarnessOptions o) : shape_(shape), h_(Options(shape, std::move(o))) {}

    Harness& h() { return h_; }

    void Look(const std::string& screen) {
        looked.push_back(screen);
        for (const std::string& p :
             layoutcheck::Problems(chonkapp::layoutRecords(h_.engine()), kDesigned, shape_.minHit))
            problems.push_back(std::string(shape_.name) + " " + screen + ": " + p);
    }

    bool Press(const std::string& path) {
        if (!menutest::Pressable(h_, path)) {
            std::string listed;
            for (const auto& b : chonkapp::pressableButtons(h_.engine())) listed += " " + b.path;
            problems.push_back(std::string(shape_.name) + ": " + path + " is not pressable at " +
                               std::to_string(h_.time()) + " (pressable:" + listed + ")");
            return false;
        }
        menutest::Press(h_, path);
        return true;
    }

    chonk::GameState State() { return flowtest::Manager(h_).Game_State.get(); }
    // The finger down on the track, whatever the screen's height.
    void Hold() { h_.down(540, shape_.height * 0.6f); }

    std::vector<std::string> problems;
    std::vector<std::string> looked;

    // A screen the walk could not reach is a fault too: the check must see every screen.
    void Expect(bool reached, const std::string& screen) {
        if (!reached) problems.push_back(std::string(shape_.name) + ": never reached " + screen);
    }

  private:
    static HarnessOptions Options(const Shape& shape, HarnessOptions o) {
        o.screenWidth = 1080;
        o.screenHeight = shape.height;
        return o;
    }
    const Shape& shape_;
    Harness h_;
};

HarnessOptions AtLevel(int level, double adSeconds = 0, std::map<std::string, int> store = {}) {
    HarnessOptions o;
    o.level = level;
    o.adSeconds = adSeconds;
    o.store = std::move(store);
    return o;
}

const char* const kClaim = "Canvas/LevelCompletePanel/RewardPanel/ClaimButton";

// Level 1 held down the middle to its reward panel.
bool ToRewardPanel(Walk& w) {
    Harness& h = w.h();
    h.run(0.5);
    w.Hold();
    if (!h.runUntil([&] { return w.State() == chonk::GameState::Completed; }, 40)) return false;
    h.up();
    h.run(1.2);  // the panel's parts pop in one after another
    return h.runUntil([&] { return menutest::Pressable(h, kClaim); }, 5);
}

std::vector<std::string> WalkShape(const Shape& shape) {
    std::vector<std::string> all;
    std::vector<std::string> looked;
    auto keep = [&](Walk& w) {
        all.insert(all.end(), w.problems.begin(), w.problems.end());
        looked.insert(looked.end(), w.looked.begin(), w.looked.end());
    };
    {  // The menu with the shop's button, the settings, the shop, then the HUD of the run.
        Walk w(shape, AtLevel(3));
        w.h().run(0.5);
        w.Look("menu");
        if (w.Press("Canvas/MainMenu/SettingsButton")) {
            w.h().run(1.0);
            w.Look("settings");
            w.Press("Canvas/SettingsPanel/Window/CloseButton");
            w.h().run(1.0);
        }
        if (w.Press("Canvas/MainMenu/ShopButton")) {
            w.h().run(1.0);
            w.Look("shop");
            w.Press("Canvas/ShopPanel/Sheet/CloseButton");
            w.h().run(1.0);
        }
        w.Hold();
        w.h().run(2.5);
        w.Look("hud");
        keep(w);
    }
    {  // The menu of a long-time player: a large balance and upgrades at high levels.
        Walk w(shape, AtLevel(3, 0,
                              {{"Coins", 987654},
                               {"UpgradeStartFat", 199},
                               {"UpgradeSpeed", 199},
                               {"UpgradeIncome", 199}}));
        w.h().run(0.5);
        w.Look("menu, rich");
        keep(w);
    }
    {  // The tutorial's first pointer, faded in.
        Walk w(shape, AtLevel(2));
        w.h().run(0.5);
        w.Hold();
        const auto& log = w.h().services().log.lines;
        const bool focused = w.h().runUntil(
            [&] {
                return std::any_of(log.begin(), log.end(), [](const std::string& l) {
                    return l.rfind("Focus On:", 0) == 0;
                });
            },
            5);
        w.Expect(focused, "the tutorial's focus");
        w.h().run(0.7);
        w.Look("tutorial focus");
        keep(w);
    }
    {  // The glass lesson lost: the level-fail panel.
        Walk w(shape, AtLevel(5));
        w.h().run(0.5);
        w.Hold();
        w.Expect(w.h().runUntil([&] { return w.State() == chonk::GameState::Failed; }, 30),
                 "the fail panel");
        w.h().run(1.5);
        w.Look("fail");
        keep(w);
    }
    {  // Level 1 won: the complete panel with its reward, then the reward's advert.
        Walk w(shape, AtLevel(1, 2.0));
        if (ToRewardPanel(w)) {
            w.h().run(0.5);
            w.Look("complete and reward");
            if (w.Press(kClaim)) {
                w.Expect(w.h().runUntil([&] { return w.h().services().ads.isShowing(); }, 1),
                         "the reward's advert");
                w.Look("advert");
            }
        } else {
            w.problems.push_back(std::string(shape.name) + ": level 1 never reached its reward");
        }
        keep(w);
    }
    {  // The third win towards a skin: the next-unlock pop-up over the complete panel.
        Walk w(shape, AtLevel(1, 0, {{"NextUnlockLevels", 2}}));
        if (ToRewardPanel(w)) {
            chonk::NextUnlock* widget = w.h().find<chonk::NextUnlock>();
            w.Expect(
                w.h().runUntil(
                    [&] { return widget && widget->PopUp && widget->PopUp->activeInHierarchy(); },
                    5),
                "the next-unlock pop-up");
            w.h().run(0.5);
            w.Look("next-unlock pop-up");
        }
        keep(w);
    }
    {  // A wrestling level's bout, its card hand up.
        Walk w(shape, AtLevel(12));
        w.h().run(0.5);
        w.Hold();
        w.h().run(12.4);
        w.h().up();
        w.h().run(3.0);
        const auto cards = chonkapp::pressableButtons(w.h().engine());
        w.Expect(std::any_of(
                     cards.begin(), cards.end(),
                     [](const auto& b) { return b.path.rfind("Canvas/WrestlingPanel/", 0) == 0; }),
                 "the bout's cards");
        w.Look("bout");
        keep(w);
    }
    const std::vector<std::string> screens = {"menu",
                                              "settings",
                                              "shop",
                                              "hud",
                                              "tutorial focus",
                                              "fail",
                                              "complete and reward",
                                              "advert",
                                              "next-unlock pop-up",
                                              "bout"};
    for (const std::string& s : screens)
        if (std::find(looked.begin(), looked.end(), s) == looked.end())
            all.push_back(std::string(shape.name) + ": the walk never looked at " + s);
    return all;
}

}  // namespace

// Each shape in turn; every fault is listed, one per line.
TEST(Layout, EveryScreenFitsEveryShape) {
    for (const Shape& shape : kShapes) {
        const std::vector<std::string> problems = WalkShape(shape);
        std::string text;
        for (const std::string& p : problems) text += p + "\n";
        EXPECT_TRUE(problems.empty()) << text;
    }
}

// The check itself refuses each kind of fault it names, and lets designed overlaps be.
TEST(Layout, CheckNamesEachFault) {
    using J = nlohmann::ordered_json;
    auto screen = J{{"what", "screen"}, {"rect", {0, 0, 1080, 1920}}};
    auto banner = J{{"what", "banner"}, {"rect", {0, 1780, 1080, 140}}};
    auto text = [](std::string path, J ink, int order) {
        return J{{"what", "text"}, {"path", path}, {"rect", ink},
                 {"ink", ink},     {"text", "T"},  {"order", order}};
    };
    auto image = [](std::string path, J rect, int order) {
        return J{{"what", "image"}, {"path", path}, {"rect", rect}, {"order", order}};
    };
    auto button = [](std::string path, J hit) {
        return J{{"what", "button"}, {"path", path}, {"rect", hit}, {"hit", hit}};
    };
    struct Case {
        const char* fault;
        std::vector<J> records;
    };
    const std::vector<Case> cases = {
        {"off screen", {screen, text("A/Title", {-20, 10, 300, 50}, 1)}},
        {"hit area too small", {screen, button("A/Gear", {10, 10, 116, 116})}},
        {"under the banner", {screen, banner, button("A/Buy", {10, 1700, 300, 140})}},
        {"hit areas overlap",
         {screen, button("A/One", {10, 10, 200, 200}), button("B/Two", {100, 100, 200, 200})}},
        {"text over text",
         {screen, text("A/Hint", {0, 900, 1000, 90}, 1), text("B/Label", {400, 950, 190, 56}, 2)}},
        {"covers text",
         {screen, text("A/Title", {100, 100, 700, 100}, 1),
          image("B/Pill", {600, 50, 300, 150}, 2)}},
        {"text over a picture",
         {screen, image("A/Coin", {780, 90, 76, 76}, 1), text("A/Coins", {790, 80, 240, 100}, 2)}},
    };
    for (const Case& c : cases) {
        const auto problems = layoutcheck::Problems(c.records, {});
        ASSERT_EQ(problems.size(), 1u) << c.fault;
        EXPECT_EQ(problems[0].rfind(c.fault, 0), 0u) << problems[0];
    }
    // A designed overlap, and a picture under a text that holds it, are no faults.
    EXPECT_TRUE(layoutcheck::Problems(cases[5].records, {{"B/*", "A/*"}}).empty());
    EXPECT_TRUE(
        layoutcheck::Problems(
            {screen, image("A", {0, 0, 300, 300}, 1), text("A/Caption", {10, 10, 200, 50}, 2)}, {})
            .empty());
}
