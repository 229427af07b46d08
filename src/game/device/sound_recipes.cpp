// The recipes of the game's sounds. The build runs them once (bake_sounds_main.cpp) and
// compiles the samples into the game; the game itself never synthesises at start-up.
#include "game/device/sound_clips.h"

#include "platform/audio/audio.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace chonk {

using eng::AudioClip;
using eng::Envelope;
using eng::Note;
using eng::Wave;

namespace {

// Shared envelopes: kBlip shapes the short, light sounds, kHit the blows and breakages, kRing
// every chord below, so a change here alters several sounds at once.
const Envelope kBlip{0.002f, 0.03f, 0.5f, 0.03f};
const Envelope kHit{0.001f, 0.12f, 0.3f, 0.15f};
const Envelope kRing{0.002f, 0.3f, 0.35f, 0.4f};

// A bouncy eight-bar loop in G major at 132 beats per minute: lead over bass and off-beat chords.
AudioClip Music() {
    // Each note is a pitch number and a length in beats, with -1 as a rest. Lead, bass and hats
    // each add up to 16 beats, about 7.3 s (16 x 60 / 132); keep the sums equal when changing
    // notes, or one voice drops out before the loop comes round.
    const std::vector<Note> lead = {
        {67, 0.5f}, {71, 0.5f}, {74, 0.5f}, {71, 0.5f}, {72, 0.5f}, {76, 0.5f}, {79, 1.0f},
        {78, 0.5f}, {74, 0.5f}, {71, 0.5f}, {74, 0.5f}, {76, 1.0f}, {74, 1.0f}, {67, 0.5f},
        {71, 0.5f}, {74, 0.5f}, {79, 0.5f}, {81, 0.5f}, {79, 0.5f}, {76, 1.0f}, {74, 0.5f},
        {72, 0.5f}, {71, 0.5f}, {69, 0.5f}, {67, 1.5f}, {-1, 0.5f}};
    const std::vector<Note> bass = {{43, 1}, {50, 1}, {48, 1}, {52, 1}, {50, 1},
                                    {45, 1}, {50, 1}, {47, 1}, {43, 1}, {50, 1},
                                    {48, 1}, {45, 1}, {50, 1}, {45, 1}, {43, 2}};
    std::vector<Note> hats;
    // Even steps rest and odd ones sound, so the hits fall at beats 0.5, 1.5 and so on up to 15.5.
    for (int i = 0; i < 32; ++i) hats.push_back({i % 2 ? 91 : -1, 0.5f});
    AudioClip music = eng::synthPhrase("BG", lead, 132, Wave::Triangle, 0.28f);
    music = eng::mixClips(std::move(music), eng::synthPhrase("", bass, 132, Wave::Sine, 0.32f));
    music = eng::mixClips(std::move(music), eng::synthPhrase("", hats, 132, Wave::Square, 0.04f));
    return music;
}

struct ClipMaker {
    const char* name;
    std::function<AudioClip()> make;
};

// One entry for each SoundType slot, under the name SoundTypeName gives it, plus "Scanner", which
// is no slot and so reaches the manager only if a table row lists it as a clip. The recipes are
// stored as functions, so building this list synthesises nothing.
std::vector<ClipMaker> Makers() {
    return {
        {"BG", Music},
        {"BtnClick",
         [] {
             return eng::mixClips(
                 eng::synthTone("BtnClick", 1400, 0.05f, Wave::Square, kBlip, 0.3f),
                 eng::synthNoise("", 0.02f, 0.9f, kBlip, 0.25f, 3));
         }},
        {"GoodItem",
         [] {
             // The sweep climbs an octave in 0.12 s, and the higher tone enters at 0.09 s to
             // overlap its end.
             return eng::mixClips(
                 eng::synthSweep("GoodItem", 500, 1000, 0.12f, Wave::Sine, kBlip, 0.6f),
                 eng::synthTone("", 1500, 0.1f, Wave::Triangle, kBlip, 0.35f), 0.09f);
         }},
        {"BadItem",
         [] { return eng::synthSweep("BadItem", 440, 160, 0.3f, Wave::Square, kBlip, 0.3f); }},
        {"GlassBroken",
         [] {
             return eng::mixClips(
                 eng::synthNoise("GlassBroken", 0.5f, 0.95f, kHit, 0.7f, 7),
                 eng::synthChord("", {2794, 3520, 4435}, 0.4f, Wave::Sine, kRing, 0.3f), 0.02f);
         }},
        {"Bounce",
         [] { return eng::synthSweep("Bounce", 140, 620, 0.3f, Wave::Sine, kBlip, 0.7f); }},
        {"Hurdle",
         [] {
             return eng::mixClips(eng::synthNoise("Hurdle", 0.3f, 0.12f, kHit, 0.8f, 11),
                                  eng::synthSweep("", 150, 55, 0.35f, Wave::Sine, kHit, 0.6f));
         }},
        {"CoinCollect",
         [] {
             // Joined rather than mixed: the second note, a fifth higher (1568 / 1047 is about
             // 1.5), starts when the first ends.
             return eng::concatClips(
                 eng::synthTone("CoinCollect", 1047, 0.06f, Wave::Square, kBlip, 0.28f),
                 eng::synthTone("", 1568, 0.16f, Wave::Square, kBlip, 0.28f));
         }},
        {"Bricks",
         [] {
             // The three bursts start at 0, 0.1 and 0.22 s and last 0.45, 0.3 and 0.2 s, so the
             // later two end within the first.
             AudioClip c = eng::synthNoise("Bricks", 0.45f, 0.3f, kHit, 0.8f, 23);
             c = eng::mixClips(std::move(c), eng::synthNoise("", 0.3f, 0.08f, kHit, 0.7f, 29),
                               0.1f);
             return eng::mixClips(std::move(c), eng::synthNoise("", 0.2f, 0.5f, kHit, 0.5f, 37),
                                  0.22f);
         }},
        {"Complete",
         [] {
             // The first three notes take 0.75 beats, 0.3 s at 150 beats per minute, so the chord
             // mixed in at 0.3 s lands on the long last note. A new tempo or note length needs a
             // new offset.
             AudioClip c =
                 eng::synthPhrase("Complete", {{72, 0.25f}, {76, 0.25f}, {79, 0.25f}, {84, 1.25f}},
                                  150, Wave::Square, 0.28f);
             return eng::mixClips(
                 std::move(c),
                 eng::synthChord("", {523, 659, 784, 1047}, 0.9f, Wave::Triangle, kRing, 0.3f),
                 0.3f);
         }},
        {"Fail",
         [] {
             return eng::synthPhrase("Fail", {{67, 0.5f}, {66, 0.5f}, {65, 0.5f}, {62, 1.5f}}, 130,
                                     Wave::Saw, 0.28f);
         }},
        {"SteelWall",
         [] {
             // The upper tones are not whole multiples of 466 Hz (1245 / 466 is about 2.67), which
             // gives the ring its metallic colour.
             return eng::mixClips(eng::synthChord("SteelWall", {466, 1245, 2093, 2960}, 0.8f,
                                                  Wave::Sine, kRing, 0.6f),
                                  eng::synthNoise("", 0.15f, 0.75f, kHit, 0.6f, 31));
         }},
        {"Rewarded",
         [] {
             AudioClip c = eng::synthPhrase("Rewarded", {{79, 0.25f}, {83, 0.25f}, {86, 0.25f}},
                                            210, Wave::Triangle, 0.4f);
             return eng::mixClips(
                 std::move(c),
                 eng::synthChord("", {784, 988, 1175, 1568}, 0.6f, Wave::Triangle, kRing, 0.35f),
                 0.2f);
         }},
        // A card swished into the hand or off it.
        {"CardPick",
         [] {
             return eng::mixClips(
                 eng::synthSweep("CardPick", 700, 1800, 0.12f, Wave::Triangle, kBlip, 0.45f),
                 eng::synthNoise("", 0.08f, 0.85f, kBlip, 0.2f, 41));
         }},
        // A body blow: a low thump under a slap.
        {"Hit",
         [] {
             return eng::mixClips(eng::synthSweep("Hit", 180, 60, 0.22f, Wave::Sine, kHit, 0.8f),
                                  eng::synthNoise("", 0.1f, 0.6f, kHit, 0.55f, 43));
         }},
        // The ring's bell, rung twice at the end of the bout.
        {"BoutBell",
         [] {
             AudioClip bell =
                 eng::synthChord("BoutBell", {1318, 2637, 3520}, 0.5f, Wave::Sine, kRing, 0.4f);
             // The second stroke starts at 0.35 s, while the first, 0.5 s long, is still sounding;
             // joining the clips would lose that overlap.
             return eng::mixClips(
                 std::move(bell),
                 eng::synthChord("", {1318, 2637, 3520}, 0.7f, Wave::Sine, kRing, 0.4f), 0.35f);
         }},
        {"Scanner",
         [] {
             // The two tones drift in and out of step 4 times a second (224 - 220), heard as a
             // throb. One second holds whole cycles of both, so the clip's end meets its start
             // when looped.
             return eng::mixClips(
                 eng::synthTone("Scanner", 220, 1.0f, Wave::Sine, {0, 0, 1, 0}, 0.25f),
                 eng::synthTone("", 224, 1.0f, Wave::Sine, {0, 0, 1, 0}, 0.25f));
         }},
    };
}

}  // namespace

std::vector<eng::AudioClip> SynthesizeSoundClips() {
    std::vector<eng::AudioClip> clips;
    for (const ClipMaker& m : Makers()) {
        clips.push_back(m.make());
        // The table's name has the last word, whatever mixing or joining left there, because clips
        // are looked up by it.
        clips.back().name = m.name;
    }
    return clips;
}

}  // namespace chonk
