// The next-unlock widget: the next item to unlock drawn as a fill picture that grows from one
// fraction to another over 2 s (shaped by the designer's curve), with a percentage; when the
// fill reaches full, a pop-up offers a pulsing claim button and a decline button.
//
// NextUnlock shows whatever step it is given (tempNext, then Setup). NextSkinUnlock picks the
// step from real progress and handles the pop-up's buttons: every won level fills a share of
// the way to the next locked skin, LevelsPerSkin won levels for one skin. The won levels
// towards it are saved under "NextUnlockLevels": when the level-complete panel shows with p of
// them saved, the fill runs from p / L to (p + 1) / L, and p + 1 is saved when the panel goes
// with its scene (so the level's own steps stay as they were). At full the pop-up asks; the
// claim unlocks that skin and selects it, as the shop's purchase does, the decline lets it go,
// and either saves a fresh count at once. A full count whose pop-up was never answered (the
// scene reloaded first) asks again after the next won level. With every skin unlocked the
// widget hides.
#pragma once

#include "platform/core/fields.h"
#include "platform/core/timing.h"
#include "platform/base/curve.h"
#include "platform/motion/tween.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace eng {
class Image;
class Text;
}  // namespace eng

namespace chonk {

enum class fillBarType : int32_t {
    None = 0,
    Gun_1 = 1,
    Gun_2 = 2,
    Gun_3 = 3,
    Gun_4 = 4,
    Gun_5 = 5,
    Scanner_1 = 6,
    Scanner_2 = 7,
    Scanner_3 = 8,
    Scanner_4 = 9,
};
// "None", "Gun_1", ... by value.
const std::vector<std::string>& FillBarTypeNames();

// The pictures of one item kind.
struct barFillingType {
    fillBarType Bar_Type = fillBarType::None;
    std::string Icon;    // the item, drawn as the fill
    std::string BGIcon;  // its background silhouette

    // Data: {"Bar_Type": kind, "Icon": picture, "BGIcon": picture}.
    static void Describe(eng::RecordFields<barFillingType>& f);
};

// One step: the kind, and the fill fractions to start from (x) and to reach (y).
struct NextUnlockAdapter {
    fillBarType Bar_Type = fillBarType::None;
    eng::Vec2 MinMax{0, 0};

    // Data: {"Bar_Type": kind, "MinMax": [from, to]}.
    static void Describe(eng::RecordFields<NextUnlockAdapter>& f);
};

class NextUnlock : public eng::Component {
    ENG_COMPONENT(NextUnlock)
  public:
    static constexpr float kFillSpeed = 0.5f;  // of the normalised time per second: 2 s a fill

    eng::Ref<eng::Object> Logo;
    std::vector<barFillingType> Data;
    eng::AnimationCurve Behavior;  // normalised time -> interpolation factor
    eng::Ref<eng::Image> BG_Icon;
    eng::Ref<eng::Image> Main_Icon;
    fillBarType Item = fillBarType::None;
    eng::Ref<eng::Object> PopUp;
    eng::Ref<eng::Transform> ClaimButton;
    eng::Ref<eng::Transform> NoThanksButton;
    eng::Ref<eng::Text> Percent;  // may be empty
    std::vector<NextUnlockAdapter> Next_Unlock;
    std::optional<NextUnlockAdapter> tempNext;    // the step to show; none at start
    std::vector<eng::Ref<eng::Object>> AllItems;  // one object per fillBarType value
    barFillingType currentData;

    // No step: the widget's object hides. Otherwise Anim(step), then the pop-up hides.
    void Setup();
    void Anim(NextUnlockAdapter _adapter);
    void getCurrentData(fillBarType BarType);

    // The fill animation is running.
    bool Animating() const { return routine_ != 0; }

    void OnDisable() override;

    static void Describe(eng::FieldList<NextUnlock>& f);

  private:
    void animate(float from, float to);
    void ShowFill(float from, float to, float t);
    void OpenPopUp();
    eng::RoutineId routine_ = 0;
    float t_ = 0;
};

class NextSkinUnlock : public eng::Component {
    ENG_COMPONENT(NextSkinUnlock)
  public:
    eng::Ref<NextUnlock> Widget;         // designer
    int LevelsPerSkin = 3;               // designer: won levels for one skin
    int SkinCount = 6;                   // designer: skins in the shop
    std::vector<fillBarType> SkinItems;  // designer: the item kind shown for each skin index

    static constexpr const char* kProgressKey = "NextUnlockLevels";

    // The step when `saved` won levels were counted before this one: {from, to} fractions.
    static eng::Vec2 Step(int saved, int levelsPerSkin);
    // The first locked skin from index 1 on, or -1 when every skin is unlocked.
    int TargetSkin() const;
    int target() const { return target_; }

    void Claim();    // the pop-up's claim button
    void Decline();  // the pop-up's decline button

    void Start() override;
    void OnDestroy() override;

    static void Describe(eng::FieldList<NextSkinUnlock>& f);

  private:
    void ClosePopUp();
    void SaveProgress();
    int counted_ = -1;  // the count to save, -1 when saved
    int target_ = -1;
    bool claimed_ = false;
};

}  // namespace chonk

namespace eng {
template <>
struct FieldTraits<chonk::fillBarType> {
    static const char* expected() { return "an item kind name (\"Gun_1\", ...) or number 0..9"; }
    static bool read(chonk::fillBarType& v, const Json& j, LoadContext& ctx, std::string& err);
    static void copy(const chonk::fillBarType& s, chonk::fillBarType& d, const CloneMap&) { d = s; }
};
}  // namespace eng
