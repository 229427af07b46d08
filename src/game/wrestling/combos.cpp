/*
 * Converts bout moves to their identifier texts and back, reads moves and cards from data, and
 * checks that two animation sets can play a bout together. ComboFromName and the set check both go
 * through ComboName, so changing its spelling changes what data must contain and which triggers
 * and clips are looked up. The data readers refuse a value by returning false, and the set check
 * stops at the first problem and describes it in its message.
 */
#include "game/wrestling/combos.h"

#include "platform/motion/animation.h"
#include "platform/ui/ui.h"

#include <cstdio>

namespace chonk {

std::string ComboName(Combos combo) {
    const int v = static_cast<int>(combo);
    if (v == 0) return "Idle";
    if (v == 1) return "FrontFlip";
    // 0 and 1 are already handled, so this refuses negatives and anything from 30 up. For the
    // rest, half the value is the combo number and the parity is the side: 7 gives 7 / 2 = 3 and
    // odd, hence "Combo_3_Receive".
    if (v < 2 || v >= kComboCount) return "";
    return "Combo_" + std::to_string(v / 2) + (v % 2 == 0 ? "_Attack" : "_Receive");
}

bool ComboFromName(std::string_view name, Combos& out) {
    // Inverts ComboName by trying each value, so the two cannot disagree. The range tried holds no
    // unnamed value, so an empty text matches nothing; without a match `out` keeps its old value.
    for (int v = 0; v < kComboCount; ++v)
        if (ComboName(static_cast<Combos>(v)) == name) {
            out = static_cast<Combos>(v);
            return true;
        }
    return false;
}

namespace {

std::string seconds(float s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g s", static_cast<double>(s));
    return buf;
}

}  // namespace

// The move's trigger and clip, or a message naming what is missing.
bool HasBoutMove(const eng::AnimatorController& set, const std::string& move, const char* who,
                 std::string& error) {
    const eng::AnimatorParameter* p = set.parameter(move);
    if (!p || p->type != eng::ParameterType::Trigger) {
        error = std::string(who) + " set \"" + set.path + "\" has no trigger \"" + move + "\"";
        return false;
    }
    // A clip of zero length counts as missing: the bout times its hits and its return to idle by
    // clip length.
    const eng::AnimationClip* clip = set.clip(move);
    if (!clip || clip->length <= 0) {
        error = std::string(who) + " set \"" + set.path + "\" has no clip \"" + move + "\"";
        return false;
    }
    return true;
}

bool CheckBoutAnimationSets(const eng::AnimatorController& runner,
                            const eng::AnimatorController& enemy, std::string& error) {
    for (int v = 0; v < kComboCount; ++v) {
        const std::string move = ComboName(static_cast<Combos>(v));
        if (!HasBoutMove(runner, move, "the runner's", error)) return false;
        // The enemy never flips into the ring.
        if (v != static_cast<int>(Combos::FrontFlip) &&
            !HasBoutMove(enemy, move, "the enemy's", error))
            return false;
    }
    for (int k = 1; k <= kComboMoves; ++k) {
        const std::string attack = ComboName(static_cast<Combos>(2 * k));
        const std::string receive = ComboName(static_cast<Combos>(2 * k + 1));
        // The loop above has already found both clips, so they can be dereferenced here. Keep this
        // loop second.
        const float a = runner.clip(attack)->length;
        const float r = enemy.clip(receive)->length;
        // Equal lengths pass. With a 1.2 s attack and a 1.0 s receive, the enemy would test its
        // health at 1.0 s, go idle, and lose the health only at 1.2 s, when nothing tests it
        // again.
        if (r < a) {
            error = "Combo_" + std::to_string(k) + ": the enemy's " + receive + " clip (" +
                    seconds(r) + ") is shorter than the runner's " + attack + " clip (" +
                    seconds(a) + ")";
            return false;
        }
    }
    return true;
}

void ComboPicture::Describe(eng::RecordFields<ComboPicture>& f) {
    f.add("sprite", &ComboPicture::sprite)
        .add("color", &ComboPicture::color)
        .add("title", &ComboPicture::title)
        .nullIsEmpty()
        .fromDefaults()
        .describedAs("a card picture {\"sprite\": name, \"color\": colour, \"title\": text}");
}

void Card::Describe(eng::RecordFields<Card>& f) {
    f.add("ComboImage", &Card::ComboImage)
        .add<Combos>("CardCombo", &Card::CardCombo, "a move name or 0..29",
                     [](Combos& v, const eng::Json& j, eng::LoadContext&, std::string& err) {
                         const bool named = j.is_string() && ComboFromName(j.get<std::string>(), v);
                         const bool numbered = j.is_number_integer() && j.get<int>() >= 0 &&
                                               j.get<int>() < kComboCount;
                         if (numbered) v = static_cast<Combos>(j.get<int>());
                         if (!named && !numbered) return false;
                         // Idle, FrontFlip and the odd receiving moves are refused: 6
                         // (Combo_3_Attack) passes, 7 (Combo_3_Receive) does not. The enemy's half
                         // is derived by adding 1, so a card must hold the even one.
                         if (static_cast<int>(v) % 2 != 0 || static_cast<int>(v) < 2) {
                             err = "a card plays an attacking move (Combo_k_Attack)";
                             return false;
                         }
                         return true;
                     })
        .add<CardRank>(
            "ComboRank", &Card::ComboRank, "\"Normal\", \"Rare\" or \"Legendary\"",
            [](CardRank& v, const eng::Json& j, eng::LoadContext&, std::string&) {
                // The index is cast straight to CardRank, so the order must follow that enum.
                static const char* const names[] = {"Normal", "Rare", "Legendary"};
                for (int i = 0; i < kRankCount; ++i)
                    if (j.is_string() && j.get<std::string>() == names[i]) {
                        v = static_cast<CardRank>(i);
                        return true;
                    }
                if (j.is_number_integer() && j.get<int>() >= 0 && j.get<int>() < kRankCount) {
                    v = static_cast<CardRank>(j.get<int>());
                    return true;
                }
                return false;
            })
        .fromDefaults()
        .describedAs(
            "a card {\"ComboImage\": picture, \"CardCombo\": \"Combo_k_Attack\", \"ComboRank\": "
            "\"Normal\" | \"Rare\" | \"Legendary\"}");
}

}  // namespace chonk

namespace eng {

// Wider than the card's own reader: Idle, FrontFlip and receiving moves are accepted here too.
bool FieldTraits<chonk::Combos>::read(chonk::Combos& v, const Json& j, LoadContext&, std::string&) {
    if (j.is_string()) return chonk::ComboFromName(j.get<std::string>(), v);
    if (!j.is_number_integer() || j.get<int>() < 0 || j.get<int>() >= chonk::kComboCount)
        return false;
    v = static_cast<chonk::Combos>(j.get<int>());
    return true;
}

}  // namespace eng
