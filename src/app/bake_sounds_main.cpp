// bake_sounds OUT.cpp [--mu-law]: synthesises every game sound from its recipe and writes the
// samples as the source file that defines chonk::BakedSounds() (see game/device/sound_clips.h).
// Run by the build; --mu-law (the browser's build) writes them as 8-bit µ-law, half the bytes. Exit
// 1 when the file cannot be written.
#include "app/embed_source.h"
#include "game/device/sound_clips.h"
#include "platform/audio/mu_law.h"
#include "platform/audio/audio.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const bool muLaw = argc == 3 && std::strcmp(argv[2], "--mu-law") == 0;
    if (argc != 2 && !muLaw) {
        std::fprintf(stderr, "usage: bake_sounds OUT.cpp [--mu-law]\n");
        return 2;
    }
    const std::vector<eng::AudioClip> clips = chonk::SynthesizeSoundClips();
    std::string src =
        "// Made by bake_sounds from the sound recipes when the game was built: do not edit.\n"
        "#include \"game/device/sound_clips.h\"\n\nnamespace chonk {\nnamespace {\n";
    for (size_t i = 0; i < clips.size(); ++i) {
        std::vector<unsigned char> bytes;
        if (muLaw) {
            bytes = eng::encodeMuLaw(clips[i].samples);
        } else {
            bytes.reserve(clips[i].samples.size() * 2);
            for (int16_t s : clips[i].samples) {
                const auto u = static_cast<uint16_t>(s);
                bytes.push_back(static_cast<unsigned char>(u & 0xff));
                bytes.push_back(static_cast<unsigned char>(u >> 8));
            }
        }
        chonkapp::appendByteLiteral(src, "kClip" + std::to_string(i), bytes.data(), bytes.size());
    }
    src += "const BakedSoundClip kClips[] = {\n";
    for (size_t i = 0; i < clips.size(); ++i)
        src += "    {\"" + clips[i].name + "\", kClip" + std::to_string(i) + ", " +
               std::to_string(clips[i].samples.size()) + "},\n";
    src += "};\n}  // namespace\n\nBakedSoundClips BakedSounds() { return {kClips, " +
           std::to_string(clips.size()) + (muLaw ? ", true" : ", false") +
           "}; }\n\n}  // namespace chonk\n";
    return chonkapp::writeSource(argv[1], src) ? 0 : 1;
}
