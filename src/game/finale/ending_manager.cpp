#include "game/finale/ending_manager.h"

#include "game/camera/camera_follower.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "platform/physics/physics.h"

namespace chonk {

void EndingManager::Awake() {
    if (GameManager* gm = GameRun::of(engine()).gameManager.get()) pc = gm->Player;
    if (eng::Object* o = Indoor.get()) o->setActive(false);
    if (eng::Object* o = Outdoor.get()) o->setActive(true);
}

void EndingManager::OnTriggerEnter(eng::Collider& other) {
    if (other.object().compareTag("Player")) StopPlayer();
}

void EndingManager::StopPlayer() {
    if (PlayerController* runner = pc.get()) runner->StopPlayer();
    GameManager* gm = GameRun::of(engine()).gameManager.get();
    if (CameraFollower* rig = gm ? gm->Camera_Manager.get() : nullptr)
        rig->CameraTransition(CamPoint_);
    SetupCharacters();
    invoke("EnableIndoor", kIndoorDelay);
}

void EndingManager::SetupCharacters() {
    const PlayerController* runner = pc.get();
    const float fat = runner ? static_cast<float>(runner->fat().value()) : 0.0f;
    for (eng::SkinnedMeshRenderer* mesh : {Player_Mesh.get(), Enemy_Mesh.get()})
        if (mesh) mesh->setBlendShapeWeight(1, fat * 0.5f);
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
        .method("StopPlayer", &EndingManager::StopPlayer)
        .method("SetupCharacters", &EndingManager::SetupCharacters)
        .method("EnableIndoor", &EndingManager::EnableIndoor)
        .method("UpdateFogSettings", &EndingManager::UpdateFogSettings);
}

}  // namespace chonk
