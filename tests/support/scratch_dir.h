// A fresh folder of its own for one test, removed with everything in it when the test ends.
//
// Test processes run side by side (CTest in parallel, and more than one checkout of the project
// on one machine), so a fixed name under /tmp would be written and removed by several at once.
// mkdtemp gives each process a name nobody else holds.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace testutil {

class ScratchDir {
  public:
    explicit ScratchDir(const std::string& prefix = "chonk-test") {
        std::string tmpl =
            (std::filesystem::path(::testing::TempDir()) / (prefix + "-XXXXXX")).string();
        if (mkdtemp(tmpl.data()) == nullptr)
            ADD_FAILURE() << "cannot make a scratch folder " << tmpl;
        dir_ = tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return dir_; }
    std::filesystem::path operator/(const std::string& rel) const { return dir_ / rel; }

    // Writes a file under the folder, making the folders on its way.
    void write(const std::string& rel, const std::string& text) const {
        const std::filesystem::path p = dir_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }

  private:
    std::filesystem::path dir_;
};

}  // namespace testutil
