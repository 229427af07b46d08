// Geometry of the built-in low-poly meshes, as plain triangle lists.
//
// Every triangle is wound so that cross(b - a, c - a) points out of the surface. In our
// left-handed world that makes front faces clockwise on screen (the renderer sets GL_CW). The
// flat look needs no stored normals: the fragment shader takes each face's normal from the
// screen-space derivatives of the position.
#pragma once

#include "backend/sdl/draw_list.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace eng::sdl {

struct MeshVertex {
    glm::vec3 pos;
    glm::vec2 uv;
};

// Level of detail: the renderer draws round meshes that are small on screen with fewer sides.
enum class MeshDetail : uint8_t { Full, Low };
constexpr int kMeshDetailCount = 2;

// Triangle list (3 vertices per triangle) of a built-in mesh; see MeshKind for sizes. Every
// detail of a kind fills the same unit bounds.
std::vector<MeshVertex> buildMesh(MeshKind kind, MeshDetail detail = MeshDetail::Full);
// Whether the kind has a Low detail of its own (flat-faced ones need none: Low is Full then).
bool hasLowDetail(MeshKind kind);

// Small builder shared with the character mesh: appends triangles wound outward.
struct TriangleSink {
    std::vector<MeshVertex>& out;
    // Adds a, b, c, swapping b and c if needed so the face points along `outward`.
    void tri(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c,
             const glm::vec3& outward);
    // Adds the quad a-b-c-d (in order around its edge) as two triangles.
    void quad(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, const MeshVertex& d,
              const glm::vec3& outward);
};

// Surface of revolution about Y; `profile` holds (radius, height) pairs from bottom to top, and
// a radius of 0 closes the shape at that end.
void lathe(TriangleSink& sink, const std::vector<glm::vec2>& profile, int segments);
// Profile of a sphere (or of its lower / upper half) for lathe().
std::vector<glm::vec2> sphereProfile(float radius, float centerY, int rings, bool lowerHalf,
                                     bool upperHalf);
// Axis-aligned box with centre c and half size h.
void box(TriangleSink& sink, glm::vec3 c, glm::vec3 h);

}  // namespace eng::sdl
