// FrameBuilder: one frame of the running game as the SDL backend's draw list.
//
// It reads the engine's models and never changes the game: the render model drawn between
// physics steps (RenderWorld::collect(true): meshes by name, skinned characters with their bone
// poses and blend shapes, particles, 3D text, fog and sky colours), the main camera (its own
// view and projection, moved with its anchor's body between steps, so a pixel drawn matches
// Camera::worldToScreenPoint when the viewport is the game's screen size, up to that move),
// and the interface model (Ui::collect(): images, texts, fills, pressed
// buttons, effective alpha). When the run's adverts are the windowed LocalAds, their
// full-screen overlay (countdown and close button) and the banner go on top of everything.
//
// Mapping notes:
// - The game's character shapes are 0 = belly, 1 = bottom, 2 = chest; the backend's humanoid
//   has a belly swell and a bottom swell, so belly and chest both drive the belly swell.
// - The character's material colour is its outfit: it dresses the shirt.
// - Meshes the backend lacks are built from the ones it has ("plane" from a thin box).
// - Interface canvas units (origin at the centre, +y up) become the backend's canvas units
//   (origin top-left, +y down); both fit the 1080 x 1920 reference canvas to the viewport the
//   same way, so elements stretched past the reference area still reach the screen edges.
// - The render model's quality level and rendering resolution become the draw list's quality:
//   a frame drawn smaller and scaled up, multisampling, mesh detail, and no ground shadows
//   (objects named "Shadow") on a level without shadows.
#pragma once

#include "backend/sdl/draw_list.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace eng {
class Ads;
class Engine;
class LocalAds;
class Texture2D;
struct CameraView;
struct RenderSnapshot;
namespace sdl {
class GlRenderer;
}
}  // namespace eng

namespace chonkapp {

class FrameBuilder {
  public:
    // `renderer` uploads the game's run-time textures and measures text so that labels fit
    // their boxes; without one, textures are left out and text is drawn at its own size.
    explicit FrameBuilder(eng::sdl::GlRenderer* renderer = nullptr);
    ~FrameBuilder();  // frees the uploaded textures (the renderer must still be alive)
    FrameBuilder(const FrameBuilder&) = delete;
    FrameBuilder& operator=(const FrameBuilder&) = delete;

    // Fills `out` (cleared first) with the frame of `engine` for a viewport of w x h pixels.
    void build(eng::Engine& engine, int viewportWidth, int viewportHeight, eng::sdl::DrawList& out);

    // The advert overlay and banner, drawn over `ui` (also called by build()). The banner
    // fills `bannerTop`..`bannerBottom` (backend canvas y; by default the reference canvas's
    // bottom 140 units).
    static void addAdvertLayer(const eng::LocalAds& ads, eng::sdl::UiLayer& ui,
                               float bannerTop = 1780, float bannerBottom = 1920);
    // Whether a point in backend canvas units is on the overlay's close button.
    static bool hitsAdvertClose(glm::vec2 canvasPoint);
    // Other advert services (the headless runner's scripted ones) show nothing themselves:
    // their banner and full-screen advert are drawn as the windowed ones look.
    static void addAdvertStandIns(const eng::Ads& ads, eng::sdl::UiLayer& ui, float bannerTop,
                                  float bannerBottom);
    // A viewport pixel (origin top-left) in backend canvas units.
    static glm::vec2 viewportToCanvas(glm::vec2 pixel, int viewportWidth, int viewportHeight);

  private:
    void addScene(eng::Engine& engine, eng::sdl::DrawList& out);
    void addInterface(eng::Engine& engine, eng::sdl::UiLayer& ui);
    // The interface's own layout (its safe area above the banner strip) in backend canvas
    // units of the viewport being built: backend = point * scale + offset (+y down).
    struct InterfaceFit {
        float scale = 1;
        glm::vec2 offset{0, 0};
    };
    InterfaceFit interfaceFit(eng::Engine& engine) const;
    int viewportW_ = 0, viewportH_ = 0;
    int textureFor(const std::shared_ptr<eng::Texture2D>& texture);
    void dropDeadTextures();

    struct Uploaded {
        std::weak_ptr<eng::Texture2D> texture;
        int id = 0;
        uint64_t version = 0;
    };
    eng::sdl::GlRenderer* renderer_;
    std::map<uint64_t, Uploaded> textures_;  // by the game's texture id
    uint64_t frames_ = 0;
};

// ---- mapping helpers (also used by the tests) ----------------------------------------------

// The backend mesh for a game mesh name; false for names built from pieces or unknown.
bool backendMeshKind(std::string_view mesh, eng::sdl::MeshKind& out);
// The backend's two swells (belly, bottom) from the game's blend-shape weights.
std::array<float, eng::sdl::kBlendShapeCount> backendBlendWeights(const std::vector<float>& game);
// The drawing resolution (the game's rendering resolution as the same share of a w x h
// viewport), multisampling and mesh detail of the snapshot's quality level.
eng::sdl::Quality backendQuality(const eng::RenderSnapshot& snapshot, int viewportWidth,
                                 int viewportHeight);
// A camera for the backend from the render model's view, when the scene has no main camera.
eng::sdl::Camera backendCamera(const eng::CameraView& view, int viewportWidth, int viewportHeight);

}  // namespace chonkapp
