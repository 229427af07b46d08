// The coin wallet of the game scene: a second accessor of the saved coin balance (sharing it
// with GameData::Coins), the wallet text, the animated pay-out of rewards, and the coins earned
// by the last won level. The cache and the coins earned are state of the run
// (GameRun::cashManager).
#pragma once

#include "platform/core/fields.h"

#include <string>

namespace eng {
class Text;
}

namespace chonk {

class CashManager : public eng::Component {
    ENG_COMPONENT(CashManager)
  public:
    eng::Ref<eng::Text> CashAmountText;  // designer: the wallet display

    // The coin balance (never negative); a write is seen at once by GameData::Coins.
    int Coins() const;
    void SetCoins(int value) const;

    bool CheckForCash(int Amount) const { return Coins() >= Amount; }
    // Coins = amount, then the text shows "$" + Coins ("$1250").
    void UpdateCashAmount(int amount);
    // Counts the balance from Coins to Coins + Amount over 0.5 s, storing every step.
    void UpdateCash(int Amount);
    // Wallet short format: like GameData::Sortrn, but anything below 10000 is the plain number
    // (9999 -> "9999", 10000 -> "10K").
    static std::string Sortrn(float value);

    void Start() override;

    static void Describe(eng::FieldList<CashManager>& f);
};

}  // namespace chonk
