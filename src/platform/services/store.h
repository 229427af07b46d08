// The persistent key-value store: 32-bit integers by text key, over SQLite.
//
// Every set is committed at once (WAL journal, synchronous=NORMAL: it survives a crash of the
// program, not a power loss), unless it is made inside a batch: a Store::Batch gathers the sets
// made while it lives and commits them as one transaction when the outermost batch ends, so a
// crash leaves all of them or none. Reads come from a copy held in memory, loaded at open; a set
// is seen by reads at once, also inside a batch. The write listener hears a set when it reaches
// the database (once per key, with its final value, in the order the keys were first set).
//
// A commit that fails (a full disk, an I/O error, another process holding the write lock) is
// rolled back whole, and its keys stay unsaved: they are written together with the next commit,
// in one transaction, so the file only ever holds the values of one moment of the game, never
// some keys of a later moment beside others of an earlier one. The first failure is logged once;
// writes are tried again at every later commit (and at close). Another process's lock is waited
// for a few milliseconds only (kBusyMillis), so it never stalls a frame.
//
// The file records its save format in SQLite's user_version (kSchemaVersion). A file of a newer
// format is not ours to change: it is left exactly as it is and this run keeps its values in
// memory (openResult() says so).
//
// Opening never fails outward and never throws:
// - a missing file starts an empty store (its folder is created);
// - a file that is not a database or fails the integrity check is moved aside to
//   "<file>.corrupt-<n>" (its journal beside it) and a fresh store is started, with one log line;
// - a file that cannot be opened for another reason (no permission, locked, I/O error), or one
//   of a newer format, is left as it is, since it may hold good data, and the values live in
//   memory for the run;
// - when not even a fresh file can be made, the values live in memory for the run.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class Log;

class Store {
  public:
    // The save format this build writes and reads; files of a higher one are refused.
    static constexpr int kSchemaVersion = 1;
    // How long a commit waits for another process's write lock before it is left for the next.
    static constexpr int kBusyMillis = 5;

    // What the last open() found.
    enum class Opened {
        File,        // values reach the file
        Fresh,       // the old file was unreadable: moved aside, a fresh file started
        Newer,       // the file is of a newer save format: left untouched, values in memory
        MemoryOnly,  // the file cannot be opened or made: values in memory
    };

    Store() = default;
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens (or creates) the store file. Returns true when values will reach the file; false
    // when the store fell back to memory for this run (the log says why). Closes any open store.
    bool open(const std::filesystem::path& file, Log* log);
    Opened openResult() const { return opened_; }
    // A store in an SQLite memory database: same code paths, nothing on disk (tests).
    void openInMemory(Log* log = nullptr);
    void close();

    int getInt(std::string_view key, int def = 0) const;
    void setInt(std::string_view key, int value);
    bool hasKey(std::string_view key) const;
    // Removes every key (inside a batch: at its commit, before the batch's sets).
    void deleteAll();

    // The sets made while a Batch lives are committed as one transaction when it ends. Batches
    // nest: only the outermost one commits. A null store makes an inert batch, so callers need
    // not test for one.
    class Batch {
      public:
        explicit Batch(Store* store) : store_(store) {
            if (store_) store_->beginBatch();
        }
        ~Batch() {
            if (store_) store_->endBatch();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        Store* store_;
    };
    bool inBatch() const { return batchDepth_ > 0; }
    // Transactions committed to the database since it was opened (a single set outside a batch
    // is one, a batch is one).
    size_t commits() const { return commits_; }

    // Called with the key and value of every set that reached the database (the engine traces
    // it); see the batch rules above.
    void setOnWrite(std::function<void(std::string_view key, int value)> fn) {
        onWrite_ = std::move(fn);
    }

    // Test seams. The fault is asked before every commit attempt, with its number counted from
    // 1 since the store opened; true makes that attempt fail after its writes, as a disk error at
    // the commit would (the transaction is rolled back). The write-point hook runs at every set
    // and clear (before it takes effect) and after every commit attempt: a crash test ends the
    // process there.
    void setCommitFault(std::function<bool(size_t attempt)> fn) { commitFault_ = std::move(fn); }
    void setWritePointHook(std::function<void()> fn) { writePoint_ = std::move(fn); }
    // Keys set since the last successful commit (inside an open batch, or left by a failure).
    size_t unsaved() const { return unsavedKeys_.size(); }
    // True when the last commit attempt failed and its changes wait for the next one.
    bool writeFailed() const { return writeFailed_; }
    // True when the values reach a file (not a memory database, not the memory fallback).
    bool savesToFile() const { return db_ != nullptr && !file_.empty() && !readOnly_; }

    // Called after every transaction that reached the database (a set outside a batch, a
    // batch's commit, a clear): the browser build copies the file to lasting storage then.
    void setOnCommit(std::function<void()> fn) { onCommit_ = std::move(fn); }

    // True when writes reach the database (file or memory database).
    bool persistent() const { return db_ != nullptr; }
    // Runs SQLite's integrity check on the open database; false without one.
    bool integrityOk() const;
    const std::filesystem::path& file() const { return file_; }
    size_t size() const { return values_.size(); }

  private:
    enum class OpenResult { Ok, Corrupt, Failed, Newer };
    OpenResult openDatabase(const std::string& name, bool create, std::string& error);
    int readVersion(int& version);  // SQLite's user_version; an SQLite result code
    bool prepareStatements(std::string& error);
    bool loadValues(std::string& error);
    void closeDatabase();
    bool exec(const char* sql, std::string& error);
    void fail(std::string_view what);  // a commit failed: log once, keep its keys unsaved
    void beginBatch();
    void endBatch();
    // Commits every unsaved key (and a pending clear) as one transaction.
    void flush();
    bool writeRow(std::string_view key, int value, std::string& error);  // one upsert
    void writePoint() const {
        if (writePoint_) writePoint_();
    }
    void notify(std::string_view key, int value) const;
    void committed();  // counts a commit and tells the commit listener
    void say(const std::string& line) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* clear_ = nullptr;
    Log* log_ = nullptr;
    std::filesystem::path file_;
    std::map<std::string, int, std::less<>> values_;
    std::function<void(std::string_view, int)> onWrite_;
    std::function<void()> onCommit_;
    std::function<bool(size_t)> commitFault_;
    std::function<void()> writePoint_;
    bool writeFailed_ = false;
    bool failureLogged_ = false;
    bool readOnly_ = false;
    Opened opened_ = Opened::MemoryOnly;
    int batchDepth_ = 0;
    // The keys not yet in the file, in the order first set (values come from values_ at the
    // commit), and whether the table is to be cleared first.
    std::vector<std::string> unsavedKeys_;
    bool unsavedClears_ = false;
    size_t commits_ = 0;
    size_t attempts_ = 0;
};

}  // namespace eng
