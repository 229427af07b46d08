// The engine's audio backend over the SDL2_mixer player (eng::sdl::SdlAudio).
//
// One-shots play on the shared effect channels. The first looping voice takes the player's
// music channel; a further looping voice (the soft hum under the music) loops on an effect
// channel of its own that one-shots never take. Either can be stopped and turned up or down
// at once, and both pause with the game. A voice that plays once sounds to its end. Without
// an audio device the player is silent and all of this still runs.
#pragma once

#include "platform/audio/audio.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace eng::sdl {
class SdlAudio;
}

namespace chonkapp {

class SdlAudioBackend : public eng::AudioBackend {
  public:
    explicit SdlAudioBackend(eng::sdl::SdlAudio& player) : player_(player) {}

    void playOneShot(const eng::AudioClip& clip, float volume) override;
    void playGroupedOneShot(eng::VoiceId group, const eng::AudioClip& clip, float volume,
                            float scale) override;
    void setOneShotGroupVolume(eng::VoiceId group, float volume) override;
    void startLoop(eng::VoiceId voice, const eng::AudioClip& clip, float volume,
                   bool loop) override;
    void stopLoop(eng::VoiceId voice) override;
    void setLoopVolume(eng::VoiceId voice, float volume) override;

    // Advances the backend's clock by `seconds` (the window calls it every frame it runs)
    // and starts the next pass of the further loops that are due.
    void update(double seconds);
    // Quiet while the game is paused (the window lost focus); sound comes back on resume.
    void setPaused(bool paused);
    // Quiet while the game is paused by a full-screen advert; either pause keeps it quiet.
    void setGamePaused(bool paused) override;

    // The voice on the music channel (0 when none), and the voices still running.
    eng::VoiceId musicVoice() const { return music_; }
    size_t voiceCount() const { return voices_.size(); }
    // Clips handed to the player so far (each clip is converted once).
    size_t clipCount() const { return clips_.size(); }

  private:
    struct Voice {
        int clip = 0;
        float volume = 1;
        float seconds = 0;  // clip length
        int handle = 0;     // the player's loop channel (0: on the music channel, or none)
    };
    int clipId(const eng::AudioClip& clip);
    // One-shots still sounding, by the source group that started them.
    struct Shot {
        eng::VoiceId group = 0;
        int channel = -1;
        int clip = 0;
        float scale = 1;
    };
    std::vector<Shot> shots_;

    eng::sdl::SdlAudio& player_;
    std::map<std::string, int> clips_;  // by name, length and sample address
    std::map<eng::VoiceId, Voice> voices_;
    eng::VoiceId music_ = 0;
    float musicVolume_ = 1;
    double now_ = 0;
    void quiet(bool paused);
    bool paused_ = false;  // quiet: the window lost focus or the game is paused
    bool focusPaused_ = false;
    bool gamePaused_ = false;
};

}  // namespace chonkapp
