// The engine's root: above every module, the one place that knows them all. Each module
// registers its own component types (registerPhysicsTypes, registerUiTypes, ...); a program
// calls this once at start so the data loader knows every type the data files may name.
#pragma once

namespace eng {

class TypeRegistry;

// Registers the engine's own component types (colliders, bodies, renderers, ...).
void registerPlatformTypes(TypeRegistry& registry);

}  // namespace eng
