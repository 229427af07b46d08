// Cameras: the main camera the scene is seen through, its projection between the world and the
// screen, and the module that makes it follow the live virtual camera.
//
// A camera looks along its transform's +Z (left-handed: +X right, +Y up) with a vertical field
// of view; the aspect ratio is the screen's (the engine's screen, which pointer input sets: 1080 x
// 1920 by default). Screen points are pixels with the origin at the top-left corner, +y down, like
// the input.
#pragma once

#include "platform/core/fields.h"
#include "platform/base/math.h"
#include "platform/core/module.h"
#include "platform/base/ref.h"
#include "platform/core/scene.h"

#include <cstdint>
#include <vector>

namespace eng {

class Engine;
class VirtualCamera;

struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};  // unit length
    Vec3 point(float distance) const { return origin + direction * distance; }
};

// Data: "fieldOfView" (vertical degrees), "nearClipPlane", "farClipPlane", "isMain".
class Camera : public Component {
    ENG_COMPONENT(Camera)
  public:
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    // Candidate for the main camera (as is any camera tagged "MainCamera").
    bool isMain = true;

    // The engine's main camera: the first enabled, active main candidate; nullptr if none.
    static Camera* main(const Engine& engine);

    Vec2 pixelSize() const;  // the screen in pixels
    float aspect() const { return pixelSize().x / pixelSize().y; }

    // World point -> (x, y) screen pixels (+y down) and z = depth along the view direction in
    // world units. A point behind the camera has z < 0 (its x, y are mirrored, as in the usual
    // projection): check z before using the position.
    Vec3 worldToScreenPoint(const Vec3& world) const;
    // (x, y) screen pixels and z = depth -> world point.
    Vec3 screenToWorldPoint(const Vec3& screen) const;
    // The ray from the near plane through a screen pixel.
    Ray screenPointToRay(const Vec2& pixels) const;

    // For renderers: world -> camera space (left-handed, +Z forward, scale ignored), and camera
    // space -> OpenGL clip space (depth -1..1) with the screen's aspect.
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(FieldList<Camera>& f) {
        f.add("fieldOfView", &Camera::fieldOfView)
            .add("nearClipPlane", &Camera::nearClipPlane)
            .add("farClipPlane", &Camera::farClipPlane)
            .add("isMain", &Camera::isMain);
    }
};

// Keeps the camera lists; after LateUpdate the main camera takes the live virtual camera's
// world pose and lens, then the view is handed to the render model (RenderWorld::camera()).
class Cameras : public Module {
  public:
    explicit Cameras(Engine& engine) : engine_(engine) {}

    Camera* main() const;
    // The active, enabled virtual camera of highest priority (latest enabled among equals).
    VirtualCamera* liveVirtualCamera() const;
    // Applies the live virtual camera to the main camera now (also done every frame).
    void update();

    void afterLateUpdate(double) override { update(); }

    // Registration (the components call these when enabled and disabled).
    void add(Camera& c);
    void remove(Camera& c);
    void add(VirtualCamera& v);
    void remove(VirtualCamera& v);
    uint64_t nextActivation() { return ++activations_; }

  private:
    Engine& engine_;
    std::vector<Ref<Camera>> cameras_;
    std::vector<Ref<VirtualCamera>> virtuals_;
    uint64_t activations_ = 0;
};

void registerCameraTypes(TypeRegistry& registry);

}  // namespace eng
