// Fuzzes opening and reading the saved-progress store: each input is the store file as found on
// disk (a real store, a damaged one, or any bytes). Opening never crashes; whatever opens can be
// read and written.
#include "platform/base/log.h"
#include "platform/services/store.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("chonk-fuzz-store-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    const fs::path file = dir / "progress.db";
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix, ec);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    eng::Log log;
    eng::Store store;
    store.open(file, &log);
    const int coins = store.getInt("Coins", 0);
    store.hasKey("CoreLevelNo");
    store.setInt("Coins", coins + 1);
    store.integrityOk();
    store.close();
    return 0;
}
