// The indoor face-off: a finale a level may hold instead of the punch launch. When the runner
// enters this component's trigger volume it is frozen, the camera moves to `_CamPoint`, the two
// figures of the face-off are shaped and spaced by the runner's fat, and 0.85 s later the
// outdoor scenery gives way to the indoor one with its own fog.
//
// Nothing here ends the level or starts a further step: what follows the face-off is left to
// the level that holds it.
#pragma once

#include "platform/core/fields.h"
#include "platform/base/math.h"
#include "platform/render/render.h"
#include "platform/core/scene.h"

namespace chonk {

class PlayerController;

class EndingManager : public eng::Component {
    ENG_COMPONENT(EndingManager)
  public:
    static constexpr float kIndoorDelay = 0.85f;  // seconds from the stop to the indoor scenery
    // The figures' distance from the centre at Fat <= 0 and at Fat 200.
    static constexpr float kNearX = 0.35f;
    static constexpr float kFarX = 1.17f;

    eng::Ref<PlayerController> pc;                   // the runner, from the game manager
    eng::Ref<eng::Transform> CamPoint_;              // designer: camera pose of the face-off
    eng::Ref<eng::Object> Indoor;                    // designer: hidden at creation
    eng::Ref<eng::Object> Outdoor;                   // designer: shown at creation
    eng::Ref<eng::Transform> Player;                 // designer: the runner's figure
    eng::Ref<eng::Transform> Enemy;                  // designer: the opponent's figure
    eng::Ref<eng::SkinnedMeshRenderer> Player_Mesh;  // designer
    eng::Ref<eng::SkinnedMeshRenderer> Enemy_Mesh;   // designer
    eng::Color FogColor{0.5f, 0.5f, 0.5f, 1};        // designer: fog colour indoors
    eng::Vec2 FogArea{0, 300};                       // designer: fog start and end distances

    // Freezes the runner, moves the camera, sets the figures up and schedules the indoors.
    void StopPlayer();
    // Blend shape 1 of both figures = Fat / 2; their local X spread from 0.35 to 1.17.
    void SetupCharacters();
    void EnableIndoor();
    void UpdateFogSettings();

    void Awake() override;
    void OnTriggerEnter(eng::Collider& other) override;

    static void Describe(eng::FieldList<EndingManager>& f);
};

}  // namespace chonk
