// What the screen shows, element by element, for the headless runner's --layout-at option and
// the layout check: every drawn text and image and every pressable button with its rectangle,
// plus the screen itself, the banner strip and a full-screen advert's overlay.
//
// Rectangles are [x, y, width, height] in script pixels: the pixels of the input scripts, 1080
// across whatever the screen's size (a screen W x H pixels is 1080 x 1080 H / W script pixels),
// origin at the top-left corner, +y down. Each element is one trace line of kind "layout":
//   {"what": "screen", "rect"}                      the whole screen
//   {"what": "banner", "rect"}                      the banner's strip, while the game keeps one
//   {"what": "text", "path", "rect", "ink", "text", "order"}   a drawn label: its box, and
//                                                   where its letters are drawn in it (as the
//                                                   window draws them, measured roughly)
//   {"what": "image", "path", "rect", "order"}      a drawn picture (transparent ones left out)
//   {"what": "button", "path", "rect", "hit"}       a button a finger can press now: its
//                                                   picture and its hit area (every graphic
//                                                   that takes presses for it)
//   {"what": "advert", "rect"}                      a full-screen advert (and its close button
//                                                   as a button "Advert/Close"); the game under
//                                                   it is not listed
// "order" is the draw order (later draws on top). "path" is the object path from the root.
#pragma once

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <vector>

namespace eng {
class Engine;
class Trace;
}  // namespace eng

namespace chonkapp {

// The "layout" records of what is on screen now, in the order above.
std::vector<nlohmann::ordered_json> layoutRecords(eng::Engine& engine);

// The simulator's --layout-at: at each of `times` (game seconds), once the first frame at or
// after it has run, the layout records into the trace when it goes anywhere, else to `out`.
class LayoutListing {
  public:
    explicit LayoutListing(std::vector<double> times);
    void frameDone(eng::Engine& engine, eng::Trace& trace, std::ostream& out);

  private:
    std::vector<double> times_;  // sorted
    size_t next_ = 0;
};

}  // namespace chonkapp
