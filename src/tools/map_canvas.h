// A small RGBA picture in memory for the level maps: filled rectangles and discs, thick lines,
// text in DejaVu Sans (stb_truetype), written as a PNG (stb_image_write). Colours blend by
// their alpha; everything outside the picture is clipped.
#pragma once

#include "platform/base/math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace chonktools {

class MapCanvas {
  public:
    MapCanvas(int width, int height, const eng::Color& background);

    int width() const { return width_; }
    int height() const { return height_; }

    void fillRect(float x0, float y0, float x1, float y1, const eng::Color& c);
    void strokeRect(float x0, float y0, float x1, float y1, const eng::Color& c, float w = 1);
    void fillDisc(float cx, float cy, float r, const eng::Color& c);
    void line(float x0, float y0, float x1, float y1, const eng::Color& c, float w = 1);
    // Text with its top-left corner at (x, y), `px` pixels high; returns its width in pixels.
    float text(float x, float y, const std::string& s, float px, const eng::Color& c);
    float textWidth(const std::string& s, float px) const;

    // Loads the font; false with a reason when the file cannot be read.
    bool loadFont(const std::string& ttfFile, std::string& error);
    bool writePng(const std::string& file, std::string& error) const;

    eng::Color pixel(int x, int y) const;

  private:
    void blend(int x, int y, const eng::Color& c, float coverage = 1);
    int width_, height_;
    std::vector<float> rgb_;  // 3 floats a pixel, 0..1
    std::vector<unsigned char> font_;
    struct FontInfo;
    std::shared_ptr<FontInfo> info_;
};

// Where the default font lives (fonts-dejavu-core).
inline constexpr const char* kMapFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace chonktools
