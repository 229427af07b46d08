// Sound effects and music: the one place that plays sound.
//
// The manager owns three audio sources (overlapping one-shots, looping music, a further looping
// source) and the designer's sound table, which maps each SoundType slot to one or more clips;
// every other component asks for a sound by its slot. It lives on an object of the splash scene
// that survives scene loads; a manager brought by a later load destroys its own object.
//
// Callers outside this file use the static helpers SoundManager::Shot / Music with their engine,
// which do nothing while the run has no manager registered (a game scene started on its own has
// no splash scene before it).
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/fields.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace chonk {

enum class SoundType : int32_t {
    BG = 0,
    BtnClick = 1,
    GoodItem = 2,
    BadItem = 3,
    GlassBroken = 4,
    Bounce = 5,
    Hurdle = 6,
    CoinCollect = 7,
    Bricks = 8,
    Complete = 9,
    Fail = 10,
    SteelWall = 11,
    Rewarded = 12,
    // The bout's own sounds: a card taken or played, a blow landing, the bell at its end.
    CardPick = 13,
    Hit = 14,
    BoutBell = 15,
};
constexpr int kSoundTypeCount = 16;
// "BG", "BtnClick", ... by value; "" when out of range.
const char* SoundTypeName(SoundType type);

// One row of the sound table. Data: {"Type": "GoodItem" (or 2), "clip": ["GoodItem", ...],
// "canSound": true}.
struct SoundClass {
    SoundType Type = SoundType::BG;
    std::vector<eng::AudioClipRef> clip;  // candidates; one is picked at random on every play
    bool canSound = true;                 // set again 0.1 s after each one-shot; not consulted

    static void Describe(eng::RecordFields<SoundClass>& f);
};

class SoundManager : public eng::Component {
    ENG_COMPONENT(SoundManager)
  public:
    std::vector<SoundClass> soundData;  // designer order; the first row of a slot wins
    eng::Ref<eng::AudioSource> OneShotSound;
    eng::Ref<eng::AudioSource> BgSound;
    eng::Ref<eng::AudioSource> ScannerSound;

    // Registration with the run at creation (Awake): the first manager becomes
    // GameRun::soundManager (the manager's Instance) and survives scene loads; later copies
    // destroy themselves.
    void getInstance();
    // One effect, overlapping whatever sounds already. `vol` is accepted but the loudness is
    // the volume of OneShotSound (the sound setting).
    void PlayOnShot(SoundType type, float vol);
    // (Re)starts the looping music from its beginning at volume `vol` (at 0 while the saved
    // sound setting is off, so music never comes back on its own).
    void PlayBG(SoundType type, float vol);
    void StopBG();
    // (Re)starts a looping sound on ScannerSound.
    void PlayScannerSound(SoundType type, float vol);
    // The saved sound setting ("SoundVolume", on only when exactly 1) applied to every source:
    // each one's volume becomes 1.0 when on and 0.0 when off, at once, also for the sounds
    // already playing. Run when the manager registers (so the saved setting holds from the
    // start, whether or not the settings panel is ever opened) and by the settings panel.
    void ApplySoundSetting();
    bool SoundOn() const;
    // Runs `Callback` once after `t` seconds of game time, on the manager's surviving object.
    void Delay(std::function<void()> Callback, float t);

    // The run's registered manager's PlayOnShot / PlayBG; nothing without one.
    static void Shot(eng::Engine& e, SoundType type, float vol = 1.0f);
    static void Music(eng::Engine& e, SoundType type, float vol);

    void Awake() override;
    static void Describe(eng::FieldList<SoundManager>& f);

  private:
    // The first row serving `type`, or -1.
    int FindRow(SoundType type) const;
    eng::AudioClipRef PickClip(int row);
    void PlayLooping(eng::AudioSource* source, SoundType type, float vol);
    // Fills the clip library and swaps the table's clip names for the library's clips.
    void ResolveClips();
    bool duplicate_ = false;
};

}  // namespace chonk
