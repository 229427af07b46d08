// Font: printable ASCII baked from a TrueType file into a signed-distance atlas.
//
// The default font's bake is made when the program is built (see font_bake.h), so loading it
// reads and hashes the file and copies the atlas: a millisecond rather than the tenth of a
// second a bake takes. Any other font file is baked when it is loaded.
//
// A distance atlas lets one bake serve every text size and gives outlines for free (the outline
// is a second, wider threshold of the same distances). The font is CPU data only; the renderer
// uploads atlas() as a one-channel texture. When the file is missing or unreadable, loaded() is
// false, measuring gives 0 and layout gives no quads: text simply does not show.
#pragma once

#include "backend/sdl/font_bake.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng::sdl {

// One glyph rectangle to draw: position (y down, in the caller's units) and atlas coordinates.
struct GlyphQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

class Font {
  public:
    static constexpr const char* kDefaultPath =
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    // Pixel height of the bake; sizes are given as line heights in the caller's units.
    static constexpr float kBakeHeight = FontBake::kHeight;

    Font() = default;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The default font's bake as the program was built with it, without reading the font
    // file (the browser's page ships no font file): load(kBuiltIn).
    static constexpr const char* kBuiltIn = "";

    // Reads and bakes the font. False (and nothing baked) when the file can't be used, or
    // for kBuiltIn when the program was built without the default font.
    bool load(const std::string& path = kDefaultPath);
    bool loaded() const { return loaded_; }

    // Width of the widest line of `text` ('\n' separates lines) at line height `size`.
    float measure(std::string_view text, float size) const;
    // Height of capital letters at line height `size` (used to centre text on a point).
    float capHeight(float size) const { return capHeight_ * size / kBakeHeight; }

    // Appends quads for one line (no '\n') whose pen starts at x on the baseline y.
    void layoutLine(std::string_view line, float size, float x, float baselineY,
                    std::vector<GlyphQuad>& out) const;

    // The distance atlas: one byte per texel, atlasWidth() x atlasHeight(), row 0 at the top.
    const std::vector<uint8_t>& atlas() const { return bake_.atlas; }
    int atlasWidth() const { return bake_.atlasWidth; }
    int atlasHeight() const { return bake_.atlasHeight; }
    // Atlas value on the glyph edge (0..1), and atlas value change per bake pixel of distance.
    static constexpr float kEdgeValue = FontBake::kEdgeValue;
    static constexpr float kValuePerPixel = FontBake::kValuePerPixel;

    // Whether the last load used the build's bake rather than baking the file itself.
    bool usedBuiltInBake() const { return builtIn_; }

  private:
    static int code(char c);
    const BakedGlyph& glyph(char c) const { return bake_.glyphs[size_t(code(c))]; }
    float kern(char a, char b) const {
        return bake_.kerning[size_t(code(a) * FontBake::kCount + code(b))];
    }

    FontBake bake_;
    float capHeight_ = 0;
    bool loaded_ = false;
    bool builtIn_ = false;
};

}  // namespace eng::sdl
