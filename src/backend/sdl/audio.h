// SdlAudio: sound effects and looping music through SDL2_mixer.
//
// open() tries the audio device (44100 Hz, 16-bit, stereo). Without a device the object runs
// silent: every call still works and keeps its logical state (a clip id is still handed out,
// music still "plays"), so the game behaves the same with and without sound. Nothing here
// crashes on a missing device or a bad clip.
//
// Channel 0 is reserved for music; one-shots share the others, and when all are busy the oldest
// one-shot gives way to the new one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace eng::sdl {

class SdlAudio {
  public:
    SdlAudio() = default;
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Opens the device with `channels` mixing channels (one of them for music). False when no
    // device could be opened; the object then stays silent. `reason` gets one line why.
    bool open(int channels = 32, std::string* reason = nullptr);
    void close();
    bool isSilent() const { return !open_; }

    // A clip from 16-bit mono PCM at `sampleRate` Hz. Returns an id > 0, or 0 for empty input.
    int loadClip(const int16_t* samples, size_t count, int sampleRate = 44100);
    // Length of a clip in seconds (0 for an unknown id).
    float clipSeconds(int clip) const;

    // Plays a clip once at volume 0..1, overlapping whatever else plays. Returns the channel it
    // plays on (-1 when silent or nothing could play), for effectVolume below.
    int play(int clip, float volume = 1.0f);
    // Turns a one-shot still playing `clip` on `channel` up or down; false when that channel has
    // moved on (finished, or taken by another sound).
    bool setEffectVolume(int channel, int clip, float volume);
    void stopEffects();

    // Loops a clip on an effects channel of its own, taken out of the one-shots' rotation so
    // they never cut it. Returns a handle > 0, or 0 when silent or no channel is free.
    int playLoop(int clip, float volume = 1.0f);
    void setLoopVolume(int handle, float volume);
    void stopLoop(int handle);  // at once; unknown or stopped handles are ignored
    void pauseLoops(bool paused);
    bool isLoopPlaying(int handle) const;

    // Loops a clip as music on the reserved channel, replacing the current music.
    void playMusic(int clip, float volume = 1.0f);
    void setMusicVolume(float volume);
    void stopMusic();
    bool isMusicPlaying() const;

  private:
    struct Clip {
        Mix_Chunk* chunk = nullptr;  // null while silent
        float seconds = 0.0f;
    };
    std::vector<Clip> clips_;  // id - 1
    std::vector<int> loopOn_;  // per channel: the loop handle playing there, 0 for none
    int nextLoop_ = 1;
    bool open_ = false;
    bool sdlAudio_ = false;
    bool musicOn_ = false;
    int channels_ = 0;
};

// The bytes of a RIFF/WAVE file holding 16-bit mono PCM (used to hand clips to the mixer).
std::vector<uint8_t> makeWav(const int16_t* samples, size_t count, int sampleRate);

}  // namespace eng::sdl
