// The coin wallet of the game scene: a second accessor of the saved coin balance (sharing it
// with GameData::Coins), the wallet text, the animated pay-out of rewards, and the coins earned
// by the last won level. The cache and the coins earned are state of the run
// (GameRun::cashManager).
//
// A pay-out is saved once: the final balance is committed at the claim (together with clearing
// the pending reward, GameData::kPendingRewardCoins) and only the wallet text counts up to it.
// A reward left pending by a game that ended on the reward panel is paid when the wallet
// starts.
#pragma once

#include "platform/core/fields.h"
#include "platform/motion/tween.h"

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
    // Stores Coins + Amount (kept within 0 and the 32-bit range) at once, then counts the text
    // up (or down) to it over 0.5 s.
    void UpdateCash(int Amount);
    // Pays a won level's reward: UpdateCash(amount) and the pending reward cleared, in one
    // commit.
    void PayReward(int amount);
    // Pays a reward left pending by an earlier run (one commit); returns the coins paid.
    int PayPendingReward();
    // Wallet short format: like GameData::Sortrn, but anything below 10000 is the plain number
    // (9999 -> "9999", 10000 -> "10K").
    static std::string Sortrn(float value);

    void Start() override;

    static void Describe(eng::FieldList<CashManager>& f);

  private:
    void ShowAmount(int coins);  // the wallet text only
    eng::Tween count_;           // the text's count-up
};

}  // namespace chonk
