// Placeholder until the window backend's offscreen renderer is wired into the runner.
#include "app/common/screenshot.h"

namespace chonkapp {
std::unique_ptr<Screenshooter> Screenshooter::create(GameApp&, std::string& error) {
    error = "this build has no renderer";
    return nullptr;
}
}  // namespace chonkapp
