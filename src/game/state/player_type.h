// The runner's type on a level: which body part grows with fat and which finale it performs
// (Bum jumps onto the finish character, Chest runs into it).
#pragma once

#include <cstdint>

namespace chonk {

enum class PlayerType : int32_t { Chest = 0, Bum = 1 };

}  // namespace chonk
