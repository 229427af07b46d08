// The interface module: canvas geometry, hit testing, pointer routing and the draw snapshot.
#include "platform/ui/ui.h"

#include "platform/core/engine.h"
#include "platform/services/ads.h"
#include "platform/ui/input.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace eng {

Ui& Component::ui() const { return engine().get<Ui>(); }

// ---- geometry ------------------------------------------------------------------------------
namespace uigeom {

// A canvas nested under another one is not a root: it is laid out and drawn as an ordinary element
// of the outer canvas.
bool isRootCanvas(const Object& o) {
    if (!o.getComponent<Canvas>()) return false;
    for (const Transform* p = o.transform().parent(); p; p = p->parent())
        if (p->object().getComponent<Canvas>()) return false;
    return true;
}

// A root canvas is centred whatever its RectTransform says, which matches the origin used by
// flatten() and screenToCanvas().
Vec2 pivotOf(const Object& o) {
    if (!isRootCanvas(o))
        if (const auto* rt = o.getComponent<RectTransform>()) return rt->pivot();
    return Vec2(0.5f, 0.5f);
}

// Works up the parents to the root canvas and derives each size on the way back. With a 1000 x 500
// parent, anchors (0,0) to (1,0) and sizeDelta (-20, 80), the size is 980 x 80. An object without
// a RectTransform passes its parent's size on.
Vec2 rectSize(const Transform& t, const Vec2& canvas) {
    const Object& o = t.object();
    if (isRootCanvas(o)) return canvas;
    const Vec2 parent = t.parent() ? rectSize(*t.parent(), canvas) : canvas;
    if (const auto* rt = o.getComponent<RectTransform>())
        return parent * (rt->anchorMax() - rt->anchorMin()) + rt->sizeDelta();
    return parent;
}

// The point anchored positions are measured from, relative to the parent's pivot. For a 400 x 200
// parent with a centred pivot and both anchors at (1,1) it is (200, 100), the top-right corner.
// When the anchors are apart, the element's own pivot picks the point between them.
Vec2 anchorReference(const RectTransform& rt, const Vec2& canvas) {
    const Transform* parent = rt.transform().parent();
    const Vec2 pSize = parent ? rectSize(*parent, canvas) : canvas;
    const Vec2 pPivot = parent ? pivotOf(parent->object()) : Vec2(0.5f, 0.5f);
    const Vec2 a = rt.anchorMin() + (rt.anchorMax() - rt.anchorMin()) * rt.pivot();
    return -pPivot * pSize + pSize * a;
}

// Without a Ui module, layout falls back to the reference size.
Vec2 canvasSizeOf(const Engine& engine) {
    if (const Ui* ui = engine.find<Ui>()) return ui->canvasSize();
    return Vec2(Ui::kReferenceWidth, Ui::kReferenceHeight);
}

}  // namespace uigeom

namespace {

// Scale applies first, then rotation, then translation.
Mat4 localMatrix(const Transform& t) {
    return glm::translate(Mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
           glm::scale(Mat4(1.0f), t.localScale());
}

Vec2 apply(const Mat4& m, const Vec2& p) { return Vec2(m * Vec4(p.x, p.y, 0, 1)); }

// Maps a canvas point into the space described by `m` (canvas from local); false when the
// element is squashed flat (scale 0) and cannot be hit.
bool toLocal(const Mat4& m, const Vec2& p, Vec2& out) {
    // Columns 0 and 1 are where the local x and y axes land, and column 3 is the origin, so this
    // solves a 2 x 2 system by Cramer's rule. With scale 2 and origin (10, 0), the point (14, 6)
    // gives d = (4, 6), det = 4 and local (2, 3).
    const Vec2 ax(m[0]), ay(m[1]), t(m[3]);
    const float det = ax.x * ay.y - ay.x * ax.y;
    if (std::fabs(det) < 1e-12f) return false;
    const Vec2 d = p - t;
    out = Vec2((d.x * ay.y - ay.x * d.y) / det, (ax.x * d.y - d.x * ax.y) / det);
    return true;
}

// The rectangle in local space with the pivot at the origin: size 100 x 40 with pivot (0, 0.5)
// spans (0, -20) to (100, 20).
Rect rectAround(const Vec2& size, const Vec2& pivot) {
    return Rect{-pivot * size, (Vec2(1, 1) - pivot) * size};
}

const Object* rootCanvasObject(const Object& o) {
    const Object* found = nullptr;
    // Keeps overwriting the result on the way up, so the outermost canvas wins over nested ones.
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (t->object().getComponent<Canvas>()) found = &t->object();
    return found;
}

// Canvas-from-local matrix of a transform (world when it is under no canvas).
Mat4 canvasMatrix(const Transform& t) {
    const Object* canvas = rootCanvasObject(t.object());
    if (!canvas) return t.localToWorld();
    // The root canvas is its own space, so its position, rotation and scale in the world drop out.
    if (canvas == &t.object()) return Mat4(1.0f);
    return canvas->transform().worldToLocal() * t.localToWorld();
}

// The interface trees flattened in draw order.
struct FlatMask {
    Mat4 toCanvas;
    Rect rect;
    // Index of the next mask outwards in Flat::masks, or -1 for none; the masks form chains that
    // insideMasks() follows.
    int parent = -1;
};
// One entry per active graphic, so an object with two graphics has two. The pointers are raw: a
// Flat must be used up before any handler can destroy objects.
struct FlatNode {
    Object* object = nullptr;
    Graphic* graphic = nullptr;
    Mat4 toCanvas{1.0f};
    Rect rect;
    float alpha = 1;
    bool blocks = true;
    bool interactable = true;
    bool writesMask = false;
    int mask = -1;  // innermost enclosing mask
    int maskDepth = 0;
    int sortingOrder = 0;
};
struct Flat {
    std::vector<FlatNode> nodes;
    std::vector<FlatMask> masks;
    std::vector<Button*> buttons;
};
// The state inherited from parent to child. It is passed by value, so what one branch changes
// never reaches its siblings.
struct Walk {
    Mat4 toCanvas{1.0f};
    Vec2 parentSize{0, 0};
    float alpha = 1;
    bool blocks = true;
    bool interactable = true;
    int mask = -1;
    int maskDepth = 0;
    int sortingOrder = 0;
};

void flatten(Object& o, Walk w, bool isRoot, const Vec2& canvas, Flat& out) {
    // Returning here drops the whole subtree, not just this object.
    if (!o.activeInHierarchy() || o.isTemplate() || o.destroyed()) return;
    const Transform& t = o.transform();
    Vec2 size = w.parentSize;
    Vec2 pivot(0.5f, 0.5f);
    // The root's own transform is left out, so canvas coordinates start at its centre.
    if (isRoot) {
        size = canvas;
    } else {
        w.toCanvas = w.toCanvas * localMatrix(t);
        if (const auto* rt = o.getComponent<RectTransform>()) {
            size = w.parentSize * (rt->anchorMax() - rt->anchorMin()) + rt->sizeDelta();
            pivot = rt->pivot();
        }
    }
    const Rect rect = rectAround(size, pivot);
    // Under a parent alpha of 0.5, a group of 0.5 gives 0.25, or 0.5 if it ignores parent groups.
    // Groups on one object apply in component order, so an ignoring one also discards those before
    // it.
    for (auto* g : o.getComponents<CanvasGroup>()) {
        if (!g->isActiveAndEnabled()) continue;
        if (g->ignoreParentGroups) {
            w.alpha = g->alpha();
            w.blocks = g->blocksRaycasts;
            w.interactable = g->interactable;
        } else {
            w.alpha *= g->alpha();
            w.blocks = w.blocks && g->blocksRaycasts;
            w.interactable = w.interactable && g->interactable;
        }
    }
    // Kept apart from the nodes because collect() matches a button by the graphic it refers to,
    // not by the object it sits on.
    for (auto* b : o.getComponents<Button>())
        if (b->isActiveAndEnabled()) out.buttons.push_back(b);
    const Mask* mask = o.getComponent<Mask>();
    if (mask && !mask->isActiveAndEnabled()) mask = nullptr;
    bool hasGraphic = false;
    for (auto* g : o.getComponents<Graphic>()) {
        if (!g->isActiveAndEnabled()) continue;
        hasGraphic = true;
        FlatNode n;
        n.object = &o;
        n.graphic = g;
        n.toCanvas = w.toCanvas;
        n.rect = rect;
        n.alpha = w.alpha;
        n.blocks = w.blocks;
        n.interactable = w.interactable;
        n.writesMask = mask != nullptr;
        // The mask and depth from outside this object: a mask's own graphic is clipped by the
        // masks around it, not by itself.
        n.mask = w.mask;
        n.maskDepth = w.maskDepth;
        // Comes from the root canvas; the sortingOrder of a nested canvas is not read.
        n.sortingOrder = w.sortingOrder;
        out.nodes.push_back(n);
    }
    // A mask without an active graphic on the same object clips nothing. The new mask links to the
    // enclosing one before w.mask moves to it, and from then on only the children see it.
    if (mask && hasGraphic) {
        out.masks.push_back(FlatMask{w.toCanvas, rect, w.mask});
        w.mask = static_cast<int>(out.masks.size()) - 1;
        ++w.maskDepth;
    }
    w.parentSize = size;
    // Children follow their parent's graphics in the list, so they are drawn over it and, as
    // raycastAll() reads backwards, hit before it.
    for (Transform* ch : t.children()) flatten(ch->object(), w, false, canvas, out);
}

// The point must lie in the rectangle of every enclosing mask; the shape of a mask's sprite plays
// no part. With mask -1 there is nothing to test and the result is true.
bool insideMasks(const Flat& flat, int mask, const Vec2& p) {
    for (int m = mask; m >= 0; m = flat.masks[static_cast<size_t>(m)].parent) {
        const FlatMask& fm = flat.masks[static_cast<size_t>(m)];
        Vec2 local;
        if (!toLocal(fm.toCanvas, p, local) || !fm.rect.contains(local)) return false;
    }
    return true;
}

// The nearest object from `from` upwards with an active, enabled component of interface I.
template <class I>
Object* handlerObject(Object* from) {
    for (Object* o = from; o;
         o = o->transform().parent() ? &o->transform().parent()->object() : nullptr)
        for (auto& c : o->components())
            if (dynamic_cast<I*>(c.get()) && c->isActiveAndEnabled()) return o;
    return nullptr;
}

// Calls `fn` on every active, enabled component of `o` implementing I. A handler may destroy
// things: every target is re-checked before its call.
template <class I, class F>
void sendTo(const Ref<Object>& target, F fn) {
    Object* o = target.get();
    if (!o) return;
    // Gathered as Refs before the first call, because a handler may add or remove components and
    // upset a loop over components().
    std::vector<Ref<Component>> handlers;
    for (auto& c : o->components())
        if (dynamic_cast<I*>(c.get()) && c->isActiveAndEnabled()) handlers.emplace_back(c.get());
    for (auto& h : handlers) {
        Component* c = h.get();
        if (c && c->isActiveAndEnabled()) fn(*dynamic_cast<I*>(c));
    }
}

}  // namespace

// ---- module --------------------------------------------------------------------------------
Ui::Ui(Engine& engine) : engine_(engine), defaultMaterial_(std::make_shared<Material>()) {
    defaultMaterial_->name = "UI/Default";
    defaultMaterial_->shader = "UI/Default";
    defaultMaterial_->transparent = true;
    // If Input does not exist yet, the size arrives later through Input::setScreenSize().
    if (const Input* in = engine.find<Input>())
        setScreenSize(
            Vec2(static_cast<float>(in->screenWidth()), static_cast<float>(in->screenHeight())));
    // The listener captures this, so the destructor has to clear it before the module goes.
    if (Ads* ads = engine.services().ads) ads->setBannerListener([this] { refreshInsets(); });
}

Ui::~Ui() {
    if (Ads* ads = engine_.services().ads) ads->setBannerListener(nullptr);
}

void Ui::setScreenSize(const Vec2& pixels) {
    // One pixel at least keeps the upper bounds in relayout() at 0 or more; std::clamp needs its
    // low bound not to exceed its high one.
    screen_ = Vec2(std::max(pixels.x, 1.0f), std::max(pixels.y, 1.0f));
    relayout();
}

void Ui::setSafeArea(const SafeAreaInsets& insets) {
    // Input::beginFrame() gets here every frame through refreshInsets(), so unchanged insets must
    // not cost a relayout.
    if (insets == safeArea_) return;
    safeArea_ = insets;
    relayout();
}

void Ui::setBannerStrip(bool reserved) {
    if (reserved == bannerReserved_) return;
    bannerReserved_ = reserved;
    relayout();
}

void Ui::refreshInsets() {
    const Services& s = engine_.services();
    if (s.device) setSafeArea(s.device->safeAreaInsets());
    // Without an ads service the strip is released.
    setBannerStrip(s.ads && s.ads->bannerStripReserved());
}

void Ui::relayout() {
    const Vec2 px = screen_;
    // The safe area, never less than a pixel each way.
    const float left = std::clamp(safeArea_.left, 0.0f, px.x - 1);
    // Limited by what the left inset already took: on a 100 pixel wide screen with insets 70 and
    // 60, right becomes 29 and one pixel of width remains.
    const float right = std::clamp(safeArea_.right, 0.0f, px.x - 1 - left);
    const float top = std::clamp(safeArea_.top, 0.0f, px.y - 1);
    const float bottom = std::clamp(safeArea_.bottom, 0.0f, px.y - 1 - top);
    const float width = px.x - left - right;
    // The banner: 50 dp tall at the bottom of the safe area, at most a fifth of its height.
    const float strip = bannerReserved_
                            ? std::min(kBannerStripPixelsAt1080 * width / kReferenceWidth,
                                       (px.y - top - bottom) * 0.2f)
                            : 0.0f;
    // The strip takes at most a fifth of the safe height, so height stays above zero and scale can
    // be divided by.
    const float height = px.y - top - bottom - strip;
    // Screen pixels with y down, so min is the top-left corner. The empty Rect is how
    // inBannerStrip() knows there is no banner.
    banner_ = strip > 0 ? Rect{Vec2(left, px.y - bottom - strip), Vec2(px.x - right, px.y - bottom)}
                        : Rect{};
    area_ = Rect{Vec2(left, top), Vec2(left + width, top + height)};
    // The smaller ratio wins, so the canvas is never smaller than the reference on either axis. At
    // 1.2 times the reference width and 1.5 times its height, scale is 1.2 and the canvas is 1.25
    // reference heights tall.
    const float scale = std::min(width / kReferenceWidth, height / kReferenceHeight);
    const Vec2 canvas = Vec2(width, height) / scale;
    // Stored before the early return, since a resize that keeps the proportions changes the scale
    // but not the canvas.
    scale_ = scale;
    if (canvas == canvas_) return;
    // Elements keep their anchored positions: corner-anchored ones follow the corners.
    std::vector<std::pair<RectTransform*, Vec2>> placed;
    // All anchored positions are read while canvas_ still has the old size and written back after
    // it changes. Mixing the two steps would measure some elements against the wrong canvas.
    for (Object* o : engine_.liveObjects())
        if (o)
            for (auto* rt : o->getComponents<RectTransform>())
                placed.emplace_back(rt, rt->anchoredPosition());
    canvas_ = canvas;
    for (auto& [rt, p] : placed) rt->setAnchoredPosition(p);
}

bool Ui::inBannerStrip(const Vec2& pixels) const {
    return banner_.size().y > 0 && banner_.contains(pixels);
}

// The origin moves to the centre of the usable area and y turns upwards. With centre (540, 960)
// and scale 2, pixel (740, 760) becomes (100, 100).
Vec2 Ui::screenToCanvas(const Vec2& px) const {
    const Vec2 c = area_.center();
    return Vec2((px.x - c.x) / scale_, (c.y - px.y) / scale_);
}

Vec2 Ui::canvasToScreen(const Vec2& v) const {
    const Vec2 c = area_.center();
    return Vec2(c.x + v.x * scale_, c.y - v.y * scale_);
}

Vec2 Ui::canvasPosition(const Transform& t) const { return apply(canvasMatrix(t), Vec2(0, 0)); }

void Ui::setCanvasPosition(Transform& t, const Vec2& p) const {
    const Object* canvas = rootCanvasObject(t.object());
    if (!canvas || canvas == &t.object()) {
        const Vec3 cur = t.position();
        t.setPosition(Vec3(p.x, p.y, cur.z));
        return;
    }
    const Transform& ct = canvas->transform();
    // Only the depth is taken from the current position, in canvas space, so the move stays in the
    // element's plane even on a rotated canvas.
    const Vec3 local = ct.inverseTransformPoint(t.position());
    t.setPosition(ct.transformPoint(Vec3(p.x, p.y, local.z)));
}

// In the element's own frame, with y up, the order is bottom-left, top-left, top-right,
// bottom-right; collect() fills its corners the same way.
void Ui::canvasCorners(const Transform& t, Vec2 out[4]) const {
    const Object& o = t.object();
    const Rect r = rectAround(uigeom::rectSize(t, canvas_), uigeom::pivotOf(o));
    const Mat4 m = uigeom::isRootCanvas(o) ? Mat4(1.0f) : canvasMatrix(t);
    out[0] = apply(m, r.min);
    out[1] = apply(m, Vec2(r.min.x, r.max.y));
    out[2] = apply(m, r.max);
    out[3] = apply(m, Vec2(r.max.x, r.min.y));
}

Rect Ui::canvasBounds(const Transform& t) const {
    Vec2 c[4];
    canvasCorners(t, c);
    // Grown from one corner over all four, because rotation can make any of them the extreme: a
    // 100 x 40 element turned by 90 degrees has bounds of 40 x 100.
    Rect r{c[0], c[0]};
    for (const Vec2& p : c) {
        r.min = glm::min(r.min, p);
        r.max = glm::max(r.max, p);
    }
    return r;
}

// Walks upwards from one object instead of flattening the trees. A group that ignores its parents
// ends the walk only after every group on the same object has been counted. It tests enabled()
// alone, where flatten() tests isActiveAndEnabled().
float Ui::effectiveAlpha(const Object& o) {
    float a = 1;
    for (const Transform* t = &o.transform(); t; t = t->parent()) {
        bool stop = false;
        for (auto* g : t->object().getComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            a *= g->alpha();
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) break;
    }
    return a;
}

bool Ui::groupsAllowInteraction(const Object& o) {
    for (const Transform* t = &o.transform(); t; t = t->parent()) {
        bool stop = false;
        for (auto* g : t->object().getComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            // One refusing group is enough, but only if the walk reaches it: an interactable group
            // with ignoreParentGroups hides a refusing parent.
            if (!g->interactable) return false;
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) break;
    }
    return true;
}

std::vector<Canvas*> Ui::rootCanvases() const {
    std::vector<Canvas*> out;
    for (const auto& r : canvases_) {
        Canvas* c = r.get();
        // Nested canvases are left out because flatten() reaches them through their root; listing
        // them here would draw them twice.
        if (c && c->isActiveAndEnabled() && !c->object().isTemplate() &&
            uigeom::isRootCanvas(c->object()) && std::find(out.begin(), out.end(), c) == out.end())
            out.push_back(c);
    }
    // Stable, so canvases with equal sortingOrder keep the order they were registered in.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortingOrder < b->sortingOrder;
    });
    return out;
}

namespace {
Flat flattenAll(const std::vector<Canvas*>& canvases, const Vec2& canvasSize) {
    Flat flat;
    for (Canvas* c : canvases) {
        // Each canvas starts from fresh state, so a group or mask above a root canvas has no
        // effect on it.
        Walk w;
        w.sortingOrder = c->sortingOrder;
        flatten(c->object(), w, true, canvasSize, flat);
    }
    return flat;
}
}  // namespace

std::vector<Object*> Ui::raycastAll(const Vec2& pixels) const {
    std::vector<Object*> hits;
    if (inBannerStrip(pixels)) return hits;  // the banner's: nothing of the game lies under it
    const Flat flat = flattenAll(rootCanvases(), canvas_);
    const Vec2 p = screenToCanvas(pixels);
    // Backwards through the draw order, so the topmost object comes first and raycast() can take
    // the front.
    for (auto it = flat.nodes.rbegin(); it != flat.nodes.rend(); ++it) {
        const FlatNode& n = *it;
        // A skipped graphic does not stop the search; what lies beneath it can still be hit.
        if (!n.graphic->raycastTarget || !n.blocks) continue;
        Vec2 local;
        if (!toLocal(n.toCanvas, p, local) || !n.rect.contains(local)) continue;
        if (!insideMasks(flat, n.mask, p)) continue;
        if (std::find(hits.begin(), hits.end(), n.object) == hits.end()) hits.push_back(n.object);
    }
    return hits;
}

Object* Ui::raycast(const Vec2& pixels) const {
    auto hits = raycastAll(pixels);
    return hits.empty() ? nullptr : hits.front();
}

// ---- pointer routing -----------------------------------------------------------------------
Ui::Pointer* Ui::pointer(int id) {
    for (auto& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

Object* Ui::pressedObject(int id) const {
    for (const auto& p : pointers_)
        if (p.id == id) return p.press.get();
    return nullptr;
}

// The caller passes delta because p.position already holds the new position by now.
PointerEvent Ui::makeEvent(const Pointer& p, const Vec2& delta) const {
    PointerEvent e;
    e.pointerId = p.id;
    e.position = p.position;
    e.canvasPosition = screenToCanvas(p.position);
    e.delta = delta;
    e.pressPosition = p.pressPosition;
    return e;
}

void Ui::pointerDown(int id, const Vec2& pixels) {
    // The old press is finished at its last known position, with its up, click and end-drag calls,
    // so each id has one entry at most.
    if (Pointer* old = pointer(id)) pointerUp(id, old->position);  // a lost release
    Pointer p;
    p.id = id;
    p.position = pixels;
    p.pressPosition = pixels;
    Object* hit = raycast(pixels);
    // The nearest down handler is preferred even when a click handler sits closer to the hit
    // object. Only without one does the click handler become the press target, and then no down
    // event is sent.
    Object* press = handlerObject<PointerDownHandler>(hit);
    const bool handlesDown = press != nullptr;
    if (!press) press = handlerObject<PointerClickHandler>(hit);
    p.press = Ref<Object>(press);
    // Looked up separately, so a press on a button inside a draggable panel can click the one and
    // drag the other.
    p.drag = Ref<Object>(handlerObject<DragHandler>(hit));
    // Recorded before the handler runs, so pressedObject() already answers from inside
    // onPointerDown().
    pointers_.push_back(p);
    const PointerEvent e = makeEvent(p, Vec2(0, 0));
    if (handlesDown)
        sendTo<PointerDownHandler>(p.press, [&](PointerDownHandler& h) { h.onPointerDown(e); });
}

void Ui::pointerMove(int id, const Vec2& pixels) {
    Pointer* p = pointer(id);
    if (!p) return;
    const Vec2 delta = pixels - p->position;
    p->position = pixels;
    const Pointer snapshot = *p;  // handlers may add or remove pointers
    if (Object* pressed = snapshot.press.get()) {
        const auto buttons = pressed->getComponents<Button>();
        if (!buttons.empty()) {
            // True while a release here would still count as a click on the pressed object;
            // sliding off clears it and sliding back sets it again.
            const bool inside = handlerObject<PointerClickHandler>(raycast(pixels)) == pressed;
            for (auto* b : buttons) b->pointerInside_ = inside;
        }
    }
    // There is no distance threshold: the first move with a non-zero delta starts the drag.
    if (snapshot.drag && delta != Vec2(0, 0)) {
        const PointerEvent e = makeEvent(snapshot, delta);
        if (!snapshot.dragging) {
            // Set on the live entry, not the snapshot, and before the call, so a handler that
            // lifts the pointer in onBeginDrag() still gets its onEndDrag().
            if (Pointer* q = pointer(id)) q->dragging = true;
            sendTo<DragHandler>(snapshot.drag, [&](DragHandler& h) { h.onBeginDrag(e); });
        }
        // The first move sends both onBeginDrag() and onDrag() with the same event.
        sendTo<DragHandler>(snapshot.drag, [&](DragHandler& h) { h.onDrag(e); });
    }
}

void Ui::pointerUp(int id, const Vec2& pixels) {
    Pointer* found = pointer(id);
    if (!found) return;
    Pointer p = *found;
    const Vec2 delta = pixels - p.position;
    p.position = pixels;
    // Removed before any handler runs, so handlers see the pointer as lifted and may press the
    // same id again; the copy in p serves the rest.
    pointers_.erase(pointers_.begin() + (found - pointers_.data()));
    const PointerEvent e = makeEvent(p, delta);
    sendTo<PointerUpHandler>(p.press, [&](PointerUpHandler& h) { h.onPointerUp(e); });
    // Read again after onPointerUp(), which may have destroyed the object. The raycast is repeated
    // at the release point, so a click needs the same target at both ends. A drag does not cancel
    // it.
    if (Object* pressed = p.press.get())
        if (handlerObject<PointerClickHandler>(raycast(pixels)) == pressed)
            sendTo<PointerClickHandler>(p.press,
                                        [&](PointerClickHandler& h) { h.onPointerClick(e); });
    if (p.dragging) sendTo<DragHandler>(p.drag, [&](DragHandler& h) { h.onEndDrag(e); });
}

// ---- snapshot ------------------------------------------------------------------------------
std::vector<UiDrawItem> Ui::collect() const {
    const Flat flat = flattenAll(rootCanvases(), canvas_);
    std::vector<UiDrawItem> items;
    items.reserve(flat.nodes.size());
    for (const FlatNode& n : flat.nodes) {
        UiDrawItem it;
        const Object& o = *n.object;
        it.objectId = o.id();
        it.objectName = o.name();
        it.sortingOrder = n.sortingOrder;
        const Mat4& m = n.toCanvas;
        it.corners[0] = apply(m, n.rect.min);
        it.corners[1] = apply(m, Vec2(n.rect.min.x, n.rect.max.y));
        it.corners[2] = apply(m, n.rect.max);
        it.corners[3] = apply(m, Vec2(n.rect.max.x, n.rect.min.y));
        // The middle of the rectangle, which differs from the element's position when its pivot is
        // off centre.
        it.center = apply(m, n.rect.center());
        it.size = n.rect.size();
        const Vec2 ax(m[0]), ay(m[1]);
        // Axis lengths carry no sign, so a mirrored element reports positive scale; the corners
        // still show the mirroring.
        it.scale = Vec2(glm::length(ax), glm::length(ay));
        // Angle of the local x axis in the canvas: an axis pointing straight up gives 90.
        it.rotation = std::atan2(ax.y, ax.x) * kRad2Deg;
        Color c = n.graphic->color;
        // The first button that refers to this graphic supplies the state and tint; later ones are
        // ignored.
        for (const Button* b : flat.buttons) {
            if (b->graphic() != n.graphic) continue;
            it.isButton = true;
            it.pressed = b->pressed();
            it.interactable = b->isInteractable();
            c *= b->stateTint();
            break;
        }
        // Group alpha multiplies in last, on top of the graphic's own alpha and the button tint.
        c.a *= n.alpha;
        it.color = c;
        if (const auto* img = dynamic_cast<const Image*>(n.graphic)) {
            it.kind = UiDrawItem::Kind::Image;
            it.sprite = img->sprite;
            it.imageType = img->type;
            it.fillMethod = img->fillMethod;
            it.fillOrigin = img->fillOrigin;
            it.fillClockwise = img->fillClockwise;
            it.fillAmount = img->fillAmount();
            it.preserveAspect = img->preserveAspect;
        } else if (const auto* txt = dynamic_cast<const Text*>(n.graphic)) {
            it.kind = UiDrawItem::Kind::Text;
            it.text = txt->text;
            it.fontSize = txt->fontSize;
            it.alignment = txt->alignment;
            it.font = txt->font;
        }
        it.writesMask = n.writesMask;
        if (n.writesMask)
            if (const auto* mk = o.getComponent<Mask>()) it.showMaskGraphic = mk->showMaskGraphic;
        // The reference is the number of masks around the element, so a child of one mask gets 1
        // while that mask's own graphic gets 0. A _StencilComp in the material overrides the
        // comparison chosen here.
        it.stencilRef = n.maskDepth;
        it.stencilComp = n.maskDepth > 0 ? 3 : 8;
        if (const MaterialRef mat = n.graphic->materialForRendering(defaultMaterial_))
            if (mat->properties.has("_StencilComp"))
                it.stencilComp = mat->properties.getInt("_StencilComp", it.stencilComp);
        // Runs last, so a graphic can override any field filled above.
        n.graphic->modifyDrawItem(it);
        items.push_back(std::move(it));
    }
    return items;
}

// ---- registration --------------------------------------------------------------------------
void Ui::addCanvas(Canvas& c) {
    // A repeated registration is ignored and keeps its first place, which decides ties in
    // rootCanvases().
    for (const auto& r : canvases_)
        if (r.get() == &c) return;
    canvases_.emplace_back(&c);
}

void Ui::removeCanvas(Canvas& c) {
    // Also sweeps out entries whose canvas has been destroyed.
    canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(),
                                   [&](const Ref<Canvas>& r) { return !r || r.get() == &c; }),
                    canvases_.end());
}

}  // namespace eng
