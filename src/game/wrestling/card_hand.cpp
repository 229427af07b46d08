// The hand of cards on the wrestling panel: a card from a gate, its placed object, the layout
// and the arrival animation.
#include "game/flow/game_manager.h"
#include "game/ui/ui_manager.h"
#include "game/wrestling/card_gate.h"
#include "game/wrestling/wrestling_level_manager.h"
#include "platform/core/engine.h"
#include "platform/motion/tween.h"
#include "platform/services/ads.h"
#include "platform/ui/ui.h"

#include <array>

namespace chonk {

using eng::Vec3;

namespace {

// Local X of each card for a hand of 1, 2 and 3 cards.
constexpr std::array<std::array<float, 3>, 3> kLayout{{{0, 0, 0}, {-250, 250, 0}, {-500, 0, 500}}};
// A fourth card (from a gate, with three in hand) sits above the middle of the row; the
// layout leaves a hand of four where it is.
constexpr Vec3 kFourthCardPlace{0, 330, 0};

}  // namespace

void WrestlingLevelManager::ObtainCard(const Card& card) {
    if (CardsInventory.size() > 3) return;  // a fourth card is taken, a fifth is not
    auto added = std::make_shared<Card>(card.HandCopy());
    CardsInventory.push_back(added);
    PlaceNewCard(added);
    RearrangeCardsInventory(false);
    CardTaken(*added, "gate");
    CallWithDelay(0.25f, [this, added] { NewCardGainedAnimation(added); });
}

void WrestlingLevelManager::PlaceNewCard(const CardHandle& card) {
    const size_t rank = static_cast<size_t>(card->ComboRank);
    eng::Button* prefab = rank < CardPrefabs.size() ? CardPrefabs[rank].get() : nullptr;
    GameManager* gm = Gm ? Gm.get() : RunGameManager(engine());
    UIManager* ui = gm ? gm->UI_Manager.get() : nullptr;
    eng::Transform* holder = ui ? ui->Wrestling_Cards_Holder_.get() : nullptr;
    if (!prefab || !holder) return;
    eng::Object& clone = engine().instantiate(prefab->object(), holder);
    eng::Transform& t = clone.transform();
    t.setLocalScale(Vec3(kPlacedCardScale));
    t.setLocalPosition(CardsInventory.size() > 3 ? kFourthCardPlace : Vec3(0));
    clone.setActive(false);
    card->PlacedCard = eng::Ref<eng::Object>(&clone);
    eng::Button* button = clone.getComponent<eng::Button>();
    card->PlacedCardButton = eng::Ref<eng::Button>(button);
    if (CardData* data = clone.getComponent<CardData>()) data->Show(card->ComboImage);
    if (!button) return;
    button->removeAllListeners();
    eng::Ref<WrestlingLevelManager> self(this);
    std::weak_ptr<Card> weak = card;
    button->onClick.addListener([self, weak] {
        WrestlingLevelManager* m = self.get();
        CardHandle c = weak.lock();
        if (!m || !c) return;
        eng::Button* b = c->PlacedCardButton.get();
        if (c->ComboRank == CardRank::Legendary) {
            // A legendary card is offered once: declining the advert leaves it in the hand,
            // but pressing it does nothing any more (and a hand with nothing else to play
            // is dealt again once the advert has gone).
            c->Spent = true;
            if (b) {
                b->removeAllListeners();
                b->interactable = false;
            }
            if (eng::Ads* ads = m->engine().services().ads)
                ads->showRewarded("Combo Card Reward", [self, weak] {
                    WrestlingLevelManager* mm = self.get();
                    if (CardHandle cc = weak.lock(); mm && cc) mm->ApplyCombo(cc);
                });
            m->AfterLegendaryAdvert();
            return;
        }
        m->ApplyCombo(c);
        if (b) b->removeAllListeners();
    });
}

void WrestlingLevelManager::RearrangeCardsInventory(bool IsInstant) {
    const size_t n = CardsInventory.size();
    if (n < 1 || n > 3) return;
    for (size_t i = 0; i < n; ++i) {
        eng::Object* placed = CardsInventory[i]->PlacedCard.get();
        if (!placed) continue;
        const Vec3 to(kLayout[n - 1][i], 0, 0);
        if (IsInstant)
            placed->transform().setLocalPosition(to);
        else
            tweens().localMove(placed->transform(), to, 0.25f).setEase(eng::Ease::Linear);
    }
}

void WrestlingLevelManager::NewCardGainedAnimation(const CardHandle& card) {
    eng::Object* placed = card->PlacedCard.get();
    if (!placed) return;
    placed->setActive(true);
    SpawnCardFx(PortalFx, *card, 1.0f, 1.0f);
    eng::Transform& t = placed->transform();
    const Vec3 full = t.localScale();
    t.setLocalScale(Vec3(0));
    tweens().scale(t, full, 0.5f).setEase(eng::Ease::Linear);
    CardHandle self = card;
    tweens()
        .localRotateBy(t, Vec3(720, 0, 0), 0.5f)
        .setEase(eng::Ease::Linear)
        .onComplete([this, self] { SpawnCardFx(BuffFx, *self, 1.0f, 1.0f); });
}

void WrestlingLevelManager::SpawnCardFx(const std::vector<eng::Ref<eng::Transform>>& templates,
                                        const Card& card, float scale, float life) {
    const size_t rank = static_cast<size_t>(card.ComboRank);
    eng::Transform* fx = rank < templates.size() ? templates[rank].get() : nullptr;
    eng::Object* placed = card.PlacedCard.get();
    if (!fx || !placed) return;
    // Interface effects live beside the hand, on the cards' panel.
    eng::Transform* holder = placed->transform().parent();
    eng::Transform* panel = holder && holder->parent() ? holder->parent() : holder;
    eng::Object& clone = engine().instantiate(fx->object(), panel);
    clone.transform().setPosition(placed->transform().position());
    clone.transform().setLocalScale(Vec3(scale));
    engine().destroy(clone, life);
}

}  // namespace chonk
