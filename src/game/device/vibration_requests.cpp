/*
 * Passes vibration requests on to the platform's vibrator, if there is one, while the player's
 * setting allows them. Cancel ignores the setting, so a vibration can still be stopped after it is
 * switched off.
 */
#include "game/device/vibration_requests.h"

#include "game/state/game_data.h"
#include "platform/core/engine.h"

namespace chonk {

int Vibration::MemoryTenths(eng::Engine& e) {
    const eng::Device* device = e.services().device;
    const long long mb = device ? device->systemMemoryMB() : 0;
    if (mb <= 0) return 0;
    // MB / 102.4 = MB * 10 / 1024, rounded up, in whole numbers so 2048 MB is exactly 20.
    return static_cast<int>((mb * 10 + 1023) / 1024);
}

void Vibration::Vibrate(eng::Engine& e, int milliseconds) {
    if (GameData::Vibration(e) == 0) return;
    // 2048 MB gives 20 and stays still, while 2049 MB gives 21 and vibrates. An unknown memory
    // size counts as 0 and stays still too.
    if (MemoryTenths(e) <= 20) return;
    if (eng::Vibration* v = e.services().vibration) v->vibrate(milliseconds);
}

void Vibration::BrakeGlassPattern(eng::Engine& e) {
    if (GameData::Vibration(e) == 0) return;
    if (eng::Vibration* v = e.services().vibration) v->vibratePattern({50, 0, 30}, 1);
}

void Vibration::Cancel(eng::Engine& e) {
    if (eng::Vibration* v = e.services().vibration) v->cancel();
}

void Vibration::Vibrate(const eng::Component& from, int ms) { Vibrate(from.engine(), ms); }
void Vibration::BrakeGlassPattern(const eng::Component& from) { BrakeGlassPattern(from.engine()); }
void Vibration::Cancel(const eng::Component& from) { Cancel(from.engine()); }

}  // namespace chonk
