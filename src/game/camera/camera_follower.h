// The camera rig: follows the runner after all per-frame work, glides from the menu view to the
// running view, adjusts its height while running and standing, and makes the finale and bout
// camera moves. Reached through GameManager::Camera_Manager.
#pragma once

#include "platform/core/fields.h"
#include "platform/base/math.h"
#include "platform/core/scene.h"
#include "platform/core/timing.h"

#include <functional>
#include <vector>

namespace eng {
class VirtualCamera;
}

namespace chonk {

class CameraFollower : public eng::Component {
    ENG_COMPONENT(CameraFollower)
  public:
    static constexpr int kExecutionOrder = 100;  // after the runner

    eng::Ref<eng::VirtualCamera> VirtualCam;  // designer: the camera that renders
    eng::Vec3 Offset{0, 0, 0};                // designer: running view offset
    eng::Vec3 InitialOffset_{0, 0, 0};        // designer: menu view offset
    eng::Vec3 UsedOffset{0, 0, 0};            // offset in use
    float AssignedYOffset_ = 0;               // reference height of the adjustment
    bool IsCameraAdjusted_ = false;
    eng::RoutineId HeightRoutine_ = 0;                   // running height routine, 0 when none
    bool LockYAxis = false;                              // keep the rig's height
    std::vector<std::function<void()>> updateFunctions;  // run at the end of each late frame
    float YPos = 0;
    bool isTransitionDone = false;
    eng::Ref<eng::Transform> FlyingCharacter_;
    eng::Vec3 FlyingCharacterOffset_{0, 0, 0};
    float tForTime = 0;

    void Start() override;
    void LateUpdate() override;

    void FollowPlayer();
    // Glides UsedOffset to `offset` and the rig's pitch to `angle` over 0.35 s.
    void TransitionToOffset(eng::Vec3 offset, float angle);
    void UpdateOffset(eng::Vec3 val) { UsedOffset = val; }
    void FinishJumpTransition();
    void FinishChestTransition();
    void FocusOnFlyingCharacter(eng::Ref<eng::Transform> character, eng::Vec3 offset);
    // Moves the virtual camera (not the rig) to `point`'s pose over 1 s.
    void CameraTransition(eng::Ref<eng::Transform> point, std::function<void()> OnComplete = {});
    bool CheckForAccess() const;
    void FollowFlyingCharacter();

    // Timed routines started by the rig itself.
    void AdjustCamera();
    void ResetCamera();
    void Timer();

    static void Describe(eng::FieldList<CameraFollower>& f);
};

}  // namespace chonk
