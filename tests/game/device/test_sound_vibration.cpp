// The sound manager of the running game (its sound table in both scenes, the play operations)
// and the vibration requests with their two gates.
#include "flow_trace.h"
#include "game/device/sound_clips.h"
#include "game/device/sound_manager.h"
#include "game/device/vibration_requests.h"
#include "game/game_run.h"
#include "platform/audio/mu_law.h"
#include "platform/audio/audio.h"
#include "platform/core/scene_manager.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using namespace flowtest;
using chonk::SoundClass;
using chonk::SoundManager;
using chonk::SoundType;

// Reduces the trace from a mark onward to its "sound:" lines, each of which ends in the clip's
// name. Take the mark before the play call and run a frame before reading.
std::vector<std::string> SoundLines(gametest::Harness& h, size_t from) {
    return Only(Lines(h, from), {"sound:"});
}

// The registered manager, which is the one live manager of the run.
SoundManager& Sounds(gametest::Harness& h) {
    // Call it once the game has run a frame, as the tests here do. Comparing the registered
    // manager with the one found in the scene catches a stale registration.
    SoundManager* m = chonk::GameRun::of(h.engine()).soundManager.get();
    EXPECT_EQ(m, h.find<SoundManager>());
    return *m;
}

TEST(Sound, EverySlotHasItsOwnClipAndTheMusicLoopsInBothScenes) {
    // Indexed by level and then by slot: tables[1][3] is the name of the first clip of slot 3 in
    // the game scene. The later checks rely on the names being pushed in slot order.
    std::vector<std::string> tables[2];
    for (int level : {0, 1}) {  // the splash scene's manager, and the game scene's own
        gametest::Harness h(AtLevel(level));
        h.frame();
        SoundManager& sm = Sounds(h);
        std::set<std::string> clips;
        for (int slot = 0; slot < chonk::kSoundTypeCount; ++slot) {
            const SoundType type = static_cast<SoundType>(slot);
            const SoundClass* row = nullptr;
            // Keeps the first row of the type and passes over later ones, the same choice that
            // playing a slot makes.
            for (const SoundClass& r : sm.soundData)
                if (r.Type == type && !row) row = &r;
            ASSERT_NE(row, nullptr) << chonk::SoundTypeName(type);
            ASSERT_FALSE(row->clip.empty());
            for (const auto& c : row->clip) {
                ASSERT_TRUE(c) << chonk::SoundTypeName(type);
                EXPECT_GT(c->length(), 0.02f) << c->name << " is a real sound";
                clips.insert(c->name);
            }
            tables[level].push_back(row->clip[0]->name);
        }
        // The set drops repeated names, so its size equals the slot count only if no name is
        // shared and no slot brings additional clips.
        EXPECT_EQ(clips.size(), static_cast<size_t>(chonk::kSoundTypeCount))
            << "no two slots share a clip";
        // Each effect plays its own clip on the one-shot source.
        const size_t mark = Mark(h);
        // Slot 0 is the music, which is played through PlayBG further down, so the effects start
        // at 1 and slot n is found at played[n - 1].
        for (int slot = 1; slot < chonk::kSoundTypeCount; ++slot)
            sm.PlayOnShot(static_cast<SoundType>(slot), 1.0f);
        h.frame();
        const auto played = SoundLines(h, mark);
        ASSERT_EQ(played.size(), static_cast<size_t>(chonk::kSoundTypeCount - 1));
        for (int slot = 1; slot < chonk::kSoundTypeCount; ++slot)
            EXPECT_EQ(played[static_cast<size_t>(slot - 1)],
                      "sound:" + tables[level][static_cast<size_t>(slot)]);
        // The music loops on its own source.
        sm.PlayBG(SoundType::BG, 0.5f);
        h.frame();
        ASSERT_TRUE(sm.BgSound);
        EXPECT_TRUE(sm.BgSound->isPlaying());
        EXPECT_TRUE(sm.BgSound->loop());
        EXPECT_EQ(sm.BgSound->clip()->name, tables[level][0]);
        const auto last = h.services().trace.ofKind("sound").back();
        EXPECT_EQ(last["source"], "BgSound");
        EXPECT_EQ(last["loop"], true);
    }
    EXPECT_EQ(tables[0], tables[1]) << "both scenes carry the same table";
}

// The clips the game plays are the build's bake of the recipes: the same names and the very
// samples the recipes make today (a stale bake, or one read back in the wrong byte order,
// would differ), and a designer's own clip of a slot's name is kept.
TEST(Sound, TheBakedClipsAreTheRecipesSamplesAndADesignersClipWins) {
    // Made by running the recipes now, so the baked samples are compared with the current code
    // rather than with stored numbers.
    const std::vector<eng::AudioClip> fresh = chonk::SynthesizeSoundClips();
    eng::ServiceSet services;
    eng::Engine engine(services.view());
    eng::Audio& audio = engine.install<eng::Audio>();
    // Must come before AddSoundClips: the rule under test is that a clip already registered under
    // a slot's name is not replaced. Three samples cannot be confused with the real bounce.
    audio.addClip(eng::AudioClip{"Bounce", {1, 2, 3}});
    chonk::AddSoundClips(audio);
    // The loop below only looks up the recipes' clips, so the count is what reveals a bake holding
    // additional ones.
    ASSERT_EQ(chonk::BakedSounds().count, fresh.size());
    for (const eng::AudioClip& clip : fresh) {
        eng::AudioClipRef baked = audio.clip(clip.name);
        ASSERT_TRUE(baked) << clip.name;
        if (clip.name == "Bounce") {
            EXPECT_EQ(baked->samples, (std::vector<int16_t>{1, 2, 3}));
            continue;
        }
        EXPECT_EQ(baked->samples, clip.samples) << clip.name;
    }
}

// The browser's build plays every clip from its µ-law bake: each keeps its sound, the noise
// it gains well below it.
TEST(Sound, EveryClipSurvivesTheBrowsersMuLawBake) {
    for (const eng::AudioClip& clip : chonk::SynthesizeSoundClips()) {
        const std::vector<uint8_t> codes = eng::encodeMuLaw(clip.samples);
        const std::vector<int16_t> back = eng::decodeMuLaw(codes.data(), clip.samples.size());
        // Sums the energy of the clip and of the error that encoding and decoding leave. The limit
        // of 30 dB means a signal at least 1000 times the noise: 5,000,000 against 4,000 gives a
        // ratio of 1250, about 31 dB, and passes. The sums are doubles because squared 16-bit
        // samples would soon overflow an int.
        double signal = 0, noise = 0;
        for (size_t i = 0; i < back.size(); ++i) {
            signal += double(clip.samples[i]) * clip.samples[i];
            noise += (double(clip.samples[i]) - back[i]) * (double(clip.samples[i]) - back[i]);
        }
        EXPECT_GT(signal, 0) << clip.name;
        // Noise is raised to at least 1 so that a clip which comes back without error does not
        // divide by zero.
        EXPECT_GE(10 * std::log10(signal / std::max(noise, 1.0)), 30) << clip.name;
    }
}

TEST(Sound, TheFirstRowOfASlotWinsAndItsClipIsPickedAtRandom) {
    gametest::Harness h(AtLevel(1));
    h.frame();
    SoundManager& sm = Sounds(h);
    eng::Audio& audio = h.engine().get<eng::Audio>();
    SoundClass three;
    three.Type = SoundType::Bricks;
    three.clip = {audio.clip("Hurdle"), audio.clip("SteelWall"), audio.clip("Bounce")};
    sm.soundData.insert(sm.soundData.begin(), three);  // before the table's own Bricks row
    const size_t mark = Mark(h);
    // Sixty picks make a missing clip practically impossible: if the three are equally likely, the
    // chance that one never comes up is about 3 x (2/3)^60, below one in a billion.
    for (int i = 0; i < 60; ++i) sm.PlayOnShot(SoundType::Bricks, 1.0f);
    h.frame();
    const auto played = SoundLines(h, mark);
    ASSERT_EQ(played.size(), 60u);
    std::set<std::string> seen(played.begin(), played.end());
    EXPECT_EQ(seen, (std::set<std::string>{"sound:Hurdle", "sound:SteelWall", "sound:Bounce"}))
        << "all three come up, and never the later row's clip";
}

TEST(Sound, EffectsIgnoreTheirVolumeAndOverlap) {
    gametest::Harness h(AtLevel(1));
    h.frame();
    SoundManager& sm = Sounds(h);
    const size_t mark = Mark(h);
    // The same slot is asked for twice in one frame at different volumes. Two records must appear,
    // so the second shot does not cut off the first, and their volumes must match, so the argument
    // has no effect.
    sm.PlayOnShot(SoundType::Bricks, 0.5f);
    sm.PlayOnShot(SoundType::Bricks, 1.0f);
    h.frame();
    std::vector<nlohmann::ordered_json> shots;
    // Reads the raw records because the text lines carry only the clip's name, while this test
    // needs the volume and source fields.
    const auto& records = h.services().trace.records();
    for (size_t i = mark; i < records.size(); ++i)
        if (records[i]["kind"] == "sound") shots.push_back(records[i]);
    ASSERT_EQ(shots.size(), 2u) << "both sound in the same frame";
    EXPECT_EQ(shots[0]["volume"], shots[1]["volume"]);
    EXPECT_EQ(shots[0]["source"], "OneShotSound");
    // The loudness is the one-shot source's own volume (the sound setting).
    sm.OneShotSound->setVolume(0);
    sm.PlayOnShot(SoundType::Bricks, 1.0f);
    h.frame();
    EXPECT_EQ(h.services().trace.ofKind("sound").back()["volume"], 0.0);
}

TEST(Sound, MusicRestartsTakesItsVolumeAndStops) {
    gametest::Harness h(AtLevel(1));
    h.frame();
    SoundManager& sm = Sounds(h);
    const size_t mark = Mark(h);
    sm.PlayBG(SoundType::BG, 0.5f);
    h.frame();
    sm.BgSound->setVolume(0);  // the sound setting turned off
    // Unlike an effect, the music does take the volume it is given: the call overwrites the 0 set
    // just before with 0.3.
    sm.PlayBG(SoundType::BG, 0.3f);
    h.frame();
    EXPECT_EQ(Count(SoundLines(h, mark), "sound:BG"), 2) << "a second call restarts it";
    EXPECT_FLOAT_EQ(sm.BgSound->volume(), 0.3f);
    sm.StopBG();
    EXPECT_FALSE(sm.BgSound->isPlaying());
    sm.StopBG();  // nothing playing: nothing happens
    EXPECT_FALSE(sm.BgSound->isPlaying());
}

TEST(Sound, ASlotWithoutARowIsSilentlyIgnored) {
    gametest::Harness h(AtLevel(1));
    h.frame();
    SoundManager& sm = Sounds(h);
    // Removes every Bounce row, since a single one left over would still be found and played.
    std::erase_if(sm.soundData, [](const SoundClass& r) { return r.Type == SoundType::Bounce; });
    const size_t mark = Mark(h);
    sm.PlayOnShot(SoundType::Bounce, 1.0f);
    sm.PlayScannerSound(SoundType::Bounce, 1.0f);
    h.frame();
    EXPECT_TRUE(SoundLines(h, mark).empty());
    // The scanner source loops a slot that has a row.
    sm.PlayScannerSound(SoundType::Hurdle, 0.4f);
    h.frame();
    EXPECT_TRUE(sm.ScannerSound->isPlaying());
    EXPECT_TRUE(sm.ScannerSound->loop());
    EXPECT_FLOAT_EQ(sm.ScannerSound->volume(), 0.4f);
}

TEST(Sound, CanSoundComesBackAfterATenthAndDelaysSurviveALoad) {
    gametest::Harness h(AtLevel(1));
    h.frame();
    SoundManager& sm = Sounds(h);
    SoundClass* hurdle = nullptr;
    for (SoundClass& r : sm.soundData)
        if (r.Type == SoundType::Hurdle && !hurdle) hurdle = &r;
    ASSERT_NE(hurdle, nullptr);
    // The flag is cleared by hand and the play call starts its return: after 0.05 s it is still
    // false, after 0.15 s the tenth of a second is over. The hurdle pointer looks into soundData,
    // so the table must not grow or shrink in between.
    hurdle->canSound = false;
    sm.PlayOnShot(SoundType::Hurdle, 1.0f);
    h.run(0.05);
    EXPECT_FALSE(hurdle->canSound);
    h.run(0.1);
    EXPECT_TRUE(hurdle->canSound);

    int calls = 0;
    // The delay starts before the reload and must fire after it: no call at 0.4 s, one at 0.6 s.
    // Neither sm nor hurdle is used once the scene has been reloaded.
    sm.Delay([&] { ++calls; }, 0.5f);
    h.engine().get<eng::SceneManager>().reloadActiveScene();
    h.run(0.4);
    EXPECT_EQ(calls, 0);
    h.run(0.2);
    EXPECT_EQ(calls, 1) << "the manager's own routine outlives the scene";
}

// One harness serves all the cases, and a saved setting stays in the store from one to the next.
// That is why the case with nothing saved has to come first.
struct VibrateCase {
    int setting;   // saved "Vibration"; -100 for nothing saved (the first case only)
    int memoryMB;  // the device's memory
    bool buzzes;
};

// Only a saved 0 turns vibration off; 2 and -1 count as on. The memory gate compares the figure
// rounded up to a tenth, so 2049 MB passes as 2.1 while 2048 MB gives exactly 2.0 and fails.
TEST(Vibration, VibrateNeedsTheSettingAndMoreThanTwoGigabytes) {
    gametest::Harness h(AtLevel(1));
    h.frame();
    const VibrateCase cases[] = {
        {-100, 4096, true},  // a fresh install has it on
        {1, 4096, true},    {0, 4096, false}, {2, 4096, true},
        {-1, 4096, true},   {1, 2049, true},  // 2.1
        {1, 2048, false},                     // exactly 2.0 is not above it
        {1, 1024, false},   {1, 0, false},    {0, 2049, false},
    };
    for (const VibrateCase& c : cases) {
        if (c.setting != -100) h.services().store.setInt("Vibration", c.setting);
        h.services().device.overrideMemoryMB(c.memoryMB);
        const size_t mark = Mark(h);
        chonk::Vibration::Vibrate(h.engine(), 20);
        // No frame is run first: the request reaches the trace during the call itself.
        const auto buzz = Only(Lines(h, mark), {"vibration:"});
        EXPECT_EQ(buzz,
                  c.buzzes ? std::vector<std::string>{"vibration:20"} : std::vector<std::string>{})
            << "setting " << c.setting << ", " << c.memoryMB << " MB";
    }
}

TEST(Vibration, TheMemoryFigureIsGigabytesRoundedUpToATenth) {
    gametest::Harness h(AtLevel(1));
    // 2049 / 1024 is 2.001, which rounds up to 2.1; 3000 / 1024 is 2.93 and becomes 3.0. Even 1 MB
    // counts as 0.1, and only 0 stays 0.
    const std::pair<int, float> cases[] = {{2048, 2.0f}, {2049, 2.1f}, {3000, 3.0f},
                                           {1, 0.1f},    {0, 0.0f},    {8192, 8.0f}};
    for (const auto& [mb, figure] : cases) {
        h.services().device.overrideMemoryMB(mb);
        EXPECT_FLOAT_EQ(chonk::Vibration::MemoryFigure(h.engine()), figure) << mb << " MB";
    }
}

TEST(Vibration, TheGlassPatternNeedsOnlyTheSettingAndCancelAlwaysStops) {
    gametest::Harness h(AtLevel(1));
    h.frame();
    // With 1 GB the plain Vibrate would stay silent, so a pattern that starts here shows that it
    // does not pass the memory gate.
    h.services().device.overrideMemoryMB(1024);
    size_t mark = Mark(h);
    chonk::Vibration::BrakeGlassPattern(h.engine());
    EXPECT_EQ(Only(Lines(h, mark), {"vibration:"}),
              std::vector<std::string>{"vibration:pattern:[50,0,30]/1"});
    EXPECT_TRUE(h.services().vibration.repeating());
    h.services().store.setInt("Vibration", 0);
    mark = Mark(h);
    chonk::Vibration::BrakeGlassPattern(h.engine());
    // Cancel works with the setting off, which matters because the first pattern is still
    // repeating at this point. The single cancel line also shows that the second pattern request
    // was dropped.
    chonk::Vibration::Cancel(h.engine());
    EXPECT_EQ(Only(Lines(h, mark), {"vibration:"}), std::vector<std::string>{"vibration:cancel"});
    EXPECT_FALSE(h.services().vibration.repeating());
}

}  // namespace
