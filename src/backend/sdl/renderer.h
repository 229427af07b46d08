// GlRenderer: draws a DrawList with OpenGL 3.3 core / OpenGL ES 3.0.
//
// Needs a current GL context (GlWindow makes one). Meshes are instanced: one draw call per
// mesh kind, texture and light state for the opaque ones, and one per run of equal state for
// the sorted transparent ones, so a full level of ~1500 objects takes a few dozen calls.
// Characters take one call each, particles one, 3D labels one, the interface one per change of
// image texture or of mask (stencil) state. Meshes, characters, particles and labels wholly outside
// the camera's view (or past the distance where fog hides everything) are left out on the CPU (see
// culling.h), and round meshes that cover few pixels are drawn with fewer sides (MeshDetail in
// geometry.h).
#pragma once

#include "backend/sdl/draw_list.h"
#include "backend/sdl/font.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace eng::sdl {

// What the last render() handed to the driver and what it left out as out of view.
struct RenderStats {
    int meshesDrawn = 0, meshesCulled = 0;  // mesh instances (blob shadows not counted)
    int charactersDrawn = 0, charactersCulled = 0;
    int particlesDrawn = 0, particlesCulled = 0;
    int labelsDrawn = 0, labelsCulled = 0;
};

class GlRenderer {
  public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Compiles the shaders and builds the meshes for the current context; loads the font from
    // `fontPath` (text is skipped when that fails). False when the context can't be used.
    bool init(const std::string& fontPath = Font::kDefaultPath);
    bool ready() const;

    // Draws one frame into the default framebuffer, viewport from the list's camera. At a
    // drawing size below the viewport, or with multisampling (the list's quality), the frame is
    // drawn into the renderer's own target first and then scaled (linearly) onto the viewport.
    // The default framebuffer should then have no multisampling of its own.
    void render(const DrawList& list);
    // The size and samples the last render() drew at (the viewport's size on the direct path).
    int drawnWidth() const { return drawnW_; }
    int drawnHeight() const { return drawnH_; }
    int drawnSamples() const { return drawnSamples_; }
    // Draws, unseen, a sample frame of every kind of thing the renderer draws (meshes plain,
    // textured and see-through, characters and their shadows, particles, labels, the interface
    // with images, text, masks and the fader) at the viewport and quality of `first`, then
    // `first` itself, and waits until the driver is done. A software driver compiles its shader
    // variants on their first use, and textures are uploaded on theirs: calling this at start-up
    // with the first frame keeps that work out of the frames the player sees. Nothing shows
    // until the next render(), which clears the framebuffer.
    void warmUp(const DrawList& first);
    // Clears to a colour only: the cheapest possible frame (a baseline for measurements).
    void clear(int viewportWidth, int viewportHeight, glm::vec4 color);
    // GL draw calls issued by the last render().
    int drawCalls() const { return drawCalls_; }
    const RenderStats& stats() const { return stats_; }

    // Textures from RGBA8 pixels, row 0 at the top. Ids are > 0; 0 means failure.
    int createTexture(int width, int height, const uint8_t* rgba);
    bool updateTexture(int id, int width, int height, const uint8_t* rgba);
    void destroyTexture(int id);

    // RGBA8 pixels of the last frame's viewport, rows bottom-up (OpenGL order).
    std::vector<uint8_t> readPixels(int& width, int& height);

    const Font& font() const { return font_; }
    // Canvas-to-viewport mapping of the interface layer: pixel = offset + canvas * scale.
    static void canvasFit(int viewportWidth, int viewportHeight, float& scale, float& offsetX,
                          float& offsetY);

  private:
    struct Impl;
    // The steps of render(), in drawing order; Frame holds what they share.
    struct Frame;
    void clearFrame(const Frame& f);
    void drawSky(const Frame& f);
    void prepareInstances(const Frame& f);
    void cullCharacters(const Frame& f);
    void drawOpaqueMeshes(const Frame& f);
    void drawCharacters(const Frame& f, bool seeThrough);
    void drawShadows(const Frame& f);
    void drawTransparentMeshes(const Frame& f);
    void drawParticles(const Frame& f);
    void drawLabels(const Frame& f);
    void drawInterface(const Frame& f);
    void drawUiVertices(const glm::mat4& matrix);
    // The offscreen target of a frame that is scaled or multisampled; false when it cannot be
    // made (the frame is then drawn directly).
    bool bindTarget(int width, int height, int samples);
    void presentTarget(int viewportWidth, int viewportHeight);

    std::unique_ptr<Impl> impl_;
    Font font_;
    int drawCalls_ = 0;
    int drawnW_ = 0, drawnH_ = 0, drawnSamples_ = 0;
    RenderStats stats_;
};

}  // namespace eng::sdl
