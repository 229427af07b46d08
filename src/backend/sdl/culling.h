// CPU visibility tests for the renderer: what lies wholly outside the camera's view volume (or
// wholly past a distance at which everything is invisible) is not handed to the driver at all.
//
// Every test is conservative: a thing is dropped only when its bounds are entirely outside, so
// something partly in view is always drawn. Bounds are the local box of each built-in mesh taken
// through the instance's model matrix (exact for boxes, a little loose for round meshes), or
// spheres for characters, particles and labels.
#pragma once

#include "backend/sdl/draw_list.h"

#include <glm/glm.hpp>

#include <array>
#include <limits>

namespace eng::sdl {

// Half size of the local box round a built-in mesh (all of them are centred on the origin).
glm::vec3 meshHalfExtents(MeshKind kind);

class Frustum {
  public:
    // The view volume of `viewProj` (OpenGL clip space, depth -1..1). Beyond `maxDistance` from
    // `eye` nothing is visible either (fog that hides everything), infinity for no such limit.
    Frustum(const glm::mat4& viewProj, glm::vec3 eye,
            float maxDistance = std::numeric_limits<float>::infinity());

    // Sphere at `center`, radius `radius` (world units).
    bool sphereVisible(glm::vec3 center, float radius) const;
    // The box of centre `localCenter` and half size `localHalf` in the model's space.
    bool boxVisible(const glm::mat4& model, glm::vec3 localCenter, glm::vec3 localHalf) const;
    // A built-in mesh drawn with `model`.
    bool meshVisible(MeshKind kind, const glm::mat4& model) const {
        return boxVisible(model, glm::vec3(0.0f), meshHalfExtents(kind));
    }

  private:
    std::array<glm::vec4, 6> planes_;  // xyz normal pointing inwards, w offset; unit normals
    glm::vec3 eye_;
    float maxDistance_;
};

// Largest length a unit vector can get through the model's linear part (bounds a scaled sphere).
float maxScale(const glm::mat4& model);

}  // namespace eng::sdl
