// Walls across the track and the props beside it.
//
// A brick wall (BreakableWallManager, IsSingleSteeelWall false) is many loose bricks; a steel
// wall (IsSingleSteeelWall true) is one intact object plus a hidden broken copy. A runner whose
// Fat reaches the wall's RequireFat punches through (PlayerController::BreakWall) and the bricks,
// or the broken copy, are knocked away by impulses; a thinner runner is thrown back
// (PlayerController::MakePlayerFallBack: 5 m back, 2.5 s without input, Fat - 10).
// Trigger volumes tagged "JumpableWall" and "SolidWall" carry no component: the runner's own
// trigger handler hops the first (Fat up to 100) and is thrown back by the second.
// HitableObj props tip over away from the runner as it passes.
//
// The runner's side of all this (BreakWall, MakePlayerFallBack, JumpOverWall, SpawnHitWallFx,
// ShakeCamera) is defined in walls.cpp beside the wall.
#pragma once

#include "platform/base/curve.h"
#include "platform/core/fields.h"
#include "platform/base/math.h"
#include "platform/core/scene.h"

#include <vector>

namespace eng {
class Rigidbody;
class Collider;
}  // namespace eng

namespace chonk {

// One brick of a brick wall, or the whole broken copy of a steel wall.
class WallBrickManager : public eng::Component {
    ENG_COMPONENT(WallBrickManager)
  public:
    eng::Ref<eng::Rigidbody> Rb_;   // the brick's body; kinematic until hit ("_Rb")
    bool IsAllowedToBreak = false;  // a hit moves the brick only once its wall is broken

    // Knocks the brick away: impulse forward × U[minForce, maxForce] + up × {-1, 0, 1}; 2 s
    // later it stops touching the runner, and 3.5..4 s after the hit it shrinks away.
    void HitBrick(float minForce, float maxForce);
    // Moves the brick to the layer "IgnorePlayer" (a delayed call by name, 2 s after a hit).
    void UpdateLayer();
    // Design-time: takes the brick's own body and makes it kinematic.
    void Setup();

    void OnTriggerEnter(eng::Collider& other) override;  // the runner: HitBrick(4, 5)

    static void Describe(eng::FieldList<WallBrickManager>& f);
};

// A brick or steel wall that breaks for a fat enough runner.
class BreakableWallManager : public eng::Component {
    ENG_COMPONENT(BreakableWallManager)
  public:
    int RequireFat = 0;                              // the least Fat that breaks the wall
    bool IsSingleSteeelWall = false;                 // steel wall (true) or brick wall (false)
    eng::Ref<eng::Object> NormalSteelWall;           // steel: the intact wall
    eng::Ref<WallBrickManager> BrokenSteelWall;      // steel: the broken copy, hidden at first
    std::vector<eng::Ref<WallBrickManager>> Bricks;  // brick: every brick, set at design time

    // The runner's Fat >= RequireFat.
    bool CheckForFat();
    // The two contact reactions: punch through, or throw the runner back.
    void BrickWall();
    void SteelWall();
    void EnableAllBricks();
    // Swaps in the broken steel copy and blasts it away (delayed call by name, 0.1 s).
    void EnableBrokenWall();
    // Design-time: collects the active bricks below the wall into Bricks, none breakable.
    void GetAllBricks();

    void OnTriggerEnter(eng::Collider& other) override;

    static void Describe(eng::FieldList<BreakableWallManager>& f);
};

// A group of props that tip over away from the runner.
class HitableObj : public eng::Component {
    ENG_COMPONENT(HitableObj)
  public:
    eng::AnimationCurve Behaviour;                // designer: easing of the tip-over
    std::vector<eng::Ref<eng::Transform>> Items;  // designer: the props
    eng::Vec3 hitDirection{0, 0, 0};              // last direction runner -> group
    eng::Vec3 RandRotation{0, 0, 0};              // last target Euler angles
    float randX = 0;
    float randZ = 0;

    // Tips one item over along `direction`, further the fatter the runner.
    void OnHit(eng::Ref<eng::Transform> item, eng::Vec3 direction);
    // Rotates the whole group to RandRotation over 0.5 s.
    void OnHit();

    void OnTriggerEnter(eng::Collider& other) override;

    static void Describe(eng::FieldList<HitableObj>& f);
};

}  // namespace chonk
