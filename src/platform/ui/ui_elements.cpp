// Interface components: canvases, rect transforms, graphics, groups, masks, buttons and the
// designer-bound events.
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

#include <algorithm>

namespace eng {

// ---- designer-bound events -----------------------------------------------------------------
UiEvent::ListenerId UiEvent::addListener(std::function<void()> fn) {
    // Each listener takes the counter's current value and the counter only moves up, so an id kept
    // after its listener was removed does not match one added later.
    const ListenerId id = nextId_++;
    listeners_.emplace_back(id, std::move(fn));
    return id;
}

void UiEvent::removeListener(ListenerId id) {
    // An id that was already removed matches nothing and the list stays as it was. The remaining
    // listeners keep their order.
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [id](const auto& l) { return l.first == id; }),
                     listeners_.end());
}

// Designer-bound calls run first, in list order, then the code listeners in the order they were
// added. As both lists are copied up front, a listener added during the run waits for the next
// invoke, and one removed during it still runs this time.
void UiEvent::invoke() const {
    // Copies: a call may destroy the owner of this event or change its listeners.
    const std::vector<PersistentCall> calls = persistentCalls;
    std::vector<std::function<void()>> fns;
    fns.reserve(listeners_.size());
    for (const auto& l : listeners_) fns.push_back(l.second);
    for (const PersistentCall& c : calls) {
        // A binding with no component at all is how read leaves an object-level SetActive. A
        // binding whose component can no longer be reached still has a raw pointer, so it is
        // skipped and does not fall through to the object.
        if (Component* t = c.target.get()) {
            t->callMethod(c.method);
        } else if (!c.target.rawPointer() && c.method == "SetActive") {
            if (Object* o = c.object.get()) o->setActive(c.value);
        }
    }
    for (auto& fn : fns)
        if (fn) fn();
}

// Works in two stages: the JSON shape is checked at once, while target paths are resolved in a
// deferred step, when the objects they name can be looked up.
bool FieldTraits<UiEvent>::read(UiEvent& v, const Json& j, LoadContext& ctx, std::string& err) {
    if (!j.is_array()) return false;
    v.persistentCalls.clear();
    // Sized before the loop because each deferred step finds its call again by index.
    v.persistentCalls.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& e = j[i];
        const std::string at = "call " + std::to_string(i) + ": ";
        if (!e.is_object()) {
            err = at + "expected an object";
            return false;
        }
        // Unknown keys are refused so that a misspelt "value" is reported and not silently read as
        // false.
        for (auto it = e.begin(); it != e.end(); ++it)
            if (it.key() != "target" && it.key() != "method" && it.key() != "value") {
                err = at + "unknown key \"" + it.key() + "\"";
                return false;
            }
        auto target = e.find("target");
        auto method = e.find("method");
        if (target == e.end() || !target->is_string() || method == e.end() ||
            !method->is_string() || method->get<std::string>().empty()) {
            err = at + "needs \"target\" and \"method\" strings";
            return false;
        }
        auto value = e.find("value");
        if (value != e.end() && !value->is_boolean()) {
            err = at + "\"value\": expected true or false";
            return false;
        }
        PersistentCall& pc = v.persistentCalls[i];
        pc.method = method->get<std::string>();
        // A missing "value" counts as false, so a SetActive entry without it deactivates its
        // object.
        pc.value = value != e.end() && value->get<bool>();
        const std::string path = target->get<std::string>();
        // The step holds references to v and ctx, so both must stay alive and in place until the
        // deferred steps run. The call itself is captured by index, since an element's address
        // would not survive a resize of the vector.
        ctx.defer([&v, i, path, &ctx](std::string& error) {
            // The list may have been replaced by a shorter one in the meantime; an index past its
            // end has nothing left to bind.
            if (i >= v.persistentCalls.size()) return true;
            PersistentCall& call = v.persistentCalls[i];
            std::string objPath, typeName;
            splitComponentPath(path, objPath, typeName);
            Object* o = nullptr;
            if (!ctx.resolveObject(objPath, o, error)) return false;
            if (!o) {
                error = "onClick target \"" + path + "\" is empty";
                return false;
            }
            call.object = Ref<Object>(o);
            // Without a type name, the first component that has the method wins. With one, the
            // first component matching that name decides alone: if it lacks the method, the search
            // ends in an error.
            for (auto& c : o->components()) {
                if (!typeName.empty() && !componentMatchesName(*c, typeName)) continue;
                if (c->type().method(call.method)) {
                    call.target = Ref<Component>(c.get());
                    return true;
                }
                if (!typeName.empty()) {
                    error = "no operation \"" + call.method + "\" on " + typeName + " of \"" +
                            objPath + "\"";
                    return false;
                }
            }
            // Reached only when no component offers its own SetActive. The target stays empty on
            // purpose, which invoke takes as the sign to switch the object itself.
            if (call.method == "SetActive" && typeName.empty()) return true;
            error = typeName.empty() ? "no component of \"" + objPath + "\" has an operation \"" +
                                           call.method + "\""
                                     : "no component " + typeName + " on \"" + objPath + "\"";
            return false;
        });
    }
    return true;
}

// Live references go through the clone map so that the copy's calls can point at cloned objects.
// Only the persistent calls are replaced; listeners added in code are not carried over from the
// source.
void FieldTraits<UiEvent>::copy(const UiEvent& s, UiEvent& d, const CloneMap& m) {
    d.persistentCalls.clear();
    for (const PersistentCall& c : s.persistentCalls) {
        PersistentCall out;
        out.method = c.method;
        out.value = c.value;
        if (Object* o = c.object.get()) out.object = Ref<Object>(m.remap(o));
        if (Component* t = c.target.get()) out.target = Ref<Component>(m.remap(t));
        d.persistentCalls.push_back(std::move(out));
    }
}

// ---- canvas --------------------------------------------------------------------------------
void Canvas::OnEnable() {
    if (Ui* u = engine().find<Ui>()) u->addCanvas(*this);
}

void Canvas::OnDisable() {
    if (Ui* u = engine().find<Ui>()) u->removeCanvas(*this);
}

// ---- rect transform ------------------------------------------------------------------------
Vec2 RectTransform::anchorReference() const {
    return uigeom::anchorReference(*this, uigeom::canvasSizeOf(engine()));
}

// The offset of the local x and y from the anchor reference: with a reference of (100, 50), a
// local position of (130, 40) gives (30, -10).
Vec2 RectTransform::anchoredPosition() const {
    return Vec2(transform().localPosition()) - anchorReference();
}

void RectTransform::setAnchoredPosition(const Vec2& v) {
    const Vec2 p = anchorReference() + v;
    // Anchoring concerns x and y only, so the current z is read and written back unchanged.
    const Vec3 cur = transform().localPosition();
    transform().setLocalPosition(Vec3(p.x, p.y, cur.z));
}

Rect RectTransform::rect() const {
    const Vec2 size = uigeom::rectSize(transform(), uigeom::canvasSizeOf(engine()));
    const Vec2 pivot = uigeom::pivotOf(object());
    // The corners are relative to the pivot, which is the local origin. A size of (200, 100) with
    // pivot (0, 1) gives corners (0, -100) and (200, 0).
    return Rect{-pivot * size, (Vec2(1, 1) - pivot) * size};
}

// Applies a layout change while this element and every rect transform below it keep their anchored
// positions. Only the local position is stored, so when a reference moves from (0, 0) to (50, 0),
// an element anchored at (10, 0) must go from local x 10 to 60.
template <class F>
void RectTransform::keepingPlacement(F change) {
    std::vector<std::pair<RectTransform*, Vec2>> placed;
    std::vector<const Transform*> stack{&transform()};
    while (!stack.empty()) {
        const Transform* t = stack.back();
        stack.pop_back();
        for (auto* rt : t->object().getComponents<RectTransform>())
            placed.emplace_back(rt, rt->anchoredPosition());
        // Children are followed even from objects that have no RectTransform, so elements deeper
        // down are recorded too.
        for (const Transform* c : t->children()) stack.push_back(c);
    }
    change();
    // Must come after the change: setAnchoredPosition works from the new references, while the
    // recorded offsets were measured against the old ones.
    for (auto& [rt, p] : placed) rt->setAnchoredPosition(p);
}

void RectTransform::setAnchorMin(const Vec2& v) {
    keepingPlacement([&] { anchorMin_ = v; });
}
void RectTransform::setAnchorMax(const Vec2& v) {
    keepingPlacement([&] { anchorMax_ = v; });
}
void RectTransform::setPivot(const Vec2& v) {
    keepingPlacement([&] { pivot_ = v; });
}
void RectTransform::setSizeDelta(const Vec2& v) {
    keepingPlacement([&] { sizeDelta_ = v; });
}

bool FieldTraits<AnchoredPlacement>::read(AnchoredPlacement& v, const Json& j, LoadContext& ctx,
                                          std::string&) {
    if (!readFloats(j, &v.value.x, 2)) return false;
    // Applied once the whole file exists, so that every parent rect is known.
    ctx.defer([&v](std::string&) {
        // Goes through the owner, so owner must be set by the time the deferred step runs.
        v.owner->setAnchoredPosition(v.value);
        return true;
    });
    return true;
}

void FieldTraits<AnchoredPlacement>::copy(const AnchoredPlacement& s, AnchoredPlacement& d,
                                          const CloneMap&) {
    d.value = s.value;
    // A clone that kept the original's local position (placed under a parent of its own)
    // keeps the original's anchored position instead, like every element below it.
    const RectTransform& src = *s.owner;
    RectTransform& dst = *d.owner;
    const Vec3 sl = src.transform().localPosition();
    const Vec3 dl = dst.transform().localPosition();
    // A differing local position means the clone was placed somewhere on purpose, so it is left
    // there.
    if (sl != dl) return;
    // With the source at local (110, 20) and reference (100, 0), the anchored offset is (10, 20).
    // A clone whose reference is (300, 0) then moves to local (310, 20) and keeps its z.
    const Vec2 anchored = Vec2(sl) - src.anchorReference();
    const Vec2 ref = dst.anchorReference();
    const Vec2 p = ref + anchored;
    if (p != Vec2(dl)) dst.transform().setLocalPosition(Vec3(p.x, p.y, dl.z));
}

// ---- graphics ------------------------------------------------------------------------------
void Image::Describe(FieldList<Image>& f) {
    describeGraphic(f);
    f.add("sprite", &Image::sprite)
        .addEnum("imageType", &Image::type, {"Simple", "Sliced", "Tiled", "Filled"})
        .addEnum("fillMethod", &Image::fillMethod,
                 {"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"})
        .add("fillOrigin", &Image::fillOrigin)
        .add("fillAmount", &Image::fillAmount_)
        .add("fillClockwise", &Image::fillClockwise)
        .add("preserveAspect", &Image::preserveAspect);
}

void Text::Describe(FieldList<Text>& f) {
    describeGraphic(f);
    f.add("text", &Text::text)
        .add("fontSize", &Text::fontSize)
        .rangeAbove(0, 10000)
        .addEnum("alignment", &Text::alignment,
                 {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                  "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"})
        .add("font", &Text::font);
}

void CanvasGroup::Describe(FieldList<CanvasGroup>& f) {
    f.add("alpha", &CanvasGroup::alpha_)
        .add("interactable", &CanvasGroup::interactable)
        .add("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .add("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

// ---- button --------------------------------------------------------------------------------
bool Button::isInteractable() const { return interactable && Ui::groupsAllowInteraction(object()); }

// An explicitly assigned graphic wins; otherwise one on the button's own object is used.
Graphic* Button::graphic() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return object().getComponent<Graphic>();
}

// The order sets the priority: a button that can't be used shows the disabled colour even while
// held down. Without a transition the tint is white, which leaves a multiplied colour unchanged.
Color Button::stateTint() const {
    if (transition == Transition::None) return Color(1, 1, 1, 1);
    if (!isInteractable()) return disabledColor;
    if (pressed()) return pressedColor;
    return normalColor;
}

void Button::onPointerDown(const PointerEvent&) {
    // Presses too soon after the button appears are ignored. With guardSeconds 0.5 and the button
    // shown at 10.0, a press at 10.3 is guarded and one at 10.5 is not; the small tolerance keeps
    // rounding from guarding a press right on the limit. Zero turns the guard off.
    guardedPress_ = guardSeconds > 0 && engine().time().time() - shownAt_ < guardSeconds - 1e-9;
    // Leaving here keeps pointerDown_ untouched, so a guarded press does not mark the button as
    // held.
    if (guardedPress_) return;
    pointerDown_ = true;
    pointerInside_ = true;
}

// guardedPress_ is deliberately not cleared here, as onPointerClick still needs it to swallow the
// click of that press.
void Button::onPointerUp(const PointerEvent&) { pointerDown_ = false; }

void Button::onPointerClick(const PointerEvent&) {
    // The flag is used up by one click, so the next press is judged afresh.
    if (guardedPress_) {
        guardedPress_ = false;
        return;
    }
    // Checked again at click time because the button or a group around it may have been disabled
    // since the press.
    if (!isActiveAndEnabled() || !isInteractable()) return;
    onClick.invoke();  // may destroy this button: nothing after it
}

// Runs on each enable, so the guard time starts over whenever the button is shown again.
void Button::OnEnable() { shownAt_ = engine().time().time(); }

// Press state is dropped so that a button hidden while held does not come back looking pressed or
// swallow a later click.
void Button::OnDisable() {
    guardedPress_ = false;
    pointerDown_ = false;
    pointerInside_ = false;
}

void Button::Describe(FieldList<Button>& f) {
    f.add("interactable", &Button::interactable)
        .add("targetGraphic", &Button::targetGraphic)
        .add("onClick", &Button::onClick)
        .addEnum("transition", &Button::transition, {"None", "ColorTint"})
        .add("normalColor", &Button::normalColor)
        .add("pressedColor", &Button::pressedColor)
        .add("disabledColor", &Button::disabledColor)
        .add("guardSeconds", &Button::guardSeconds)
        .range(0, 10);
}

// ---- registration --------------------------------------------------------------------------
void registerUiTypes(TypeRegistry& registry) {
    registry.add<Canvas>();
    registry.add<RectTransform>();
    registry.add<Image>();
    registry.add<Text>();
    registry.add<Button>();
    registry.add<CanvasGroup>();
    registry.add<Mask>();
}

}  // namespace eng
