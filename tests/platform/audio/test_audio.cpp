/*
 * Drives the audio module on a simulated clock with no sound device: a backend that writes down
 * its calls stands in for the output, and the service set's trace keeps every sound start as a
 * JSON line. Tests ask a source to play, step the engine by frames, then compare what the source
 * reports with what reached the backend and the trace. Looped or single voices are requested first
 * and sent out on the next frame, so most checks need a frame in between, while stops and volume
 * changes are expected at once. Further tests cover the synthesised clips, clip names read from
 * prefab files, the bounded history and one-shot groups.
 */
#include "scratch_dir.h"
#include "platform/audio/audio.h"
#include "platform/core/data.h"
#include "platform/core/engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

using namespace eng;

namespace {

// Keeps one entry per backend call in order of arrival, so a test can check the sequence as well
// as the content. Fields that a call doesn't carry are stored as 0, empty or false; a one-shot,
// for example, has voice 0.
struct RecordingBackend : AudioBackend {
    struct Call {
        std::string what;
        VoiceId voice = 0;
        std::string clip;
        float volume = 0;
        bool loop = false;
    };
    std::vector<Call> calls;
    void playOneShot(const AudioClip& c, float v) override {
        calls.push_back({"oneShot", 0, c.name, v, false});
    }
    void startLoop(VoiceId id, const AudioClip& c, float v, bool loop) override {
        calls.push_back({"start", id, c.name, v, loop});
    }
    void stopLoop(VoiceId id) override { calls.push_back({"stop", id, "", 0, false}); }
    void setLoopVolume(VoiceId id, float v) override {
        calls.push_back({"volume", id, "", v, false});
    }
};

class AudioTest : public ::testing::Test {
  protected:
    // Services are wired before the clips are added and before any source exists, so the trace
    // records from the first start. The engine must be built before audio, which is a reference to
    // the module installed in it.
    AudioTest() : engine(services.view()), audio(engine.install<Audio>()) {
        services.trace.setRecording(true);
        // Trace times come from the engine's own clock, which moves only with frame(), so a start
        // after one 0.05 s frame is stamped exactly 0.05.
        services.trace.setClock([this] { return engine.time().time(); });
        audio.setBackend(&backend);
        beep = audio.addClip(synthTone("beep", 880, 0.25f));
        boom = audio.addClip(synthNoise("boom", 0.5f));
        music = audio.addClip(synthTone("music", 220, 1.0f));
    }
    // Play-on-awake is turned off before the first frame, so that a source sounds only when its
    // test asks for it.
    AudioSource& source(const char* name) {
        Object& o = engine.createObject(name);
        auto& s = o.addComponent<AudioSource>();
        s.setPlayOnAwake(false);
        return s;
    }
    void run(double seconds, double step = 0.05) {
        // The small tolerance absorbs the rounding of repeated additions: run(0.3) takes six steps
        // of 0.05 and not a seventh when the sum ends just under 0.3.
        for (double t = 0; t < seconds - 1e-9; t += step) engine.frame(step);
    }
    std::vector<nlohmann::ordered_json> sounds() const { return services.trace.ofKind("sound"); }

    RecordingBackend backend;  // outlives the engine, whose sources stop their voices
    ServiceSet services;
    // Members are built in declaration order and destroyed in reverse: services has to come before
    // the engine that takes its view, and audio after the engine that owns it.
    Engine engine;
    Audio& audio;
    AudioClipRef beep, boom, music;
};

TEST_F(AudioTest, OneShotsOverlapAndCountAsPlayingForTheLongestClip) {
    AudioSource& fx = source("SoundManager");
    fx.setVolume(0.8f);
    engine.frame(0.05);
    fx.playOneShot(beep, 1.0f);
    fx.playOneShot(boom, 0.5f);  // the same frame: both sound

    // One-shots are traced by the call itself; no frame has passed since the two requests.
    const auto lines = sounds();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(
        lines[0].dump(),
        R"({"t":0.05,"kind":"sound","clip":"beep","volume":0.8,"loop":false,"source":"SoundManager"})");
    EXPECT_EQ(lines[1]["clip"], "boom");
    // The source's volume times the scale of the shot: 0.8 * 0.5 = 0.4.
    EXPECT_DOUBLE_EQ(lines[1]["volume"].get<double>(), 0.4);
    ASSERT_EQ(backend.calls.size(), 2u);
    EXPECT_EQ(backend.calls[1].what, "oneShot");

    EXPECT_TRUE(fx.isPlaying());
    run(0.3);  // beep (0.25 s) is over, boom (0.5 s) is not
    EXPECT_TRUE(fx.isPlaying());
    // Together with the 0.3 s before, 0.55 s have passed, which is past the end of boom as well.
    run(0.25);
    EXPECT_FALSE(fx.isPlaying());
}

TEST_F(AudioTest, LoopingSourcePlaysUntilStoppedAndOnceSourceForItsLength) {
    AudioSource& bg = source("Bg");
    bg.setClip(music);
    bg.setLoop(true);
    bg.play();
    // Five times the length of the one-second clip, so only looping can keep it playing.
    run(5.0);
    EXPECT_TRUE(bg.isPlaying());
    bg.stop();
    EXPECT_FALSE(bg.isPlaying());

    AudioSource& once = source("Once");
    once.setClip(beep);
    once.play();
    // 0.2 s is short of beep's 0.25 s and the next 0.1 s passes it, so the source must end without
    // a stop() and its position must return to 0.
    run(0.2);
    EXPECT_TRUE(once.isPlaying());
    run(0.1);
    EXPECT_FALSE(once.isPlaying());
    EXPECT_FLOAT_EQ(once.time(), 0.0f);
}

TEST_F(AudioTest, StartsGoOutOnceWithTheSettingsOfTheFrame) {
    // The music pattern: assign, set volume, play, then turn looping on — one start, looping.
    AudioSource& bg = source("Bg");
    bg.setClip(music);
    bg.setVolume(0.5f);
    bg.play();
    bg.setLoop(true);
    // The start is held back until this frame. Sending it from play() would have reported a voice
    // that doesn't loop.
    engine.frame(0.05);
    auto lines = sounds();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["loop"], true);
    EXPECT_DOUBLE_EQ(lines[0]["volume"].get<double>(), 0.5);
    ASSERT_EQ(backend.calls.size(), 1u);
    EXPECT_EQ(backend.calls[0].what, "start");
    EXPECT_TRUE(backend.calls[0].loop);
    // Kept to show below that the restart stops this very voice and takes a new id for the next
    // one.
    const VoiceId first = backend.calls[0].voice;

    // Playing again restarts from the beginning: the old voice stops, a new one starts.
    run(0.5);
    bg.play();
    engine.frame(0.05);
    ASSERT_EQ(sounds().size(), 2u);
    // The first start plus the stop and start of the restart. The stop must come before the new
    // start, or both voices would sound together.
    ASSERT_EQ(backend.calls.size(), 3u);
    EXPECT_EQ(backend.calls[1].what, "stop");
    EXPECT_EQ(backend.calls[1].voice, first);
    EXPECT_EQ(backend.calls[2].what, "start");
    EXPECT_NE(backend.calls[2].voice, first);

    // No frame follows: a volume change on a sounding voice reaches the backend immediately,
    // addressed to the current voice and not to the stopped one.
    bg.setVolume(0.0f);
    EXPECT_EQ(backend.calls.back().what, "volume");
    EXPECT_EQ(backend.calls.back().voice, backend.calls[2].voice);

    // A play and a stop in the same frame send nothing.
    AudioSource& other = source("Other");
    other.setClip(beep);
    other.play();
    other.stop();
    engine.frame(0.05);
    // Still the two starts of bg; the request of the other source was withdrawn before a frame
    // could send it.
    EXPECT_EQ(sounds().size(), 2u);
}

TEST_F(AudioTest, SwitchedOffSourcesAreSilentAndStopTheirVoice) {
    AudioSource& bg = source("Bg");
    bg.setClip(music);
    bg.setLoop(true);
    bg.play();
    engine.frame(0.05);
    // Disabling ends the voice right away. Checking before the next frame proves that it doesn't
    // wait for one.
    bg.setEnabled(false);
    EXPECT_FALSE(bg.isPlaying());
    EXPECT_EQ(backend.calls.back().what, "stop");

    // Both kinds of request are dropped while the source is off, not queued: the trace stays at
    // the one start from before, even after a frame.
    bg.playOneShot(beep);
    bg.play();
    engine.frame(0.05);
    EXPECT_EQ(sounds().size(), 1u);
    EXPECT_FALSE(bg.isPlaying());

    // Back on with play-on-awake: it starts by itself.
    bg.setPlayOnAwake(true);
    bg.setEnabled(true);
    engine.frame(0.05);
    EXPECT_EQ(sounds().size(), 2u);
    EXPECT_TRUE(bg.isPlaying());
}

TEST(AudioSynth, ClipsHaveTheirPitchAndLength) {
    // One second gives 44100 samples, and a 440 Hz sine changes sign twice per cycle, hence about
    // 880 crossings. Half amplitude puts the peak near 0.5 * 32768 = 16384; the tolerances leave
    // room for the ends of the clip and for rounding.
    const AudioClip tone = synthTone("a", 440, 1.0f, Wave::Sine, {0, 0, 1, 0}, 0.5f);
    EXPECT_EQ(tone.samples.size(), 44100u);
    EXPECT_FLOAT_EQ(tone.length(), 1.0f);
    int crossings = 0;
    for (size_t i = 1; i < tone.samples.size(); ++i)
        if ((tone.samples[i - 1] < 0) != (tone.samples[i] < 0)) ++crossings;
    EXPECT_NEAR(crossings, 880, 4);
    int peak = 0;
    for (int16_t s : tone.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_NEAR(peak, 16384, 200);

    // The second number of each entry is its length in beats: 1 + 1 + 2 = 4 beats of 0.5 s make 2
    // s, so the entry with -1 takes up time too.
    const AudioClip phrase = synthPhrase("p", {{60, 1}, {-1, 1}, {64, 2}}, 120);
    EXPECT_NEAR(phrase.length(), 2.0f, 1e-3f);  // four beats at 120 per minute
    // The second clip begins 0.5 s in and lasts 0.3 s, so the mix ends at 0.8 s although the first
    // clip is over at 0.2 s.
    const AudioClip mixed = mixClips(synthTone("m", 300, 0.2f), synthTone("", 500, 0.3f), 0.5f);
    EXPECT_NEAR(mixed.length(), 0.8f, 1e-3f);
    // Equal arguments must give equal samples, so the noise may not depend on earlier calls or on
    // global random state.
    EXPECT_EQ(synthNoise("n", 0.1f, 0.5f, {}, 0.6f, 3).samples,
              synthNoise("n", 0.1f, 0.5f, {}, 0.6f, 3).samples);
}

TEST(AudioSynth, StandardClipsAreAllThereAndAllDifferent) {
    ServiceSet services;
    Engine engine(services.view());
    Audio& audio = engine.install<Audio>();
    addStandardClips(audio);
    const char* names[] = {"music",  "click",      "good_item", "bad_item", "glass_broken",
                           "bounce", "hurdle",     "coin",      "bricks",   "complete",
                           "fail",   "steel_wall", "rewarded",  "scanner"};
    // Keyed by the samples themselves: two names that share one sound collapse into one entry and
    // make the final count fall short.
    std::set<std::vector<int16_t>> distinct;
    for (const char* n : names) {
        AudioClipRef c = audio.clip(n);
        // Has to be an ASSERT, since the next lines dereference the clip.
        ASSERT_TRUE(c) << n;
        EXPECT_GT(c->length(), 0.04f) << n;
        EXPECT_LT(c->length(), 10.0f) << n;
        distinct.insert(c->samples);
    }
    EXPECT_EQ(distinct.size(), std::size(names));
}

TEST(AudioData, ClipFieldsResolveByNameAndLateClipsWhenPlayed) {
    const testutil::ScratchDir scratch("chonk-audio-data");
    const std::filesystem::path& dir = scratch.path();
    std::filesystem::create_directories(dir / "prefabs");
    std::ofstream(dir / "prefabs/speaker.json")
        << R"({"name": "Speaker", "components": [{"type": "AudioSource", "clip": "coin", "volume": 0.5, "loop": true, "playOnAwake": false}]})";
    std::ofstream(dir / "prefabs/late.json")
        << R"({"name": "Late", "components": [{"type": "AudioSource", "clip": "late_clip", "playOnAwake": false}]})";
    std::ofstream(dir / "prefabs/bad.json")
        << R"({"name": "Bad", "components": [{"type": "AudioSource", "clip": 5}]})";
    ServiceSet services;
    services.trace.setRecording(true);
    Engine engine(services.view());
    // The loader must know the component type before it reads a prefab that names it.
    registerAudioTypes(TypeRegistry::global());
    Audio& audio = engine.install<Audio>();
    // Added before any prefab is read, so that "coin" resolves at load time while "late_clip"
    // doesn't.
    addStandardClips(audio);
    Assets& assets = engine.install<Assets>(dir);

    std::string err;
    Object* prefab = assets.prefab("prefabs/speaker", &err);
    ASSERT_TRUE(prefab) << err;
    auto* src = prefab->getComponent<AudioSource>();
    ASSERT_TRUE(src);
    EXPECT_EQ(src->clip(), audio.clip("coin"));
    EXPECT_FLOAT_EQ(src->volume(), 0.5f);
    EXPECT_TRUE(src->loop());
    src->play();
    EXPECT_FALSE(src->isPlaying());  // templates never play

    // A clip the game adds after the data was read is found when played; before, the play
    // is skipped and told once in the log.
    Object* latePrefab = assets.prefab("prefabs/late", &err);
    ASSERT_TRUE(latePrefab) << err;
    auto& late = *engine.instantiate(*latePrefab).getComponent<AudioSource>();
    // Two requests for the same missing clip, one per way of playing. The log may mention it once
    // only, so the second must see that it was already reported.
    late.play();
    late.playOneShot(late.clip());
    engine.frame(0.05);
    EXPECT_FALSE(late.isPlaying());
    EXPECT_TRUE(services.trace.ofKind("sound").empty());
    int told = 0;
    for (const std::string& l : services.log.lines)
        told += l.find("\"late_clip\"") != std::string::npos;
    EXPECT_EQ(told, 1);
    // The source isn't touched or reloaded; its next play() looks the name up again and finds the
    // clip, after which clip() returns the real one.
    audio.addClip(synthTone("late_clip", 330, 0.5f));
    late.play();
    engine.frame(0.05);
    EXPECT_TRUE(late.isPlaying());
    EXPECT_EQ(late.clip(), audio.clip("late_clip"));
    ASSERT_EQ(services.trace.ofKind("sound").size(), 1u);

    // A number isn't a clip name, so the whole prefab is refused, and the message must give both
    // the field and the kind of value expected.
    EXPECT_EQ(assets.prefab("prefabs/bad", &err), nullptr);
    EXPECT_NE(err.find("clip"), std::string::npos) << err;
    EXPECT_NE(err.find("audio clip"), std::string::npos) << err;
}

}  // namespace

TEST_F(AudioTest, TheHistoryKeepsTheLatestStartsOnly) {
    AudioSource& s = source("Speaker");
    // Goes several times past the limit and ends off a multiple of it, so a history that is cut or
    // wrapped wrongly can't match by chance.
    const size_t played = Audio::kHistoryLimit * 3 + 7;
    double lastAt = 0;
    for (size_t i = 0; i < played; ++i) {
        lastAt = engine.time().time();
        // Odd rounds play beep and even ones boom, so the name of the last entry shows whether it
        // is really the last start.
        s.playOneShot(i % 2 ? beep : boom);
        engine.frame(0.01);
    }
    ASSERT_EQ(audio.history().size(), Audio::kHistoryLimit) << "a long session does not grow it";
    EXPECT_EQ(audio.history().back().clip, (played - 1) % 2 ? "beep" : "boom");
    EXPECT_DOUBLE_EQ(audio.history().back().time, lastAt) << "the newest is last";
    // One start per 0.01 s frame: N kept entries span N - 1 gaps, which shows that the kept ones
    // are consecutive and the newest.
    EXPECT_NEAR(audio.history().back().time - audio.history().front().time,
                0.01 * static_cast<double>(Audio::kHistoryLimit - 1), 1e-6);
    EXPECT_EQ(sounds().size(), played) << "the trace still has every start";
}

namespace {

// A backend that keeps one-shots by group, as the window's mixer does.
struct GroupedBackend : RecordingBackend {
    // The scale is stored apart from the resulting volume, because a later group change has to be
    // multiplied by it again.
    struct Shot {
        VoiceId group;
        float scale;
        float volume;
    };
    std::vector<Shot> shots;
    void playGroupedOneShot(VoiceId group, const AudioClip& c, float v, float scale) override {
        // The explicit base call also logs the shot in `calls`, with the source volume and the
        // scale already multiplied.
        RecordingBackend::playOneShot(c, v * scale);
        shots.push_back({group, scale, v * scale});
    }
    // Recomputes from the scale and not from the current volume; otherwise a shot once turned down
    // to 0 could never come back.
    void setOneShotGroupVolume(VoiceId group, float v) override {
        for (Shot& s : shots)
            if (s.group == group) s.volume = v * s.scale;
    }
};

}  // namespace

TEST(AudioGroups, TurningASourceDownReachesTheOneShotsStillSounding) {
    GroupedBackend backend;
    ServiceSet services;
    services.trace.setRecording(true);
    Engine engine(services.view());
    Audio& audio = engine.install<Audio>();
    audio.setBackend(&backend);
    AudioClipRef longClip = audio.addClip(synthTone("long", 440, 1.0f));
    auto source = [&](const char* name) -> AudioSource& {
        auto& s = engine.createObject(name).addComponent<AudioSource>();
        s.setPlayOnAwake(false);
        return s;
    };
    AudioSource& fx = source("Fx");
    AudioSource& other = source("Other");
    engine.frame(0.05);
    fx.playOneShot(longClip, 0.5f);
    other.playOneShot(longClip, 1.0f);
    engine.frame(0.05);
    // ASSERT, because the checks that follow index both shots.
    ASSERT_EQ(backend.shots.size(), 2u);
    EXPECT_NE(backend.shots[0].group, backend.shots[1].group) << "one group per source";
    fx.setVolume(0);  // while its shot still sounds
    EXPECT_FLOAT_EQ(backend.shots[0].volume, 0.0f);
    EXPECT_FLOAT_EQ(backend.shots[1].volume, 1.0f) << "other sources keep theirs";
    // From silence back to 0.8 * 0.5 = 0.4, while the same one-second shot is still sounding.
    fx.setVolume(0.8f);
    EXPECT_FLOAT_EQ(backend.shots[0].volume, 0.4f) << "the shot's own scale stays";
    const auto volumes = services.trace.ofKind("volume");
    // One line for each of the two changes, 0 and then 0.8, both made while a shot was sounding.
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0]["source"], "Fx");
    EXPECT_EQ(volumes[0]["volume"], 0.0);

    // Once the shots have ended a volume change is not traced (nothing sounds).
    for (int i = 0; i < 30; ++i) engine.frame(0.05);
    // The 30 frames add 1.5 s, longer than the one-second clip, so no shot is left to adjust.
    fx.setVolume(0.1f);
    EXPECT_EQ(services.trace.ofKind("volume").size(), 2u);
    engine.destroyImmediate(fx.object());
    engine.destroyImmediate(other.object());
}
