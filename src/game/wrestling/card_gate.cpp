/*
 * Fills the two halves of a track gate from the current bout's card catalogue and passes the
 * chosen half to the bout manager when the runner enters. The cards are fetched before the gate is
 * painted, because pictures and captions come from the copies. CardData does the matching job for
 * a card on the panel.
 */
#include "game/wrestling/card_gate.h"

#include "game/wrestling/wrestling_enemy.h"
#include "game/wrestling/wrestling_level_manager.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace chonk {

namespace {

// Built once, in the order of the enum values, so that a name's position in the list equals its
// Combos value.
const std::vector<std::string>& ComboNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (int v = 0; v < kComboCount; ++v) out.push_back(ComboName(static_cast<Combos>(v)));
        return out;
    }();
    return names;
}

// A card without a picture leaves a faint white pane at quarter opacity.
void ShowOnGate(eng::Renderer* image, eng::TextMesh* title, const Card& card) {
    if (image)
        image->setTint(card.ComboImage.empty() ? eng::Color(1, 1, 1, 0.25f)
                                               : card.ComboImage.color);
    if (title) title->text = card.ComboImage.title;
}

}  // namespace

void CardData::Show(const ComboPicture& picture) {
    if (eng::Image* image = ComboImage.get()) {
        image->sprite = picture.sprite;
        image->color = picture.color;
        image->setEnabled(!picture.empty());
    }
    if (eng::Text* text = ComboTitle.get()) text->text = picture.title;
}

void CardData::Describe(eng::FieldList<CardData>& f) {
    f.add("ComboImage", &CardData::ComboImage).add("ComboTitle", &CardData::ComboTitle);
}

void WrestlingGate::Describe(eng::FieldList<WrestlingGate>& f) {
    f.inherit<GatesManager>()
        .addEnum("GateType", &WrestlingGate::GateType, {"Card", "Animation"})
        .add("GateKeeper", &WrestlingGate::GateKeeper)
        .addEnum("LeftGateCombos", &WrestlingGate::LeftGateCombos, ComboNames())
        .addEnum("RightGateCombos", &WrestlingGate::RightGateCombos, ComboNames())
        .add("LeftGateImage", &WrestlingGate::LeftGateImage)
        .add("RightGateImage", &WrestlingGate::RightGateImage)
        .add("LeftGateTitle", &WrestlingGate::LeftGateTitle)
        .add("RightGateTitle", &WrestlingGate::RightGateTitle);
}

void WrestlingGate::Start() { SetupCards(); }

void WrestlingGate::SetupCards() {
    GetCards();
    ShowOnGate(LeftGateImage.get(), LeftGateTitle.get(), LeftGateCard);
    ShowOnGate(RightGateImage.get(), RightGateTitle.get(), RightGateCard);
}

// Without a bout both cards keep what they hold.
void WrestlingGate::GetCards() {
    WrestlingLevelManager* bout = CurrentBout(engine());
    if (!bout) return;
    // Copies only what describes the combo; the handles to a placed card stay as they are.
    auto take = [](const Card& entry, Card& into) {
        into.CardCombo = entry.CardCombo;
        into.ComboImage = entry.ComboImage;
        into.ComboRank = entry.ComboRank;
    };
    for (const Card& entry : bout->AllCards) {
        if (entry.CardCombo == LeftGateCombos) take(entry, LeftGateCard);
        // A separate test rather than an else, so one entry can fill both halves when they offer
        // the same combo.
        if (entry.CardCombo == RightGateCombos) take(entry, RightGateCard);
    }
}

// Colliders without the Player tag are ignored; the side is judged by where the runner is on
// entering.
void WrestlingGate::OnTriggerEnter(eng::Collider& other) {
    if (!other.object().compareTag("Player")) return;
    GetItems(other.transform().position().x < 0);
}

void WrestlingGate::GetItems(bool IsLeftGate) {
    const Card& card = IsLeftGate ? LeftGateCard : RightGateCard;
    WrestlingLevelManager* bout = CurrentBout(engine());
    if (!bout) return;
    if (GateType == GateItemType::Card) {
        // The hand makes its own copy of the card and ignores it when four are already held.
        bout->ObtainCard(card);
        return;
    }
    WrestlingEnemy* keeper = GateKeeper.get();
    // An Animation gate without a keeper plays no combo.
    if (!keeper) return;
    // The keeper stays on the track when the gate sinks away.
    keeper->transform().setParent(transform().parent(), true);
    bout->PlayCombo(card, GateKeeper);
}

}  // namespace chonk
