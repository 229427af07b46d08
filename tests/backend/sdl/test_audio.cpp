// SdlAudio with the dummy driver, with the disk driver (to hear what was mixed) and with no
// device at all.
#include "backend/sdl/audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <unistd.h>

namespace {

using eng::sdl::SdlAudio;

std::vector<int16_t> tone(float seconds, float hz = 440, int rate = 22050) {
    std::vector<int16_t> s(size_t(seconds * float(rate)));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(12000 * std::sin(6.2831853f * hz * float(i) / float(rate)));
    return s;
}

TEST(AudioWav, HeaderDescribesSixteenBitMonoPcm) {
    const int16_t samples[3] = {1, -2, 300};
    const std::vector<uint8_t> wav = eng::sdl::makeWav(samples, 3, 22050);
    ASSERT_EQ(wav.size(), 44u + 6u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
    auto u32 = [&](size_t at) {
        return uint32_t(wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 | wav[at + 3] << 24);
    };
    EXPECT_EQ(u32(4), 42u);      // file size - 8
    EXPECT_EQ(u32(24), 22050u);  // sample rate
    EXPECT_EQ(u32(40), 6u);      // data bytes
    EXPECT_EQ(int16_t(wav[46] | wav[47] << 8), -2);
}

TEST(Audio, DummyDeviceMixesOverlappingEffectsAndLoopsMusic) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlAudio audio;
    std::string reason;
    if (!audio.open(8, &reason)) GTEST_SKIP() << reason;
    EXPECT_FALSE(audio.isSilent());
    const auto beep = tone(0.5f);
    const int clip = audio.loadClip(beep.data(), beep.size(), 22050);
    ASSERT_GT(clip, 0);
    EXPECT_NEAR(audio.clipSeconds(clip), 0.5f, 1e-3f);
    EXPECT_EQ(audio.loadClip(nullptr, 10), 0);
    EXPECT_EQ(audio.loadClip(beep.data(), 0), 0);

    audio.playMusic(clip, 0.5f);
    EXPECT_TRUE(audio.isMusicPlaying());
    for (int i = 0; i < 3; ++i) audio.play(clip, 0.8f);
    EXPECT_EQ(Mix_Playing(-1), 4);  // music plus three overlapping one-shots
    // More one-shots than channels: the oldest give way, the music keeps its channel.
    for (int i = 0; i < 20; ++i) audio.play(clip, 1.0f);
    EXPECT_EQ(Mix_Playing(-1), 8);
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.play(999, 1.0f);  // unknown clip: ignored
    audio.stopEffects();
    EXPECT_EQ(Mix_Playing(-1), 1);
    audio.stopMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST(Audio, DiskDeviceWritesTheMixedSound) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("chonk_audio_" + std::to_string(getpid()) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);  // don't pace the fake device in real time
    {
        SdlAudio audio;
        std::string reason;
        if (!audio.open(8, &reason)) GTEST_SKIP() << reason;
        const auto beep = tone(1.0f);
        const int clip = audio.loadClip(beep.data(), beep.size(), 22050);
        // The device writes silence from the moment it opens: wait until a good stretch has
        // been mixed after the tone started (bounded, in case it never is).
        std::error_code ec;
        const auto before = std::filesystem::file_size(file, ec);
        audio.play(clip, 1.0f);
        for (int i = 0; i < 300 && std::filesystem::file_size(file, ec) < before + 32768; ++i)
            SDL_Delay(10);
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    ASSERT_GE(bytes.size(), 4096u);
    int peak = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const int16_t s = int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
        peak = std::max(peak, std::abs(int(s)));
    }
    EXPECT_GT(peak, 4000);  // the tone, not silence
}

TEST(Audio, WithoutADeviceEverythingStillWorksSilently) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    SdlAudio audio;
    std::string reason;
    EXPECT_FALSE(audio.open(8, &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(audio.isSilent());
    const auto beep = tone(0.25f);
    const int clip = audio.loadClip(beep.data(), beep.size(), 22050);
    EXPECT_GT(clip, 0);  // the game still gets a handle
    EXPECT_NEAR(audio.clipSeconds(clip), 0.25f, 1e-3f);
    audio.play(clip, 1.0f);
    audio.playMusic(clip, 1.0f);
    EXPECT_TRUE(audio.isMusicPlaying());  // the logical state is kept
    audio.setMusicVolume(0.2f);
    audio.stopMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
