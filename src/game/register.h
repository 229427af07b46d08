// Registers every game component type with the data loader.
#pragma once

namespace eng {
class TypeRegistry;
}

namespace chonk {
void registerGameTypes(eng::TypeRegistry& registry);
}  // namespace chonk
