/*
 * Unpacks the samples compiled into the program into audio clips and adds those whose names the
 * library lacks, so a repeated call decodes nothing that is already there.
 */
#include "game/device/sound_clips.h"

#include "platform/audio/mu_law.h"
#include "platform/audio/audio.h"

#include <cstdint>

namespace chonk {

namespace {

eng::AudioClip unbake(const BakedSoundClip& baked, bool muLaw) {
    eng::AudioClip clip;
    clip.name = baked.name;
    const auto* b = reinterpret_cast<const unsigned char*>(baked.bytes);
    if (muLaw) {
        clip.samples = eng::decodeMuLaw(b, baked.sampleCount);
        return clip;
    }
    clip.samples.resize(baked.sampleCount);
    // Low byte first: the bytes 0x34 0x12 give 0x1234, whatever the machine's own byte order.
    for (size_t i = 0; i < baked.sampleCount; ++i)
        clip.samples[i] = static_cast<int16_t>(uint16_t(b[2 * i]) | uint16_t(b[2 * i + 1]) << 8);
    return clip;
}

}  // namespace

void AddSoundClips(eng::Audio& audio) {
    const BakedSoundClips baked = BakedSounds();
    for (size_t i = 0; i < baked.count; ++i)
        if (!audio.clip(baked.clips[i].name)) audio.addClip(unbake(baked.clips[i], baked.muLaw));
}

}  // namespace chonk
