#include "backend/sdl/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace eng::sdl {

struct Font::Info {
    stbtt_fontinfo font;
};

namespace {
constexpr int kFirst = 32;
constexpr int kLast = 126;
constexpr int kPadding = 10;  // texels of distance around each glyph
constexpr int kAtlasWidth = 1024;
}  // namespace

Font::Font() = default;
Font::~Font() { delete info_; }

bool Font::load(const std::string& path) {
    loaded_ = false;
    glyphs_.clear();
    atlas_.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (data_.size() < 12) return false;
    if (!info_) info_ = new Info();
    const int offset = stbtt_GetFontOffsetForIndex(data_.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info_->font, data_.data(), offset)) return false;
    scale_ = stbtt_ScaleForPixelHeight(&info_->font, kBakeHeight);

    // Bake each glyph's distance field, then shelf-pack them into one atlas.
    struct Baked {
        unsigned char* pixels = nullptr;
        int w = 0, h = 0, xoff = 0, yoff = 0;
    };
    std::vector<Baked> baked(kLast - kFirst + 1);
    glyphs_.resize(baked.size());
    int x = 0, y = 0, rowH = 0;
    for (int c = kFirst; c <= kLast; ++c) {
        Baked& b = baked[c - kFirst];
        Glyph& g = glyphs_[c - kFirst];
        g.index = stbtt_FindGlyphIndex(&info_->font, c);
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&info_->font, g.index, &adv, &lsb);
        g.advance = float(adv) * scale_;
        b.pixels = stbtt_GetGlyphSDF(&info_->font, scale_, g.index, kPadding,
                                     static_cast<unsigned char>(kEdgeValue * 255.0f + 0.5f),
                                     kValuePerPixel * 255.0f, &b.w, &b.h, &b.xoff, &b.yoff);
        if (!b.pixels) continue;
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
    atlasW_ = kAtlasWidth;
    atlasH_ = 64;
    while (atlasH_ < y + rowH) atlasH_ *= 2;
    atlas_.assign(size_t(atlasW_) * size_t(atlasH_), 0);
    for (size_t i = 0; i < baked.size(); ++i) {
        const Baked& b = baked[i];
        if (!b.pixels) continue;
        const Glyph& g = glyphs_[i];
        for (int row = 0; row < b.h; ++row)
            std::copy_n(
                b.pixels + row * b.w, b.w,
                atlas_.begin() + (size_t(g.y0) + size_t(row)) * size_t(atlasW_) + size_t(g.x0));
        stbtt_FreeSDF(b.pixels, nullptr);
    }
    int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    stbtt_GetCodepointBox(&info_->font, 'H', &bx0, &by0, &bx1, &by1);
    capHeight_ = float(by1) * scale_;
    loaded_ = true;
    return true;
}

const Font::Glyph& Font::glyph(char c) const {
    int code = static_cast<unsigned char>(c);
    if (c == '\t') code = ' ';
    if (code < kFirst || code > kLast) code = '?';
    return glyphs_[size_t(code - kFirst)];
}

float Font::kern(char a, char b) const {
    return float(stbtt_GetGlyphKernAdvance(&info_->font, glyph(a).index, glyph(b).index)) * scale_;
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
        const Glyph& g = glyph(c);
        if (g.x1 > g.x0) {
            GlyphQuad q;
            q.x0 = x + (pen + g.xoff) * k;
            q.y0 = baselineY + g.yoff * k;
            q.x1 = q.x0 + (g.x1 - g.x0) * k;
            q.y1 = q.y0 + (g.y1 - g.y0) * k;
            q.u0 = g.x0 / float(atlasW_);
            q.v0 = g.y0 / float(atlasH_);
            q.u1 = g.x1 / float(atlasW_);
            q.v1 = g.y1 / float(atlasH_);
            out.push_back(q);
        }
        pen += g.advance;
        prev = c;
    }
}

}  // namespace eng::sdl
