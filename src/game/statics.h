// The game's statics (GameManager.Instance, the ControlManager flags, FixedTouchField.Pressed,
// the coin caches, the surviving managers' instances) are real statics of one program run.
// ResetGameStatics() puts them all back to their program-start values, so that every test (and
// every headless run) starts as a fresh run of the program.
#pragma once

namespace chonk {
void ResetGameStatics();
}  // namespace chonk
