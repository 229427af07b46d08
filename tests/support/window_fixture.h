// Shared set-up for the window tests: an offscreen window with a renderer, pixel access in
// top-down coordinates, and the folder where screenshots are kept.
#pragma once

#include "backend/sdl/draw_list.h"
#include "backend/sdl/png.h"
#include "backend/sdl/renderer.h"
#include "backend/sdl/window.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/string_cast.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace chonk_test {

using namespace eng::sdl;

// CHONK_ARTIFACT_DIR when set, else build/<preset>/artifacts/<folder>; made if missing.
inline std::string artifactDir(const char* folder = "window") {
    const char* env = std::getenv("CHONK_ARTIFACT_DIR");
    std::filesystem::path dir =
        env && *env ? std::filesystem::path(env)
                    : std::filesystem::path(CHONK_BINARY_DIR) / "artifacts" / folder;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir.string();
}

struct Frame {
    int w = 0, h = 0;
    std::vector<uint8_t> px;  // bottom-up rows, as read back
    // Pixel at column x, row y counted from the top.
    glm::ivec4 at(int x, int y) const {
        const size_t i = (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4;
        return {px[i], px[i + 1], px[i + 2], px[i + 3]};
    }
};

inline glm::ivec3 rgb8(glm::vec4 c) { return glm::ivec3(glm::round(glm::vec3(c) * 255.0f)); }
inline int colorDistance(glm::ivec4 p, glm::ivec3 c) {
    return std::abs(p.r - c.r) + std::abs(p.g - c.g) + std::abs(p.b - c.b);
}

// Window pixel (x, y from the top) where a world point lands.
inline glm::vec2 project(const Camera& cam, glm::vec3 world) {
    const glm::vec4 clip = cam.projection * cam.view * glm::vec4(world, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * float(cam.viewportWidth),
            (0.5f - ndc.y * 0.5f) * float(cam.viewportHeight)};
}

class WindowTest : public ::testing::Test {
  protected:
    virtual WindowOptions options() const {
        WindowOptions o;
        o.offscreen = true;
        o.msaaSamples = 0;  // exact pixels at edges
        return o;
    }
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string reason;
        window = GlWindow::create(options(), &reason);
        if (!window) GTEST_SKIP() << "no window: " << reason;
        renderer = std::make_unique<GlRenderer>();
        ASSERT_TRUE(renderer->init());
    }
    void TearDown() override {
        renderer.reset();
        window.reset();
    }

    // A list with a plain camera at `eye` looking along +Z and a one-colour sky.
    DrawList scene(glm::vec3 eye = glm::vec3(0, 1, -5),
                   glm::vec4 sky = glm::vec4(0.6f, 0.8f, 1, 1)) {
        DrawList dl;
        dl.camera =
            makePerspectiveCamera(eye, glm::quat(1, 0, 0, 0), 60.0f, window->drawableWidth(),
                                  window->drawableHeight(), 0.1f, 500.0f);
        dl.environment.sky.top = sky;
        dl.environment.sky.bottom = sky;
        return dl;
    }

    Frame draw(const DrawList& dl, const std::string& png = "") {
        renderer->render(dl);
        Frame f;
        f.px = renderer->readPixels(f.w, f.h);
        if (!png.empty()) writePng(artifactDir() + "/" + png, f.w, f.h, f.px);
        return f;
    }

    std::unique_ptr<GlWindow> window;
    std::unique_ptr<GlRenderer> renderer;
};

inline MeshInstance meshAt(MeshKind kind, glm::vec3 pos, glm::vec3 scale, glm::vec4 color) {
    MeshInstance m;
    m.kind = kind;
    m.model = glm::scale(glm::translate(glm::mat4(1.0f), pos), scale);
    m.color = color;
    return m;
}

}  // namespace chonk_test
