// Registers this folder's component types with the data loader.
#include "platform/core/fields.h"

namespace chonk {

void registerWrestlingTypes(eng::TypeRegistry& registry) { (void)registry; }

}  // namespace chonk
