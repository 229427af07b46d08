/*
 * Turns the state of the interface into a list of JSON records, one per visible element, and
 * prints that list at chosen game times. LayoutListing keeps the sorted times and a cursor; after
 * a frame it calls layoutRecords() once for each time that has been reached. layoutRecords()
 * records the screen and the banner strip, then takes one of two paths: with an advert up it adds
 * the overlay with its close button and stops, otherwise it walks the draw list and then the
 * buttons. Corners go from canvas units to screen pixels through Box, which keeps their bounds,
 * and scriptRect() scales those to script pixels as the last step.
 */
#include "app/layout_list.h"

#include "app/button_list.h"
#include "platform/base/trace.h"
#include "platform/core/engine.h"
#include "platform/services/ads.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <unordered_map>

namespace chonkapp {

namespace {

// Rounds to one decimal, halves away from zero: 12.34 becomes 12.3, and 0.25 becomes 0.3.
double round1(double v) { return std::round(v * 10.0) / 10.0; }

// A rectangle of screen pixels in script pixels.
nlohmann::ordered_json scriptRect(eng::Vec2 lo, eng::Vec2 hi, float toScript) {
    // The size is rounded from the exact corners, not from the rounded ones, so x plus width can
    // miss the rounded right edge by 0.1: edges 0.04 and 10.06 give x 0.0 and width 10.0, though
    // 10.06 alone rounds to 10.1.
    return {round1(lo.x * toScript), round1(lo.y * toScript), round1((hi.x - lo.x) * toScript),
            round1((hi.y - lo.y) * toScript)};
}

// Bounds grown point by point. It starts inside out, so the first add() sets both corners, and
// lo.x stays above hi.x until then. A box around a single point has no width but does not count as
// empty.
struct Box {
    eng::Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    bool empty() const { return lo.x > hi.x; }
    void add(eng::Vec2 p) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
};

// Upright bounds of four canvas corners: a turned element gets the rectangle around it. Taking
// minimum and maximum after the conversion keeps lo at the top left, although y grows upward on
// the canvas and downward on the screen.
Box screenBox(const eng::Ui& ui, const eng::Vec2 (&corners)[4]) {
    Box b;
    for (const eng::Vec2& c : corners) b.add(ui.canvasToScreen(c));
    return b;
}

Box screenBox(const eng::Ui& ui, const eng::Transform& t) {
    eng::Vec2 corners[4];
    ui.canvasCorners(t, corners);
    return screenBox(ui, corners);
}

// The button whose presses a graphic on `o` takes: the nearest one from `o` upwards.
const eng::Button* buttonOf(const eng::Object& o) {
    // The walk begins at `o` itself, so with one button nested in another, a graphic of the inner
    // one belongs to the inner button alone.
    for (const eng::Transform* t = &o.transform(); t; t = t->parent())
        if (const eng::Button* b = t->object().getComponent<eng::Button>()) return b;
    return nullptr;
}

// The full-screen advert's close button (the window's overlay, drawn on the 1080 x 1920
// reference canvas fitted to the screen): centre and hit radius in reference units.
constexpr float kCloseX = 955, kCloseY = 230, kCloseHitRadius = 62 * 1.3f;

// How wide a line of `text` is drawn, in units of its font size: the bold face's advances,
// roughly (capitals and digits about 0.68, small letters 0.6, spaces and stops narrower).
float textWidthEm(const std::string& text) {
    // The loop counts bytes, not characters: a two-byte letter adds 0.2 twice, 0.4 in all. The
    // unsigned type matters, as a signed char would make those bytes negative and miss the 0x80
    // test. "Hi 1" gives 0.7 + 0.38 + 0.35 + 0.38 = 1.81.
    float em = 0;
    for (unsigned char c : text) {
        if (c == ' ')
            em += 0.35f;
        else if (c == '.' || c == ',' || c == ':' || c == '!' || c == '\'' || c == 'I' ||
                 c == 'i' || c == 'l' || c == '1')
            em += 0.38f;
        else if (c >= 'a' && c <= 'z')
            em += 0.6f;
        else if (c >= 0x80)
            em += 0.2f;  // a byte of a longer character
        else
            em += 0.7f;
    }
    return em;
}

// Where a label's letters are drawn inside its box (in canvas units), as the window draws
// them: shrunk to fit the box's width, placed by the alignment.
Box textInk(const eng::Ui& ui, const eng::UiDrawItem& d) {
    // The absolute scale keeps the size positive for a mirrored label.
    const eng::Vec2 box = d.size * glm::abs(d.scale);
    float size = d.fontSize * std::abs(d.scale.y);
    const float width = textWidthEm(d.text) * size;
    float inkW = width;
    if (width > box.x && width > 0) {
        // A line estimated at 250 units in a box 200 wide goes from size 50 to 40; its ink is then
        // 200 wide and 32 high.
        size *= box.x / width;
        inkW = box.x;
    }
    const float inkH = size * 0.8f;
    const int align = static_cast<int>(d.alignment);
    // The alignment counts through a 3 x 3 grid row by row from the top left, so 5 is column 2,
    // row 1: right, middle. Column 1 and row 1 need no shift, because the centre is already right.
    const int column = align % 3, row = align / 3;
    eng::Vec2 c = d.center;
    if (column == 0) c.x += (inkW - box.x) * 0.5f;
    if (column == 2) c.x -= (inkW - box.x) * 0.5f;
    // How far the line's middle can move from the box's middle towards its top or bottom. A box
    // 100 high with size 40 leaves 50 - 22 = 28; a box lower than the line leaves 0, so the text
    // stays centred.
    const float spare = std::max(0.0f, box.y * 0.5f - size * 0.55f);
    if (row == 0) c.y += spare;
    if (row == 2) c.y -= spare;
    Box b;
    b.add(ui.canvasToScreen(c - eng::Vec2(inkW, inkH) * 0.5f));
    b.add(ui.canvasToScreen(c + eng::Vec2(inkW, inkH) * 0.5f));
    return b;
}

}  // namespace

std::vector<nlohmann::ordered_json> layoutRecords(eng::Engine& engine) {
    std::vector<nlohmann::ordered_json> out;
    eng::Ui* ui = engine.find<eng::Ui>();
    if (!ui) return out;
    const eng::Vec2 screen = ui->screenSize();
    // An interface without a size yet gives no records; this also keeps the division below from
    // dividing by zero.
    if (screen.x <= 0 || screen.y <= 0) return out;
    const float toScript = eng::Ui::kReferenceWidth / screen.x;
    out.push_back({{"what", "screen"}, {"rect", scriptRect({0, 0}, screen, toScript)}});
    if (const eng::Rect strip = ui->bannerStrip(); strip.size().y > 0)
        out.push_back({{"what", "banner"}, {"rect", scriptRect(strip.min, strip.max, toScript)}});

    if (const eng::Ads* ads = engine.services().ads; ads && ads->isShowing()) {
        out.push_back({{"what", "advert"}, {"rect", scriptRect({0, 0}, screen, toScript)}});
        // The smaller ratio fits the whole reference canvas, and the rest is split evenly on both
        // sides. On a 1080 x 2400 screen the fit is 1 and the origin (0, 240), so the button's
        // centre is (955, 470) and its hit square starts at (874.4, 389.4), 161.2 wide.
        const float fit =
            std::min(screen.x / eng::Ui::kReferenceWidth, screen.y / eng::Ui::kReferenceHeight);
        const eng::Vec2 origin((screen.x - eng::Ui::kReferenceWidth * fit) * 0.5f,
                               (screen.y - eng::Ui::kReferenceHeight * fit) * 0.5f);
        const eng::Vec2 centre = origin + eng::Vec2(kCloseX, kCloseY) * fit;
        const eng::Vec2 half(kCloseHitRadius * fit);
        const nlohmann::ordered_json r = scriptRect(centre - half, centre + half, toScript);
        out.push_back({{"what", "button"}, {"path", "Advert/Close"}, {"rect", r}, {"hit", r}});
        return out;
    }

    // Draw items carry an object's id and not the object, so the live objects are indexed once to
    // find their paths.
    std::unordered_map<uint64_t, const eng::Object*> byId;
    for (const eng::Object* o : engine.liveObjects())
        if (o) byId[o->id()] = o;

    int order = 0;
    for (const eng::UiDrawItem& d : ui->collect()) {
        // Counted before the tests below, so a skipped item leaves a gap and the number remains
        // the item's place in the draw list.
        ++order;
        const auto it = byId.find(d.objectId);
        if (it == byId.end()) continue;
        const bool text = d.kind == eng::UiDrawItem::Kind::Text;
        if (d.color.a <= 0.01f || (text && d.text.empty())) continue;
        // Such a graphic shapes a mask without being seen itself.
        if (d.writesMask && !d.showMaskGraphic) continue;
        const Box b = screenBox(*ui, d.corners);
        nlohmann::ordered_json r = {{"what", text ? "text" : "image"},
                                    {"path", objectPath(*it->second)},
                                    {"rect", scriptRect(b.lo, b.hi, toScript)}};
        if (text) {
            const Box ink = textInk(*ui, d);
            r["ink"] = scriptRect(ink.lo, ink.hi, toScript);
            r["text"] = d.text;
        }
        r["order"] = order;
        out.push_back(std::move(r));
    }

    // The buttons a finger can press now, as the button listing (button_list.h) counts them,
    // one by one: two buttons may share a path.
    for (const eng::Button* button : engine.findObjectsOfType<eng::Button>()) {
        if (!button->isActiveAndEnabled() || !button->isInteractable()) continue;
        const Box pic = screenBox(*ui, button->transform());
        // One probe at the picture's centre decides: what it hits must be the button's object or
        // lie beneath it. A button covered just at its centre is therefore left out, even if its
        // edges are free.
        const eng::Object* top = ui->raycast((pic.lo + pic.hi) * 0.5f);
        bool reached = false;
        for (const eng::Transform* t = top ? &top->transform() : nullptr; t; t = t->parent())
            reached = reached || &t->object() == &button->object();
        if (!reached) continue;  // covered, or not a target
        Box hit;
        for (const eng::Graphic* g : button->object().getComponentsInChildren<eng::Graphic>(false))
            if (g->raycastTarget && g->isActiveAndEnabled() && buttonOf(g->object()) == button) {
                const Box gb = screenBox(*ui, g->transform());
                hit.add(gb.lo);
                hit.add(gb.hi);
            }
        if (hit.empty()) hit = pic;
        out.push_back({{"what", "button"},
                       {"path", objectPath(button->object())},
                       {"rect", scriptRect(pic.lo, pic.hi, toScript)},
                       {"hit", scriptRect(hit.lo, hit.hi, toScript)}});
    }
    return out;
}

LayoutListing::LayoutListing(std::vector<double> times) : times_(std::move(times)) {
    // Sorted so that a single cursor is enough in frameDone(), whatever order the times were given
    // in.
    std::sort(times_.begin(), times_.end());
}

// Call it once a frame has run. Times passed within one frame each get a full listing, all stamped
// with the frame's time and not the requested one. The 1e-9 forgives the rounding of added-up
// frame times, and the cursor moves on first, so a time is listed once.
void LayoutListing::frameDone(eng::Engine& engine, eng::Trace& trace, std::ostream& out) {
    const double t = engine.time().time();
    while (next_ < times_.size() && t + 1e-9 >= times_[next_]) {
        ++next_;
        for (const nlohmann::ordered_json& fields : layoutRecords(engine)) {
            if (trace.enabled()) {
                trace.emit("layout", fields);
                continue;
            }
            nlohmann::ordered_json record = {{"t", t}, {"kind", "layout"}};
            // The fields are copied in behind "t" and "kind"; ordered_json keeps that order in the
            // printed line.
            for (auto it = fields.begin(); it != fields.end(); ++it) record[it.key()] = *it;
            out << eng::Trace::line(record) << "\n";
        }
    }
}

}  // namespace chonkapp
