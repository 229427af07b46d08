// The engine context of one program run: objects, the frame loop, time and the modules.
//
// Every live object belongs to the engine; components reach it through Component::engine()
// and the shorthands declared in scene.h. A headless run and a windowed run drive the same
// Engine with frame(dt); only the backend around it differs.
#pragma once

#include "platform/core/fields.h"
#include "platform/core/module.h"
#include "platform/core/scene.h"
#include "platform/services/services.h"
#include "platform/core/timing.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Engine {
  public:
    explicit Engine(const Services& services);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- modules ----
    // Installs a module constructed as M(Engine&, args...). Modules run in install order.
    template <class M, class... A>
    M& install(A&&... args) {
        auto m = std::make_unique<M>(*this, std::forward<A>(args)...);
        M& ref = *m;
        const size_t s = slotOf<M>();
        if (bySlot_.size() <= s) bySlot_.resize(s + 1, nullptr);
        bySlot_[s] = m.get();
        modules_.push_back(std::move(m));
        return ref;
    }
    template <class M>
    M* find() const {
        const size_t s = slotOf<M>();
        return s < bySlot_.size() ? static_cast<M*>(bySlot_[s]) : nullptr;
    }
    // The installed module; a missing module is a programming error of the program set-up.
    template <class M>
    M& get() const {
        M* m = find<M>();
        if (!m) missingModule(typeid(M).name());
        return *m;
    }

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    // The screen in pixels that pointer input and the interface are measured on (1080 x 1920
    // until the input module is told otherwise); cameras take their aspect from it.
    Vec2 screenPixels() const { return screenPixels_; }
    void setScreenPixels(const Vec2& pixels) { screenPixels_ = pixels; }
    Routines& routines() { return *routines_; }
    const Services& services() const { return services_; }

    // ---- objects ----
    // A new live object in the active scene (under `parent` if given).
    Object& createObject(std::string name, Transform* parent = nullptr);
    // A new inert template object (prefabs, level templates).
    Object& createTemplate(std::string name, Transform* parent = nullptr);
    // Deep clone of `original`'s tree with field values; references inside the tree point to
    // the clone's own objects. The clone is live (even if the original is a template) and is
    // awoken at once; world pose kept unless placed by the overloads.
    Object& instantiate(const Object& original, Transform* parent = nullptr,
                        bool worldPositionStays = false);
    Object& instantiate(const Object& original, const Vec3& position, const Quat& rotation,
                        Transform* parent = nullptr);
    // Clone of the tree holding `c`, returning the clone's matching component.
    template <class T>
    T& instantiate(const T& c, Transform* parent = nullptr) {
        CloneMap map;
        Object& root = cloneTree(c.object(), parent, false, false, &map);
        T* clone = map.remap(const_cast<T*>(&c));
        finishInstantiate(root);
        return *clone;
    }
    // Destroys at the end of this frame, or after `delay` seconds of game time.
    void destroy(Object& o, double delay = 0);
    void destroy(Component& c);
    void destroyImmediate(Object& o);
    // The object (moved to the root) survives scene loads.
    void dontDestroyOnLoad(Object& o);

    // Lookups over live objects.
    Object* find(std::string_view name) const;  // active objects only
    Object* findWithTag(std::string_view tag) const;
    std::vector<Object*> findAllWithTag(std::string_view tag) const;
    template <class T>
    T* findObjectOfType() const {
        for (Object* o : objects_)
            if (o && o->activeInHierarchy())
                if (T* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> findObjectsOfType() const {
        std::vector<T*> out;
        for (Object* o : objects_)
            if (o && o->activeInHierarchy())
                for (T* t : o->getComponents<T>()) out.push_back(t);
        return out;
    }
    const std::vector<Object*>& liveObjects() const { return objects_; }
    size_t liveObjectCount() const;
    // Grows with every component created: a cache of what the components are can tell when
    // to look again.
    uint64_t componentsCreated() const { return nextSeq_; }
    // Scenes still allocated: the active one and replaced ones that objects still live in.
    size_t sceneCount() const { return retiredScenes_.size() + 1; }

    // ---- frame loop ----
    // Runs one frame of `dt` seconds (clamped to 1/3 s): fixed steps, Update, routines, tweens,
    // LateUpdate, end-of-frame destruction, render model.
    // While a full-screen advert is up (Services::ads->isShowing()) the game is paused: a frame
    // only records its unscaled time; game time, physics, components, routines and tweens stand
    // still and the render model keeps the last picture. Modules hear of the pause and of its
    // end (Module::pausedChanged: the audio goes quiet), and the trace gets a line of kind
    // "pause" {"paused": true|false, "reason": "advert"} at each. Every frame ends by advancing
    // the adverts (Ads::update) by its unscaled time.
    void frame(double dt);
    bool paused() const { return paused_; }
    // Objects created between begin and end of a load are awoken together at the end, so that
    // Awake sees every object of the load (scene loads do this).
    void beginLoad();
    void endLoad();

    // ---- scenes ----
    Scene& activeScene() { return *active_; }
    // Replaces the active scene: destroys its non-persistent objects at once and gives the
    // new scene the index and name. Used by the scene manager.
    Scene& resetActiveScene(std::string name, int buildIndex);
    std::vector<Object*> rootObjects(const Scene* s) const;

    // ---- engine-internal notifications (called by scene.cpp) ----
    void onComponentEnabledChanged(Component& c);
    void onObjectActiveChanged(Object& o);
    void awakeComponent(Component& c);
    Log& log() const { return *services_.log; }

  private:
    template <class M>
    static size_t slotOf() {
        static const size_t s = nextSlot_++;
        return s;
    }
    [[noreturn]] static void missingModule(const char* name);
    inline static size_t nextSlot_ = 0;

    Object& newObject(std::string name, Transform* parent, bool isTemplate);
    Object& cloneNode(const Object& src, Transform* parent, bool asTemplate, CloneMap& map,
                      std::vector<std::pair<const Component*, Component*>>& pairs);

  public:
    // Building blocks of the data loader.
    Object& cloneTree(const Object& original, Transform* parent, bool worldPositionStays,
                      bool asTemplate, CloneMap* map);
    // Clones several roots with one shared map (a scene's objects refer to each other) into the
    // active scene, awoken together.
    std::vector<Object*> instantiateAll(const std::vector<Object*>& roots);
    void finishInstantiate(Object& root);
    Object& cloneAsTemplate(const Object& original);
    void destroyTemplate(Object& root);
    void registerComponent(Component& c);

  private:
    void wake(Object& o);  // Awake + OnEnable for the tree's components, ordered
    void runPendingStarts();
    void mergeAdded();
    // The order the phases run components in: execution order, then creation.
    static bool runsBefore(const Component* a, const Component* b);
    void sortByRunOrder(std::vector<Component*>::iterator first,
                        std::vector<Component*>::iterator last);
    // Stably by execution order: a stretch already in creation order ends up in run order.
    void sortStretchByOrder(std::vector<Component*>::iterator first,
                            std::vector<Component*>::iterator last);
    // Calls `fn` on the started, live components whose type overrides phase `phase`
    // (0 FixedUpdate, 1 Update, 2 LateUpdate), in execution order.
    void runPhase(void (Component::*fn)(), int phase);
    void destroyNow(Object& o);
    void destroyComponentNow(Component& c);
    void disableTree(Object& o);
    void flushDestroyed();
    void compactLists();

    Services services_;
    Time time_;
    Vec2 screenPixels_{1080, 1920};
    Routines* routines_ = nullptr;
    std::vector<std::unique_ptr<Module>> modules_;
    std::vector<Module*> bySlot_;

    std::vector<Object*> objects_;        // live objects (owned), slot = index; holes are nullptr
    std::vector<Object*> templates_;      // inert template objects (owned)
    std::vector<Component*> behaviours_;  // live components sorted by (order, seq)
    std::vector<Component*> addedBehaviours_;            // created since the last merge
    std::vector<Component*> sortScratch_;                // of sortByRunOrder
    std::array<std::vector<Component*>, 3> phaseLists_;  // behaviours_ filtered per phase
    bool phaseListsDirty_ = true;
    std::vector<Component*> pendingStart_;
    // Set by whatever can let a waiting component start (a new, woken, enabled or activated
    // one): without it, a list of components on inactive objects is not walked every frame.
    bool startsMayRun_ = false;
    std::vector<Component*> pendingWake_;  // created during a load batch
    std::vector<Object*> toDestroy_;
    std::vector<Component*> componentsToDestroy_;
    std::vector<std::pair<double, Ref<Object>>> delayedDestroy_;
    int loadDepth_ = 0;
    bool listsDirty_ = false;
    uint64_t nextSeq_ = 1;
    uint64_t nextObjectId_ = 1;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::vector<std::unique_ptr<Scene>> retiredScenes_;
    int inPhase_ = 0;
    bool paused_ = false;
};

}  // namespace eng
