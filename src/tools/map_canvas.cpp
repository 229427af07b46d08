/*
 * Draws in floating point and turns the picture into bytes only when it is saved. Shapes and
 * glyphs alike end in blend, which clips to the picture and mixes the new colour over what is
 * there, so later calls cover earlier ones. Text needs a successful loadFont first; without one,
 * the text methods draw nothing and return 0. writePng leaves the picture unchanged, so drawing
 * can go on after it.
 */
#include "tools/map_canvas.h"

#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

namespace chonktools {

// Defined here so that the header needs only a forward declaration and its users do not include
// stb_truetype.
struct MapCanvas::FontInfo {
    stbtt_fontinfo info{};
};

// Sizes below 1 are raised to 1, so the buffer holds at least one pixel. The background's alpha is
// ignored: the picture itself is opaque.
MapCanvas::MapCanvas(int width, int height, const eng::Color& background)
    : width_(std::max(1, width)), height_(std::max(1, height)) {
    rgb_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3);
    for (size_t i = 0; i < rgb_.size(); i += 3) {
        rgb_[i] = background.r;
        rgb_[i + 1] = background.g;
        rgb_[i + 2] = background.b;
    }
}

void MapCanvas::blend(int x, int y, const eng::Color& c, float coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Coverage scales the colour's own alpha: alpha 0.5 at coverage 0.5 moves the pixel a quarter
    // of the way, from 0.2 to 0.4 for a colour of 1.
    const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    float* p =
        &rgb_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 3];
    p[0] += (c.r - p[0]) * a;
    p[1] += (c.g - p[1]) * a;
    p[2] += (c.b - p[2]) * a;
}

eng::Color MapCanvas::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return eng::Color(0);
    const float* p =
        &rgb_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 3];
    return eng::Color(p[0], p[1], p[2], 1);
}

// Corners may come in either order. A pixel touched only in part is filled whole: x from 2.3 to
// 4.0 fills columns 2 and 3. The bounds are clipped first, so the loops stay inside the picture.
void MapCanvas::fillRect(float x0, float y0, float x1, float y1, const eng::Color& c) {
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
    const int ix1 = std::min(width_ - 1, static_cast<int>(std::ceil(x1)) - 1);
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    const int iy1 = std::min(height_ - 1, static_cast<int>(std::ceil(y1)) - 1);
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) blend(x, y, c);
}

// The side bars start below the top bar and stop above the bottom one, so a translucent colour is
// not blended twice at the corners.
void MapCanvas::strokeRect(float x0, float y0, float x1, float y1, const eng::Color& c, float w) {
    fillRect(x0, y0, x1, y0 + w, c);
    fillRect(x0, y1 - w, x1, y1, c);
    fillRect(x0, y0 + w, x0 + w, y1 - w, c);
    fillRect(x1 - w, y0 + w, x1, y1 - w, c);
}

void MapCanvas::fillDisc(float cx, float cy, float r, const eng::Color& c) {
    const int y0 = static_cast<int>(std::floor(cy - r)), y1 = static_cast<int>(std::ceil(cy + r));
    const int x0 = static_cast<int>(std::floor(cx - r)), x1 = static_cast<int>(std::ceil(cx + r));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float d =
                std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
            // Coverage falls from 1 to 0 over one pixel around the edge, measured at the pixel's
            // centre: with r = 3, a distance of 2.5 gives 1, 3 gives 0.5 and 3.5 gives 0.
            blend(x, y, c, std::clamp(r - d + 0.5f, 0.0f, 1.0f));
        }
    }
}

void MapCanvas::line(float x0, float y0, float x1, float y1, const eng::Color& c, float w) {
    // Distance to the segment, with a soft edge: smooth enough for a path of many short pieces.
    const float half = w / 2;
    // The box is one pixel wider than half the width on each side, because the soft edge reaches
    // half a pixel past it.
    const int minX = static_cast<int>(std::floor(std::min(x0, x1) - half - 1));
    const int maxX = static_cast<int>(std::ceil(std::max(x0, x1) + half + 1));
    const int minY = static_cast<int>(std::floor(std::min(y0, y1) - half - 1));
    const int maxY = static_cast<int>(std::ceil(std::max(y0, y1) + half + 1));
    const float dx = x1 - x0, dy = y1 - y0;
    const float len2 = dx * dx + dy * dy;
    for (int y = std::max(0, minY); y <= std::min(height_ - 1, maxY); ++y) {
        for (int x = std::max(0, minX); x <= std::min(width_ - 1, maxX); ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // t is the nearest point's place along the segment; clamping it to 0..1 gives round
            // ends. A segment of no length keeps t at 0, which avoids dividing by zero and draws a
            // dot.
            const float t =
                len2 > 0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.0f, 1.0f) : 0;
            const float d = std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
            const float cover = std::clamp(half - d + 0.5f, 0.0f, 1.0f);
            if (cover > 0) blend(x, y, c, cover);
        }
    }
}

bool MapCanvas::loadFont(const std::string& ttfFile, std::string& error) {
    std::ifstream in(ttfFile, std::ios::binary);
    if (!in) {
        error = "cannot read the font " + ttfFile;
        return false;
    }
    // stb_truetype keeps a pointer to these bytes and makes no copy, so font_ must stay unchanged
    // for as long as info_ is in use.
    font_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    info_ = std::make_shared<FontInfo>();
    if (font_.empty() || !stbtt_InitFont(&info_->info, font_.data(), 0)) {
        // Dropping info_ marks the font as not loaded, which text and textWidth test for.
        info_.reset();
        error = "not a font: " + ttfFile;
        return false;
    }
    return true;
}

// Adds up the same advances as text, without kerning, so a label can be measured before it is
// drawn. Each byte is looked up as one code point.
float MapCanvas::textWidth(const std::string& s, float px) const {
    if (!info_) return 0;
    const float scale = stbtt_ScaleForPixelHeight(&info_->info, px);
    float w = 0;
    for (unsigned char ch : s) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info_->info, ch, &advance, &bearing);
        w += static_cast<float>(advance) * scale;
    }
    return w;
}

float MapCanvas::text(float x, float y, const std::string& s, float px, const eng::Color& c) {
    if (!info_) return 0;
    const stbtt_fontinfo& f = info_->info;
    const float scale = stbtt_ScaleForPixelHeight(&f, px);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&f, &ascent, &descent, &gap);
    // The font places glyphs from the baseline, so the top edge y is moved down by the scaled
    // ascent.
    const float baseline = y + static_cast<float>(ascent) * scale;
    float pen = x;
    for (unsigned char ch : s) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&f, ch, &advance, &bearing);
        int w = 0, h = 0, ox = 0, oy = 0;
        unsigned char* bmp = stbtt_GetCodepointBitmap(&f, scale, scale, ch, &w, &h, &ox, &oy);
        // Only the drawing position is rounded; pen keeps its fraction, so errors do not add up.
        // Advances of 7.4 put glyphs at 0, 7 and 15.
        const int gx = static_cast<int>(std::lround(pen)) + ox;
        const int gy = static_cast<int>(std::lround(baseline)) + oy;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                if (const unsigned char v = bmp[j * w + i]) blend(gx + i, gy + j, c, v / 255.0f);
        stbtt_FreeBitmap(bmp, nullptr);
        pen += static_cast<float>(advance) * scale;
    }
    return pen - x;
}

bool MapCanvas::writePng(const std::string& file, std::string& error) const {
    std::vector<unsigned char> bytes(static_cast<size_t>(width_) * static_cast<size_t>(height_) *
                                     3);
    // Values are clamped before scaling, so none can wrap around in a byte; 0.5 becomes 128.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(std::lround(std::clamp(rgb_[i], 0.0f, 1.0f) * 255));
    stbi_flip_vertically_on_write(0);  // a shared setting of the library: rows are top-down here
    if (!stbi_write_png(file.c_str(), width_, height_, 3, bytes.data(), width_ * 3)) {
        error = "cannot write " + file;
        return false;
    }
    return true;
}

}  // namespace chonktools
