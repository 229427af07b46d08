// Screenshots in a build without the window backend: there is nothing to draw with.
#include "app/screenshot.h"

namespace chonkapp {

std::unique_ptr<Screenshooter> Screenshooter::create(GameApp&, std::string& error) {
    error = "this build has no renderer (configured without the window backend)";
    return nullptr;
}

}  // namespace chonkapp
