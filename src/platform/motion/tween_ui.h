// Tweens of interface elements: opacity of groups and graphics, colours, fill amounts and
// anchored positions. Each is keyed by the component it animates, so kill(component) stops it,
// and it ends with that component.
#pragma once

#include "platform/motion/tween.h"
#include "platform/ui/ui.h"

namespace eng {

inline Tween fade(Tweens& tw, CanvasGroup& g, float alpha, float duration) {
    return tw.to(
        g, [&g] { return g.alpha(); }, [&g](float a) { g.setAlpha(a); }, alpha, duration);
}

// The alpha of an image's or text's colour.
inline Tween fade(Tweens& tw, Graphic& g, float alpha, float duration) {
    return tw.to(
        g, [&g] { return g.color.a; }, [&g](float a) { g.color.a = a; }, alpha, duration);
}

inline Tween colorTo(Tweens& tw, Graphic& g, const Color& color, float duration) {
    return tw.to(
        g, [&g] { return g.color; }, [&g](Color c) { g.color = c; }, color, duration);
}

inline Tween fillTo(Tweens& tw, Image& image, float amount, float duration) {
    return tw.to(
        image, [&image] { return image.fillAmount(); },
        [&image](float v) { image.setFillAmount(v); }, amount, duration);
}

inline Tween anchorMove(Tweens& tw, RectTransform& r, const Vec2& to, float duration) {
    return tw.to(
        r, [&r] { return r.anchoredPosition(); }, [&r](Vec2 p) { r.setAnchoredPosition(p); }, to,
        duration);
}

inline Tween anchorMoveX(Tweens& tw, RectTransform& r, float x, float duration) {
    return tw.to(
        r, [&r] { return r.anchoredPosition().x; },
        [&r](float v) { r.setAnchoredPosition(Vec2(v, r.anchoredPosition().y)); }, x, duration);
}

inline Tween anchorMoveY(Tweens& tw, RectTransform& r, float y, float duration) {
    return tw.to(
        r, [&r] { return r.anchoredPosition().y; },
        [&r](float v) { r.setAnchoredPosition(Vec2(r.anchoredPosition().x, v)); }, y, duration);
}

}  // namespace eng
