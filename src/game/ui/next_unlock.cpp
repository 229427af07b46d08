/*
 * Animates progress towards the next skin and settles the player's answer once the bar is full.
 * NextSkinUnlock reads the saved count, picks a locked skin and puts a step in the widget's
 * `tempNext` before calling Setup, which needs it there. NextUnlock then draws the fill from a
 * per-frame routine and opens the pop-up if the step ends at 1. Claim and Decline both reset the
 * saved count and close that pop-up.
 */
#include "game/ui/next_unlock.h"

#include "game/device/sound_manager.h"
#include "game/state/game_data.h"
#include "game/game_run.h"
#include "game/ui/shop.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>

namespace chonk {

// The position in this list is the enum value, and the data reader casts the index straight back,
// so the order must match `fillBarType`.
const std::vector<std::string>& FillBarTypeNames() {
    static const std::vector<std::string> names = {
        "None",  "Gun_1",     "Gun_2",     "Gun_3",     "Gun_4",
        "Gun_5", "Scanner_1", "Scanner_2", "Scanner_3", "Scanner_4"};
    return names;
}

// ---- NextUnlock -------------------------------------------------------------------------------

void NextUnlock::Describe(eng::FieldList<NextUnlock>& f) {
    f.add("Logo", &NextUnlock::Logo)
        .add("Data", &NextUnlock::Data)
        .add("Behavior", &NextUnlock::Behavior)
        .add("BG_Icon", &NextUnlock::BG_Icon)
        .add("Main_Icon", &NextUnlock::Main_Icon)
        .add("Item", &NextUnlock::Item)
        .add("PopUp", &NextUnlock::PopUp)
        .add("ClaimButton", &NextUnlock::ClaimButton)
        .add("NoThanksButton", &NextUnlock::NoThanksButton)
        .add("Percent", &NextUnlock::Percent)
        .add("Next_Unlock", &NextUnlock::Next_Unlock)
        .add("AllItems", &NextUnlock::AllItems)
        .method("Setup", &NextUnlock::Setup);
}

void NextUnlock::Setup() {
    if (!tempNext) {
        object().setActive(false);
        return;
    }
    Anim(*tempNext);
    // Hiding the pop-up after Anim cannot undo its opening, because the fill routine opens it a
    // frame later at the earliest.
    if (eng::Object* popUp = PopUp.get()) popUp->setActive(false);
}

// A kind without a record leaves `currentData` unchanged, so the pictures and kind chosen before
// stay in use. With duplicate records the first one wins.
void NextUnlock::getCurrentData(fillBarType BarType) {
    for (const barFillingType& record : Data)
        if (record.Bar_Type == BarType) {
            currentData = record;
            return;
        }
}

void NextUnlock::Anim(NextUnlockAdapter _adapter) {
    getCurrentData(_adapter.Bar_Type);
    if (eng::Image* icon = Main_Icon.get()) icon->sprite = currentData.Icon;
    if (eng::Image* bg = BG_Icon.get()) bg->sprite = currentData.BGIcon;
    Item = currentData.Bar_Type;
    for (const auto& item : AllItems)
        if (eng::Object* o = item.get()) o->setActive(false);
    // The kind's number is the index into `AllItems`: Gun_2 turns on the object at index 2. A list
    // too short for the kind leaves all items hidden.
    const int shown = static_cast<int>(currentData.Bar_Type);
    if (shown >= 0 && shown < static_cast<int>(AllItems.size()))
        if (eng::Object* o = AllItems[static_cast<size_t>(shown)].get()) o->setActive(true);
    animate(_adapter.MinMax.x, _adapter.MinMax.y);
}

void NextUnlock::ShowFill(float from, float to, float t) {
    // The clamp keeps a curve that overshoots inside the step. Going from 0.25 to 0.75 with a
    // factor of 0.5 gives a fill of 0.5.
    const float k = std::clamp(Behavior.evaluate(t), 0.0f, 1.0f);
    const float fill = from + (to - from) * k;
    if (eng::Image* icon = Main_Icon.get()) icon->setFillAmount(fill);
    // The percentage is taken from the picture's own fill amount when there is a picture, so the
    // text agrees with what is drawn.
    const float shown = Main_Icon ? Main_Icon->fillAmount() : fill;
    // The cast drops the fraction, so two thirds reads 66%. The small addend stops a rounding
    // error from costing a whole percent: 28.99999 still reads 29%.
    if (eng::Text* text = Percent.get())
        text->text = std::to_string(static_cast<int>(shown * 100.0f + 1e-4f)) + "%";
}

void NextUnlock::animate(float from, float to) {
    // Only one fill may run at a time, since every run advances the same `t_`.
    if (routine_ != 0) routines().stop(routine_);
    t_ = 0;
    auto step = [this, from, to] {
        t_ += time().deltaTime() * kFillSpeed;
        ShowFill(from, to, t_);
    };
    // Draws the new step at once, so the previous fill does not linger for a frame. The routine
    // therefore waits a frame before it steps again.
    step();
    routine_ = routines()
                   .start(*this)
                   .waitFrame()
                   .waitUntil([this, step] {
                       // Tested before stepping, so the step that carries `t_` to 1 or beyond has
                       // already been drawn when the routine ends.
                       if (t_ >= 1.0f) return true;
                       step();
                       return false;
                   })
                   .then([this, to] {
                       // Cleared first, so Animating() is already false when the pop-up opens.
                       routine_ = 0;
                       // The exact comparison holds because a full step ends either in the literal
                       // 1 or in a number divided by itself, such as 3 / 3.
                       if (to == 1.0f) OpenPopUp();
                   })
                   .id();
}

void NextUnlock::OpenPopUp() {
    if (eng::Object* popUp = PopUp.get()) popUp->setActive(true);
    eng::Tweens& tw = tweens();
    if (eng::Transform* no = NoThanksButton.get()) {
        // Starts from nothing, so the decline button grows in while the claim button is already
        // visible.
        no->setLocalScale(eng::Vec3(0));
        tw.scale(*no, 1.0f, 0.25f).setEase(eng::Ease::Linear);
    }
    // This pulse has no end of its own; ClosePopUp has to kill it.
    if (eng::Transform* claim = ClaimButton.get())
        tw.scale(*claim, 1.2f, 0.25f).setEase(eng::Ease::Linear).setLoops(-1, eng::LoopType::Yoyo);
    routines().start(*this).wait(1.0).then([this] {
        if (eng::Text* text = Percent.get()) text->object().setActive(false);
    });
}

// A fill cut short does not resume and its pop-up does not open; Setup has to run again. Zeroing
// the id also keeps `animate` from stopping a routine that is already gone.
void NextUnlock::OnDisable() {
    if (routine_ != 0) routines().stop(routine_);
    routine_ = 0;
}

// ---- NextSkinUnlock ---------------------------------------------------------------------------

void NextSkinUnlock::Describe(eng::FieldList<NextSkinUnlock>& f) {
    f.add("Widget", &NextSkinUnlock::Widget)
        .add("LevelsPerSkin", &NextSkinUnlock::LevelsPerSkin)
        .add("SkinCount", &NextSkinUnlock::SkinCount)
        .add("SkinItems", &NextSkinUnlock::SkinItems)
        .method("Claim", &NextSkinUnlock::Claim)
        .method("Decline", &NextSkinUnlock::Decline);
}

// With 3 levels per skin, a saved 1 gives {1/3, 2/3} and a saved 3 gives {1, 1}. A setting below 1
// counts as 1, which avoids dividing by zero, and a negative save counts as 0.
eng::Vec2 NextSkinUnlock::Step(int saved, int levelsPerSkin) {
    const int per = std::max(levelsPerSkin, 1);
    if (saved >= per) return {1, 1};  // full, and not answered yet
    const int done = std::max(saved, 0);
    return {static_cast<float>(done) / static_cast<float>(per),
            static_cast<float>(done + 1) / static_cast<float>(per)};
}

// The lowest locked index is the one offered, so a skin unlocked by other means is simply passed
// over.
int NextSkinUnlock::TargetSkin() const {
    for (int i = 1; i < SkinCount; ++i)
        if (GameData::Read(engine(), GameData::CharacterKey(i).c_str(), 0) == 0) return i;
    return -1;
}

void NextSkinUnlock::Start() {
    NextUnlock* widget = Widget.get();
    if (!widget) return;
    eng::Engine& e = engine();
    target_ = TargetSkin();
    if (target_ < 0) {
        // An empty step makes Setup hide the widget.
        widget->tempNext.reset();
        widget->Setup();
        return;
    }
    const int per = std::max(LevelsPerSkin, 1);
    const int saved = GameData::Read(e, kProgressKey, 0);
    // The cap keeps an unanswered full bar at full: with 3 per skin, a saved 2 becomes 3 and a
    // saved 3 stays 3.
    counted_ = std::min(std::max(saved, 0) + 1, per);
    // Saved with the level's end: a game killed on the reward panel keeps this level's count.
    SaveProgress();
    NextUnlockAdapter step;
    const size_t i = static_cast<size_t>(target_);
    step.Bar_Type = i < SkinItems.size() ? SkinItems[i] : fillBarType::None;
    // Uses the count read before this level was added, so the animation shows the share just won
    // although the new count is already stored.
    step.MinMax = Step(saved, per);
    widget->tempNext = step;
    widget->Setup();
}

void NextSkinUnlock::ClosePopUp() {
    NextUnlock* widget = Widget.get();
    if (eng::Object* popUp = widget ? widget->PopUp.get() : nullptr) {
        // Killed before hiding, as the pulse would otherwise go on scaling a button nobody sees.
        if (widget->ClaimButton) tweens().kill(*widget->ClaimButton);
        popUp->setActive(false);
    }
}

void NextSkinUnlock::Claim() {
    // `claimed_` is never reset, so one panel unlocks at most one skin however often the button is
    // pressed.
    if (claimed_ || target_ < 0) return;
    claimed_ = true;
    eng::Engine& e = engine();
    // The reported number counts from 1: skin index 2 is sent as "3".
    if (eng::Analytics* analytics = e.services().analytics)
        analytics->custom(eng::AnalyticsKind::GameData,
                          {"Skin Unlocked", std::to_string(target_ + 1)});
    {
        GameData::Batch claim(e);  // the skins kept, the choice and the emptied bar: one commit
        // The skins owned so far stay owned: on a save where the shop never opened, the classic
        // skin (and the one worn) were never written as unlocked, and the new selection must not
        // leave them locked.
        for (int owned : {0, GameData::CurrentCharacter(e)}) {
            const std::string key = GameData::CharacterKey(owned);
            // An index outside the shop's range is ignored, and a skin already marked as unlocked
            // is not written again.
            if (owned >= 0 && owned < SkinCount && owned != target_ &&
                GameData::Read(e, key.c_str(), 0) == 0)
                GameData::Write(e, key.c_str(), 1);
        }
        ShopManager::StoreSelection(e, target_, SkinCount);
        counted_ = 0;
        SaveProgress();
    }
    // Runs after the batch's scope has closed, so the new selection is stored before the runner is
    // dressed.
    ShopManager::ApplySkinToRunner(e);
    SoundManager::Shot(e, SoundType::Rewarded, 1.0f);
    ClosePopUp();
}

void NextSkinUnlock::SaveProgress() {
    // -1 means nothing is waiting to be saved. Claim and Decline set a new count first, which is
    // what lets them save again after Start already has.
    if (counted_ < 0) return;
    GameData::Write(engine(), kProgressKey, counted_);
    counted_ = -1;
}

void NextSkinUnlock::OnDestroy() { SaveProgress(); }

// The skin stays locked, so TargetSkin can pick it again and the bar starts over from 0.
void NextSkinUnlock::Decline() {
    counted_ = 0;
    SaveProgress();
    SoundManager::Shot(engine(), SoundType::BtnClick, 1.0f);
    ClosePopUp();
}

void barFillingType::Describe(eng::RecordFields<barFillingType>& f) {
    f.add("Bar_Type", &barFillingType::Bar_Type)
        .add("Icon", &barFillingType::Icon)
        .add("BGIcon", &barFillingType::BGIcon)
        .fromDefaults()
        .describedAs("{\"Bar_Type\", \"Icon\", \"BGIcon\"}");
}

void NextUnlockAdapter::Describe(eng::RecordFields<NextUnlockAdapter>& f) {
    f.add("Bar_Type", &NextUnlockAdapter::Bar_Type)
        .add("MinMax", &NextUnlockAdapter::MinMax)
        .fromDefaults()
        .describedAs("{\"Bar_Type\", \"MinMax\": [x, y]}");
}

}  // namespace chonk

namespace eng {

// Takes a kind by number or by exact name. On a failure `v` is left untouched.
bool FieldTraits<chonk::fillBarType>::read(chonk::fillBarType& v, const Json& j, LoadContext&,
                                           std::string&) {
    const auto& names = chonk::FillBarTypeNames();
    if (j.is_number_integer()) {
        const int i = j.get<int>();
        if (i < 0 || i >= static_cast<int>(names.size())) return false;
        v = static_cast<chonk::fillBarType>(i);
        return true;
    }
    if (!j.is_string()) return false;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == j.get<std::string>()) {
            v = static_cast<chonk::fillBarType>(i);
            return true;
        }
    return false;
}

}  // namespace eng
