/*
 * Builds a low-poly humanoid once in its bind pose, then poses it per instance.
 * buildCharacterMesh() joins a smoothly skinned torso with rigid limb and head parts, and each
 * vertex carries its bones, its colour slot and two swell offsets. skinMatrices() turns an
 * instance's bone rotations into one matrix per bone, which deformVertex(), jointWorldPosition()
 * and appendCharacterHat() all apply. The bone table and the widening of the limbs are shared, so
 * mesh, joints and hat stay in step.
 */
#include "backend/sdl/character.h"

#include "backend/sdl/geometry.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace eng::sdl {
namespace {

constexpr float kHalfPi = 1.57079632679f;
constexpr float kTau = 6.28318530718f;
const glm::vec3 kArmDirL = glm::normalize(glm::vec3(-1.0f, -1.0f, 0.0f));  // A pose, 45 degrees
const glm::vec3 kArmDirR = glm::normalize(glm::vec3(1.0f, -1.0f, 0.0f));
// Distances from shoulder to elbow and from hip to knee, used by both the bone table and the mesh;
// the lower values set where the hand and the shoe sit.
constexpr float kUpperArm = 0.27f;
constexpr float kLowerArm = 0.24f;
constexpr float kUpperLeg = 0.41f;
constexpr float kLowerLeg = 0.36f;

struct BoneDef {
    int parent;
    glm::vec3 offset;  // joint relative to the parent's joint, bind pose
};

// Indexed by Bone value. A parent must stand before its children, because skinMatrices() fills the
// global matrices in a single pass.
const BoneDef kBones[kBoneCount] = {
    {-1, {0.0f, 0.92f, 0.0f}},       // Hips
    {0, {0.0f, 0.13f, 0.0f}},        // Spine
    {1, {0.0f, 0.20f, 0.0f}},        // Chest
    {2, {0.0f, 0.27f, 0.0f}},        // Head
    {2, {-0.21f, 0.18f, 0.0f}},      // UpperArm.L
    {4, kArmDirL* kUpperArm},        // LowerArm.L
    {2, {0.21f, 0.18f, 0.0f}},       // UpperArm.R
    {6, kArmDirR* kUpperArm},        // LowerArm.R
    {0, {-0.10f, -0.05f, 0.0f}},     // UpperLeg.L
    {8, {0.0f, -kUpperLeg, 0.0f}},   // LowerLeg.L
    {0, {0.10f, -0.05f, 0.0f}},      // UpperLeg.R
    {10, {0.0f, -kUpperLeg, 0.0f}},  // LowerLeg.R
};

// A smooth hump: 1 at the centre, 0.5 halfway out and 0 from `halfWidth` on, with no crease at its
// edge.
float bump(float y, float center, float halfWidth) {
    const float d = std::abs(y - center) / halfWidth;
    if (d >= 1.0f) return 0.0f;
    const float c = std::cos(kHalfPi * d);
    return c * c;
}

// Appends a part built as MeshVertex triangles, rigidly on one bone.
void addPart(std::vector<CharacterVertex>& out, const std::vector<MeshVertex>& tris, Bone bone,
             CharacterSlot slot, float bellySwell = 0.0f, float bottomSwell = 0.0f,
             glm::vec3 axisFrom = glm::vec3(0), glm::vec3 axisDir = glm::vec3(0)) {
    for (const MeshVertex& m : tris) {
        CharacterVertex v;
        v.pos = m.pos;
        // The same bone twice with blend 0, so the part follows that bone alone.
        v.bones = glm::vec3(float(bone), float(bone), 0.0f);
        // Limbs may thicken with weight: push out from the limb's axis.
        glm::vec3 radial(0.0f);
        if (bellySwell > 0.0f || bottomSwell > 0.0f) {
            const glm::vec3 rel = m.pos - axisFrom;
            // Removing the share along the axis leaves only the distance from it, so a swollen
            // limb gets thicker but not longer.
            radial = rel - axisDir * glm::dot(rel, axisDir);
        }
        // The swell is a share of that distance at full weight: with 0.35, a vertex 0.08 from the
        // axis moves out by 0.028.
        v.belly = radial * bellySwell;
        v.bottom = radial * bottomSwell;
        v.slot = float(slot);
        out.push_back(v);
    }
}

// A tapered prism from `from` along unit `dir`, length `len`, radii r0 -> r1, closed at both ends.
std::vector<MeshVertex> prism(glm::vec3 from, glm::vec3 dir, float len, float r0, float r1,
                              int sides) {
    std::vector<MeshVertex> tris;
    TriangleSink s{tris};
    // The profile starts and ends at radius 0, which closes both ends.
    lathe(s, {{0, 0}, {r0, 0}, {r1, len}, {0, len}}, sides);
    // Lathed along +Y: rotate +Y onto dir, then move to `from`.
    const glm::vec3 up(0, 1, 0);
    glm::mat3 rot(1.0f);
    const glm::vec3 axis = glm::cross(up, dir);
    const float s2 = glm::length(axis);
    const float c = glm::dot(up, dir);
    // The cross product's length is the sine and the dot product the cosine of the angle; an arm
    // pointing 45 degrees down gives 135 degrees. When the directions are parallel there is no
    // axis to divide by, so that case is kept out.
    if (s2 > 1e-6f) {
        rot = glm::mat3(glm::rotate(glm::mat4(1.0f), std::atan2(s2, c), axis / s2));
    } else if (c < 0.0f) {
        // Straight down, as for the legs: a half turn about Z. Straight up keeps the identity.
        rot = glm::mat3(glm::rotate(glm::mat4(1.0f), kHalfPi * 2.0f, glm::vec3(0, 0, 1)));
    }
    for (MeshVertex& m : tris) m.pos = from + rot * m.pos;
    return tris;
}

std::vector<MeshVertex> ellipsoid(glm::vec3 center, glm::vec3 radii, int segments, int rings) {
    std::vector<MeshVertex> tris;
    TriangleSink s{tris};
    lathe(s, sphereProfile(1.0f, 0.0f, rings, true, true), segments);
    // Only positions are scaled, which is enough because addPart() reads nothing else from these
    // triangles.
    for (MeshVertex& m : tris) m.pos = center + m.pos * radii;
    return tris;
}

std::vector<MeshVertex> boxPart(glm::vec3 center, glm::vec3 half) {
    std::vector<MeshVertex> tris;
    TriangleSink s{tris};
    box(s, center, half);
    return tris;
}

// One level of the torso: its height, and its half widths across (x) and front to back (z).
struct Ring {
    float y, rx, rz;
};

// Torso: elliptic rings from the crotch up to the neck, skinned across Hips, Spine and Chest.
void addTorso(std::vector<CharacterVertex>& out) {
    const Ring rings[] = {
        {0.80f, 0.12f, 0.09f},  {0.86f, 0.19f, 0.135f}, {0.96f, 0.20f, 0.14f},
        {1.06f, 0.185f, 0.13f}, {1.18f, 0.19f, 0.13f},  {1.30f, 0.21f, 0.13f},
        {1.40f, 0.20f, 0.12f},  {1.47f, 0.12f, 0.09f},  {1.50f, 0.065f, 0.065f},
        {1.60f, 0.06f, 0.06f},
    };
    constexpr int kRings = int(sizeof(rings) / sizeof(rings[0]));
    constexpr int kSegments = 10;  // vertices at 0 and 180 degrees mark the side outline

    auto vertexAt = [](const Ring& r, float angle, CharacterSlot slot) {
        CharacterVertex v;
        const float c = std::cos(angle), s = std::sin(angle);
        v.pos = glm::vec3(r.rx * c, r.y, r.rz * s);
        // Measured from the vertical axis, so swelling pushes a ring outward and keeps its height.
        const glm::vec3 radial(v.pos.x, 0.0f, v.pos.z);
        // Skin weights by height: Hips -> Spine -> Chest -> (neck) Head.
        const float y = r.y;
        // Neighbouring ranges meet without a jump: the Spine's share reaches 1 at 1.12, where the
        // next range starts with the Spine alone. The ring at 1.06 is (1.06 - 0.98) / 0.14, or
        // about 57 percent Spine.
        if (y <= 0.98f) {
            v.bones = {float(Bone::Hips), float(Bone::Hips), 0.0f};
        } else if (y <= 1.12f) {
            v.bones = {float(Bone::Hips), float(Bone::Spine), (y - 0.98f) / 0.14f};
        } else if (y <= 1.28f) {
            v.bones = {float(Bone::Spine), float(Bone::Chest), (y - 1.12f) / 0.16f};
        } else if (y < 1.55f) {
            v.bones = {float(Bone::Chest), float(Bone::Chest), 0.0f};
        } else {
            // The top ring follows the head by half, so the neck bends when the head turns.
            v.bones = {float(Bone::Chest), float(Bone::Head), 0.5f};
        }
        // +Z is the front (belly), -Z the back (bottom). A full belly more than doubles the
        // waist, so a fat runner reads as fat from the camera behind; the chest and shoulders
        // fill out a little with it. The bottom swells the shorts, below the shirt's hem.
        const float belly = std::max(bump(y, 1.08f, 0.30f), 0.3f * bump(y, 1.36f, 0.2f));
        // At full weight and height 1.08 the sides move out by 1.4 times their radius and the very
        // front by 2.1 times.
        v.belly = radial * 1.4f * belly * (1.0f + 0.5f * std::max(s, 0.0f));
        // Strongest at 0.87, where the sides move by 1.5 times their radius and the very back by
        // 2.55 times; it fades to nothing at 0.70 and 1.04.
        v.bottom = radial * 1.5f * bump(y, 0.87f, 0.17f) * (1.0f + 0.7f * std::max(-s, 0.0f));
        v.slot = float(slot);
        return v;
    };
    auto emit = [&](const CharacterVertex& a, const CharacterVertex& b, const CharacterVertex& c,
                    glm::vec3 outward) {
        const glm::vec3 n = glm::cross(b.pos - a.pos, c.pos - a.pos);
        // Skips triangles with almost no area, whose direction could not be judged.
        if (glm::dot(n, n) < 1e-14f) return;
        out.push_back(a);
        // Swaps two corners when the triangle faces inward, so callers may pass corners in either
        // order as long as `outward` is right.
        if (glm::dot(n, outward) >= 0.0f) {
            out.push_back(b);
            out.push_back(c);
        } else {
            out.push_back(c);
            out.push_back(b);
        }
    };

    for (int i = 0; i + 1 < kRings; ++i) {
        const Ring& r0 = rings[i];
        const Ring& r1 = rings[i + 1];
        const float mid = 0.5f * (r0.y + r1.y);
        // The slot belongs to the band, not the ring: the band from 0.86 to 0.96 is Shorts and the
        // next one up is Shirt. Rings between bands are emitted once for each, which keeps the
        // colour border sharp.
        const CharacterSlot slot = mid < 0.98f     ? CharacterSlot::Shorts
                                   : r0.y >= 1.47f ? CharacterSlot::Skin
                                                   : CharacterSlot::Shirt;
        for (int k = 0; k < kSegments; ++k) {
            const float a0 = kTau * float(k) / kSegments, a1 = kTau * float(k + 1) / kSegments;
            const CharacterVertex p00 = vertexAt(r0, a0, slot), p01 = vertexAt(r0, a1, slot);
            const CharacterVertex p10 = vertexAt(r1, a0, slot), p11 = vertexAt(r1, a1, slot);
            const float am = 0.5f * (a0 + a1);
            // The direction through the middle of the segment tells emit() which side is out.
            const glm::vec3 out3(std::cos(am), 0.0f, std::sin(am));
            emit(p00, p01, p11, out3);
            emit(p00, p11, p10, out3);
        }
    }
    // Caps at the crotch and the top of the neck: fans around the ring centre.
    for (int end = 0; end < 2; ++end) {
        const Ring& r = end == 0 ? rings[0] : rings[kRings - 1];
        const CharacterSlot slot = end == 0 ? CharacterSlot::Shorts : CharacterSlot::Skin;
        // Zero radii put the vertex on the axis, so it has no swell of its own, while its height
        // gives it the same skin weights as the rim.
        CharacterVertex c = vertexAt(Ring{r.y, 0.0f, 0.0f}, 0.0f, slot);
        for (int k = 0; k < kSegments; ++k) {
            const float a0 = kTau * float(k) / kSegments, a1 = kTau * float(k + 1) / kSegments;
            emit(c, vertexAt(r, a0, slot), vertexAt(r, a1, slot),
                 glm::vec3(0.0f, end == 0 ? -1.0f : 1.0f, 0.0f));
        }
    }
}

// Moves the shoulder and hip joints outward so the limbs keep clear of a swollen torso. With both
// weights at 100, an arm shifts by 0.11 and a leg by 0.09. Elbows and knees need no entry, since
// they inherit the shift from their parent.
glm::vec3 widening(int bone, const CharacterInstance& ch) {
    const float belly = std::clamp(ch.blendWeights[kBlendBelly], 0.0f, 100.0f) / 100.0f;
    const float bottom = std::clamp(ch.blendWeights[kBlendBottom], 0.0f, 100.0f) / 100.0f;
    switch (Bone(bone)) {
        case Bone::UpperArmL:
            return {-(0.08f * belly + 0.03f * bottom), 0.0f, 0.0f};
        case Bone::UpperArmR:
            return {0.08f * belly + 0.03f * bottom, 0.0f, 0.0f};
        case Bone::UpperLegL:
            return {-(0.06f * bottom + 0.03f * belly), 0.0f, 0.0f};
        case Bone::UpperLegR:
            return {0.06f * bottom + 0.03f * belly, 0.0f, 0.0f};
        default:
            return glm::vec3(0.0f);
    }
}

}  // namespace

int boneParent(Bone bone) { return kBones[int(bone)].parent; }

glm::vec3 bindJoint(Bone bone) {
    glm::vec3 p(0.0f);
    // Bones have no rotation in the bind pose, so summing offsets up to the root is enough: the
    // left knee's height is -0.41 - 0.05 + 0.92 = 0.46.
    for (int b = int(bone); b >= 0; b = kBones[b].parent) p += kBones[b].offset;
    return p;
}

// Returns a plain triangle list in the bind pose. Parts overlap instead of sharing vertices, so
// each can have its own bone and slot.
std::vector<CharacterVertex> buildCharacterMesh() {
    std::vector<CharacterVertex> out;
    addTorso(out);

    // Head, hair and eyes.
    const glm::vec3 headC(0.0f, 1.70f, 0.01f);
    addPart(out, ellipsoid(headC, {0.17f, 0.175f, 0.16f}, 10, 6), Bone::Head, CharacterSlot::Skin);
    // Larger than the head but raised and set back, so it covers the crown and leaves the face
    // free.
    addPart(out, ellipsoid(headC + glm::vec3(0.0f, 0.07f, -0.02f), {0.18f, 0.12f, 0.17f}, 10, 6),
            Bone::Head, CharacterSlot::Hair);
    for (float side : {-1.0f, 1.0f})
        addPart(out, boxPart(glm::vec3(side * 0.062f, 1.69f, 0.16f), {0.022f, 0.032f, 0.018f}),
                Bone::Head, CharacterSlot::Eyes);

    // Arms: a short sleeve, the bare arm, the forearm and a round hand.
    for (int side = 0; side < 2; ++side) {
        const Bone upper = side == 0 ? Bone::UpperArmL : Bone::UpperArmR;
        const Bone lower = side == 0 ? Bone::LowerArmL : Bone::LowerArmR;
        const glm::vec3 dir = side == 0 ? kArmDirL : kArmDirR;
        const glm::vec3 shoulder = bindJoint(upper), elbow = bindJoint(lower);
        // The sleeve reaches 0.12 along the arm and the thinner bare arm starts at 0.10, so no gap
        // shows at the hem.
        addPart(out, prism(shoulder - dir * 0.03f, dir, 0.15f, 0.085f, 0.08f, 7), upper,
                CharacterSlot::Shirt, 0.35f, 0.0f, shoulder, dir);
        // Ends at 0.1 + 0.27 - 0.08 = 0.29, just past the elbow at 0.27, while the forearm starts
        // 0.02 before it; the overlap keeps the joint covered when it bends.
        addPart(out, prism(shoulder + dir * 0.1f, dir, kUpperArm - 0.08f, 0.064f, 0.058f, 6), upper,
                CharacterSlot::Skin, 0.35f, 0.0f, shoulder, dir);
        addPart(out, prism(elbow - dir * 0.02f, dir, kLowerArm, 0.058f, 0.05f, 6), lower,
                CharacterSlot::Skin, 0.2f, 0.0f, elbow, dir);
        addPart(out, ellipsoid(elbow + dir * (kLowerArm + 0.04f), glm::vec3(0.068f), 7, 4), lower,
                CharacterSlot::Skin);
    }
    // Legs: shorts, thigh, shin and a shoe.
    for (int side = 0; side < 2; ++side) {
        const Bone upper = side == 0 ? Bone::UpperLegL : Bone::UpperLegR;
        const Bone lower = side == 0 ? Bone::LowerLegL : Bone::LowerLegR;
        const glm::vec3 down(0.0f, -1.0f, 0.0f);
        const glm::vec3 hip = bindJoint(upper), knee = bindJoint(lower);
        // Starts above the hip, inside the torso. Its bottom swell is larger than its belly swell,
        // so the shorts widen mainly with the bottom.
        addPart(out, prism(hip + glm::vec3(0, 0.04f, 0), down, 0.26f, 0.115f, 0.105f, 8), upper,
                CharacterSlot::Shorts, 0.1f, 0.4f, hip, down);
        addPart(out, prism(hip + down * 0.2f, down, kUpperLeg - 0.18f, 0.085f, 0.075f, 7), upper,
                CharacterSlot::Skin, 0.1f, 0.35f, hip, down);
        addPart(out,
                prism(knee + glm::vec3(0, 0.02f, 0), down, kLowerLeg - 0.02f, 0.075f, 0.062f, 7),
                lower, CharacterSlot::Skin);
        // Comes to 0.10. The shoe's centre and half height are then both 0.07, so its sole lies at
        // height 0 and its top at 0.14, where the shin ends.
        const float ankle = knee.y - kLowerLeg;
        addPart(out,
                boxPart(glm::vec3(knee.x, ankle * 0.5f + 0.02f, 0.04f),
                        glm::vec3(0.075f, ankle * 0.5f + 0.02f, 0.13f)),
                lower, CharacterSlot::Shoes);
    }
    return out;
}

// Gives, per bone, the matrix that takes a bind-pose point to its posed place in character space.
// With no rotation and no blend weight, each one is the identity.
SkinMatrices skinMatrices(const CharacterInstance& ch) {
    SkinMatrices skin;
    std::array<glm::mat4, kBoneCount> global;
    for (int b = 0; b < kBoneCount; ++b) {
        // The rotation is relative to the parent and turns about the bone's own joint, so the
        // offset is applied outside it. Normalizing keeps a quaternion of uneven length from
        // scaling the limb.
        const glm::mat4 local =
            glm::translate(glm::mat4(1.0f), kBones[b].offset + widening(b, ch)) *
            glm::mat4_cast(glm::normalize(ch.boneRotations[size_t(b)]));
        global[size_t(b)] = kBones[b].parent < 0 ? local : global[size_t(kBones[b].parent)] * local;
        // Moves the joint to the origin first, which undoes the bind pose. bindJoint() leaves the
        // widening out, so that shift stays in the result and carries the vertices along.
        skin[size_t(b)] = glm::translate(global[size_t(b)], -bindJoint(Bone(b)));
    }
    return skin;
}

glm::vec3 jointWorldPosition(const CharacterInstance& ch, Bone bone) {
    const SkinMatrices skin = skinMatrices(ch);
    // Pushes the joint's bind position through its own bone, so the result includes the widening.
    // All bones are computed on each call; for many joints of one character, skinMatrices() can be
    // called once instead.
    return glm::vec3(ch.model * skin[size_t(bone)] * glm::vec4(bindJoint(bone), 1.0f));
}

// `skin` must come from skinMatrices() for the same instance, or the limbs' shift won't match the
// swell.
glm::vec3 deformVertex(const CharacterVertex& v, const CharacterInstance& ch,
                       const SkinMatrices& skin) {
    const float belly = std::clamp(ch.blendWeights[kBlendBelly], 0.0f, 100.0f) / 100.0f;
    const float bottom = std::clamp(ch.blendWeights[kBlendBottom], 0.0f, 100.0f) / 100.0f;
    // Swelling happens in the bind pose, before the bones turn, so a belly leans with the body. A
    // weight of 50 applies half of each offset.
    const glm::vec4 p(v.pos + v.belly * belly + v.bottom * bottom, 1.0f);
    const glm::vec4 a = skin[size_t(v.bones.x)] * p;
    const glm::vec4 b = skin[size_t(v.bones.y)] * p;
    return glm::vec3(ch.model * glm::mix(a, b, v.bones.z));
}

void appendCharacterHat(const CharacterInstance& ch, std::vector<MeshInstance>& out) {
    if (ch.hat == HatStyle::None) return;
    // This is a skin matrix, so the hat pieces below are placed in bind-pose character
    // coordinates, where the top of the head is at 1.70 + 0.175 = 1.875.
    const glm::mat4 head = ch.model * skinMatrices(ch)[size_t(Bone::Head)];
    auto add = [&](MeshKind kind, glm::vec3 center, glm::vec3 size, glm::vec4 color,
                   float yawDegrees = 0.0f) {
        MeshInstance m;
        m.kind = kind;
        // Applied from the right: size the mesh, turn it, move it to its centre, then follow the
        // head.
        m.model = glm::scale(
            glm::rotate(glm::translate(head, center), glm::radians(yawDegrees), glm::vec3(0, 1, 0)),
            size);
        m.color = color;
        // A hat fades with its wearer, and the flag marks it for blending as soon as opacity drops
        // below 1.
        m.transparent = ch.opacity < 1.0f;
        m.color.a *= std::clamp(ch.opacity, 0.0f, 1.0f);
        out.push_back(m);
    };
    const glm::vec4 hat = ch.colors.hat;
    // A lighter shade of the hat, 55 percent of the way to white: a channel of 0.2 becomes 0.64.
    const glm::vec4 trim = glm::mix(hat, glm::vec4(1.0f), 0.55f);
    switch (ch.hat) {
        case HatStyle::Cap:  // a dome with its peak forward
            add(MeshKind::Sphere, {0.0f, 1.80f, 0.0f}, {0.375f, 0.24f, 0.355f}, hat);
            add(MeshKind::Box, {0.0f, 1.80f, 0.21f}, {0.30f, 0.025f, 0.20f}, hat);
            break;
        case HatStyle::TopHat:
            add(MeshKind::Cylinder, {0.0f, 1.86f, 0.0f}, {0.44f, 0.012f, 0.44f}, hat);
            add(MeshKind::Cylinder, {0.0f, 2.00f, 0.0f}, {0.26f, 0.14f, 0.26f}, hat);
            add(MeshKind::Cylinder, {0.0f, 1.90f, 0.0f}, {0.265f, 0.03f, 0.265f}, trim);
            break;
        case HatStyle::PartyHat:
            add(MeshKind::Cone, {0.0f, 2.02f, 0.0f}, {0.25f, 0.34f, 0.25f}, hat);
            add(MeshKind::Sphere, {0.0f, 2.21f, 0.0f}, glm::vec3(0.07f), trim);
            break;
        case HatStyle::Crown:
            add(MeshKind::Cylinder, {0.0f, 1.88f, 0.0f}, {0.31f, 0.045f, 0.31f}, hat);
            // Five points 72 degrees apart on a circle of radius 0.13, the first at the front
            // (+Z).
            for (int i = 0; i < 5; ++i) {
                const float a = glm::radians(72.0f * float(i));
                add(MeshKind::Cone, {0.13f * std::sin(a), 1.98f, 0.13f * std::cos(a)},
                    {0.075f, 0.12f, 0.075f}, hat);
            }
            break;
        case HatStyle::Afro:  // a big round head of hair
            // Takes the hair colour instead of the hat colour, so it matches the hair underneath.
            add(MeshKind::Sphere, {0.0f, 1.79f, -0.03f}, {0.50f, 0.46f, 0.48f}, ch.colors.hair);
            break;
        case HatStyle::Headband:
            add(MeshKind::Torus, {0.0f, 1.78f, 0.005f}, {0.37f, 0.30f, 0.35f}, hat);
            break;
        default:
            break;
    }
}

}  // namespace eng::sdl
