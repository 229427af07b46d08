#include "backend/sdl/culling.h"

#include <algorithm>
#include <cmath>

namespace eng::sdl {

glm::vec3 meshHalfExtents(MeshKind kind) {
    switch (kind) {
        case MeshKind::Box:
        case MeshKind::Sphere:
        case MeshKind::Tile:
        case MeshKind::Wedge:
        case MeshKind::Cone:
            return glm::vec3(0.5f);
        case MeshKind::Capsule:
        case MeshKind::Cylinder:
            return {0.5f, 1.0f, 0.5f};
        case MeshKind::Quad:
            return {0.5f, 0.5f, 0.0f};
        case MeshKind::Coin:
            return {0.5f, 0.5f, 0.05f};
        case MeshKind::Disc:
            return {0.5f, 0.0f, 0.5f};
        case MeshKind::Torus:
            return {0.5f, 0.125f, 0.5f};
        case MeshKind::Ring:
            return {0.5f, 0.05f, 0.5f};
    }
    return glm::vec3(0.5f);
}

float maxScale(const glm::mat4& m) {
    // The largest singular value, bounded from above by the largest row sum of |M^T M|
    // (Gershgorin): exactly the longest column when the columns are orthogonal (turn and scale),
    // and still safe for a sheared matrix.
    const glm::vec3 col[3] = {glm::vec3(m[0]), glm::vec3(m[1]), glm::vec3(m[2])};
    float most = 0.0f;
    for (int i = 0; i < 3; ++i) {
        float sum = 0.0f;
        for (int j = 0; j < 3; ++j) sum += std::abs(glm::dot(col[i], col[j]));
        most = std::max(most, sum);
    }
    return std::sqrt(most);
}

Frustum::Frustum(const glm::mat4& vp, glm::vec3 eye, float maxDistance)
    : eye_(eye), maxDistance_(maxDistance) {
    // Rows of the matrix (glm is column-major): a point p is inside when
    // -w <= x, y, z <= w in clip space, i.e. (row3 +- rowK) . p >= 0.
    glm::vec4 row[4];
    for (int r = 0; r < 4; ++r) row[r] = glm::vec4(vp[0][r], vp[1][r], vp[2][r], vp[3][r]);
    planes_ = {row[3] + row[0], row[3] - row[0], row[3] + row[1],
               row[3] - row[1], row[3] + row[2], row[3] - row[2]};
    for (glm::vec4& p : planes_) {
        const float len = glm::length(glm::vec3(p));
        // A degenerate plane (a broken matrix) culls nothing.
        p = len > 1e-12f ? p / len : glm::vec4(0, 0, 0, 1);
    }
}

bool Frustum::sphereVisible(glm::vec3 c, float r) const {
    for (const glm::vec4& p : planes_)
        if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    return !(glm::distance(c, eye_) - r > maxDistance_);
}

bool Frustum::boxVisible(const glm::mat4& m, glm::vec3 localCenter, glm::vec3 h) const {
    const glm::vec3 c(m * glm::vec4(localCenter, 1.0f));
    const glm::vec3 ax = glm::vec3(m[0]) * h.x, ay = glm::vec3(m[1]) * h.y,
                    az = glm::vec3(m[2]) * h.z;
    for (const glm::vec4& p : planes_) {
        const glm::vec3 n(p);
        // How far the box reaches along the plane's normal.
        const float reach =
            std::abs(glm::dot(n, ax)) + std::abs(glm::dot(n, ay)) + std::abs(glm::dot(n, az));
        if (glm::dot(n, c) + p.w < -reach) return false;
    }
    if (std::isinf(maxDistance_)) return true;
    const float radius = glm::length(ax) + glm::length(ay) + glm::length(az);
    return !(glm::distance(c, eye_) - radius > maxDistance_);
}

}  // namespace eng::sdl
