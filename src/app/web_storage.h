// Saved progress in the browser. The store's SQLite file lives in the save folder of
// Emscripten's in-memory file system, like on a desktop; the browser's IndexedDB keeps a copy of
// it, read back into the folder before the game starts. After every commit of the store the
// whole file is put into IndexedDB in one transaction, committed at once: the request is on its
// way to the browser before the game's frame goes on, so a tab killed right after a commit still
// finds it on the next visit. (The file is a few pages; a commit happens at a level's end and
// at a pay-out, not every frame.)
//
// One tab writes: the page (web/index.html, Module.chonkClaimSave) lets the folder load only in
// the tab that holds the save's lock, and a tab that gives the lock up stops writing
// (Module.chonkSave.writer). Storage that cannot be used (no IndexedDB, a security error, a
// full quota), at the start or at any write, is said once on the page (Module.onStorageFailed)
// and the game plays on, its progress kept for the visit only; no storage error goes uncaught.
#pragma once

namespace chonkapp::web {

inline constexpr const char* kSaveDir = "/save";
inline constexpr const char* kSaveFile = "save.db";  // the name LocalServices gives the store

// Waits for this tab to be the save's one writer, makes the save folder and fills it from
// IndexedDB, then calls `ready` (from the browser's event loop). Storage that cannot be read or
// written starts from what could be read (or an empty folder): the game plays on.
void loadSaveFolder(void (*ready)());

// Puts the store's file into IndexedDB now, when this tab is the writer. The page's
// Module.chonkSave.pending counts the copies not yet confirmed, .stored those that are.
void storeSaveFile();

}  // namespace chonkapp::web
