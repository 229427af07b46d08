#include "game/statics.h"

#include <functional>
#include <vector>

namespace chonk {

// Each module adds its reset to this list from its own file (see statics_registry.h).
std::vector<void (*)()>& staticResetters() {
    static std::vector<void (*)()> list;
    return list;
}

void ResetGameStatics() {
    for (auto fn : staticResetters()) fn();
}

}  // namespace chonk
