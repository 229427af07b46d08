/*
 * Turns lines such as "0.5 tap 540 960" into timed events and plays them as finger 0 on a
 * PointerTarget. Loading checks the file, reads it whole and hands the text to the parser, which
 * stops at the first bad line with its file name and line number. The parser guarantees times that
 * never decrease, and the player relies on that: it walks the list once, delivering what has come
 * due at each feed.
 */
#include "app/input_script.h"

#include "app/message_text.h"

#include <cmath>
#include <filesystem>
#include <system_error>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace chonkapp {

namespace {

// The whole token as a finite number (no trailing text, no "inf" or "nan").
bool parseNumber(const std::string& token, double& out) {
    // strtod reads nothing from an empty string and leaves `end` at its start, which is also its
    // end, so without this line an empty token would pass as 0.
    if (token.empty()) return false;
    char* end = nullptr;
    out = std::strtod(token.c_str(), &end);
    // "1.5x" fails because reading stops at the x; "1e999" fails because it overflows to infinity.
    return end == token.c_str() + token.size() && std::isfinite(out);
}

bool parseCoordinate(const std::string& token, float& out) {
    double d = 0;
    // The range is checked before the cast, since converting a double beyond float's range is
    // undefined. `out` is untouched on failure.
    if (!parseNumber(token, d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(d);
    return true;
}

// Carriage returns count as blanks, so files with Windows line ends parse the same.
std::vector<std::string> tokens(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (true) {
        i = line.find_first_not_of(" \t\r", i);
        if (i == std::string::npos) break;
        const size_t e = line.find_first_of(" \t\r", i);
        out.push_back(line.substr(i, e == std::string::npos ? std::string::npos : e - i));
        // After the last token `e` is npos; the next search from there finds nothing and ends the
        // loop.
        i = e;
    }
    return out;
}

}  // namespace

// On failure `out` still holds the events read before the bad line, so callers should use it only
// when the result is true.
bool parseInputScript(const std::string& text, const std::string& fileName,
                      std::vector<InputEvent>& out, std::string& error) {
    out.clear();
    // A byte-order mark, as some editors write at the start of a UTF-8 file, is not text.
    const size_t bom = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    std::istringstream in(text.substr(bom));
    std::string line;
    int lineNo = 0;
    double last = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::vector<std::string> t = tokens(line);
        // The empty test must come first, as t[0][0] needs a token. A # opens a comment only at
        // the start of a line; after an event's coordinates it is refused as unexpected text.
        if (t.empty() || t[0][0] == '#') continue;
        InputEvent e;
        const std::string where = fileName + ":" + std::to_string(lineNo) + ": ";
        if (!parseNumber(t[0], e.time)) {
            error = where + "expected a time in seconds first, got " + quotedClip(t[0]);
            return false;
        }
        // Equal times are allowed and keep their order in the file: 1.0 after 1.0 passes, 0.5
        // after 1.0 does not.
        if (e.time < 0 || e.time < last) {
            error = where + "times must be non-negative and must not go backwards";
            return false;
        }
        if (t.size() < 2) {
            error = where + "expected an action (down, move, up or tap)";
            return false;
        }
        const std::string& action = t[1];
        if (action == "down") {
            e.action = InputEvent::Action::Down;
        } else if (action == "move") {
            e.action = InputEvent::Action::Move;
        } else if (action == "up") {
            e.action = InputEvent::Action::Up;
        } else if (action == "tap") {
            e.action = InputEvent::Action::Tap;
        } else {
            error = where + "unknown action " + quotedClip(action) +
                    " (expected down, move, up or tap)";
            return false;
        }
        // A release may stand alone, as in "2 up", or carry a position, as in "2 up 540 960".
        const bool needsXY = e.action != InputEvent::Action::Up;
        if (t.size() == 2 && needsXY) {
            error = where + "\"" + action + "\" needs X and Y pixel coordinates";
            return false;
        }
        // Three tokens mean an X without its Y, which is wrong for every action. With four or
        // more, the two parse calls also store the coordinates in the event.
        if (t.size() == 3 ||
            (t.size() >= 4 && (!parseCoordinate(t[2], e.x) || !parseCoordinate(t[3], e.y)))) {
            error = where + "expected X and Y pixel coordinates after \"" + action + "\"";
            return false;
        }
        if (t.size() > 4) {
            error = where + "unexpected text " + quotedClip(t[4]);
            return false;
        }
        last = e.time;
        out.push_back(e);
    }
    return true;
}

bool loadInputScript(const std::string& file, std::vector<InputEvent>& out, std::string& error) {
    // Only a regular file of a bounded size: a folder, a device (/dev/zero), a pipe or a huge
    // file is refused before it is read. The checks take error codes: a name too long for the
    // system is a message here, not an exception.
    const std::string name = clipText(file, 200);
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(st)) {
        // The system's reason is added only when it says more than that the file does not exist.
        error = name + ": cannot open the input script" +
                (ec && ec != std::errc::no_such_file_or_directory ? " (" + ec.message() + ")"
                                                                  : std::string());
        return false;
    }
    if (!std::filesystem::is_regular_file(st)) {
        error = name + ": the input script is not a regular file";
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxInputScriptBytes) {
        error = name + ": the input script is larger than " +
                std::to_string(kMaxInputScriptBytes / (1024 * 1024)) + " MB";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = name + ": cannot open the input script";
        return false;
    }
    std::string text;
    text.resize(static_cast<size_t>(size));
    in.read(text.data(), static_cast<std::streamsize>(size));
    // Cut to what was really read, in case the file shrank after its size was taken; otherwise
    // zero bytes would trail the text.
    text.resize(static_cast<size_t>(in.gcount()));
    return parseInputScript(text, file, out, error);
}

bool InputScriptPlayer::load(const std::string& file, std::string& error) {
    // Parsed into a local list first, so a failed load leaves the player's current script as it
    // was.
    std::vector<InputEvent> events;
    if (!loadInputScript(file, events, error)) return false;
    *this = InputScriptPlayer(std::move(events));
    return true;
}

void InputScriptPlayer::feed(double now, PointerTarget& target) {
    // A tap is pressed in one feed and released at the start of the next, so the game gets a frame
    // with the finger down. Releasing before the loop keeps the up ahead of newly due events.
    if (tapUp_) {
        target.pointerUp(0, lastX_, lastY_);
        tapUp_ = false;
    }
    // Game time is a sum of steps and may land a hair short: ten steps of 0.1 give
    // 0.9999999999999999, and the tolerance still lets an event at 1.0 fire. After a long frame,
    // all events now due are delivered in this one call.
    while (next_ < events_.size() && events_[next_].time <= now + 1e-9) {
        const InputEvent& e = events_[next_++];
        lastX_ = e.x;
        lastY_ = e.y;
        switch (e.action) {
            case InputEvent::Action::Down:
                target.pointerDown(0, e.x, e.y);
                break;
            case InputEvent::Action::Move:
                target.pointerMove(0, e.x, e.y);
                break;
            case InputEvent::Action::Up:
                target.pointerUp(0, e.x, e.y);
                break;
            case InputEvent::Action::Tap:
                target.pointerDown(0, e.x, e.y);
                tapUp_ = true;
                break;
        }
    }
}

}  // namespace chonkapp
