#include "game/wrestling/card_gate.h"

#include "game/wrestling/wrestling_enemy.h"
#include "game/wrestling/wrestling_level_manager.h"
#include "platform/core/engine.h"
#include "platform/motion/animation.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace chonk {

namespace {

// The bout manager of the level a gate was loaded in: the ring sits beside the track under the
// level's root. None while a gate prefab is loaded on its own.
WrestlingLevelManager* LevelBout(WrestlingGate& gate) {
    eng::Transform* root = gate.transform().root();
    if (!root) return nullptr;
    auto bouts = root->object().getComponentsInChildren<WrestlingLevelManager>(true);
    return bouts.empty() ? nullptr : bouts.front();
}

// The loader's check of one half of a gate: its combo is a card of the level's catalogue (a
// card the catalogue lacks would be an empty card, which plays no move and hangs the bout
// when it wins it), and an animation gate's keeper can receive it from the runner.
bool CheckGateCombo(WrestlingGate& gate, Combos combo, eng::LoadContext& ctx, std::string& error) {
    WrestlingLevelManager* bout = LevelBout(gate);
    if (!bout) return true;  // nothing to compare with
    bool listed = false;
    for (const Card& entry : bout->AllCards) listed = listed || entry.CardCombo == combo;
    if (!listed) {
        error = "\"" + ComboName(combo) + "\" is not a card of the bout's catalogue (AllCards)";
        return false;
    }
    if (gate.GateType != GateItemType::Animation) return true;
    WrestlingEnemy* keeper = gate.GateKeeper.get();
    eng::Animator* anim = keeper ? keeper->Anim_.get() : nullptr;
    auto* library = ctx.engine().find<eng::AnimationLibrary>();
    if (!anim || !library) return true;
    std::string err;
    eng::ControllerRef theirs = library->controller(anim->controllerPath(), &err);
    if (!theirs) return error = "GateKeeper: " + err, false;
    if (!HasBoutMove(*theirs, ComboName(Receiving(combo)), "the gate keeper's", error))
        return false;
    eng::ControllerRef runner = library->controller(bout->PlayerAnimController, &err);
    if (runner && !HasBoutMove(*runner, ComboName(combo), "the runner's", error)) return false;
    return true;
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
        .addChecked("LeftGateCombos", &WrestlingGate::LeftGateCombos,
                    [](WrestlingGate& g, eng::LoadContext& ctx, std::string& e) {
                        return CheckGateCombo(g, g.LeftGateCombos, ctx, e);
                    })
        .addChecked("RightGateCombos", &WrestlingGate::RightGateCombos,
                    [](WrestlingGate& g, eng::LoadContext& ctx, std::string& e) {
                        return CheckGateCombo(g, g.RightGateCombos, ctx, e);
                    })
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
