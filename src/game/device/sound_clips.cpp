#include "game/device/sound_clips.h"

#include "platform/audio/audio.h"

#include <cstdint>
#include <utility>

namespace chonk {

#if CHONK_SOUNDS_AT_LOAD
// The browser's build ships the recipes, not the samples: a few tens of milliseconds at the
// start against 1.3 MB more to download.
void AddSoundClips(eng::Audio& audio) {
    for (eng::AudioClip& clip : SynthesizeSoundClips())
        if (!audio.clip(clip.name)) audio.addClip(std::move(clip));
}
#else
namespace {

eng::AudioClip unbake(const BakedSoundClip& baked) {
    eng::AudioClip clip;
    clip.name = baked.name;
    clip.samples.resize(baked.sampleCount);
    const auto* b = reinterpret_cast<const unsigned char*>(baked.bytes);
    for (size_t i = 0; i < baked.sampleCount; ++i)
        clip.samples[i] = static_cast<int16_t>(uint16_t(b[2 * i]) | uint16_t(b[2 * i + 1]) << 8);
    return clip;
}

}  // namespace

void AddSoundClips(eng::Audio& audio) {
    const BakedSoundClips baked = BakedSounds();
    for (size_t i = 0; i < baked.count; ++i)
        if (!audio.clip(baked.clips[i].name)) audio.addClip(unbake(baked.clips[i]));
}
#endif

}  // namespace chonk
