/*
 * Defines the layers when a run is built, turns finger movement into fractions of the screen and
 * finds an engine's run.
 */
#include "game/game_run.h"

#include "game/game_layers.h"
#include "platform/core/engine.h"

namespace chonk {

GameRun::GameRun(eng::Engine&) { layers::define(); }

eng::Vec2 TouchFieldState::NormTouchDist() const {
    const eng::Vec2 s = ScreenPixels;
    return eng::Vec2(s.x > 0 ? TouchDist.x / s.x : 0.0f, s.y > 0 ? TouchDist.y / s.y : 0.0f);
}

GameRun& GameRun::of(eng::Engine& e) { return e.get<GameRun>(); }

}  // namespace chonk
