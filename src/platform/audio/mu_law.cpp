/*
 * Converts each sample to one byte and back on its own, with no state carried along, so any code
 * can be decoded alone. A byte holds a sign, a 3-bit exponent and a 4-bit mantissa, stored
 * inverted.
 */
#include "platform/audio/mu_law.h"

#include <algorithm>
#include <cstdlib>

namespace eng {

namespace {

constexpr int kBias = 0x84;
constexpr int kClip = 32635;

int decodeOne(uint8_t code) {
    const int u = ~code & 0xFF;
    const int exponent = (u >> 4) & 7;
    const int magnitude = ((((u & 0x0F) << 3) + kBias) << exponent) - kBias;
    return (u & 0x80) ? -magnitude : magnitude;
}

// The code whose decoded value is nearest: the segment's step is tried both ways.
uint8_t encodeOne(int sample) {
    const int sign = sample < 0 ? 0x80 : 0;
    // Clipping first keeps the biased value at or below 32767, so 0x4000 is the highest bit it can
    // have. The bias makes it at least 132, so the search below finds a set bit by exponent 0 at
    // the latest.
    const int magnitude = std::min(sample < 0 ? -sample : sample, kClip) + kBias;
    int exponent = 7;
    for (int mask = 0x4000; (magnitude & mask) == 0 && exponent > 0; --exponent, mask >>= 1) {
    }
    // Sample 1000 is 1132 with the bias: exponent 3, mantissa 1, which decodes to (140 << 3) - 132
    // = 988.
    const int mantissa = (magnitude >> (exponent + 3)) & 0x0F;
    uint8_t best = uint8_t(~(sign | (exponent << 4) | mantissa) & 0xFF);
    // One step up in magnitude may come nearer (the plain code always rounds down).
    if (mantissa < 15 || exponent < 7) {
        const int up = mantissa < 15 ? (sign | (exponent << 4) | (mantissa + 1))
                                     : (sign | ((exponent + 1) << 4));
        const uint8_t upCode = uint8_t(~up & 0xFF);
        if (std::abs(decodeOne(upCode) - sample) < std::abs(decodeOne(best) - sample))
            best = upCode;
    }
    return best;
}

}  // namespace

std::vector<uint8_t> encodeMuLaw(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) out[i] = encodeOne(samples[i]);
    return out;
}

std::vector<int16_t> decodeMuLaw(const uint8_t* codes, size_t count) {
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) out[i] = int16_t(decodeOne(codes[i]));
    return out;
}

}  // namespace eng
