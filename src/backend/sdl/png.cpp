#include "backend/sdl/png.h"

#include "backend/sdl/renderer.h"

#include <stb_image_write.h>

namespace eng::sdl {

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4)
        return false;
    // The flag is global to stb; set it on every call so other writers can't change our rows.
    stbi_flip_vertically_on_write(1);
    const int ok = stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4);
    stbi_flip_vertically_on_write(0);
    return ok != 0;
}

bool saveScreenshot(GlRenderer& renderer, const std::string& path) {
    int w = 0, h = 0;
    const std::vector<uint8_t> px = renderer.readPixels(w, h);
    return writePng(path, w, h, px);
}

}  // namespace eng::sdl
