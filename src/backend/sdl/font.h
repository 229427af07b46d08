// Font: printable ASCII baked from a TrueType file into a signed-distance atlas.
//
// A distance atlas lets one bake serve every text size and gives outlines for free (the outline
// is a second, wider threshold of the same distances). The font is CPU data only; the renderer
// uploads atlas() as a one-channel texture. When the file is missing or unreadable, loaded() is
// false, measuring gives 0 and layout gives no quads: text simply does not show.
#pragma once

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
    static constexpr float kBakeHeight = 48.0f;

    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Reads and bakes the font. False (and nothing baked) when the file can't be used.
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
    const std::vector<uint8_t>& atlas() const { return atlas_; }
    int atlasWidth() const { return atlasW_; }
    int atlasHeight() const { return atlasH_; }
    // Atlas value on the glyph edge (0..1), and atlas value change per bake pixel of distance.
    static constexpr float kEdgeValue = 160.0f / 255.0f;
    static constexpr float kValuePerPixel = 16.0f / 255.0f;

  private:
    struct Glyph {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // atlas rectangle, texels
        float xoff = 0, yoff = 0;              // quad offset from the pen, bake pixels
        float advance = 0;                     // bake pixels
        int index = 0;                         // glyph index in the font (kerning)
    };
    const Glyph& glyph(char c) const;
    float kern(char a, char b) const;

    struct Info;
    Info* info_ = nullptr;
    std::vector<uint8_t> data_;
    std::vector<Glyph> glyphs_;  // ASCII 32..126
    std::vector<uint8_t> atlas_;
    int atlasW_ = 0;
    int atlasH_ = 0;
    float scale_ = 0;
    float capHeight_ = 0;
    bool loaded_ = false;
};

}  // namespace eng::sdl
