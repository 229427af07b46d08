/*
 * Dresses a level with one of several looks: a sky ramp baked from a gradient, matching fog and,
 * on devices with enough memory, a model around the track. Start picks the look from the level
 * number, or a caller uses either Set; both go through ApplySky. The placed model is kept in o,
 * which lets the gradient Set hide it and OnDisable destroy it. SizeAdjust is separate and only
 * scales its own element.
 */
#include "game/device/multi_env.h"

#include "game/device/vibration_requests.h"
#include "game/state/game_data.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"

namespace chonk {

namespace {
constexpr int kRampWidth = 128;
constexpr int kRampHeight = 2;
}  // namespace

// Strictly above: a figure of 2.0 gives 20 and is refused, 2.1 gives 21 and passes.
bool MultiEnv::HasRoomForMore() const { return Vibration::MemoryTenths(engine()) > 20; }

void MultiEnv::Start() {
    // An empty list must stop here, as the remainder below would divide by zero. With 5 skies,
    // level 7 gets look 2.
    if (!CanAutoSet || skys.empty()) return;
    Set(GameData::VisibleCoreLevelNo(engine()) % static_cast<int>(skys.size()));
}

eng::TextureRef MultiEnv::CreateRampTexture(const eng::Gradient& g) {
    eng::TextureRef t = render().createTexture(kRampWidth, kRampHeight, "SkyRamp");
    for (int x = 0; x < kRampWidth; ++x) {
        // The last column samples 127 / 128, so the gradient's very end is not reached.
        const eng::Color c = g.evaluate(static_cast<float>(x) / kRampWidth);
        for (int y = 0; y < kRampHeight; ++y) t->setPixel(x, y, c);
    }
    t->apply();
    return t;
}

eng::TextureRef MultiEnv::CreateRampTexture(int index) {
    return CreateRampTexture(skys[static_cast<size_t>(index)]);
}

void MultiEnv::ApplySky(const eng::Gradient& g, eng::TextureRef ramp) {
    eng::RenderSettings& settings = render().settings();
    settings.fog.enabled = HasRoomForMore();
    settings.fog.start = FogArea.x;
    settings.fog.end = FogArea.y;
    // Without a material the ramp is dropped, but the fog still changes.
    if (SkyMat) {
        SkyMat->properties.setTexture("_RampTex", std::move(ramp));
        settings.skybox = SkyMat;
    }
    settings.fog.color = g.evaluate(0.45f);
}

void MultiEnv::Set(int index) {
    if (index < 0 || index >= static_cast<int>(skys.size())) {
        log().write("MultiEnv: no sky " + std::to_string(index) + " of " +
                    std::to_string(skys.size()));
        return;
    }
    ApplySky(skys[static_cast<size_t>(index)], CreateRampTexture(index));
    if (!CanAutoSet) {
        log().write("Sky Index: " + std::to_string(index));
        if (eng::Object* sun = Sun.get()) sun->setActive(index == 3);
        if (eng::Object* sparkle = Sparkle.get()) sparkle->setActive(index == 0);
    }
    // Environments may be shorter than skys; a look past its end has a sky but no model.
    if (!HasRoomForMore() || index >= static_cast<int>(Environments.size())) return;
    const EnvironmnetData& data = Environments[static_cast<size_t>(index)];
    if (eng::Object* env = data.env.get())
        o = &engine().instantiate(*env, data.position, eng::Quat(1, 0, 0, 0));
}

void MultiEnv::Set(const eng::Gradient& color, bool disableEnvironment) {
    ApplySky(color, CreateRampTexture(color));
    if (disableEnvironment && !Environments.empty())
        if (eng::Object* placed = o.get()) placed->setActive(false);
}

void MultiEnv::OnDisable() {
    if (eng::Object* placed = o.get()) engine().destroyImmediate(*placed);
    o.reset();
}

void MultiEnv::Describe(eng::FieldList<MultiEnv>& f) {
    f.add("SkyMat", &MultiEnv::SkyMat)
        .add("skys", &MultiEnv::skys)
        .add("Environments", &MultiEnv::Environments)
        .add("CanAutoSet", &MultiEnv::CanAutoSet)
        .add("Sun", &MultiEnv::Sun)
        .add("Sparkle", &MultiEnv::Sparkle)
        .add("EnvironmentPosition", &MultiEnv::EnvironmentPosition)
        .add("FogArea", &MultiEnv::FogArea)
        .add("o", &MultiEnv::o);
}

void SizeAdjust::Setup() {
    const int width = render().screenWidth();
    // With maxWidth 1080, a 2160 pixel wide screen gives 0.5 and a 540 pixel one gives 2. A zero
    // on either side leaves the scale alone.
    if (width > 0 && maxWidth > 0) {
        const float s = static_cast<float>(maxWidth) / static_cast<float>(width);
        transform().setLocalScale(eng::Vec3(s, s, s));
    }
    log().write(std::to_string(render().nativeWidth()));
}

}  // namespace chonk
