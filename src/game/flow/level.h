// The root of a level template: the runner's type, whether the level ends in a bout, and the
// points, camera poses and finish character of the finale. Every field is set per level by the
// designer. One clone of a template is placed per attempt (LevelsManager::PlaceLevel).
#pragma once

#include "game/state/player_type.h"
#include "platform/core/fields.h"
#include "platform/base/math.h"
#include "platform/render/render.h"

#include <vector>

namespace chonk {

class Level : public eng::Component {
    ENG_COMPONENT(Level)
  public:
    PlayerType PlayerTypeInLevel = PlayerType::Chest;
    bool IsLevelWrestling = false;
    // The bout manager inside this level (a WrestlingLevelManager; wrestling levels only).
    eng::Ref<eng::Component> WrestlingManager;
    // Points of the finale run.
    eng::Ref<eng::Transform> FinishGame;
    eng::Ref<eng::Transform> FinishStart;
    eng::Ref<eng::Transform> FinishJump;
    eng::Ref<eng::Transform> FinishJumpDestination;
    std::vector<eng::Ref<eng::Transform>> CameraPositions;  // finale camera poses 0 and 1
    eng::Ref<eng::Component> Character;                     // the FinishCharacter launched
    eng::Ref<eng::Transform> FinishCharacter_Root;          // followed while it flies
    eng::Ref<eng::ParticleSystem> HitFx;                    // played at the launch
    eng::Vec3 Offset{0, 0, 0};  // camera offset from FinishCharacter_Root during the flight

    // On a wrestling level, hands this level's bout manager to the game manager.
    void SetupLevel();
    void ResetLevel() {}
    // The finale launch (defined with the finale).
    void LaunchCharacter();

    // The finish character as its own type (T = FinishCharacter), or nullptr.
    template <class T>
    T* CharacterAs() const {
        return dynamic_cast<T*>(Character.get());
    }

    static void Describe(eng::FieldList<Level>& f);
};

}  // namespace chonk
