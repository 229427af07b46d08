/*
 * Turns a camera pose into view and projection matrices, maps bones to and from their text names,
 * and builds interface items. cameraPosition undoes the view matrix that makePerspectiveCamera
 * stores. The item builders start from a default UiItem, so rotation, opacity, fill, outline and
 * mask fields keep their defaults until the caller changes them.
 */
#include "backend/sdl/draw_list.h"

#include <glm/gtc/matrix_transform.hpp>

namespace eng::sdl {

Camera makePerspectiveCamera(const glm::vec3& position, const glm::quat& rotation,
                             float fovYDegrees, int viewportWidth, int viewportHeight, float nearZ,
                             float farZ) {
    Camera c;
    c.viewportWidth = viewportWidth;
    c.viewportHeight = viewportHeight;
    // Turn first, then move: the other order would swing the position about the world origin.
    const glm::mat4 world = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation);
    c.view = glm::inverse(world);
    // The casts keep the fraction: 540 x 960 gives 0.5625, where integer division would give 0. A
    // zero height falls back to 1 instead of dividing by zero.
    const float aspect = viewportHeight > 0 ? float(viewportWidth) / float(viewportHeight) : 1.0f;
    // Left-handed: view space looks along +Z, as the world does.
    c.projection = glm::perspectiveLH_NO(glm::radians(fovYDegrees), aspect, nearZ, farZ);
    return c;
}

glm::vec3 cameraPosition(const Camera& camera) { return glm::vec3(glm::inverse(camera.view)[3]); }

namespace {
// Must stay in the order of Bone, since both lookups use the enum value as the index: "UpperArm.L"
// is 4.
constexpr const char* kBoneNames[kBoneCount] = {
    "Hips",       "Spine",      "Chest",      "Head",       "UpperArm.L", "LowerArm.L",
    "UpperArm.R", "LowerArm.R", "UpperLeg.L", "LowerLeg.L", "UpperLeg.R", "LowerLeg.R",
};
}  // namespace

const char* boneName(Bone bone) {
    const int i = int(bone);
    return i >= 0 && i < kBoneCount ? kBoneNames[i] : "";
}

int boneIndex(const std::string& name) {
    for (int i = 0; i < kBoneCount; ++i)
        if (name == kBoneNames[i]) return i;
    return -1;
}

UiItem uiRect(glm::vec2 center, glm::vec2 size, glm::vec4 color, float cornerRadius) {
    UiItem it;
    it.kind = UiKind::Rect;
    it.center = center;
    it.size = size;
    it.color = color;
    it.cornerRadius = cornerRadius;
    return it;
}

UiItem uiImage(glm::vec2 center, glm::vec2 size, int texture, glm::vec4 tint) {
    UiItem it;
    it.kind = UiKind::Image;
    it.center = center;
    it.size = size;
    it.texture = texture;
    it.color = tint;
    return it;
}

UiItem uiIcon(IconShape shape, glm::vec2 center, glm::vec2 size, glm::vec4 color) {
    UiItem it;
    it.kind = UiKind::Icon;
    it.icon = shape;
    it.center = center;
    it.size = size;
    it.color = color;
    return it;
}

// Leaves size at its default 100 x 100, so it does not measure the text.
UiItem uiText(const std::string& text, glm::vec2 center, float fontSize, glm::vec4 color,
              TextAlign align) {
    UiItem it;
    it.kind = UiKind::Text;
    it.text = text;
    it.center = center;
    it.fontSize = fontSize;
    it.color = color;
    it.align = align;
    return it;
}

}  // namespace eng::sdl
