// The main menu of the running game, pressed the way a player presses it: find a button that a
// finger can press now (the simulator's button listing), tap the middle of its rectangle, and
// let the click run.
#pragma once

#include "app/button_list.h"
#include "flow_trace.h"
#include "harness.h"

#include <string>

namespace menutest {

// The pressable button at `path`, or nullptr.
inline const chonkapp::PressableButton* FindButton(
    const std::vector<chonkapp::PressableButton>& all, const std::string& path) {
    for (const auto& b : all)
        if (b.path == path) return &b;
    return nullptr;
}

inline bool Pressable(gametest::Harness& h, const std::string& path) {
    const auto all = chonkapp::pressableButtons(h.engine());
    return FindButton(all, path) != nullptr;
}

// Taps the button at `path` (which must be pressable) and runs two frames for the click.
inline void Press(gametest::Harness& h, const std::string& path) {
    const auto all = chonkapp::pressableButtons(h.engine());
    const chonkapp::PressableButton* b = FindButton(all, path);
    ASSERT_NE(b, nullptr) << path << " is not pressable now";
    h.tap(static_cast<float>(b->x + b->width / 2), static_cast<float>(b->y + b->height / 2));
    h.frame();
    h.frame();
}

inline int Saved(gametest::Harness& h, const std::string& key, int def = -999) {
    return h.services().store.getInt(key, def);
}

inline int Count(gametest::Harness& h, size_t from, const std::string& line) {
    return flowtest::Count(flowtest::Lines(h, from), line);
}

inline size_t Mark(gametest::Harness& h) { return h.services().trace.records().size(); }

}  // namespace menutest
