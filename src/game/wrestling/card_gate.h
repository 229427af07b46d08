// Combo cards on the track and on the wrestling panel.
//
// A card gate is a pair of side-by-side gates, each showing a card's picture; the runner takes
// the half it passes through (world X below 0 is the left half, 0 itself the right). A `Card`
// gate adds its card to the hand; an `Animation` gate has the runner perform the combo on the
// gate keeper standing at the gate and run on. Either way the gate sinks away behind the runner
// (GatesManager).
//
// CardData sits on a placed-card template (one per CardRank) and shows the card's face.
#pragma once

#include "game/track/gates.h"
#include "game/wrestling/combos.h"
#include "platform/core/fields.h"

namespace eng {
class Image;
class Text;
class Renderer;
class TextMesh;
}  // namespace eng

namespace chonk {

class WrestlingEnemy;

enum class GateItemType : int32_t { Card = 0, Animation = 1 };

class CardData : public eng::Component {
    ENG_COMPONENT(CardData)
  public:
    eng::Ref<eng::Image> ComboImage;  // designer: the face picture
    eng::Ref<eng::Text> ComboTitle;   // designer, optional: the combo's caption

    // Shows `picture` on the card: the sprite in its tint, and the caption.
    void Show(const ComboPicture& picture);

    static void Describe(eng::FieldList<CardData>& f);
};

class WrestlingGate : public GatesManager {
    ENG_COMPONENT(WrestlingGate)
  public:
    GateItemType GateType = GateItemType::Card;  // designer
    eng::Ref<WrestlingEnemy> GateKeeper;         // designer: Animation gates, a child of the gate
    Combos LeftGateCombos = Combos::Idle;        // designer
    Combos RightGateCombos = Combos::Idle;       // designer
    Card LeftGateCard;                           // filled from the catalogue
    Card RightGateCard;
    eng::Ref<eng::Renderer> LeftGateImage;   // designer: the left card's picture on the gate
    eng::Ref<eng::Renderer> RightGateImage;  // designer
    eng::Ref<eng::TextMesh> LeftGateTitle;   // designer, optional: the left card's caption
    eng::Ref<eng::TextMesh> RightGateTitle;  // designer, optional

    void SetupCards();
    // Copies the catalogue entries of the two combos (the last match wins; no match leaves
    // the card empty).
    void GetCards();
    void GetItems(bool IsLeftGate);

    // The catalogue lives on the level's bout manager, set up before the first frame.
    void Start() override;
    void OnTriggerEnter(eng::Collider& other) override;

    static void Describe(eng::FieldList<WrestlingGate>& f);
};

}  // namespace chonk
