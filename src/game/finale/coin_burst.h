// A burst of coins: they pop out around the spawner, hang there a moment and then fly one by one
// to a destination, each ringing "CoinCollect" as it arrives and vanishing. Purely visual: it
// never touches the coin balance (the reward panel pays).
//
// A burst starts by itself AutoSpawnDelay seconds after the spawner is shown (IsAutoSpawn), or
// when a button or scene event calls "SpawnCoins" (then it also plays "Rewarded" once).
// Each coin, with its own random draws:
//   pop     scale 0 -> [0.6, 0.8] over 0.2 s, linear, after a start delay of [0, 0.35] s;
//           a 5 ms vibration when it is done
//   spread  together with the pop: local position 0 -> randomPos over [0.15, 0.35] s, linear
//   fly     after both and a pause of [0.5, 0.75] s: to where Destination was when the coin
//           was made, over [0.4, 0.8] s, linear
// so a coin lives at most 0.35 + 0.35 + 0.75 + 0.8 = 2.25 s. Bursts may overlap.
#pragma once

#include "platform/core/fields.h"
#include "platform/base/math.h"

namespace chonk {

class CoinsSpawner : public eng::Component {
    ENG_COMPONENT(CoinsSpawner)
  public:
    // Random ranges of one coin, in seconds and scale units.
    static constexpr float kPopSeconds = 0.2f;
    static constexpr float kPopScaleMin = 0.6f, kPopScaleMax = 0.8f;
    static constexpr float kStartDelayMax = 0.35f;
    static constexpr float kSpreadMin = 0.15f, kSpreadMax = 0.35f;
    static constexpr float kPauseMin = 0.5f, kPauseMax = 0.75f;
    static constexpr float kFlyMin = 0.4f, kFlyMax = 0.8f;
    static constexpr int kPopVibrationMs = 5;

    // ---- data, in design order ----
    eng::Ref<eng::Transform> Coin_Prefab;  // designer: the coin template
    eng::Ref<eng::Transform> Spawn_Point;  // designer: not read
    float SpawningRadius = 0;              // designer: radius of the burst
    eng::Ref<eng::Transform> Destination;  // designer: where the coins fly to
    bool IsAutoSpawn = false;              // designer
    float AutoSpawnDelay = 0;              // designer: seconds between shown and burst
    int i = 0;                             // loop counter of the burst
    int quantity = 15;                     // designer: coins per burst
    eng::Vec3 randomPos{0, 0, 0};          // burst offset of the coin being made

    // One burst of `quantity` coins.
    void SpawnCoins();

    void OnEnable() override;

    static void Describe(eng::FieldList<CoinsSpawner>& f);

  private:
    void SpawnCoin();
};

}  // namespace chonk
