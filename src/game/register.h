// Registers every game component type with the data loader.
#pragma once

namespace eng {
class TypeRegistry;
}

namespace chonk {
void registerGameTypes(eng::TypeRegistry& registry);
// Registers the platform's and the game's component types with the global registry (once per
// program, whichever program or tool asks first).
void registerAllTypes();
}  // namespace chonk
