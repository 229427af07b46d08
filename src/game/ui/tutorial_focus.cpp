/*
 * Measures the squared distance between the runner and a marked object each frame and drives one
 * shared panel from it. Entering the outer range activates the panel, whose OnEnable fades it in;
 * passing the inner range fades it out and disables the measuring component. In between, the panel
 * is moved to the marked point's screen position and its title is nudged back inside the canvas.
 * Start has to find the runner first, because the distance check returns early without one. The
 * cut-out image supplies its own stencil-tested material for rendering.
 */
#include "game/ui/tutorial_focus.h"

#include "game/state/game_data.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "game/ui/ui_manager.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/motion/tween_ui.h"
#include "platform/render/camera.h"

namespace chonk {

// ---- focus panel ---------------------------------------------------------------------------
void FocusPanel::KeepTitleOnScreen() {
    eng::Text* label = Title.get();
    auto* rect = label ? label->object().getComponent<eng::RectTransform>() : nullptr;
    if (!rect) return;
    // The designed position is read on the first call only, before any shift has been applied.
    if (!titleHome_) {
        titleAt_ = rect->anchoredPosition();
        titleHome_ = true;
    }
    // Undo the previous frame's shift before measuring; otherwise the bounds would include it and
    // the title would not return to its designed place.
    rect->setAnchoredPosition(titleAt_);
    const eng::Rect box = ui().canvasBounds(rect->transform());
    const float half = ui().canvasSize().x * 0.5f - kTitleMargin;
    float shift = 0;
    // A title wider than the usable width is left alone, since no shift could make it fit. With a
    // canvas 1080 wide, half is 540 - 24 = 516, so a title spanning -600 to -200 is shifted by 84
    // and ends up spanning -516 to -116.
    if (box.max.x - box.min.x <= 2 * half) {
        if (box.min.x < -half) shift = -half - box.min.x;
        if (box.max.x > half) shift = half - box.max.x;
    }
    // The shift is in canvas units; the title's parent is the panel, which is not scaled.
    rect->setAnchoredPosition(titleAt_ + eng::Vec2(shift, 0));
}

void FocusPanel::Describe(eng::FieldList<FocusPanel>& f) {
    f.add("CG", &FocusPanel::CG)
        .add("Title", &FocusPanel::Title)
        .method("DisablePanel", &FocusPanel::DisablePanel);
}

void FocusPanel::OnEnable() { FadeFrom(0, 1, kFadeInSeconds, false); }

void FocusPanel::DisablePanel() { FadeFrom(1, 0, kFadeOutSeconds, true); }

void FocusPanel::SetText(const std::string& t) {
    if (eng::Text* label = Title.get()) label->text = t;
}

// One fade at a time: a new one replaces the one running.
void FocusPanel::FadeFrom(float from, float to, float seconds, bool hideAtEnd) {
    eng::CanvasGroup* group = CG.get();
    if (!group) {
        // Without a group there is nothing to fade, but a closing panel must still be hidden.
        if (hideAtEnd) object().setActive(false);
        return;
    }
    tweens().kill(*group);
    group->setAlpha(from);
    eng::Tween fade = eng::fade(tweens(), *group, to, seconds).setEase(eng::Ease::Linear);
    if (!hideAtEnd) return;
    // The object is looked up again when the fade ends, as it may be gone by then.
    eng::Ref<eng::Object> self(&object());
    fade.onComplete([self] {
        if (eng::Object* o = self.get()) o->setActive(false);
    });
}

// ---- focus on object -----------------------------------------------------------------------
void FocusOnObject::Describe(eng::FieldList<FocusOnObject>& f) {
    f.add("DistanceToActive", &FocusOnObject::DistanceToActive)
        .add("DistanceToDeactive", &FocusOnObject::DistanceToDeactive)
        .add("Offset", &FocusOnObject::Offset)
        .add("Title", &FocusOnObject::Title)
        .add("FocusGameObject", &FocusOnObject::FocusGameObject)
        .add("DistanceReciever", &FocusOnObject::DistanceReciever)
        .add("canFocus", &FocusOnObject::canFocus)
        .add("distance", &FocusOnObject::distance)
        .add("isActive", &FocusOnObject::isActive)
        .add("screenPos", &FocusOnObject::screenPos)
        .method("Focus_On", &FocusOnObject::Focus_On)
        .method("FocusOff", &FocusOnObject::FocusOff)
        .method("FocusOff_Close", &FocusOnObject::FocusOff_Close);
}

FocusPanel* FocusOnObject::Panel() const {
    const GameManager* gm = GameRun::of(engine()).gameManager.get();
    const UIManager* ui = gm ? gm->UI_Manager.get() : nullptr;
    return ui ? dynamic_cast<FocusPanel*>(ui->Focus_Panel.get()) : nullptr;
}

void FocusOnObject::Start() {
    if (GameData::VisibleCoreLevelNo(engine()) != kTutorialLevel) {
        setEnabled(false);
        return;
    }
    if (FocusPanel* panel = Panel()) FocusGameObject = &panel->object();
    if (PlayerController* runner = GameRun::of(engine()).Runner())
        DistanceReciever = &runner->transform();
}

void FocusOnObject::LateUpdate() {
    CalculateDistance();
    // CalculateDistance may have just set or cleared canFocus, so a panel that appears is placed
    // in the same frame and a closing one stops following at once.
    if (canFocus) OnFocus();
}

void FocusOnObject::CalculateDistance() {
    const eng::Transform* runner = DistanceReciever.get();
    if (!runner) return;
    const eng::Vec3 apart = runner->position() - transform().position();
    // The squared distance is compared directly with the designer's values, which saves a root: a
    // DistanceToActive of 400 means 20 units.
    const float d = glm::dot(apart, apart);
    distance = d;
    if (d >= kNearestStart && d <= DistanceToActive && !isActive) {
        if (eng::Object* panel = FocusGameObject.get()) panel->setActive(true);
        Focus_On();
        isActive = true;
    } else if (d < DistanceToDeactive && isActive) {
        if (FocusPanel* panel = Panel()) panel->DisablePanel();
        canFocus = false;
        setEnabled(false);
        isActive = false;
        log().write("Focus Off: " + Title);
    }
}

void FocusOnObject::Focus_On() {
    canFocus = true;
    if (FocusPanel* panel = Panel()) panel->SetText(Title);
    log().write("Focus On: " + Title);
}

void FocusOnObject::OnFocus() {
    eng::Object* panel = FocusGameObject.get();
    if (!panel) return;
    // The camera rig has moved this frame: look through where the frame will be drawn from.
    if (eng::Cameras* cameras = engine().find<eng::Cameras>()) cameras->update();
    const eng::Camera* cam = eng::Camera::main(engine());
    if (!cam) return;
    screenPos = cam->worldToScreenPoint(transform().position() + Offset);
    ui().setScreenPosition(panel->transform(), eng::Vec2(screenPos.x, screenPos.y));
    if (FocusPanel* p = Panel()) p->KeepTitleOnScreen();
}

// ---- cut-out image -------------------------------------------------------------------------
eng::MaterialRef CutOutImage::materialForRendering(const eng::MaterialRef& defaultMaterial) const {
    // The copy_ test covers the first call with a null default, which would otherwise equal the
    // empty base_. The stencil setting goes on a copy so that the default material stays unchanged
    // for its other users. Keeping base_ also holds the old default alive, so a new one cannot be
    // mistaken for it by reusing its address.
    if (!copy_ || base_ != defaultMaterial) {
        base_ = defaultMaterial;
        copy_ =
            std::make_shared<eng::Material>(defaultMaterial ? *defaultMaterial : eng::Material{});
        copy_->properties.setInt("_StencilComp", kStencilNotEqual);
    }
    return copy_;
}

}  // namespace chonk
