#include "game/register.h"

#include "platform/fields.h"

namespace chonk {

void registerGameTypes(eng::TypeRegistry&) {}

}  // namespace chonk
