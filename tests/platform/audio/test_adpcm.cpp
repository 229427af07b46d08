#include "platform/audio/adpcm.h"
#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace eng;

namespace {

// Signal to noise of a decoded copy, in decibels (silence against silence: +inf).
double snrDb(const std::vector<int16_t>& original, const std::vector<int16_t>& decoded) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < original.size(); ++i) {
        signal += double(original[i]) * original[i];
        const double d = double(original[i]) - decoded[i];
        noise += d * d;
    }
    return noise == 0 ? INFINITY : 10 * std::log10(signal / noise);
}

std::vector<int16_t> roundTrip(const std::vector<int16_t>& samples) {
    const std::vector<uint8_t> codes = encodeAdpcm(samples);
    EXPECT_EQ(codes.size(), (samples.size() + 1) / 2);
    return decodeAdpcm(codes.data(), samples.size());
}

}  // namespace

// The kinds of sound the game synthesises keep their shape: tones, sweeps and noise come back
// with the noise far below them, a full-scale square without overflow, silence silent.
TEST(Adpcm, TheGamesKindsOfSoundComeBackClose) {
    struct Case {
        std::string what;
        AudioClip clip;
        double minSnrDb;
    };
    const Case cases[] = {
        {"sine", synthTone("", 440, 0.5f, Wave::Sine), 25},
        {"triangle", synthTone("", 220, 0.5f, Wave::Triangle), 25},
        {"square", synthTone("", 1400, 0.2f, Wave::Square), 15},
        {"saw", synthTone("", 330, 0.3f, Wave::Saw), 15},
        {"sweep", synthSweep("", 140, 620, 0.3f, Wave::Sine), 25},
        {"noise", synthNoise("", 0.3f, 0.5f), 10},
    };
    for (const Case& c : cases) {
        const std::vector<int16_t> back = roundTrip(c.clip.samples);
        EXPECT_GE(snrDb(c.clip.samples, back), c.minSnrDb) << c.what;
    }

    std::vector<int16_t> square(2001);  // odd: the last byte holds one code
    for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 50) % 2 ? 32767 : -32768;
    const std::vector<int16_t> back = roundTrip(square);
    EXPECT_GE(snrDb(square, back), 10);
    EXPECT_EQ(back.size(), square.size());

    const std::vector<int16_t> silence(1000, 0);
    EXPECT_EQ(roundTrip(silence), silence);
    EXPECT_TRUE(roundTrip({}).empty());
}

// The decoder is what the encoder reckoned with: decoding, encoding the result again and
// decoding gives the same samples (a decoder that drifted from the encoder would not).
TEST(Adpcm, DecodingIsStable) {
    const AudioClip tone = synthSweep("", 500, 1000, 0.12f, Wave::Sine);
    const std::vector<int16_t> once = roundTrip(tone.samples);
    EXPECT_EQ(roundTrip(once), once);
}
