// The splash scene's loading bar and the scene fader, on the game clock; the managers that
// survive scene loads and the duplicates that later loads bring.
#include "flow_trace.h"
#include "game/device/sound_manager.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/ui/scene_fader.h"
#include "game/ui/splash_manager.h"
#include "platform/core/scene_manager.h"
#include "platform/ui/ui.h"

namespace {

using namespace flowtest;
using chonk::SceneFader;
using chonk::SoundManager;
using chonk::SplashManager;

// Build index 0 is the splash scene and 1 is the game scene.
int ActiveScene(gametest::Harness& h) {
    return h.engine().get<eng::SceneManager>().activeBuildIndex();
}

float FadeAlpha(gametest::Harness& h) {
    SceneFader* f = chonk::GameRun::of(h.engine()).sceneFader.get();
    // -1 means there is no fader or no image. It also satisfies a check for 0 or less, so tests
    // that end on such a check need a stricter one beside it.
    return f && f->fadeImage ? f->fadeImage->color.a : -1;
}

// The expected time is the later of two moments: 1 s plus the loading duration, or the background
// load's frames at 60 per second. For 2 s and 300 frames that is max(3, 5) = 5 s.
struct SplashCase {
    float loadingDuration;
    int backgroundLoadFrames;  // how long the game scene takes to load in the background
    double activatesAfter;     // seconds after ShowLoading
};

TEST(Splash, TheGameSceneActivatesOnlyOnceTheBarIsFullAndTheLoadHasFinished) {
    const SplashCase cases[] = {
        {2.0f, 3, 3.0},    // the designer's bar: 1 s wait and a 2 s fill
        {0.5f, 3, 1.5},    // a shorter bar
        {2.0f, 300, 5.0},  // a load slower than the bar: the full bar waits for it
        {0.0f, 3, 1.0},    // an empty duration fills at once
    };
    for (const SplashCase& c : cases) {
        // A new game for each case, because reaching the game scene uses up the splash.
        gametest::Harness h;
        ASSERT_EQ(ActiveScene(h), 0);
        SplashManager* splash = h.find<SplashManager>();
        ASSERT_NE(splash, nullptr);
        ASSERT_TRUE(splash->Loading && splash->LoadingBar);
        // The duration and the load time must both be set before the first frame, which starts the
        // splash and its background load.
        splash->LoadingDuration = c.loadingDuration;
        h.engine().get<eng::SceneManager>().setBackgroundLoadFrames(c.backgroundLoadFrames);
        h.frame();  // the splash starts: music, background load, and ShowLoading
        const double shown = h.time();
        EXPECT_FALSE(splash->Loading->activeSelf());
        ASSERT_TRUE(splash->AsyncOp_);
        // The load is held back from the start, so even one that finishes in 3 frames cannot
        // switch scenes before the bar is full.
        EXPECT_FALSE(splash->AsyncOp_->allowSceneActivation);
        // Stops just short of the 1 s wait, so the bar must still be hidden.
        h.run(0.95);
        EXPECT_FALSE(splash->Loading->activeSelf()) << "the bar waits 1 s";
        ASSERT_TRUE(h.runUntil([&] { return ActiveScene(h) == 1; }, 8.0));
        // The tolerance is two and a half frames, about 0.042 s, enough for steps that are each
        // rounded up to a frame.
        EXPECT_NEAR(h.time() - shown, c.activatesAfter, 2.5 / 60)
            << "duration " << c.loadingDuration << ", load frames " << c.backgroundLoadFrames;
    }
}

TEST(Splash, TheBarFillsOverTheLoadingDuration) {
    gametest::Harness h;
    SplashManager& splash = *h.find<SplashManager>();
    const float duration = splash.LoadingDuration;
    // The bar is sampled 0.5 s into its fill, so a shorter duration would already have filled it.
    ASSERT_GT(duration, 0.5f);
    h.frame();
    const double shown = h.time();
    h.runUntil([&] { return h.time() >= shown + 1.5; }, 2.0);
    EXPECT_TRUE(splash.Loading->activeSelf());
    // After the 1 s wait, 0.5 s of filling remains: with a duration of 2 s the bar stands at 0.25.
    // The tolerance of two and a half frames is divided by the duration to turn time into fill.
    EXPECT_NEAR(splash.LoadingBar->fillAmount(), 0.5f / duration, 2.5f / 60 / duration);
    EXPECT_EQ(ActiveScene(h), 0);
}

TEST(Splash, TheMusicStartsOnceAndKeepsPlayingIntoTheGame) {
    gametest::Harness h;
    ASSERT_TRUE(h.runUntil([&] { return ActiveScene(h) == 1; }, 6.0));
    h.run(0.5);
    const auto sounds = h.services().trace.ofKind("sound");
    // Counts every sound since the start, so a restart of the music by the game scene would give
    // 2.
    ASSERT_EQ(sounds.size(), 1u) << "the game scene's own manager does not start it again";
    EXPECT_EQ(sounds[0]["clip"], "BG");
    EXPECT_EQ(sounds[0]["volume"], 0.5);
    EXPECT_EQ(sounds[0]["loop"], true);
    ASSERT_TRUE(chonk::GameRun::of(h.engine()).soundManager &&
                chonk::GameRun::of(h.engine()).soundManager->BgSound);
    EXPECT_TRUE(chonk::GameRun::of(h.engine()).soundManager->BgSound->isPlaying());
}

TEST(SurvivingManagers, TheFirstSoundManagerAndFaderStayAndLaterOnesDestroyThemselves) {
    gametest::Harness h;  // from the splash scene
    h.frame();
    eng::Ref<SoundManager> sound = chonk::GameRun::of(h.engine()).soundManager;
    eng::Ref<SceneFader> fader = chonk::GameRun::of(h.engine()).sceneFader;
    ASSERT_TRUE(sound && fader);
    ASSERT_TRUE(h.runUntil([&] { return ActiveScene(h) == 1; }, 6.0));
    // The checks come before each reload: the first pass sees the scene reached from the splash,
    // the second the same scene after one reload.
    for (int attempt = 0; attempt < 2; ++attempt) {
        h.run(0.2);
        EXPECT_EQ(chonk::GameRun::of(h.engine()).soundManager.get(), sound.get());
        EXPECT_EQ(chonk::GameRun::of(h.engine()).sceneFader.get(), fader.get());
        // The pointer checks alone would miss a duplicate that never registered but stayed alive,
        // so the live objects are counted too.
        EXPECT_EQ(h.engine().findObjectsOfType<SoundManager>().size(), 1u);
        EXPECT_EQ(h.engine().findObjectsOfType<SceneFader>().size(), 1u);
        h.engine().get<eng::SceneManager>().reloadActiveScene();
        h.frame();
    }
}

TEST(SurvivingManagers, AGameSceneStartedOnItsOwnBringsItsOwn) {
    gametest::Harness h(AtLevel(1));
    h.frame();
    eng::Ref<SoundManager> sound = chonk::GameRun::of(h.engine()).soundManager;
    eng::Ref<SceneFader> fader = chonk::GameRun::of(h.engine()).sceneFader;
    ASSERT_TRUE(sound && fader);
    // A missing fader would give -1 and fail here, so this also shows that the fade image exists.
    EXPECT_FLOAT_EQ(FadeAlpha(h), 0) << "no fade over the first scene";
    h.engine().get<eng::SceneManager>().reloadActiveScene();
    h.run(0.2);
    EXPECT_TRUE(sound && fader) << "they survive the reload";
    EXPECT_EQ(chonk::GameRun::of(h.engine()).soundManager.get(), sound.get());
    EXPECT_EQ(chonk::GameRun::of(h.engine()).sceneFader.get(), fader.get());
    EXPECT_EQ(h.engine().findObjectsOfType<SoundManager>().size(), 1u);
    EXPECT_EQ(h.engine().findObjectsOfType<SceneFader>().size(), 1u);
}

TEST(Fader, FadesOutRunsTheActionOneFrameAfterBlackThenFadesInOnTheNewScene) {
    gametest::Harness h(AtLevel(1));
    h.run(0.2);
    SceneFader& fader = *chonk::GameRun::of(h.engine()).sceneFader;
    // The time limits and tolerances below are written for a fade of 1 s.
    ASSERT_FLOAT_EQ(fader.fadeTime, 1.0f);
    const double start = h.time();
    double actionAt = -1, blackAt = -1;
    // The action runs in a later frame and captures local variables by reference, so the loop
    // below must see it run before the test ends.
    fader.FadeBeforeAction([&] {
        actionAt = h.time();
        h.engine().get<eng::SceneManager>().reloadActiveScene();
    });
    float last = FadeAlpha(h);
    // The fade has begun within the call itself, before any further frame.
    EXPECT_GT(last, 0);
    while (actionAt < 0 && h.time() < start + 2) {
        h.frame();
        const float a = FadeAlpha(h);
        // The frame in which the action runs is left out of the darkening check.
        if (actionAt < 0) {
            EXPECT_GE(a, last) << "darker every frame";
            // Keeps only the first black frame, because the screen stays black until the action
            // runs.
            if (a >= 1 && blackAt < 0) blackAt = h.time();
        }
        last = a;
    }
    ASSERT_GT(blackAt, 0);
    EXPECT_NEAR(blackAt - start, 1.0, 1.5 / 60) << "one fade takes fadeTime";
    // The clock advances in equal steps of 1/60 s, so the gap can be checked almost exactly.
    EXPECT_NEAR(actionAt - blackAt, 1.0 / 60, 1e-6) << "the action runs one frame after black";
    // The load happens at the end of the action's frame; the new scene fades in from black.
    h.frame();
    // One load from the start of the test and one from the action's reload.
    EXPECT_EQ(Count(Lines(h), "scene:game:loaded"), 2);
    const double loaded = h.time();
    EXPECT_GT(FadeAlpha(h), 0.9f);
    last = FadeAlpha(h);
    double clearAt = -1;
    while (clearAt < 0 && h.time() < loaded + 2) {
        h.frame();
        EXPECT_LE(FadeAlpha(h), last) << "lighter every frame";
        last = FadeAlpha(h);
        if (last <= 0) clearAt = h.time();
    }
    ASSERT_GT(clearAt, 0);
    EXPECT_NEAR(clearAt - loaded, 1.0, 2.5 / 60);
    // The last step may overshoot zero. At 1 per second a frame changes alpha by about 0.017, so
    // the result must lie above that below zero, which also rules out the -1 of a missing fader.
    EXPECT_GT(last, -1.0f / 60) << "ends at or just below fully transparent";
}

TEST(Fader, TheSplashHandsOverWithAFadeFromBlack) {
    gametest::Harness h;
    // Stops in the frame where the game scene becomes active, so the fade is measured from its
    // beginning.
    ASSERT_TRUE(h.runUntil([&] { return ActiveScene(h) == 1; }, 6.0));
    EXPECT_GT(FadeAlpha(h), 0.9f);
    h.run(0.5);
    EXPECT_NEAR(FadeAlpha(h), 0.5f, 0.05f);
    // Together with the run above this makes 1.1 s, just past the 1 s fade.
    h.run(0.6);
    EXPECT_LE(FadeAlpha(h), 0.0f);
}

}  // namespace
