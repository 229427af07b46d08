// The game's sounds, synthesised at start-up: one clip per sound slot, named after the slot
// ("BG", "BtnClick", "GoodItem", ...), so that the sound table and the trace read alike.
#pragma once

namespace eng {
class Audio;
}

namespace chonk {

// Adds every slot's clip to the audio library unless a clip of that name is already there
// (a designer's own clip wins). Cheap to call again.
void AddSoundClips(eng::Audio& audio);

}  // namespace chonk
