/*
 * Maps move numbers to identifier texts and back, and builds the rest on that mapping.
 * CheckBoutAnimationSets generates each move's text to look up its trigger and clip in the two
 * animation sets, then compares clip lengths combo by combo. The card reader takes a card from
 * JSON: it hands the face to the picture reader, resolves a move given as text through
 * ComboFromName, and refuses a move that is not an attack. A failing reader returns false, and the
 * card reader puts its own field name before the picture's message.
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
    if (v < 2 || v >= kComboCount) return "";
    // Integer division pairs the numbers: 6 / 2 and 7 / 2 are both 3, so 6 gives "Combo_3_Attack"
    // and 7 gives "Combo_3_Receive".
    return "Combo_" + std::to_string(v / 2) + (v % 2 == 0 ? "_Attack" : "_Receive");
}

bool ComboFromName(std::string_view name, Combos& out) {
    // Searching the generated names keeps both directions in agreement. An empty text matches
    // nothing, since ComboName is never empty within 0..29. On failure `out` keeps its old value.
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

// The move's trigger and clip, or a message naming what is missing.
bool hasMove(const eng::AnimatorController& set, const std::string& move, const char* who,
             std::string& error) {
    const eng::AnimatorParameter* p = set.parameter(move);
    if (!p || p->type != eng::ParameterType::Trigger) {
        error = std::string(who) + " set \"" + set.path + "\" has no trigger \"" + move + "\"";
        return false;
    }
    const eng::AnimationClip* clip = set.clip(move);
    // A clip of zero length counts as missing, because the bout takes its waiting times from clip
    // lengths.
    if (!clip || clip->length <= 0) {
        error = std::string(who) + " set \"" + set.path + "\" has no clip \"" + move + "\"";
        return false;
    }
    return true;
}

}  // namespace

bool CheckBoutAnimationSets(const eng::AnimatorController& runner,
                            const eng::AnimatorController& enemy, std::string& error) {
    for (int v = 0; v < kComboCount; ++v) {
        const std::string move = ComboName(static_cast<Combos>(v));
        if (!hasMove(runner, move, "the runner's", error)) return false;
        // The enemy never flips into the ring.
        if (v != static_cast<int>(Combos::FrontFlip) && !hasMove(enemy, move, "the enemy's", error))
            return false;
    }
    for (int k = 1; k <= kComboMoves; ++k) {
        const std::string attack = ComboName(static_cast<Combos>(2 * k));
        const std::string receive = ComboName(static_cast<Combos>(2 * k + 1));
        // The clips can be dereferenced untested because the loop above has already found them.
        // The one move not checked for the enemy is FrontFlip (1), and the receiving numbers here
        // start at 3.
        const float a = runner.clip(attack)->length;
        const float r = enemy.clip(receive)->length;
        // Equal lengths pass: a 1.2 s attack accepts a 1.2 s receiving clip and refuses one of 1.1
        // s.
        if (r < a) {
            error = "Combo_" + std::to_string(k) + ": the enemy's " + receive + " clip (" +
                    seconds(r) + ") is shorter than the runner's " + attack + " clip (" +
                    seconds(a) + ")";
            return false;
        }
    }
    return true;
}

}  // namespace chonk

namespace eng {

bool FieldTraits<chonk::ComboPicture>::read(chonk::ComboPicture& v, const Json& j, LoadContext&,
                                            std::string& err) {
    if (j.is_null()) {
        v = {};
        return true;
    }
    // No message is set here, so the card reader supplies "expected a card picture" when it finds
    // `err` empty.
    if (!j.is_object()) return false;
    v = {};
    if (auto s = j.find("sprite"); s != j.end()) {
        if (!s->is_string()) return err = "sprite: expected a string", false;
        v.sprite = s->get<std::string>();
    }
    if (auto c = j.find("color"); c != j.end() && !readColor(*c, v.color))
        return err = "color: expected a colour", false;
    if (auto t = j.find("title"); t != j.end()) {
        if (!t->is_string()) return err = "title: expected a string", false;
        v.title = t->get<std::string>();
    }
    return true;
}

bool FieldTraits<chonk::Card>::read(chonk::Card& v, const Json& j, LoadContext& ctx,
                                    std::string& err) {
    if (!j.is_object()) return false;
    // Starts from a default card, so a key left out of the data gives its default and the placed
    // object references are cleared too.
    v = {};
    if (auto p = j.find("ComboImage"); p != j.end()) {
        if (!FieldTraits<chonk::ComboPicture>::read(v.ComboImage, *p, ctx, err)) {
            err = "ComboImage: " + (err.empty() ? std::string("expected a card picture") : err);
            return false;
        }
    }
    if (auto c = j.find("CardCombo"); c != j.end()) {
        const bool named =
            c->is_string() && chonk::ComboFromName(c->get<std::string>(), v.CardCombo);
        // The type test comes first, so that get<int>() is not called on a text.
        const bool numbered =
            c->is_number_integer() && c->get<int>() >= 0 && c->get<int>() < chonk::kComboCount;
        if (numbered) v.CardCombo = static_cast<chonk::Combos>(c->get<int>());
        if (!named && !numbered) return err = "CardCombo: expected a move name or 0..29", false;
        // Catches what the 0..29 range lets through: 6 (Combo_3_Attack) passes, while 7 (a
        // receiving move), 0 (Idle) and 1 (FrontFlip) are refused.
        if (static_cast<int>(v.CardCombo) % 2 != 0 || static_cast<int>(v.CardCombo) < 2)
            return err = "CardCombo: a card plays an attacking move (Combo_k_Attack)", false;
    }
    if (auto r = j.find("ComboRank"); r != j.end()) {
        static const char* names[] = {"Normal", "Rare", "Legendary"};
        bool ok = false;
        // The index into `names` becomes the enum value, so the texts must stay in CardRank's
        // order.
        for (int i = 0; i < chonk::kRankCount; ++i)
            if (r->is_string() && r->get<std::string>() == names[i]) {
                v.ComboRank = static_cast<chonk::CardRank>(i);
                ok = true;
            }
        if (r->is_number_integer() && r->get<int>() >= 0 && r->get<int>() < chonk::kRankCount) {
            v.ComboRank = static_cast<chonk::CardRank>(r->get<int>());
            ok = true;
        }
        if (!ok) return err = "ComboRank: expected \"Normal\", \"Rare\" or \"Legendary\"", false;
    }
    return true;
}

// The first three members are plain values. The two references go through their own traits, which
// receive the clone map.
void FieldTraits<chonk::Card>::copy(const chonk::Card& s, chonk::Card& d, const CloneMap& m) {
    d.ComboImage = s.ComboImage;
    d.CardCombo = s.CardCombo;
    d.ComboRank = s.ComboRank;
    FieldTraits<Ref<Object>>::copy(s.PlacedCard, d.PlacedCard, m);
    FieldTraits<Ref<Button>>::copy(s.PlacedCardButton, d.PlacedCardButton, m);
}

}  // namespace eng
