/*
 * Queues pointer events and replays them in order through apply(), which updates the finger list
 * and the primary pointer before passing each event to Ui. Button edges are kept as the frame
 * number they happened in and compared with the engine's current frame, so nothing has to reset
 * them. setMultiTouchEnabled() and setScreenSize() bypass the queue and act at once. Ui is looked
 * up at each use; without one the pointer state is still kept.
 */
#include "platform/ui/input.h"

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

#include <algorithm>

namespace eng {

Input& Component::input() const { return engine().get<Input>(); }

Input::Input(Engine& engine) : engine_(engine) {}

void Input::pointerDown(int64_t source, float x, float y) {
    queue_.push_back({Pending::Down, source, Vec2(x, y)});
}
void Input::pointerMove(int64_t source, float x, float y) {
    queue_.push_back({Pending::Move, source, Vec2(x, y)});
}
void Input::pointerUp(int64_t source, float x, float y) {
    queue_.push_back({Pending::Up, source, Vec2(x, y)});
}
// Queued like the rest, so a down fed earlier in the same frame is still applied before it is
// lifted.
void Input::releaseAll() { queue_.push_back({Pending::ReleaseAll, 0, Vec2(0, 0)}); }

uint64_t Input::frameNow() const { return engine_.time().frameCount(); }

void Input::beginFrame() {
    // Marked before any handler runs; beforeFixedUpdate() compares it to skip a second pass in the
    // same frame.
    appliedFrame_ = frameNow();
    // The layout follows the banner and the safe area before this frame's presses land.
    if (Ui* ui = engine_.find<Ui>()) ui->refreshInsets();
    // Handlers may feed more events; those wait for the next frame.
    std::vector<Pending> events;
    events.swap(queue_);
    for (const Pending& e : events) apply(e);
}

void Input::beforeFixedUpdate(double) {
    // With several physics steps in one frame, only the first can find the frame unapplied.
    if (appliedFrame_ != frameNow()) beginFrame();
}

// The result points into fingers_ and is valid only until that vector changes.
Input::Finger* Input::finger(int64_t source) {
    for (auto& f : fingers_)
        if (f.source == source) return &f;
    return nullptr;
}

// With ids 0 and 2 in use this returns 1.
int Input::freeId() const {
    for (int id = 0;; ++id)
        if (std::none_of(fingers_.begin(), fingers_.end(),
                         [id](const Finger& f) { return f.id == id; }))
            return id;
}

void Input::apply(const Pending& e) {
    Ui* ui = engine_.find<Ui>();
    switch (e.kind) {
        case Pending::Down: {
            if (finger(e.source)) {  // a repeated down is a move
                apply({Pending::Move, e.source, e.position});
                return;
            }
            // The ignored finger is not recorded, so its later up finds no entry and is dropped
            // too.
            if (!multiTouch_ && !fingers_.empty()) return;
            Finger f;
            f.source = e.source;
            f.id = freeId();
            f.position = e.position;
            // Must be read before the push. A second finger is not promoted when the primary
            // lifts; a new primary needs all fingers up first.
            f.primary = fingers_.empty();
            fingers_.push_back(f);
            if (f.primary) {
                mouse_ = e.position;
                primaryHeld_ = true;
                downFrame_ = frameNow();
            }
            if (ui) ui->pointerDown(f.id, e.position);
            return;
        }
        case Pending::Move: {
            Finger* f = finger(e.source);
            if (!f) {
                // A hovering mouse moves the pointer position while nothing is held.
                if (fingers_.empty()) mouse_ = e.position;
                return;
            }
            f->position = e.position;
            if (f->primary) mouse_ = e.position;
            // Copied first, because a handler reached through Ui may change fingers_ and leave f
            // dangling.
            const int id = f->id;
            if (ui) ui->pointerMove(id, e.position);
            return;
        }
        case Pending::Up: {
            Finger* f = finger(e.source);
            if (!f) return;
            const Finger lifted = *f;
            fingers_.erase(fingers_.begin() + (f - fingers_.data()));
            if (lifted.primary) {
                mouse_ = e.position;
                primaryHeld_ = false;
                upFrame_ = frameNow();
            }
            if (ui) ui->pointerUp(lifted.id, e.position);
            return;
        }
        case Pending::ReleaseAll: {
            // Iterates over a copy, since each Up erases from fingers_.
            const std::vector<Finger> all = fingers_;
            for (const Finger& f : all) apply({Pending::Up, f.source, f.position});
            return;
        }
    }
}

// downFrame_ starts at UINT64_MAX, so no press is reported before the first one. A tap that lands
// and lifts within one frame reads as both down and up.
bool Input::getMouseButtonDown(int button) const { return button == 0 && downFrame_ == frameNow(); }

bool Input::getMouseButton(int button) const { return button == 0 && primaryHeld_; }

bool Input::getMouseButtonUp(int button) const { return button == 0 && upFrame_ == frameNow(); }

Touch Input::touch(int index) const {
    // The fallback has fingerId 0, which is also a real id, so compare the index with touchCount()
    // first.
    if (index < 0 || index >= touchCount()) return Touch{};
    const Finger& f = fingers_[static_cast<size_t>(index)];
    return Touch{f.id, f.position};
}

void Input::setMultiTouchEnabled(bool enabled) {
    multiTouch_ = enabled;
    if (enabled) return;
    // Only the primary finger stays tracked; the others are lifted.
    std::vector<Finger> others;
    // Collected before lifting, and erased by source below, because a pointerUp handler may change
    // fingers_ between two lifts.
    for (const Finger& f : fingers_)
        if (!f.primary) others.push_back(f);
    Ui* ui = engine_.find<Ui>();
    for (const Finger& f : others) {
        fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(),
                                      [&](const Finger& g) { return g.source == f.source; }),
                       fingers_.end());
        if (ui) ui->pointerUp(f.id, f.position);
    }
}

void Input::setScreenSize(int width, int height) {
    // At least one pixel each way, so the size is never zero or negative.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    engine_.setScreenPixels(Vec2(static_cast<float>(width_), static_cast<float>(height_)));
    if (Ui* ui = engine_.find<Ui>())
        ui->setScreenSize(Vec2(static_cast<float>(width_), static_cast<float>(height_)));
}

}  // namespace eng
