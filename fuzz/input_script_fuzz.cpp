// Fuzzes the input-script parser: any text is either a script or one clear error line.
#include "app/input_script.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<chonkapp::InputEvent> events;
    std::string error;
    const bool ok = chonkapp::parseInputScript(text, "fuzz.input", events, error);
    // A refusal always says why; an accepted script never goes back in time.
    if (!ok && error.empty()) std::abort();
    if (ok) {
        for (size_t i = 1; i < events.size(); ++i)
            if (events[i].time < events[i - 1].time) std::abort();
    }
    return 0;
}
