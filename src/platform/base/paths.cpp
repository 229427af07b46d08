/*
 * Locates the folder for the game's files and checks paths before they are used.
 * isInsideDataFolder judges the text alone, while resolvesInside asks the file system and so sees
 * where links lead. outsideDataFolderText words the message for a refused path.
 */
#include "platform/base/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace eng {
namespace fs = std::filesystem;

namespace {

fs::path homeDir() {
    // An empty HOME counts as unset; the user database is asked next, and an empty result sends
    // userDataDir to the temporary folder.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return {};
}

}  // namespace

fs::path userDataDir() {
    fs::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        base = xdg;
    else if (fs::path home = homeDir(); !home.empty())
        base = home / ".local" / "share";
    else {
        std::error_code ec;
        base = fs::temp_directory_path(ec);
        if (ec) base = "/tmp";
    }
    fs::path dir = base / "chonkrun";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

bool isInsideDataFolder(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
    if (path.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find_first_of("/\\", start), path.size());
        const std::string_view step = path.substr(start, end - start);
        // Whole steps are compared, so "a/../b" is refused but "a..b" passes.
        if (step == "..") return false;
        start = end + 1;
    }
    return true;
}

bool resolvesInside(const fs::path& root, const fs::path& file) {
    std::error_code ec;
    const fs::path r = fs::canonical(root, ec);
    if (ec) return false;
    const fs::path f = fs::weakly_canonical(file, ec);
    if (ec) return false;
    // Compares whole path components: against /data, /database/x becomes ../database/x and is
    // refused, where a plain text prefix would match. The root itself gives "." and counts as
    // inside.
    const fs::path rel = f.lexically_relative(r);
    return !rel.empty() && *rel.begin() != "..";
}

std::string outsideDataFolderText(std::string_view path) {
    std::string shown(path.substr(0, 200));
    for (char& c : shown)
        if (c == '\0') c = '?';
    if (path.size() > 200) shown += "...";
    return "\"" + shown + "\": expected a path inside the data folder";
}

}  // namespace eng
