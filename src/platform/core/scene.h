// The scene model: objects with transforms and components, and their lifecycle.
//
// An Object has a name, a tag, a layer, an active flag, a Transform (parent/child, local and
// world position, rotation, scale) and Components. Components are the game's behaviours; the
// Engine (engine.h) calls them in this order:
//   Awake      when the component is created on an object active in the hierarchy (or when its
//              object first becomes active);
//   OnEnable   whenever it becomes active and enabled;
//   Start      once, before its first Update, after every object of its load exists;
//   FixedUpdate before each physics step; Update each frame; LateUpdate after all Updates;
//   OnDisable / OnDestroy when it stops being active or is destroyed.
// Within a phase components run by their type's execution order (lower first), then by creation.
// Destroy() takes effect at the end of the frame, destroyImmediate() at once.
//
// Template objects (prefabs, level templates) are inert trees that never receive callbacks;
// Engine::instantiate clones them into the live scene.
#pragma once

#include "platform/base/math.h"
#include "platform/base/ref.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Engine;
class Object;
class Component;
class Collider;
class Collider2D;
class Scene;
struct TypeInfo;

// ---- layers --------------------------------------------------------------------------------
// Named layers. Physics uses them for its collision matrix. Layers 0..7 are the engine's own;
// a program names its layers (8..31) once at start, before any data file is read, and says
// which pairs never touch: every physics world starts from that matrix (any other pair
// collides). The names and the starting matrix are the program's, shared by its engines.
namespace layers {
constexpr int Default = 0;
constexpr int TransparentFX = 1;
constexpr int IgnoreRaycast = 2;
constexpr int Water = 4;
constexpr int UI = 5;
constexpr int Count = 32;
int fromName(std::string_view name);  // -1 if unknown
const char* name(int layer);          // "" if unnamed
// Names one of the program's layers (8..31; others are ignored).
void define(int layer, std::string_view name);
// Layers a and b neither touch nor trigger each other in a new physics world.
void keepApart(int a, int b);
// Bit j: a new physics world lets `layer` collide with layer j.
uint32_t startingMask(int layer);
}  // namespace layers

// ---- transform -----------------------------------------------------------------------------
class Transform {
  public:
    Object& object() const { return *object_; }

    Vec3 position() const;
    void setPosition(const Vec3& p);
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(const Vec3& p);

    Quat rotation() const;
    void setRotation(const Quat& q);
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(const Quat& q);

    // Euler degrees (Z, X, Y order), read back in [0, 360).
    Vec3 eulerAngles() const { return quatToEuler(rotation()); }
    void setEulerAngles(const Vec3& d) { setRotation(eulerToQuat(d)); }
    Vec3 localEulerAngles() const { return quatToEuler(localRotation_); }
    void setLocalEulerAngles(const Vec3& d) { setLocalRotation(eulerToQuat(d)); }

    Vec3 localScale() const { return localScale_; }
    void setLocalScale(const Vec3& s);
    Vec3 lossyScale() const;

    void setPositionAndRotation(const Vec3& p, const Quat& q);
    void translate(const Vec3& worldDelta) { setPosition(position() + worldDelta); }
    void rotate(const Vec3& eulerDegrees);  // about local axes
    void lookAt(const Vec3& worldTarget, const Vec3& up = Vec3(0, 1, 0));

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

    Mat4 localToWorld() const;
    Mat4 worldToLocal() const;
    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;
    Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }
    Vec3 inverseTransformDirection(const Vec3& world) const;

    Transform* parent() const { return parent_; }
    // Re-parents; with worldPositionStays the world pose is kept, otherwise the local one.
    void setParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* child(int i) const { return children_[static_cast<size_t>(i)]; }
    const std::vector<Transform*>& children() const { return children_; }
    // Finds a descendant by path "A/B/C" of child names (direct children first segment).
    Transform* find(std::string_view path) const;
    Transform* root();
    bool isChildOf(const Transform& other) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);

    // Bumped on every write to this transform; physics compares the newest stamp along the
    // parent chain with the one it last synced to know when the game moved a body by hand.
    uint64_t writeStamp() const;

  private:
    friend class Object;
    friend class Engine;
    // A write by the transform's own setters: a new stamp, and the cached world pose of this
    // transform and its descendants is dropped.
    void touch();
    // Drops the cached world pose (and chain stamp) here and below. A descendant's cache is only
    // ever filled after its parent's (a world pose is built from the parent's), so a transform
    // without a cache has none below it either and the walk stops there.
    void dropWorldCache();
    Object* object_ = nullptr;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    uint64_t stamp_ = 0;
    // The world matrix and rotation, and the newest stamp along the parent chain, computed on
    // first use after a change: tweens, physics and drawing read them many times a frame, and
    // most objects sit still.
    enum : uint8_t { kWorldMatrix = 1, kWorldRotation = 2, kChainStamp = 4 };
    mutable uint8_t cached_ = 0;
    mutable Mat4 worldMatrix_{1.0f};
    mutable Quat worldRotation_{1, 0, 0, 0};
    mutable uint64_t chainStamp_ = 0;
};

// ---- component -----------------------------------------------------------------------------
class Component {
  public:
    virtual ~Component();

    // Lifecycle hooks (see the top of this file).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Trigger contacts, delivered to every component of both objects (enabled or not) while the
    // object is active, each with the other side's collider.
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    // Solid contacts between two non-trigger colliders.
    virtual void OnCollisionEnter(Collider&) {}
    virtual void OnCollisionExit(Collider&) {}
    // 2D trigger areas of interface elements (physics.h).
    virtual void OnTriggerEnter2D(Collider2D&) {}
    virtual void OnTriggerStay2D(Collider2D&) {}
    virtual void OnTriggerExit2D(Collider2D&) {}

    Object& object() const { return *object_; }
    Transform& transform() const;
    Engine& engine() const;
    const TypeInfo& type() const { return *type_; }
    const std::string& typeName() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool isActiveAndEnabled() const;
    bool started() const { return started_; }
    bool awoken() const { return awoken_; }

    // Schedules one of this component's registered operations (FieldList::method) by name,
    // after `delay` seconds of game time. Unknown names are reported in the log and ignored.
    void invoke(std::string_view method, double delay);
    void cancelInvoke(std::string_view method = {});
    bool isInvoking(std::string_view method = {}) const;
    // Calls a registered operation by name now (interface buttons, animation events).
    bool callMethod(std::string_view method);

    // Shorthands for the engine's services, defined in their own modules.
    class Time& time() const;
    class Routines& routines() const;
    class Tweens& tweens() const;
    class Physics& physics() const;
    class Ui& ui() const;
    class Input& input() const;
    class Audio& audio() const;
    class RenderWorld& render() const;
    class SceneManager& scenes() const;
    class Random& random() const;
    class Log& log() const;

    LifeBlock* life() const { return life_.block(); }

  private:
    friend class Object;
    friend class Engine;
    Object* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    LifeToken life_;
    uint64_t seq_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableNotified_ = false;  // OnEnable delivered and not yet matched by OnDisable
    bool destroyed_ = false;
};

// ---- object --------------------------------------------------------------------------------
class Object {
  public:
    ~Object();

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool a);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Engine& engine() const { return *engine_; }
    bool isTemplate() const { return template_; }
    bool destroyed() const { return destroyed_; }
    Scene* scene() const { return scene_; }
    LifeBlock* life() const { return life_.block(); }
    uint64_t id() const { return id_; }

    // Adds a component by type; on a live active object it is awoken and enabled at once.
    template <class T>
    T& addComponent() {
        return static_cast<T&>(addComponentOfType(T::typeInfo()));
    }
    Component& addComponentOfType(const TypeInfo& type);

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Searches this object and its descendants (depth first); inactive ones only if asked.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || activeInHierarchy_ || template_)
            if (T* t = getComponent<T>()) return t;
        for (Transform* ch : transform_.children())
            if (T* t = ch->object().getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->object().getComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  private:
    friend class Engine;
    friend class Component;
    friend class Transform;
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (includeInactive || activeInHierarchy_ || template_)
            for (auto* c : getComponents<T>()) out.push_back(c);
        for (Transform* ch : transform_.children())
            ch->object().collectInChildren<T>(out, includeInactive);
    }
    Object() = default;
    void refreshActiveInHierarchy(bool parentActive);

    Engine* engine_ = nullptr;
    Scene* scene_ = nullptr;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool template_ = false;
    bool destroyed_ = false;
    bool persistent_ = false;  // survives scene loads
    uint64_t id_ = 0;
    size_t slot_ = 0;  // index in the engine's object table (templates: in its template list)
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    LifeToken life_;
};

inline Transform& Component::transform() const { return object_->transform(); }

// A loaded scene: its name, build index and root objects.
class Scene {
  public:
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    std::vector<Object*> rootObjects() const;
    bool loaded() const { return loaded_; }

  private:
    friend class Engine;
    friend class SceneManager;
    std::string name_;
    int buildIndex_ = -1;
    bool loaded_ = false;
    Engine* engine_ = nullptr;
};

}  // namespace eng
