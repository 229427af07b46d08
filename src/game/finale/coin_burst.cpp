/*
 * Makes bursts of coins as children of the spawner and hands each one to a tween timeline that
 * pops, spreads, pauses and flies it away. SpawnCoins starts from a timer set in OnEnable or from
 * an outside call, and runs SpawnCoin once per coin. After that the spawner keeps no list of
 * coins: each timeline plays the arrival sound and destroys its own coin.
 */
#include "game/finale/coin_burst.h"

#include "game/device/sound_manager.h"
#include "game/device/vibration_requests.h"
#include "game/game_run.h"
#include "platform/core/engine.h"
#include "platform/base/random.h"
#include "platform/motion/tween.h"

namespace chonk {

void CoinsSpawner::Describe(eng::FieldList<CoinsSpawner>& f) {
    f.add("Coin_Prefab", &CoinsSpawner::Coin_Prefab)
        .add("Spawn_Point", &CoinsSpawner::Spawn_Point)
        .add("SpawningRadius", &CoinsSpawner::SpawningRadius)
        .range(0, 1e6)
        .add("Destination", &CoinsSpawner::Destination)
        .add("IsAutoSpawn", &CoinsSpawner::IsAutoSpawn)
        .add("AutoSpawnDelay", &CoinsSpawner::AutoSpawnDelay)
        .range(0, 3600)
        .add("i", &CoinsSpawner::i)
        .add("quantity", &CoinsSpawner::quantity)
        .range(0, 1000)
        .add("randomPos", &CoinsSpawner::randomPos)
        .method("SpawnCoins", &CoinsSpawner::SpawnCoins);
}

void CoinsSpawner::OnEnable() {
    // The timer finds its method by the name registered in Describe, so the two strings must stay
    // the same.
    if (IsAutoSpawn) invoke("SpawnCoins", AutoSpawnDelay);
}

void CoinsSpawner::SpawnCoins() {
    // With IsAutoSpawn set, a burst asked for by a button is silent too, since only the flag is
    // tested.
    if (!IsAutoSpawn) SoundManager::Shot(engine(), SoundType::Rewarded, 1.0f);
    for (i = 0; i < quantity; ++i) SpawnCoin();
}

void CoinsSpawner::SpawnCoin() {
    eng::Transform* prefab = Coin_Prefab.get();
    if (!prefab) return;
    eng::Object& coin = engine().instantiate(prefab->object(), &transform());
    eng::Transform& t = coin.transform();
    t.setLocalPosition(eng::Vec3(0));
    t.setLocalScale(eng::Vec3(0));

    eng::Random& rng = random();
    const glm::vec2 p = rng.insideUnitCircle();
    const glm::vec2 q = rng.insideUnitCircle();
    // x and y come from two separate draws, so a coin can land outside the circle: with radius
    // 100, p.x = 0.9 and q.y = 0.9 give (90, 90), about 127 from the centre.
    randomPos = eng::Vec3(p.x * SpawningRadius, q.y * SpawningRadius, 0);
    const float size = rng.range(kPopScaleMin, kPopScaleMax);
    const float startDelay = rng.range(0.0f, kStartDelayMax);
    const float spreadSeconds = rng.range(kSpreadMin, kSpreadMax);
    const float pause = rng.range(kPauseMin, kPauseMax);
    const float flySeconds = rng.range(kFlyMin, kFlyMax);
    // Where the destination is now: moving it later does not redirect this coin.
    const eng::Vec3 target = Destination ? Destination->position() : t.position();

    eng::Tweens& tw = tweens();
    // The callbacks run long after this call returns, so they hold the engine and a checked
    // reference to the coin, and use nothing of the spawner.
    eng::Ref<eng::Object> coinRef(&coin);
    eng::Engine* engine = &this->engine();
    eng::Tween pop = tw.scale(t, size, kPopSeconds).setEase(eng::Ease::Linear).setDelay(startDelay);
    eng::Tween spread = tw.localMove(t, randomPos, spreadSeconds).setEase(eng::Ease::Linear);
    eng::Tween fly = tw.move(t, target, flySeconds).setEase(eng::Ease::Linear);
    // The pop's buzz is a callback of the timeline at the pop's end: it fires exactly once.
    tw.sequence(coin)
        .append(pop)
        .join(spread)
        .insertCallback(startDelay + kPopSeconds,
                        [engine] { Vibration::Vibrate(*engine, kPopVibrationMs); })
        .appendInterval(pause)
        .append(fly)
        .onComplete([engine, coinRef] {
            SoundManager::Shot(*engine, SoundType::CoinCollect, 1.0f);
            if (eng::Object* o = coinRef.get()) engine->destroy(*o);
        });
}

}  // namespace chonk
