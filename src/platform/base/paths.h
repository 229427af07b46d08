// Where the game keeps its files on the desktop.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace eng {

// The game's data folder: $XDG_DATA_HOME/chonkrun, or ~/.local/share/chonkrun when
// XDG_DATA_HOME is unset or not absolute. Created if missing. Without a home folder at all,
// a "chonkrun" folder under the system's temporary folder.
std::filesystem::path userDataDir();

// Whether a path written in data names a file inside the data folder: relative, with no ".."
// step and no NUL byte ("/" and "\\" both count as separators). Every loader of
// data files asks this before it opens one, so no file refers outside the folder.
bool isInsideDataFolder(std::string_view path);
// The message for a path that is not: "\"../x\": expected a path inside the data folder".
std::string outsideDataFolderText(std::string_view path);
// True when `file` lies inside `root` once every symbolic link on the way is followed (the
// file need not exist): a link inside the data folder that points out of it is refused, where
// the path's text alone would let it through. Errors (a name too long) count as outside.
bool resolvesInside(const std::filesystem::path& root, const std::filesystem::path& file);

}  // namespace eng
