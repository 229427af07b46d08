/*
 * Plays the game's effects and loops from a table that maps sound slots to clips. Loading a row
 * only makes placeholder clips that carry a name; when the first manager wakes, it fills the audio
 * library, swaps the placeholders for the library's clips and sets the sources' volumes. A request
 * then finds the slot's row, draws one of its clips and hands it to the one-shot source or a
 * looping one. A slot without a row, or a source that is not set, makes no sound and raises no
 * error.
 */
#include "game/device/sound_manager.h"

#include "game/device/sound_clips.h"
#include "game/state/game_data.h"
#include "game/game_run.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/base/random.h"

namespace chonk {

namespace {
// Indexed by the enum's value, so the order must match SoundType. The loader compares table data
// with these same spellings, so renaming one breaks data that uses it.
const char* const kSoundTypeNames[kSoundTypeCount] = {
    "BG",       "BtnClick",    "GoodItem", "BadItem",  "GlassBroken", "Bounce",
    "Hurdle",   "CoinCollect", "Bricks",   "Complete", "Fail",        "SteelWall",
    "Rewarded", "CardPick",    "Hit",      "BoutBell"};
}

const char* SoundTypeName(SoundType type) {
    const int i = static_cast<int>(type);
    return i >= 0 && i < kSoundTypeCount ? kSoundTypeNames[i] : "";
}

void SoundManager::Describe(eng::FieldList<SoundManager>& f) {
    f.add("soundData", &SoundManager::soundData)
        .add("OneShotSound", &SoundManager::OneShotSound)
        .add("BgSound", &SoundManager::BgSound)
        .add("ScannerSound", &SoundManager::ScannerSound);
}

// Registration comes first because it decides duplicate_: a later copy must leave before it
// touches the library or its sources.
void SoundManager::Awake() {
    getInstance();
    if (duplicate_) return;
    ResolveClips();
    ApplySoundSetting();
}

bool SoundManager::SoundOn() const { return GameData::SoundVolume(engine()) == 1; }

// Replaces whatever volume a loop was started with: music begun at 0.4 goes to 1.0 when this runs
// with the setting on.
void SoundManager::ApplySoundSetting() {
    const float v = SoundOn() ? 1.0f : 0.0f;
    for (const auto& source : {BgSound, OneShotSound, ScannerSound})
        if (eng::AudioSource* s = source.get()) s->setVolume(v);
}

// The local is a reference into the run's state, so assigning it is what publishes this manager. A
// second call on the registered manager is not taken for a duplicate.
void SoundManager::getInstance() {
    eng::Ref<SoundManager>& registered = GameRun::of(engine()).soundManager;
    if (registered && registered.get() != this) {
        duplicate_ = true;
        engine().destroy(object());
        return;
    }
    registered = this;
    engine().dontDestroyOnLoad(object());
}

void SoundManager::ResolveClips() {
    eng::Audio* audio = engine().find<eng::Audio>();
    if (!audio) return;
    // Must precede the lookups below, which would otherwise miss the baked clips. A name still not
    // found is logged and keeps its placeholder.
    AddSoundClips(*audio);
    for (SoundClass& row : soundData)
        for (eng::AudioClipRef& c : row.clip) {
            if (!c) continue;
            if (eng::AudioClipRef found = audio->clip(c->name))
                c = found;
            else
                log().write("SoundManager: no audio clip \"" + c->name + "\" for slot " +
                            SoundTypeName(row.Type));
        }
}

int SoundManager::FindRow(SoundType type) const {
    for (size_t i = 0; i < soundData.size(); ++i)
        if (soundData[i].Type == type) return static_cast<int>(i);
    return -1;
}

// The caller has to rule out row -1 first. With three clips the index must be 0, 1 or 2, so this
// relies on range leaving out its upper bound.
eng::AudioClipRef SoundManager::PickClip(int row) {
    const auto& clips = soundData[static_cast<size_t>(row)].clip;
    if (clips.empty()) return nullptr;
    const int n = static_cast<int>(clips.size());
    return clips[static_cast<size_t>(random().range(0, n))];
}

void SoundManager::PlayOnShot(SoundType type, float vol) {
    (void)vol;  // effects all play at the one-shot source's own volume
    const int row = FindRow(type);
    if (row < 0) return;
    eng::AudioClipRef clip = PickClip(row);
    if (eng::AudioSource* source = OneShotSound.get(); source && clip)
        source->playOneShot(clip, 1.0f);
    // Keeps the row's number rather than a pointer to it, and checks it again, because the table
    // may have changed by the time the delay is over.
    Delay(
        [this, row] {
            if (static_cast<size_t>(row) < soundData.size())
                soundData[static_cast<size_t>(row)].canSound = true;
        },
        0.1f);
}

void SoundManager::PlayLooping(eng::AudioSource* source, SoundType type, float vol) {
    const int row = FindRow(type);
    if (row < 0 || !source) return;
    eng::AudioClipRef clip = PickClip(row);
    if (!clip) return;
    if (source->clip() != clip) source->setClip(clip);
    // Set before play, so that with the setting off the loop starts unheard; it still runs, and
    // ApplySoundSetting can make it audible later.
    source->setVolume(SoundOn() ? vol : 0.0f);
    source->play();
    source->setLoop(true);
}

void SoundManager::PlayBG(SoundType type, float vol) { PlayLooping(BgSound.get(), type, vol); }

void SoundManager::PlayScannerSound(SoundType type, float vol) {
    PlayLooping(ScannerSound.get(), type, vol);
}

void SoundManager::StopBG() {
    if (eng::AudioSource* bg = BgSound.get(); bg && bg->isPlaying()) bg->stop();
}

// The callback is moved into the routine, which outlives this call; an empty one is accepted and
// does nothing when its time comes.
void SoundManager::Delay(std::function<void()> Callback, float t) {
    routines().delayedCall(*this, t, [cb = std::move(Callback)] {
        if (cb) cb();
    });
}

void SoundManager::Shot(eng::Engine& e, SoundType type, float vol) {
    if (SoundManager* m = GameRun::of(e).soundManager.get()) m->PlayOnShot(type, vol);
}

void SoundManager::Music(eng::Engine& e, SoundType type, float vol) {
    if (SoundManager* m = GameRun::of(e).soundManager.get()) m->PlayBG(type, vol);
}

void SoundClass::Describe(eng::RecordFields<SoundClass>& f) {
    f.add<SoundType>("Type", &SoundClass::Type, "a sound slot name or number",
                     [](SoundType& v, const eng::Json& j, eng::LoadContext&, std::string& err) {
                         // 2 gives GoodItem, while -1 or 16 is refused with a message. A fraction
                         // such as 2.5 is neither an integer nor a string and fails below without
                         // one.
                         if (j.is_number_integer()) {
                             const int t = j.get<int>();
                             if (t < 0 || t >= kSoundTypeCount) {
                                 err = "no sound slot " + std::to_string(t);
                                 return false;
                             }
                             v = static_cast<SoundType>(t);
                             return true;
                         }
                         if (!j.is_string()) return false;
                         for (int t = 0; t < kSoundTypeCount; ++t)
                             if (j.get<std::string>() == SoundTypeName(static_cast<SoundType>(t))) {
                                 v = static_cast<SoundType>(t);
                                 return true;
                             }
                         err = "unknown sound slot \"" + j.get<std::string>() + "\"";
                         return false;
                     })
        .add<std::vector<eng::AudioClipRef>>(
            "clip", &SoundClass::clip, "an array of clip names",
            [](std::vector<eng::AudioClipRef>& v, const eng::Json& j, eng::LoadContext&,
               std::string&) {
                if (!j.is_array()) return false;
                for (const eng::Json& name : j) {
                    if (!name.is_string() || name.get<std::string>().empty()) return false;
                    // The library is filled when the manager wakes; until then a clip is its
                    // name.
                    auto placeholder = std::make_shared<eng::AudioClip>();
                    placeholder->name = name.get<std::string>();
                    v.push_back(placeholder);
                }
                return true;
            })
        .add("canSound", &SoundClass::canSound)
        .fromDefaults()
        .check([](const SoundClass& s, std::string& err) {
            // An empty array passes the clip reader above, so it is caught here, on the finished
            // row.
            if (!s.clip.empty()) return true;
            err = "\"clip\": a sound row needs at least one clip";
            return false;
        })
        .describedAs(
            "{\"Type\": a sound slot name or number, \"clip\": [clip names], "
            "\"canSound\": bool}");
}

}  // namespace chonk
