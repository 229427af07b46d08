#include "app/web_storage.h"

#include <emscripten.h>

namespace {

void (*g_ready)() = nullptr;

// clang-format off
// Module.chonkSave: the save's state on the page, and its IndexedDB reads and writes. Every
// call into storage is guarded: a browser may refuse it by throwing (a sandboxed frame, blocked
// site data), by an error event (private modes) or by aborting a write (a full quota).
EM_JS(void, openAndLoad, (const char* dir, const char* name), {
    var folder = UTF8ToString(dir);
    var key = UTF8ToString(name);
    if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
    var s = Module.chonkSave = {db: null, file: folder + "/" + key, key: key, pending: 0, stored: 0,
                                writer: false, failed: ""};
    var started = false;
    var start = function() {
        if (started) return;
        started = true;
        Module._chonk_save_folder_loaded();
    };
    // The first failure is said once; the game goes on in memory, nothing more is written.
    s.fail = function(why) {
        s.db = null;
        if (!s.failed) {
            s.failed = String(why || "unknown error");
            console.log("Chonk Run: progress will not be kept (" + s.failed + ")");
            try { if (Module.onStorageFailed) Module.onStorageFailed(s.failed); } catch (e) {}
        }
        start();
    };
    // One read-write transaction per copy: IndexedDB runs them in the order made, so the last
    // commit's file is the one kept. "strict" asks the browser to flush it to disk. False when
    // nothing was sent (not the writer, no storage).
    s.put = function() {
        if (!s.writer || !s.db || !FS.analyzePath(s.file).exists) return false;
        try {
            var tx = s.db.transaction("files", "readwrite", {durability: "strict"});
            tx.objectStore("files").put(FS.readFile(s.file), s.key);
            s.pending++;
            tx.oncomplete = function() { s.pending--; s.stored++; };
            tx.onabort = function() { s.pending--; s.fail(tx.error || "a write was refused"); };
            if (tx.commit) tx.commit();
            return true;
        } catch (e) {
            s.fail(e);
            return false;
        }
    };
    var load = function() {
        s.writer = true;
        try {
            var idb = self.indexedDB;  // reading it throws where storage is blocked
            if (!idb) { s.fail("this browser has no IndexedDB"); return; }
            var open = idb.open("chonkrun", 1);
            open.onupgradeneeded = function() { open.result.createObjectStore("files"); };
            open.onerror = function(e) { e.preventDefault(); s.fail(open.error); };
            open.onsuccess = function() {
                try {
                    var db = open.result;
                    db.onversionchange = function() { db.close(); s.db = null; };
                    db.onclose = function() { s.fail("the browser closed the storage"); };
                    // The save is read, and written back, in one transaction: storage that reads
                    // but refuses writes (a full quota, some private modes) shows before the game
                    // starts rather than at its first save.
                    var tx = db.transaction("files", "readwrite");
                    var files = tx.objectStore("files");
                    var get = files.get(key);
                    get.onsuccess = function() {
                        if (get.result) {
                            FS.writeFile(s.file, new Uint8Array(get.result));
                            files.put(get.result, key);
                        } else {
                            files.put(new Uint8Array(4096), "write-check");
                        }
                    };
                    tx.oncomplete = function() { s.db = db; start(); };
                    tx.onabort = function(e) {
                        e.preventDefault();
                        s.fail(tx.error || "the storage refuses writes");
                    };
                } catch (e) {
                    s.fail(e);
                }
            };
        } catch (e) {
            s.fail(e);
        }
    };
    try {
        if (Module.chonkClaimSave) Module.chonkClaimSave(load); else load();
    } catch (e) {
        load();
    }
});

EM_JS(void, putSaveFile, (), {
    if (Module.chonkSave) Module.chonkSave.put();
});
// clang-format on

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void chonk_save_folder_loaded() {
    if (g_ready) g_ready();
}

namespace chonkapp::web {

void loadSaveFolder(void (*ready)()) {
    // Set before openAndLoad: without IndexedDB the script calls back before openAndLoad returns,
    // and a pointer set later would miss that call.
    g_ready = ready;
    openAndLoad(kSaveDir, kSaveFile);
}

void storeSaveFile() { putSaveFile(); }

}  // namespace chonkapp::web
