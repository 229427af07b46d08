// IMA ADPCM: 16-bit mono samples as 4-bit codes, a quarter of the bytes. The browser's build
// ships the game's baked sounds this way (its download is what a phone waits for); decoding is
// a table walk, a few milliseconds for all of them.
//
// One stream per clip, from a predictor of 0 at step index 0, two codes a byte (the first in
// the low nibble). The encoder picks, for each sample, the code whose decoded value comes
// nearest, so the decoder's output is exactly what the encoder reckoned with: no drift.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

// (samples.size() + 1) / 2 bytes.
std::vector<uint8_t> encodeAdpcm(const std::vector<int16_t>& samples);

// Decodes `sampleCount` samples from `bytes` (at least (sampleCount + 1) / 2 of them).
std::vector<int16_t> decodeAdpcm(const uint8_t* bytes, size_t sampleCount);

}  // namespace eng
