// A virtual camera: a pose (its transform) and a lens that the main camera takes over while
// this is the live one. The live virtual camera is the active, enabled one of highest priority
// (the most recently enabled among equals); each frame, after LateUpdate, the main camera
// copies its world position, rotation and lens (see Cameras in camera.h). Moving or tweening a
// virtual camera's transform therefore moves the view. There is no blending: a change of live
// camera cuts.
#pragma once

#include "platform/core/fields.h"
#include "platform/core/scene.h"

#include <cstdint>

namespace eng {

// Data: "priority", "fieldOfView" (vertical degrees), "nearClipPlane", "farClipPlane".
class VirtualCamera : public Component {
    ENG_COMPONENT(VirtualCamera)
  public:
    int priority = 10;
    // The lens.
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;

    // This is the camera the main camera follows now.
    bool isLive() const;
    // Order of enabling, for ties of priority (later wins).
    uint64_t activation() const { return activation_; }

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(FieldList<VirtualCamera>& f) {
        f.add("priority", &VirtualCamera::priority)
            .add("fieldOfView", &VirtualCamera::fieldOfView)
            .add("nearClipPlane", &VirtualCamera::nearClipPlane)
            .add("farClipPlane", &VirtualCamera::farClipPlane);
    }

  private:
    uint64_t activation_ = 0;
};

}  // namespace eng
