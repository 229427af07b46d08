// Menu upgrades: a row of upgrades on the main menu, each with a saved level ("Upgrade" +
// name, default 1) that rises by one per purchase. The first purchase (at level 1) is paid with
// coins when the balance covers the price, level × 1000; every other one is unlocked by a
// rewarded advert "MenuUpgrade_" + name (a declined advert changes nothing). The entry shows
// "Lvl." + level, the price, and either its coins button or its advert button. Every upgrade
// has a top level (MaxLvl, designer data): there the entry reads "MAX", offers no button, and
// no purchase raises it further; its effect counts no level above the top, whatever the save
// holds.
//
// What a level changes in play is UpgradeEffects (below), bound to each entry's onUpgrade and
// applied again at every scene start:
//   "StartFat"  the runner starts each level with 10 more fat per level above 1
//   "Speed"     the runner's forward speed grows 5% per level above 1
//   "Income"    a won level pays 25% more coins per level above 1 (shown on the reward panel)
#pragma once

#include "platform/core/fields.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

#include <string>
#include <vector>

namespace chonk {

class Upgrading;

// One upgrade of the row (a plain record inside Upgrading::UpgradeButtons).
struct UpgradeThing {
    std::string Name;                // part of its saved key, advert placement and analytics
    eng::Ref<eng::Text> lvl;         // "Lvl.3"
    eng::Ref<eng::Text> Coins;       // the price, "2000"
    eng::Ref<eng::Object> VideoBtn;  // buy by advert
    eng::Ref<eng::Object> coinsBtn;  // buy with coins
    eng::Ref<eng::Object> btn;       // the entry's block; its animator plays "lvlup"
    eng::Ref<eng::ParticleSystem> Particles_;  // "_Particles", may be empty
    eng::UiEvent onUpgrade;                    // the upgrade's effect
    eng::Ref<Upgrading> obj;                   // the row that last handled a buy request
    int MaxLvl = 5;                            // designer: the top level

    bool AtTop(eng::Engine& e) const { return currentLvl(e) >= MaxLvl; }

    int currentLvl(eng::Engine& e) const;
    void setCurrentLvl(eng::Engine& e, int level) const;
    int UpgradeForCoins(eng::Engine& e) const { return currentLvl(e) * 1000; }

    void BuyBtn(Upgrading& _obj);
    void UpdateUI(eng::Engine& e);
    void BuyWithCoins(eng::Engine& e);
    void BuyWithVideo(eng::Engine& e);
    void Upgrade(eng::Engine& e);

    // Data: {"Name", "lvl", "Coins", "VideoBtn", "coinsBtn", "btn", "_Particles", "onUpgrade"}.
    static void Describe(eng::RecordFields<UpgradeThing>& f);
};

class Upgrading : public eng::Component {
    ENG_COMPONENT(Upgrading)
  public:
    std::vector<UpgradeThing> UpgradeButtons;  // designer: the row, in display order

    void Refresh();
    void BuyBtn(int Index);
    UpgradeThing* Entry(const std::string& name);

    void OnEnable() override;

    static void Describe(eng::FieldList<Upgrading>& f);
};

// An entry's buy button: "Buy" asks the row to handle a buy request of entry Index.
class UpgradeBuyButton : public eng::Component {
    ENG_COMPONENT(UpgradeBuyButton)
  public:
    eng::Ref<Upgrading> Row;  // designer
    int Index = 0;            // designer

    void Buy();

    static void Describe(eng::FieldList<UpgradeBuyButton>& f);
};

// The upgrades' effects in play, from their saved levels: applied when the scene starts (after
// the runner is set up) and again by "Apply" on every level-up, so the menu's runner shows a
// new level at once. Each rule names the upgrade it reads; an empty name turns it off.
class UpgradeEffects : public eng::Component {
    ENG_COMPONENT(UpgradeEffects)
  public:
    static constexpr int kExecutionOrder = 50;  // after the game manager and the runner

    std::string FatUpgrade = "StartFat";
    int FatPerLevel = 10;
    std::string SpeedUpgrade = "Speed";
    float SpeedPercentPerLevel = 5;
    std::string IncomeUpgrade = "Income";
    float IncomePercentPerLevel = 25;
    eng::Ref<Upgrading> Row;  // designer: the menu's row, whose entries hold the tops

    // The level an upgrade acts with: its saved level (1 when never bought), at most the top of
    // its entry in the running scene's row.
    static int Level(eng::Engine& e, const std::string& name);
    // A won level's coins with the income upgrade of the running scene (unchanged without one).
    static int Payout(eng::Engine& e, int coins);

    int StartFat() const;
    int RunSpeed() const;  // the runner's designer speed raised by the speed upgrade
    void Apply();

    void Start() override;
    // The fat start is shown as the run starts: a toast "FAT START +N".
    void Update() override;

    static void Describe(eng::FieldList<UpgradeEffects>& f);

  private:
    int baseSpeed_ = -1;  // the runner's designer speed, read once
    int baseFat_ = 0;
    bool fatShown_ = false;
};

}  // namespace chonk
