// The headless runner against a careless user: odd numbers in options, odd scripts, a trace
// that cannot be written, a save folder already in use, broken data seen from every start.
#include "app/input_script.h"
#include "app/sim.h"
#include "scratch_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct Result {
    int rc;
    std::string out, err;
};

// Runs the runner inside the test process with both streams captured, so a test can check the exit
// code, the trace on standard output and the message separately.
Result sim(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int rc = chonkapp::runSim(args, out, err);
    return {rc, out.str(), err.str()};
}

// Exit code 2 (bad input; 1 a fault of the run) with exactly one line, prefixed as the runner
// prefixes it.
void expectRefused(const Result& r, const std::string& mustContain, const std::string& what,
                   int rc = 2) {
    // These are EXPECT checks, so one bad case reports all its mismatches and the caller's loop
    // goes on. The text in "what" tells which case failed.
    EXPECT_EQ(r.rc, rc) << what;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << ": " << r.err;
    EXPECT_EQ(r.err.rfind("chonkrun-sim: ", 0), 0u) << what << ": " << r.err;
    EXPECT_NE(r.err.find(mustContain), std::string::npos) << what << ": " << r.err;
}

}  // namespace

// Each row is one option and its value. Some rows ask for the full wording of the refusal, others
// only for the option's name or the quoted value.
TEST(SimOptions, RefusesNumbersThatAreNotWholeTokensOrOutOfRange) {
    struct Case {
        std::vector<std::string> args;
        const char* mustContain;
    };
    // Several values sit just past a limit: 18446744073709551616 is 2^64, one more than 64 bits
    // hold, and 2147483648 is 2^31, one more than a signed 32-bit int holds. 1e10 is whole but
    // above 100000, 1e999 is too large for a double, and "2 " fails on its trailing space alone.
    const Case cases[] = {
        {{"--seed", "1e30"}, "--seed: expected a whole seed"},
        {{"--seed", "-1"}, "--seed: expected a whole seed"},
        {{"--seed", "18446744073709551616"}, "--seed"},
        {{"--seed", "3x"}, "\"3x\""},
        {{"--level", "1e10"}, "--level: expected a whole level number from 1 to 100000"},
        {{"--level", "1.5"}, "--level"},
        {{"--level", "2147483648"}, "--level"},
        {{"--device-memory-mb", "1e300"}, "--device-memory-mb"},
        {{"--max-seconds", "nan"}, "--max-seconds"},
        {{"--max-seconds", "inf"}, "--max-seconds"},
        {{"--max-seconds", "1e999"}, "--max-seconds"},
        {{"--at", "2 "}, "--at"},
        {{"--ad-seconds", "-1"}, "--ad-seconds"},
        {{"--ad-seconds", "soon"}, "--ad-seconds"},
    };
    for (const Case& c : cases)
        expectRefused(sim(c.args), c.mustContain, c.args[0] + " " + c.args[1]);
}

TEST(SimOptions, AcceptsTheWholeSeedRangeAndNumberForms) {
    // The largest seed is 2^64 - 1. A double cannot hold it and would round it up to 2^64, so
    // digits like these must be read as an integer. "1e3" shows that the exponent form counts as a
    // whole number too, while 1e30 above is out of range.
    for (const char* seed : {"0", "18446744073709551615", "1e3"}) {
        const Result r = sim({"--seed", seed, "--max-seconds", "0.1"});
        EXPECT_EQ(r.rc, 0) << seed << ": " << r.err;
    }
}

TEST(SimOptions, CutsALongOffendingTextShortInTheMessage) {
    // About a million characters (1 << 20 = 1048576), tried as an option's value, as an unknown
    // option and as a number, since each way quotes the text in its message.
    const std::string huge(1 << 20, 'x');
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--ads", huge}, {huge}, {"--seed", huge}}) {
        const Result r = sim(args);
        EXPECT_EQ(r.rc, 2);
        EXPECT_LT(r.err.size(), 200u) << r.err.substr(0, 200);
        // The quote keeps the first 40 characters, then three dots and the closing quotation mark.
        // Failure output is cut to 200 characters as well, so that a failing test does not print
        // the whole megabyte.
        EXPECT_NE(r.err.find(std::string(40, 'x') + "...\""), std::string::npos)
            << r.err.substr(0, 200);
    }
}

TEST(InputScriptFaults, RefusesTrailingGarbageAndNonNumbersCutShort) {
    struct Case {
        std::string text;
        std::string mustContain;
    };
    // "up" may carry coordinates, so in the second row "1 2" is taken and only "garbage" is left
    // over. "nan" and "inf" are refused as times although C's number parsers read them. 1e39 fits
    // a double but not a float, whose largest value is about 3.4e38.
    const Case cases[] = {
        {"0.5 up garbage\n", "s.input:1:"},
        {"0.5 up 1 2 garbage\n", "unexpected text \"garbage\""},
        {"0.5x down 1 2\n", "expected a time"},
        {"nan down 1 2\n", "expected a time"},
        {"inf down 1 2\n", "expected a time"},
        {"1 down 1e39 2\n", "expected X and Y"},
        {"1 down 1 2y\n", "expected X and Y"},
        {"1 " + std::string(1 << 20, 'j') + " 1 2\n", std::string(40, 'j') + "...\""},
    };
    std::vector<chonkapp::InputEvent> ev;
    for (const Case& c : cases) {
        std::string err;
        EXPECT_FALSE(chonkapp::parseInputScript(c.text, "s.input", ev, err))
            << c.text.substr(0, 40);
        EXPECT_NE(err.find(c.mustContain), std::string::npos) << err.substr(0, 200);
        EXPECT_LT(err.size(), 200u);
    }
}

TEST(InputScriptFaults, SkipsAByteOrderMarkAtTheStartOnly) {
    std::vector<chonkapp::InputEvent> ev;
    std::string err;
    // The literal is split after the mark because a hex escape takes all the hex digits that
    // follow: joined to the "0" of "0.5", the last escape would swallow it.
    ASSERT_TRUE(
        chonkapp::parseInputScript("\xEF\xBB\xBF"
                                   "0.5 down 540 1400\n1 up\n",
                                   "s.input", ev, err))
        << err;
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_DOUBLE_EQ(ev[0].time, 0.5);
    // On the second line the same three bytes are no longer skipped. They become part of the time,
    // which then is no number.
    EXPECT_FALSE(
        chonkapp::parseInputScript("0.5 down 540 1400\n\xEF\xBB\xBF"
                                   "1 up\n",
                                   "s.input", ev, err));
}

// Files that are no script, and names longer than the system takes, end with a message (never
// an exception, never a read without end).
TEST(SimFiles, RefusesInputsThatAreNoScriptAndNamesTooLong) {
    testutil::ScratchDir dir("chonk-sim-files");
    const std::string big = (dir / "big.input").string();
    std::ofstream(big) << "0.5 tap 540 960\n";
    // Grows the file to one byte over 16 MB (16777217 bytes). Its first line stays a valid script,
    // so the refusal must come from the size.
    fs::resize_file(big, 16u * 1024 * 1024 + 1);
    // One path component of 300 characters, where common file systems allow 255. The system calls
    // then fail with an error other than "not found", and this too must end in a message.
    const std::string longName = "/" + std::string(300, 'q');
    // Expected texts quote just the start of the long name ("/qqq"), so they match although the
    // message cuts the name short.
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--input", "/dev/zero"}, "/dev/zero: the input script is not a regular file"},
        {{"--input", "/"}, "/: the input script is not a regular file"},
        {{"--input", big}, "the input script is larger than 16 MB"},
        {{"--input", longName}, ": cannot open the input script"},
        {{"--data", longName}, "--data: no data folder at /qqq"},
        {{"--save-dir", longName}, "--save-dir: cannot use /qqq"},
        {{"--level-file", longName}, "--level-file: "},
        {{"--trace", longName}, "--trace: cannot write /qqq"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // The time limit keeps the run short if an input is accepted by mistake.
        args.insert(args.end(), {"--max-seconds", "0.1"});
        expectRefused(sim(args), c.says, c.args[0] + " " + c.args[1].substr(0, 20));
    }
}

TEST(SimTrace, AnUnwritableTraceFailsTheRun) {
    // Opening /dev/full succeeds and writing to it fails as on a full disk, so the fault shows up
    // only once trace lines are written. Systems without this device skip the check.
    if (fs::exists("/dev/full"))
        expectRefused(sim({"--level", "1", "--max-seconds", "1", "--trace", "/dev/full"}),
                      "--trace: cannot write /dev/full", "/dev/full");
    // Standard output that refuses every write (a closed pipe, a full disk).
    std::ostream broken(nullptr);
    // The stream above has no buffer, so it is in a failed state from the start and each write to
    // it fails. Messages go to a separate stream that works.
    std::ostringstream err;
    EXPECT_EQ(chonkapp::runSim({"--level", "1", "--max-seconds", "1", "--trace", "-"}, broken, err),
              2);
    EXPECT_NE(err.str().find("--trace: cannot write standard output"), std::string::npos)
        << err.str();
}

TEST(SimAdverts, AdSecondsKeepsTheRewardedAdvertUpThatLong) {
    const std::string input = std::string(CHONK_SOURCE_DIR) + "/tests/levels/level_01.input";
    // Plays the reference script for level 1 with adverts granted, plus the extra options, and
    // returns the trace time between the first rewarded advert being shown and its reward being
    // granted.
    auto grantDelay = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"--level",       "1",  "--input", input, "--ads", "grant",
                                         "--max-seconds", "40", "--trace", "-"};
        args.insert(args.end(), extra.begin(), extra.end());
        const Result r = sim(args);
        EXPECT_EQ(r.rc, 0) << r.err;
        double shown = -1, granted = -1;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            const auto j = nlohmann::json::parse(line);
            if (j["kind"] != "advert" || j["type"] != "rewarded") continue;
            // The "< 0" test keeps the first event of each kind. A value still at -1 after the
            // loop means the event never came, and the checks below catch that.
            if (j["result"] == "shown" && shown < 0) shown = j["t"];
            if (j["result"] == "granted" && granted < 0) granted = j["t"];
        }
        EXPECT_GE(shown, 0) << "the reference script claims the reward with an advert";
        EXPECT_GE(granted, shown);
        return granted - shown;
    };
    // At 60 frames a second a frame lasts 0.0167 s, so 1.5 / 60 = 0.025 s allows the grant to come
    // one frame after the advert but not two.
    EXPECT_LE(grantDelay({}), 1.5 / 60);
    // The advert pauses the game: it stays up for 2.5 s of frames, none of them game time.
    EXPECT_LE(grantDelay({"--ad-seconds", "2.5"}), 1e-9);
    // The same run with a long advert, this time read for its pause lines: the zero delay above is
    // explained only if the game's clock stood still between them.
    const Result r = sim({"--level", "1", "--input", input, "--ads", "grant", "--ad-seconds", "2.5",
                          "--max-seconds", "40", "--trace", "-"});
    std::vector<std::string> pauses;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const auto j = nlohmann::json::parse(line);
        // Keeps each pause as text, the flag, a space, then the time, such as "true 12.5".
        if (j["kind"] == "pause") pauses.push_back(j["paused"].dump() + " " + j["t"].dump());
    }
    ASSERT_EQ(pauses.size(), 2u) << "one pause for the reward's advert, and its end";
    EXPECT_EQ(pauses[0].substr(0, 4), "true");
    EXPECT_EQ(pauses[1].substr(0, 5), "false");
    // "true " is five characters and "false " six, hence the different offsets. What remains are
    // the two times as written in the trace, which must be identical.
    EXPECT_EQ(pauses[0].substr(5), pauses[1].substr(6)) << "at one instant of game time";
}

// One copy per save folder: the lock is the kernel's, so a copy that held it and died (the
// lock file left behind) does not keep the folder locked.
TEST(SimSaveFolder, ASecondCopyOnTheSameFolderIsRefused) {
    testutil::ScratchDir dir("chonk-sim-lock");
    const std::vector<std::string> run = {"--save-dir", dir.path().string(), "--level",
                                          "1",          "--max-seconds",     "0.2"};
    const std::string lockFile = (dir / "chonkrun.lock").string();
    // Only the file exists here, and no process holds a lock on it, so the next run has to go
    // ahead. That run also creates save.db, whose write time is read below.
    std::ofstream(lockFile).put('\n');  // what a killed copy leaves
    ASSERT_EQ(sim(run).rc, 0) << sim(run).err;

    // A flock lock belongs to the open file description, not to the process. Opening the file
    // separately here therefore conflicts with the runner's own open, and one process can play
    // both copies.
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // LOCK_NB makes the call fail at once instead of waiting, so success also proves that the
    // finished run above let go of its lock.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const auto saved = fs::last_write_time(dir / "save.db");
    // The options are valid and only the folder is busy, so the exit code is 1, a fault of the
    // run, instead of 2.
    expectRefused(sim(run), "another copy of Chonk Run is already running", "locked", 1);
    EXPECT_EQ(fs::last_write_time(dir / "save.db"), saved) << "the refused copy wrote the save";
    ::close(fd);
    // Closing the descriptor drops the lock while the lock file stays where it is, so the file's
    // presence alone must not stop a run.
    EXPECT_EQ(sim(run).rc, 0) << "the folder is free again once its holder is gone";
}

// Every start mode checks all the data before the first frame: a bad field in any file the
// game will use is refused with its file and field, from the splash as from --level.
TEST(SimDataCheck, ABadFileAnywhereIsRefusedFromEveryStart) {
    struct Case {
        const char* file;
        const char* objectPath;  // slash-separated names from a root entry
        const char* type;
        const char* field;
        std::vector<std::string> start;
    };
    // The first three rows break data beyond the splash and start there, with no extra options.
    // The last does the reverse, breaking the splash scene and starting at level 1. An empty
    // object path means the root object of the file itself.
    const Case cases[] = {
        {"scenes/game.json", "Main Camera", "Camera", "fieldOfView", {}},
        {"prefabs/runner.json", "", "Rigidbody", "mass", {}},
        {"levels/level_05.json", "Items/brick_wall_01", "BreakableWallManager", "RequireFat", {}},
        {"scenes/splash.json", "Main Camera", "Camera", "fieldOfView", {"--level", "1"}},
    };
    for (const Case& c : cases) {
        testutil::ScratchDir data("chonk-sim-data");
        // Each case gets its own copy of the data, so one case's bad field cannot be what refuses
        // the next.
        fs::copy(fs::path(CHONK_SOURCE_DIR) / "data", data.path(), fs::copy_options::recursive);
        nlohmann::json doc;
        std::ifstream(data / c.file) >> doc;
        // A file with an "objects" list has named root entries to search. One without it is itself
        // the root object, and the path then starts at its children.
        nlohmann::json* o = doc.contains("objects") ? nullptr : &doc;
        std::string path = c.objectPath;
        if (!o) {
            // The first name picks the root entry and is cut from the path: "Items/brick_wall_01"
            // finds "Items" and leaves "brick_wall_01". A path without a slash, such as "Main
            // Camera", leaves nothing, and the loop below is skipped.
            const std::string root = path.substr(0, path.find('/'));
            for (auto& r : doc["objects"])
                if (r["name"] == root) o = &r;
            path = path.find('/') == std::string::npos ? "" : path.substr(path.find('/') + 1);
        }
        ASSERT_NE(o, nullptr) << c.file;
        // Goes down one child for each name. For a path "A/B" it takes "A", moves to index 2,
        // takes "B" and stops, as no slash follows. On the last name find gives npos, and the huge
        // count that results makes substr take the rest.
        for (size_t at = 0; !path.empty();) {
            const std::string name = path.substr(at, path.find('/', at) - at);
            nlohmann::json* child = nullptr;
            for (auto& ch : (*o)["children"])
                if (ch["name"] == name) child = &ch;
            // A renamed object stops the test here with the file and the name, before a null
            // pointer is followed. The same goes for the component check further down.
            ASSERT_NE(child, nullptr) << c.file << ": " << name;
            o = child;
            if (path.find('/', at) == std::string::npos) break;
            at = path.find('/', at) + 1;
        }
        bool patched = false;
        for (auto& comp : (*o)["components"])
            if (comp["type"] == c.type) {
                // Puts text into the field of the first component of that type. The rest of the
                // file stays valid JSON, so the refusal has to come from checking the field.
                comp[c.field] = "oops";
                patched = true;
                break;
            }
        ASSERT_TRUE(patched) << c.file;
        std::ofstream(data / c.file) << doc.dump(2);

        std::vector<std::string> args = {"--data", data.path().string(), "--max-seconds", "5"};
        args.insert(args.end(), c.start.begin(), c.start.end());
        const Result r = sim(args);
        const std::string what = std::string(c.file) + (c.start.empty() ? " from the splash" : "");
        expectRefused(r, c.file, what);
        // Besides the file, the message must name the component and field joined by a dot, such as
        // "Camera.fieldOfView".
        EXPECT_NE(r.err.find(std::string(c.type) + "." + c.field), std::string::npos) << r.err;
    }
}

// The animation data is checked at every start like the rest: a controller or an avatar an
// animator names, and every controller file, with file, object and field; a file is confined by
// where it really is, so a symbolic link inside the data folder that points out is refused.
TEST(SimDataCheck, AnimationFilesAndTheirPathsAreCheckedAtStart) {
    testutil::ScratchDir outside("chonk-sim-outside");
    const fs::path source = fs::path(CHONK_SOURCE_DIR) / "data";
    // Sets one field on every Animator in a file and writes the file back, so a case need not know
    // where in the object tree the animator sits.
    auto setAnimator = [](const fs::path& file, const char* field, const std::string& value) {
        nlohmann::json doc;
        std::ifstream(file) >> doc;
        // A std::function, because the walk calls itself by name for each nested value, which a
        // lambda held in an auto variable cannot do. Strings and numbers end the descent.
        std::function<void(nlohmann::json&)> walk = [&](nlohmann::json& o) {
            if (o.is_object() && o.value("type", "") == "Animator") o[field] = value;
            if (o.is_object() || o.is_array())
                for (auto& v : o) walk(v);
        };
        walk(doc);
        std::ofstream(file) << doc.dump(2);
    };
    // Moves a file's content outside the data folder and leaves a link in its place. The content
    // is unchanged and still readable through the link, so only its real location can be the
    // reason for a refusal.
    auto linkOut = [&](const fs::path& file) {
        const fs::path copy = outside / file.filename();
        // Overwriting is needed: the outside folder lasts for the whole test, and both linked
        // files are called runner.json, so the second copy lands on the first.
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
        fs::remove(file);
        fs::create_symlink(copy, file);
    };
    const std::string anim = "Runner/Body: Animator.";
    // Each case has a label, a function that damages a fresh data folder and the text the refusal
    // must hold. Where an animator leads to the bad file, the text names its field, and for some
    // cases the object too. The controller that no animator names can be reported by file alone.
    const struct {
        const char* what;
        std::function<void(const fs::path&)> spoil;
        std::string says;
    } cases[] = {
        {"a controller path out of the folder",
         [&](const fs::path& d) { setAnimator(d / "prefabs/runner.json", "controller", "../x"); },
         anim + "controller: \"../x\": expected a path inside the data folder"},
        {"an absolute controller path",
         [&](const fs::path& d) {
             setAnimator(d / "prefabs/runner.json", "controller", "/etc/passwd");
         },
         anim + "controller: \"/etc/passwd\": expected a path inside the data folder"},
        {"a missing controller",
         [&](const fs::path& d) {
             // Animator paths carry no extension: "animations/missing" is looked up as
             // data/animations/missing.json, which is the name the message shows.
             setAnimator(d / "prefabs/runner.json", "controller", "animations/missing");
         },
         anim + "controller: data/animations/missing.json: cannot open the file"},
        {"a missing avatar",
         [&](const fs::path& d) {
             setAnimator(d / "prefabs/runner.json", "avatar", "animations/no_avatar");
         },
         anim + "avatar: data/animations/no_avatar.json: cannot open the file"},
        {"a controller that is no JSON",
         [](const fs::path& d) { std::ofstream(d / "animations/runner.json") << "{"; },
         "Animator.controller: data/animations/runner.json: not valid JSON"},
        {"a controller file no animator names",
         [](const fs::path& d) { std::ofstream(d / "animations/extra.json") << "{"; },
         "data/animations/extra.json: not valid JSON"},
        {"a controller linked out of the folder",
         [&](const fs::path& d) { linkOut(d / "animations/runner.json"); },
         "data/animations/runner.json: lies outside the data folder"},
        {"a prefab linked out of the folder",
         [&](const fs::path& d) { linkOut(d / "prefabs/runner.json"); },
         "prefabs/runner.json: lies outside the data folder"},
    };
    for (const auto& c : cases) {
        // A new copy for each case, since the damage replaces or removes files and would otherwise
        // carry over to the next case.
        testutil::ScratchDir data("chonk-sim-anim");
        fs::copy(source, data.path(), fs::copy_options::recursive);
        c.spoil(data.path());
        // The same damaged folder is tried from the splash (no extra options) and from level 1,
        // and both starts must refuse it with the same text.
        for (const std::vector<std::string>& start :
             {std::vector<std::string>{}, std::vector<std::string>{"--level", "1"}}) {
            std::vector<std::string> args = {"--data", data.path().string(), "--max-seconds", "1"};
            args.insert(args.end(), start.begin(), start.end());
            expectRefused(sim(args), c.says,
                          std::string(c.what) + (start.empty() ? "" : " (level 1)"));
        }
    }
}
