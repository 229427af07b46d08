/*
 * Stages the indoor face-off once an object tagged "Player" enters the trigger. Stopping the
 * runner, moving the camera and shaping the figures happen in one call, while the scenery and fog
 * change later through a delayed call by name. Awake has to come first, because it caches the
 * runner and the opponent's fat that the later steps read. The level is neither won nor lost here.
 */
#include "game/finale/ending_manager.h"

#include "game/camera/camera_follower.h"
#include "game/finale/face_off_outcome.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "platform/physics/physics.h"

namespace chonk {

void EndingManager::Awake() {
    // Without a game manager pc stays empty; StopPlayer then freezes nobody and SetupCharacters
    // works with a fat of 0.
    if (GameManager* gm = GameRun::of(engine()).gameManager.get()) pc = gm->Player;
    if (eng::Object* o = Indoor.get()) o->setActive(false);
    if (eng::Object* o = Outdoor.get()) o->setActive(true);
    if (FaceOffOutcome* outcome = object().getComponent<FaceOffOutcome>())
        EnemyFat = outcome->FatToWin;
}

void EndingManager::OnTriggerEnter(eng::Collider& other) {
    if (other.object().compareTag("Player")) StopPlayer();
}

void EndingManager::StopPlayer() {
    if (PlayerController* runner = pc.get()) runner->StopPlayer();
    GameManager* gm = GameRun::of(engine()).gameManager.get();
    // An already decided level keeps its state, yet the camera move and the staging below still go
    // ahead.
    if (gm && !gm->LevelEnded()) gm->Game_State = GameState::Endgame;
    if (CameraFollower* rig = gm ? gm->Camera_Manager.get() : nullptr)
        rig->CameraTransition(CamPoint_);
    SetupCharacters();
    // The string is the name Describe registers for the method, so both have to change together.
    invoke("EnableIndoor", kIndoorDelay);
}

void EndingManager::SetupCharacters() {
    const PlayerController* runner = pc.get();
    const int runnerFat = runner ? runner->fat().value() : 0;
    const float fat = static_cast<float>(runnerFat);
    if (eng::SkinnedMeshRenderer* mesh = Player_Mesh.get())
        mesh->setBlendShapeWeight(1, fat * 0.5f);
    if (eng::SkinnedMeshRenderer* mesh = Enemy_Mesh.get())
        mesh->setBlendShapeWeight(1, static_cast<float>(EnemyFat) * 0.5f);
    if (eng::TextMesh* label = Player_FatText.get())
        label->text = "FAT " + std::to_string(runnerFat);
    if (eng::TextMesh* label = Enemy_FatText.get()) label->text = "FAT " + std::to_string(EnemyFat);
    // Both figures are spaced by the runner's fat alone, which keeps them symmetrical about the
    // centre: fat 100 gives t = 0.5 and places them at x = -0.76 and 0.76. Only x is replaced, so
    // height and depth stay as designed.
    const float t = fat / 200.0f;  // lerp clamps it to 0..1
    if (eng::Transform* p = Player.get()) {
        eng::Vec3 local = p->localPosition();
        local.x = eng::lerp(-kNearX, -kFarX, t);
        p->setLocalPosition(local);
    }
    if (eng::Transform* e = Enemy.get()) {
        eng::Vec3 local = e->localPosition();
        local.x = eng::lerp(kNearX, kFarX, t);
        e->setLocalPosition(local);
    }
}

void EndingManager::EnableIndoor() {
    if (eng::Object* o = Indoor.get()) o->setActive(true);
    if (eng::Object* o = Outdoor.get()) o->setActive(false);
    UpdateFogSettings();
}

void EndingManager::UpdateFogSettings() {
    eng::FogSettings& fog = render().fog();
    fog.color = FogColor;
    fog.start = FogArea.x;
    fog.end = FogArea.y;
}

void EndingManager::Describe(eng::FieldList<EndingManager>& f) {
    f.add("_CamPoint", &EndingManager::CamPoint_)
        .add("Indoor", &EndingManager::Indoor)
        .add("Outdoor", &EndingManager::Outdoor)
        .add("Player", &EndingManager::Player)
        .add("Enemy", &EndingManager::Enemy)
        .add("Player_Mesh", &EndingManager::Player_Mesh)
        .add("Enemy_Mesh", &EndingManager::Enemy_Mesh)
        .add("FogColor", &EndingManager::FogColor)
        .add("FogArea", &EndingManager::FogArea)
        .add("Player_FatText", &EndingManager::Player_FatText)
        .add("Enemy_FatText", &EndingManager::Enemy_FatText)
        .method("StopPlayer", &EndingManager::StopPlayer)
        .method("SetupCharacters", &EndingManager::SetupCharacters)
        .method("EnableIndoor", &EndingManager::EnableIndoor)
        .method("UpdateFogSettings", &EndingManager::UpdateFogSettings);
}

}  // namespace chonk
