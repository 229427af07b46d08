/*
 * Checks the interface layer from layout to input to drawing: anchored placement, delivery of
 * presses, buttons, opacity groups, masks, and the same things built from JSON files. Tests
 * assemble a tree of elements with the fixture's helpers, send pointer events at canvas points
 * converted to pixels, run a frame, and then look at click counters, recorded events or the list
 * from ui.collect(). Canvas points start at the screen's centre with y upward, pixels at its
 * top-left corner with y downward, so most expected numbers are easiest to follow from the centre
 * of the canvas.
 */
#include "scratch_dir.h"
#include "engine_fixture.h"

#include "platform/core/data.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"

#include <filesystem>
#include <fstream>

using namespace eng;
using enginetest::EngineFixture;

namespace {

// Records the pointer events it receives.
class Recorder : public Component,
                 public PointerDownHandler,
                 public PointerUpHandler,
                 public DragHandler {
    ENG_COMPONENT(Recorder)
  public:
    std::vector<std::string> events;
    PointerEvent last;
    void onPointerDown(const PointerEvent& e) override { note("down", e); }
    void onPointerUp(const PointerEvent& e) override { note("up", e); }
    void onBeginDrag(const PointerEvent& e) override { note("begin", e); }
    void onDrag(const PointerEvent& e) override { note("drag", e); }
    void onEndDrag(const PointerEvent& e) override { note("end", e); }

  private:
    // The order of events is kept in full, but `last` holds only the newest event, so a test must
    // look at it before the next one arrives.
    void note(const char* what, const PointerEvent& e) {
        events.push_back(what);
        last = e;
    }
};

// A designer-bound button target.
class Clicker : public Component {
    ENG_COMPONENT(Clicker)
  public:
    int pings = 0;
    void Ping() { ++pings; }
    // Makes the method reachable by name. Both a PersistentCall built in code and an "onClick"
    // entry in a data file refer to it as "Ping".
    static void Describe(FieldList<Clicker>& f) { f.method("Ping", &Clicker::Ping); }
};

// Placements go through float scaling and its inverse, so they are compared within a thousandth of
// a unit.
void expectNear(const Vec2& a, const Vec2& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
}

struct UiTest : EngineFixture {
    Ui& ui = engine.install<Ui>();
    Input& input = engine.install<Input>();
    Object& canvas = engine.createObject("Canvas");

    UiTest() {
        // The registry is global while the fixture is built anew for each test, so the same types
        // are registered again every time.
        registerUiTypes(TypeRegistry::global());
        TypeRegistry::global().add<Clicker>();
        canvas.addComponent<Canvas>();
    }

    // An element of `size` whose pivot sits `pos` from its (centre) anchor.
    RectTransform& element(const std::string& name, Object& parent, Vec2 size, Vec2 pos) {
        Object& o = engine.createObject(name, &parent.transform());
        auto& rt = o.addComponent<RectTransform>();
        rt.setSizeDelta(size);
        rt.setAnchoredPosition(pos);
        return rt;
    }
    Button& button(const std::string& name, Object& parent, Vec2 size, Vec2 pos, int& clicks) {
        RectTransform& rt = element(name, parent, size, pos);
        rt.object().addComponent<Image>();
        Button& b = rt.object().addComponent<Button>();
        // The counter is captured by reference and must outlive the last press on the button. This
        // also means that a button made here starts with one listener.
        b.addListener([&clicks] { ++clicks; });
        return b;
    }
    void step() {
        input.beginFrame();
        engine.frame(1.0 / 60.0);
    }
    // Uses the current screen size, so a tap at a given canvas point stays on the same spot of the
    // canvas after a resize. At 1080 x 1920, (0, 0) becomes pixel (540, 960).
    Vec2 px(Vec2 canvasPoint) const { return ui.canvasToScreen(canvasPoint); }
    void down(Vec2 c) { input.pointerDown(0, px(c).x, px(c).y); }
    void move(Vec2 c) { input.pointerMove(0, px(c).x, px(c).y); }
    void up(Vec2 c) { input.pointerUp(0, px(c).x, px(c).y); }
    void tap(Vec2 c) {
        // Down and up go into the same frame, so a tap is a full click without any movement, and
        // its effects can be checked as soon as this returns.
        down(c);
        up(c);
        step();
    }
};

TEST_F(UiTest, ScreenAndCanvasConvertAtAnyScreenSize) {
    struct Case {
        Vec2 screen, pixel, canvasPoint;
    };
    // For the 540 x 960 screen the scale is 0.5, so pixel (0, 960) gives (0 - 270) / 0.5 = -540
    // and (480 - 960) / 0.5 = -960. For the square one it is 0.5625, so pixel (0, 540) gives x =
    // -540 / 0.5625 = -960.
    const Case cases[] = {
        {{1080, 1920}, {540, 960}, {0, 0}},
        {{1080, 1920}, {0, 0}, {-540, 960}},
        {{1080, 1920}, {1080, 1920}, {540, -960}},
        {{540, 960}, {270, 480}, {0, 0}},
        {{540, 960}, {0, 960}, {-540, -960}},
        // A square screen: scale 1080 / 1920, the canvas widens to 1920 x 1920.
        {{1080, 1080}, {540, 540}, {0, 0}},
        {{1080, 1080}, {0, 540}, {-960, 0}},
        {{1080, 1080}, {540, 0}, {0, 960}},
    };
    for (const Case& c : cases) {
        input.setScreenSize(static_cast<int>(c.screen.x), static_cast<int>(c.screen.y));
        expectNear(ui.screenToCanvas(c.pixel), c.canvasPoint, "screen to canvas");
        expectNear(ui.canvasToScreen(c.canvasPoint), c.pixel, "canvas to screen");
    }
    // Relies on the loop's last case: the screen is still 1080 x 1080 here.
    EXPECT_FLOAT_EQ(ui.scaleFactor(), 1080.0f / 1920.0f);
    expectNear(ui.canvasSize(), Vec2(1920, 1920), "square canvas");
}

TEST_F(UiTest, AnchorsPlaceElementsAndKeepPlacementWhenSizesChange) {
    // Top-right corner element, pivot on its own top-right corner.
    Object& cornerObj = engine.createObject("Corner", &canvas.transform());
    auto& corner = cornerObj.addComponent<RectTransform>();
    corner.setAnchorMin({1, 1});
    corner.setAnchorMax({1, 1});
    corner.setPivot({1, 1});
    corner.setSizeDelta({100, 50});
    corner.setAnchoredPosition({-10, -20});
    // The canvas's top-right corner is (540, 960), and the offset of (-10, -20) puts the pivot at
    // (530, 940). With the pivot in the element's own top-right corner, its 100 x 50 extent
    // reaches left and down from there.
    expectNear(ui.canvasPosition(cornerObj.transform()), {530, 940}, "corner pivot");
    Rect b = ui.canvasBounds(cornerObj.transform());
    expectNear(b.min, {430, 890}, "corner min");
    expectNear(b.max, {530, 940}, "corner max");

    Object& fullObj = engine.createObject("Full", &canvas.transform());
    auto& full = fullObj.addComponent<RectTransform>();
    full.setAnchorMin({0, 0});
    full.setAnchorMax({1, 1});
    // With stretched anchors the size delta is added to the parent's size: 1080 - 100 = 980 and
    // 1920 - 200 = 1720.
    full.setSizeDelta({-100, -200});
    expectNear(full.size(), {980, 1720}, "stretched size");

    // A wider canvas: the corner element follows its corner, the stretched one grows.
    input.setScreenSize(1080, 1080);
    // The canvas is now 1920 x 1920, so its corner moves to (960, 960). The offset stays the same
    // and the position becomes (950, 940); the stretched width becomes 1920 - 100 = 1820.
    expectNear(corner.anchoredPosition(), {-10, -20}, "anchored kept");
    expectNear(ui.canvasPosition(cornerObj.transform()), {950, 940}, "corner after resize");
    expectNear(full.size(), {1820, 1720}, "stretched after resize");

    // The Transform is authoritative: moving it (as a tween does) moves the anchored position.
    Vec3 lp = cornerObj.transform().localPosition();
    // Writes the position without going through the RectTransform, which must then report -10 - 5
    // = -15 for x.
    cornerObj.transform().setLocalPosition(lp - Vec3(5, 0, 0));
    expectNear(corner.anchoredPosition(), {-15, -20}, "transform write");

    // Resizing a parent keeps its children's anchored positions.
    RectTransform& panel = element("Panel", canvas, {400, 400}, {0, 0});
    RectTransform& kid = element("Kid", panel.object(), {20, 20}, {0, 0});
    kid.setAnchorMin({0, 0});
    kid.setAnchorMax({0, 0});
    kid.setAnchoredPosition({10, 10});
    // The panel's bottom-left corner is at (-200, -200), and the offset of 10 gives -190. At 600 x
    // 600 the corner moves to -300 and the child to -290.
    expectNear(ui.canvasPosition(kid.transform()), {-190, -190}, "kid in panel");
    panel.setSizeDelta({600, 600});
    expectNear(kid.anchoredPosition(), {10, 10}, "kid anchored kept");
    expectNear(ui.canvasPosition(kid.transform()), {-290, -290}, "kid after panel resize");
}

TEST_F(UiTest, PressGoesToTheTopmostElementThatTakesIt) {
    int clicksA = 0, clicksB = 0;
    button("A", canvas, {400, 400}, {0, 0}, clicksA);
    button("B", canvas, {400, 400}, {100, 0}, clicksB);  // later sibling: on top of A
    RectTransform& overlay = element("Overlay", canvas, {1080, 1920}, {0, 0});
    Image& veil = overlay.object().addComponent<Image>();
    // The overlay covers the whole canvas and is drawn last, so without this it would take the
    // presses below.
    veil.raycastTarget = false;

    // A spans x from -200 to 200 and B from -100 to 300, so 150 lies in both and -150 in A alone.
    tap({150, 0});  // where both overlap
    EXPECT_EQ(clicksB, 1);
    EXPECT_EQ(clicksA, 0);
    tap({-150, 0});  // only A
    EXPECT_EQ(clicksA, 1);

    // A raycast-target graphic on top swallows presses, unless its group lets them through.
    veil.raycastTarget = true;
    tap({-150, 0});
    EXPECT_EQ(clicksA, 1);
    CanvasGroup& group = overlay.object().addComponent<CanvasGroup>();
    group.blocksRaycasts = false;
    tap({-150, 0});
    EXPECT_EQ(clicksA, 2);
    // Blocking is switched back on first, so that being inactive is the only thing that can let
    // the next tap through.
    group.blocksRaycasts = true;
    overlay.object().setActive(false);  // inactive elements are not hit either
    tap({-150, 0});
    EXPECT_EQ(clicksA, 3);

    // A scaled-to-zero element (popping in) cannot be hit.
    engine.find("B")->transform().setLocalScale(Vec3(0));
    tap({150, 0});
    EXPECT_EQ(clicksB, 1);
    // The tap at x 150 went to B at the start of the test. With B scaled to nothing it falls
    // through to A, whose count rises from 3 to 4.
    EXPECT_EQ(clicksA, 4);
}

TEST_F(UiTest, PointerUpGoesToTheElementThatReceivedTheDown) {
    RectTransform& left = element("Left", canvas, {300, 300}, {-300, 0});
    left.object().addComponent<Image>();
    Recorder& rec = left.object().addComponent<Recorder>();
    int clicks = 0;
    Button& right = button("Right", canvas, {300, 300}, {300, 0}, clicks);

    down({-300, 0});
    step();
    // Moves the held pointer onto the other element in one jump, which yields both "begin" and
    // "drag" in that frame.
    move({300, 0});
    step();
    up({300, 0});
    step();
    // All five events go to the element that was pressed, although the pointer was lifted over the
    // button, and "up" comes before "end".
    EXPECT_EQ(rec.events, (std::vector<std::string>{"down", "begin", "drag", "up", "end"}));
    expectNear(rec.last.canvasPosition, {300, 0}, "up event where the pointer was lifted");
    // The release happened over the button, but a click also needs the press to have started
    // there.
    EXPECT_EQ(clicks, 0);

    // Down on the button, released elsewhere: no click; its pressed look follows the pointer.
    down({300, 0});
    step();
    // Reads the look from the draw list, which is separate from the button's own pressed() state.
    // It also returns false when the button is not in the list.
    auto pressedLook = [&] {
        for (const UiDrawItem& it : ui.collect())
            if (it.objectName == "Right") return it.pressed;
        return false;
    };
    EXPECT_TRUE(right.pressed());
    EXPECT_TRUE(pressedLook());
    // The press still belongs to the button while the pointer is away; only its look changes, and
    // the release there counts for nobody.
    move({-300, 0});
    step();
    EXPECT_FALSE(pressedLook());
    up({-300, 0});
    step();
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(rec.events.size() == 5u) << "the left element saw nothing of that press";

    // A child graphic without handlers passes the press to the nearest handler above it.
    RectTransform& icon = element("Icon", left.object(), {50, 50}, {0, 0});
    icon.object().addComponent<Image>();
    tap({-300, 0});
    EXPECT_EQ(rec.events.back(), "up");
    // The tap adds "down" and "up" to the five earlier events. There is no drag, because the
    // pointer did not move.
    EXPECT_EQ(rec.events.size(), 7u);
}

TEST_F(UiTest, NonInteractableButtonIgnoresPressesAndStillBlocks) {
    int below = 0, above = 0;
    button("Below", canvas, {400, 400}, {0, 0}, below);
    // Same size and place as the button below and created later, so it lies on top and is hit
    // first.
    Button& top = button("Above", canvas, {400, 400}, {0, 0}, above);
    top.interactable = false;
    tap({0, 0});
    EXPECT_EQ(above, 0);
    EXPECT_EQ(below, 0) << "the disabled button still takes the press";

    // Under a non-interactable group: same, and the look is the disabled tint.
    top.interactable = true;
    CanvasGroup& g = top.object().addComponent<CanvasGroup>();
    g.interactable = false;
    tap({0, 0});
    EXPECT_EQ(above, 0);
    // The button's own flag is true again at this point. isInteractable() also takes the group
    // into account, and so do the tint and the press.
    EXPECT_FALSE(top.isInteractable());
    for (const UiDrawItem& it : ui.collect())
        if (it.objectName == "Above") {
            EXPECT_FALSE(it.interactable);
            EXPECT_NEAR(it.color.a, top.disabledColor.a, 1e-4f);
        }
    g.interactable = true;
    tap({0, 0});
    // Setting the flag back is enough; the button takes the next press without being rebuilt.
    EXPECT_EQ(above, 1);
}

TEST_F(UiTest, ListenersCanBeRemovedWhileDesignerCallsStay) {
    int clicks = 0;
    Button& b = button("B", canvas, {200, 200}, {0, 0}, clicks);
    Clicker& target = b.object().addComponent<Clicker>();
    // A call that is stored as data: an object, a component on it and a method name, in contrast
    // to the function objects passed to addListener. Only the latter are dropped by
    // removeAllListeners.
    PersistentCall call;
    call.object = Ref<Object>(&b.object());
    call.target = Ref<Component>(&target);
    call.method = "Ping";
    b.onClick.persistentCalls.push_back(call);
    int second = 0;
    const auto id = b.addListener([&] { ++second; });
    // A listener that removes every listener: the current press still runs them all.
    b.addListener([&] { b.removeAllListeners(); });

    // Three listeners are attached: the counter from the helper, `second`, and the one that clears
    // the list. Both counters must rise even though the list is emptied during the same press.
    tap({0, 0});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(target.pings, 1);
    EXPECT_EQ(b.onClick.listenerCount(), 0u);
    tap({0, 0});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(target.pings, 2) << "designer-bound calls survive removeAllListeners";

    const auto again = b.addListener([&] { ++second; });
    // Ids are not handed out again after a removal, so a caller holding an old id cannot remove a
    // newer listener with it.
    EXPECT_NE(again, id);
    b.onClick.removeListener(again);
    tap({0, 0});
    // Still 1 from the first tap: the listener added under the new id was removed before it could
    // run.
    EXPECT_EQ(second, 1);
}

TEST_F(UiTest, FillAmountAndGroupAlphaClamp) {
    Image& img = element("Bar", canvas, {100, 20}, {0, 0}).object().addComponent<Image>();
    // Pairs of the value set and the value read back: 1.5 is held at 1 and -0.2 at 0, while values
    // from 0 to 1 pass through unchanged.
    const std::pair<float, float> cases[] = {{1.5f, 1}, {-0.2f, 0}, {0.25f, 0.25f}, {1, 1}};
    for (auto [in, out] : cases) {
        img.setFillAmount(in);
        EXPECT_FLOAT_EQ(img.fillAmount(), out) << in;
    }
    CanvasGroup& g = img.object().addComponent<CanvasGroup>();
    g.setAlpha(2);
    EXPECT_FLOAT_EQ(g.alpha(), 1);
    g.setAlpha(-1);
    EXPECT_FLOAT_EQ(g.alpha(), 0);
}

TEST_F(UiTest, OpacityGroupsMultiplyDownTheHierarchy) {
    RectTransform& outer = element("Outer", canvas, {500, 500}, {0, 0});
    outer.object().addComponent<CanvasGroup>().setAlpha(0.5f);
    RectTransform& inner = element("Inner", outer.object(), {300, 300}, {0, 0});
    CanvasGroup& ig = inner.object().addComponent<CanvasGroup>();
    ig.setAlpha(0.4f);
    Image& img = element("Img", inner.object(), {100, 100}, {0, 0}).object().addComponent<Image>();
    img.color = Color(1, 0, 0, 0.5f);

    // The draw list carries the group opacity multiplied by the graphic's own alpha. The -1 for a
    // missing item cannot match an expected value, so a graphic that is not drawn fails the check.
    auto drawnAlpha = [&] {
        for (const UiDrawItem& it : ui.collect())
            if (it.objectName == "Img") return it.color.a;
        return -1.0f;
    };
    // The groups give 0.5 * 0.4 = 0.2, and the image's own alpha of 0.5 brings the drawn value to
    // 0.1.
    EXPECT_NEAR(Ui::effectiveAlpha(img.object()), 0.2f, 1e-5f);
    EXPECT_NEAR(drawnAlpha(), 0.1f, 1e-5f);
    // Cuts off the outer group, leaving 0.4 for the groups and 0.4 * 0.5 = 0.2 drawn.
    ig.ignoreParentGroups = true;
    EXPECT_NEAR(Ui::effectiveAlpha(img.object()), 0.4f, 1e-5f);
    EXPECT_NEAR(drawnAlpha(), 0.2f, 1e-5f);
    // A disabled group loses its alpha and its ignoreParentGroups setting together. The outer
    // group applies again, and 0.5 * 0.5 = 0.25 is drawn.
    ig.setEnabled(false);
    EXPECT_NEAR(drawnAlpha(), 0.25f, 1e-5f);
}

TEST_F(UiTest, SnapshotListsGraphicsInDrawOrderWithTheirPlacement) {
    RectTransform& panel = element("Panel", canvas, {400, 200}, {100, 50});
    panel.object().addComponent<Image>().sprite = "panel";
    RectTransform& label = element("Label", panel.object(), {200, 40}, {0, 0});
    Text& text = label.object().addComponent<Text>();
    text.text = "LEVEL 07";
    text.fontSize = 48;
    // The label's half size of (100, 20) doubles to (200, 40). A quarter turn takes its
    // bottom-left offset (-200, -40) to (40, -200), hence the corner expected below at (140,
    // -150).
    label.transform().setLocalEulerAngles({0, 0, 90});
    label.transform().setLocalScale({2, 2, 1});
    element("Hidden", canvas, {10, 10}, {0, 0}).object().addComponent<Image>();
    // An inactive object must be left out of the draw list, and so must the template made next.
    // That leaves three of the five graphics.
    engine.find("Hidden")->setActive(false);
    Object& tpl = engine.createTemplate("Tpl", &canvas.transform());
    tpl.addComponent<RectTransform>();
    tpl.addComponent<Image>();
    RectTransform& last = element("Last", canvas, {10, 10}, {0, 0});
    Image& fill = last.object().addComponent<Image>();
    fill.type = Image::Type::Filled;
    fill.fillMethod = Image::FillMethod::Horizontal;
    fill.setFillAmount(0.3f);

    // The order is parent before child and earlier sibling before later one, so the label comes
    // between the panel and the last element.
    const auto items = ui.collect();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].objectName, "Panel");
    EXPECT_EQ(items[1].objectName, "Label");
    EXPECT_EQ(items[2].objectName, "Last");
    EXPECT_EQ(items[0].sprite, "panel");
    expectNear(items[0].center, {100, 50}, "panel centre");
    // Corners are in canvas units and start at the bottom left: (100, 50) minus half of 400 x 200
    // gives (-100, -50).
    expectNear(items[0].corners[0], {-100, -50}, "panel bottom-left");

    const UiDrawItem& t = items[1];
    EXPECT_EQ(t.kind, UiDrawItem::Kind::Text);
    EXPECT_EQ(t.text, "LEVEL 07");
    EXPECT_FLOAT_EQ(t.fontSize, 48);
    EXPECT_NEAR(t.rotation, 90, 1e-3f);
    expectNear(t.scale, {2, 2}, "label scale");
    expectNear(t.center, {100, 50}, "label centre");
    // Turned a quarter counter-clockwise and doubled: its bottom-left corner lies to the
    // lower right of the centre.
    expectNear(t.corners[0], {100 + 40, 50 - 200}, "label bottom-left");

    EXPECT_EQ(items[2].imageType, Image::Type::Filled);
    EXPECT_FLOAT_EQ(items[2].fillAmount, 0.3f);
}

TEST_F(UiTest, MaskClipsHitsAndMarksStencil) {
    RectTransform& window = element("Window", canvas, {200, 200}, {0, 0});
    window.object().addComponent<Image>();
    window.object().addComponent<Mask>();
    int clicks = 0;
    button("Wide", window.object(), {800, 200}, {0, 0}, clicks);
    // The button reaches from -400 to 400 in x, but the window that masks it only from -100 to
    // 100. A press at 300 is therefore cut off, and one at 50 gets through.
    tap({300, 0});  // on the button but outside the mask
    EXPECT_EQ(clicks, 0);
    tap({50, 0});
    EXPECT_EQ(clicks, 1);
    const auto items = ui.collect();
    ASSERT_EQ(items.size(), 2u);
    // The window's own image writes the mask and comes before the button, which carries the
    // reference value it is tested with.
    EXPECT_TRUE(items[0].writesMask);
    EXPECT_EQ(items[1].stencilRef, 1);
    EXPECT_EQ(items[1].stencilComp, 3);
}

// ---- data files --------------------------------------------------------------------------
struct DataDir {
    // Must stay above `dir`, which is a reference to this member's path and is initialised from
    // it.
    testutil::ScratchDir scratch{"chonk-ui"};
    const std::filesystem::path& dir = scratch.path();
    DataDir() {
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "prefabs");
    }
    void write(const std::string& rel, const std::string& text) { scratch.write(rel, text); }
};

TEST_F(UiTest, DataFilesPlaceElementsAndBindButtons) {
    DataDir d;
    // The panel fills the canvas, and its fill amount of 3 is out of range on purpose, to show
    // that loading clamps as the setter does. The button has two bound calls: one names a
    // component with a path and a colon, the other names just an object and passes it a value.
    d.write("scenes/menu.json", R"({"objects": [{"name": "Root", "components": [{"type": "Canvas"}],
      "children": [
        {"name": "Panel", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
          {"type": "Image", "color": [0, 0, 0, 0.5], "imageType": "Filled",
           "fillMethod": "Vertical", "fillAmount": 3}],
         "children": [{"name": "Retry", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
           "sizeDelta": [200, 100], "anchoredPosition": [50, 60]},
          {"type": "Image"}, {"type": "Clicker"},
          {"type": "Button", "onClick": [
            {"target": "Root/Panel/Retry:Clicker", "method": "Ping"},
            {"target": "Root/Panel", "method": "SetActive", "value": false}]}]}]},
        {"name": "Slot", "components": [{"type": "RectTransform", "sizeDelta": [200, 200]}]}]}]})");
    d.write("prefabs/badge.json", R"({"name": "Badge", "components": [
          {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
           "sizeDelta": [50, 50], "anchoredPosition": [-5, -5]}, {"type": "Image"}]})");
    // Names a method that Clicker does not describe, so the file is well-formed JSON that must
    // still fail validation.
    d.write("prefabs/badbutton.json", R"({"name": "B", "components": [{"type": "Clicker"},
          {"type": "Button", "onClick": [{"target": ".:Clicker", "method": "Nope"}]}]})");
    Assets& assets = engine.install<Assets>(d.dir);
    std::string err;
    ASSERT_TRUE(assets.instantiateScene("scenes/menu", err)) << err;
    step();

    Object* retry = engine.find("Retry");
    ASSERT_NE(retry, nullptr);
    // The panel's bottom-left corner is that of the canvas, (-540, -960), and the anchored
    // position is added to it.
    expectNear(ui.canvasPosition(retry->transform()), {-540 + 50, -960 + 60}, "retry placed");
    const Image* panel = engine.find("Panel")->getComponent<Image>();
    EXPECT_FLOAT_EQ(panel->fillAmount(), 1);
    EXPECT_EQ(panel->type, Image::Type::Filled);
    EXPECT_EQ(panel->fillMethod, Image::FillMethod::Vertical);

    // The centre of the button: its pivot is its bottom-left corner, so half of 200 x 100 is added
    // to the offset, giving 50 + 100 and 60 + 50.
    tap({-540 + 150, -960 + 110});
    EXPECT_EQ(retry->getComponent<Clicker>()->pings, 1);
    // find() does not return the hidden panel, although the panel still exists. It was only
    // deactivated, so `retry` inside it could still be read on the line above.
    EXPECT_FALSE(engine.find("Panel")) << "the second bound call hid the panel";

    // A prefab placed under a smaller parent keeps its anchored position there.
    Object* badgeTpl = assets.prefab("prefabs/badge");
    ASSERT_NE(badgeTpl, nullptr);
    Object& badge = engine.instantiate(*badgeTpl, &engine.find("Slot")->transform());
    // The slot is 200 x 200 around the centre, so its top-right corner is (100, 100), and the
    // offset of -5 puts the badge's pivot at 95.
    expectNear(ui.canvasPosition(badge.transform()), {95, 95}, "badge in the slot's corner");

    EXPECT_FALSE(assets.validate("prefabs/badbutton", err));
    // The message must name both the property and the unknown method, so that whoever edits the
    // data file can find the entry.
    EXPECT_NE(err.find("Button.onClick"), std::string::npos) << err;
    EXPECT_NE(err.find("Nope"), std::string::npos) << err;
}

}  // namespace
