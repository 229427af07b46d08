/*
 * Converts between world and screen space for a camera and picks which camera supplies the view.
 * An enabled Camera joins the list in Cameras and leaves it when disabled. Cameras::update() takes
 * the first eligible one, lets the winning virtual camera overwrite its pose and lens, then copies
 * the result into the RenderWorld's view. The projection methods share one convention: +z is
 * forward, and pixel y grows downward from the top.
 */
#include "platform/render/camera.h"

#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "platform/render/virtual_camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace eng {

namespace {
bool mainCandidate(const Camera& c) {
    return c.isActiveAndEnabled() && !c.object().isTemplate() &&
           (c.isMain || c.object().compareTag("MainCamera"));
}

float tanHalfFov(const Camera& c) {
    // The clamp keeps the half angle below 90 degrees, where the tangent blows up, and above zero,
    // so callers can divide by the result.
    const float fov = std::clamp(c.fieldOfView, 0.01f, 179.0f);
    return std::tan(fov * 0.5f * kDeg2Rad);
}
}  // namespace

// ---- camera --------------------------------------------------------------------------------
Camera* Camera::main(const Engine& engine) {
    // When the module exists its answer is final, even if null; the scan runs only without it.
    if (const Cameras* cams = engine.find<Cameras>()) return cams->main();
    for (Camera* c : engine.findObjectsOfType<Camera>())
        if (mainCandidate(*c)) return c;
    return nullptr;
}

Vec2 Camera::pixelSize() const { return engine().screenPixels(); }

Vec3 Camera::worldToScreenPoint(const Vec3& world) const {
    const Transform& t = transform();
    const Vec3 local = glm::inverse(t.rotation()) * (world - t.position());
    const Vec2 px = pixelSize();
    const float th = tanHalfFov(*this);
    float z = local.z;
    // Keeps the divisions below finite for a point level with the camera, preserving which side it
    // is on.
    if (std::fabs(z) < 1e-6f) z = z < 0 ? -1e-6f : 1e-6f;
    const float ndcX = local.x / (z * th * aspect());
    const float ndcY = local.y / (z * th);
    // Depth is returned unadjusted so screenToWorldPoint can undo this. With a 90 degree field,
    // aspect 2 and a 200x100 screen, local (2, 1, 2) gives ndc (0.5, 0.5) and pixel (150, 25). A
    // negative z means the point is behind the camera and its x and y are mirrored.
    return Vec3((ndcX + 1) * 0.5f * px.x, (1 - ndcY) * 0.5f * px.y, local.z);
}

Vec3 Camera::screenToWorldPoint(const Vec3& screen) const {
    const Vec2 px = pixelSize();
    const float th = tanHalfFov(*this);
    const float ndcX = 2 * screen.x / px.x - 1;
    const float ndcY = 1 - 2 * screen.y / px.y;
    const float d = screen.z;
    const Vec3 local(ndcX * d * th * aspect(), ndcY * d * th, d);
    return transform().position() + transform().rotation() * local;
}

Ray Camera::screenPointToRay(const Vec2& pixels) const {
    const Vec2 px = pixelSize();
    const float th = tanHalfFov(*this);
    const float ndcX = 2 * pixels.x / px.x - 1;
    const float ndcY = 1 - 2 * pixels.y / px.y;
    const Vec3 dirLocal = glm::normalize(Vec3(ndcX * th * aspect(), ndcY * th, 1));
    Ray r;
    r.direction = transform().rotation() * dirLocal;
    // Dividing by dirLocal.z turns near-plane depth into distance along the slanted ray: depth 0.1
    // with z 0.5 starts 0.2 along it.
    r.origin = transform().position() + r.direction * (nearClipPlane / dirLocal.z);
    return r;
}

Mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    // Scale is left out, so a scaled object does not distort the view.
    const Mat4 pose = glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
    return glm::inverse(pose);
}

Mat4 Camera::projectionMatrix() const {
    const float fov = std::clamp(fieldOfView, 0.01f, 179.0f) * kDeg2Rad;
    const float n = std::max(nearClipPlane, 1e-4f);
    // Far must stay beyond near, or the depth range collapses to zero and the matrix divides by
    // it.
    const float f = std::max(farClipPlane, n * 1.001f);
    return glm::perspectiveLH_NO(fov, aspect(), n, f);
}

void Camera::OnEnable() {
    if (Cameras* cams = engine().find<Cameras>()) cams->add(*this);
}

void Camera::OnDisable() {
    if (Cameras* cams = engine().find<Cameras>()) cams->remove(*this);
}

// ---- module --------------------------------------------------------------------------------
Camera* Cameras::main() const {
    for (const auto& r : cameras_)
        if (Camera* c = r.get())
            if (mainCandidate(*c)) return c;
    return nullptr;
}

VirtualCamera* Cameras::liveVirtualCamera() const {
    VirtualCamera* best = nullptr;
    for (const auto& r : virtuals_) {
        VirtualCamera* v = r.get();
        if (!v || !v->isActiveAndEnabled() || v->object().isTemplate()) continue;
        // Higher priority wins, and a tie goes to the larger activation(): priority 10 with
        // activation 7 beats 10 with 3. If both match, the earlier list entry stays.
        if (!best || v->priority > best->priority ||
            (v->priority == best->priority && v->activation() > best->activation()))
            best = v;
    }
    return best;
}

void Cameras::update() {
    Camera* cam = main();
    if (!cam) return;
    if (VirtualCamera* v = liveVirtualCamera()) {
        const Transform& vt = v->transform();
        // This changes the real camera, so it keeps the last pose and lens once no virtual camera
        // is live.
        cam->transform().setPositionAndRotation(vt.position(), vt.rotation());
        cam->fieldOfView = v->fieldOfView;
        cam->nearClipPlane = v->nearClipPlane;
        cam->farClipPlane = v->farClipPlane;
    }
    if (RenderWorld* rw = engine_.find<RenderWorld>()) {
        CameraView& view = rw->camera();
        view.position = cam->transform().position();
        view.rotation = cam->transform().rotation();
        view.fieldOfView = cam->fieldOfView;
        view.nearClip = cam->nearClipPlane;
        view.farClip = cam->farClipPlane;
    }
}

namespace {
template <class T>
void addOnce(std::vector<Ref<T>>& list, T& item) {
    // Expired references are dropped here and on removal; readers just skip them.
    list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<T>& r) { return !r; }),
               list.end());
    for (const auto& r : list)
        if (r.get() == &item) return;
    list.emplace_back(&item);
}
template <class T>
void removeFrom(std::vector<Ref<T>>& list, T& item) {
    // Survivors keep their order, which matters because main() returns the first match.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Ref<T>& r) { return !r || r.get() == &item; }),
               list.end());
}
}  // namespace

void Cameras::add(Camera& c) { addOnce(cameras_, c); }
void Cameras::remove(Camera& c) { removeFrom(cameras_, c); }
void Cameras::add(VirtualCamera& v) { addOnce(virtuals_, v); }
void Cameras::remove(VirtualCamera& v) { removeFrom(virtuals_, v); }

void registerCameraTypes(TypeRegistry& registry) {
    registry.add<Camera>();
    registry.add<VirtualCamera>();
}

}  // namespace eng
