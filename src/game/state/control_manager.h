// The two control flags of a run: whether a touch may start or resume the run, and whether the
// camera rig follows the runner. The flags are state of the run (GameRun::controlManager, true
// when a run starts); the component only names the two operations on them.
#pragma once

#include "platform/core/fields.h"

namespace eng {
class Engine;
}

namespace chonk {

class ControlManager : public eng::Component {
    ENG_COMPONENT(ControlManager)
  public:
    static void SetupControlManager(eng::Engine& e);  // both flags true
    static void ResetControlManager(eng::Engine& e);  // both flags false
};

}  // namespace chonk
