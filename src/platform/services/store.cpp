/*
 * Keeps named integers in a map and mirrors them to an SQLite table. Reads are answered from
 * values_, which is filled when the database opens. Writes change the map first and note the key
 * as unsaved; flush then writes the unsaved keys in one transaction, at once or when the outermost
 * batch ends. A failed commit leaves the notes in place, so the next flush tries them again
 * together. Without a usable database the map still works for the run, and a file found corrupt is
 * moved aside and replaced by a fresh one.
 */
#include "platform/services/store.h"

#include "platform/base/log.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <system_error>

namespace eng {
namespace fs = std::filesystem;

namespace {

// A free "<file>.corrupt-<n>" name, n counting up from 1.
fs::path asideName(const fs::path& file) {
    for (int n = 1;; ++n) {
        fs::path p = file;
        p += ".corrupt-" + std::to_string(n);
        std::error_code ec;
        // A name whose existence cannot be checked counts as taken, so that nothing is overwritten
        // by the move.
        if (!fs::exists(p, ec) && !ec) return p;
        // Ends the search when no name proves free, for instance when each check fails; open takes
        // the empty path as "cannot be moved aside".
        if (n > 100000) return {};
    }
}

fs::path withSuffix(const fs::path& p, const char* suffix) {
    fs::path out = p;
    out += suffix;
    return out;
}

bool isCorruption(int code) {
    // Extended result codes carry the primary code in the low byte: SQLITE_CORRUPT_INDEX is 779,
    // and 779 & 0xff is 11, SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

}  // namespace

Store::~Store() { close(); }

void Store::say(const std::string& line) const {
    if (log_) log_->write(line);
}

// `error` is written only on failure. The message is allocated by SQLite and must be released with
// sqlite3_free, which accepts null.
bool Store::exec(const char* sql, std::string& error) {
    char* msg = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        error = msg ? msg : sqlite3_errstr(rc);
        sqlite3_free(msg);
        return false;
    }
    return true;
}

// Leaves db_ open only for OpenResult::Ok; the other results close it again. The result decides
// what open does next: Corrupt may move the file aside, while Newer and Failed leave it in place.
Store::OpenResult Store::openDatabase(const std::string& name, bool create, std::string& error) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (create) flags |= SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. Its message must be copied
        // before closeDatabase releases it.
        error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        closeDatabase();
        return isCorruption(rc) ? OpenResult::Corrupt : OpenResult::Failed;
    }
    sqlite3_extended_result_codes(db_, 1);
    // Opening may wait for another process a while (it is not a frame); commits do not.
    sqlite3_busy_timeout(db_, 2000);

    // The first statement reads the file header: a file that is not a database fails here.
    // The save format is read before anything is written, so a newer file stays untouched.
    int version = 0;
    rc = readVersion(version);
    if (rc == SQLITE_OK && version > kSchemaVersion) {
        error = "save format " + std::to_string(version) + ", this build reads up to " +
                std::to_string(kSchemaVersion);
        closeDatabase();
        return OpenResult::Newer;
    }
    // Runs only if the version was read, so `rc` still holds the first error and both steps share
    // the handling below.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        closeDatabase();
        return isCorruption(rc) ? OpenResult::Corrupt : OpenResult::Failed;
    }
    // In WAL mode this level does not sync the disk at each commit: a power cut may lose the
    // latest commits but does not damage the database.
    if (!exec("PRAGMA synchronous=NORMAL", error)) {
        closeDatabase();
        return OpenResult::Failed;
    }
    // Checked before the rows are loaded, so that values from a damaged file do not reach the map.
    if (!integrityOk()) {
        error = "integrity check failed";
        closeDatabase();
        return OpenResult::Corrupt;
    }
    rc = sqlite3_exec(db_,
                      "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, "
                      "value INTEGER NOT NULL) WITHOUT ROWID",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        closeDatabase();
        return isCorruption(rc) ? OpenResult::Corrupt : OpenResult::Failed;
    }
    // A table of another shape is not ours to read: treat the file as unreadable.
    if (!prepareStatements(error) || !loadValues(error)) {
        closeDatabase();
        return OpenResult::Corrupt;
    }
    // Files from before the format was recorded hold the same table: they are format 1.
    if (version < kSchemaVersion) {
        const std::string set = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
        // A failure here is accepted when the database is read-only: the mark cannot be written,
        // but the values are already loaded and usable.
        if (!exec(set.c_str(), error) && sqlite3_db_readonly(db_, "main") != 1) {
            closeDatabase();
            return OpenResult::Failed;
        }
    }
    // Replaces the longer wait set for opening, since a flush may run in the middle of a frame.
    sqlite3_busy_timeout(db_, kBusyMillis);
    return OpenResult::Ok;
}

int Store::readVersion(int& version) {
    sqlite3_stmt* st = nullptr;
    // A database that never had a version set answers 0, which is below kSchemaVersion and gets
    // marked by openDatabase.
    int rc = sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            version = sqlite3_column_int(st, 0);
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(st);
    return rc;
}

// Both statements live as long as the connection. If the second fails, the first stays in upsert_
// for closeDatabase to finalize.
bool Store::prepareStatements(std::string& error) {
    const char* upsert =
        "INSERT INTO kv(key, value) VALUES(?1, ?2) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
    if (sqlite3_prepare_v3(db_, upsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v3(db_, "DELETE FROM kv", -1, SQLITE_PREPARE_PERSISTENT, &clear_,
                           nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

bool Store::loadValues(std::string& error) {
    sqlite3_stmt* all = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM kv", -1, &all, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    values_.clear();
    int rc;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
        // The length is asked for after the text, as it refers to the converted text. Using it
        // keeps a key with a zero byte inside whole.
        const int len = sqlite3_column_bytes(all, 0);
        // Read as 64 bits so that the clamp sees the true number: 2147483648 becomes 2147483647
        // instead of turning negative.
        const sqlite3_int64 v = sqlite3_column_int64(all, 1);
        // Values are 32-bit; a wider number put in by hand is clamped, not wrapped.
        const int clamped = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
        values_[std::string(text ? text : "", static_cast<size_t>(len))] = clamped;
    }
    sqlite3_finalize(all);
    // Anything but SQLITE_DONE means that the rows broke off early. The map is emptied so that a
    // partial load is not taken for the full set.
    if (rc != SQLITE_DONE) {
        error = sqlite3_errstr(rc);
        values_.clear();
        return false;
    }
    return true;
}

// True means that a database file is open, even a read-only or freshly made one. False means that
// values live only in the map for this run. The previous store is flushed and closed first, still
// with its old log and file name.
bool Store::open(const fs::path& file, Log* log) {
    close();
    log_ = log;
    file_ = file;
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    // Asked before opening, because openDatabase creates a missing file and the answer would then
    // be yes each time.
    const bool existed = fs::exists(file, ec);

    std::string error;
    OpenResult r = openDatabase(file.string(), true, error);
    if (r == OpenResult::Ok) {
        opened_ = Opened::File;
        if (sqlite3_db_readonly(db_, "main") == 1) {
            readOnly_ = true;
            say("Store: " + file.string() +
                " is read-only; changes are kept in memory for this run");
        }
        return true;
    }
    // Handled before the corrupt case and without a retry, so a file in a later format is neither
    // moved nor replaced.
    if (r == OpenResult::Newer) {
        say("Store: " + file.string() + " was saved by a newer version of the game (" + error +
            "); it is left as it is and progress is kept in memory for this run");
        opened_ = Opened::Newer;
        return false;
    }

    // Only a file that was there before this call is moved aside.
    if (r == OpenResult::Corrupt && existed) {
        const fs::path aside = asideName(file);
        std::error_code mv;
        if (!aside.empty()) fs::rename(file, aside, mv);
        if (aside.empty() || mv) {
            say("Store: " + file.string() + " is unreadable (" + error +
                ") and could not be moved aside; saved values are kept in memory for this run");
            return false;
        }
        // The journal belongs to the old file; keep it beside it, drop the shared-memory index.
        std::error_code ignore;
        // SQLite finds these two files by the database's name, so left here they would be matched
        // with the new database.
        if (fs::exists(withSuffix(file, "-wal"), ignore))
            fs::rename(withSuffix(file, "-wal"), withSuffix(aside, "-wal"), ignore);
        fs::remove(withSuffix(file, "-shm"), ignore);

        std::string freshError;
        if (openDatabase(file.string(), true, freshError) == OpenResult::Ok) {
            opened_ = Opened::Fresh;
            say("Store: " + file.string() + " is unreadable (" + error + "); moved it to " +
                aside.string() + " and started from the defaults");
            return true;
        }
        say("Store: " + file.string() + " is unreadable (" + error + "); moved it to " +
            aside.string() + ", but a new store could not be made (" + freshError +
            "); saved values are kept in memory for this run");
        return false;
    }
    say("Store: cannot open " + file.string() + " (" + error +
        "); saved values are kept in memory for this run");
    return false;
}

// file_ stays empty and opened_ stays MemoryOnly. If even this database fails, db_ is null and
// flush skips the writing but still reports the keys.
void Store::openInMemory(Log* log) {
    close();
    log_ = log;
    std::string error;
    if (openDatabase(":memory:", true, error) != OpenResult::Ok)
        say("Store: cannot open a memory database (" + error + "); using a plain map");
}

void Store::closeDatabase() {
    // Statements are finalized before their connection is closed. Both calls accept null, so this
    // also works on a half-opened database and when called twice.
    sqlite3_finalize(upsert_);
    sqlite3_finalize(clear_);
    upsert_ = clear_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void Store::close() {
    // An open batch, or changes left by a failed commit, get one last try before the database
    // goes.
    batchDepth_ = 0;
    // Must come before the resets below: it needs the database, the values, the unsaved keys and
    // the file name for its messages. It can still run the write and commit callbacks, also from
    // the destructor.
    flush();
    closeDatabase();
    commits_ = 0;
    attempts_ = 0;
    values_.clear();
    unsavedKeys_.clear();
    unsavedClears_ = false;
    file_.clear();
    writeFailed_ = false;
    failureLogged_ = false;
    readOnly_ = false;
    opened_ = Opened::MemoryOnly;
}

// Sees a value as soon as setInt returns, even inside a batch or after a failed commit.
int Store::getInt(std::string_view key, int def) const {
    const auto it = values_.find(key);
    return it == values_.end() ? def : it->second;
}

bool Store::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Store::notify(std::string_view key, int value) const {
    if (onWrite_) onWrite_(key, value);
}

bool Store::writeRow(std::string_view key, int value, std::string& error) {
    // The key is bound as a parameter, never spliced into SQL text.
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(upsert_, 2, value);
    const int rc = sqlite3_step(upsert_);
    // The statement is reused for the next key, so it is reset whether or not the step worked; the
    // result was saved in `rc` before that.
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (rc == SQLITE_DONE) return true;
    error = sqlite3_errstr(rc);
    return false;
}

void Store::setInt(std::string_view key, int value) {
    writePoint();
    // The map is changed before anything is written. In a batch, setting a key to 5 and then to 7
    // leaves one unsaved entry, and the commit writes and reports just 7.
    values_.insert_or_assign(std::string(key), value);
    // A key already unsaved keeps its place; its value is read at the commit.
    if (std::find(unsavedKeys_.begin(), unsavedKeys_.end(), key) == unsavedKeys_.end())
        unsavedKeys_.emplace_back(key);
    if (!inBatch()) flush();
}

void Store::deleteAll() {
    writePoint();
    values_.clear();
    // Writes waiting from before the deletion are pointless now. Keys set afterwards are noted
    // anew and written after the table is cleared.
    unsavedKeys_.clear();
    unsavedClears_ = true;
    if (!inBatch()) flush();
}

void Store::beginBatch() { ++batchDepth_; }

void Store::endBatch() {
    // Batches nest: after two beginBatch calls the first endBatch only lowers the depth to 1, and
    // the second one writes. An endBatch without a batch does nothing.
    if (batchDepth_ == 0 || --batchDepth_ > 0) return;
    flush();
}

// Writes everything unsaved in one transaction, so the file gets all of it or none. On failure the
// method returns with the unsaved keys and the clear mark untouched, which is what makes the next
// flush a full retry.
void Store::flush() {
    if (unsavedKeys_.empty() && !unsavedClears_) return;
    if (db_) {
        ++attempts_;
        std::string error;
        // IMMEDIATE takes the write lock now, so a database locked by another writer fails here,
        // before any row is touched.
        bool ok = exec("BEGIN IMMEDIATE", error);
        if (ok && unsavedClears_) {
            // The clear comes before the rows; the other way round it would delete the values set
            // after deleteAll.
            ok = sqlite3_step(clear_) == SQLITE_DONE;
            sqlite3_reset(clear_);
            if (!ok) error = sqlite3_errmsg(db_);
        }
        for (const std::string& key : unsavedKeys_) {
            if (!ok) break;
            ok = writeRow(key, getInt(key), error);
        }
        // Asked after the rows and before COMMIT, so a fault reported here takes the same rollback
        // path as a real one.
        if (ok && commitFault_ && commitFault_(attempts_)) {
            ok = false;
            error = "an injected write fault";
        }
        if (ok) ok = exec("COMMIT", error);
        if (!ok) {
            // Nothing of this commit reached the file; its keys wait for the next one.
            if (sqlite3_get_autocommit(db_) == 0) {
                // Autocommit is off only while a transaction is open; if BEGIN failed or SQLite
                // already rolled back, there is nothing to undo. The separate string keeps the
                // first error for the log.
                std::string ignore;
                exec("ROLLBACK", ignore);
            }
            fail(error.empty() ? "the commit failed" : error);
            writePoint();
            return;
        }
        // Must run before the list is emptied below, since the message gives the number of keys
        // written.
        if (writeFailed_) {
            say("Store: writing to " + (file_.empty() ? std::string("memory") : file_.string()) +
                " works again; " + std::to_string(unsavedKeys_.size()) +
                " unsaved values written together");
            writeFailed_ = false;
            failureLogged_ = false;
        }
        committed();
    }
    // The list is moved out before the callbacks run, so a callback that sets a value starts a new
    // list instead of changing the one being walked. The commit callback has already run by then.
    std::vector<std::string> keys = std::move(unsavedKeys_);
    unsavedKeys_.clear();
    unsavedClears_ = false;
    for (const std::string& key : keys) notify(key, getInt(key));
    writePoint();
}

void Store::committed() {
    ++commits_;
    if (onCommit_) onCommit_();
}

void Store::fail(std::string_view what) {
    writeFailed_ = true;
    // One line per run of failures: later ones stay silent until a successful commit clears both
    // flags.
    if (failureLogged_) return;
    failureLogged_ = true;
    say("Store: writing to " + (file_.empty() ? std::string("memory") : file_.string()) +
        " failed (" + std::string(what) +
        "); the values are kept and written with the next change");
}

bool Store::integrityOk() const {
    if (!db_) return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK)
        return false;
    bool ok = false;
    if (sqlite3_step(st) == SQLITE_ROW) {
        // A sound database answers with the single row "ok"; otherwise the rows describe problems,
        // so the first row is enough to decide.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        ok = text && std::string_view(text) == "ok";
    }
    sqlite3_finalize(st);
    return ok;
}

}  // namespace eng
