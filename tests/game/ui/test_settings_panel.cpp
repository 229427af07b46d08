// The settings panel in the running game and the saved settings at start: the sound setting on
// every source (music and effects, also what already plays) from the start whether or not the
// panel is opened, the toggles' pictures and values, the clicks, and the privacy link.
#include "game/device/sound_manager.h"
#include "game/game_run.h"
#include "game/ui/settings_panel.h"
#include "menu_fixture.h"
#include "platform/audio/audio.h"
#include "platform/ui/ui.h"

namespace {

using chonk::SettingsPanel;
using chonk::SoundManager;
using menutest::Press;
using menutest::Saved;

// Plays the game through the harness and checks that the saved "SoundVolume" and "Vibration"
// values reach the audio sources, the toggles' pictures and the trace. The tests press buttons by
// their scene path and then read the component's fields, the saved values and the trace records. A
// mark taken before a press is an index into those records, so only what was logged after it is
// counted.
const std::string kPanel = "Canvas/SettingsPanel";
const std::string kSoundToggle = kPanel + "/Window/SoundRow/Toggle";
const std::string kVibrationToggle = kPanel + "/Window/VibrationRow/Toggle";

SoundManager& Sounds(gametest::Harness& h) {
    return *chonk::GameRun::of(h.engine()).soundManager.get();
}

SettingsPanel& Panel(gametest::Harness& h) {
    for (eng::Object* o : h.engine().liveObjects())
        if (o)
            if (auto* p = o->getComponent<SettingsPanel>()) return *p;
    ADD_FAILURE() << "no settings panel";
    return *static_cast<SettingsPanel*>(nullptr);
}

// Every "sound" record from `from` on is silent.
bool AllSilent(gametest::Harness& h, size_t from, int* count = nullptr) {
    const auto& records = h.services().trace.records();
    int n = 0;
    // Records of other kinds are skipped, so a range without any sound also returns true. A caller
    // that needs proof of a sound has to look at `count` as well.
    bool silent = true;
    for (size_t i = from; i < records.size(); ++i) {
        if (records[i]["kind"] != "sound") continue;
        ++n;
        silent = silent && records[i]["volume"].get<double>() == 0.0;
    }
    if (count) *count = n;
    return silent;
}

TEST(Settings, TheSavedSoundSettingHoldsFromTheStartWithoutThePanel) {
    // From the splash (whose music starts at 0.5) and straight into a level.
    for (const int level : {0, 1}) {
        gametest::HarnessOptions o = flowtest::AtLevel(level, {{"SoundVolume", 0}});
        gametest::Harness h(o);
        h.run(level == 0 ? 4.0 : 0.5);
        SoundManager& s = Sounds(h);
        EXPECT_EQ(s.BgSound->volume(), 0.0f) << "level " << level;
        EXPECT_EQ(s.OneShotSound->volume(), 0.0f);
        EXPECT_EQ(s.ScannerSound->volume(), 0.0f);
        // The effect is asked for at full volume and must still be recorded at 0: the saved
        // setting wins over the volume argument.
        s.PlayOnShot(chonk::SoundType::Bricks, 1.0f);
        h.frame();
        int sounds = 0;
        EXPECT_TRUE(AllSilent(h, 0, &sounds)) << "level " << level;
        // Without this check an empty trace would pass as silent.
        EXPECT_GT(sounds, 0);
    }
    // The opposite case, with no SoundVolume passed in: the sound counts as on, and the music
    // keeps its own 0.5 instead of being raised to 1.
    gametest::Harness on(flowtest::AtLevel(0));
    on.run(4.0);
    EXPECT_FLOAT_EQ(Sounds(on).BgSound->volume(), 0.5f) << "sound on: the splash's music volume";
}

TEST(Settings, OpeningTogglingAndClosing) {
    // 5 is neither 0 nor 1. It shows that the picture needs exactly 1 to be on, and that the first
    // press turns such a value on, not off.
    gametest::Harness h(flowtest::AtLevel(1, {{"Vibration", 5}}));
    h.run(0.3);
    SoundManager& s = Sounds(h);
    s.PlayBG(chonk::SoundType::BG, 1.0f);
    h.frame();
    size_t mark = menutest::Mark(h);
    Press(h, "Canvas/MainMenu/SettingsButton");
    SettingsPanel& p = Panel(h);
    EXPECT_TRUE(p.object().activeSelf());
    EXPECT_EQ(menutest::Count(h, mark, "sound:BtnClick"), 1) << "opening clicks once";
    EXPECT_EQ(p.Vibration_.btn->sprite, "ui/toggle_off") << "5 is not on";
    EXPECT_EQ(p.Music.btn->sprite, "ui/toggle_on");

    mark = menutest::Mark(h);
    Press(h, kVibrationToggle);
    EXPECT_EQ(Saved(h, "Vibration"), 1);
    EXPECT_EQ(p.Vibration_.btn->sprite, "ui/toggle_on");
    EXPECT_EQ(menutest::Count(h, mark, "vibration:cancel"), 1);
    EXPECT_EQ(menutest::Count(h, mark, "vibration:50"), 1) << "turning it on buzzes";

    // Sound off: the press's click is started, then every source is silenced, the music
    // (playing) and the click (still sounding) alike; later effects are silent.
    mark = menutest::Mark(h);
    Press(h, kSoundToggle);
    EXPECT_EQ(Saved(h, "SoundVolume"), 0);
    EXPECT_EQ(p.Music.btn->sprite, "ui/toggle_off");
    EXPECT_EQ(s.BgSound->volume(), 0.0f);
    EXPECT_EQ(s.OneShotSound->volume(), 0.0f);
    const auto lines = flowtest::Lines(h, mark);
    EXPECT_EQ(flowtest::Count(lines, "sound:BtnClick"), 1);
    // A set ignores the order of the records and repeated ones. The comparison is exact, so a
    // third source logging a change to 0 here, such as ScannerSound, would fail it.
    std::set<std::string> muted;
    const auto& records = h.services().trace.records();
    for (size_t i = mark; i < records.size(); ++i)
        if (records[i]["kind"] == "volume" && records[i]["volume"] == 0.0)
            muted.insert(records[i]["source"].get<std::string>());
    EXPECT_EQ(muted, (std::set<std::string>{"BgSound", "OneShotSound"}));
    const size_t afterMute = menutest::Mark(h);
    s.PlayOnShot(chonk::SoundType::GoodItem, 1.0f);
    s.PlayBG(chonk::SoundType::BG, 0.5f);
    h.frame();
    EXPECT_TRUE(AllSilent(h, afterMute));

    Press(h, kSoundToggle);
    EXPECT_EQ(Saved(h, "SoundVolume"), 1);
    // Turning the sound on sets both sources to 1; the 0.5 asked for by PlayBG while muted does
    // not come back.
    EXPECT_FLOAT_EQ(s.BgSound->volume(), 1.0f);
    EXPECT_FLOAT_EQ(s.OneShotSound->volume(), 1.0f);

    mark = menutest::Mark(h);
    Press(h, kPanel + "/Window/PrivacyButton");
    const auto& urls = h.services().device.openedUrls();
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0], h.services().ads.privacyPolicyUrl());
    // A search backwards from position 0 can match at the very start alone, so this is a prefix
    // test.
    EXPECT_EQ(urls[0].rfind("https://", 0), 0u);
    Press(h, kPanel + "/Window/CloseButton");
    EXPECT_TRUE(p.object().activeSelf()) << "the window shrinks away first";
    h.run(0.3);
    EXPECT_FALSE(p.object().activeSelf());
    EXPECT_EQ(menutest::Count(h, mark, "sound:BtnClick"), 2) << "the link and the close";
    EXPECT_TRUE(menutest::Pressable(h, "Canvas/MainMenu/SettingsButton"));
}

// 1 is the one value here that becomes 0. The others, 0, 5 and -1, all become 1, so a single press
// brings an odd saved value back into the normal pair.
TEST(Settings, ToggleTurnsOnlyExactlyOneOff) {
    for (const auto& [from, to] : {std::pair{1, 0}, {0, 1}, {5, 1}, {-1, 1}})
        EXPECT_EQ(SettingsPanel::Toggled(from), to) << from;
}

}  // namespace
