// Screenshots for the headless runner: an offscreen GL window the size of the game's screen
// draws the same frame the windowed game would, and writes it as a PNG.
#include "app/screenshot.h"

#include "app/game_app.h"
#include "platform/ui/input.h"

#include "backend/bridge/frame_builder.h"
#include "backend/sdl/png.h"
#include "backend/sdl/renderer.h"
#include "backend/sdl/window.h"

#include <cstdlib>

namespace chonkapp {

namespace {

class GlScreenshooter : public Screenshooter {
  public:
    GlScreenshooter(GameApp& app, std::unique_ptr<eng::sdl::GlWindow> window,
                    std::unique_ptr<eng::sdl::GlRenderer> renderer)
        : app_(app),
          window_(std::move(window)),
          renderer_(std::move(renderer)),
          builder_(std::make_unique<FrameBuilder>(renderer_.get())) {}
    ~GlScreenshooter() override {
        builder_.reset();  // frees its textures while the context lives
        renderer_.reset();
        window_.reset();
    }

    bool capture(const std::string& file, std::string& error) override {
        const int w = window_->drawableWidth(), h = window_->drawableHeight();
        builder_->build(app_.engine(), w, h, list_);
        renderer_->render(list_);
        int pw = 0, ph = 0;
        std::vector<uint8_t> px = renderer_->readPixels(pw, ph);
        // The picture is the screen: opaque, whatever the blending left in the alpha channel.
        for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
        if (!eng::sdl::writePng(file, pw, ph, px)) {
            error = "cannot write " + file;
            return false;
        }
        return true;
    }

  private:
    GameApp& app_;
    std::unique_ptr<eng::sdl::GlWindow> window_;
    std::unique_ptr<eng::sdl::GlRenderer> renderer_;
    std::unique_ptr<FrameBuilder> builder_;
    eng::sdl::DrawList list_;
};

}  // namespace

std::unique_ptr<Screenshooter> Screenshooter::create(GameApp& app, std::string& error) {
    const eng::Input& input = app.engine().get<eng::Input>();
    eng::sdl::WindowOptions o;
    o.title = "Chonk Run (screenshot)";
    o.width = input.screenWidth();
    o.height = input.screenHeight();
    o.resizable = false;
    o.vsync = false;
    o.offscreen = true;  // never a window on the desktop, display or not
    // No multisampling: Mesa keeps the multisampled buffers of a destroyed offscreen context
    // to the end of the run, which leak checkers report.
    o.msaaSamples = 0;
    std::string reason;
    auto window = eng::sdl::GlWindow::create(o, &reason);
    if (!window) {
        error = "no offscreen GL context: " + reason;
        return nullptr;
    }
    if (window->drawableWidth() != o.width || window->drawableHeight() != o.height) {
        error = "offscreen surface is " + std::to_string(window->drawableWidth()) + " x " +
                std::to_string(window->drawableHeight()) + ", not the game's " +
                std::to_string(o.width) + " x " + std::to_string(o.height);
        return nullptr;
    }
    auto renderer = std::make_unique<eng::sdl::GlRenderer>();
    if (!renderer->init()) {
        error = "the GL context cannot run the renderer";
        return nullptr;
    }
    return std::make_unique<GlScreenshooter>(app, std::move(window), std::move(renderer));
}

}  // namespace chonkapp
