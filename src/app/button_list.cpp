/*
 * Finds the buttons a press would reach and reports them at requested game times. pressableButtons
 * filters the live buttons by state, then by a raycast at the centre of each one's screen box, and
 * converts that box to script pixels. ButtonListing::frameDone walks the sorted times with a
 * cursor that only moves forward and sends one record per button to the trace or the stream.
 */
#include "app/button_list.h"

#include "platform/core/engine.h"
#include "platform/base/trace.h"
#include "platform/services/ads.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace chonkapp {

std::string objectPath(const eng::Object& object) {
    std::string path = object.name();
    for (const eng::Transform* t = object.transform().parent(); t; t = t->parent())
        path = t->object().name() + "/" + path;
    return path;
}

namespace {

// The walk starts at the hit object itself, so a hit on the owner or on a descendant, such as a
// label, counts; a null hit gives false.
bool inside(const eng::Object* hit, const eng::Object& owner) {
    for (const eng::Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
        if (&t->object() == &owner) return true;
    return false;
}

double round1(float v) { return std::round(static_cast<double>(v) * 10.0) / 10.0; }

}  // namespace

std::vector<PressableButton> pressableButtons(eng::Engine& engine) {
    std::vector<PressableButton> out;
    eng::Ui* ui = engine.find<eng::Ui>();
    if (!ui) return out;
    if (const eng::Ads* ads = engine.services().ads; ads && ads->isShowing()) return out;
    const eng::Vec2 screen = ui->screenSize();
    // The scale below divides by the width.
    if (screen.x <= 0 || screen.y <= 0) return out;
    // Script pixels are 1080 across, square.
    const eng::Vec2 toScript(eng::Ui::kReferenceWidth / screen.x);
    for (eng::Button* b : engine.findObjectsOfType<eng::Button>()) {
        if (!b->isActiveAndEnabled() || !b->isInteractable()) continue;
        eng::Vec2 corners[4];
        ui->canvasCorners(b->transform(), corners);
        // Starts inverted so that the first corner sets both bounds; a rotated button still gets
        // an upright box.
        eng::Vec2 lo(1e30f), hi(-1e30f);
        for (const eng::Vec2& c : corners) {
            const eng::Vec2 s = ui->canvasToScreen(c);
            lo = glm::min(lo, s);
            hi = glm::max(hi, s);
        }
        const eng::Vec2 centre = (lo + hi) * 0.5f;
        if (!inside(ui->raycast(centre), b->object())) continue;  // covered or not a target
        PressableButton p;
        p.path = objectPath(b->object());
        // On a screen 540 wide the factor is 2, so a left edge at 100 is reported as 200.
        p.x = round1(lo.x * toScript.x);
        p.y = round1(lo.y * toScript.y);
        p.width = round1((hi.x - lo.x) * toScript.x);
        p.height = round1((hi.y - lo.y) * toScript.y);
        out.push_back(std::move(p));
    }
    return out;
}

nlohmann::ordered_json buttonRecord(const PressableButton& b) {
    return {{"path", b.path}, {"rect", {b.x, b.y, b.width, b.height}}};
}

ButtonListing::ButtonListing(std::vector<double> times) : times_(std::move(times)) {
    std::sort(times_.begin(), times_.end());
}

void ButtonListing::frameDone(eng::Engine& engine, eng::Trace& trace, std::ostream& out) {
    const double t = engine.time().time();
    // The tolerance accepts a clock a hair short of its mark. One frame can serve several times:
    // with 1, 1 and 1.5 pending at t = 1.6, the buttons are listed three times.
    while (next_ < times_.size() && t + 1e-9 >= times_[next_]) {
        ++next_;
        for (const PressableButton& b : pressableButtons(engine)) {
            if (trace.enabled()) {
                trace.emit("button", buttonRecord(b));
                continue;
            }
            // The ordered JSON type keeps insertion order, so t and kind lead the line.
            nlohmann::ordered_json record = {{"t", t}, {"kind", "button"}};
            const nlohmann::ordered_json fields = buttonRecord(b);
            for (auto it = fields.begin(); it != fields.end(); ++it) record[it.key()] = *it;
            out << eng::Trace::line(record) << "\n";
        }
    }
}

}  // namespace chonkapp
