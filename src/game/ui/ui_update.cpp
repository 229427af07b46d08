#include "game/ui/ui_update.h"

#include "game/state/game_data.h"
#include "game/game_run.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>

namespace chonk {

void UIUpdate::Describe(eng::FieldList<UIUpdate>& f) {
    f.add("Text", &UIUpdate::Text)
        .add("Delay", &UIUpdate::Delay)
        .range(0, 3600)
        .add("Speed", &UIUpdate::Speed)
        .rangeAbove(0, 1000)
        .add("threshold", &UIUpdate::threshold);
}

int& UIUpdate::oldvalue(eng::Engine& e) { return GameRun::of(e).uiUpdate.oldvalue; }
int& UIUpdate::newValue(eng::Engine& e) { return GameRun::of(e).uiUpdate.newValue; }

void UIUpdate::Show(int value) {
    if (eng::Text* label = Text.get()) label->text = GameData::Sortrn(static_cast<float>(value));
    lastVisible = value;
}

void UIUpdate::OnEnable() {
    // Counting starts from the balance as it is now: coins spent since the counters last
    // settled (in the shop, on upgrades) must not make the next pay-out count from a balance
    // the player no longer has.
    const int balance = GameData::Coins(engine());
    oldvalue(engine()) = balance;
    Show(balance);
    d = Delay;
    t = 0;
}

void UIUpdate::Update() {
    const int target = GameData::Coins(engine());
    int& from = oldvalue(engine());
    if (target == from) return;
    if (d > 0) {
        d -= time().deltaTime();
        return;
    }
    t += time().deltaTime();
    // In doubles: the span between two 32-bit balances does not fit a float exactly.
    const double factor = std::clamp(static_cast<double>(t) * Speed, 0.0, 1.0);
    a = static_cast<int>(std::trunc(from + (static_cast<double>(target) - from) * factor));
    // The difference in 64 bits: a fall from near the top of the range must not wrap.
    if (static_cast<long long>(a) - lastVisible > threshold) Show(a);
    if (t >= 1) {
        t = 0;
        from = target;
        Show(target);
        d = Delay;
    }
}

}  // namespace chonk
