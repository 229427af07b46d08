/*
 * Sells menu upgrades for coins or a rewarded advert and turns their saved levels into the
 * runner's fat, its speed and the coins paid out. A press goes from UpgradeBuyButton through
 * Upgrading to the entry, which picks the payment and ends in Upgrade. That saves the level,
 * redraws the row and fires onUpgrade. No level is cached here: the buttons, prices and effects
 * read it back from GameData, so the save must be written before anything is redrawn or applied.
 */
#include "game/ui/upgrades.h"

#include "game/state/cash_manager.h"
#include "game/state/game_data.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/ui/ui_manager.h"
#include "game/runner/player_controller.h"
#include "platform/core/engine.h"
#include "platform/motion/animation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace chonk {

// ---- UpgradeThing -----------------------------------------------------------------------------

int UpgradeThing::currentLvl(eng::Engine& e) const {
    // The 1 is the level of an upgrade with nothing saved, so a first purchase leads to level 2.
    return GameData::Read(e, GameData::UpgradeKey(Name).c_str(), 1);
}

void UpgradeThing::setCurrentLvl(eng::Engine& e, int level) const {
    GameData::Write(e, GameData::UpgradeKey(Name).c_str(), level);
}

void UpgradeThing::BuyBtn(Upgrading& _obj) {
    // Remembered before any payment, because Upgrade redraws the whole row through obj.
    obj = eng::Ref<Upgrading>(&_obj);
    eng::Engine& e = _obj.engine();
    if (AtTop(e)) return;  // nothing left to buy
    // At level 1 the price is 1000, so a balance of 1000 pays at once and 999 leads to the advert.
    // From level 2 on the balance no longer matters.
    if (GameData::Coins(e) >= UpgradeForCoins(e) && currentLvl(e) <= 1) {
        BuyWithCoins(e);
        return;
    }
    eng::Ads* ads = e.services().ads;
    // Without an advert service the request ends here and nothing changes.
    if (!ads) return;
    // The row may reorder or go away while the advert runs: find the entry again by name.
    eng::Ref<Upgrading> row(&_obj);
    ads->showRewarded("MenuUpgrade_" + Name, [row, name = Name] {
        if (Upgrading* r = row.get())
            if (UpgradeThing* entry = r->Entry(name)) entry->BuyWithVideo(r->engine());
    });
}

void UpgradeThing::BuyWithCoins(eng::Engine& e) {
    GameData::Batch purchase(e);  // the coins and the level are saved together or not at all
    // The price comes from the saved level, so it must be taken before Upgrade raises that level:
    // going from 1 to 2 costs 1000, but read afterwards it would be 2000.
    GameData::SetCoins(e, GameData::Coins(e) - UpgradeForCoins(e));
    // The wallet on screen shows what was spent (the balance itself is already stored).
    if (GameManager* gm = GameRun::of(e).gameManager.get())
        if (CashManager* wallet = gm->Cash_Manager.get())
            wallet->UpdateCashAmount(GameData::Coins(e));
    Upgrade(e);
    if (eng::Analytics* analytics = e.services().analytics)
        analytics->custom(eng::AnalyticsKind::Extras, {"Upgrade", Name, "Coins"});
}

// Runs from the advert's reward callback and takes no coins. Upgrade reads the level again, so one
// that reached the top in the meantime is not raised further.
void UpgradeThing::BuyWithVideo(eng::Engine& e) {
    GameData::Batch purchase(e);
    Upgrade(e);
    if (eng::Analytics* analytics = e.services().analytics)
        analytics->custom(eng::AnalyticsKind::Extras, {"Upgrade", Name, "Video"});
}

void UpgradeThing::Upgrade(eng::Engine& e) {
    const int level = currentLvl(e);
    if (level < MaxLvl) setCurrentLvl(e, level + 1);
    UpdateUI(e);
    // The other entries need redrawing too, since a coin purchase may leave too little for their
    // coins buttons.
    if (Upgrading* row = obj.get()) row->Refresh();
    if (eng::Object* block = btn.get())
        if (auto* anim = block->getComponent<eng::Animator>()) anim->play("lvlup");
    if (eng::ParticleSystem* fx = Particles_.get()) fx->play();
    // Comes after the level is saved, so a listener such as UpgradeEffects::Apply reads the new
    // one.
    onUpgrade.invoke();
}

void UpgradeThing::UpdateUI(eng::Engine& e) {
    const int level = currentLvl(e);
    // The price as a 64-bit product: a saved level near the integer limit cannot wrap it.
    const long long price = static_cast<long long>(level) * 1000;
    const bool top = level >= MaxLvl;
    // Must match the test in BuyBtn, or the button shown would differ from the payment taken. At
    // most one of the two buttons is active, and at the top neither is.
    const bool byCoins = !top && level <= 1 && GameData::Coins(e) >= price;
    if (eng::Object* b = coinsBtn.get()) b->setActive(byCoins);
    if (eng::Object* b = VideoBtn.get()) b->setActive(!top && !byCoins);
    if (eng::Text* t = lvl.get()) t->text = top ? "MAX" : "Lvl." + std::to_string(level);
    if (eng::Text* t = Coins.get()) t->text = std::to_string(price);
}

// ---- Upgrading --------------------------------------------------------------------------------

void Upgrading::Describe(eng::FieldList<Upgrading>& f) {
    f.add("UpgradeButtons", &Upgrading::UpgradeButtons).method("Refresh", &Upgrading::Refresh);
}

void Upgrading::OnEnable() { Refresh(); }

void Upgrading::Refresh() {
    for (UpgradeThing& entry : UpgradeButtons) entry.UpdateUI(engine());
}

void Upgrading::BuyBtn(int Index) {
    if (Index < 0 || Index >= static_cast<int>(UpgradeButtons.size())) return;
    UpgradeButtons[static_cast<size_t>(Index)].BuyBtn(*this);
}

// The first entry with the name wins. The pointer leads into UpgradeButtons, so use it at once and
// don't keep it across changes to the vector.
UpgradeThing* Upgrading::Entry(const std::string& name) {
    for (UpgradeThing& entry : UpgradeButtons)
        if (entry.Name == name) return &entry;
    return nullptr;
}

void UpgradeBuyButton::Describe(eng::FieldList<UpgradeBuyButton>& f) {
    f.add("Row", &UpgradeBuyButton::Row)
        .add("Index", &UpgradeBuyButton::Index)
        .method("Buy", &UpgradeBuyButton::Buy);
}

void UpgradeBuyButton::Buy() {
    if (Upgrading* row = Row.get()) row->BuyBtn(Index);
}

// ---- UpgradeEffects ---------------------------------------------------------------------------

void UpgradeEffects::Describe(eng::FieldList<UpgradeEffects>& f) {
    f.add("FatUpgrade", &UpgradeEffects::FatUpgrade)
        .add("FatPerLevel", &UpgradeEffects::FatPerLevel)
        .add("SpeedUpgrade", &UpgradeEffects::SpeedUpgrade)
        .add("SpeedPercentPerLevel", &UpgradeEffects::SpeedPercentPerLevel)
        .add("IncomeUpgrade", &UpgradeEffects::IncomeUpgrade)
        .add("IncomePercentPerLevel", &UpgradeEffects::IncomePercentPerLevel)
        .add("Row", &UpgradeEffects::Row)
        .method("Apply", &UpgradeEffects::Apply);
}

int UpgradeEffects::Level(eng::Engine& e, const std::string& name) {
    // Level 1 adds nothing in the formulas below, so an unnamed upgrade has no effect.
    if (name.empty()) return 1;
    const int saved = GameData::Read(e, GameData::UpgradeKey(name).c_str(), 1);
    const UpgradeEffects* fx = e.findObjectOfType<UpgradeEffects>();
    Upgrading* row = fx ? fx->Row.get() : nullptr;
    const UpgradeThing* entry = row ? row->Entry(name) : nullptr;
    // A saved 9 with a top of 5 acts as 5. With no effects component, row or matching entry there
    // is no top to apply, and the saved level counts as it is.
    return entry ? std::min(saved, entry->MaxLvl) : saved;
}

namespace {
// Levels above 1, never negative (a saved level below 1 adds nothing).
double Extra(int level) { return level > 1 ? static_cast<double>(level) - 1.0 : 0.0; }
// The bounds are applied while the value is still a double, because converting one outside int's
// range is undefined.
int ClampToInt(double v) {
    return static_cast<int>(
        std::clamp(v, 0.0, static_cast<double>(std::numeric_limits<int>::max())));
}
}  // namespace

int UpgradeEffects::Payout(eng::Engine& e, int coins) {
    const UpgradeEffects* fx = e.findObjectOfType<UpgradeEffects>();
    if (!fx || fx->IncomeUpgrade.empty() || coins <= 0) return coins;
    // With 25 percent per level, level 3 gives 1 + 2 × 25 / 100 = 1.5, so 100 coins become 150.
    const double factor = 1.0 + Extra(Level(e, fx->IncomeUpgrade)) *
                                    static_cast<double>(fx->IncomePercentPerLevel) / 100.0;
    return ClampToInt(std::round(static_cast<double>(coins) * factor));
}

int UpgradeEffects::StartFat() const {
    if (FatUpgrade.empty()) return baseFat_;
    const double fat = baseFat_ + Extra(Level(engine(), FatUpgrade)) * FatPerLevel;
    return static_cast<int>(std::clamp(fat, double(BodyFat::kMin), double(BodyFat::kMax)));
}

int UpgradeEffects::RunSpeed() const {
    // A negative baseSpeed_ means the runner's speed has not been read yet, and gives 0.
    if (SpeedUpgrade.empty() || baseSpeed_ < 0) return std::max(baseSpeed_, 0);
    const double factor = 1.0 + Extra(Level(engine(), SpeedUpgrade)) *
                                    static_cast<double>(SpeedPercentPerLevel) / 100.0;
    return ClampToInt(std::round(static_cast<double>(baseSpeed_) * factor));
}

void UpgradeEffects::Start() {
    if (PlayerController* runner = GameRun::of(engine()).Runner()) {
        // Both values are read before Apply changes the runner. Later calls compute from these, so
        // repeated level-ups don't compound.
        baseSpeed_ = runner->baseSpeed();
        baseFat_ = runner->fat().value();
    }
    Apply();
}

void UpgradeEffects::Update() {
    if (fatShown_) return;
    GameManager* gm = GameRun::of(engine()).gameManager.get();
    if (!gm || gm->Game_State != GameState::Playing) return;
    // Set even when there is no gain to show, so the check is made once, on the first playing
    // frame.
    fatShown_ = true;
    // Taken after StartFat's clamp, so near the maximum the toast shows the fat really gained.
    const int extra = StartFat() - baseFat_;
    UIManager* ui = gm->UI_Manager.get();
    if (extra > 0 && ui)
        ui->ShowToast("FAT START +" + std::to_string(extra), UIManager::ToastPosition::Top);
}

void UpgradeEffects::Apply() {
    PlayerController* runner = GameRun::of(engine()).Runner();
    if (!runner) return;
    // Covers a call made before Start has found a runner.
    if (baseSpeed_ < 0) {
        baseSpeed_ = runner->baseSpeed();
        baseFat_ = runner->fat().value();
    }
    runner->SetBaseSpeed(RunSpeed());
    // The starting fat is the menu's: once the run is on, fat is the runner's own business.
    GameManager* gm = GameRun::of(engine()).gameManager.get();
    // With no game manager the fat is still applied; the speed above is set in every state.
    if (gm && gm->Game_State != GameState::Idle) return;
    const int fat = StartFat();
    if (runner->fat().value() == fat) return;
    runner->SetStartFat(fat);
}

void UpgradeThing::Describe(eng::RecordFields<UpgradeThing>& f) {
    f.add("Name", &UpgradeThing::Name)
        .add("lvl", &UpgradeThing::lvl)
        .add("Coins", &UpgradeThing::Coins)
        .add("VideoBtn", &UpgradeThing::VideoBtn)
        .add("coinsBtn", &UpgradeThing::coinsBtn)
        .add("btn", &UpgradeThing::btn)
        .add("_Particles", &UpgradeThing::Particles_)
        .add("onUpgrade", &UpgradeThing::onUpgrade)
        .add("MaxLvl", &UpgradeThing::MaxLvl)
        .range(1, 1000000)
        .copies(&UpgradeThing::obj)
        .describedAs(
            "{\"Name\", \"lvl\", \"Coins\", \"VideoBtn\", \"coinsBtn\", \"btn\", "
            "\"_Particles\", \"onUpgrade\", \"MaxLvl\"}");
}

}  // namespace chonk
