// The window program refuses to start, with its reason on stderr, when its save folder is in
// use by another copy (exit code 1) or its data is bad (from the normal start, the splash; exit
// code 2); without a display it ends with exit code 3 unless the offscreen driver is asked for,
// and a save folder it cannot write does not stop it. Runs the real program on SDL's offscreen
// driver with a save folder of its own.
#include "scratch_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct WindowRun {
    int rc = -1;
    std::string err;
};

// chonkrun with XDG_DATA_HOME in `home` (its save folder is home/chonkrun), stopped after 30 s
// if it does not end by itself (a game that starts plays on until its window closes).
WindowRun runWindow(const testutil::ScratchDir& home, const std::string& args,
                    const std::string& env = "SDL_VIDEODRIVER=offscreen",
                    const std::string& dataHome = "") {
    const fs::path errFile = home / "stderr.txt";
    const std::string cmd = "XDG_DATA_HOME='" +
                            (dataHome.empty() ? home.path().string() : dataHome) + "' " + env +
                            " SDL_AUDIODRIVER=dummy timeout 30 '" + std::string(CHONK_BINARY_DIR) +
                            "/chonkrun' " + args + " >/dev/null 2>'" + errFile.string() + "'";
    const int status = std::system(cmd.c_str());
    WindowRun r;
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errFile);
    std::stringstream ss;
    ss << in.rdbuf();
    r.err = ss.str();
    return r;
}

}  // namespace

TEST(WindowStart, ASecondCopyOnTheSaveFolderSaysSoAndDoesNotStart) {
    testutil::ScratchDir home("chonk-window-lock");
    fs::create_directories(home / "chonkrun");
    const std::string lockFile = (home / "chonkrun/chonkrun.lock").string();
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const WindowRun r = runWindow(home, "");
    ::close(fd);
    EXPECT_EQ(r.rc, 1) << r.err;
    EXPECT_NE(r.err.find("another copy of Chonk Run is already running on the save folder"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(home / "chonkrun/save.db")) << "the refused copy opened the save";
}

TEST(WindowStart, BadDataSeenFromTheSplashStopsTheStartWithFileAndField) {
    testutil::ScratchDir home("chonk-window-data");
    const fs::path data = home / "data";
    fs::copy(fs::path(CHONK_SOURCE_DIR) / "data", data, fs::copy_options::recursive);
    nlohmann::json runner;
    std::ifstream(data / "prefabs/runner.json") >> runner;
    for (auto& c : runner["components"])
        if (c["type"] == "Rigidbody") c["mass"] = "oops";
    std::ofstream(data / "prefabs/runner.json") << runner.dump(2);
    const WindowRun r = runWindow(home, "--data '" + data.string() + "'");
    EXPECT_EQ(r.rc, 2) << r.err;
    EXPECT_NE(r.err.find("prefabs/runner.json: Runner: Rigidbody.mass: expected a number"),
              std::string::npos)
        << r.err;
}

// Unattended runs: --input plays a script as the finger and --quit-after closes the window, so
// the program ends by itself with the closing summary in its log; bad values are refused.
TEST(WindowStart, AScriptedRunEndsByItselfAndBadRunOptionsAreRefused) {
    testutil::ScratchDir home("chonk-window-scripted");
    const std::string script = (home / "play.input").string();
    std::ofstream(script) << "0.5 down 540 1400\n1.5 move 700 1400\n2.0 up\n";
    {
        std::ofstream big(home / "big.input");
        big << "0.5 down 540 1400\n";
    }
    fs::resize_file(home / "big.input", 16u * 1024 * 1024 + 1);
    const WindowRun ok = runWindow(home, "--level 1 --input '" + script + "' --quit-after 3");
    EXPECT_EQ(ok.rc, 0) << ok.err;
    EXPECT_NE(ok.err.find("Renderer ready in"), std::string::npos) << ok.err;
    EXPECT_NE(ok.err.find("Chonk Run closed"), std::string::npos) << ok.err;

    const struct {
        std::string args, says;
    } refused[] = {
        {"--quit-after 0", "--quit-after: expected seconds"},
        {"--quit-after 2s", "--quit-after: expected seconds"},
        {"--input '" + (home / "missing.input").string() + "' --quit-after 3",
         "--input: " + (home / "missing.input").string() + ": cannot open the input script"},
        {"--input /dev/zero --quit-after 3",
         "--input: /dev/zero: the input script is not a "
         "regular file"},
        {"--input / --quit-after 3", "--input: /: the input script is not a regular file"},
        {"--input '" + (home / "big.input").string() + "' --quit-after 3",
         "the input script is larger than 16 MB"},
        {"--data /" + std::string(300, 'd'), "--data: no data folder at /ddd"},
    };
    for (const auto& r : refused) {
        const WindowRun bad = runWindow(home, r.args);
        EXPECT_EQ(bad.rc, 2) << r.args << "\n" << bad.err;
        EXPECT_NE(bad.err.find(r.says), std::string::npos) << r.args << "\n" << bad.err;
    }
}

TEST(WindowStart, WithoutADisplayItEndsWithExitCode3UnlessOffscreenIsAskedFor) {
    testutil::ScratchDir home("chonk-window-nodisplay");
    // No X, no Wayland: SDL would fall back to its offscreen driver.
    const WindowRun r =
        runWindow(home, "--quit-after 3", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(r.rc, 3) << r.err;
    EXPECT_NE(r.err.find("no display to open the game window on"), std::string::npos) << r.err;
}

TEST(WindowStart, ASaveFolderItCannotWritePlaysOnAndSaysProgressIsNotKept) {
    testutil::ScratchDir home("chonk-window-unwritable");
    // A data folder below a plain file can be made by nobody, root included; and one whose
    // name is longer than the system takes.
    std::ofstream(home / "plain") << "x";
    for (const std::string& dataHome :
         {(home / "plain").string(), (home / std::string(300, 'n')).string()}) {
        const WindowRun r =
            runWindow(home, "--level 1 --quit-after 3", "SDL_VIDEODRIVER=offscreen", dataHome);
        EXPECT_EQ(r.rc, 0) << r.err;
        EXPECT_NE(r.err.find("Progress will not be kept"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Chonk Run closed"), std::string::npos) << r.err;
    }
}
