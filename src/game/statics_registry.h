// How a module makes its statics resettable: call AddStaticReset(&MyClass::ResetStatics) from
// its folder's register function (registerXxxTypes), which every program runs at start-up.
#pragma once

#include <vector>

namespace chonk {
std::vector<void (*)()>& staticResetters();
inline void AddStaticReset(void (*fn)()) {
    for (auto f : staticResetters())
        if (f == fn) return;
    staticResetters().push_back(fn);
}
}  // namespace chonk
