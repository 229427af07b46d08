/*
 * Packs 16-bit samples into 4-bit codes and unpacks them. Encoder and decoder both advance a State
 * through the same step function, so they agree only while each starts from the zero state and
 * takes the codes in order; decoding cannot begin partway through a stream.
 */
#include "platform/audio/adpcm.h"

#include <algorithm>
#include <cstdlib>

namespace eng {

namespace {

// Indexed by the whole code; bit 3 is the sign, so both halves match. Small moves shrink the next
// step, large ones grow it.
constexpr int kIndexChange[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
constexpr int kSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

struct State {
    int predictor = 0;
    int index = 0;
};

// The one step both sides take for a code: the new sample, and the state moved on.
int step(State& s, int code) {
    const int size = kSteps[s.index];
    // At index 0 the size is 7, so code 7 moves by 0 + 7 + 3 + 1 = 11 and the index goes to 8,
    // where the size is 16.
    int diff = size >> 3;
    if (code & 4) diff += size;
    if (code & 2) diff += size >> 1;
    if (code & 1) diff += size >> 2;
    s.predictor = std::clamp(s.predictor + ((code & 8) ? -diff : diff), -32768, 32767);
    s.index = std::clamp(s.index + kIndexChange[code], 0, 88);
    return s.predictor;
}

}  // namespace

std::vector<uint8_t> encodeAdpcm(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out((samples.size() + 1) / 2, 0);
    State s;
    for (size_t i = 0; i < samples.size(); ++i) {
        int best = 0;
        long bestError = -1;
        for (int code = 0; code < 16; ++code) {
            // Tried on a copy, so only the chosen code moves the real state.
            State trial = s;
            const long error = std::labs(long(step(trial, code)) - samples[i]);
            if (bestError < 0 || error < bestError) {
                best = code;
                bestError = error;
            }
        }
        step(s, best);
        // With an odd count the last high nibble stays 0.
        out[i / 2] |= uint8_t(i % 2 ? best << 4 : best);
    }
    return out;
}

std::vector<int16_t> decodeAdpcm(const uint8_t* bytes, size_t sampleCount) {
    std::vector<int16_t> out(sampleCount);
    State s;
    for (size_t i = 0; i < sampleCount; ++i) {
        const int code = i % 2 ? bytes[i / 2] >> 4 : bytes[i / 2] & 15;
        out[i] = int16_t(step(s, code));
    }
    return out;
}

}  // namespace eng
