// The skin shop of the main menu: one card per skin, a preview model of each skin on a small
// preview stage, and the saved state of every skin.
//
// A skin is Locked (0), Unlocked (1) or Selected (2), saved under "Character_" + index; exactly
// one skin is selected, and its index is saved as "CurrentCharacter". A locked skin is bought
// with coins at its card's price (BuyWithCash) or unlocked by a rewarded advert "Shop_Unlock"
// (BuyWithAd); either way it is selected at once, put on the runner (PlayerController::
// SetupSkin) and shown on the preview stage. Tapping an unlocked card selects it; the selected
// and the locked cards' own buttons are not interactable.
//
// The shop button shows from level 3 on ("VisibleCoreLevelNo" >= 3); on level 3 itself it
// pulses and the main menu's backdrop image is shown.
//
// Buttons that act on one skin are bound to the card (ShopItem), which knows its skin index:
// a card's buy buttons call "BuyWithCash" / "BuyWithAd" on their card, the card's own button
// selects it. The shop's own buttons call "OpenShop" and "CloseShop" on the ShopManager.
#pragma once

#include "platform/core/fields.h"
#include "platform/motion/tween.h"

#include <cstdint>
#include <string>
#include <vector>

namespace eng {
class Button;
class Image;
}  // namespace eng

namespace chonk {

class ShopItem;

class ShopManager : public eng::Component {
    ENG_COMPONENT(ShopManager)
  public:
    static constexpr int kShopFromLevel = 3;
    static constexpr int kVibrationMs = 10;

    // ---- designer references ----
    eng::Ref<eng::Object> ShopBtn;                  // the main-menu button that opens the shop
    eng::Ref<eng::Object> Shop_Panel;               // the panel with the cards
    eng::Ref<eng::Image> MainMenuBG;                // backdrop image, shown on level 3 only
    eng::Ref<eng::Object> CharactersHolder;         // the preview stage
    std::vector<eng::Ref<eng::Object>> Characters;  // preview model per skin
    std::vector<eng::Ref<eng::Object>> Characters_Buttons;  // card per skin (with a ShopItem)
    bool IsShopSetup = false;  // the preview stage has been prepared in this scene

    void OpenShop();
    void CloseShop();
    void SetupShop();
    void UpdateItem(int Index);  // shows the preview model of skin Index only
    // Selects an unlocked (or just unlocked) skin: every selected card becomes unlocked, the
    // skin's key becomes 2 and CurrentCharacter its index; the preview and the runner follow.
    // Indices outside the card list are ignored.
    void SelectCharacter(int Index);
    void Unlocker(int ID);  // ["Skin Unlocked", ID + 1], unlocked, then selected
    void BuyWithCash(int Index);
    void BuyWithAd(int Index);
    void EnableShopBtn();
    void OpenShopAuto();  // opens the shop when the next level number is a multiple of 5

    ShopItem* Card(int index) const;
    int CardCount() const { return static_cast<int>(Characters_Buttons.size()); }

    // The saved selection of `index` among `count` skins, for callers without the cards (the
    // next-unlock claim): every key holding 2 becomes 1, the skin's key 2, CurrentCharacter it.
    static void StoreSelection(eng::Engine& e, int index, int count);
    // The player's runner wears the saved skin again.
    static void ApplySkinToRunner(eng::Engine& e);

    void Start() override;

    static void Describe(eng::FieldList<ShopManager>& f);

  private:
    void Vibrate();
};

class ShopItem : public eng::Component {
    ENG_COMPONENT(ShopItem)
  public:
    enum class State : int32_t { Locked = 0, Unlocked = 1, Selected = 2 };

    State ItemState = State::Locked;
    int ID = 0;                      // designer: the skin index (its place in the shop)
    eng::Ref<eng::Button> btn;       // designer: the card's own button (selects)
    eng::Ref<eng::Button> BuyBtn;    // designer: the buy-with-coins button
    int Amount = 0;                  // designer: the price in coins
    eng::Ref<eng::Object> Selected;  // designer: the three state overlays
    eng::Ref<eng::Object> Unlocked;
    eng::Ref<eng::Object> Locked;
    std::string Icon;            // designer: the skin's icon picture
    eng::Ref<ShopManager> Shop;  // designer

    // Authoring aid: takes btn and the overlays from the card's own structure (children 0, 1,
    // 2 are Selected, Unlocked, Locked), shows Icon in each overlay's first child, and makes the
    // buy button not interactable when the coins fall short.
    void Setup();
    void GetState();  // from "Character_" + ID; an unknown stored value changes nothing
    void SetState(State state);
    void SelectItem();
    // The card's buy buttons: the shop's purchase of this card's skin.
    void BuyWithCash();
    void BuyWithAd();

    void Start() override;

    static void Describe(eng::FieldList<ShopItem>& f);

  private:
    bool listening_ = false;
};

// A stand-alone card look: shows the overlay of CurrentState (Selected for 2, Unlocked for 1,
// Locked otherwise).
// No scene or level places one today; it stays as one of the game's components, ready for a
// designer to place.
class SkinBtnManager : public eng::Component {
    ENG_COMPONENT(SkinBtnManager)
  public:
    enum class BtnState : int32_t { Locked = 0, Unlocked = 1, Selected = 2 };
    BtnState CurrentState = BtnState::Locked;
    eng::Ref<eng::Object> Locked;
    eng::Ref<eng::Object> Unlocked;
    eng::Ref<eng::Object> Selected;

    void UpdateState();

    static void Describe(eng::FieldList<SkinBtnManager>& f);
};

}  // namespace chonk
