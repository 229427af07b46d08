#include "app/input_script.h"

#include <fstream>
#include <sstream>

namespace chonkapp {

bool parseInputScript(const std::string& text, const std::string& fileName,
                      std::vector<InputEvent>& out, std::string& error) {
    out.clear();
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    double last = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream ls(line);
        InputEvent e;
        std::string action;
        const std::string where = fileName + ":" + std::to_string(lineNo) + ": ";
        if (!(ls >> e.time)) {
            error = where + "expected a time in seconds first";
            return false;
        }
        if (e.time < 0 || e.time < last) {
            error = where + "times must be non-negative and must not go backwards";
            return false;
        }
        if (!(ls >> action)) {
            error = where + "expected an action (down, move, up or tap)";
            return false;
        }
        if (action == "down") {
            e.action = InputEvent::Action::Down;
        } else if (action == "move") {
            e.action = InputEvent::Action::Move;
        } else if (action == "up") {
            e.action = InputEvent::Action::Up;
        } else if (action == "tap") {
            e.action = InputEvent::Action::Tap;
        } else {
            error = where + "unknown action \"" + action + "\" (expected down, move, up or tap)";
            return false;
        }
        const bool needsXY = e.action != InputEvent::Action::Up;
        float x = 0, y = 0;
        if (ls >> x) {
            if (!(ls >> y)) {
                error = where + "expected X and Y pixel coordinates";
                return false;
            }
            e.x = x;
            e.y = y;
        } else if (needsXY) {
            error = where + "\"" + action + "\" needs X and Y pixel coordinates";
            return false;
        }
        std::string rest;
        if (ls >> rest) {
            error = where + "unexpected text \"" + rest + "\"";
            return false;
        }
        last = e.time;
        out.push_back(e);
    }
    return true;
}

bool loadInputScript(const std::string& file, std::vector<InputEvent>& out, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = file + ": cannot open the input script";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parseInputScript(ss.str(), file, out, error);
}

bool InputScriptPlayer::load(const std::string& file, std::string& error) {
    std::vector<InputEvent> events;
    if (!loadInputScript(file, events, error)) return false;
    *this = InputScriptPlayer(std::move(events));
    return true;
}

void InputScriptPlayer::feed(double now, PointerTarget& target) {
    if (tapUp_) {
        target.pointerUp(0, lastX_, lastY_);
        tapUp_ = false;
    }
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
