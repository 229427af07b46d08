#include "platform/audio/audio.h"
#include "platform/audio/mu_law.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace eng;

namespace {

// Signal to noise of a decoded copy, in decibels (no noise: +inf).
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
    const std::vector<uint8_t> codes = encodeMuLaw(samples);
    EXPECT_EQ(codes.size(), samples.size());
    return decodeMuLaw(codes.data(), samples.size());
}

}  // namespace

// Every kind of sound the game synthesises comes back with the noise far below it, sharp
// square and saw edges included, full scale without overflow; silence stays silent.
TEST(MuLaw, TheGamesKindsOfSoundComeBackClose) {
    struct Case {
        std::string what;
        std::vector<int16_t> samples;
    };
    std::vector<int16_t> fullSquare(2000);
    for (size_t i = 0; i < fullSquare.size(); ++i) fullSquare[i] = (i / 50) % 2 ? 32767 : -32768;
    const Case cases[] = {
        {"sine", synthTone("", 440, 0.5f, Wave::Sine).samples},
        {"triangle", synthTone("", 220, 0.5f, Wave::Triangle).samples},
        {"square", synthTone("", 1400, 0.2f, Wave::Square).samples},
        {"saw", synthTone("", 330, 0.3f, Wave::Saw).samples},
        {"sweep", synthSweep("", 140, 620, 0.3f, Wave::Sine).samples},
        {"noise", synthNoise("", 0.3f, 0.5f).samples},
        {"full-scale square", fullSquare},
    };
    for (const Case& c : cases) EXPECT_GE(snrDb(c.samples, roundTrip(c.samples)), 30) << c.what;

    const std::vector<int16_t> silence(1000, 0);
    EXPECT_EQ(roundTrip(silence), silence);
    EXPECT_TRUE(roundTrip({}).empty());
    // The sign and the ends of the scale are kept.
    const std::vector<int16_t> ends = roundTrip({32767, -32768, 1000, -1000});
    EXPECT_GT(ends[0], 32000);
    EXPECT_LT(ends[1], -32000);
    EXPECT_NEAR(ends[2], 1000, 20);
    EXPECT_NEAR(ends[3], -1000, 20);
}
