/*
 * Wraps SDL2_mixer channels behind clip ids and loop handles. open() sets the channels up,
 * loadClip() turns samples into mixer chunks, and the play calls look chunks up by id. Channel 0
 * holds music, and the rest form a group that one-shots draw from; a loop takes its channel out of
 * that group until stopLoop() puts it back. close() undoes open() in reverse order and also runs
 * at the start of open() and in the destructor.
 */
#include "backend/sdl/audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cstring>

namespace eng::sdl {
namespace {

constexpr int kMusicChannel = 0;
constexpr int kEffectsGroup = 1;

// Clamps to 0..1 and rounds to the nearest mixer step; with a maximum of 128, 0.3 gives 38.4 and
// so 38.
int mixVolume(float v) { return int(std::clamp(v, 0.0f, 1.0f) * float(MIX_MAX_VOLUME) + 0.5f); }

void put32(std::vector<uint8_t>& b, uint32_t v) {
    // Lowest byte first, whatever the machine's byte order: 44100 (0xAC44) becomes 44 AC 00 00.
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

}  // namespace

std::vector<uint8_t> makeWav(const int16_t* samples, size_t count, int sampleRate) {
    const uint32_t dataBytes = uint32_t(count * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + dataBytes);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out the first 8 bytes: 100 samples are 200 data bytes, so this holds
    // 236 and the whole file is 244 bytes long.
    put32(b, 36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);                        // fmt chunk size
    put16(b, 1);                         // PCM
    put16(b, 1);                         // mono
    put32(b, uint32_t(sampleRate));      // frames per second
    put32(b, uint32_t(sampleRate) * 2);  // bytes per second
    put16(b, 2);                         // bytes per frame
    put16(b, 16);                        // bits per sample
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, dataBytes);
    for (size_t i = 0; i < count; ++i) put16(b, uint16_t(samples[i]));  // little-endian
    return b;
}

SdlAudio::~SdlAudio() { close(); }

bool SdlAudio::open(int channels, std::string* reason) {
    close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (reason) *reason = std::string("no audio driver: ") + SDL_GetError();
        return false;
    }
    sdlAudio_ = true;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        if (reason) *reason = std::string("no audio device: ") + Mix_GetError();
        // Gives back the subsystem started above, so a failed open leaves nothing for close() to
        // undo.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlAudio_ = false;
        return false;
    }
    open_ = true;
    // At least two, so that one channel is left for effects beside the music.
    channels_ = std::max(channels, 2);
    Mix_AllocateChannels(channels_);
    Mix_ReserveChannels(1);  // channel 0: music only
    // With 32 channels, the group covers 1 to 31. One-shots and loops look for a free channel in
    // this group only, which keeps them off channel 0.
    Mix_GroupChannels(1, channels_ - 1, kEffectsGroup);
    loopOn_.assign(size_t(channels_), 0);
    return true;
}

void SdlAudio::close() {
    loopOn_.clear();
    if (open_) {
        Mix_HaltChannel(-1);
        // Chunks must be freed before the mixer closes. The entries themselves stay, so ids and
        // clipSeconds() remain valid, while play() and playLoop() refuse a null chunk.
        for (Clip& c : clips_) {
            if (c.chunk) Mix_FreeChunk(c.chunk);
            c.chunk = nullptr;
        }
        Mix_CloseAudio();
        open_ = false;
    }
    if (sdlAudio_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlAudio_ = false;
    }
    musicOn_ = false;
}

int SdlAudio::loadClip(const int16_t* samples, size_t count, int sampleRate) {
    if (!samples || count == 0 || sampleRate <= 0) return 0;
    Clip clip;
    clip.seconds = float(count) / float(sampleRate);
    if (open_) {
        const std::vector<uint8_t> wav = makeWav(samples, count, sampleRate);
        // The stream reads straight from `wav` without copying it, so the vector must live until
        // the load below is done. The 1 passed there makes the mixer free the stream, even on
        // failure.
        SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), int(wav.size()));
        clip.chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;  // converts to the device format
        if (!clip.chunk) return 0;
    }
    clips_.push_back(clip);
    // Ids are the index plus one, which leaves 0 free to mean "no clip".
    return int(clips_.size());
}

float SdlAudio::clipSeconds(int clip) const {
    if (clip <= 0 || size_t(clip) > clips_.size()) return 0.0f;
    return clips_[size_t(clip) - 1].seconds;
}

int SdlAudio::play(int clip, float volume) {
    if (!open_ || clip <= 0 || size_t(clip) > clips_.size()) return -1;
    Mix_Chunk* chunk = clips_[size_t(clip) - 1].chunk;
    if (!chunk) return -1;
    int ch = Mix_GroupAvailable(kEffectsGroup);
    if (ch < 0) {
        ch = Mix_GroupOldest(kEffectsGroup);
        if (ch >= 0) Mix_HaltChannel(ch);
    }
    // Still negative when loops have taken every channel out of the group.
    if (ch < 0) return -1;
    // A channel keeps the volume of its last sound, so it is set before each play.
    Mix_Volume(ch, mixVolume(volume));
    return Mix_PlayChannel(ch, chunk, 0);
}

bool SdlAudio::setEffectVolume(int channel, int clip, float volume) {
    if (!open_ || channel <= kMusicChannel || channel >= channels_) return false;
    if (clip <= 0 || size_t(clip) > clips_.size()) return false;
    // The mixer still reports the last chunk of a finished channel, so comparing chunks is not
    // enough without the playing test.
    if (Mix_Playing(channel) == 0 || Mix_GetChunk(channel) != clips_[size_t(clip) - 1].chunk)
        return false;
    Mix_Volume(channel, mixVolume(volume));
    return true;
}

int SdlAudio::playLoop(int clip, float volume) {
    if (!open_ || clip <= 0 || size_t(clip) > clips_.size()) return 0;
    Mix_Chunk* chunk = clips_[size_t(clip) - 1].chunk;
    if (!chunk) return 0;
    const int ch = Mix_GroupAvailable(kEffectsGroup);
    if (ch < 0) return 0;  // every channel busy: never cut a sound for a hum
    // Without its group tag the channel can't be picked by play(), nor halted by stopEffects().
    Mix_GroupChannel(ch, -1);
    Mix_Volume(ch, mixVolume(volume));
    if (Mix_PlayChannel(ch, chunk, -1) < 0) {
        Mix_GroupChannel(ch, kEffectsGroup);
        return 0;
    }
    // Handles count up and are not reused: if loop 1 stops and a new loop takes its channel as 2,
    // a late call with 1 finds nothing.
    const int handle = nextLoop_++;
    loopOn_[size_t(ch)] = handle;
    return handle;
}

namespace {
int channelOf(const std::vector<int>& loopOn, int handle) {
    // 0 marks a channel without a loop in the table, so looking it up would match the first such
    // channel.
    if (handle <= 0) return -1;
    for (size_t ch = 0; ch < loopOn.size(); ++ch)
        if (loopOn[ch] == handle) return int(ch);
    return -1;
}
}  // namespace

void SdlAudio::setLoopVolume(int handle, float volume) {
    const int ch = channelOf(loopOn_, handle);
    if (ch >= 0) Mix_Volume(ch, mixVolume(volume));
}

void SdlAudio::stopLoop(int handle) {
    const int ch = channelOf(loopOn_, handle);
    if (ch < 0) return;
    Mix_HaltChannel(ch);
    // Back into the group, so one-shots can use the channel again.
    Mix_GroupChannel(ch, kEffectsGroup);
    loopOn_[size_t(ch)] = 0;
}

void SdlAudio::pauseLoops(bool paused) {
    // After close() the table is empty, so no mixer call is made without a device.
    for (size_t ch = 0; ch < loopOn_.size(); ++ch) {
        if (loopOn_[ch] == 0) continue;
        if (paused)
            Mix_Pause(int(ch));
        else
            Mix_Resume(int(ch));
    }
}

bool SdlAudio::isLoopPlaying(int handle) const {
    const int ch = channelOf(loopOn_, handle);
    return ch >= 0 && Mix_Playing(ch) != 0 && Mix_Paused(ch) == 0;
}

void SdlAudio::stopEffects() {
    if (open_) Mix_HaltGroup(kEffectsGroup);
}

void SdlAudio::playMusic(int clip, float volume) {
    if (clip <= 0 || size_t(clip) > clips_.size()) return;
    // Set before the device check, so that a silent player also reports its music as playing. An
    // unknown id returns earlier and leaves the current music alone.
    musicOn_ = true;
    if (!open_) return;
    Mix_HaltChannel(kMusicChannel);
    Mix_Volume(kMusicChannel, mixVolume(volume));
    if (Mix_PlayChannel(kMusicChannel, clips_[size_t(clip) - 1].chunk, -1) < 0) musicOn_ = false;
}

void SdlAudio::setMusicVolume(float volume) {
    if (open_) Mix_Volume(kMusicChannel, mixVolume(volume));
}

void SdlAudio::stopMusic() {
    musicOn_ = false;
    if (open_) Mix_HaltChannel(kMusicChannel);
}

bool SdlAudio::isMusicPlaying() const {
    if (!musicOn_) return false;
    return !open_ || Mix_Playing(kMusicChannel) != 0;
}

}  // namespace eng::sdl
