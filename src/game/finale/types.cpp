// Registers this folder's component types with the data loader.
#include "platform/fields.h"

namespace chonk {

void registerFinaleTypes(eng::TypeRegistry& registry) { (void)registry; }

}  // namespace chonk
