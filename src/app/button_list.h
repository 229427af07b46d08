// The interface buttons a finger can press right now, for the headless runner's --buttons-at
// option and for tests that drive the menus by what is on screen.
//
// A button counts when it is active, enabled and interactable (also under its canvas groups),
// no full-screen advert is up, and a press at the centre of its rectangle would reach it: the
// topmost raycast target there is the button's object or lies inside it. Its rectangle is the
// axis-aligned box of its corners in the pixels of the input scripts (1080 across, square, origin
// at the top-left corner, +y down), whatever the screen's own size.
#pragma once

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <string>
#include <vector>

namespace eng {
class Engine;
class Object;
class Trace;
}  // namespace eng

namespace chonkapp {

struct PressableButton {
    std::string path;  // object names from the root, "Canvas/MainMenu/ShopButton"
    double x = 0, y = 0, width = 0, height = 0;  // top-left corner and size, script pixels
};

// In the order of the live objects (creation order).
std::vector<PressableButton> pressableButtons(eng::Engine& engine);

// "Root/Child/Grandchild".
std::string objectPath(const eng::Object& object);

// The fields of one "button" trace line: {"path", "rect": [x, y, width, height]}.
nlohmann::ordered_json buttonRecord(const PressableButton& button);

// The simulator's --buttons-at: at each of `times` (game seconds, any order), once the first
// frame at or after it has run, one line of kind "button" per pressable button, into the trace
// when it goes anywhere, else to `out` in the trace's line form.
class ButtonListing {
  public:
    explicit ButtonListing(std::vector<double> times);
    void frameDone(eng::Engine& engine, eng::Trace& trace, std::ostream& out);

  private:
    std::vector<double> times_;  // sorted
    size_t next_ = 0;
};

}  // namespace chonkapp
