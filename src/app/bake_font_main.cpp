// bake_font FONT.ttf OUT.cpp: bakes the font and writes the source file that defines
// eng::sdl::builtInFontBake() (see backend/sdl/font_bake.h). Run by the build. A font that is
// missing or unusable gives an empty bake (the window then bakes whatever it finds at run
// time); exit 1 only when the file cannot be written.
#include "app/embed_source.h"
#include "backend/sdl/font_bake.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

void appendFloats(std::string& src, const char* name, const std::vector<float>& v) {
    src += std::string("const float ") + name + "[] = {";
    char buf[48];
    for (size_t i = 0; i < v.size(); ++i) {
        // Hexadecimal floats read back bit for bit.
        std::snprintf(buf, sizeof buf, "%s%a",
                      i == 0  ? "\n    "
                      : i % 8 ? ", "
                              : ",\n    ",
                      double(v[i]));
        src += buf;
    }
    src += v.empty() ? "0};\n" : "};\n";
}

}  // namespace

int main(int argc, char** argv) {
    using eng::sdl::BakedGlyph;
    using eng::sdl::FontBake;
    if (argc != 3) {
        std::fprintf(stderr, "usage: bake_font FONT.ttf OUT.cpp\n");
        return 2;
    }
    std::vector<uint8_t> file;
    FontBake bake;
    if (!eng::sdl::readFontFile(argv[1], file) || !eng::sdl::bakeFont(file, bake))
        std::fprintf(stderr, "bake_font: no usable font at %s; the window bakes at run time\n",
                     argv[1]);
    std::vector<float> glyphs;
    for (const BakedGlyph& g : bake.glyphs)
        glyphs.insert(glyphs.end(), {g.x0, g.y0, g.x1, g.y1, g.xoff, g.yoff, g.advance});
    std::string src =
        "// Made by bake_font from " + std::string(argv[1]) +
        " when the game was built: do not edit.\n"
        "#include \"backend/sdl/font_bake.h\"\n\n#include <cstring>\n\nnamespace eng::sdl {\n"
        "namespace {\n";
    chonkapp::appendByteLiteral(src, "kAtlas", bake.atlas.data(), bake.atlas.size());
    appendFloats(src, "kGlyphs", glyphs);
    appendFloats(src, "kKerning", bake.kerning);
    char head[1024];
    std::snprintf(head, sizeof head,
                  "}  // namespace\n\nconst FontBake& builtInFontBake() {\n"
                  "    static const FontBake bake = [] {\n        FontBake b;\n"
                  "        if (%d == 0) return b;\n        b.key = 0x%llxull;\n"
                  "        b.atlasWidth = %d;\n        b.atlasHeight = %d;\n"
                  "        b.capHeight = %a;\n",
                  bake.empty() ? 0 : 1, static_cast<unsigned long long>(bake.key), bake.atlasWidth,
                  bake.atlasHeight, double(bake.capHeight));
    src += head;
    src +=
        "        b.atlas.assign(kAtlas, kAtlas + sizeof kAtlas - 1);\n"
        "        for (size_t i = 0; i + 7 <= sizeof kGlyphs / sizeof(float); i += 7)\n"
        "            b.glyphs.push_back({kGlyphs[i], kGlyphs[i + 1], kGlyphs[i + 2],\n"
        "                                kGlyphs[i + 3], kGlyphs[i + 4], kGlyphs[i + 5],\n"
        "                                kGlyphs[i + 6]});\n"
        "        b.kerning.assign(kKerning, kKerning + sizeof kKerning / sizeof(float));\n"
        "        return b;\n    }();\n    return bake;\n}\n\n}  // namespace eng::sdl\n";
    return chonkapp::writeSource(argv[2], src) ? 0 : 1;
}
