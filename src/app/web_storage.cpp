#include "app/web_storage.h"

#include <emscripten.h>

namespace {

void (*g_ready)() = nullptr;

// clang-format off
EM_JS(void, mountAndLoad, (const char* dir), {
    var path = UTF8ToString(dir);
    if (!FS.analyzePath(path).exists) FS.mkdir(path);
    FS.mount(IDBFS, {}, path);
    Module.chonkSave = {pending: 0, copies: 0, running: false};
    FS.syncfs(true, function(err) {
        if (err) console.warn("Chonk Run: saved progress could not be read (" + err + "); starting afresh");
        Module._chonk_save_folder_loaded();
    });
});

// pending counts the requests not yet stored; one copy at a time, the next one covering
// every request made while the last ran.
EM_JS(void, copyToIndexedDb, (), {
    var s = Module.chonkSave;
    if (!s) return;
    s.pending++;
    if (s.running) return;
    var run = function() {
        s.running = true;
        var covered = s.pending;
        FS.syncfs(false, function(err) {
            if (err) console.warn("Chonk Run: saved progress could not be stored (" + err + ")");
            s.copies++;
            s.pending -= covered;
            s.running = false;
            if (s.pending > 0) run();
        });
    };
    run();
});
// clang-format on

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void chonk_save_folder_loaded() {
    if (g_ready) g_ready();
}

namespace chonkapp::web {

void loadSaveFolder(void (*ready)()) {
    g_ready = ready;
    mountAndLoad(kSaveDir);
}

void syncSaveFolder() { copyToIndexedDb(); }

}  // namespace chonkapp::web
