/*
 * Turns text into widths and textured quads using one baked glyph atlas. load() fills the bake
 * that measure() and layoutLine() read. Both add up the same kerning and advances in bake pixels,
 * then scale by size / kBakeHeight, so a line's measured width is where its pen ends.
 */
#include "backend/sdl/font.h"

#include <algorithm>

namespace eng::sdl {

bool Font::load(const std::string& path) {
    loaded_ = false;
    builtIn_ = false;
    // Drops the previous font's glyphs first, so a failed load cannot leave them behind.
    bake_ = FontBake{};
    const FontBake& built = builtInFontBake();
    std::vector<uint8_t> file;
    if (path == kBuiltIn) {
        if (built.empty()) return false;
        bake_ = built;
        builtIn_ = true;
    } else if (!readFontFile(path.c_str(), file)) {
        return false;
    } else if (!built.empty() && built.key == fontFileKey(file)) {
        bake_ = built;
        builtIn_ = true;
    } else if (!bakeFont(file, bake_)) {
        return false;
    }
    capHeight_ = bake_.capHeight;
    loaded_ = true;
    return true;
}

int Font::code(char c) {
    // Without the cast, bytes above 127 would be negative where char is signed.
    int code = static_cast<unsigned char>(c);
    if (c == '\t') code = ' ';
    // Works per byte: a two-byte UTF-8 letter becomes two '?', each index 63 - 32 = 31.
    if (code < FontBake::kFirst || code > FontBake::kLast) code = '?';
    return code - FontBake::kFirst;
}

float Font::measure(std::string_view text, float size) const {
    if (!loaded_) return 0.0f;
    float widest = 0.0f, width = 0.0f;
    char prev = 0;
    for (char c : text) {
        if (c == '\n') {
            widest = std::max(widest, width);
            width = 0.0f;
            prev = 0;
            continue;
        }
        if (prev) width += kern(prev, c);
        width += glyph(c).advance;
        prev = c;
    }
    // The last line has no '\n' to record it, hence this final max.
    return std::max(widest, width) * size / kBakeHeight;
}

void Font::layoutLine(std::string_view line, float size, float x, float baselineY,
                      std::vector<GlyphQuad>& out) const {
    if (!loaded_) return;
    const float k = size / kBakeHeight;
    float pen = 0.0f;
    char prev = 0;
    for (char c : line) {
        if (c == '\n') break;
        if (prev) pen += kern(prev, c);
        const BakedGlyph& g = glyph(c);
        if (g.x1 > g.x0) {
            GlyphQuad q;
            q.x0 = x + (pen + g.xoff) * k;
            q.y0 = baselineY + g.yoff * k;
            q.x1 = q.x0 + (g.x1 - g.x0) * k;
            q.y1 = q.y0 + (g.y1 - g.y0) * k;
            q.u0 = g.x0 / float(bake_.atlasWidth);
            q.v0 = g.y0 / float(bake_.atlasHeight);
            q.u1 = g.x1 / float(bake_.atlasWidth);
            q.v1 = g.y1 / float(bake_.atlasHeight);
            out.push_back(q);
        }
        // Spaces add no quad but must still move the pen.
        pen += g.advance;
        prev = c;
    }
}

}  // namespace eng::sdl
