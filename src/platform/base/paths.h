// Where the game keeps its files on the desktop.
#pragma once

#include <filesystem>

namespace eng {

// The game's data folder: $XDG_DATA_HOME/chonkrun, or ~/.local/share/chonkrun when
// XDG_DATA_HOME is unset or not absolute. Created if missing. Without a home folder at all,
// a "chonkrun" folder under the system's temporary folder.
std::filesystem::path userDataDir();

}  // namespace eng
