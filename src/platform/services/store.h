// The persistent key-value store: 32-bit integers by text key, over SQLite.
//
// Every set is committed at once (WAL journal, synchronous=NORMAL: it survives a crash of the
// program, not a power loss), unless it is made inside a batch: a Store::Batch gathers the sets
// made while it lives and commits them as one transaction when the outermost batch ends, so a
// crash leaves all of them or none. Reads come from a copy held in memory, loaded at open; a set
// is seen by reads at once, also inside a batch. The write listener hears a set when it reaches
// the database: at once outside a batch, at the commit inside one (once per key, with its final
// value, in the order the keys were first set).
//
// Opening never fails outward and never throws:
// - a missing file starts an empty store (its folder is created);
// - a file that is not a database or fails the integrity check is moved aside to
//   "<file>.corrupt-<n>" (its journal beside it) and a fresh store is started, with one log line;
// - a file that cannot be opened for another reason (no permission, locked, I/O error) is left
//   as it is, since it may hold good data, and the values live in memory for the run;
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
    Store() = default;
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens (or creates) the store file. Returns true when values will reach the file; false
    // when the store fell back to memory for this run (the log says why). Closes any open store.
    bool open(const std::filesystem::path& file, Log* log);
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
    enum class OpenResult { Ok, Corrupt, Failed };
    OpenResult openDatabase(const std::string& name, bool create, std::string& error);
    bool prepareStatements(std::string& error);
    bool loadValues(std::string& error);
    void closeDatabase();
    bool exec(const char* sql, std::string& error);
    void fail(std::string_view what);  // a write failed: log once, carry on in memory
    void beginBatch();
    void endBatch();
    bool writeRow(std::string_view key, int value);  // one upsert; false on failure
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
    bool writeFailed_ = false;
    // The open batch: its keys in the order first set (values come from values_ at the commit)
    // and whether it clears the table first.
    int batchDepth_ = 0;
    std::vector<std::string> batchKeys_;
    bool batchClears_ = false;
    size_t commits_ = 0;
};

}  // namespace eng
