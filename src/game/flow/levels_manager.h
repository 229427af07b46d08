// The level list: which level template is played next, placing its clone in the scene, and
// advancing the saved level numbers after a won or skipped level.
//
// The list is played once in order; after its last level a random level follows, never the
// same one twice in a row. A saved index outside the list plays the first level and the saved
// index is repaired; a list of one level stays on that level.
#pragma once

#include "game/flow/level.h"
#include "platform/core/fields.h"

#include <vector>

namespace chonk {

class LevelsManager : public eng::Component {
    ENG_COMPONENT(LevelsManager)
  public:
    std::vector<eng::Ref<Level>> AllLevels_;  // designer: level templates in play order
    eng::Ref<eng::Transform> LevelHolder_;    // designer: parent of the placed level
    bool IsTest = false;                      // designer: use the level already in the scene
    eng::Ref<Level> CurrentLevel;             // the level of this attempt

    // Clones the template of the saved index under LevelHolder_ and sets it up.
    void PlaceLevel();
    void SetupLevels();
    // Advances VisibleCoreLevelNo by one and CoreLevelNo to the next template, in one commit.
    void UpdateLevelIndex();
    void LevelCompleted() { UpdateLevelIndex(); }
    void ResetLevels() {}
    void LevelFailed() {}

    static void Describe(eng::FieldList<LevelsManager>& f);
};

}  // namespace chonk
