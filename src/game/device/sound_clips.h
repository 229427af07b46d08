// The game's sounds: one clip per sound slot, named after the slot ("BG", "BtnClick",
// "GoodItem", ...), so that the sound table and the trace read alike.
//
// The clips are synthesised from their recipes when the game is built (bake_sounds_main.cpp
// writes the samples into a source file of the build tree) and compiled into the game: at
// start-up they are only copied out, which costs a millisecond rather than most of a short
// headless run. A change to a recipe or to the synthesis rebuilds the baked samples, because
// the build makes them with the very code it compiles.
//
// The browser's build bakes them as 8-bit µ-law (platform/audio/mu_law.h): its download is what
// a phone waits for, and half of 1.3 MB of samples decodes in a few milliseconds.
#pragma once

#include <cstddef>
#include <vector>

namespace eng {
class Audio;
struct AudioClip;
}  // namespace eng

namespace chonk {

// Adds every slot's clip to the audio library unless a clip of that name is already there
// (a designer's own clip wins). Cheap to call again.
void AddSoundClips(eng::Audio& audio);

// Every clip made afresh from its recipe (what the build bakes; slow: seconds of audio).
std::vector<eng::AudioClip> SynthesizeSoundClips();

// The clips as baked by the build: the name, and the samples as little-endian 16-bit words
// (or, `muLaw`, as one µ-law code a sample).
struct BakedSoundClip {
    const char* name;
    const char* bytes;
    size_t sampleCount;
};
struct BakedSoundClips {
    const BakedSoundClip* clips;
    size_t count;
    bool muLaw;
};
BakedSoundClips BakedSounds();

}  // namespace chonk
