// Text from the user (an option's value, a token of a script) quoted in a one-line message.
// A long text is cut to its first kMax bytes and "..." (on a UTF-8 character boundary), so a
// stray 50 MB token names itself without flooding the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace chonkapp {

inline std::string clipText(std::string_view text, size_t max = 40) {
    if (text.size() <= max) return std::string(text);
    size_t n = max;
    // Step back over UTF-8 continuation bytes (10xxxxxx) so no character is split.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return std::string(text.substr(0, n)) + "...";
}

// "text", quoted and clipped.
inline std::string quotedClip(std::string_view text) { return "\"" + clipText(text) + "\""; }

}  // namespace chonkapp
