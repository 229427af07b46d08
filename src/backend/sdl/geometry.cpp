/*
 * Builds the built-in meshes as triangle lists with positions and texture coordinates. buildMesh
 * picks a shape function for the kind, and these append through a TriangleSink that refers to the
 * returned vector. Round solids are (radius, height) profiles swept about Y by lathe; flat ones
 * are written out as quads and triangles. Callers pass an outward direction with each face, and
 * tri() sets the winding from it, so corner order only has to go round the face.
 */
#include "backend/sdl/geometry.h"

#include <cmath>

namespace eng::sdl {

void TriangleSink::tri(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c,
                       const glm::vec3& outward) {
    // The cross product's direction shows which way a-b-c winds. When it points against `outward`,
    // b and c are swapped, which turns the face round without moving it.
    const glm::vec3 n = glm::cross(b.pos - a.pos, c.pos - a.pos);
    if (glm::dot(n, n) < 1e-14f) return;  // degenerate (a pole of a lathe)
    out.push_back(a);
    if (glm::dot(n, outward) >= 0.0f) {
        out.push_back(b);
        out.push_back(c);
    } else {
        out.push_back(c);
        out.push_back(b);
    }
}

void TriangleSink::quad(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c,
                        const MeshVertex& d, const glm::vec3& outward) {
    // Splits along a-c, so a quad with two equal neighbouring corners still works: the collapsed
    // half is dropped by tri() and the other half remains. lathe() relies on this at its poles.
    tri(a, b, c, outward);
    tri(a, c, d, outward);
}

namespace {

constexpr float kTau = 6.28318530718f;

MeshVertex v(glm::vec3 p, glm::vec2 uv) { return {p, uv}; }

}  // namespace

void box(TriangleSink& s, glm::vec3 c, glm::vec3 h) {
    // Visits both ends of each axis, 6 faces in all, giving 12 triangles or 36 vertices. The other
    // two axes span the face, and each face carries the full 0..1 texture square.
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = -1; side <= 1; side += 2) {
            const int u = (axis + 1) % 3, w = (axis + 2) % 3;
            glm::vec3 n(0.0f);
            n[axis] = float(side);
            MeshVertex q[4];
            const float us[4] = {-1, 1, 1, -1}, ws[4] = {-1, -1, 1, 1};
            for (int k = 0; k < 4; ++k) {
                glm::vec3 p = c;
                p[axis] += h[axis] * float(side);
                p[u] += h[u] * us[k];
                p[w] += h[w] * ws[k];
                q[k] = v(p, glm::vec2(us[k] * 0.5f + 0.5f, ws[k] * 0.5f + 0.5f));
            }
            s.quad(q[0], q[1], q[2], q[3], n);
        }
    }
}

// Surface of revolution about Y. `profile` holds (radius, height) pairs from bottom to top; a
// radius of 0 closes the shape at that end.
void lathe(TriangleSink& s, const std::vector<glm::vec2>& profile, int segments) {
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        const glm::vec2 p0 = profile[i], p1 = profile[i + 1];
        // Outward normal of the profile segment in the (radius, height) plane.
        const glm::vec2 pn(p1.y - p0.y, -(p1.x - p0.x));
        for (int k = 0; k < segments; ++k) {
            const float a0 = kTau * float(k) / float(segments);
            const float a1 = kTau * float(k + 1) / float(segments);
            // The outward direction is taken at the middle of the segment, where the flat face
            // really points.
            const float am = 0.5f * (a0 + a1);
            const glm::vec3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
            const glm::vec3 out =
                glm::vec3(std::cos(am), 0, std::sin(am)) * pn.x + glm::vec3(0, pn.y, 0);
            auto at = [&](glm::vec2 p, const glm::vec3& d, float a) {
                return v(d * p.x + glm::vec3(0, p.y, 0),
                         glm::vec2(a / kTau, float(i) / float(profile.size() - 1)));
            };
            s.quad(at(p0, d0, a0), at(p0, d1, a1), at(p1, d1, a1), at(p1, d0, a0), out);
        }
    }
}

std::vector<glm::vec2> sphereProfile(float radius, float centerY, int rings, bool lowerHalf,
                                     bool upperHalf) {
    std::vector<glm::vec2> p;
    for (int i = 0; i <= rings; ++i) {
        const float t = -kTau / 4 + kTau / 2 * float(i) / float(rings);  // -90..90 degrees
        // The small tolerance keeps the equator point in both halves. `rings` must be even for a
        // point to land there: with 6 rings the lower half holds -90, -60, -30 and 0 degrees.
        if ((t < -1e-4f && !lowerHalf) || (t > 1e-4f && !upperHalf)) continue;
        p.emplace_back(radius * std::cos(t), centerY + radius * std::sin(t));
    }
    return p;
}

namespace {

void tile(TriangleSink& s) {
    // The sides run from -0.5 up to 0.44; the bevel then goes in and up by 0.06 to the top face.
    const float b = 0.06f, h = 0.5f, t = h - b;  // bevel size, half size, bevel start height
    // Sides and bottom below the bevel.
    const glm::vec3 corners[4] = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
    for (int k = 0; k < 4; ++k) {
        const glm::vec3 a = corners[k], c = corners[(k + 1) % 4];
        // The corners are centred on the origin, so the sum of two neighbours points out through
        // the side between them.
        const glm::vec3 n = glm::normalize(a + c);
        auto uv = [](glm::vec3 p) { return glm::vec2(p.x + 0.5f, p.z + 0.5f); };
        s.quad(v(a + glm::vec3(0, -h, 0), uv(a)), v(c + glm::vec3(0, -h, 0), uv(c)),
               v(c + glm::vec3(0, t, 0), uv(c)), v(a + glm::vec3(0, t, 0), uv(a)), n);
        // Bevel: from the side's top edge in to the top face.
        const glm::vec3 ai = a * ((h - b) / h), ci = c * ((h - b) / h);
        s.quad(v(a + glm::vec3(0, t, 0), uv(a)), v(c + glm::vec3(0, t, 0), uv(c)),
               v(ci + glm::vec3(0, h, 0), uv(ci)), v(ai + glm::vec3(0, h, 0), uv(ai)),
               n + glm::vec3(0, 1, 0));
    }
    const float i = h - b;
    s.quad(v({-i, h, -i}, {b, b}), v({i, h, -i}, {1 - b, b}), v({i, h, i}, {1 - b, 1 - b}),
           v({-i, h, i}, {b, 1 - b}), {0, 1, 0});
    s.quad(v({-h, -h, -h}, {0, 0}), v({h, -h, -h}, {1, 0}), v({h, -h, h}, {1, 1}),
           v({-h, -h, h}, {0, 1}), {0, -1, 0});
}

// A ramp in the unit cube: its low edge is at -Z and it rises to full height at +Z, so the slope
// faces up and towards -Z.
void wedge(TriangleSink& s) {
    const float h = 0.5f;
    // Bottom, back (at +Z), slope, two side triangles.
    s.quad(v({-h, -h, -h}, {0, 0}), v({h, -h, -h}, {1, 0}), v({h, -h, h}, {1, 1}),
           v({-h, -h, h}, {0, 1}), {0, -1, 0});
    s.quad(v({-h, -h, h}, {0, 0}), v({h, -h, h}, {1, 0}), v({h, h, h}, {1, 1}),
           v({-h, h, h}, {0, 1}), {0, 0, 1});
    s.quad(v({-h, -h, -h}, {0, 0}), v({h, -h, -h}, {1, 0}), v({h, h, h}, {1, 1}),
           v({-h, h, h}, {0, 1}), {0, 1, -1});
    s.tri(v({-h, -h, -h}, {0, 0}), v({-h, -h, h}, {1, 0}), v({-h, h, h}, {1, 1}), {-1, 0, 0});
    s.tri(v({h, -h, -h}, {0, 0}), v({h, -h, h}, {1, 0}), v({h, h, h}, {1, 1}), {1, 0, 0});
}

// A loop about Y in the XZ plane: a circle of radius `tube` swept round at radius `radius`.
void torus(TriangleSink& s, float radius, float tube, int segments, int sides) {
    // The first and last points coincide, which closes the tube. Radius 0.375 with tube 0.125
    // spans 0.25 to 0.5 from the axis, so the outer edge matches the other unit shapes.
    std::vector<glm::vec2> profile;
    for (int i = 0; i <= sides; ++i) {
        // Counter-clockwise in the (radius, height) plane from the bottom, so lathe()'s outward
        // normals point away from the tube's centre line.
        const float t = -kTau / 4 + kTau * float(i) / float(sides);
        profile.emplace_back(radius + tube * std::cos(t), tube * std::sin(t));
    }
    lathe(s, profile, segments);
}

// Turns a mesh built about Y so that its axis lies along Z (Y -> -Z, keeping it left-handed).
void yToZ(std::vector<MeshVertex>& verts, size_t from) {
    for (size_t i = from; i < verts.size(); ++i) {
        const glm::vec3 p = verts[i].pos;
        // This is a quarter turn, not a mirror, so the winding set by tri() stays right. A point
        // at y = 0.05 ends at z = -0.05.
        verts[i].pos = glm::vec3(p.x, p.z, -p.y);
    }
}

}  // namespace

bool hasLowDetail(MeshKind kind) {
    // Round kinds fall under the default, so a kind added later counts as having a low detail
    // unless it is listed here.
    switch (kind) {
        case MeshKind::Box:
        case MeshKind::Tile:
        case MeshKind::Quad:
        case MeshKind::Wedge:
            return false;
        default:
            return true;
    }
}

std::vector<MeshVertex> buildMesh(MeshKind kind, MeshDetail detail) {
    std::vector<MeshVertex> out;
    TriangleSink s{out};
    // Round meshes far away: fewer sides (and rings) with the same size and outline.
    const bool low = detail == MeshDetail::Low;
    const auto sides = [low](int full, int few) { return low ? few : full; };
    switch (kind) {
        case MeshKind::Box:
            box(s, glm::vec3(0.0f), glm::vec3(0.5f));
            break;
        case MeshKind::Sphere:
            // Full detail has 8 rings of 12 quads; with the poles' collapsed halves dropped that
            // is 168 triangles. Low detail has 4 rings of 8, or 48 triangles.
            lathe(s, sphereProfile(0.5f, 0.0f, sides(8, 4), true, true), sides(12, 8));
            break;
        case MeshKind::Capsule: {
            // Two half spheres with centres one unit apart. Joining the lists makes lathe()
            // connect their equators, and that one segment is the straight wall. The capsule spans
            // -1 to 1 in height.
            auto p = sphereProfile(0.5f, -0.5f, sides(6, 4), true, false);
            auto top = sphereProfile(0.5f, 0.5f, sides(6, 4), false, true);
            p.insert(p.end(), top.begin(), top.end());
            lathe(s, p, sides(12, 8));
            break;
        }
        case MeshKind::Cylinder:
            lathe(s, {{0, -1}, {0.5f, -1}, {0.5f, 1}, {0, 1}}, sides(14, 8));
            break;
        case MeshKind::Tile:
            tile(s);
            break;
        case MeshKind::Quad:
            s.quad(v({-0.5f, -0.5f, 0}, {0, 0}), v({0.5f, -0.5f, 0}, {1, 0}),
                   v({0.5f, 0.5f, 0}, {1, 1}), v({-0.5f, 0.5f, 0}, {0, 1}), {0, 0, -1});
            break;
        case MeshKind::Coin:
            // Lathed about Y with a raised rim, then stood up to face -Z; far away a plain disc.
            if (low)
                lathe(s, {{0, -0.05f}, {0.5f, -0.05f}, {0.5f, 0.05f}, {0, 0.05f}}, 10);
            else
                lathe(s,
                      {{0, -0.04f},
                       {0.36f, -0.04f},
                       {0.42f, -0.05f},
                       {0.5f, -0.03f},
                       {0.5f, 0.03f},
                       {0.42f, 0.05f},
                       {0.36f, 0.04f},
                       {0, 0.04f}},
                      16);
            yToZ(out, 0);
            break;
        case MeshKind::Wedge:
            wedge(s);
            break;
        case MeshKind::Cone:
            lathe(s, {{0, -0.5f}, {0.5f, -0.5f}, {0, 0.5f}}, sides(14, 8));
            break;
        case MeshKind::Disc: {
            // A fan round the centre, facing up only, so back-face culling hides it from below.
            const int n = sides(20, 10);
            for (int k = 0; k < n; ++k) {
                const float a0 = kTau * float(k) / float(n), a1 = kTau * float(k + 1) / float(n);
                const glm::vec3 p0(0.5f * std::cos(a0), 0, 0.5f * std::sin(a0));
                const glm::vec3 p1(0.5f * std::cos(a1), 0, 0.5f * std::sin(a1));
                auto uv = [](glm::vec3 p) { return glm::vec2(p.x + 0.5f, p.z + 0.5f); };
                s.tri(v({0, 0, 0}, {0.5f, 0.5f}), v(p0, uv(p0)), v(p1, uv(p1)), {0, 1, 0});
            }
            break;
        }
        case MeshKind::Torus:
            torus(s, 0.375f, 0.125f, sides(16, 10), sides(8, 6));
            break;
        case MeshKind::Ring:
            torus(s, 0.45f, 0.05f, sides(20, 12), sides(6, 4));
            break;
    }
    return out;
}

}  // namespace eng::sdl
