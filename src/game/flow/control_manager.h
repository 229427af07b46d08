// The two global control flags: whether a touch may start or resume the run, and whether the
// camera rig follows the runner. Both are statics of the program run, true when it starts.
#pragma once

#include "platform/core/fields.h"

namespace chonk {

class ControlManager : public eng::Component {
    ENG_COMPONENT(ControlManager)
  public:
    static inline bool Is_Movement_Allowed = true;      // read by the runner
    static inline bool Is_CameraFollow_Allowed = true;  // read by the camera rig

    static void SetupControlManager();  // both flags true
    static void ResetControlManager();  // both flags false

    static void ResetStatics() { SetupControlManager(); }
};

}  // namespace chonk
