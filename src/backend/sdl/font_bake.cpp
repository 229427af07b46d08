/*
 * Reads a font file, hashes it and turns printable ASCII into a distance-field atlas with metrics
 * and kerning. bakeFont first makes a bitmap for each glyph and assigns it a place, and copies the
 * pixels only once the atlas height is known. The glyph indices found in that first pass are
 * reused for the kerning table. The hash is stored last, so a bake that fails early keeps key 0.
 */
#include "backend/sdl/font_bake.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace eng::sdl {

namespace {
// Matches the value slope: the edge is 160 and falls 16 per pixel, so it reaches 0 after 10
// pixels.
constexpr int kPadding = 10;  // texels of distance around each glyph
constexpr int kAtlasWidth = 1024;
}  // namespace

uint64_t fontFileKey(const std::vector<uint8_t>& file) {
    // FNV-1a over 8-byte words (then the tail and the length): a few hundred microseconds
    // for a font, and any changed byte changes the key.
    constexpr uint64_t kPrime = 0x100000001b3ull;
    uint64_t h = 0xcbf29ce484222325ull;
    size_t i = 0;
    for (; i + 8 <= file.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, file.data() + i, 8);
        // Xor and multiplication by an odd number can both be undone modulo 2^64, so a difference
        // in one word is not lost in later steps.
        h = (h ^ w) * kPrime;
    }
    for (; i < file.size(); ++i) h = (h ^ file[i]) * kPrime;
    h = (h ^ uint64_t(file.size())) * kPrime;
    // 0 stands for "nothing baked" in FontBake::key, so a hash of 0 becomes 1.
    return h ? h : 1;
}

bool readFontFile(const char* path, std::vector<uint8_t>& out) {
    out.clear();
    std::FILE* in = std::fopen(path, "rb");
    if (!in) return false;
    bool ok = std::fseek(in, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(in) : -1;
    ok = size >= 0 && std::fseek(in, 0, SEEK_SET) == 0;
    if (ok) {
        // An empty file counts as read and gives an empty vector; bakeFont then refuses it for its
        // length.
        out.resize(size_t(size));
        ok = std::fread(out.data(), 1, out.size(), in) == out.size();
    }
    std::fclose(in);
    if (!ok) out.clear();
    return ok;
}

bool bakeFont(const std::vector<uint8_t>& file, FontBake& out) {
    out = FontBake{};
    if (file.size() < 12) return false;
    stbtt_fontinfo font;
    const int offset = stbtt_GetFontOffsetForIndex(file.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&font, file.data(), offset)) return false;
    const float scale = stbtt_ScaleForPixelHeight(&font, FontBake::kHeight);

    // Bake each glyph's distance field, then shelf-pack them into one atlas.
    struct Baked {
        unsigned char* pixels = nullptr;
        int w = 0, h = 0, xoff = 0, yoff = 0;
    };
    std::vector<Baked> baked(FontBake::kCount);
    std::vector<int> index(FontBake::kCount);
    out.glyphs.resize(FontBake::kCount);
    int x = 0, y = 0, rowH = 0;
    for (int c = FontBake::kFirst; c <= FontBake::kLast; ++c) {
        Baked& b = baked[size_t(c - FontBake::kFirst)];
        BakedGlyph& g = out.glyphs[size_t(c - FontBake::kFirst)];
        const int gi = index[size_t(c - FontBake::kFirst)] = stbtt_FindGlyphIndex(&font, c);
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&font, gi, &adv, &lsb);
        g.advance = float(adv) * scale;
        b.pixels =
            stbtt_GetGlyphSDF(&font, scale, gi, kPadding,
                              static_cast<unsigned char>(FontBake::kEdgeValue * 255.0f + 0.5f),
                              FontBake::kValuePerPixel * 255.0f, &b.w, &b.h, &b.xoff, &b.yoff);
        // A glyph with no bitmap, such as a space, keeps its advance and an empty rectangle.
        if (!b.pixels) continue;
        // Starts a new shelf below the tallest glyph of the current one. The extra texel keeps
        // linear filtering from picking up a neighbour.
        if (x + b.w + 1 > kAtlasWidth) {
            x = 0;
            y += rowH + 1;
            rowH = 0;
        }
        g.x0 = float(x);
        g.y0 = float(y);
        g.x1 = float(x + b.w);
        g.y1 = float(y + b.h);
        g.xoff = float(b.xoff);
        g.yoff = float(b.yoff);
        x += b.w + 1;
        rowH = std::max(rowH, b.h);
    }
    out.atlasWidth = kAtlasWidth;
    // Doubles from 64 until the last shelf fits: 300 used rows give 512.
    out.atlasHeight = 64;
    while (out.atlasHeight < y + rowH) out.atlasHeight *= 2;
    out.atlas.assign(size_t(out.atlasWidth) * size_t(out.atlasHeight), 0);
    for (size_t i = 0; i < baked.size(); ++i) {
        const Baked& b = baked[i];
        if (!b.pixels) continue;
        const BakedGlyph& g = out.glyphs[i];
        for (int row = 0; row < b.h; ++row)
            std::copy_n(b.pixels + row * b.w, b.w,
                        out.atlas.begin() + (size_t(g.y0) + size_t(row)) * size_t(out.atlasWidth) +
                            size_t(g.x0));
        stbtt_FreeSDF(b.pixels, nullptr);
    }
    out.kerning.assign(size_t(FontBake::kCount) * FontBake::kCount, 0.0f);
    for (int a = 0; a < FontBake::kCount; ++a)
        for (int b = 0; b < FontBake::kCount; ++b)
            out.kerning[size_t(a * FontBake::kCount + b)] =
                float(stbtt_GetGlyphKernAdvance(&font, index[size_t(a)], index[size_t(b)])) * scale;
    int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    // The box is in font units with y up, so its top edge, scaled, is the capital height.
    stbtt_GetCodepointBox(&font, 'H', &bx0, &by0, &bx1, &by1);
    out.capHeight = float(by1) * scale;
    out.key = fontFileKey(file);
    return true;
}

}  // namespace eng::sdl
