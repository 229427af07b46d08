// The bout's vocabulary: the moves (Combos), card rarity (CardRank), the card record (Card)
// with its face picture, and the check that keeps a bout's two animation sets in step.
//
// A move's identifier text ("Combo_3_Attack") is at once the trigger and the clip name in the
// wrestlers' bout animation sets. Combo k attacks with 2k and is received with 2k + 1.
#pragma once

#include "platform/base/math.h"
#include "platform/base/ref.h"
#include "platform/core/fields.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace eng {
struct AnimatorController;
class Button;
}  // namespace eng

namespace chonk {

enum class Combos : int32_t {
    Idle = 0,
    FrontFlip = 1,
    Combo_1_Attack = 2,
    Combo_1_Receive = 3,
    Combo_2_Attack = 4,
    Combo_2_Receive = 5,
    Combo_3_Attack = 6,
    Combo_3_Receive = 7,
    Combo_4_Attack = 8,
    Combo_4_Receive = 9,
    Combo_5_Attack = 10,
    Combo_5_Receive = 11,
    Combo_6_Attack = 12,
    Combo_6_Receive = 13,
    Combo_7_Attack = 14,
    Combo_7_Receive = 15,
    Combo_8_Attack = 16,
    Combo_8_Receive = 17,
    Combo_9_Attack = 18,
    Combo_9_Receive = 19,
    Combo_10_Attack = 20,
    Combo_10_Receive = 21,
    Combo_11_Attack = 22,
    Combo_11_Receive = 23,
    Combo_12_Attack = 24,
    Combo_12_Receive = 25,
    Combo_13_Attack = 26,
    Combo_13_Receive = 27,
    Combo_14_Attack = 28,
    Combo_14_Receive = 29,
};
constexpr int kComboCount = 30;
constexpr int kComboMoves = 14;

// "Idle", "FrontFlip", "Combo_1_Attack", ...; "" outside 0..29.
std::string ComboName(Combos combo);
// The move of an identifier text, or false when the text names none.
bool ComboFromName(std::string_view name, Combos& out);
// A combo's receiving move: its attacking move + 1.
inline Combos Receiving(Combos attack) { return static_cast<Combos>(static_cast<int>(attack) + 1); }

enum class CardRank : int32_t { Normal = 0, Rare = 1, Legendary = 2 };
constexpr int kRankCount = 3;

// A card's face: an interface sprite (one of the "ui/..." pictures), its tint and a caption.
// Written in data as {"sprite": "ui/star", "color": "#FF8800", "title": "Suplex"}.
struct ComboPicture {
    std::string sprite;
    eng::Color color{1, 1, 1, 1};
    std::string title;
    bool empty() const { return sprite.empty() && title.empty(); }

    // Data: {"sprite": name, "color": colour, "title": text}, or null for none.
    static void Describe(eng::RecordFields<ComboPicture>& f);
};

// The card record. Catalogue entries use the first three fields; a card in the hand is a copy
// of those three with its own placed interface object.
struct Card {
    ComboPicture ComboImage;
    Combos CardCombo = Combos::Idle;
    CardRank ComboRank = CardRank::Normal;
    eng::Ref<eng::Object> PlacedCard;
    eng::Ref<eng::Button> PlacedCardButton;
    // A hand card that can no longer be played: a legendary card whose advert was asked for
    // and not granted. It stays in the hand until the next deal clears it.
    bool Spent = false;

    // Data: {"ComboImage": picture, "CardCombo": "Combo_k_Attack", "ComboRank": "Normal" |
    // "Rare" | "Legendary"}; the placed interface objects are the hand's, never data.
    static void Describe(eng::RecordFields<Card>& f);

    // A new hand card of this card's move, picture and rank: nothing placed, not spent.
    Card HandCopy() const {
        Card c;
        c.ComboImage = ComboImage;
        c.CardCombo = CardCombo;
        c.ComboRank = ComboRank;
        return c;
    }
};

// Checks the bout animation sets of the runner and of an enemy: every move has its trigger and
// a clip, and for every combo the enemy's receiving clip lasts at least as long as the runner's
// attacking clip (the enemy's end-of-move death test must come after the runner's hit, or the
// win is never seen). On failure `error` names the move and, for a short clip, both lengths.
bool CheckBoutAnimationSets(const eng::AnimatorController& runner,
                            const eng::AnimatorController& enemy, std::string& error);

// Whether `set` has the trigger and a clip of `move`; `who` names the set in the message
// ("the runner's").
bool HasBoutMove(const eng::AnimatorController& set, const std::string& move, const char* who,
                 std::string& error);

}  // namespace chonk

namespace eng {
// A move written as its identifier text ("Combo_3_Attack") or its value 0..29.
template <>
struct FieldTraits<chonk::Combos> {
    static const char* expected() { return "a move name (\"Combo_k_Attack\", ...) or 0..29"; }
    static bool read(chonk::Combos& v, const Json& j, LoadContext& ctx, std::string& err);
    static void copy(chonk::Combos s, chonk::Combos& d, const CloneMap&) { d = s; }
};
}  // namespace eng
