/*
 * Registers a virtual camera with Cameras while it is enabled, taking a fresh activation number
 * before each add so that ties of priority go to the latest enabled.
 */
#include "platform/render/virtual_camera.h"

#include "platform/render/camera.h"
#include "platform/core/engine.h"

namespace eng {

bool VirtualCamera::isLive() const {
    const Cameras* cams = engine().find<Cameras>();
    return cams && cams->liveVirtualCamera() == this;
}

void VirtualCamera::OnEnable() {
    if (Cameras* cams = engine().find<Cameras>()) {
        activation_ = cams->nextActivation();
        cams->add(*this);
    }
}

void VirtualCamera::OnDisable() {
    if (Cameras* cams = engine().find<Cameras>()) cams->remove(*this);
}

}  // namespace eng
