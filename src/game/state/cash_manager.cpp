#include "game/state/cash_manager.h"

#include "game/state/game_data.h"
#include "game/game_run.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/motion/tween.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace chonk {

void CashManager::Describe(eng::FieldList<CashManager>& f) {
    f.add("CashAmountText", &CashManager::CashAmountText);
}

int CashManager::Coins() const {
    int& cache = GameRun::of(engine()).cashManager.TempCoins;
    if (cache == -1) cache = GameData::Read(engine(), GameData::kCoins, 0);
    return cache;
}

void CashManager::SetCoins(int value) const { GameData::StoreCoins(engine(), value); }

void CashManager::UpdateCashAmount(int amount) {
    SetCoins(amount);
    count_.kill();
    ShowAmount(Coins());
}

void CashManager::ShowAmount(int coins) {
    if (eng::Text* text = CashAmountText.get()) text->text = "$" + std::to_string(coins);
}

void CashManager::UpdateCash(int Amount) {
    // The sum is taken in 64 bits and kept inside the saved 32-bit range.
    const int from = Coins();
    const long long target = static_cast<long long>(from) + Amount;
    const int end =
        static_cast<int>(std::clamp<long long>(target, 0, std::numeric_limits<int>::max()));
    SetCoins(end);
    // The text counts from the old balance to the new one; the progress is a fraction so that
    // amounts near the top of the range count without float rounding.
    count_.kill();
    ShowAmount(from);
    const long long span = static_cast<long long>(end) - from;
    count_ = tweens().fromTo(*this, 0.0f, 1.0f, 0.5f, [this, from, span](float progress) {
        ShowAmount(static_cast<int>(from + std::llround(static_cast<double>(span) * progress)));
    });
}

void CashManager::PayReward(int amount) {
    GameData::Batch batch(engine());
    UpdateCash(amount);
    GameData::SetPendingRewardCoins(engine(), 0);
}

int CashManager::PayPendingReward() {
    const int pending = GameData::PendingRewardCoins(engine());
    if (pending <= 0) return 0;
    log().write("Paying the unpaid reward of the last won level: " + std::to_string(pending));
    const long long sum = static_cast<long long>(Coins()) + pending;
    GameData::Batch batch(engine());
    SetCoins(static_cast<int>(std::min<long long>(sum, std::numeric_limits<int>::max())));
    GameData::SetPendingRewardCoins(engine(), 0);
    return pending;
}

std::string CashManager::Sortrn(float value) {
    if (value >= 1000000000.0f) return GameData::ShortText(value, 1000000000.0f, "B");
    if (value >= 1000000.0f) return GameData::ShortText(value, 1000000.0f, "M");
    if (value >= 10000.0f) return GameData::ShortText(value, 1000.0f, "K");
    return GameData::GeneralText(value);
}

void CashManager::Start() {
    // The wallet reloads its cache from the store at every scene start.
    GameRun::of(engine()).cashManager.TempCoins = -1;
    PayPendingReward();
    ShowAmount(Coins());
}

}  // namespace chonk
