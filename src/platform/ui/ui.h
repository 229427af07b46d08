// The interface model: canvases of elements with rectangles, images, texts, buttons and opacity
// groups, the routing of pointer events to them, and a flat snapshot a renderer can draw.
//
// Canvas space. The reference canvas is 1080 x 1920 units, origin at its centre, +x right, +y
// up. It is scaled uniformly to the screen, scale = min(screenW / 1080, screenH / 1920), and
// centred, so the whole reference area is always visible (letterboxed). On a screen of another
// shape the canvas rectangle grows along the spare axis (canvasSize() >= 1080 x 1920), so that
// stretched elements (backgrounds, the full-screen touch field) still reach the screen edges.
// Screen pixels have their origin at the top-left corner, +y down (like the input scripts).
// Canvas units are the local space of the Canvas object: keep it at the world origin, unturned
// and unscaled, and interface world positions read directly in canvas units.
//
// Elements. An interface element is an ordinary Object under a Canvas object, with a
// RectTransform. The Transform is authoritative for placement: localPosition (x, y) is the
// element's pivot point in its parent's space (whose origin is the parent's pivot),
// localRotation and localScale turn and scale it about the pivot. Tweens of transform position,
// rotation and scale therefore animate interface elements. The RectTransform holds anchors,
// pivot and sizeDelta; anchoredPosition is derived from the Transform. With P the parent's
// rect (in the parent's space) and a = anchorMin + (anchorMax - anchorMin) * pivot:
//     anchor reference  = P.min + P.size * a
//     localPosition.xy  = anchor reference + anchoredPosition
//     size              = P.size * (anchorMax - anchorMin) + sizeDelta
//     rect              = [-pivot * size, (1 - pivot) * size]  (in the element's own space)
// setAnchoredPosition writes the Transform. Changing anchors, pivot or size, a screen resize,
// and cloning an element under a parent of another size keep the anchoredPosition of the
// element and of its descendants; setParent keeps what the Transform keeps (by default the
// world position). An object under a canvas without a RectTransform passes its parent's rect
// size through, centred on itself. A root Canvas object's rect is the whole canvas.
//
// Draw order is hierarchy order (depth first, a parent before its children, later siblings on
// top), canvases by sortingOrder. Inactive objects, disabled components and templates are
// neither drawn nor hit.
//
// Pointer events (Input delivers them at the start of a frame): a pointer down hits the topmost
// graphic under the pointer whose raycastTarget is set (outside groups that do not block
// raycasts, inside every enclosing Mask). The event goes to the nearest object, from the hit
// upwards, with an active and enabled PointerDownHandler component (to every such component of
// that object); failing that, the nearest PointerClickHandler becomes the pressed object. The
// pointer up goes to the pressed object, whatever is under the pointer then; a click follows
// when the nearest PointerClickHandler under the release point is that same object. Drag events
// go to the nearest DragHandler of the down hit. A topmost graphic without handlers above it
// swallows the press.
#pragma once

#include "platform/core/fields.h"
#include "platform/base/math.h"
#include "platform/core/module.h"
#include "platform/base/ref.h"
#include "platform/core/scene.h"
#include "platform/render/render.h"
#include "platform/services/device.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace eng {

class Ui;
class Graphic;
struct UiDrawItem;

// ---- geometry ------------------------------------------------------------------------------
struct Rect {
    Vec2 min{0, 0};
    Vec2 max{0, 0};
    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    bool contains(const Vec2& p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
};

// ---- pointer events ------------------------------------------------------------------------
struct PointerEvent {
    int pointerId = 0;          // 0 for the first finger (or the mouse), then 1, 2, ...
    Vec2 position{0, 0};        // screen pixels, origin top-left, +y down
    Vec2 canvasPosition{0, 0};  // the same point in canvas units
    Vec2 delta{0, 0};           // screen pixels moved since the pointer's previous event
    Vec2 pressPosition{0, 0};   // screen pixels where the pointer went down
};

// Interfaces a component implements (besides Component) to receive pointer events.
class PointerDownHandler {
  public:
    virtual ~PointerDownHandler() = default;
    virtual void onPointerDown(const PointerEvent& e) = 0;
};
class PointerUpHandler {
  public:
    virtual ~PointerUpHandler() = default;
    virtual void onPointerUp(const PointerEvent& e) = 0;
};
class PointerClickHandler {
  public:
    virtual ~PointerClickHandler() = default;
    virtual void onPointerClick(const PointerEvent& e) = 0;
};
// Drag events of the pointer that went down on (or under) the handler's object: begin at the
// first move, one onDrag per move, end when the pointer goes up.
class DragHandler {
  public:
    virtual ~DragHandler() = default;
    virtual void onBeginDrag(const PointerEvent&) {}
    virtual void onDrag(const PointerEvent& e) = 0;
    virtual void onEndDrag(const PointerEvent&) {}
};

// ---- designer-bound events -----------------------------------------------------------------
// One call bound in data: {"target": "Path/To/Object:Type", "method": "BUTTON_Reset"} calls a
// registered operation of that component (Component::callMethod); {"target": "Path/To/Object",
// "method": "SetActive", "value": false} shows or hides an object. Without ":Type" the first
// component of the object that has the operation is called. Checked at load: an unknown
// object, component or operation refuses the file.
struct PersistentCall {
    Ref<Object> object;
    Ref<Component> target;  // empty for SetActive
    std::string method;
    bool value = false;  // the argument of SetActive
};

// A list of designer-bound calls plus listeners added by code. invoke() runs the bound calls,
// then the listeners, in the order they were added; calls to destroyed targets are skipped.
// Listeners added or removed during invoke() take effect from the next invoke(). Cloning copies
// the bound calls (remapped into the clone) but not the code listeners.
class UiEvent {
  public:
    using ListenerId = uint64_t;
    ListenerId addListener(std::function<void()> fn);
    void removeListener(ListenerId id);
    // Removes the code listeners; designer-bound calls stay.
    void removeAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }
    void invoke() const;

    std::vector<PersistentCall> persistentCalls;

  private:
    std::vector<std::pair<ListenerId, std::function<void()>>> listeners_;
    ListenerId nextId_ = 1;
};

template <>
struct FieldTraits<UiEvent> {
    static const char* expected() {
        return "an array of {\"target\": \"Path:Type\", \"method\": \"Name\"}";
    }
    static bool read(UiEvent& v, const Json& j, LoadContext& ctx, std::string& err);
    static void copy(const UiEvent& s, UiEvent& d, const CloneMap& m);
};

// ---- components ----------------------------------------------------------------------------
// The root of an interface tree. Data: "sortingOrder" (higher draws on top of lower).
class Canvas : public Component {
    ENG_COMPONENT(Canvas)
  public:
    int sortingOrder = 0;
    void OnEnable() override;
    void OnDisable() override;
    static void Describe(FieldList<Canvas>& f) { f.add("sortingOrder", &Canvas::sortingOrder); }
};

class RectTransform;
// Placement data read from "anchoredPosition" (applied to the Transform once the file is
// loaded) and carried over when an element is cloned. Internal to RectTransform.
struct AnchoredPlacement {
    explicit AnchoredPlacement(RectTransform* o) : owner(o) {}
    AnchoredPlacement(const AnchoredPlacement&) = delete;
    AnchoredPlacement& operator=(const AnchoredPlacement&) = delete;
    RectTransform* owner;
    Vec2 value{0, 0};
};
template <>
struct FieldTraits<AnchoredPlacement> {
    static const char* expected() { return "an array of 2 numbers"; }
    static bool read(AnchoredPlacement& v, const Json& j, LoadContext& ctx, std::string& err);
    static void copy(const AnchoredPlacement& s, AnchoredPlacement& d, const CloneMap& m);
};

// An element's rectangle relative to its parent's (see the top of this file). All values are
// canvas units except the 0..1 anchors and pivot. Data: "anchorMin", "anchorMax", "pivot",
// "sizeDelta", "anchoredPosition" (defaults: anchors and pivot 0.5, size 100 x 100).
class RectTransform : public Component {
    ENG_COMPONENT(RectTransform)
  public:
    RectTransform() : placement_(this) {}

    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    Vec2 pivot() const { return pivot_; }
    Vec2 sizeDelta() const { return sizeDelta_; }
    // These keep the anchoredPosition of this element and of its descendants.
    void setAnchorMin(const Vec2& v);
    void setAnchorMax(const Vec2& v);
    void setPivot(const Vec2& v);
    void setSizeDelta(const Vec2& v);

    // The pivot's offset from the anchor reference point, read from and written to the
    // Transform's local position (z is left alone).
    Vec2 anchoredPosition() const;
    void setAnchoredPosition(const Vec2& v);
    // The rectangle in the element's own space (origin at the pivot), before rotation and scale.
    Rect rect() const;
    Vec2 size() const { return rect().size(); }
    // The anchor reference point in the parent's space.
    Vec2 anchorReference() const;

    static void Describe(FieldList<RectTransform>& f) {
        // "anchoredPosition" comes last: placing a clone needs the other fields first.
        f.add("anchorMin", &RectTransform::anchorMin_)
            .add("anchorMax", &RectTransform::anchorMax_)
            .add("pivot", &RectTransform::pivot_)
            .add("sizeDelta", &RectTransform::sizeDelta_)
            .add("anchoredPosition", &RectTransform::placement_);
    }

  private:
    friend struct FieldTraits<AnchoredPlacement>;
    template <class F>
    void keepingPlacement(F change);
    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};
    AnchoredPlacement placement_;
};

// Text alignment inside the element's rectangle.
enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// What images and texts share. Data: "color", "raycastTarget".
class Graphic : public Component {
  public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;  // takes pointer presses (also when fully transparent)

    // The material the interface draws the graphic with, given the interface's default one.
    // Its "_StencilComp" property, when set, is the graphic's stencil comparison in place of
    // the one its enclosing masks give (see UiDrawItem); graphic types that draw differently
    // return a changed copy.
    virtual MaterialRef materialForRendering(const MaterialRef& defaultMaterial) const {
        return defaultMaterial;
    }
    // A last say over how the graphic is drawn (e.g. an image drawn outside a mask).
    virtual void modifyDrawItem(UiDrawItem&) const {}

  protected:
    template <class T>
    static void describeGraphic(FieldList<T>& f) {
        f.template add<Color>("color", &T::color)
            .template add<bool>("raycastTarget", &T::raycastTarget);
    }
};

// A picture (by sprite name; none draws a plain rectangle of `color`), optionally shown in part.
// Data: "color", "raycastTarget", "sprite", "imageType" ("Simple", "Sliced", "Tiled", "Filled";
// a component entry's own "type" key names the component, so the image's type has this name),
// "fillMethod" ("Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"), "fillOrigin",
// "fillAmount", "fillClockwise", "preserveAspect". Game image types may derive from it.
class Image : public Graphic {
    ENG_COMPONENT(Image)
  public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

    std::string sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial360: 0 bottom, 1 right,
    // 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;

    // The shown part of a Filled image, clamped to 0..1 (also when set from data).
    float fillAmount() const { return clamp01(fillAmount_); }
    void setFillAmount(float v) { fillAmount_ = clamp01(v); }

    static void Describe(FieldList<Image>& f);

  private:
    float fillAmount_ = 1;
};

// A text label. Data: "color", "raycastTarget", "text", "fontSize" (line height in canvas
// units), "alignment" (TextAlignment names), "font".
class Text : public Graphic {
    ENG_COMPONENT(Text)
  public:
    std::string text;
    float fontSize = 36;
    TextAlignment alignment = TextAlignment::MiddleCenter;
    std::string font;  // empty: the default font

    static void Describe(FieldList<Text>& f);
};

// One opacity, interactability and raycast switch for an element and everything under it.
// Effective alpha multiplies down the hierarchy; ignoreParentGroups stops the groups above.
// Data: "alpha", "interactable", "blocksRaycasts", "ignoreParentGroups".
class CanvasGroup : public Component {
    ENG_COMPONENT(CanvasGroup)
  public:
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // Clamped to 0..1 (also when set from data).
    float alpha() const { return clamp01(alpha_); }
    void setAlpha(float a) { alpha_ = clamp01(a); }

    static void Describe(FieldList<CanvasGroup>& f);

  private:
    float alpha_ = 1;
};

// Limits the element's descendants to its rectangle: they are drawn through a stencil of the
// element's graphic and hit only inside it. Data: "showMaskGraphic".
class Mask : public Component {
    ENG_COMPONENT(Mask)
  public:
    bool showMaskGraphic = true;
    static void Describe(FieldList<Mask>& f) { f.add("showMaskGraphic", &Mask::showMaskGraphic); }
};

// A pressable element. A press (down then up on the same button) runs onClick when the button
// is active, enabled, interactable and not under a non-interactable group. Its target graphic
// (by default the graphic on its own object) is tinted by state. Data: "interactable",
// "targetGraphic", "onClick", "transition" ("None", "ColorTint"), "normalColor",
// "pressedColor", "disabledColor", "guardSeconds".
class Button : public Component,
               public PointerDownHandler,
               public PointerUpHandler,
               public PointerClickHandler {
    ENG_COMPONENT(Button)
  public:
    enum class Transition { None, ColorTint };

    bool interactable = true;
    Ref<Graphic> targetGraphic;
    UiEvent onClick;
    // A press that starts less than this many seconds of game time after the button was
    // shown (enabled, or its object activated) does nothing: a button that takes another's
    // place under the finger, or a pop-up that opens as the finger comes down, does not take
    // a tap meant for what was there before. 0: no guard.
    float guardSeconds = 0;
    Transition transition = Transition::ColorTint;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.784f, 0.784f, 0.784f, 1};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.502f};

    UiEvent::ListenerId addListener(std::function<void()> fn) {
        return onClick.addListener(std::move(fn));
    }
    void removeAllListeners() { onClick.removeAllListeners(); }

    // Interactable itself and under every enclosing CanvasGroup.
    bool isInteractable() const;
    // Held down by a pointer that is still over it (the look of a pressed button).
    bool pressed() const { return pointerDown_ && pointerInside_ && isInteractable(); }
    // The graphic that shows the state: targetGraphic, else the graphic on this object.
    Graphic* graphic() const;
    // The tint the target graphic is drawn with in the current state.
    Color stateTint() const;

    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void onPointerClick(const PointerEvent& e) override;
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(FieldList<Button>& f);

  private:
    friend class Ui;
    bool pointerDown_ = false;
    bool pointerInside_ = false;
    bool guardedPress_ = false;  // the press under way began inside the guard time
    double shownAt_ = 0;
};

// ---- snapshot for the renderer -------------------------------------------------------------
struct UiDrawItem {
    enum class Kind { Image, Text };
    Kind kind = Kind::Image;
    uint64_t objectId = 0;
    std::string objectName;
    int sortingOrder = 0;  // of the canvas

    // Placement in canvas units (origin at the centre, +y up). corners are exact (bottom-left,
    // top-left, top-right, bottom-right); center/size/rotation/scale describe the same quad:
    // size is the unscaled rect size, rotation is degrees counter-clockwise.
    Vec2 corners[4];
    Vec2 center{0, 0};
    Vec2 size{0, 0};
    float rotation = 0;
    Vec2 scale{1, 1};

    // The graphic's colour times its button's state tint, alpha times the groups' alpha.
    Color color{1, 1, 1, 1};

    // Image
    std::string sprite;
    Image::Type imageType = Image::Type::Simple;
    Image::FillMethod fillMethod = Image::FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1;
    bool preserveAspect = false;

    // Text
    std::string text;
    float fontSize = 0;  // unscaled line height; multiply by scale.y for the drawn height
    TextAlignment alignment = TextAlignment::MiddleCenter;
    std::string font;

    // Buttons: the item is a button's target graphic.
    bool isButton = false;
    bool pressed = false;
    bool interactable = true;

    // Masks (stencil): a mask's own graphic writes the stencil (and is drawn only when
    // showMaskGraphic); graphics inside stencilRef masks compare against it with stencilComp
    // (8 always, 3 equal, 6 not equal, as shader stencil comparisons count). A graphic whose
    // material sets "_StencilComp" compares with that: 6 draws it everywhere but inside its
    // masks (a dark overlay with a hole).
    bool writesMask = false;
    bool showMaskGraphic = true;
    int stencilRef = 0;
    int stencilComp = 8;
};

// ---- module --------------------------------------------------------------------------------
class Ui : public Module {
  public:
    static constexpr float kReferenceWidth = 1080;
    static constexpr float kReferenceHeight = 1920;

    explicit Ui(Engine& engine);
    ~Ui() override;

    // ---- screen and canvas ----
    // Input::setScreenSize calls this; elements keep their anchored positions.
    void setScreenSize(const Vec2& pixels);
    Vec2 screenSize() const { return screen_; }
    // The interface is laid out in the screen's safe area (the device's insets) above the
    // banner strip (50 dp at the bottom of the safe area, while the game keeps a banner): the
    // canvas fits that area, and a press in the strip reaches nothing of the game. Input calls
    // refreshInsets() at the start of every frame; both setters keep anchored positions.
    void setSafeArea(const SafeAreaInsets& insets);
    void setBannerStrip(bool reserved);
    void refreshInsets();
    // In screen pixels (origin top-left, +y down): the area the canvas fits, and the banner
    // strip (empty when there is none).
    Rect layoutArea() const { return area_; }
    Rect bannerStrip() const { return banner_; }
    bool inBannerStrip(const Vec2& pixels) const;
    float scaleFactor() const { return scale_; }
    Vec2 canvasSize() const { return canvas_; }
    Vec2 screenToCanvas(const Vec2& pixels) const;
    Vec2 canvasToScreen(const Vec2& canvasPoint) const;

    // ---- elements ----
    // Canvas-space position of a transform's origin (its pivot), and the reverse placement.
    Vec2 canvasPosition(const Transform& t) const;
    void setCanvasPosition(Transform& t, const Vec2& canvasPoint) const;
    // Places an element's pivot on a screen point (e.g. a marker over a projected world point).
    void setScreenPosition(Transform& t, const Vec2& pixels) const {
        setCanvasPosition(t, screenToCanvas(pixels));
    }
    // The element's four corners in canvas units (bottom-left, top-left, top-right,
    // bottom-right), and their bounding box.
    void canvasCorners(const Transform& t, Vec2 out[4]) const;
    Rect canvasBounds(const Transform& t) const;
    // Product of the enabled CanvasGroup alphas from the object upwards (a group that ignores
    // parent groups ends the walk).
    static float effectiveAlpha(const Object& o);
    // Every enclosing enabled CanvasGroup lets its elements interact.
    static bool groupsAllowInteraction(const Object& o);

    // ---- hit testing ----
    // Objects of the raycast-target graphics under a screen point, topmost first.
    std::vector<Object*> raycastAll(const Vec2& pixels) const;
    Object* raycast(const Vec2& pixels) const;

    // ---- pointer events (Input calls these in order at the start of a frame) ----
    void pointerDown(int pointerId, const Vec2& pixels);
    void pointerMove(int pointerId, const Vec2& pixels);
    void pointerUp(int pointerId, const Vec2& pixels);
    // The object a pointer is pressing (nullptr when none).
    Object* pressedObject(int pointerId) const;

    // ---- snapshot ----
    // Every drawn graphic of the live root canvases in draw order.
    std::vector<UiDrawItem> collect() const;
    // The material graphics are drawn with unless their type says otherwise ("UI/Default",
    // no properties of its own).
    const MaterialRef& defaultMaterial() const { return defaultMaterial_; }

    // ---- registration (Canvas calls these) ----
    void addCanvas(Canvas& c);
    void removeCanvas(Canvas& c);

  private:
    struct Pointer {
        int id = 0;
        Vec2 position{0, 0};
        Vec2 pressPosition{0, 0};
        Ref<Object> press;
        Ref<Object> drag;
        bool dragging = false;
    };
    Pointer* pointer(int id);
    PointerEvent makeEvent(const Pointer& p, const Vec2& delta) const;
    std::vector<Canvas*> rootCanvases() const;

    void relayout();

    Engine& engine_;
    Vec2 screen_{kReferenceWidth, kReferenceHeight};
    SafeAreaInsets safeArea_;
    bool bannerReserved_ = false;
    Rect area_{Vec2(0, 0), Vec2(kReferenceWidth, kReferenceHeight)};
    Rect banner_;
    Vec2 canvas_{kReferenceWidth, kReferenceHeight};
    float scale_ = 1;
    std::vector<Ref<Canvas>> canvases_;
    std::vector<Pointer> pointers_;
    MaterialRef defaultMaterial_;
};

// Geometry shared by the module and RectTransform; `canvas` is the canvas size.
namespace uigeom {
// The object holds a Canvas and no ancestor does.
bool isRootCanvas(const Object& o);
Vec2 pivotOf(const Object& o);
Vec2 rectSize(const Transform& t, const Vec2& canvas);
Vec2 anchorReference(const RectTransform& rt, const Vec2& canvas);
// The canvas size on any engine (the reference size when no Ui is installed).
Vec2 canvasSizeOf(const Engine& engine);
}  // namespace uigeom

void registerUiTypes(TypeRegistry& registry);

}  // namespace eng
