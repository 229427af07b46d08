// Font baking: printable ASCII of a TrueType file turned into a signed-distance atlas with the
// glyphs' metrics and kerning, everything text layout needs without the font file.
//
// Baking the distance fields costs most of a tenth of a second, so the build bakes the default
// font once (bake_font_main.cpp) and compiles the result in (builtInFontBake()). A bake is keyed
// by a hash of the font file's bytes: Font::load uses the built-in bake only for the very file
// it was made from and bakes any other file (or the default font after an update) itself. A
// change to the baking code rebuilds the built-in bake, since the build runs this code to make it.
#pragma once

#include <cstdint>
#include <vector>

namespace eng::sdl {

// One glyph: its atlas rectangle (texels), its quad's offset from the pen and its advance
// (bake pixels). An empty rectangle draws nothing (a space).
struct BakedGlyph {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float xoff = 0, yoff = 0;
    float advance = 0;
};

struct FontBake {
    static constexpr int kFirst = 32;  // ' '
    static constexpr int kLast = 126;  // '~'
    static constexpr int kCount = kLast - kFirst + 1;
    // Pixel height of the bake, atlas value on the glyph edge and value change per pixel.
    static constexpr float kHeight = 48.0f;
    static constexpr float kEdgeValue = 160.0f / 255.0f;
    static constexpr float kValuePerPixel = 16.0f / 255.0f;

    uint64_t key = 0;            // fontFileKey() of the file baked; 0: nothing baked
    std::vector<uint8_t> atlas;  // one byte per texel, row 0 at the top
    int atlasWidth = 0;
    int atlasHeight = 0;
    std::vector<BakedGlyph> glyphs;  // kCount, from kFirst
    std::vector<float> kerning;      // kCount x kCount bake pixels: [first * kCount + second]
    float capHeight = 0;             // height of 'H', bake pixels

    bool empty() const { return glyphs.empty(); }
};

// A 64-bit hash of a font file's bytes (never 0).
uint64_t fontFileKey(const std::vector<uint8_t>& file);
// Bakes `file`; false (and `out` left empty) when it is no usable TrueType font.
bool bakeFont(const std::vector<uint8_t>& file, FontBake& out);
// The whole file at `path`; false when it cannot be read.
bool readFontFile(const char* path, std::vector<uint8_t>& out);

// The bake of the default font made when the program was built (empty when the build machine
// had no such font).
const FontBake& builtInFontBake();

}  // namespace eng::sdl
