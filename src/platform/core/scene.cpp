/*
 * Holds the layer table and the behaviour of transforms, components and objects. Transforms keep
 * local values and build world poses on demand, asking their parent first and caching the result.
 * Every local write or change of parent goes through touch(), which takes a new stamp and drops
 * the caches below it. Active state also flows down the tree: an object's effective flag combines
 * its own flag with its parent's, and the engine hears of each change. Templates keep their flags
 * but report nothing to the engine.
 */
#include "platform/core/scene.h"

#include "platform/core/engine.h"

#include <glm/gtc/matrix_transform.hpp>

#include <array>

namespace eng {

LifeBlock* lifeOf(const Object* o) { return o ? o->life() : nullptr; }
LifeBlock* lifeOf(const Component* c) { return c ? c->life() : nullptr; }
// A transform has no life block of its own, so it shares its object's.
LifeBlock* lifeOf(const Transform* t) { return t ? t->object().life() : nullptr; }

namespace layers {
namespace {
constexpr int kFirstOwn = 8;  // the first layer a program may name
struct Table {
    std::array<std::string, Count> names{"Default", "TransparentFX", "Ignore Raycast",
                                         "",        "Water",         "UI"};
    // Bit j of masks[i] set means layers i and j collide; every pair starts out colliding.
    std::array<uint32_t, Count> masks;
    Table() { masks.fill(0xffffffffu); }
};
Table& table() {
    static Table t;
    return t;
}
bool valid(int layer) { return layer >= 0 && layer < Count; }
}  // namespace
int fromName(std::string_view name) {
    if (name == "IgnoreRaycast") return IgnoreRaycast;
    const Table& t = table();
    for (int i = 0; i < Count; ++i)
        if (!t.names[i].empty() && name == t.names[i]) return i;
    return -1;
}
// The pointer refers to the table's own string, so a later define() of the same layer can
// invalidate it.
const char* name(int layer) {
    if (!valid(layer)) return "";
    return table().names[layer].c_str();
}
void define(int layer, std::string_view name) {
    if (layer >= kFirstOwn && layer < Count) table().names[layer] = std::string(name);
}
// Clears both directions to keep the matrix symmetric. For layers 8 and 9, masks[8] becomes
// 0xfffffdff and masks[9] becomes 0xfffffeff. Passing the same layer twice stops it colliding with
// itself.
void keepApart(int a, int b) {
    if (!valid(a) || !valid(b)) return;
    table().masks[a] &= ~(1u << b);
    table().masks[b] &= ~(1u << a);
}
uint32_t startingMask(int layer) { return valid(layer) ? table().masks[layer] : 0xffffffffu; }
}  // namespace layers

// ---- Transform -----------------------------------------------------------------------------
namespace {
// One counter serves all transforms, so stamps from different objects can be compared and the
// larger is the later write.
uint64_t gStampCounter = 0;
}

void Transform::touch() {
    stamp_ = ++gStampCounter;
    dropWorldCache();
}

void Transform::dropWorldCache() {
    if (!cached_) return;
    cached_ = 0;
    for (Transform* c : children_) c->dropWorldCache();
}

// With a stamp of 5 here and 7 on the parent the result is 7, so moving an ancestor also counts as
// a change here. The cached value counts as part of the cache, so a touch() higher up clears it.
uint64_t Transform::writeStamp() const {
    if (cached_ & kChainStamp) return chainStamp_;
    chainStamp_ = parent_ ? std::max(stamp_, parent_->writeStamp()) : stamp_;
    cached_ |= kChainStamp;
    return chainStamp_;
}

Mat4 Transform::localToWorld() const {
    if (cached_ & kWorldMatrix) return worldMatrix_;
    // Read right to left: a point is scaled, then rotated, then moved.
    const Mat4 m = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                   glm::scale(Mat4(1.0f), localScale_);
    worldMatrix_ = parent_ ? parent_->localToWorld() * m : m;
    cached_ |= kWorldMatrix;
    return worldMatrix_;
}

// The inverse is not cached; callers converting many points should keep the matrix.
Mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

Vec3 Transform::position() const {
    if (!parent_) return localPosition_;
    return Vec3(parent_->localToWorld() * Vec4(localPosition_, 1.0f));
}

void Transform::setPosition(const Vec3& p) {
    if (!parent_) {
        localPosition_ = p;
    } else {
        localPosition_ = Vec3(parent_->worldToLocal() * Vec4(p, 1.0f));
    }
    touch();
}

void Transform::setLocalPosition(const Vec3& p) {
    localPosition_ = p;
    touch();
}

Quat Transform::rotation() const {
    // A root caches too, so that a cached child always has a cached parent (dropWorldCache).
    if (cached_ & kWorldRotation) return worldRotation_;
    worldRotation_ =
        parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
    cached_ |= kWorldRotation;
    return worldRotation_;
}

void Transform::setRotation(const Quat& q) {
    // Solves parent * local = q for the local rotation. Normalizing keeps rounding errors from
    // building up over repeated writes.
    localRotation_ =
        parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : glm::normalize(q);
    touch();
}

void Transform::setLocalRotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    touch();
}

void Transform::setLocalScale(const Vec3& s) {
    localScale_ = s;
    touch();
}

// Multiplies scales axis by axis and ignores rotations: a parent of (2, 1, 1) and a child of (3,
// 1, 1) give (6, 1, 1).
Vec3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::setPositionAndRotation(const Vec3& p, const Quat& q) {
    setPosition(p);
    setRotation(q);
}

void Transform::rotate(const Vec3& eulerDegrees) {
    setLocalRotation(localRotation_ * eulerToQuat(eulerDegrees));
}

void Transform::lookAt(const Vec3& target, const Vec3& up) {
    const Vec3 d = target - position();
    // A target at practically the same point gives no direction, so the rotation is left alone.
    if (glm::length(d) < 1e-6f) return;
    setRotation(lookRotation(d, up));
}

Vec3 Transform::transformPoint(const Vec3& local) const {
    return Vec3(localToWorld() * Vec4(local, 1.0f));
}

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
    return Vec3(worldToLocal() * Vec4(world, 1.0f));
}

// Uses rotation only, so scale does not change the vector's length.
Vec3 Transform::inverseTransformDirection(const Vec3& world) const {
    return glm::inverse(rotation()) * world;
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // The world pose must be read before parent_ changes, since it is computed through the old
    // parent.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossyScale();
    if (parent_) {
        auto& ch = parent_->children_;
        ch.erase(std::remove(ch.begin(), ch.end(), this), ch.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        localPosition_ = parent_ ? Vec3(parent_->worldToLocal() * Vec4(wp, 1.0f)) : wp;
        localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * wr) : wr;
        if (parent_) {
            const Vec3 ps = parent_->lossyScale();
            // World scale 6 under a parent scale of 2 gives local scale 3. An axis where the
            // parent's scale is zero takes the world value, avoiding a division by zero.
            localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                               ps.z != 0 ? ws.z / ps.z : ws.z);
        } else {
            localScale_ = ws;
        }
    }
    // Needed even when the local values stay the same: poses cached here and below were built
    // through the old parent.
    touch();
    Object& o = *object_;
    if (!o.template_)
        o.refreshActiveInHierarchy(parent_ ? parent_->object_->activeInHierarchy_ : true);
}

// Each segment takes the first live child of that name and never backtracks to a namesake.
// Inactive children are found too, and an empty path returns this transform.
Transform* Transform::find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view seg = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->object_->name() == seg && !c->object_->destroyed()) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path = path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// The walk starts at this transform, so it counts as a child of itself.
bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* p = this; p; p = p->parent_)
        if (p == &other) return true;
    return false;
}

int Transform::siblingIndex() const {
    if (!parent_) return 0;
    const auto& ch = parent_->children_;
    return static_cast<int>(std::find(ch.begin(), ch.end(), this) - ch.begin());
}

void Transform::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& ch = parent_->children_;
    ch.erase(std::remove(ch.begin(), ch.end(), this), ch.end());
    // Clamped after the removal, so the upper limit means last place: in [A, B, C], moving A to 5
    // clamps to 2 and gives [B, C, A].
    index = std::clamp(index, 0, static_cast<int>(ch.size()));
    ch.insert(ch.begin() + index, this);
}

// ---- Component -----------------------------------------------------------------------------
Component::~Component() = default;

Engine& Component::engine() const { return object_->engine(); }
const std::string& Component::typeName() const { return type_->name; }

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && object_->activeInHierarchy_;
}

void Component::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    if (object_->template_ || destroyed_) return;
    object_->engine().onComponentEnabledChanged(*this);
}

void Component::invoke(std::string_view method, double delay) {
    routines().invoke(*this, method, delay);
}
void Component::cancelInvoke(std::string_view method) { routines().cancelInvoke(*this, method); }
bool Component::isInvoking(std::string_view method) const {
    return routines().isInvoking(*this, method);
}

// Returns false if the type has no method of that name.
bool Component::callMethod(std::string_view method) {
    if (const MethodDesc* m = type_->method(method)) {
        m->call(*this);
        return true;
    }
    return false;
}

Time& Component::time() const { return engine().time(); }
Routines& Component::routines() const { return engine().routines(); }
Random& Component::random() const { return *engine().services().random; }
Log& Component::log() const { return *engine().services().log; }

// ---- Object --------------------------------------------------------------------------------
Object::~Object() = default;

void Object::setActive(bool a) {
    if (activeSelf_ == a) return;
    activeSelf_ = a;
    if (template_ || destroyed_) return;
    const Transform* p = transform_.parent();
    // A root has no parent to hold it back, so its own flag decides.
    refreshActiveInHierarchy(p ? p->object().activeInHierarchy_ : true);
}

// Reports an object before its descendants, and only if its effective flag changed. A child
// switched off by its own flag therefore stays inactive, unreported, when its parent is activated.
void Object::refreshActiveInHierarchy(bool parentActive) {
    const bool now = parentActive && activeSelf_ && !destroyed_;
    const bool changed = now != activeInHierarchy_;
    if (changed) {
        activeInHierarchy_ = now;
        engine_->onObjectActiveChanged(*this);
    }
    for (Transform* c : transform_.children())
        c->object().refreshActiveInHierarchy(activeInHierarchy_);
}

Component& Object::addComponentOfType(const TypeInfo& type) {
    std::unique_ptr<Component> c = type.create();
    // Taken before the move below empties `c`. It stays valid when the vector grows, because the
    // vector holds pointers.
    Component& ref = *c;
    c->object_ = this;
    c->type_ = &type;
    components_.push_back(std::move(c));
    // Comes last, so the engine receives a component that already knows its object and type and is
    // in the list.
    if (!template_) engine_->registerComponent(ref);
    return ref;
}

std::vector<Object*> Scene::rootObjects() const { return engine_->rootObjects(this); }

}  // namespace eng
