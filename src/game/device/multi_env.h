// MultiEnv: each level's sky and surroundings.
//
// Set(index) writes a 128 x 2 colour ramp from the sky gradient skys[index] into the sky
// material's "_RampTex" (the scene's sky shows it, bottom of the screen to the top), matches the
// fog colour to the gradient at 0.45, and on devices above 2 GB (the advert layer's memory
// figure, Vibration::MemoryFigure) turns the fog on and places the look's environment model
// around the track. At start the look follows the level number (VisibleCoreLevelNo mod the
// number of skies), so the looks rotate as the player advances.
//
// SizeAdjust scales an interface element by maxWidth over the screen's width in pixels.
#pragma once

#include "platform/core/fields.h"
#include "platform/base/curve.h"
#include "platform/render/render.h"

#include <cstdint>
#include <string>
#include <vector>

namespace chonk {

enum class EnvironmentType : int32_t {
    Water = 0,
    Disco = 1,
    Skylines = 2,
    Japanese = 3,
    FrenchGarden = 4
};

class MultiEnv : public eng::Component {
    ENG_COMPONENT(MultiEnv)
  public:
    // One environment model and where it goes. Data: {"env": template, "position": [x, y, z]}.
    struct EnvironmnetData {
        eng::Ref<eng::Object> env;
        eng::Vec3 position{0, 0, 0};

        static void Describe(eng::RecordFields<EnvironmnetData>& f) {
            f.add("env", &EnvironmnetData::env)
                .add("position", &EnvironmnetData::position)
                .describedAs("{\"env\": an object template, \"position\": [x, y, z]}");
        }
    };

    eng::MaterialRef SkyMat;                    // designer: the sky material (made the scene's sky)
    std::vector<eng::Gradient> skys;            // designer: the looks, at least one
    std::vector<EnvironmnetData> Environments;  // designer: by the index of skys; may be empty
    bool CanAutoSet = true;                     // choose the look from the level number at start
    eng::Ref<eng::Object> Sun;                  // shown only with look 3 when set by hand
    eng::Ref<eng::Object> Sparkle;              // shown only with look 0 when set by hand
    eng::Vec3 EnvironmentPosition{0, 0, 0};     // not used by the operations
    // The scene's linear fog, start and end distances from the camera (the scene's settings).
    eng::Vec2 FogArea{30, 150};
    eng::Ref<eng::Object> o;  // the environment model placed by the last Set

    // Applies look `index` (0 <= index < skys.size(); any other index is logged and ignored).
    void Set(int index);
    // A look from a caller's gradient; with disableEnvironment the placed model is hidden.
    void Set(const eng::Gradient& color, bool disableEnvironment);
    // A new 128 x 2 texture: column x holds the gradient at x / 128, in both rows.
    eng::TextureRef CreateRampTexture(int index);
    eng::TextureRef CreateRampTexture(const eng::Gradient& g);

    void Start() override;
    void OnDisable() override;
    static void Describe(eng::FieldList<MultiEnv>& f);

  private:
    // Steps shared by both Sets: fog, ramp, fog colour.
    void ApplySky(const eng::Gradient& g, eng::TextureRef ramp);
    bool HasRoomForMore() const;  // the device memory figure is above 2.0
};

// Scales its element uniformly to maxWidth / the screen's width in pixels.
// No scene or level places one today; it stays as one of the game's components, ready for a
// designer to place.
class SizeAdjust : public eng::Component {
    ENG_COMPONENT(SizeAdjust)
  public:
    int32_t maxWidth = 1080;  // designer

    // The scale, then one log line with the width of the screen's resolution. The ratio is
    // fractional: a whole-number division would make the element vanish (scale 0) on every
    // screen wider than maxWidth.
    void Setup();
    void Start() override { Setup(); }
    static void Describe(eng::FieldList<SizeAdjust>& f) {
        f.add("maxWidth", &SizeAdjust::maxWidth).method("Setup", &SizeAdjust::Setup);
    }
};

}  // namespace chonk
