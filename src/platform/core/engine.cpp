/*
 * Keeps the program's objects and components in plain pointer lists and drives them through their
 * life: creation, Awake, OnEnable, Start, the per-frame phases, OnDisable, OnDestroy and release
 * of memory. New components wait in queues that are merged between phases, and destruction first
 * marks and later frees, so callbacks may create or destroy things while lists are walked. Cloning
 * runs in two steps, first the whole tree and then the fields, with a map that turns references to
 * originals into references to clones. frame() ties these together in a fixed order, and the
 * modules are told of each stage after the components have had their turn or the state has
 * changed.
 */
#include "platform/core/engine.h"

#include "platform/base/log.h"

#include <algorithm>
#include <unordered_set>
#include <cstdio>
#include <cstdlib>

namespace eng {

// Both scenes exist before any module is installed, because newObject reads active_ without a null
// check. The persistent scene holds what dontDestroyOnLoad moves out of the active one.
Engine::Engine(const Services& services) : services_(services) {
    active_ = std::make_unique<Scene>();
    active_->engine_ = this;
    active_->name_ = "Untitled";
    active_->loaded_ = true;
    persistent_ = std::make_unique<Scene>();
    persistent_->engine_ = this;
    persistent_->name_ = "DontDestroyOnLoad";
    persistent_->loaded_ = true;
    // Installed first, so it runs ahead of the other modules and is the last one destroyed.
    // destroyNow and destroyComponentNow use this pointer unchecked.
    routines_ = &install<Routines>();
}

Engine::~Engine() {
    // Destroy every live object first (components may still talk to modules), then templates,
    // then the modules in reverse install order.
    for (Object* o : std::vector<Object*>(objects_))
        if (o && !o->destroyed_ && !o->transform_.parent()) destroyNow(*o);
    // A second sweep takes what the first left alive, such as an object that an OnDestroy callback
    // created during it. Both sweeps walk a copy, since such a creation may reallocate objects_.
    for (Object* o : std::vector<Object*>(objects_))
        if (o && !o->destroyed_) destroyNow(*o);
    // Frees the objects marked above while the modules still exist.
    flushDestroyed();
    for (Object* t : templates_) delete t;
    templates_.clear();
    while (!modules_.empty()) modules_.pop_back();
}

void Engine::missingModule(const char* name) {
    std::fprintf(stderr, "engine: module %s is not installed\n", name);
    std::abort();
}

// ---- objects -------------------------------------------------------------------------------
Object& Engine::newObject(std::string name, Transform* parent, bool isTemplate) {
    // The engine owns the raw pointer from here: a live object is deleted in flushDestroyed, a
    // template in destroyTemplate or the destructor.
    Object* o = new Object();
    o->engine_ = this;
    o->name_ = std::move(name);
    o->id_ = nextObjectId_++;
    o->template_ = isTemplate;
    o->transform_.object_ = o;
    if (isTemplate) {
        // The slot is the object's index in its own list. destroyTemplate relies on it to remove a
        // template without a search.
        o->slot_ = templates_.size();
        templates_.push_back(o);
        o->activeInHierarchy_ = false;
    } else {
        o->scene_ = active_.get();
        o->slot_ = objects_.size();
        objects_.push_back(o);
        o->activeInHierarchy_ = true;
    }
    // The link is made directly rather than through setParent, so the new object's local pose
    // stays as constructed. A live child takes scene, persistence and activity from its parent,
    // which overrides the active scene set above; a child of a persistent object is thus
    // persistent too.
    if (parent) {
        o->transform_.parent_ = parent;
        parent->children_.push_back(&o->transform_);
        if (!isTemplate) {
            o->scene_ = parent->object().scene_;
            o->persistent_ = parent->object().persistent_;
            o->activeInHierarchy_ = parent->object().activeInHierarchy_;
        }
    }
    o->transform_.touch();
    return *o;
}

Object& Engine::createObject(std::string name, Transform* parent) {
    return newObject(std::move(name), parent, false);
}

Object& Engine::createTemplate(std::string name, Transform* parent) {
    return newObject(std::move(name), parent, true);
}

// The sequence number grows with each registration and breaks ties in the run order. The component
// joins two queues, one for the phase lists and one for Start. Outside a load it is awoken here if
// its object is active; otherwise that waits for endLoad or for the object's activation.
void Engine::registerComponent(Component& c) {
    c.seq_ = nextSeq_++;
    addedBehaviours_.push_back(&c);
    pendingStart_.push_back(&c);
    startsMayRun_ = true;
    if (loadDepth_ > 0) {
        pendingWake_.push_back(&c);
    } else if (c.object_->activeInHierarchy_) {
        awakeComponent(c);
    }
}

void Engine::awakeComponent(Component& c) {
    startsMayRun_ = true;
    if (c.awoken_ || c.destroyed_) return;
    // Set before the call, so that a path leading back here from inside Awake returns at once
    // instead of running Awake twice.
    c.awoken_ = true;
    c.Awake();
    // Awake may have destroyed or disabled the component or switched its object off, so the state
    // is read again. If Awake toggled enabled_, onComponentEnabledChanged may already have sent
    // OnEnable, which enableNotified_ records.
    if (!c.destroyed_ && c.enabled_ && c.object_->activeInHierarchy_ && !c.enableNotified_) {
        c.enableNotified_ = true;
        c.OnEnable();
    }
}

void Engine::beginLoad() { ++loadDepth_; }

// Loads nest: only the call that brings the depth back to 0 wakes the batch. Components on
// inactive objects leave the queue unawoken and get their Awake from onObjectActiveChanged later.
void Engine::endLoad() {
    if (loadDepth_ > 0) --loadDepth_;
    if (loadDepth_ > 0) return;
    std::vector<Component*> wake;
    // The batch is moved out first, because an Awake may instantiate something, and that inner
    // endLoad must find just its own components in pendingWake_.
    wake.swap(pendingWake_);
    // Stable, so components of equal execution order wake in the order they were registered.
    std::stable_sort(wake.begin(), wake.end(), [](const Component* a, const Component* b) {
        return a->type().executionOrder < b->type().executionOrder;
    });
    // A component may destroy another during Awake: the flag check keeps that safe because
    // destroyed memory is only freed at the end of the frame.
    for (Component* c : wake)
        if (!c->destroyed_ && c->object_->activeInHierarchy_) awakeComponent(*c);
}

// enableNotified_ remembers which of OnEnable and OnDisable was sent last, so the two alternate
// and setting the same state twice sends nothing. Before Awake, or on an inactive object, just the
// modules hear of the change; the component catches up when it is awoken or its object is
// activated.
void Engine::onComponentEnabledChanged(Component& c) {
    startsMayRun_ = true;
    if (!c.awoken_ || !c.object_->activeInHierarchy_) {
        for (auto& m : modules_) m->enabledChanged(c);
        return;
    }
    if (c.enabled_ && !c.enableNotified_) {
        c.enableNotified_ = true;
        c.OnEnable();
    } else if (!c.enabled_ && c.enableNotified_) {
        c.enableNotified_ = false;
        c.OnDisable();
    }
    for (auto& m : modules_) m->enabledChanged(c);
}

// Handles this one object's components and does not descend to its children. Activation gives a
// first Awake to components that never had one and OnEnable to the rest; enabled_ itself is left
// alone, so a component disabled by hand stays so.
void Engine::onObjectActiveChanged(Object& o) {
    startsMayRun_ = true;
    if (o.activeInHierarchy_) {
        // During a load nothing is awoken here, or its Awake could run before the rest of the load
        // exists; endLoad does it.
        if (loadDepth_ == 0) {
            // Walked by index because Awake or OnEnable may add a component, which can reallocate
            // the vector and would break an iterator.
            for (size_t i = 0; i < o.components_.size(); ++i) {
                Component& c = *o.components_[i];
                if (c.destroyed_) continue;
                if (!c.awoken_) {
                    awakeComponent(c);
                } else if (c.enabled_ && !c.enableNotified_ && o.activeInHierarchy_) {
                    c.enableNotified_ = true;
                    c.OnEnable();
                }
            }
        }
    } else {
        for (size_t i = 0; i < o.components_.size(); ++i) {
            Component& c = *o.components_[i];
            if (c.enableNotified_) {
                c.enableNotified_ = false;
                c.OnDisable();
            }
        }
    }
    for (auto& m : modules_) m->activeChanged(o);
}

// Copies the tree's structure and records who became whom, in `map` for reference lookup and in
// `pairs` for the field copy. The fields wait for the caller: a reference to an object further
// down the tree has no map entry yet.
Object& Engine::cloneNode(const Object& src, Transform* parent, bool asTemplate, CloneMap& map,
                          std::vector<std::pair<const Component*, Component*>>& pairs) {
    Object& dst = newObject(src.name_, parent, asTemplate);
    dst.tag_ = src.tag_;
    dst.layer_ = src.layer_;
    dst.activeSelf_ = src.activeSelf_;
    // newObject took activity from the parent alone; here the copied activeSelf_ counts too. A
    // clone with activeSelf_ false under an active parent becomes inactive, and its own children
    // then inherit that.
    if (!asTemplate)
        dst.activeInHierarchy_ =
            dst.activeSelf_ && (parent ? parent->object().activeInHierarchy_ : true);
    dst.transform_.localPosition_ = src.transform_.localPosition_;
    dst.transform_.localRotation_ = src.transform_.localRotation_;
    dst.transform_.localScale_ = src.transform_.localScale_;
    dst.transform_.dropWorldCache();
    map.add(&src, &dst);
    map.add(&src.transform_, &dst.transform_);
    // Sized once: a level's clone makes thousands of objects, most with a few components.
    dst.components_.reserve(src.components_.size());
    dst.transform_.children_.reserve(src.transform_.children_.size());
    for (auto& sc : src.components_) {
        if (sc->destroyed_) continue;
        Component& dc = dst.addComponentOfType(*sc->type_);
        // Written directly, so no OnEnable, OnDisable or module notice goes out for a clone that
        // is still being built.
        dc.enabled_ = sc->enabled_;
        map.add(static_cast<const Component*>(sc.get()), &dc);
        pairs.emplace_back(sc.get(), &dc);
    }
    for (Transform* ch : src.transform_.children_)
        if (!ch->object_->destroyed_)
            cloneNode(*ch->object_, &dst.transform_, asTemplate, map, pairs);
    return dst;
}

// Entries a clone of `root`'s tree adds to a CloneMap (object, transform, components), so the
// map is sized once rather than rehashed as a level's hundreds of objects go in.
static size_t cloneEntries(const Object& root) {
    size_t n = 0;
    std::vector<const Object*> stack{&root};
    while (!stack.empty()) {
        const Object* o = stack.back();
        stack.pop_back();
        // Two entries for the object and its transform, plus its components. A root with 3
        // components and one child with 1 gives (2 + 3) + (2 + 1) = 8. Destroyed parts that
        // cloneNode skips are counted as well, so this is an upper bound.
        n += 2 + o->components().size();
        for (const Transform* ch : o->transform().children()) stack.push_back(&ch->object());
    }
    return n;
}

// Walks up to the topmost base type first, so base fields are copied before those of the derived
// type. The map lets a field's copy replace a pointer into the original tree by its clone.
static void copyFields(const TypeInfo* t, const Component& s, Component& d, const CloneMap& map) {
    if (!t) return;
    copyFields(t->base, s, d, map);
    for (const FieldDesc& f : t->fields) f.copy(s, d, map);
}

// For a live clone this leaves a load batch open, which finishInstantiate must close. The caller
// can use the gap to place the clone or look up components before any Awake runs.
Object& Engine::cloneTree(const Object& original, Transform* parent, bool worldPositionStays,
                          bool asTemplate, CloneMap* mapOut) {
    CloneMap localMap;
    CloneMap& map = mapOut ? *mapOut : localMap;
    std::vector<std::pair<const Component*, Component*>> pairs;
    const size_t entries = cloneEntries(original);
    map.reserve(entries);
    pairs.reserve(entries);
    if (!asTemplate) beginLoad();
    // Cloned without a parent and attached afterwards. If `parent` lies inside the original's own
    // tree, its list of children therefore does not change while that tree is being walked.
    Object& root = cloneNode(original, nullptr, asTemplate, map, pairs);
    // Place the clone: world pose of the original unless parented without keeping the world.
    root.transform_.localPosition_ = original.transform_.position();
    root.transform_.localRotation_ = original.transform_.rotation();
    root.transform_.localScale_ = original.transform_.lossyScale();
    root.transform_.dropWorldCache();
    if (parent) {
        if (worldPositionStays) {
            root.transform_.setParent(parent, true);
        } else {
            // Without keeping the world pose, the original's local values are taken over as they
            // are: a local position of (1, 0, 0) stays (1, 0, 0) under the new parent, wherever
            // that stands.
            root.transform_.setParent(parent, false);
            root.transform_.localPosition_ = original.transform_.localPosition_;
            root.transform_.localRotation_ = original.transform_.localRotation_;
            root.transform_.localScale_ = original.transform_.localScale_;
            root.transform_.dropWorldCache();
        }
    }
    // By now the map covers the whole tree, so references resolve in either direction between
    // parents and children. For a live clone Awake is still held back and will see the copied
    // values.
    for (auto& [s, d] : pairs) copyFields(s->type_, *s, *d, map);
    return root;
}

void Engine::finishInstantiate(Object& root) {
    // cloneTree opens no batch for templates; closing one here would end a load that belongs to
    // someone else.
    if (root.template_) return;
    endLoad();
}

Object& Engine::instantiate(const Object& original, Transform* parent, bool worldPositionStays) {
    Object& root = cloneTree(original, parent, worldPositionStays, false, nullptr);
    finishInstantiate(root);
    return root;
}

Object& Engine::instantiate(const Object& original, const Vec3& position, const Quat& rotation,
                            Transform* parent) {
    Object& root = cloneTree(original, parent, true, false, nullptr);
    // Position and rotation are set before the batch is closed, so Awake already sees the final
    // place. The scale remains the original's world scale.
    root.transform_.setPosition(position);
    root.transform_.setRotation(rotation);
    finishInstantiate(root);
    return root;
}

std::vector<Object*> Engine::instantiateAll(const std::vector<Object*>& roots) {
    CloneMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    std::vector<Object*> out;
    // One batch spans the whole set, and the fields are copied after the last root is cloned, so a
    // reference from the first root to an object under the last one still finds its clone.
    beginLoad();
    for (const Object* r : roots) {
        Object& c = cloneNode(*r, nullptr, false, map, pairs);
        c.transform_.localPosition_ = r->transform_.position();
        c.transform_.localRotation_ = r->transform_.rotation();
        c.transform_.localScale_ = r->transform_.lossyScale();
        c.transform_.dropWorldCache();
        out.push_back(&c);
    }
    for (auto& [s, d] : pairs) copyFields(s->type_, *s, *d, map);
    endLoad();
    return out;
}

// Gathers the whole tree before changing anything, as the walk needs the child links intact. A
// live object is ignored.
void Engine::destroyTemplate(Object& root) {
    if (!root.template_) return;
    std::vector<Object*> doomed;
    std::vector<Object*> stack{&root};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        doomed.push_back(o);
        for (Transform* c : o->transform_.children_) stack.push_back(c->object_);
    }
    // A template nested in a larger one must leave its parent's list, which would otherwise keep a
    // pointer to freed memory.
    if (root.transform_.parent_) {
        auto& ch = root.transform_.parent_->children_;
        ch.erase(std::remove(ch.begin(), ch.end(), &root.transform_), ch.end());
    }
    // Each template knows its place in the list, and the last one moves into a freed place: a
    // stand-in destroyed during play costs its own objects, not the number of templates held.
    for (Object* o : doomed) {
        o->life_.kill();
        // With five templates and slot 1 freed, the one in slot 4 moves to slot 1 and the list
        // shrinks to four. If the doomed template is itself the last, it is written onto its own
        // place and popped.
        Object* last = templates_.back();
        templates_[o->slot_] = last;
        last->slot_ = o->slot_;
        templates_.pop_back();
    }
    for (Object* o : doomed) delete o;
}

Object& Engine::cloneAsTemplate(const Object& original) {
    Object& root = cloneTree(original, nullptr, false, true, nullptr);
    return root;
}

// Queues the object rather than destroying it, so the rest of the frame can still use it. Being
// queued twice does no harm, since destroyNow returns when destroyed_ is set. A zero or negative
// delay means the end of this frame.
void Engine::destroy(Object& o, double delay) {
    if (o.destroyed_) return;
    if (o.template_) return;  // templates belong to the asset cache
    if (delay > 0) {
        // Stored as a due time: a delay of 1.5 at game time 2.0 falls due at 3.5. The Ref lets
        // frame() notice that the object died earlier by another route, where a raw pointer would
        // dangle.
        delayedDestroy_.emplace_back(time_.time_ + delay, Ref<Object>(&o));
        return;
    }
    toDestroy_.push_back(&o);
}

void Engine::destroy(Component& c) {
    if (c.destroyed_ || c.object_->template_) return;
    componentsToDestroy_.push_back(&c);
}

// Callbacks run and the object is marked before this returns, but its memory stays allocated until
// flushDestroyed, so pointers in lists being walked remain valid.
void Engine::destroyImmediate(Object& o) {
    if (o.destroyed_) return;
    if (o.template_) return;
    destroyNow(o);
}

void Engine::dontDestroyOnLoad(Object& o) {
    Object* root = &o;
    // Moved to the root with its world pose kept; under its old parent it would be destroyed along
    // with that parent.
    if (o.transform_.parent()) {
        o.transform_.setParent(nullptr, true);
    }
    std::vector<Object*> stack{root};
    while (!stack.empty()) {
        Object* cur = stack.back();
        stack.pop_back();
        // Both marks are set on the whole tree, because resetActiveScene tests them object by
        // object: scene_ to pick the roots and persistent_ for the rest.
        cur->persistent_ = true;
        cur->scene_ = persistent_.get();
        for (Transform* c : cur->transform_.children_) stack.push_back(c->object_);
    }
}

// Sends the missing OnDisable calls from the top down. Clearing the flag first means that the
// later passes of destroyNow over the same tree do not send them again.
void Engine::disableTree(Object& o) {
    for (auto& c : o.components_) {
        if (c->enableNotified_) {
            c->enableNotified_ = false;
            c->OnDisable();
        }
    }
    for (Transform* ch : std::vector<Transform*>(o.transform_.children_)) disableTree(*ch->object_);
}

// OnDisable comes before OnDestroy, and a component that was never awoken gets no OnDestroy.
// destroyed_ is set after the callbacks, so they still run on a component that counts as live;
// routines and modules let go afterwards. The memory is left for flushDestroyed.
void Engine::destroyComponentNow(Component& c) {
    if (c.destroyed_) return;
    if (c.enableNotified_) {
        c.enableNotified_ = false;
        c.OnDisable();
    }
    if (c.awoken_) c.OnDestroy();
    c.destroyed_ = true;
    routines_->stopAll(c);
    for (auto& m : modules_) m->componentDestroyed(c);
    c.life_.kill();
    listsDirty_ = true;
}

// The whole tree gets OnDisable before the first OnDestroy in it. The children are walked through
// a copy, because each destroyed child removes itself from this object's list.
void Engine::destroyNow(Object& o) {
    if (o.destroyed_) return;
    disableTree(o);
    // Children first, so a parent's OnDestroy sees its children already gone.
    for (Transform* ch : std::vector<Transform*>(o.transform_.children_)) destroyNow(*ch->object_);
    // By index, since OnDestroy may add a component to this object; it is then reached by this
    // loop as well.
    for (size_t i = 0; i < o.components_.size(); ++i) destroyComponentNow(*o.components_[i]);
    o.destroyed_ = true;
    o.activeInHierarchy_ = false;
    routines_->stopAll(o);
    for (auto& m : modules_) m->objectDestroyed(o);
    o.life_.kill();
    if (o.transform_.parent_) {
        auto& ch = o.transform_.parent_->children_;
        ch.erase(std::remove(ch.begin(), ch.end(), &o.transform_), ch.end());
        o.transform_.parent_ = nullptr;
        o.transform_.dropWorldCache();
    }
    listsDirty_ = true;
}

void Engine::flushDestroyed() {
    // During a phase, runPhase walks raw component pointers, so freeing waits until no phase is
    // running. The flag stays set for the next call.
    if (!listsDirty_ || inPhase_ > 0) return;
    listsDirty_ = false;
    auto dead = [](const Component* c) { return c->destroyed_; };
    behaviours_.erase(std::remove_if(behaviours_.begin(), behaviours_.end(), dead),
                      behaviours_.end());
    // The phase lists still hold pointers to components about to be freed, so they must be rebuilt
    // before the next phase.
    phaseListsDirty_ = true;
    addedBehaviours_.erase(std::remove_if(addedBehaviours_.begin(), addedBehaviours_.end(), dead),
                           addedBehaviours_.end());
    pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), dead),
                        pendingStart_.end());
    pendingWake_.erase(std::remove_if(pendingWake_.begin(), pendingWake_.end(), dead),
                       pendingWake_.end());
    // Free destroyed components of live objects, then destroyed objects.
    for (Object* o : objects_) {
        if (!o || o->destroyed_) continue;
        auto& cs = o->components_;
        cs.erase(std::remove_if(cs.begin(), cs.end(),
                                [](const std::unique_ptr<Component>& c) { return c->destroyed_; }),
                 cs.end());
    }
    std::vector<Object*> keep;
    keep.reserve(objects_.size());
    for (Object* o : objects_) {
        if (!o) continue;
        if (o->destroyed_) {
            delete o;
        } else {
            // Survivors keep their relative order, and their slots are renumbered to match their
            // new index.
            o->slot_ = keep.size();
            keep.push_back(o);
        }
    }
    objects_.swap(keep);
    // A replaced scene is freed once no object is left in it: kept for ever, every level
    // played would leave one behind.
    if (!retiredScenes_.empty()) {
        // Gathers the scenes that remaining objects point to. An object that outlived its level
        // with the old scene_ keeps that scene allocated until it goes too.
        std::unordered_set<const Scene*> inUse;
        for (const Object* o : objects_) inUse.insert(o->scene_);
        std::erase_if(retiredScenes_,
                      [&inUse](const std::unique_ptr<Scene>& s) { return !inUse.count(s.get()); });
    }
}

// A linear search that returns the first match in list order, or null. Objects queued with
// destroy() are still found until the frame ends, as they are not yet marked.
Object* Engine::find(std::string_view name) const {
    for (Object* o : objects_)
        if (o && !o->destroyed_ && o->activeInHierarchy_ && o->name_ == name) return o;
    return nullptr;
}

Object* Engine::findWithTag(std::string_view tag) const {
    for (Object* o : objects_)
        if (o && !o->destroyed_ && o->activeInHierarchy_ && o->tag_ == tag) return o;
    return nullptr;
}

std::vector<Object*> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<Object*> out;
    for (Object* o : objects_)
        if (o && !o->destroyed_ && o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o);
    return out;
}

size_t Engine::liveObjectCount() const {
    size_t n = 0;
    for (Object* o : objects_)
        if (o && !o->destroyed_) ++n;
    return n;
}

std::vector<Object*> Engine::rootObjects(const Scene* s) const {
    std::vector<Object*> out;
    for (Object* o : objects_)
        if (o && !o->destroyed_ && o->scene_ == s && !o->transform_.parent_) out.push_back(o);
    return out;
}

// Destruction is immediate for callbacks and marks, while memory is freed at the next flush. The
// old scene is still active meanwhile, so objects that callbacks create land in it, and the second
// sweep picks up those the first one left behind.
Scene& Engine::resetActiveScene(std::string name, int buildIndex) {
    for (Object* o : rootObjects(active_.get())) destroyNow(*o);
    // Objects parented under persistent roots keep living; anything else left goes too.
    for (Object* o : std::vector<Object*>(objects_))
        if (o && !o->destroyed_ && !o->persistent_) destroyNow(*o);
    active_->loaded_ = false;
    // Built in full before active_ is moved away, so no callback can run while active_ is null.
    auto next = std::make_unique<Scene>();
    next->engine_ = this;
    next->name_ = std::move(name);
    next->buildIndex_ = buildIndex;
    next->loaded_ = true;
    // The old scene object stays allocated until no component could still point at it.
    retiredScenes_.push_back(std::move(active_));
    active_ = std::move(next);
    return *active_;
}

// ---- frame loop ----------------------------------------------------------------------------
bool Engine::runsBefore(const Component* a, const Component* b) {
    // A lower execution order goes first, whatever the age: order -10 with sequence 7 runs before
    // order 0 with sequence 3. Sequence numbers are unique, so two different components never tie.
    if (a->type().executionOrder != b->type().executionOrder)
        return a->type().executionOrder < b->type().executionOrder;
    return a->seq_ < b->seq_;
}

void Engine::sortByRunOrder(std::vector<Component*>::iterator first,
                            std::vector<Component*>::iterator last) {
    // Components are queued as they are made, so a list comes in creation order, or as a few
    // stretches of it (components that waited for their object to be switched on rejoin the
    // queue behind the newer ones). Each stretch is sorted stably by execution order alone, by
    // a count of its few distinct orders in one pass; merging the stretches then gives the run
    // order without a full sort.
    // A list in many stretches (not one the engine makes) is sorted in full: merging each
    // stretch into the rest would cost the square of its length.
    constexpr int kMaxStretches = 8;
    const auto created = [](const Component* a, const Component* b) { return a->seq_ < b->seq_; };
    auto done = first;  // [first, done) is in run order
    for (int stretches = 0; done != last; ++stretches) {
        if (stretches == kMaxStretches) {
            std::stable_sort(first, last, runsBefore);
            return;
        }
        // A stretch ends where the sequence number drops: 4 5 9 2 3 splits into 4 5 9 and 2 3. For
        // the first stretch the merge below has an empty left side and changes nothing.
        auto end = std::is_sorted_until(done, last, created);
        sortStretchByOrder(done, end);
        std::inplace_merge(first, done, end, runsBefore);
        done = end;
    }
}

void Engine::sortStretchByOrder(std::vector<Component*>::iterator first,
                                std::vector<Component*>::iterator last) {
    constexpr size_t kMaxOrders = 16;
    // Parallel arrays: counts[k] is how many components have execution order orders[k], with the
    // orders listed as they are first met.
    int orders[kMaxOrders];
    size_t counts[kMaxOrders] = {};
    size_t distinct = 0;
    for (auto it = first; it != last; ++it) {
        const int o = (*it)->type().executionOrder;
        size_t k = 0;
        while (k < distinct && orders[k] != o) ++k;
        if (k == distinct) {
            // One distinct order too many for the table. Nothing has been moved yet, so the full
            // sort can simply take over.
            if (distinct == kMaxOrders) {
                std::stable_sort(first, last, runsBefore);
                return;
            }
            orders[distinct++] = o;
        }
        ++counts[k];
    }
    // With a single order, creation order is already run order.
    if (distinct <= 1) return;
    // Where each order's share starts in the result, orders ascending.
    size_t start[kMaxOrders];
    // Adds up the counts of the lower orders. With three components of order 0, two of -5 and one
    // of 10, order -5 starts at 0, order 0 at 2 and order 10 at 5.
    for (size_t k = 0; k < distinct; ++k) {
        start[k] = 0;
        for (size_t j = 0; j < distinct; ++j)
            if (orders[j] < orders[k]) start[k] += counts[j];
    }
    // The result is written over the input range, so it is read from a copy. The scratch vector is
    // a member to reuse its storage between sorts.
    sortScratch_.assign(first, last);
    // Reading front to back and advancing start[k] after each write keeps equal orders in creation
    // order. The search needs no bound, as the counting pass recorded each order that occurs here.
    for (Component* c : sortScratch_) {
        size_t k = 0;
        while (orders[k] != c->type().executionOrder) ++k;
        *(first + static_cast<std::ptrdiff_t>(start[k]++)) = c;
    }
}

// Moves the newcomers into behaviours_. frame() calls this between phases, so a component made
// during one phase can enter the lists for the next, though it is not run there until it has had
// its Start.
void Engine::mergeAdded() {
    if (addedBehaviours_.empty()) return;
    const size_t sorted = behaviours_.size();
    for (Component* c : addedBehaviours_)
        if (!c->destroyed_) behaviours_.push_back(c);
    addedBehaviours_.clear();
    phaseListsDirty_ = true;
    // The list is kept in this order, so only the newcomers need sorting: a level's clone adds
    // hundreds of components to a list of hundreds, and sorting it all anew cost more.
    const auto middle = behaviours_.begin() + static_cast<std::ptrdiff_t>(sorted);
    sortByRunOrder(middle, behaviours_.end());
    std::inplace_merge(behaviours_.begin(), middle, behaviours_.end(), runsBefore);
}

void Engine::runPendingStarts() {
    if (!startsMayRun_) return;
    // Cleared before the Starts run, so that whatever they create, enable or activate sets it
    // again and the next call does not return early.
    startsMayRun_ = false;
    // A Start may create components that need a Start themselves, and passes let them have it in
    // the same call. The limit stops an endless chain; what remains waits for the next call.
    for (int pass = 0; pass < 4 && !pendingStart_.empty(); ++pass) {
        std::vector<Component*> batch;
        batch.swap(pendingStart_);
        sortByRunOrder(batch.begin(), batch.end());
        std::vector<Component*> waiting;
        for (Component* c : batch) {
            if (c->destroyed_ || c->started_) continue;
            if (c->awoken_ && c->isActiveAndEnabled()) {
                // Set before the call, so the phases and later passes count the component as
                // started even while its Start is running.
                c->started_ = true;
                c->Start();
            } else {
                waiting.push_back(c);
            }
        }
        // Components created during these Starts join the next pass; those still inactive
        // wait for a later frame.
        for (Component* c : waiting) pendingStart_.push_back(c);
        // Equal sizes mean that the queue holds just the components put back above and nothing new
        // was created, so another pass would find the same ones waiting.
        if (pendingStart_.size() == waiting.size()) break;
    }
}

void Engine::runPhase(void (Component::*fn)(), int phase) {
    // Rebuilt when behaviours_ has changed, not once a frame. Filtering keeps the run order, so
    // the three lists need no sort of their own.
    if (phaseListsDirty_) {
        for (int p = 0; p < 3; ++p) {
            phaseLists_[p].clear();
            for (Component* c : behaviours_)
                if (c->type().runsPhase[p]) phaseLists_[p].push_back(c);
        }
        phaseListsDirty_ = false;
    }
    ++inPhase_;
    // Components added during the phase wait for the next merge, as before: the list is not
    // rebuilt while it is walked.
    const std::vector<Component*>& all = phaseLists_[phase];
    // Size and address are read once. A component destroyed by an earlier one in the same phase is
    // still allocated and is skipped by the check below.
    const size_t n = all.size();
    Component* const* list = all.data();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (c->started_ && !c->destroyed_ && c->enabled_ && c->object_->activeInHierarchy_)
            (c->*fn)();
    }
    --inPhase_;
}

// The order matters: pause check, clock, Starts, fixed steps, Update, tweens, LateUpdate,
// destruction, then module frameEnd.
void Engine::frame(double dt) {
    if (dt < 0) dt = 0;
    // Taken before the clamp, so unscaled time shows the full length of a slow frame.
    time_.unscaledDelta_ = dt;
    const bool advert = services_.ads && services_.ads->isShowing();
    if (advert != paused_) {
        paused_ = advert;
        for (auto& m : modules_) m->pausedChanged(paused_);
        if (services_.trace && services_.trace->enabled())
            services_.trace->emit("pause", {{"paused", paused_}, {"reason", "advert"}});
    }
    // Returns before the clock, the queues and the destruction step. Objects waiting to be
    // destroyed stay queued and the frame count stands still until the pause ends.
    if (paused_) {
        time_.delta_ = 0;
        services_.ads->update(dt);
        return;
    }
    dt = std::min(dt, Time::kMaxFrame);
    time_.delta_ = dt;
    time_.time_ += dt;

    mergeAdded();
    runPendingStarts();
    // Brings in what the Starts just created, so the first fixed step works from a complete list.
    mergeAdded();

    // Runs as many fixed steps as fit in the game time passed and carries the rest over. With a
    // step of 0.02, a first frame of 0.05 runs two steps and leaves 0.01 for the next. The small
    // tolerance keeps rounding from putting off a step that is due.
    while (time_.fixedTime_ + Time::kFixedStep <= time_.time_ + 1e-9) {
        time_.fixedTime_ += Time::kFixedStep;
        time_.inFixedStep_ = true;
        for (auto& m : modules_) m->beforeFixedUpdate(Time::kFixedStep);
        runPhase(&Component::FixedUpdate, 0);
        for (auto& m : modules_) m->fixedStep(Time::kFixedStep);
        time_.inFixedStep_ = false;
        mergeAdded();
    }

    // Components created during the fixed steps get their Start here, in time for their first
    // Update.
    runPendingStarts();
    mergeAdded();
    runPhase(&Component::Update, 1);
    // Two separate loops, so the modules have all finished afterUpdate before the first
    // tweenPhase.
    for (auto& m : modules_) m->afterUpdate(dt);
    for (auto& m : modules_) m->tweenPhase(dt);
    // Components created since Update enter the list here but have no Start yet, so runPhase
    // passes them over and they get no LateUpdate this frame.
    mergeAdded();
    runPhase(&Component::LateUpdate, 2);
    for (auto& m : modules_) m->afterLateUpdate(dt);

    // End of frame: delayed and deferred destruction.
    if (!delayedDestroy_.empty()) {
        for (auto it = delayedDestroy_.begin(); it != delayedDestroy_.end();) {
            // The object is already gone, so its entry is dropped. Entries that are due move to
            // the ordinary queue and are destroyed just below.
            if (!it->second) {
                it = delayedDestroy_.erase(it);
            } else if (it->first <= time_.time_ + 1e-9) {
                toDestroy_.push_back(it->second.get());
                it = delayedDestroy_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // OnDisable and OnDestroy may queue further destruction, so this repeats until both queues are
    // empty. Each queue is swapped out before it is walked, as those callbacks push into the
    // member vectors.
    while (!toDestroy_.empty() || !componentsToDestroy_.empty()) {
        std::vector<Component*> cs;
        cs.swap(componentsToDestroy_);
        for (Component* c : cs) destroyComponentNow(*c);
        std::vector<Object*> os;
        os.swap(toDestroy_);
        for (Object* o : os) destroyNow(*o);
    }
    // Runs after the queues are drained, so no pointer in them outlives its object, and before
    // frameEnd, so the modules see lists without destroyed entries.
    flushDestroyed();
    for (auto& m : modules_) m->frameEnd();
    ++time_.frames_;
    // The adverts count unscaled time, paused or not; a reward granted now reaches the game
    // before its next frame.
    if (services_.ads) services_.ads->update(time_.unscaledDelta_);
}

}  // namespace eng
