// PNG output of rendered frames (screenshots, test artifacts).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng::sdl {

class GlRenderer;

// Writes RGBA8 pixels whose rows are bottom-up (as glReadPixels gives them) to a PNG file,
// top row first. False when the size doesn't match or the file can't be written.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

// Reads back the renderer's last frame and writes it as a PNG.
bool saveScreenshot(GlRenderer& renderer, const std::string& path);

}  // namespace eng::sdl
