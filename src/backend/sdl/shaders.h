// GLSL sources of the renderer. Each is written once, without a version line, in the common
// subset of GLSL 3.30 core and GLSL ES 3.00; shaderSource() prepends the right header.
#pragma once

#include <string>

namespace eng::sdl::shaders {

// "#version 330 core" or "#version 300 es", then the body.
std::string withVersion(const char* body, bool gles);

extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kCharacterVertex;
extern const char* const kCharacterFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;

}  // namespace eng::sdl::shaders
