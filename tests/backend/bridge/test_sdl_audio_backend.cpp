// The windowed game's audio backend over SDL2_mixer: which voice gets the music channel, how
// further loops go on, clips converted once, and the real game's music reaching the player.
#include "app/game_app.h"
#include "backend/bridge/sdl_audio_backend.h"
#include "platform/audio/audio.h"
#include "platform/services/services.h"
#include "backend/sdl/audio.h"

#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using chonkapp::SdlAudioBackend;
using eng::sdl::SdlAudio;

eng::AudioClip beep(const char* name, float seconds) {
    return eng::synthTone(name, 440, seconds, eng::Wave::Sine);
}

class AudioBackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string reason;
        if (!player.open(8, &reason)) GTEST_SKIP() << "no dummy audio device: " << reason;
    }
    SdlAudio player;
};

TEST_F(AudioBackendTest, TheFirstLoopIsTheMusicAndStopsAtOnce) {
    SdlAudioBackend sound(player);
    const eng::AudioClip music = beep("music", 1.0f), hum = beep("hum", 0.2f);
    sound.startLoop(1, music, 0.5f, true);
    sound.startLoop(2, hum, 0.3f, true);
    EXPECT_EQ(sound.musicVoice(), 1u);
    EXPECT_TRUE(player.isMusicPlaying());
    EXPECT_EQ(sound.voiceCount(), 2u);

    // The hum goes on pass after pass; the music channel stays with the first loop.
    for (int i = 0; i < 30; ++i) sound.update(1.0 / 60.0);
    EXPECT_EQ(sound.musicVoice(), 1u);
    EXPECT_EQ(sound.voiceCount(), 2u);

    sound.stopLoop(1);
    EXPECT_FALSE(player.isMusicPlaying());
    EXPECT_EQ(sound.musicVoice(), 0u);
    sound.stopLoop(2);
    sound.stopLoop(2);  // twice is harmless
    EXPECT_EQ(sound.voiceCount(), 0u);

    // A new loop takes the free music channel again.
    sound.startLoop(3, hum, 1.0f, true);
    EXPECT_EQ(sound.musicVoice(), 3u);
    EXPECT_TRUE(player.isMusicPlaying());
}

// A further loop has a channel of its own: one-shots never cut it, and it stops, changes
// volume and pauses at once, not at the end of a pass.
TEST_F(AudioBackendTest, AFurtherLoopStopsAtOnceAndOutlastsOneShots) {
    SdlAudioBackend sound(player);
    const eng::AudioClip music = beep("music", 1.0f), hum = beep("hum", 2.0f);
    const eng::AudioClip click = beep("click", 0.5f);
    sound.startLoop(1, music, 0.5f, true);
    sound.startLoop(2, hum, 0.3f, true);
    EXPECT_EQ(Mix_Playing(-1), 2);
    for (int i = 0; i < 20; ++i) sound.playOneShot(click, 1.0f);  // more than the channels
    EXPECT_EQ(Mix_Playing(-1), 8);
    sound.stopLoop(2);
    EXPECT_EQ(Mix_Playing(-1), 7) << "the hum goes at once; music and one-shots stay";

    sound.startLoop(3, hum, 0.3f, true);  // takes the channel the first hum left
    EXPECT_EQ(Mix_Playing(-1), 8);
    for (int i = 0; i < 20; ++i) sound.playOneShot(click, 1.0f);
    player.stopEffects();  // the one-shots go; the music and the hum stay
    EXPECT_EQ(Mix_Playing(-1), 2);
    sound.setPaused(true);
    EXPECT_EQ(Mix_Paused(-1), 1);
    sound.setPaused(false);
    EXPECT_EQ(Mix_Paused(-1), 0);
    for (int i = 0; i < 5; ++i) sound.playOneShot(click, 1.0f);
    sound.setPaused(true);  // one-shots stop, the hum is held
    EXPECT_EQ(Mix_Playing(-1), 2);
    sound.setPaused(false);
    sound.stopLoop(3);
    sound.stopLoop(1);
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(AudioBackendTest, EachClipIsConvertedOnceAndAReplacedClipAgain) {
    SdlAudioBackend sound(player);
    const eng::AudioClip click = beep("click", 0.05f);
    for (int i = 0; i < 20; ++i) sound.playOneShot(click, 1.0f);
    sound.startLoop(7, click, 1.0f, false);  // once through, nothing left to stop
    EXPECT_EQ(sound.clipCount(), 1u);
    EXPECT_EQ(sound.voiceCount(), 0u);
    const eng::AudioClip louder = eng::synthTone("click", 880, 0.05f);  // same name, new sound
    sound.playOneShot(louder, 1.0f);
    EXPECT_EQ(sound.clipCount(), 2u);
    sound.playOneShot(eng::AudioClip{"empty", {}}, 1.0f);  // nothing to play
    EXPECT_EQ(sound.clipCount(), 2u);
}

TEST_F(AudioBackendTest, PausingQuietensTheMusicAndResumingBringsItBack) {
    SdlAudioBackend sound(player);
    const eng::AudioClip music = beep("music", 1.0f);
    sound.setPaused(true);
    sound.startLoop(1, music, 0.7f, true);  // started during the pause: silent until resumed
    EXPECT_EQ(sound.musicVoice(), 1u);
    constexpr int kMusicChannel = 0;  // the player keeps channel 0 for music
    EXPECT_EQ(Mix_Volume(kMusicChannel, -1), 0);
    sound.setLoopVolume(1, 0.4f);
    EXPECT_EQ(Mix_Volume(kMusicChannel, -1), 0) << "turned up during the pause";
    sound.setPaused(false);
    EXPECT_TRUE(player.isMusicPlaying());
    EXPECT_NEAR(Mix_Volume(kMusicChannel, -1), 0.4 * MIX_MAX_VOLUME, 1.0);
    sound.setPaused(true);
    EXPECT_EQ(Mix_Volume(kMusicChannel, -1), 0);
}

TEST(AudioBackendSilent, WithoutADeviceEverythingStillRuns) {
    SdlAudio player;  // never opened: silent
    SdlAudioBackend sound(player);
    const eng::AudioClip music = beep("music", 0.5f);
    sound.playOneShot(music, 1.0f);
    sound.startLoop(1, music, 1.0f, true);
    sound.update(1.0);
    sound.setLoopVolume(1, 0.2f);
    sound.stopLoop(1);
    EXPECT_EQ(sound.voiceCount(), 0u);
    EXPECT_FALSE(player.isMusicPlaying());
}

TEST_F(AudioBackendTest, TheGamesMusicReachesThePlayerAndStopsWithTheGame) {
    SdlAudioBackend sound(player);
    {
        eng::ServiceOptions so;
        so.recordTrace = false;
        eng::ServiceSet services(so);
        chonkapp::GameApp app(services.view(), chonkapp::GameConfig{});
        app.engine().get<eng::Audio>().setBackend(&sound);
        std::string error;
        ASSERT_TRUE(app.start(error)) << error;
        for (int i = 0; i < 240 && sound.musicVoice() == 0; ++i) app.frame(1.0 / 60.0);
        EXPECT_NE(sound.musicVoice(), 0u) << "no music from the splash and the menu";
        EXPECT_TRUE(player.isMusicPlaying());
        EXPECT_GT(sound.clipCount(), 0u);
    }
    // The game's sources stop their voices as they go.
    EXPECT_EQ(sound.voiceCount(), 0u);
    EXPECT_FALSE(player.isMusicPlaying());
}

}  // namespace
