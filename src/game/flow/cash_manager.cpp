/*
 * Reads the balance through a cache held by the run and writes it through GameData. Rewards are
 * animated by a tween that uses this same read and write pair, so the text follows each step.
 */
#include "game/flow/cash_manager.h"

#include "game/flow/game_data.h"
#include "game/game_run.h"
#include "platform/core/engine.h"
#include "platform/motion/tween.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <limits>

namespace chonk {

void CashManager::Describe(eng::FieldList<CashManager>& f) {
    f.add("CashAmountText", &CashManager::CashAmountText);
}

int CashManager::Coins() const {
    int& cache = GameRun::of(engine()).cashManager.TempCoins;
    // A cache of -1 means not loaded yet, and only then is the store read.
    if (cache == -1) cache = GameData::Read(engine(), GameData::kCoins, 0);
    return cache;
}

void CashManager::SetCoins(int value) const { GameData::StoreCoins(engine(), value); }

void CashManager::UpdateCashAmount(int amount) {
    SetCoins(amount);
    if (eng::Text* text = CashAmountText.get()) text->text = "$" + std::to_string(Coins());
}

void CashManager::UpdateCash(int Amount) {
    // The sum is taken in 64 bits and kept inside the saved 32-bit range.
    const long long target = static_cast<long long>(Coins()) + Amount;
    // A balance of 100 with an Amount of -250 ends at 0, not -150.
    const int end =
        static_cast<int>(std::clamp<long long>(target, 0, std::numeric_limits<int>::max()));
    tweens().to(
        *this, [this] { return Coins(); }, [this](int step) { UpdateCashAmount(step); }, end, 0.5f);
}

std::string CashManager::Sortrn(float value) {
    // Units are tested from the largest down, because 2000000 would also pass the thousands test.
    if (value >= 1000000000.0f) return GameData::ShortText(value, 1000000000.0f, "B");
    if (value >= 1000000.0f) return GameData::ShortText(value, 1000000.0f, "M");
    if (value >= 10000.0f) return GameData::ShortText(value, 1000.0f, "K");
    return GameData::GeneralText(value);
}

void CashManager::Start() {
    // The wallet reloads its cache from the store at every scene start.
    GameRun::of(engine()).cashManager.TempCoins = -1;
    // Writes the loaded balance back unchanged, which fills in the wallet text.
    UpdateCashAmount(Coins());
}

}  // namespace chonk
