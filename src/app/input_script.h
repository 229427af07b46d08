// Timed pointer input for headless runs: a text file of lines "TIME ACTION [X Y]".
//
// TIME is game seconds, ACTION is down, move, up or tap, X Y are pixels of a 1080 x 1920
// screen (y grows downward). A tap is a down at TIME and an up one frame later. Blank lines
// and lines starting with '#' are ignored. Times must not go backwards.
#pragma once

#include <string>
#include <vector>

namespace chonkapp {

struct InputEvent {
    enum class Action { Down, Move, Up, Tap };
    double time = 0;
    Action action = Action::Down;
    float x = 540, y = 960;
};

// Parses a script; on failure returns false with "file:line: what is wrong".
bool parseInputScript(const std::string& text, const std::string& fileName,
                      std::vector<InputEvent>& out, std::string& error);
bool loadInputScript(const std::string& file, std::vector<InputEvent>& out, std::string& error);

}  // namespace chonkapp
