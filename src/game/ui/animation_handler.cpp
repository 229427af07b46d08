/*
 * Starts, replaces and cuts short the animation an interface element plays. OnEnable and the calls
 * by name lead to the same operations, which call StopTweens, record their kind in playing_ and
 * keep the new tween in tween_. That order matters: StopTweens reads the old playing_ and start
 * position to undo a half-done move. Most operations get their easing and ending from Finish,
 * while Fill and FadenOut attach their own.
 */
#include "game/ui/animation_handler.h"

#include "platform/motion/tween_ui.h"

namespace chonk {

void AnimationHandler::Describe(eng::FieldList<AnimationHandler>& f) {
    // A component entry's own "type" key names the component: the animation's type is
    // "animationType" in data.
    f.addEnum("animationType", &AnimationHandler::type,
              {"Enter", "Fade", "Close", "UpgradingArrow", "Patrol", "Fill", "fadenOut"})
        .add("time", &AnimationHandler::time)
        .range(0, 3600)
        .add("Loop", &AnimationHandler::Loop)
        .add("PlayOnAwake", &AnimationHandler::PlayOnAwake)
        .add("curve", &AnimationHandler::curve)
        .add("canvasGroup", &AnimationHandler::canvasGroup)
        .add("val", &AnimationHandler::val)
        .range(0, 1)
        .add("_img", &AnimationHandler::img_)
        .add("rect", &AnimationHandler::rect)
        .add("image", &AnimationHandler::image)
        .add("callBack", &AnimationHandler::callBack)
        .method("EnterOnly", &AnimationHandler::EnterOnly)
        .method("FadeOnly", &AnimationHandler::FadeOnly)
        .method("CloseOnly", &AnimationHandler::CloseOnly)
        .method("Arrow", &AnimationHandler::Arrow)
        .method("Patrol", &AnimationHandler::Patrol)
        .method("Fill", &AnimationHandler::Fill)
        .method("FadenOut", &AnimationHandler::FadenOut);
}

void AnimationHandler::Awake() { ResetPose(); }

void AnimationHandler::OnEnable() {
    if (!PlayOnAwake) return;
    switch (type) {
        case AnimationType::Enter:
            EnterOnly();
            break;
        case AnimationType::Fade:
            FadeOnly();
            break;
        case AnimationType::UpgradingArrow:
            Arrow();
            break;
        case AnimationType::Patrol:
            Patrol();
            break;
        case AnimationType::Fill:
            Fill();
            break;
        case AnimationType::fadenOut:
            FadenOut();
            break;
        case AnimationType::Close:
            break;  // closing is always asked for
    }
}

void AnimationHandler::OnDisable() {
    // The tweens go first, so that none is left to write over the pose ResetPose sets.
    StopTweens();
    ResetPose();
}

// Goes by the designer's type, not by playing_: an element of type Enter returns to scale 0 even
// if CloseOnly ran last, and a Patrol element is left alone.
void AnimationHandler::ResetPose() {
    if (type == AnimationType::Enter) transform().setLocalScale(eng::Vec3(0, 0, 0));
    if (type == AnimationType::Fade)
        if (eng::CanvasGroup* g = canvasGroup.get()) g->setAlpha(0);
}

// Only position moves are undone. A patrol that started at x 5 and is stopped at 6.3 goes back to
// 5, with y and z kept; scale and opacity stay where they are, so CloseOnly called during an Enter
// shrinks from the size reached.
void AnimationHandler::StopTweens() {
    if (tween_.isActive() && playing_ == AnimationType::Patrol) {
        eng::Vec3 p = transform().position();
        p.x = patrolFrom_;
        transform().setPosition(p);
    }
    if (tween_.isActive() && playing_ == AnimationType::UpgradingArrow)
        if (eng::RectTransform* r = rect.get())
            r->setAnchoredPosition(eng::Vec2(r->anchoredPosition().x, arrowFrom_));
    tween_.kill();
    // fadenOut's second half runs apart from tween_ and would otherwise go on to hide the element.
    second_.kill();
}

eng::Tween AnimationHandler::Finish(eng::Tween t, bool loop) {
    if (!curve.empty()) t.setEase(curve);
    // A looping tween gets no completion handler, so callBack does not run for it.
    if (loop) return t.setLoops(-1, eng::LoopType::Restart);
    // The handler holds a Ref and tests it, because the component may be gone when the tween
    // completes.
    return t.onComplete([self = eng::Ref<AnimationHandler>(this)] {
        if (self) self->callBack.invoke();
    });
}

void AnimationHandler::EnterOnly() {
    StopTweens();
    playing_ = AnimationType::Enter;
    tween_ = Finish(tweens().scale(transform(), eng::Vec3(1, 1, 1), time), Loop);
}

void AnimationHandler::FadeOnly() {
    eng::CanvasGroup* g = canvasGroup.get();
    // Tested before StopTweens, so a call without a target leaves the running tween untouched.
    if (!g) return;
    StopTweens();
    playing_ = AnimationType::Fade;
    tween_ = Finish(eng::fade(tweens(), *g, val, time), Loop);
}

void AnimationHandler::CloseOnly() {
    StopTweens();
    playing_ = AnimationType::Close;
    tween_ = Finish(tweens().scale(transform(), eng::Vec3(0, 0, 0), time), Loop);
}

void AnimationHandler::Arrow() {
    eng::RectTransform* r = rect.get();
    if (!r) return;
    StopTweens();
    // Read after StopTweens has put a cut-short bob back, so the resting Y is recorded and not a
    // point on the way.
    arrowFrom_ = r->anchoredPosition().y;
    playing_ = AnimationType::UpgradingArrow;
    const float y = r->transform().position().y;
    r->setAnchoredPosition(eng::Vec2(r->anchoredPosition().x, y));
    tween_ = Finish(eng::anchorMoveY(tweens(), *r, y + 4, time), Loop);
}

// Passes true to Finish whatever Loop says.
void AnimationHandler::Patrol() {
    StopTweens();
    patrolFrom_ = transform().position().x;
    playing_ = AnimationType::Patrol;
    tween_ = Finish(tweens().moveX(transform(), transform().position().x + 2, time), true);
}

void AnimationHandler::Fill() {
    eng::Image* i = image.get();
    if (!i) return;
    StopTweens();
    playing_ = AnimationType::Fill;
    // Does not go through Finish, so Loop has no effect here.
    tween_ =
        eng::fillTo(tweens(), *i, 1, 0.5f).onComplete([self = eng::Ref<AnimationHandler>(this)] {
            if (self) self->callBack.invoke();
        });
}

void AnimationHandler::FadenOut() {
    eng::Image* i = img_.get();
    if (!i) return;
    StopTweens();
    playing_ = AnimationType::fadenOut;
    eng::Tween in = eng::fade(tweens(), *i, 1, time);
    if (!curve.empty()) in.setEase(curve);
    // The way back is created only when the way in completes. With a time of 1 the flash takes 1 s
    // in, 0.5 s held and 1 s out, 2.5 s in all.
    tween_ = in.onComplete([self = eng::Ref<AnimationHandler>(this)] {
        AnimationHandler* h = self.get();
        // The picture is tested again, as it may have gone during the first fade.
        if (!h || !h->img_) return;
        eng::Tween out = eng::fade(h->tweens(), *h->img_, 0, h->time).setDelay(0.5f);
        if (!h->curve.empty()) out.setEase(h->curve);
        h->second_ = out.onComplete([self] {
            if (self) self->object().setActive(false);
        });
    });
}

}  // namespace chonk
