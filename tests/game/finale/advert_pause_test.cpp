// A full-screen advert pauses the game: the "Finish_Line" interstitial of level 1 (let through
// by pacing figures that allow it there) stops game time, the runner, the tweens and the sound
// while it is up, and the finale then plays whole, with the power bar's tap counting as it
// would without the advert.
#include "finale_game.h"
#include "platform/audio/audio.h"
#include "platform/motion/tween.h"

namespace {

using namespace finaletest;

// Records the pauses the audio backend hears of.
class QuietBackend : public eng::AudioBackend {
  public:
    void playOneShot(const eng::AudioClip&, float) override {}
    void startLoop(eng::VoiceId, const eng::AudioClip&, float, bool) override {}
    void stopLoop(eng::VoiceId) override {}
    void setLoopVolume(eng::VoiceId, float) override {}
    void setGamePaused(bool paused) override { pauses.push_back(paused); }
    std::vector<bool> pauses;
};

struct Finale {
    double adShownAt = -1;    // game time the interstitial went up
    double adClosedAt = -1;   // game time when it had closed
    int pausedFrames = 0;     // frames run while it was up
    float pausedRunnerZ = 0;  // the runner stood here all the while
    bool stoodStill = true;
    int fatAfterTap = 0;
    int coins = 0;
    std::vector<bool> pauses;  // what the audio backend heard
};

// Level 1 held to the power bar, one tap at game time 15.0, then to the reward panel's coins.
Finale Play(double adSeconds) {
    gametest::HarnessOptions o = flowtest::AtLevel(1);
    o.adSeconds = adSeconds;
    gametest::Harness h(o);
    eng::AdPacing letThrough;  // no rule holds an interstitial back
    h.services().ads.setPacing(letThrough);
    QuietBackend sound;
    h.engine().get<eng::Audio>().setBackend(&sound);

    Finale f;
    h.run(0.2);
    h.down();
    while (h.time() < 15.0) {
        const bool up = h.services().ads.isShowing();
        if (up && f.adShownAt < 0) {
            f.adShownAt = h.time();
            f.pausedRunnerZ = Runner(h).transform().position().z;
        }
        if (up) {
            ++f.pausedFrames;
            f.stoodStill = f.stoodStill && h.time() == f.adShownAt &&
                           Runner(h).transform().position().z == f.pausedRunnerZ;
        } else if (f.adShownAt >= 0 && f.adClosedAt < 0) {
            f.adClosedAt = h.time();
        }
        if (BarShown(h)) h.up();
        h.frame();
    }
    h.tap(540, 700);
    h.frame();
    f.fatAfterTap = Runner(h).fat().value();
    h.run(12);
    f.coins = h.services().store.getInt("Coins", 0);
    f.pauses = sound.pauses;
    h.engine().get<eng::Audio>().setBackend(nullptr);
    return f;
}

}  // namespace

TEST(AdvertPause, TheFinalePlaysWholeAfterTheInterstitialAndTheTapCounts) {
    const Finale plain = Play(0);
    const Finale advert = Play(3.0);
    // The advert was up for its 3 s (180 frames) at one instant of game time.
    ASSERT_GT(advert.adShownAt, 0);
    EXPECT_GE(advert.pausedFrames, 179);
    EXPECT_TRUE(advert.stoodStill) << "game time and the runner moved under the advert";
    EXPECT_DOUBLE_EQ(advert.adClosedAt, advert.adShownAt) << "the advert's time is no game time";
    EXPECT_EQ(advert.pauses, (std::vector<bool>{true, false})) << "the sound was not paused";
    // The finale after it is the one a player sees without an advert: the same tap on the
    // power bar multiplies the same fat and pays the same coins.
    EXPECT_GT(plain.fatAfterTap, 0);
    EXPECT_EQ(advert.fatAfterTap, plain.fatAfterTap);
    EXPECT_EQ(advert.coins, plain.coins);
}
