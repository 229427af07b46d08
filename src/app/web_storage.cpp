/*
 * Moves one save file between Emscripten's in-memory file system and IndexedDB. Loading runs
 * through browser callbacks that end in the exported C function, which calls the stored ready
 * pointer; storing reads the file back and puts it under the same key. Both directions share
 * Module.chonkSave, so a store request made before the database has opened returns without copying
 * anything.
 */
#include "app/web_storage.h"

#include <emscripten.h>

namespace {

void (*g_ready)() = nullptr;

// clang-format off
EM_JS(void, openAndLoad, (const char* dir, const char* name), {
    var folder = UTF8ToString(dir);
    var key = UTF8ToString(name);
    if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
    var s = Module.chonkSave = {db: null, file: folder + "/" + key, key: key, pending: 0, stored: 0};
    var done = function(why) {
        if (why) console.log("Chonk Run: progress is kept for this visit only (" + why + ")");
        Module._chonk_save_folder_loaded();
    };
    if (!self.indexedDB) { done("this browser has no IndexedDB"); return; }
    var open = indexedDB.open("chonkrun", 1);
    open.onupgradeneeded = function() { open.result.createObjectStore("files"); };
    open.onerror = function() { done(open.error); };
    open.onsuccess = function() {
        s.db = open.result;
        var get = s.db.transaction("files").objectStore("files").get(key);
        get.onsuccess = function() {
            // A key that was never stored still succeeds, with an undefined result, so a first
            // visit writes no file here.
            if (get.result) FS.writeFile(s.file, get.result);
            done();
        };
        get.onerror = function() { done(get.error); };
    };
});

// One read-write transaction per copy: IndexedDB runs them in the order made, so the last
// commit's file is the one kept. "strict" asks the browser to flush it to disk.
EM_JS(void, putSaveFile, (), {
    var s = Module.chonkSave;
    if (!s || !s.db || !FS.analyzePath(s.file).exists) return;
    var tx = s.db.transaction("files", "readwrite", {durability: "strict"});
    tx.objectStore("files").put(FS.readFile(s.file), s.key);
    s.pending++;
    tx.oncomplete = function() { s.pending--; s.stored++; };
    tx.onabort = function() {
        s.pending--;
        console.log("Chonk Run: progress could not be stored (" + tx.error + ")");
    };
    if (tx.commit) tx.commit();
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
