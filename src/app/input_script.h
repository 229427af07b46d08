// Timed pointer input for headless runs: a text file of lines "TIME ACTION [X Y]", and the
// player that feeds it to the game on the game clock.
//
// TIME is game seconds, ACTION is down, move, up or tap, X Y are script pixels: pixels of a
// screen 1080 wide (y grows downward), whose top 1080 x 1920 is the interface's reference area
// on the game's default screen (the banner's strip lies below it). A tap is a down at TIME and
// an up one frame later. Blank lines and lines starting with '#' are ignored. Times must not go
// backwards. An up without X Y lifts the finger at the screen's centre (540, 960). Every number is
// a whole token and finite
// ("0.5x" and "nan" are refused), and nothing may follow a line's last field. A UTF-8
// byte-order mark at the start of the text is skipped.
#pragma once

#include <cstdint>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace chonkapp {

struct InputEvent {
    enum class Action { Down, Move, Up, Tap };
    double time = 0;
    Action action = Action::Down;
    float x = 540, y = 960;
};

// Parses a script; on failure returns false with "file:line: what is wrong" (the offending
// text quoted, cut short when long).
bool parseInputScript(const std::string& text, const std::string& fileName,
                      std::vector<InputEvent>& out, std::string& error);
// Loads a regular file of at most kMaxInputScriptBytes (a folder, a device, a pipe or a larger
// file is refused with a message, never read).
inline constexpr std::uintmax_t kMaxInputScriptBytes = 16u * 1024 * 1024;
bool loadInputScript(const std::string& file, std::vector<InputEvent>& out, std::string& error);

// Where a script's finger (pointer 0) goes: the game (GameApp), or a recorder in tests.
class PointerTarget {
  public:
    virtual ~PointerTarget() = default;
    virtual void pointerDown(int id, float x, float y) = 0;
    virtual void pointerMove(int id, float x, float y) = 0;
    virtual void pointerUp(int id, float x, float y) = 0;
};

// Plays a parsed script as pointer 0, one frame at a time. The simulator and every test that
// replays a script drive the game through it, so a script plays the same everywhere.
//
//   InputScriptPlayer player(events);
//   while (...) { player.feed(engine.time().time(), app); app.frame(1.0 / 60.0); }
//
// feed() is called once before each frame with the game time that frame starts at. It first
// lifts the finger of a tap sent the frame before (where the finger last was), then sends, in
// script order, every event whose time has come (within 1e-9 s, so a time reached by adding
// up frames still counts). Events of one time, or due together after a late start, all go in
// that same frame.
class InputScriptPlayer {
  public:
    InputScriptPlayer() = default;
    explicit InputScriptPlayer(std::vector<InputEvent> events) : events_(std::move(events)) {}

    // Reads and parses `file` and plays it from its start; false with the parser's message.
    bool load(const std::string& file, std::string& error);

    void feed(double now, PointerTarget& target);

    // Every event sent and no tap waiting for its up.
    bool done() const { return next_ == events_.size() && !tapUp_; }
    // The time of the script's last event (0 for an empty script).
    double lastEventTime() const { return events_.empty() ? 0 : events_.back().time; }
    const std::vector<InputEvent>& events() const { return events_; }

  private:
    std::vector<InputEvent> events_;
    size_t next_ = 0;
    bool tapUp_ = false;  // a tap went down last frame
    float lastX_ = 540, lastY_ = 960;
};

}  // namespace chonkapp
