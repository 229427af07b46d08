/*
 * Keeps three things in step for every skin: the saved key, the look of its card and the model on
 * the preview stage. Card taps and buy buttons enter through ShopItem, which passes its ID to
 * ShopManager. Both kinds of purchase go through Unlocker, and that ends in SelectCharacter, the
 * one place where cards, saved keys, preview and runner change together. Purchases hold a
 * GameData::Batch around the whole chain. When a card starts, it takes its state back from the
 * saved key.
 */
#include "game/ui/shop.h"

#include "game/device/vibration_requests.h"
#include "game/state/cash_manager.h"
#include "game/state/game_data.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace chonk {

namespace {
// An empty reference is skipped, so a designer may leave any of these objects unset.
void Show(const eng::Ref<eng::Object>& o, bool on) {
    if (eng::Object* obj = o.get()) obj->setActive(on);
}
}  // namespace

// ---- ShopManager ------------------------------------------------------------------------------

void ShopManager::Describe(eng::FieldList<ShopManager>& f) {
    f.add("ShopBtn", &ShopManager::ShopBtn)
        .add("Shop_Panel", &ShopManager::Shop_Panel)
        .add("MainMenuBG", &ShopManager::MainMenuBG)
        .add("CharactersHolder", &ShopManager::CharactersHolder)
        .add("Characters", &ShopManager::Characters)
        .add("Characters_Buttons", &ShopManager::Characters_Buttons)
        .add("IsShopSetup", &ShopManager::IsShopSetup)
        .method("OpenShop", &ShopManager::OpenShop)
        .method("CloseShop", &ShopManager::CloseShop)
        .method("SetupShop", &ShopManager::SetupShop)
        .method("OpenShopAuto", &ShopManager::OpenShopAuto);
}

// Everything is hidden first, because EnableShopBtn only ever switches things on.
void ShopManager::Start() {
    Show(CharactersHolder, false);
    Show(Shop_Panel, false);
    Show(ShopBtn, false);
    if (eng::Image* bg = MainMenuBG.get()) bg->setEnabled(false);
    EnableShopBtn();
}

// Level 2 returns at once and leaves the button hidden, level 3 shows it with the pulse and the
// backdrop, and level 4 shows the plain button. The pulse loops without end (-1) until OpenShop
// kills it.
void ShopManager::EnableShopBtn() {
    const int level = GameData::VisibleCoreLevelNo(engine());
    if (level < kShopFromLevel) return;
    Show(ShopBtn, true);
    if (level != kShopFromLevel) return;
    if (eng::Object* button = ShopBtn.get())
        tweens()
            .scale(button->transform(), 1.5f, 0.5f)
            .setEase(eng::Ease::Linear)
            .setLoops(-1, eng::LoopType::Yoyo);
    if (eng::Image* bg = MainMenuBG.get()) bg->setEnabled(true);
}

void ShopManager::Vibrate() { Vibration::Vibrate(*this, kVibrationMs); }

void ShopManager::OpenShop() {
    Show(CharactersHolder, true);
    Vibrate();
    if (eng::Object* button = ShopBtn.get()) tweens().kill(button->transform());
    SetupShop();
    Show(Shop_Panel, true);
    for (const auto& card : Characters_Buttons)
        if (eng::Object* c = card.get()) c->transform().setLocalScale(eng::Vec3(1));
}

void ShopManager::CloseShop() {
    Vibrate();
    Show(Shop_Panel, false);
    Show(CharactersHolder, false);
    if (eng::Ads* ads = engine().services().ads) ads->showInterstitial("Shop_Close");
}

// Runs its body once per manager. Later openings can skip it because SelectCharacter updates the
// preview itself whenever the choice changes.
void ShopManager::SetupShop() {
    if (IsShopSetup) return;
    IsShopSetup = true;
    const int current = GameData::CurrentCharacter(engine());
    UpdateItem(current);
}

// Hides every model before showing one, so an index outside the list leaves the stage empty.
void ShopManager::UpdateItem(int Index) {
    for (const auto& model : Characters) Show(model, false);
    if (Index >= 0 && Index < static_cast<int>(Characters.size()))
        Show(Characters[static_cast<size_t>(Index)], true);
}

// Gives null for an index outside the list, an empty slot or a card object without a ShopItem, so
// callers test the result.
ShopItem* ShopManager::Card(int index) const {
    if (index < 0 || index >= CardCount()) return nullptr;
    eng::Object* card = Characters_Buttons[static_cast<size_t>(index)].get();
    return card ? card->getComponent<ShopItem>() : nullptr;
}

// Does not test that the skin is unlocked. That rule rests on the callers: a card's own button is
// interactable only while Unlocked, and Unlocker is the step that follows a purchase.
void ShopManager::SelectCharacter(int Index) {
    if (Index < 0 || Index >= CardCount()) return;
    Vibrate();
    eng::Engine& e = engine();
    GameData::Batch selection(e);  // the old skin's key, the new one's and the choice: one commit
    // Must run before the new skin is marked. With card 0 selected and Index 2, key 0 becomes 1,
    // then key 2 becomes 2. If Index is already the selected card, its key goes to 1 here and back
    // to 2 below.
    for (int i = 0; i < CardCount(); ++i) {
        ShopItem* card = Card(i);
        if (!card || card->ItemState != ShopItem::State::Selected) continue;
        card->SetState(ShopItem::State::Unlocked);
        GameData::Write(e, GameData::CharacterKey(i).c_str(), 1);
    }
    if (ShopItem* card = Card(Index)) card->SetState(ShopItem::State::Selected);
    GameData::Write(e, GameData::CharacterKey(Index).c_str(), 2);
    GameData::SetCurrentCharacter(e, Index);
    UpdateItem(Index);
    // Comes after the writes, because the runner puts on the saved skin.
    ApplySkinToRunner(engine());
}

// The analytics number counts from 1, so skin 0 is reported as "1". Only the card is set to
// Unlocked here; the saved key goes straight to 2 in SelectCharacter.
void ShopManager::Unlocker(int ID) {
    if (ID < 0 || ID >= CardCount()) return;
    if (eng::Analytics* analytics = engine().services().analytics)
        analytics->custom(eng::AnalyticsKind::GameData, {"Skin Unlocked", std::to_string(ID + 1)});
    if (ShopItem* card = Card(ID)) card->SetState(ShopItem::State::Unlocked);
    SelectCharacter(ID);
}

// Card, wallet and price are all checked before anything changes. With 500 coins and a price of
// 300 the balance becomes 200, and a balance equal to the price is enough and leaves 0.
void ShopManager::BuyWithCash(int Index) {
    ShopItem* card = Card(Index);
    GameManager* gm = GameRun::of(engine()).gameManager.get();
    CashManager* wallet = gm ? gm->Cash_Manager.get() : nullptr;
    if (!card || !wallet) return;
    const int price = card->Amount;
    if (wallet->Coins() < price) return;  // too few coins: nothing happens
    GameData::Batch purchase(engine());   // the coins and the skin: saved together or not at all
    wallet->SetCoins(wallet->Coins() - price);
    wallet->UpdateCashAmount(wallet->Coins());
    Unlocker(Index);
}

void ShopManager::BuyWithAd(int Index) {
    if (Index < 0 || Index >= CardCount()) return;
    eng::Ads* ads = engine().services().ads;
    if (!ads) return;
    // The advert can outlast the shop, so the callback holds a reference and looks the shop up
    // again. If it is gone by then, nothing is unlocked.
    eng::Ref<ShopManager> self(this);
    ads->showRewarded("Shop_Unlock", [self, Index] {
        if (ShopManager* shop = self.get()) {
            GameData::Batch purchase(shop->engine());
            shop->Unlocker(Index);
        }
    });
}

// Visible level 4 gives next = 5 and opens the shop, 5 gives 6 and does not, 9 gives 10 and does.
// The lower bound keeps out 0, which is also divisible by 5.
void ShopManager::OpenShopAuto() {
    const int next = GameData::VisibleCoreLevelNo(engine()) + 1;
    if (next >= 5 && next % 5 == 0) OpenShop();
}

// Works from the saved keys where SelectCharacter works from the cards. Only keys holding 2 are
// lowered, so locked skins stay at 0. It opens no batch itself, and index is not checked against
// count.
void ShopManager::StoreSelection(eng::Engine& e, int index, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string key = GameData::CharacterKey(i);
        if (i != index && GameData::Read(e, key.c_str(), 0) == 2)
            GameData::Write(e, key.c_str(), 1);
    }
    GameData::Write(e, GameData::CharacterKey(index).c_str(), 2);
    GameData::SetCurrentCharacter(e, index);
}

// Without a runner nothing happens here, and the saved choice stays as it is.
void ShopManager::ApplySkinToRunner(eng::Engine& e) {
    if (PlayerController* runner = GameRun::of(e).Runner()) runner->SetupSkin();
}

// ---- ShopItem ---------------------------------------------------------------------------------

void ShopItem::Describe(eng::FieldList<ShopItem>& f) {
    // The names stand in the order of the State values 0, 1 and 2.
    f.addEnum("ItemState", &ShopItem::ItemState, {"Locked", "Unlocked", "Selected"})
        .add("ID", &ShopItem::ID)
        .add("btn", &ShopItem::btn)
        .add("BuyBtn", &ShopItem::BuyBtn)
        .add("Amount", &ShopItem::Amount)
        .add("Selected", &ShopItem::Selected)
        .add("Unlocked", &ShopItem::Unlocked)
        .add("Locked", &ShopItem::Locked)
        .add("Icon", &ShopItem::Icon)
        .add("Shop", &ShopItem::Shop)
        .method("SelectItem", &ShopItem::SelectItem)
        .method("BuyWithCash", &ShopItem::BuyWithCash)
        .method("BuyWithAd", &ShopItem::BuyWithAd)
        .method("Setup", &ShopItem::Setup);
}

// The default is written before GetState reads, otherwise card 0 would come up Locked in a new
// game. Every card repeats the same write, so it does not matter which one starts first.
void ShopItem::Start() {
    eng::Engine& e = engine();
    // No skin ever selected: skin 0 is the selected default.
    if (eng::Store* store = e.services().store;
        store && !store->hasKey(GameData::kCurrentCharacter))
        GameData::Write(e, GameData::CharacterKey(0).c_str(), 2);
    GetState();
    // The flag prevents a second listener, which would run the selection twice for one tap.
    if (eng::Button* b = btn.get(); b && !listening_) {
        listening_ = true;
        eng::Ref<ShopItem> self(this);
        b->addListener([self] {
            if (ShopItem* item = self.get()) item->SelectItem();
        });
    }
}

void ShopItem::GetState() {
    switch (GameData::Read(engine(), GameData::CharacterKey(ID).c_str(), 0)) {
        case 0:
            SetState(State::Locked);
            break;
        case 1:
            SetState(State::Unlocked);
            break;
        case 2:
            SetState(State::Selected);
            break;
        default:
            break;
    }
}

// Changes only the card, not the saved key; callers write that themselves. Hiding all three
// overlays first means no earlier look remains.
void ShopItem::SetState(State state) {
    Show(Selected, false);
    Show(Unlocked, false);
    Show(Locked, false);
    ItemState = state;
    switch (state) {
        case State::Locked:
            Show(Locked, true);
            break;
        case State::Unlocked:
            Show(Unlocked, true);
            break;
        case State::Selected:
            Show(Selected, true);
            break;
        default:
            break;  // outside the enumeration: every overlay hidden
    }
    // A Locked card must be bought first and a Selected one has nothing left to choose, so only
    // Unlocked reacts to taps.
    if (eng::Button* b = btn.get()) b->interactable = state == State::Unlocked;
}

void ShopItem::SelectItem() {
    if (ShopManager* shop = Shop.get()) shop->SelectCharacter(ID);
}

void ShopItem::BuyWithCash() {
    if (ShopManager* shop = Shop.get()) shop->BuyWithCash(ID);
}

void ShopItem::BuyWithAd() {
    if (ShopManager* shop = Shop.get()) shop->BuyWithAd(ID);
}

void ShopItem::Setup() {
    eng::Transform& t = transform();
    btn = eng::Ref<eng::Button>(object().getComponent<eng::Button>());
    // A card with fewer children gets an empty reference for the missing overlay, and the loop
    // below skips it.
    auto child = [&t](int i) {
        return i < t.childCount() ? eng::Ref<eng::Object>(&t.child(i)->object())
                                  : eng::Ref<eng::Object>();
    };
    Selected = child(0);
    Unlocked = child(1);
    Locked = child(2);
    for (const auto& overlay : {Selected, Unlocked, Locked}) {
        eng::Object* o = overlay.get();
        if (!o || o->transform().childCount() == 0) continue;
        if (auto* image = o->transform().child(0)->object().getComponent<eng::Image>())
            image->sprite = Icon;
    }
    // The buy button is only ever switched off here; with enough coins it keeps the state it had.
    GameManager* gm = GameRun::of(engine()).gameManager.get();
    if (CashManager* wallet = gm ? gm->Cash_Manager.get() : nullptr)
        if (wallet->Coins() < Amount)
            if (eng::Button* buy = BuyBtn.get()) buy->interactable = false;
}

// ---- SkinBtnManager ---------------------------------------------------------------------------

void SkinBtnManager::Describe(eng::FieldList<SkinBtnManager>& f) {
    f.addEnum("CurrentState", &SkinBtnManager::CurrentState, {"Locked", "Unlocked", "Selected"})
        .add("Locked", &SkinBtnManager::Locked)
        .add("Unlocked", &SkinBtnManager::Unlocked)
        .add("Selected", &SkinBtnManager::Selected)
        .method("UpdateState", &SkinBtnManager::UpdateState);
}

// A value outside the enumeration shows Locked, whereas ShopItem::SetState hides every overlay in
// that case.
void SkinBtnManager::UpdateState() {
    const int s = static_cast<int>(CurrentState);
    Show(Selected, s == 2);
    Show(Unlocked, s == 1);
    Show(Locked, s != 1 && s != 2);
}

}  // namespace chonk
