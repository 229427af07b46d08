// The indoor face-off: a finale a level may hold instead of the punch launch. When the runner
// enters this component's trigger volume it is frozen, the camera moves to `_CamPoint`, the two
// figures of the face-off are shaped and spaced by the runner's fat, and 0.85 s later the
// outdoor scenery gives way to the indoor one with its own fog.
//
// Entering the face-off is the level's finale: the game state becomes Endgame, as at the other
// finales. The runner's figure is shaped by the runner's fat, the opponent's by its own (the
// FatToWin of the FaceOffOutcome beside it, when there is one), and each shows its fat on a
// label over its head, so the player sees who outweighs whom. What follows is left to the
// level that holds the face-off (FaceOffOutcome decides it).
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
    eng::Ref<eng::TextMesh> Player_FatText;          // designer, optional: over the figure
    eng::Ref<eng::TextMesh> Enemy_FatText;           // designer, optional
    int EnemyFat = 60;  // the opponent's fat; taken from FaceOffOutcome.FatToWin at creation

    // Freezes the runner, moves the camera, sets the figures up and schedules the indoors.
    void StopPlayer();
    // Blend shape 1 of each figure = its fat / 2; their local X spread from 0.35 to 1.17 with
    // the runner's fat; the labels read "FAT " + each one's fat.
    void SetupCharacters();
    void EnableIndoor();
    void UpdateFogSettings();

    void Awake() override;
    void OnTriggerEnter(eng::Collider& other) override;

    static void Describe(eng::FieldList<EndingManager>& f);
};

}  // namespace chonk
