// Saved progress and settings: the one set of accessors for the persistent keys.
//
// Every value is a 32-bit integer in the engine's store under a fixed key; a missing key reads
// as its default and every write goes to the store at once, except inside a Batch: the writes a
// batch gathers are committed together when it ends (a level's end, a reward's pay-out). All
// members are static: the store is reached through the engine that is passed in (any component's
// engine()). The coin cache and the two run flags are state of the run (GameRun::gameData).
//
// The coin balance has two accessors, GameData::Coins and CashManager::Coins, each with its own
// cache (-1 = not loaded). A read loads an empty cache from "Coins"; a write (raised to 0 when
// negative) stores the value and fills both caches, so either accessor reads what the other wrote.
#pragma once

#include "platform/core/fields.h"
#include "platform/services/store.h"

#include <string>

namespace eng {
class Engine;
}

namespace chonk {

class GameData : public eng::Component {
    ENG_COMPONENT(GameData)
  public:
    // Keys and their defaults.
    static constexpr const char* kCoreLevelNo = "CoreLevelNo";                        // 0
    static constexpr const char* kLastCoreLevelNo = "LastCoreLevelNo";                // 0
    static constexpr const char* kVisibleCoreLevelNo = "VisibleCoreLevelNo";          // 1
    static constexpr const char* kMetaLevelNo = "MetaLevelNo";                        // 0
    static constexpr const char* kVibration = "Vibration";                            // 1
    static constexpr const char* kSoundVolume = "SoundVolume";                        // 1
    static constexpr const char* kCurrentCharacter = "CurrentCharacter";              // 0
    static constexpr const char* kCharacterPunchStrength = "CharacterPunchStrength";  // 1
    static constexpr const char* kCoins = "Coins";                                    // 0
    // Coins of a won level's reward that are not yet in "Coins": saved together with the level
    // numbers at the win, cleared together with the pay-out, paid at the next start if the game
    // ended in between.
    static constexpr const char* kPendingRewardCoins = "PendingRewardCoins";  // 0
    // Per-skin and per-upgrade keys: "Character_" + index (default 0), "Upgrade" + name (1).
    static std::string CharacterKey(int skinIndex) {
        return "Character_" + std::to_string(skinIndex);
    }
    static std::string UpgradeKey(const std::string& name) { return "Upgrade" + name; }

    // Index into the level list of the level to play next.
    static int CoreLevelNo(eng::Engine& e);
    static void SetCoreLevelNo(eng::Engine& e, int v);
    static int LastCoreLevelNo(eng::Engine& e);
    static void SetLastCoreLevelNo(eng::Engine& e, int v);
    // The level number shown to the player and reported to analytics; counts up without bound.
    static int VisibleCoreLevelNo(eng::Engine& e);
    static void SetVisibleCoreLevelNo(eng::Engine& e, int v);
    static int MetaLevelNo(eng::Engine& e);
    static void SetMetaLevelNo(eng::Engine& e, int v);
    // Settings: 1 = on, 0 = off (the settings panel counts only exactly 1 as on).
    static int Vibration(eng::Engine& e);
    static void SetVibration(eng::Engine& e, int v);
    static int SoundVolume(eng::Engine& e);
    static void SetSoundVolume(eng::Engine& e, int v);
    static int CurrentCharacter(eng::Engine& e);
    static void SetCurrentCharacter(eng::Engine& e, int v);
    static int CharacterPunchStrength(eng::Engine& e);
    static void SetCharacterPunchStrength(eng::Engine& e, int v);
    // The coin balance (never negative), cached in GameRun::gameData.TempCoins.
    static int Coins(eng::Engine& e);
    static void SetCoins(eng::Engine& e, int v);
    // The won reward not yet paid (never negative).
    static int PendingRewardCoins(eng::Engine& e);
    static void SetPendingRewardCoins(eng::Engine& e, int v);

    // Groups the writes made while it lives into one commit of the store (nests; inert without
    // a store).
    class Batch {
      public:
        explicit Batch(eng::Engine& e);
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        eng::Store::Batch batch_;
    };

    // Clears the run's IsRiwinding and IsPlayerDead.
    static void Reset(eng::Engine& e);

    // Short coin format: >= 1e9 "B", >= 1e6 "M", >= 1e3 "K" with at most one decimal
    // (1500 -> "1.5K", 2000 -> "2K", 25300000 -> "25.3M"); below that the plain number.
    static std::string Sortrn(float value);

    // ---- shared helpers of the two coin accessors and the short formats ----
    // The store's value (or the default) for a key.
    static int Read(eng::Engine& e, const char* key, int def);
    static void Write(eng::Engine& e, const char* key, int value);
    // Stores the balance (raised to 0) and fills both caches.
    static int StoreCoins(eng::Engine& e, int v);
    // The number's general text: up to 7 significant digits, no trailing zeros ("950", "-40").
    static std::string GeneralText(float value);
    // value / divisor with at most one decimal digit (rounded half away from zero) + suffix.
    static std::string ShortText(float value, float divisor, const char* suffix);
};

}  // namespace chonk
