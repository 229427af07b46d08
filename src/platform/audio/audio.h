// Sound: clips, audio sources and the module that plays them.
//
// Clips are mono 16-bit PCM at 44100 Hz, kept by name in the Audio module. The game has no
// recorded sounds: the synth helpers below make audibly different clips (tones, noise bursts,
// chords, a looping music phrase) and addStandardClips() registers one per sound the game uses.
//
// Headless, the module records what plays and writes a trace record of kind "sound"
// {"clip": name, "volume": v, "loop": bool, "source": object name} for every start, and one of
// kind "volume" {"source": object name, "volume": v} whenever a source that is sounding (its
// own playback or one-shots) is turned up or down. A windowed program installs an AudioBackend
// that really plays the same calls.
//
// Timing is game time: a looping source stays playing until stopped; a non-looping source and
// every one-shot count as playing for their clip's length.
#pragma once

#include "platform/core/fields.h"
#include "platform/core/module.h"
#include "platform/base/ref.h"
#include "platform/core/scene.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class AudioSource;

// ---- clips ---------------------------------------------------------------------------------
struct AudioClip {
    static constexpr int kSampleRate = 44100;
    std::string name;
    std::vector<int16_t> samples;  // mono
    float length() const { return static_cast<float>(samples.size()) / kSampleRate; }
};
using AudioClipRef = std::shared_ptr<const AudioClip>;

// ---- synthesis -----------------------------------------------------------------------------
enum class Wave { Sine, Square, Triangle, Saw, Noise };

// Attack-decay-sustain-release, in seconds and a 0..1 sustain level; release is the tail at
// the end of the sound's duration.
struct Envelope {
    float attack = 0.005f;
    float decay = 0.05f;
    float sustain = 0.8f;
    float release = 0.05f;
};

// One note of a phrase: midi note number (69 = A4 440 Hz; a negative number is a rest) and its
// duration in beats.
struct Note {
    int midi = 69;
    float beats = 1;
};

float midiToHz(int midi);
// A tone of `freq` Hz for `seconds`, peak at `volume` (0..1).
AudioClip synthTone(std::string name, float freq, float seconds, Wave shape = Wave::Sine,
                    Envelope env = {}, float volume = 0.6f);
// A pitch sweep from `freqFrom` to `freqTo` (exponential), for bounces, whooshes and falls.
AudioClip synthSweep(std::string name, float freqFrom, float freqTo, float seconds,
                     Wave shape = Wave::Sine, Envelope env = {}, float volume = 0.6f);
// A burst of noise; `brightness` 0..1 (0 = dull thud, 1 = hiss). Deterministic for a seed.
AudioClip synthNoise(std::string name, float seconds, float brightness = 0.5f, Envelope env = {},
                     float volume = 0.6f, uint32_t seed = 1);
// Several tones at once, mixed to `volume`.
AudioClip synthChord(std::string name, const std::vector<float>& freqs, float seconds,
                     Wave shape = Wave::Triangle, Envelope env = {}, float volume = 0.6f);
// Notes one after another at `bpm`, each with a short fade so the phrase loops cleanly.
AudioClip synthPhrase(std::string name, const std::vector<Note>& notes, float bpm,
                      Wave shape = Wave::Triangle, float volume = 0.4f);
// `b` appended to `a` (name of `a`), and `b` mixed onto `a` starting at `offset` seconds.
AudioClip concatClips(AudioClip a, const AudioClip& b);
AudioClip mixClips(AudioClip a, const AudioClip& b, float offset = 0);

// ---- backend -------------------------------------------------------------------------------
using VoiceId = uint64_t;

// What the windowed program implements to make the sounds audible. Calls come from the main
// thread. A voice is one source's own playback (looping, or once if `loop` is false) that can
// be stopped and turned up or down. One-shots are not stopped, but they follow their source's
// volume: a one-shot of `group` (its source) sounds at the group's volume × its own `scale`,
// and setOneShotGroupVolume turns every one still sounding up or down at once (so muting a
// source silences what it already started). A backend without groups plays the one-shot at
// volume × scale and lets it sound out.
class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual void playOneShot(const AudioClip& clip, float volume) = 0;
    virtual void playGroupedOneShot(VoiceId group, const AudioClip& clip, float volume,
                                    float scale) {
        (void)group;
        const float v = volume * scale;
        playOneShot(clip, v < 0 ? 0.0f : (v > 1 ? 1.0f : v));
    }
    virtual void setOneShotGroupVolume(VoiceId group, float volume) {
        (void)group;
        (void)volume;
    }
    virtual void startLoop(VoiceId voice, const AudioClip& clip, float volume, bool loop) = 0;
    virtual void stopLoop(VoiceId voice) = 0;
    virtual void setLoopVolume(VoiceId voice, float volume) = 0;
    // The game is paused (a full-screen advert): every sound stops until it goes on again.
    virtual void setGamePaused(bool paused) { (void)paused; }
};

// ---- module --------------------------------------------------------------------------------
class Audio : public Module {
  public:
    explicit Audio(Engine& engine);
    ~Audio() override;

    // The clip library. Adding a clip with a known name replaces it for later lookups.
    AudioClipRef addClip(AudioClip clip);
    AudioClipRef clip(std::string_view name) const;  // nullptr if unknown
    // The playable clip for `c`: itself, or for a placeholder (a name loaded from data before
    // its clip was added) the library's clip of that name. A name still unknown gives nullptr
    // and one log line.
    AudioClipRef resolve(const AudioClipRef& c);
    std::vector<std::string> clipNames() const;

    // The backend must outlive the engine (sources stop their voices as they go) or be reset.
    void setBackend(AudioBackend* backend) { backend_ = backend; }
    AudioBackend* backend() const { return backend_; }

    // The most recent starts, oldest first (one-shots and source starts): at most
    // kHistoryLimit, so a long session does not grow it. The trace has the full record.
    static constexpr size_t kHistoryLimit = 256;
    struct Played {
        double time = 0;
        std::string clip;
        float volume = 1;
        bool loop = false;
        bool oneShot = false;
        std::string source;
    };
    const std::deque<Played>& history() const { return history_; }
    void clearHistory() { history_.clear(); }

    // Starts of sources asked for during a frame go out once the frame's game code has run,
    // so that settings made in the same frame (loop, volume) apply to the start.
    void afterLateUpdate(double dt) override;
    void frameEnd() override;
    // A paused game is silent: the backend hears of it (headless, game time stands still, so
    // what counts as playing stays as it was).
    void pausedChanged(bool paused) override {
        if (backend_) backend_->setGamePaused(paused);
    }
    void flush();

    // ---- used by AudioSource ----
    VoiceId newVoice() { return nextVoice_++; }
    void queueStart(AudioSource& source);
    void record(const std::string& source, const AudioClip& clip, float volume, bool loop,
                bool oneShot);
    void recordVolume(const std::string& source, float volume);

  private:
    Engine& engine_;
    AudioBackend* backend_ = nullptr;
    std::map<std::string, AudioClipRef, std::less<>> clips_;
    std::deque<Played> history_;
    std::vector<Ref<AudioSource>> pending_;
    std::vector<std::string> missing_;  // unknown clip names already logged
    VoiceId nextVoice_ = 1;
};

// Registers the clips the game's sound table names (one per sound slot):
//   "music"        the looping background phrase
//   "click"        interface buttons          "good_item"    eating fast food
//   "bad_item"     eating a vegetable         "glass_broken" glass floor breaking
//   "bounce"       trampoline bounce          "hurdle"       thrown back by a wall
//   "coin"         a coin arriving            "bricks"       brick wall bursting
//   "complete"     level completed            "fail"         level failed
//   "steel_wall"   steel wall breaking        "rewarded"     a reward granted
//   "scanner"      a soft looping hum for the further looping source
void addStandardClips(Audio& audio);

// ---- source component ----------------------------------------------------------------------
class AudioSource : public Component {
    ENG_COMPONENT(AudioSource)
  public:
    const AudioClipRef& clip() const { return clip_; }
    // Changing the clip stops the source's own playback (one-shots go on).
    void setClip(AudioClipRef clip);
    float volume() const { return volume_; }
    // Clamped to 0..1; applies at once to the running voice and to the one-shots still sounding.
    void setVolume(float v);
    bool loop() const { return loop_; }
    void setLoop(bool loop);
    bool playOnAwake() const { return playOnAwake_; }
    void setPlayOnAwake(bool p) { playOnAwake_ = p; }

    // Starts the clip from its beginning (restarting it if it was playing).
    void play();
    // Stops the source's own playback; one-shots already started sound to their end.
    void stop();
    // Plays `clip` once at volume() × volumeScale, overlapping anything already sounding.
    void playOneShot(const AudioClipRef& clip, float volumeScale = 1.0f);
    // The own playback is running (looping, or within its clip length), or a one-shot is.
    bool isPlaying() const;
    // Seconds into the own playback (wrapped for loops); 0 when stopped.
    float time() const;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(FieldList<AudioSource>& f);

  private:
    friend class Audio;
    Audio* module() const;
    void startVoice();  // called by Audio::flush for a queued play()
    bool ownPlaying() const;
    void stopVoice();
    AudioClipRef clip_;
    float volume_ = 1;
    bool loop_ = false;
    bool playOnAwake_ = true;
    bool playing_ = false;  // own playback
    double startedAt_ = 0;
    VoiceId voice_ = 0;    // the backend voice of the own playback, 0 when none
    bool queued_ = false;  // play() asked for, start not yet sent
    bool voiceLoop_ = false;
    double oneShotsUntil_ = -1;  // game time when the last one-shot ends
    VoiceId oneShotGroup_ = 0;   // the backend's group of this source's one-shots, 0 until one
};

void registerAudioTypes(TypeRegistry& registry);

// Data: an audio clip field is the clip's name in the Audio library, or null. A name the library
// does not hold yet loads as a silent placeholder and is looked up again when played, so the
// game may add its clips after the data is read (see Audio::resolve).
template <>
struct FieldTraits<AudioClipRef> {
    static const char* expected() { return "the name of an audio clip, or null"; }
    static bool read(AudioClipRef& v, const Json& j, LoadContext& ctx, std::string& err);
    static void copy(const AudioClipRef& s, AudioClipRef& d, const CloneMap&) { d = s; }
};

}  // namespace eng
