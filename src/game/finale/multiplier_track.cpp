/*
 * Builds a row of labelled platforms and lights each one when the flying character enters its
 * trigger. At start a manager with BuildAtLoad counts the platforms, clones the prefab, and gives
 * each clone its label and gradient colour. It then clears the applied property blocks, except
 * where SetOnStart is set. The colour stays stored in the platform's SetColor, so the trigger
 * handler only has to call Set again to show it.
 */
#include "game/finale/multiplier_track.h"

#include "platform/core/engine.h"
#include "platform/physics/physics.h"

#include <cstdio>

namespace chonk {

// ---- SetColor ---------------------------------------------------------------------------------

void SetColor::Describe(eng::FieldList<SetColor>& f) {
    f.add("ren", &SetColor::ren)
        .add("color", &SetColor::color)
        .add("propertyColor", &SetColor::propertyColor)
        .add("propertyTexture", &SetColor::propertyTexture)
        .add("changeTexture", &SetColor::changeTexture)
        .add("MatIndex", &SetColor::MatIndex)
        .add("texture", &SetColor::texture)
        .add("SetOnStart", &SetColor::SetOnStart)
        .method("Set", &SetColor::Set);
}

void SetColor::Awake() {
    // The property names are settled before Set runs, because Set uses them as the keys of the
    // block.
    if (propertyColor.empty()) propertyColor = "_Color";
    if (propertyTexture.empty()) propertyTexture = "_MainTex";
    if (SetOnStart) Set();
}

void SetColor::Set() {
    eng::Renderer* r = ren.get();
    if (!r) return;
    // Starting from an empty block means nothing from an earlier Set is carried over, for example
    // a texture applied before changeTexture was switched off.
    eng::MaterialPropertyBlock block;
    block.setColor(propertyColor, color);
    if (changeTexture) block.setTexture(propertyTexture, texture);
    r->setPropertyBlock(block, MatIndex);
}

void SetColor::Clear() {
    if (eng::Renderer* r = ren.get()) r->setPropertyBlock(eng::MaterialPropertyBlock{}, MatIndex);
}

void SetColor::GetColor() {
    eng::Renderer* r = ren.get();
    if (!r) return;
    const auto& materials = r->sharedMaterials();
    // MatIndex is designer data, so a slot that is out of range or has no material leaves the
    // color field as it was.
    if (MatIndex < 0 || MatIndex >= static_cast<int>(materials.size()) || !materials[MatIndex])
        return;
    color = materials[MatIndex]->properties.getColor(propertyColor, color);
}

void SetColor::Reset() {
    ren = eng::Ref<eng::Renderer>(object().getComponent<eng::Renderer>());
    color = eng::Color(1, 1, 1, 1);
}

// ---- MutiplierPlatform ------------------------------------------------------------------------

void MutiplierPlatform::Describe(eng::FieldList<MutiplierPlatform>& f) {
    f.add("MaterialManager", &MutiplierPlatform::MaterialManager)
        .add("_Text", &MutiplierPlatform::Text_);
}

std::string MutiplierPlatform::LabelText(float value) {
    char buf[32];
    // One decimal hides the rounding of single precision: the third platform's 3 × 0.2f is not
    // exactly 0.6 but still prints as "X  0.6".
    std::snprintf(buf, sizeof buf, "X  %.1f", static_cast<double>(value));
    return buf;
}

void MutiplierPlatform::SetText(float value) {
    if (eng::TextMesh* text = Text_.get()) text->text = LabelText(value);
}

void MutiplierPlatform::OnTriggerEnter(eng::Collider& other) {
    // Other colliders are ignored. Nothing here handles leaving the trigger, so a platform stays
    // lit after the character has passed.
    if (!other.object().compareTag(kFlyingTag)) return;
    if (SetColor* colour = MaterialManager.get()) colour->Set();
}

// ---- MultiplierManager ------------------------------------------------------------------------

void MultiplierManager::Describe(eng::FieldList<MultiplierManager>& f) {
    f.add("_MultiplierPrefab", &MultiplierManager::MultiplierPrefab_)
        .add("_StartingMultiplier", &MultiplierManager::StartingMultiplier_)
        .add("_MaxPunchStrength", &MultiplierManager::MaxPunchStrength_)
        .range(0, 100)
        .add("_PrefabCount", &MultiplierManager::PrefabCount_)
        .range(0, 500)
        .add("_GradientColor", &MultiplierManager::GradientColor_)
        .add("BuildAtLoad", &MultiplierManager::BuildAtLoad)
        .method("SetupMultiplier", &MultiplierManager::SetupMultiplier);
}

int MultiplierManager::PlatformCount(float strength, float* remainder) {
    int count = 0;
    // volatile keeps every subtraction in single precision, as the track has always counted.
    volatile float left = strength;
    if (left > 0) {
        // A strength of 0.5 goes to about 0.3, 0.1 and -0.1, which makes 3 platforms and a
        // remainder near -0.1. Replacing the loop with a division would change the track: 1 gives
        // 6 here, because five subtractions leave a tiny positive rest. Zero or negative strength
        // gives no platforms and comes back unchanged as the remainder.
        while (left > 0) {
            left = left - kStep;
            ++count;
        }
    }
    if (remainder) *remainder = left;
    return count;
}

void MultiplierManager::SetupMultiplier() {
    PrefabCount_ = 0;
    if (eng::Transform* start = StartingMultiplier_.get())
        transform().setPosition(start->position());
    // The strength goes in by value and is then overwritten by its own remainder, which is zero or
    // less. That is what makes a repeated call count no platforms until a new strength is set.
    PrefabCount_ = PlatformCount(MaxPunchStrength_, &MaxPunchStrength_);
    MutiplierPlatform* prefab = MultiplierPrefab_.get();
    if (!prefab) return;
    for (int j = 0; j < PrefabCount_; ++j) {
        MutiplierPlatform& platform = engine().instantiate(*prefab, &transform());
        platform.transform().setLocalPosition(eng::Vec3(0, 0, kSpacing * static_cast<float>(j)));
        platform.SetText(static_cast<float>(j + 1) * kStep);
        if (SetColor* colour = platform.MaterialManager.get()) {
            // Dividing by the count keeps the position below 1: with 10 platforms the last one
            // samples the gradient at 0.9.
            colour->color =
                GradientColor_.evaluate(static_cast<float>(j) / static_cast<float>(PrefabCount_));
            colour->Set();
        }
    }
}

std::vector<MutiplierPlatform*> MultiplierManager::Platforms() const {
    std::vector<MutiplierPlatform*> out;
    // Children without a platform component are skipped, so other objects may sit under the
    // manager.
    for (eng::Transform* child : transform().children())
        if (auto* p = child->object().getComponent<MutiplierPlatform>()) out.push_back(p);
    return out;
}

void MultiplierManager::Start() {
    if (!BuildAtLoad) return;
    SetupMultiplier();
    // A stored track keeps its colours but not the blocks applied while it was built.
    for (MutiplierPlatform* p : Platforms())
        if (SetColor* colour = p->MaterialManager.get(); colour && !colour->SetOnStart)
            colour->Clear();
}

}  // namespace chonk
