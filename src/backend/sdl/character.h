// The procedural low-poly humanoid: its skeleton, its bind-pose mesh and the skinning matrices
// of a posed instance.
//
// Every part hangs on one bone (the torso blends between Hips, Spine and Chest). The two blend
// shapes are per-vertex offsets in bind space: the belly (index 0) and the bottom (index 1), each
// at full strength at weight 100. The belly shape widens the waist about 2.4 times; with weight
// the shoulders and hips also move out a little so the limbs stay outside the body.
#pragma once

#include "backend/sdl/draw_list.h"

#include <glm/glm.hpp>

#include <array>
#include <vector>

namespace eng::sdl {

// Colour slots of the character mesh; the renderer fills them from SkinColors.
enum class CharacterSlot : uint8_t { Skin, Shirt, Shorts, Shoes, Hair, Eyes };
constexpr int kCharacterSlotCount = 6;

struct CharacterVertex {
    glm::vec3 pos;     // bind pose, character space
    glm::vec3 bones;   // first bone index, second bone index, weight of the second
    glm::vec3 belly;   // offset at belly weight 100
    glm::vec3 bottom;  // offset at bottom weight 100
    float slot;        // CharacterSlot
};

// Triangle list of the character in its bind pose (A pose, feet on y = 0, facing +Z).
std::vector<CharacterVertex> buildCharacterMesh();

// Parent bone index, or -1 for the root (Hips).
int boneParent(Bone bone);
// Joint position of a bone in the bind pose, character space.
glm::vec3 bindJoint(Bone bone);

// Matrices taking bind-pose character space to posed character space, one per bone.
using SkinMatrices = std::array<glm::mat4, kBoneCount>;
SkinMatrices skinMatrices(const CharacterInstance& character);

// Posed joint position in world space (attach points, shadows).
glm::vec3 jointWorldPosition(const CharacterInstance& character, Bone bone);

// A bind-pose vertex moved by the instance's blend weights and pose, in world space. The vertex
// shader does the same on the GPU; this copy serves picking and tests.
glm::vec3 deformVertex(const CharacterVertex& v, const CharacterInstance& character,
                       const SkinMatrices& skin);

// The meshes of the character's hat (none for HatStyle::None), posed with its head, appended
// to `out` as ordinary meshes so they are lit, shadowed and culled like the rest of the scene.
void appendCharacterHat(const CharacterInstance& character, std::vector<MeshInstance>& out);

}  // namespace eng::sdl
