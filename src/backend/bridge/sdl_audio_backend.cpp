/*
 * Turns the engine's voice and clip requests into calls on the mixer player. Sound requests first
 * resolve their clip to a player id through a cache, then go out as one-shots, as music or as
 * separate loops. Grouped one-shots and running loops are remembered so that later volume changes
 * and stops can find them. Two pause flags merge into one quiet state, which the playing methods
 * check.
 */
#include "backend/bridge/sdl_audio_backend.h"

#include "backend/sdl/audio.h"

#include <algorithm>

namespace chonkapp {

int SdlAudioBackend::clipId(const eng::AudioClip& clip) {
    if (clip.samples.empty()) return 0;
    // A clip replaced under the same name is a new clip: its samples live elsewhere.
    const std::string key = clip.name + '#' + std::to_string(clip.samples.size()) + '@' +
                            std::to_string(reinterpret_cast<uintptr_t>(clip.samples.data()));
    auto it = clips_.find(key);
    if (it != clips_.end()) return it->second;
    const int id =
        player_.loadClip(clip.samples.data(), clip.samples.size(), eng::AudioClip::kSampleRate);
    // A failed load is not cached, so the next request for the clip tries again.
    if (id > 0) clips_.emplace(key, id);
    return id;
}

void SdlAudioBackend::playOneShot(const eng::AudioClip& clip, float volume) {
    if (paused_) return;
    if (const int id = clipId(clip)) player_.play(id, volume);
}

void SdlAudioBackend::playGroupedOneShot(eng::VoiceId group, const eng::AudioClip& clip,
                                         float volume, float scale) {
    if (paused_) return;
    const int id = clipId(clip);
    if (id == 0) return;
    const int channel = player_.play(id, std::clamp(volume * scale, 0.0f, 1.0f));
    if (channel < 0) return;
    // The channel now plays this shot: whatever it played before has ended.
    std::erase_if(shots_, [channel](const Shot& s) { return s.channel == channel; });
    shots_.push_back({group, channel, id, scale});
}

void SdlAudioBackend::setOneShotGroupVolume(eng::VoiceId group, float volume) {
    // The predicate also does the work: it sets the volume of each shot in the group, and drops
    // those whose channel has moved on. With volume 0.8, a shot of scale 0.5 gets 0.4.
    std::erase_if(shots_, [&](const Shot& s) {
        if (s.group != group) return false;
        return !player_.setEffectVolume(s.channel, s.clip,
                                        std::clamp(volume * s.scale, 0.0f, 1.0f));
    });
}

void SdlAudioBackend::startLoop(eng::VoiceId voice, const eng::AudioClip& clip, float volume,
                                bool loop) {
    // Restarting a voice must end its old loop first, or the new entry would overwrite the only
    // handle that can stop it. This happens even if the new clip is empty.
    stopLoop(voice);
    const int id = clipId(clip);
    if (id == 0) return;
    if (!loop) {
        // Once through: nothing to stop later.
        if (!paused_) player_.play(id, volume);
        return;
    }
    Voice v;
    v.clip = id;
    v.volume = volume;
    v.seconds = player_.clipSeconds(id);
    if (music_ == 0) {
        music_ = voice;
        musicVolume_ = volume;
        player_.playMusic(id, paused_ ? 0.0f : volume);
    } else {
        // A channel of its own, looping in the mixer; paused with the game.
        v.handle = player_.playLoop(id, volume);
        // quiet() acts only on a change of state, so a loop begun during a pause has to be paused
        // here.
        if (paused_) player_.pauseLoops(true);
    }
    voices_[voice] = v;
}

void SdlAudioBackend::stopLoop(eng::VoiceId voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    // The music voice has handle 0, which the player ignores; its sound is stopped below.
    player_.stopLoop(it->second.handle);
    voices_.erase(it);
    if (voice == music_) {
        player_.stopMusic();
        music_ = 0;
    }
}

void SdlAudioBackend::setLoopVolume(eng::VoiceId voice, float volume) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.volume = volume;
    player_.setLoopVolume(it->second.handle, volume);
    if (voice == music_) {
        musicVolume_ = volume;
        // While paused only the stored volume changes, and quiet() applies it on resume.
        if (!paused_) player_.setMusicVolume(volume);
    }
}

void SdlAudioBackend::update(double seconds) {
    if (!gamePaused_) now_ += std::max(0.0, seconds);  // the sounds' clock is game time
}

void SdlAudioBackend::setPaused(bool paused) {
    focusPaused_ = paused;
    // If focus returns while an advert still holds gamePaused_, the sound stays off.
    quiet(focusPaused_ || gamePaused_);
}

void SdlAudioBackend::setGamePaused(bool paused) {
    gamePaused_ = paused;
    quiet(focusPaused_ || gamePaused_);
}

void SdlAudioBackend::quiet(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    player_.pauseLoops(paused);
    if (paused) {
        player_.stopEffects();
        shots_.clear();
        player_.setMusicVolume(0);
    } else {
        player_.setMusicVolume(musicVolume_);
    }
}

}  // namespace chonkapp
