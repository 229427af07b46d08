// Saved progress in the browser. The save folder is a folder of Emscripten's file system kept
// in the browser's IndexedDB (IDBFS): the store's SQLite file lives there like on a desktop,
// and after every commit the folder is copied to IndexedDB, where it outlives the tab.
#pragma once

namespace chonkapp::web {

inline constexpr const char* kSaveDir = "/save";

// Mounts the save folder and fills it from IndexedDB, then calls `ready` (from the browser's
// event loop). Storage that cannot be read (private mode, quota) starts an empty folder: the
// game plays on and saves what it can.
void loadSaveFolder(void (*ready)());

// Starts copying the save folder to IndexedDB. A request while a copy runs is queued, so the
// last commit always reaches the browser's storage; many requests during one copy make one
// more copy. The page's Module.chonkSave.pending is 0 once everything requested is stored.
void syncSaveFolder();

}  // namespace chonkapp::web
