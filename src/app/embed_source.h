// Writing bytes into a C++ source file, for the programs that bake assets at build time.
//
// The bytes become adjacent string literals of hex escapes: compilers read those far faster
// than a brace list of numbers, and the data needs no file at run time. The literal's own
// terminating zero is one byte past the data and is never read.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace chonkapp {

// Appends `const char name[] = "...";` (lines of 19 escapes) to `out`.
inline void appendByteLiteral(std::string& out, std::string_view name, const void* data,
                              size_t size) {
    static const char kHex[] = "0123456789abcdef";
    const auto* b = static_cast<const unsigned char*>(data);
    out += "const char ";
    out += name;
    out += "[] =\n    \"";
    for (size_t i = 0; i < size; ++i) {
        if (i && i % 19 == 0) out += "\"\n    \"";
        out += "\\x";
        out += kHex[b[i] >> 4];
        out += kHex[b[i] & 15];
    }
    out += "\";\n";
}

// Writes `text` to `path`; false (with a line on stderr) when it cannot.
inline bool writeSource(const std::string& path, const std::string& text) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    bool ok = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (out && std::fclose(out) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return ok;
}

}  // namespace chonkapp
