// NOTE for the finale prefabs (scripts/gen_finale_data.py): the track joins a finale as one
// child entry pointing it at the finale's start point, e.g.
//   {"name": "MultiplierTrack", "prefab": "prefabs/finale/multiplier_track",
//    "components": [{"type": "MultiplierManager", "_StartingMultiplier": "MultiplierStart"}]}
// It builds its 31 platforms (strength 6) when the level starts; the platforms' triggers light
// for colliders tagged "FlyingCharacter", so the finish character's collider needs that tag.
//
// The multiplier track: a row of platforms along the finish character's flight path, labelled
// "X  0.2", "X  0.4", ... and coloured from a gradient. A platform shows its colour once the
// launched character (tagged "FlyingCharacter") passes through its trigger volume, so the lit
// stretch shows how far the character flew.
//
// MultiplierManager::SetupMultiplier builds the track: it counts platforms by taking 0.2 off
// _MaxPunchStrength in single precision while it stays above 0 (so 1 -> 6, 2 -> 10, 3 -> 15,
// 4 -> 20, 5 -> 26 platforms), then clones _MultiplierPrefab that many times, 7.5 units apart
// along the manager's local Z, platform j labelled (j + 1) × 0.2 and coloured at j / count.
// A track built while designing a level keeps only what is stored with it: the colours, not
// the applied property blocks. With BuildAtLoad the level's clone builds its own track at start
// the same way and then drops the blocks, so it looks exactly like a stored one.
//
// SetColor puts a colour (and optionally a texture) on one material slot of a renderer through
// a per-renderer property block; the shared material is never changed.
#pragma once

#include "platform/base/curve.h"
#include "platform/core/fields.h"
#include "platform/base/math.h"
#include "platform/render/render.h"

#include <string>
#include <vector>

namespace chonk {

class SetColor : public eng::Component {
    ENG_COMPONENT(SetColor)
  public:
    // ---- data, in design order ----
    eng::Ref<eng::Renderer> ren;               // designer: the renderer to colour
    eng::Color color{1, 1, 1, 1};              // designer: the colour to apply
    std::string propertyColor = "_Color";      // designer: shader colour property
    std::string propertyTexture = "_MainTex";  // designer: shader texture property
    bool changeTexture = false;                // designer: also apply `texture`
    int MatIndex = 0;                          // designer: material slot of `ren`
    eng::TextureRef texture;                   // designer
    bool SetOnStart = false;                   // designer: apply at creation

    // A fresh property block with `color` (and `texture`) applied to slot MatIndex of `ren`.
    void Set();
    // Design time: reads the colour back from the renderer's shared material into `color`.
    void GetColor();
    // Design time: `ren` = this object's renderer, `color` = white.
    void Reset();
    // Drops the block on slot MatIndex: the material's own look again (what a stored level
    // shows before Set runs).
    void Clear();

    void Awake() override;  // empty property names fall back to the defaults; SetOnStart

    static void Describe(eng::FieldList<SetColor>& f);
};

class MutiplierPlatform : public eng::Component {
    ENG_COMPONENT(MutiplierPlatform)
  public:
    static constexpr const char* kFlyingTag = "FlyingCharacter";

    eng::Ref<SetColor> MaterialManager;  // designer: the platform's colouring
    eng::Ref<eng::TextMesh> Text_;       // designer: the 3D label ("_Text" in data)

    // "X  " + value with one decimal: SetText(0.2f) shows "X  0.2".
    void SetText(float value);
    static std::string LabelText(float value);

    void OnTriggerEnter(eng::Collider& other) override;  // lights for the flying character only

    static void Describe(eng::FieldList<MutiplierPlatform>& f);
};

class MultiplierManager : public eng::Component {
    ENG_COMPONENT(MultiplierManager)
  public:
    static constexpr float kStep = 0.2f;     // punch strength per platform
    static constexpr float kSpacing = 7.5f;  // units between platforms along local Z

    // ---- data, in design order ----
    eng::Ref<MutiplierPlatform> MultiplierPrefab_;  // designer: the platform template
    eng::Ref<eng::Transform> StartingMultiplier_;   // designer: where the track starts
    float MaxPunchStrength_ = 0;   // designer: how much track to build, in steps of 0.2
    int PrefabCount_ = 0;          // platforms built by the last SetupMultiplier
    eng::Gradient GradientColor_;  // designer: platform colours over 0..1
    bool BuildAtLoad = false;      // designer: build the track when the level starts

    // The number of platforms a strength gives (the single-precision subtraction rule), and
    // the remainder it leaves (<= 0).
    static int PlatformCount(float strength, float* remainder = nullptr);

    // Builds the track (see the top of this file). A second call without a new strength builds
    // nothing more, and never removes platforms already built.
    void SetupMultiplier();
    // The platforms under the manager, in track order.
    std::vector<MutiplierPlatform*> Platforms() const;

    void Start() override;

    static void Describe(eng::FieldList<MultiplierManager>& f);
};

}  // namespace chonk
