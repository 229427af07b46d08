#include "platform/base/log.h"
#include "platform/services/store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// `file` lies in a `save` subfolder that is not created here. A test that writes the file without
// going through a store must create that folder first.
class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the trailing X characters in place, so the template has to be a
        // writable string, and `dir` is taken from it only after the call.
        std::string tmpl = (fs::path(::testing::TempDir()) / "chonk-store-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        file = dir / "save" / "store.db";
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static std::string readAll(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir, file;
    eng::RecordingLog log;
};

TEST_F(StoreTest, ValuesSurviveCloseAndReopen) {
    // A key with a quote and SQL text in it must behave like any other key. It would break a
    // statement built by pasting the key into its text.
    const std::string sneaky = "x'); DROP TABLE kv; --";
    {
        eng::Store s;
        ASSERT_TRUE(s.open(file, &log));  // the missing folder is created
        // Reading a missing key returns the caller's default and does not create the key, as the
        // next check shows.
        EXPECT_EQ(s.getInt("Coins", 7), 7);
        EXPECT_FALSE(s.hasKey("Coins"));
        s.setInt("Coins", 1250);
        s.setInt("Coins", 1300);  // overwrite
        s.setInt("VisibleCoreLevelNo", INT_MAX);
        s.setInt("Neg", INT_MIN);
        s.setInt(sneaky, 5);
        s.setInt("Character_3", 2);
        s.setInt("", 9);
    }
    // The first store ended with its scope and no close() call, so whatever is read here comes
    // from the file.
    eng::Store s;
    ASSERT_TRUE(s.open(file, &log));
    EXPECT_EQ(s.getInt("Coins"), 1300);
    EXPECT_EQ(s.getInt("VisibleCoreLevelNo"), INT_MAX);
    EXPECT_EQ(s.getInt("Neg"), INT_MIN);
    EXPECT_EQ(s.getInt(sneaky), 5);
    EXPECT_EQ(s.getInt("Character_3"), 2);
    EXPECT_EQ(s.getInt(""), 9);
    EXPECT_TRUE(s.hasKey("Coins"));
    EXPECT_FALSE(s.hasKey("Character_"));  // a prefix is not a key
    EXPECT_TRUE(s.integrityOk());
    EXPECT_TRUE(log.lines.empty());

    // The same object is closed and opened again to show that the deletion reached the file and
    // not just the values held in memory.
    s.deleteAll();
    EXPECT_FALSE(s.hasKey("Coins"));
    s.close();
    ASSERT_TRUE(s.open(file, &log));
    EXPECT_EQ(s.size(), 0u);
}

TEST_F(StoreTest, WriteListenerSeesEverySet) {
    eng::Store s;
    // A store opened in memory on purpose reports persistent() as true. One that lands in memory
    // because its file could not be opened reports false, see UnopenableFileKeepsValuesInMemory.
    s.openInMemory();
    std::vector<std::pair<std::string, int>> seen;
    // The pair builds its own string from the view, so `seen` does not depend on how long the key
    // passed to the listener lives.
    s.setOnWrite([&](std::string_view k, int v) { seen.emplace_back(k, v); });
    s.setInt("Vibration", 0);
    // Setting an unchanged value still reaches the listener, so two entries for this key are
    // expected.
    s.setInt("Vibration", 0);
    s.setInt("Coins", 40);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{
                        {"Vibration", 0}, {"Vibration", 0}, {"Coins", 40}}));
    EXPECT_TRUE(s.persistent());
    EXPECT_TRUE(s.integrityOk());
}

// Makes `file` a database with enough keys to span several pages, then damages it.
struct Damage {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    void (*apply)(const fs::path& file);
};

// Leaves 3000 + 14 bytes with no database header. Opening the stream this way truncates, so it
// also replaces a database that already exists, which the second half of the recovery test needs.
void garbageFile(const fs::path& file) {
    std::ofstream(file, std::ios::binary) << std::string(3000, 'z') << "not a database";
}

void damagedPages(const fs::path& file) {
    {
        // The inner scope ends the store before the raw edit below, so the file is not changed
        // underneath an open database.
        eng::Store s;
        s.open(file, nullptr);
        for (int i = 0; i < 3000; ++i) s.setInt("Key_" + std::to_string(i), i);
    }
    // Keep the header and the first page, scribble over the b-tree pages behind it.
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    // Opening for both input and output keeps the existing content. The write covers bytes 4104 to
    // 12295, which with 4096-byte pages is from 8 bytes into the second page to 8 bytes into the
    // fourth.
    out.seekp(4096 + 8);
    const std::string junk(8192, '\x5a');
    out.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

class StoreCorruptTest : public StoreTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(StoreCorruptTest, MovesTheFileAsideAndStartsFresh) {
    // The output stream in garbageFile does not create missing folders.
    fs::create_directories(file.parent_path());
    GetParam().apply(file);
    // Taken before the store touches the file, to be compared byte for byte with the copy that was
    // moved aside.
    const std::string damaged = readAll(file);

    eng::Store s;
    // Recovery counts as a successful open; the log line is what tells the caller that data was
    // set aside.
    EXPECT_TRUE(s.open(file, &log));
    const fs::path aside = file.string() + ".corrupt-1";
    EXPECT_TRUE(fs::exists(aside));
    EXPECT_EQ(readAll(aside), damaged);  // the old bytes are kept, not destroyed
    // An ASSERT, because the next line indexes the first entry.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0], HasSubstr(aside.string()));
    EXPECT_EQ(s.size(), 0u);
    EXPECT_TRUE(s.integrityOk());
    s.setInt("Coins", 12);
    s.close();

    ASSERT_TRUE(s.open(file, &log));
    EXPECT_EQ(s.getInt("Coins"), 12);
    // Still the one line from the recovery: the fresh file opens without another.
    EXPECT_EQ(log.lines.size(), 1u);

    // A second bad file takes the next free name.
    s.close();
    garbageFile(file);
    // A leftover write-ahead log would belong to the database just overwritten. Removing it leaves
    // the garbage as the sole input, and fs::remove merely returns false if there is no such file.
    fs::remove(file.string() + "-wal");
    EXPECT_TRUE(s.open(file, &log));
    EXPECT_TRUE(fs::exists(file.string() + ".corrupt-2"));
    EXPECT_EQ(readAll(aside), damaged);
}

INSTANTIATE_TEST_SUITE_P(Store, StoreCorruptTest,
                         ::testing::Values(Damage{"Garbage", garbageFile},
                                           Damage{"DamagedPages", damagedPages}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, UnopenableFileKeepsValuesInMemory) {
    struct Case {
        const char* name;
        fs::path path;
    };
    fs::create_directories(dir / "is_a_dir");
    std::ofstream(dir / "plain_file") << "x";
    const Case cases[] = {
        {"parent is a file", dir / "plain_file" / "store.db"},
        {"path is a folder", dir / "is_a_dir"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A log per case, so that the expected count of one line does not add up over the loop.
        eng::RecordingLog caseLog;
        eng::Store s;
        EXPECT_FALSE(s.open(c.path, &caseLog));
        EXPECT_EQ(caseLog.lines.size(), 1u);
        // The failed open is visible in three ways, its result, persistent() and integrityOk(),
        // yet the sets and gets below must work as usual.
        EXPECT_FALSE(s.persistent());
        EXPECT_FALSE(s.integrityOk());
        s.setInt("Coins", 3);
        EXPECT_EQ(s.getInt("Coins"), 3);
        EXPECT_TRUE(s.hasKey("Coins"));
    }
    EXPECT_TRUE(fs::is_directory(dir / "is_a_dir"));  // nothing readable was moved away
    EXPECT_FALSE(fs::exists(dir / "is_a_dir.corrupt-1"));
}

TEST_F(StoreTest, SurvivesAKilledWriter) {
    fs::create_directories(file.parent_path());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The child must not return into the test framework, so it either loops until it is killed or
    // leaves through _exit, which skips destructors and exit handlers.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child: commit a known key, say so, then report each committed counter value.
        close(fds[0]);
        eng::Store s;
        s.open(file, nullptr);
        s.setInt("Known", 4242);
        int value = 0;
        // The 0 tells the parent that "Known" is committed. Writes this small are atomic on a
        // pipe, so the parent does not see half a value.
        if (write(fds[1], &value, sizeof value) != sizeof value) _exit(2);
        for (value = 1;; ++value) {
            s.setInt("Counter", value);
            if (write(fds[1], &value, sizeof value) != sizeof value) _exit(3);
        }
    }
    // With its own write end open, the parent would never see end-of-file, and the loop that
    // drains the pipe would hang.
    close(fds[1]);
    int first = -1;
    // Blocks until the child's first report, so the kill cannot come before "Known" is stored.
    ASSERT_EQ(read(fds[0], &first, sizeof first), static_cast<ssize_t>(sizeof first));
    ASSERT_EQ(first, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Fails if the child left through _exit, that is, if one of its reports could not be written.
    ASSERT_TRUE(WIFSIGNALED(status));

    // The last value fully reported was committed before its report was written.
    int lastReported = 0, v = 0;
    while (read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v)) lastReported = v;
    close(fds[0]);

    eng::Store s;
    ASSERT_TRUE(s.open(file, &log));
    EXPECT_TRUE(s.integrityOk());
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(s.getInt("Known"), 4242);
    const int counter = s.getInt("Counter");
    // The child commits before it reports, so it can be one ahead: killed between committing 57
    // and reporting it, it leaves 56 as the last report and 57 in the file.
    EXPECT_GE(counter, lastReported);
    EXPECT_LE(counter, lastReported + 1);
    s.setInt("AfterCrash", 1);
    s.close();
    ASSERT_TRUE(s.open(file, &log));
    EXPECT_EQ(s.getInt("AfterCrash"), 1);
}

}  // namespace

namespace {

TEST_F(StoreTest, ABatchCommitsItsSetsOnceAndTellsTheListenerAtTheCommit) {
    eng::Store s;
    ASSERT_TRUE(s.open(file, &log));
    std::vector<std::pair<std::string, int>> heard;
    s.setOnWrite([&](std::string_view k, int v) { heard.emplace_back(k, v); });
    s.setInt("Coins", 10);
    // The set of "Coins" has already committed by itself, so later counts are taken relative to
    // this one.
    const size_t before = s.commits();
    {
        // The batch lasts as long as this object, and leaving the scope commits it. The checks
        // inside the scope therefore see the state before the commit.
        eng::Store::Batch outer(&s);
        s.setInt("VisibleCoreLevelNo", 2);
        {
            eng::Store::Batch inner(&s);  // nested: commits with the outer one
            s.setInt("CoreLevelNo", 1);
            s.setInt("VisibleCoreLevelNo", 3);  // keeps its place, final value wins
        }
        EXPECT_TRUE(s.inBatch());
        EXPECT_EQ(s.getInt("VisibleCoreLevelNo"), 3) << "reads see the batch at once";
        EXPECT_EQ(heard.size(), 1u) << "nothing heard before the commit";
        EXPECT_EQ(s.commits(), before);
        // Another reader of the file sees nothing of the open batch.
        eng::Store other;
        ASSERT_TRUE(other.open(file, &log));
        EXPECT_FALSE(other.hasKey("CoreLevelNo"));
    }
    EXPECT_FALSE(s.inBatch());
    EXPECT_EQ(s.commits(), before + 1);
    // The listener hears one entry per key: "VisibleCoreLevelNo" was set to 2 and then 3, and
    // arrives once, as 3, ahead of "CoreLevelNo".
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, int>>{
                         {"Coins", 10}, {"VisibleCoreLevelNo", 3}, {"CoreLevelNo", 1}}));
    {
        eng::Store::Batch empty(&s);  // commits nothing
    }
    {
        eng::Store::Batch wipe(&s);
        s.setInt("Gone", 1);
        // Order counts within a batch: this drops "Gone" and the values committed earlier, while
        // "Kept", set afterwards, survives as the one key.
        s.deleteAll();
        s.setInt("Kept", 5);
    }
    EXPECT_EQ(s.commits(), before + 2);
    { eng::Store::Batch none(nullptr); }  // a batch without a store is inert
    s.close();
    ASSERT_TRUE(s.open(file, &log));
    EXPECT_EQ(s.size(), 1u);
    EXPECT_EQ(s.getInt("Kept"), 5);
    EXPECT_TRUE(log.lines.empty());
}

// The commit listener is where the browser build copies the file to lasting storage: it must
// run once per transaction, after the data is in the file, and never for an uncommitted batch.
TEST_F(StoreTest, TheCommitListenerRunsOncePerTransactionWithTheDataAlreadyInTheFile) {
    eng::Store s;
    ASSERT_TRUE(s.open(file, &log));
    std::vector<int> seenInFile;  // Coins as another reader of the file sees it, per call
    s.setOnCommit([&] {
        // Opening a second store inside the callback shows what is in the file at that moment. The
        // default of -1 marks a missing key, which is what deleteAll must produce.
        eng::Store reader;
        reader.open(file, &log);
        seenInFile.push_back(reader.getInt("Coins", -1));
    });
    s.setInt("Coins", 7);
    EXPECT_EQ(seenInFile, std::vector<int>{7});
    {
        eng::Store::Batch batch(&s);
        s.setInt("Coins", 40);
        s.setInt("PendingRewardCoins", 0);
        EXPECT_EQ(seenInFile.size(), 1u) << "nothing committed while the batch is open";
    }
    EXPECT_EQ(seenInFile, (std::vector<int>{7, 40}));
    s.deleteAll();
    EXPECT_EQ(seenInFile, (std::vector<int>{7, 40, -1}));
    // One each for the single set, the batch of two sets and the deleteAll.
    EXPECT_EQ(s.commits(), 3u);

    eng::Store memoryOnly;  // a store that fell back to memory commits nothing
    int calls = 0;
    memoryOnly.setOnCommit([&] { ++calls; });
    memoryOnly.setInt("Coins", 1);
    EXPECT_EQ(calls, 0);
}

// A writer killed at any moment while it commits pairs of keys in batches leaves the pair whole.
TEST_F(StoreTest, AKilledWriterNeverLeavesHalfABatch) {
    fs::create_directories(file.parent_path());
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // Starts the round without the previous database, so that "Level" cannot pass the check
        // below with an old value.
        fs::remove(file);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            eng::Store s;
            s.open(file, nullptr);
            for (int value = 1;; ++value) {
                {
                    eng::Store::Batch batch(&s);
                    s.setInt("Level", value);
                    s.setInt("Reward", value * 5);
                }
                // Only the first commit is reported. The parent closes its read end after that,
                // and a further write would end the child with SIGPIPE before the timed kill.
                if (value == 1 && write(fds[1], &value, sizeof value) != sizeof value) _exit(3);
            }
        }
        close(fds[1]);
        int first = 0;
        ASSERT_EQ(read(fds[0], &first, sizeof first), static_cast<ssize_t>(sizeof first));
        close(fds[0]);
        // Waits 20, 37, 54, 71 and 88 ms over the rounds, so that the kill lands at different
        // points of the write loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 17 * round));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        eng::Store s;
        ASSERT_TRUE(s.open(file, &log));
        EXPECT_TRUE(s.integrityOk());
        EXPECT_GE(s.getInt("Level"), 1);
        // With "Level" at 12, "Reward" must be 60. A half-applied batch would show 13 beside 60.
        EXPECT_EQ(s.getInt("Reward"), s.getInt("Level") * 5);
    }
}

}  // namespace

// ---- failed commits, the save format, another process's lock ------------------------------

class StoreFaultTest : public StoreTest {
  protected:
    // The values a second reader finds in the file now (what a crash would leave).
    std::map<std::string, int> inFile(std::initializer_list<const char*> keys) {
        eng::Store reader;
        EXPECT_TRUE(reader.open(file, nullptr));
        std::map<std::string, int> v;
        for (const char* k : keys)
            if (reader.hasKey(k)) v[k] = reader.getInt(k);
        return v;
    }
};

TEST_F(StoreFaultTest, AFailedCommitIsWrittenWithTheNextOneAsOneTransaction) {
    eng::Store s;
    ASSERT_TRUE(s.open(file, &log));
    std::vector<std::pair<std::string, int>> heard;
    s.setOnWrite([&](std::string_view k, int v) { heard.emplace_back(k, v); });
    size_t commitsSeen = 0;
    s.setOnCommit([&] { ++commitsSeen; });
    s.setCommitFault([](size_t attempt) { return attempt == 2 || attempt == 3; });

    s.setInt("Coins", 100);  // attempt 1: written
    {
        eng::Store::Batch purchase(&s);  // attempt 2: fails whole
        s.setInt("Coins", 0);
        s.setInt("Character_1", 2);
    }
    EXPECT_TRUE(s.writeFailed());
    EXPECT_EQ(s.unsaved(), 2u);
    EXPECT_EQ(s.getInt("Coins"), 0);  // the game reads on from memory
    EXPECT_EQ(inFile({"Coins", "Character_1"}), (std::map<std::string, int>{{"Coins", 100}}));
    s.setInt("Vibration", 0);  // attempt 3: fails too, with all three keys
    EXPECT_EQ(s.unsaved(), 3u);
    EXPECT_EQ(inFile({"Coins", "Character_1", "Vibration"}),
              (std::map<std::string, int>{{"Coins", 100}}));
    s.setInt("Coins", 5);  // attempt 4: everything at once
    EXPECT_FALSE(s.writeFailed());
    EXPECT_EQ(s.unsaved(), 0u);
    EXPECT_EQ(inFile({"Coins", "Character_1", "Vibration"}),
              (std::map<std::string, int>{{"Coins", 5}, {"Character_1", 2}, {"Vibration", 0}}));
    EXPECT_EQ(commitsSeen, 2u);
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, int>>{
                         {"Coins", 100}, {"Coins", 5}, {"Character_1", 2}, {"Vibration", 0}}));
    // One line for the failure (not one per attempt), one when writing works again.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_THAT(log.lines[0], HasSubstr("failed (an injected write fault)"));
    EXPECT_THAT(log.lines[1], HasSubstr("works again; 3 unsaved values written together"));
}

TEST_F(StoreFaultTest, ChangesLeftByAFailureGetALastTryAtClose) {
    {
        eng::Store s;
        ASSERT_TRUE(s.open(file, &log));
        s.setCommitFault([](size_t attempt) { return attempt == 1; });
        s.setInt("Coins", 7);
        EXPECT_TRUE(s.writeFailed());
    }
    EXPECT_EQ(inFile({"Coins"}), (std::map<std::string, int>{{"Coins", 7}}));
}

TEST_F(StoreFaultTest, AnotherWritersLockLeavesTheChangeForTheNextCommit) {
    eng::Store game, other;
    ASSERT_TRUE(game.open(file, &log));
    ASSERT_TRUE(other.open(file, nullptr));
    // The other store's commit holds the write lock while the game commits: the game does not
    // wait for it (a few milliseconds at most), keeps its change and writes it next time.
    bool tried = false;
    other.setCommitFault([&](size_t) {
        game.setInt("Coins", 250);
        tried = true;
        return false;
    });
    other.setInt("Elsewhere", 1);
    ASSERT_TRUE(tried);
    EXPECT_TRUE(game.writeFailed());
    EXPECT_EQ(game.unsaved(), 1u);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0], HasSubstr("locked"));
    game.setInt("Character_2", 2);
    EXPECT_FALSE(game.writeFailed());
    EXPECT_EQ(inFile({"Coins", "Character_2", "Elsewhere"}),
              (std::map<std::string, int>{{"Coins", 250}, {"Character_2", 2}, {"Elsewhere", 1}}));
}

int userVersion(const fs::path& file) {
    sqlite3* db = nullptr;
    int v = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return v;
}

void execSql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(StoreFaultTest, TheSaveFormatIsRecordedAndANewerSaveIsLeftUntouched) {
    // A save from before the format was recorded is the same table: it is read and marked.
    fs::create_directories(file.parent_path());
    execSql(file,
            "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) "
            "WITHOUT ROWID; INSERT INTO kv VALUES('Coins', 900);");
    {
        eng::Store s;
        ASSERT_TRUE(s.open(file, &log));
        EXPECT_EQ(s.openResult(), eng::Store::Opened::File);
        EXPECT_EQ(s.getInt("Coins"), 900);
        EXPECT_TRUE(s.savesToFile());
    }
    EXPECT_EQ(userVersion(file), eng::Store::kSchemaVersion);
    EXPECT_TRUE(log.lines.empty());

    // A newer version moved its values elsewhere: this build must not start it afresh.
    execSql(file,
            "PRAGMA user_version=2; CREATE TABLE progress (key TEXT, value INTEGER); "
            "INSERT INTO progress VALUES('Coins', 4000); DELETE FROM kv;");
    const std::string before = readAll(file);
    {
        eng::Store s;
        EXPECT_FALSE(s.open(file, &log));
        EXPECT_EQ(s.openResult(), eng::Store::Opened::Newer);
        EXPECT_FALSE(s.savesToFile());
        s.setInt("Coins", 10);  // plays on from memory
        EXPECT_EQ(s.getInt("Coins"), 10);
    }
    EXPECT_EQ(readAll(file), before);
    EXPECT_FALSE(fs::exists(file.string() + ".corrupt-1"));
    EXPECT_EQ(userVersion(file), 2);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0], HasSubstr("was saved by a newer version of the game (save format 2"));
}
