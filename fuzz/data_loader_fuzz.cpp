// Fuzzes the designer-data loader: each input is written as one data file beside the shipped
// prefabs and animations (so references into them resolve) and loaded and checked whole. A bad
// file must be refused with a message, never crash, hang or leak.
#include "app/game_app.h"
#include "platform/core/data.h"
#include "platform/core/engine.h"
#include "platform/services/services.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Harness {
    fs::path dir;
    eng::ServiceSet services;
    std::unique_ptr<eng::Engine> engine;

    Harness() {
        dir = fs::temp_directory_path() / ("chonk-fuzz-data-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        for (const char* sub : {"prefabs", "animations"}) {
            std::error_code ec;
            fs::create_directory_symlink(fs::path(CHONK_DATA_DIR) / sub, dir / sub, ec);
        }
        chonkapp::registerAllTypes();
        engine = std::make_unique<eng::Engine>(services.view());
        engine->install<eng::Assets>(dir);
    }
    ~Harness() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness h;
    {
        std::ofstream out(h.dir / "fuzz.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto& assets = h.engine->get<eng::Assets>();
    assets.clearCache();
    std::string error;
    assets.validate("fuzz", error);
    return 0;
}
