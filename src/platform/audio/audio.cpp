/*
 * Computes sound clips sample by sample and plays them through AudioSource components in game
 * time. The synth functions multiply a wave by an envelope and a volume into 16-bit buffers, and
 * addStandardClips stores the results in the Audio library by name. A source's play() marks it and
 * queues it; Audio::flush, run after late update and at frame end, calls startVoice, which takes a
 * voice number, drives the backend if one is set and records the start. One-shots skip that queue.
 * Whether a source is playing is derived from the clock and clip lengths, so the answer needs no
 * backend.
 */
#include "platform/audio/audio.h"

#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/base/trace.h"

#include <algorithm>
#include <cmath>

namespace eng {

Audio& Component::audio() const { return engine().get<Audio>(); }

// ---- synthesis -----------------------------------------------------------------------------
namespace {

constexpr float kRate = static_cast<float>(AudioClip::kSampleRate);

// Negative lengths give 0 samples and anything over 60 s is cut to 60, which bounds the buffer of
// a single synthesized part. 0.5 s gives 22050.
size_t sampleCount(float seconds) {
    return static_cast<size_t>(std::max(0.0f, std::min(seconds, 60.0f)) * kRate);
}

// Level at `t` seconds. A stage of zero length is skipped, which also avoids dividing by zero.
// With attack 0.01, decay 0.08 and sustain 0.6, t = 0.05 is halfway through the decay: 1 - 0.4 *
// 0.5 = 0.8.
float envelopeAt(const Envelope& e, float t, float duration) {
    float g;
    if (e.attack > 0 && t < e.attack) {
        g = t / e.attack;
    } else if (e.decay > 0 && t < e.attack + e.decay) {
        g = 1.0f - (1.0f - e.sustain) * ((t - e.attack) / e.decay);
    } else {
        g = e.sustain;
    }
    const float left = duration - t;
    // Release scales the level reached so far instead of being a stage of its own, so a sound too
    // short to finish its attack or decay still fades to zero at its end.
    if (e.release > 0 && left < e.release) g *= std::max(0.0f, left / e.release);
    return g;
}

// A small deterministic noise source (xorshift), independent of the game's generator.
struct Noise {
    // Must not be 0: the shifts and xors would keep it 0 and next() would return -1 forever.
    uint32_t state;
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

// `phase` counts cycles, not radians, and its fraction alone matters: 3.25 is a quarter of the way
// through a cycle. Noise ignores it and advances the generator by one step per call.
float waveAt(Wave w, float phase, Noise& noise) {
    const float p = phase - std::floor(phase);
    switch (w) {
        case Wave::Sine:
            return std::sin(2.0f * kPi * p);
        case Wave::Square:
            // Peaks at 0.8 while the other shapes reach 1, so a square at volume 0.35 peaks at
            // 0.28.
            return p < 0.5f ? 0.8f : -0.8f;
        case Wave::Triangle:
            return 4.0f * std::fabs(p - 0.5f) - 1.0f;
        case Wave::Saw:
            return 2.0f * p - 1.0f;
        case Wave::Noise:
            return noise.next();
    }
    return 0;
}

// The clamp comes before the conversion because a louder value would not fit: 1.2 would become
// 39320, past the 16-bit limit of 32767.
int16_t toPcm(float v) {
    return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}

// Tone whose frequency follows `freqAt(t)`.
template <class F>
AudioClip synthWith(std::string name, float seconds, Wave shape, const Envelope& env, float volume,
                    F freqAt) {
    AudioClip c;
    c.name = std::move(name);
    const size_t n = sampleCount(seconds);
    c.samples.resize(n);
    Noise noise{0x9e3779b9u};
    float phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        // Phase is accumulated instead of computed as frequency times t, so a changing frequency
        // bends the wave without jumps in it.
        phase += freqAt(t) / kRate;
        c.samples[i] = toPcm(waveAt(shape, phase, noise) * envelopeAt(env, t, seconds) * volume);
    }
    return c;
}

}  // namespace

// Twelve semitones double the frequency: 69 gives 440 Hz, 81 gives 880 Hz.
float midiToHz(int midi) { return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f); }

AudioClip synthTone(std::string name, float freq, float seconds, Wave shape, Envelope env,
                    float volume) {
    return synthWith(std::move(name), seconds, shape, env, volume, [freq](float) { return freq; });
}

AudioClip synthSweep(std::string name, float freqFrom, float freqTo, float seconds, Wave shape,
                     Envelope env, float volume) {
    // Both ends are raised to at least 1 Hz because the sweep divides by one and takes a power of
    // their ratio; the duration floor avoids a division by zero.
    const float a = std::max(freqFrom, 1.0f), b = std::max(freqTo, 1.0f);
    const float d = std::max(seconds, 1e-3f);
    // Equal times give equal frequency ratios: 520 to 1040 Hz over 0.12 s passes about 735 Hz at
    // 0.06 s, not the midpoint 780.
    return synthWith(std::move(name), seconds, shape, env, volume,
                     [a, b, d](float t) { return a * std::pow(b / a, std::min(t / d, 1.0f)); });
}

AudioClip synthNoise(std::string name, float seconds, float brightness, Envelope env, float volume,
                     uint32_t seed) {
    AudioClip c;
    c.name = std::move(name);
    const size_t n = sampleCount(seconds);
    c.samples.resize(n);
    // A zero seed would lock the generator, so it is replaced by 1; seeds 0 and 1 therefore give
    // the same noise.
    Noise noise{seed ? seed : 1u};
    const float b = clamp01(brightness);
    // Brightness 0 gives a = 0.02, heavy smoothing; 0.5 gives 0.265; 1 gives 1, where y simply
    // equals the raw noise.
    const float a = 0.02f + 0.98f * b * b;  // one-pole low-pass: lower is duller
    float y = 0;
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        y += a * (noise.next() - y);
        const float gain = 1.0f / std::sqrt(a);  // keep dull noise about as loud as bright
        c.samples[i] = toPcm(y * gain * 0.5f * envelopeAt(env, t, seconds) * volume);
    }
    return c;
}

AudioClip synthChord(std::string name, const std::vector<float>& freqs, float seconds, Wave shape,
                     Envelope env, float volume) {
    AudioClip c;
    c.name = std::move(name);
    const size_t n = sampleCount(seconds);
    c.samples.resize(n);
    // No frequencies give silence of the requested length, and returning here avoids dividing by
    // zero for the share below.
    if (freqs.empty()) return c;
    Noise noise{0x2545f491u};
    std::vector<float> phase(freqs.size(), 0.0f);
    // Equal shares keep the sum within -1..1 however many tones there are. Each tone has its own
    // running phase.
    const float each = 1.0f / static_cast<float>(freqs.size());
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        float v = 0;
        for (size_t k = 0; k < freqs.size(); ++k) {
            phase[k] += freqs[k] / kRate;
            v += waveAt(shape, phase[k], noise) * each;
        }
        c.samples[i] = toPcm(v * envelopeAt(env, t, seconds) * volume);
    }
    return c;
}

AudioClip synthPhrase(std::string name, const std::vector<Note>& notes, float bpm, Wave shape,
                      float volume) {
    AudioClip out;
    out.name = std::move(name);
    // At 120 bpm a beat is 0.5 s, so a half-beat note lasts 0.25 s. A tempo below 1 counts as 1.
    const float beat = 60.0f / std::max(bpm, 1.0f);
    const Envelope env{0.01f, 0.08f, 0.6f, 0.04f};
    for (const Note& n : notes) {
        const float seconds = std::max(0.0f, n.beats) * beat;
        // A rest is rendered as a tone at volume 0, so it fills as many samples as a note of the
        // same length and later notes stay on the beat.
        AudioClip part = n.midi < 0 ? synthTone("", 1, seconds, Wave::Sine, env, 0.0f)
                                    : synthTone("", midiToHz(n.midi), seconds, shape, env, volume);
        out.samples.insert(out.samples.end(), part.samples.begin(), part.samples.end());
    }
    return out;
}

AudioClip concatClips(AudioClip a, const AudioClip& b) {
    a.samples.insert(a.samples.end(), b.samples.begin(), b.samples.end());
    return a;
}

AudioClip mixClips(AudioClip a, const AudioClip& b, float offset) {
    const size_t start = sampleCount(offset);
    // Grows `a` when `b` would run past its end, padding with silence; a shorter `b` leaves the
    // length alone. A negative offset mixes from the start.
    if (a.samples.size() < start + b.samples.size()) a.samples.resize(start + b.samples.size(), 0);
    for (size_t i = 0; i < b.samples.size(); ++i) {
        // The sum is made in int so that it can be limited: 30000 + 10000 becomes 32767 instead of
        // wrapping to a negative sample.
        const int v = a.samples[start + i] + b.samples[i];
        a.samples[start + i] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
    }
    return a;
}

// Mixing and joining keep the name of the first clip, so the second part of each pair is left
// unnamed and the first must carry the library name.
void addStandardClips(Audio& audio) {
    const Envelope blip{0.002f, 0.03f, 0.5f, 0.03f};
    const Envelope hit{0.001f, 0.12f, 0.3f, 0.15f};
    const Envelope ring{0.002f, 0.3f, 0.35f, 0.4f};

    // A cheerful four-bar loop in C major: melody over a bass line, 120 beats per minute.
    const std::vector<Note> melody = {{72, 0.5f}, {76, 0.5f}, {79, 0.5f}, {76, 0.5f},
                                      {74, 0.5f}, {77, 0.5f}, {81, 0.5f}, {77, 0.5f},
                                      {76, 0.5f}, {79, 0.5f}, {84, 0.5f}, {79, 0.5f},
                                      {77, 0.5f}, {74, 0.5f}, {71, 0.5f}, {-1, 0.5f}};
    // Four notes of 2 beats last 8 beats, as do the sixteen half-beats of the melody. Both are 4 s
    // long, so neither line leaves a silent tail when the clip loops.
    const std::vector<Note> bass = {{48, 2}, {50, 2}, {52, 2}, {43, 2}};
    audio.addClip(mixClips(synthPhrase("music", melody, 120, Wave::Triangle, 0.3f),
                           synthPhrase("", bass, 120, Wave::Sine, 0.35f)));

    audio.addClip(synthTone("click", 1200, 0.06f, Wave::Square, blip, 0.35f));
    // The second tone enters at 0.1 s, before the 0.12 s sweep has ended, and brings the clip to
    // 0.2 s.
    audio.addClip(mixClips(synthSweep("good_item", 520, 1040, 0.12f, Wave::Sine, blip, 0.6f),
                           synthTone("", 1320, 0.1f, Wave::Sine, blip, 0.4f), 0.1f));
    audio.addClip(synthSweep("bad_item", 420, 180, 0.25f, Wave::Square, blip, 0.35f));
    audio.addClip(mixClips(synthNoise("glass_broken", 0.45f, 0.95f, hit, 0.7f, 7),
                           synthChord("", {2637, 3322, 4186}, 0.35f, Wave::Sine, ring, 0.3f)));
    audio.addClip(synthSweep("bounce", 160, 560, 0.28f, Wave::Sine, blip, 0.7f));
    audio.addClip(mixClips(synthNoise("hurdle", 0.3f, 0.15f, hit, 0.8f, 11),
                           synthSweep("", 140, 60, 0.3f, Wave::Sine, hit, 0.6f)));
    audio.addClip(concatClips(synthTone("coin", 988, 0.07f, Wave::Square, blip, 0.3f),
                              synthTone("", 1319, 0.18f, Wave::Square, blip, 0.3f)));
    audio.addClip(mixClips(synthNoise("bricks", 0.5f, 0.35f, hit, 0.8f, 23),
                           synthNoise("", 0.3f, 0.1f, hit, 0.7f, 29), 0.12f));
    audio.addClip(synthPhrase("complete", {{72, 0.25f}, {76, 0.25f}, {79, 0.25f}, {84, 1.0f}}, 160,
                              Wave::Square, 0.3f));
    audio.addClip(synthPhrase("fail", {{67, 0.5f}, {66, 0.5f}, {65, 0.5f}, {64, 1.5f}}, 140,
                              Wave::Saw, 0.3f));
    audio.addClip(
        mixClips(synthChord("steel_wall", {523, 1391, 2209, 3107}, 0.7f, Wave::Sine, ring, 0.6f),
                 synthNoise("", 0.15f, 0.7f, hit, 0.6f, 31)));
    audio.addClip(mixClips(
        synthPhrase("rewarded", {{79, 0.25f}, {83, 0.25f}, {86, 0.25f}}, 200, Wave::Triangle, 0.4f),
        synthChord("", {784, 988, 1175, 1568}, 0.6f, Wave::Triangle, ring, 0.4f), 0.22f));
    // Two tones 3 Hz apart swell and fade three times a second. Both fit whole cycles into the 1 s
    // clip and the envelope is flat, so the loop joins without a gap or a step; a fractional
    // frequency or a fade would be heard at each repeat.
    audio.addClip(mixClips(synthTone("scanner", 220, 1.0f, Wave::Sine, {0, 0, 1, 0}, 0.25f),
                           synthTone("", 223, 1.0f, Wave::Sine, {0, 0, 1, 0}, 0.25f)));
}

// ---- module --------------------------------------------------------------------------------
Audio::Audio(Engine& engine) : engine_(engine) {}
Audio::~Audio() = default;

// Replacing a name changes the map entry alone: sources that already hold the earlier clip keep it
// alive and go on using it.
AudioClipRef Audio::addClip(AudioClip clip) {
    auto ref = std::make_shared<const AudioClip>(std::move(clip));
    clips_[ref->name] = ref;
    return ref;
}

AudioClipRef Audio::clip(std::string_view name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

AudioClipRef Audio::resolve(const AudioClipRef& c) {
    // Having no samples is what marks a placeholder. Null is returned unchanged.
    if (!c || !c->samples.empty()) return c;
    if (AudioClipRef found = clip(c->name); found && !found->samples.empty()) return found;
    // missing_ limits the logging, not the lookup, so a clip added after a failed attempt is found
    // the next time.
    if (std::find(missing_.begin(), missing_.end(), c->name) == missing_.end()) {
        missing_.push_back(c->name);
        engine_.log().write("Audio: no audio clip \"" + c->name + "\" to play");
    }
    return nullptr;
}

std::vector<std::string> Audio::clipNames() const {
    std::vector<std::string> out;
    for (const auto& [name, c] : clips_) out.push_back(name);
    return out;
}

void Audio::queueStart(AudioSource& source) { pending_.emplace_back(&source); }

void Audio::afterLateUpdate(double) { flush(); }
void Audio::frameEnd() { flush(); }

void Audio::flush() {
    if (pending_.empty()) return;
    std::vector<Ref<AudioSource>> batch;
    // The list is taken before it is walked, so a start queued meanwhile waits for the next flush
    // instead of changing the vector being iterated. A source queued twice starts once, since
    // startVoice clears its queued_ flag.
    batch.swap(pending_);
    for (auto& s : batch)
        if (AudioSource* src = s.get()) src->startVoice();
}

void Audio::record(const std::string& source, const AudioClip& clip, float volume, bool loop,
                   bool oneShot) {
    // Four decimals keep trace lines readable (0.3, not 0.30000001192).
    const double v = std::round(static_cast<double>(volume) * 10000.0) / 10000.0;
    // Dropping the oldest entry first keeps the history at its limit. Entries hold the exact
    // volume; the rounded one goes to the trace.
    if (history_.size() >= kHistoryLimit) history_.pop_front();
    history_.push_back({engine_.time().time(), clip.name, volume, loop, oneShot, source});
    if (Trace* t = engine_.services().trace; t && t->enabled())
        t->emit("sound", {{"clip", clip.name}, {"volume", v}, {"loop", loop}, {"source", source}});
}

void Audio::recordVolume(const std::string& source, float volume) {
    const double v = std::round(static_cast<double>(volume) * 10000.0) / 10000.0;
    if (Trace* t = engine_.services().trace; t && t->enabled())
        t->emit("volume", {{"source", source}, {"volume", v}});
}

// ---- source --------------------------------------------------------------------------------
Audio* AudioSource::module() const { return engine().find<Audio>(); }

void AudioSource::Describe(FieldList<AudioSource>& f) {
    f.add("clip", &AudioSource::clip_)
        .add("volume", &AudioSource::volume_)
        .range(0, 1)
        .add("loop", &AudioSource::loop_)
        .add("playOnAwake", &AudioSource::playOnAwake_)
        .method("Play", &AudioSource::play)
        .method("Stop", &AudioSource::stop);
}

void AudioSource::setClip(AudioClipRef clip) {
    // Compares pointers, not names. play() swaps a placeholder for the library's clip, so
    // assigning that placeholder again counts as a change and stops the playback.
    if (clip == clip_) return;
    stop();
    clip_ = std::move(clip);
}

void AudioSource::setVolume(float v) {
    const float before = volume_;
    volume_ = clamp01(v);
    Audio* a = module();
    if (!a) return;
    const bool shotsSounding = engine().time().time() < oneShotsUntil_;
    if (AudioBackend* b = a->backend()) {
        // A start still waiting in the queue has no voice yet; startVoice reads volume_ when it
        // goes out.
        if (voice_ != 0) b->setLoopVolume(voice_, volume_);
        if (oneShotGroup_ != 0 && shotsSounding) b->setOneShotGroupVolume(oneShotGroup_, volume_);
    }
    // Compared after clamping, so setting 1.5 on a source already at 1 traces nothing, nor does a
    // change on a silent source.
    if (volume_ != before && (ownPlaying() || shotsSounding))
        a->recordVolume(object().name(), volume_);
}

void AudioSource::setLoop(bool loop) {
    if (loop_ == loop) return;
    loop_ = loop;
    // A voice already sent keeps its mode in the backend: restart it in the new mode.
    if (voice_ != 0 && voiceLoop_ != loop_ && ownPlaying()) {
        // stopVoice() rather than stop(), which would clear playing_. queued_ is raised by hand
        // because startVoice() refuses to run without it, and the start time moves because the
        // clip begins again.
        stopVoice();
        startedAt_ = engine().time().time();
        queued_ = true;
        startVoice();
    }
}

// Nothing clears playing_ when a clip runs out; the clock decides. A 0.5 s clip started at 10
// counts as playing until 10.5.
bool AudioSource::ownPlaying() const {
    if (!playing_ || !clip_) return false;
    if (loop_) return true;
    return engine().time().time() < startedAt_ + static_cast<double>(clip_->length());
}

void AudioSource::play() {
    if (!clip_ || !isActiveAndEnabled()) return;
    if (Audio* a = module()) {
        AudioClipRef c = a->resolve(clip_);
        if (!c) return;
        // The resolved clip replaces the placeholder, whose length is 0 and would make
        // ownPlaying() report a finished sound at once.
        clip_ = std::move(c);
    }
    // Must come before the flags are set, since stop() clears both. The earlier returns leave a
    // running playback untouched.
    stop();
    playing_ = true;
    queued_ = true;
    startedAt_ = engine().time().time();
    if (Audio* a = module()) a->queueStart(*this);
}

void AudioSource::startVoice() {
    // A stop() between play() and the flush clears the flags, so that start is neither heard nor
    // recorded.
    if (!queued_ || !playing_ || !clip_) return;
    queued_ = false;
    Audio* a = module();
    if (!a) return;
    // The number is taken even without a backend, so a non-zero voice_ means a start was sent out,
    // not that something is audible.
    voice_ = a->newVoice();
    voiceLoop_ = loop_;
    if (a->backend()) a->backend()->startLoop(voice_, *clip_, volume_, loop_);
    a->record(object().name(), *clip_, volume_, loop_, false);
}

void AudioSource::stop() {
    queued_ = false;
    playing_ = false;
    stopVoice();
}

void AudioSource::stopVoice() {
    if (voice_ == 0) return;
    if (Audio* a = module(); a && a->backend()) a->backend()->stopLoop(voice_);
    voice_ = 0;
}

void AudioSource::playOneShot(const AudioClipRef& requested, float volumeScale) {
    if (!requested || !isActiveAndEnabled()) return;
    Audio* a = module();
    const AudioClipRef clip = a ? a->resolve(requested) : requested;
    if (!clip) return;
    // This product is for the record. The backend gets volume and scale separately, so a later
    // setVolume can rescale the shot while it sounds.
    const float v = clamp01(volume_ * std::max(0.0f, volumeScale));
    const double now = engine().time().time();
    // Keeps the latest end: a 0.5 s shot at time 10 ends at 10.5, and a 0.06 s one at 10.2 must
    // not shorten that.
    oneShotsUntil_ = std::max(oneShotsUntil_, now + static_cast<double>(clip->length()));
    if (!a) return;
    // One group serves all of this source's shots. It comes from the same counter as voices, so
    // the two kinds of number never coincide.
    if (oneShotGroup_ == 0) oneShotGroup_ = a->newVoice();
    if (a->backend())
        a->backend()->playGroupedOneShot(oneShotGroup_, *clip, volume_,
                                         std::max(0.0f, volumeScale));
    a->record(object().name(), *clip, v, false, true);
}

bool AudioSource::isPlaying() const {
    if (object().isTemplate()) return false;
    return ownPlaying() || engine().time().time() < oneShotsUntil_;
}

float AudioSource::time() const {
    if (!ownPlaying()) return 0;
    const double t = engine().time().time() - startedAt_;
    const double len = clip_->length();
    // A 0.5 s loop started 1.3 s ago is at 0.3. The length test keeps fmod from dividing by zero
    // on a clip without samples.
    return static_cast<float>(loop_ && len > 0 ? std::fmod(t, len) : t);
}

void AudioSource::OnEnable() {
    // Runs on each enable, so a source switched off and on again starts from the beginning of its
    // clip.
    if (playOnAwake_ && clip_) play();
}

void AudioSource::OnDisable() {
    stop();
    // Makes isPlaying() false at once. No backend call is made for one-shots already sent.
    oneShotsUntil_ = -1;
}

void registerAudioTypes(TypeRegistry& registry) { registry.add<AudioSource>(); }

bool FieldTraits<AudioClipRef>::read(AudioClipRef& v, const Json& j, LoadContext& ctx,
                                     std::string&) {
    if (j.is_null()) {
        v.reset();
        return true;
    }
    if (!j.is_string()) return false;
    const std::string name = j.get<std::string>();
    // An empty name means no clip, the same as null, so it never becomes a placeholder that would
    // be logged as missing.
    if (name.empty()) {
        v.reset();
        return true;
    }
    Audio* audio = ctx.engine().find<Audio>();
    if (AudioClipRef known = audio ? audio->clip(name) : nullptr) {
        v = known;
        return true;
    }
    // Left without samples so that Audio::resolve recognises it and looks the name up at play
    // time. This path also covers an engine that has no Audio module yet.
    auto placeholder = std::make_shared<AudioClip>();
    placeholder->name = name;
    v = placeholder;
    return true;
}

}  // namespace eng
