// µ-law (G.711): 16-bit samples as 8-bit codes on a logarithmic scale, half the bytes, with the
// noise following the signal's loudness (about 38 dB below a loud one). The browser's build
// ships the game's baked sounds this way (its download is what a phone waits for); decoding is
// a few shifts a sample. Every waveform keeps its shape: square and saw edges too, which an
// adaptive coder (ADPCM) smears.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

std::vector<uint8_t> encodeMuLaw(const std::vector<int16_t>& samples);
// Decodes `count` codes.
std::vector<int16_t> decodeMuLaw(const uint8_t* codes, size_t count);

}  // namespace eng
