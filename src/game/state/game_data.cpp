/*
 * Reads and writes the saved integers through the engine's store, and turns numbers into short
 * display text. Most accessors go straight to the store, while coins pass through a cache in the
 * run's state that is loaded on first read. Coin writes must go through StoreCoins, because a bare
 * Write of the coin key would leave both caches with the old balance.
 */
#include "game/state/game_data.h"

#include "game/game_run.h"
#include "platform/core/engine.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace chonk {

int GameData::Read(eng::Engine& e, const char* key, int def) {
    eng::Store* store = e.services().store;
    return store ? store->getInt(key, def) : def;
}

void GameData::Write(eng::Engine& e, const char* key, int value) {
    // Without a store the value is dropped and later reads give the default; coins still hold for
    // the run, since StoreCoins fills the caches regardless.
    if (eng::Store* store = e.services().store) store->setInt(key, value);
}

int GameData::CoreLevelNo(eng::Engine& e) { return Read(e, kCoreLevelNo, 0); }
void GameData::SetCoreLevelNo(eng::Engine& e, int v) { Write(e, kCoreLevelNo, v); }
int GameData::LastCoreLevelNo(eng::Engine& e) { return Read(e, kLastCoreLevelNo, 0); }
void GameData::SetLastCoreLevelNo(eng::Engine& e, int v) { Write(e, kLastCoreLevelNo, v); }
int GameData::VisibleCoreLevelNo(eng::Engine& e) { return Read(e, kVisibleCoreLevelNo, 1); }
void GameData::SetVisibleCoreLevelNo(eng::Engine& e, int v) { Write(e, kVisibleCoreLevelNo, v); }
int GameData::MetaLevelNo(eng::Engine& e) { return Read(e, kMetaLevelNo, 0); }
void GameData::SetMetaLevelNo(eng::Engine& e, int v) { Write(e, kMetaLevelNo, v); }
int GameData::Vibration(eng::Engine& e) { return Read(e, kVibration, 1); }
void GameData::SetVibration(eng::Engine& e, int v) { Write(e, kVibration, v); }
int GameData::SoundVolume(eng::Engine& e) { return Read(e, kSoundVolume, 1); }
void GameData::SetSoundVolume(eng::Engine& e, int v) { Write(e, kSoundVolume, v); }
int GameData::CurrentCharacter(eng::Engine& e) { return Read(e, kCurrentCharacter, 0); }
void GameData::SetCurrentCharacter(eng::Engine& e, int v) { Write(e, kCurrentCharacter, v); }
int GameData::CharacterPunchStrength(eng::Engine& e) { return Read(e, kCharacterPunchStrength, 1); }
void GameData::SetCharacterPunchStrength(eng::Engine& e, int v) {
    Write(e, kCharacterPunchStrength, v);
}

int GameData::Coins(eng::Engine& e) {
    int& cache = GameRun::of(e).gameData.TempCoins;
    if (cache == -1) cache = Read(e, kCoins, 0);
    return cache;
}

void GameData::SetCoins(eng::Engine& e, int v) { StoreCoins(e, v); }

int GameData::PendingRewardCoins(eng::Engine& e) {
    const int v = Read(e, kPendingRewardCoins, 0);
    return v > 0 ? v : 0;
}
void GameData::SetPendingRewardCoins(eng::Engine& e, int v) {
    Write(e, kPendingRewardCoins, v > 0 ? v : 0);
}

GameData::Batch::Batch(eng::Engine& e) : batch_(e.services().store) {}

int GameData::StoreCoins(eng::Engine& e, int v) {
    // The floor at 0 also keeps -1 out of the caches, where it would mean "not loaded" and cause
    // another read of the store.
    if (v < 0) v = 0;
    Write(e, kCoins, v);
    GameRun& run = GameRun::of(e);
    run.gameData.TempCoins = v;
    run.cashManager.TempCoins = v;
    return v;
}

void GameData::Reset(eng::Engine& e) {
    GameDataState& data = GameRun::of(e).gameData;
    data.IsRiwinding = false;
    data.IsPlayerDead = false;
}

std::string GameData::GeneralText(float value) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(value));
    return buf;
}

std::string GameData::ShortText(float value, float divisor, const char* suffix) {
    const float quotient = value / divisor;
    // The quotient as a float shows 7 significant digits; round that decimal to one place.
    char buf[48];
    // Going through the 7-digit decimal text drops the float's noise before rounding: 1250 / 1000
    // becomes "1.25", then 12.5 + 0.5 gives 13 tenths and "1.3K".
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(quotient));
    const double shown = std::strtod(buf, nullptr);
    // The 1e-9 lifts a half that binary arithmetic left just under its true value, so it still
    // rounds up. Rounding works on the magnitude and the sign is put back afterwards.
    const double tenths = std::floor(std::fabs(shown) * 10.0 + 0.5 + 1e-9);
    const double rounded = std::copysign(tenths / 10.0, shown);
    // Whole results lose their decimal: 20 tenths print as "2", 15 as "1.5".
    if (std::fmod(tenths, 10.0) == 0.0)
        std::snprintf(buf, sizeof buf, "%.0f", rounded);
    else
        std::snprintf(buf, sizeof buf, "%.1f", rounded);
    return std::string(buf) + suffix;
}

std::string GameData::Sortrn(float value) {
    // The unit is chosen before rounding, so a value just under a limit keeps the smaller unit:
    // 999999 gives "1000K", not "1M".
    if (value >= 1000000000.0f) return ShortText(value, 1000000000.0f, "B");
    if (value >= 1000000.0f) return ShortText(value, 1000000.0f, "M");
    if (value >= 1000.0f) return ShortText(value, 1000.0f, "K");
    return GeneralText(value);
}

}  // namespace chonk
