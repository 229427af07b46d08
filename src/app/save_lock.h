// One running copy of the game per save folder.
//
// Two copies on one folder would each keep their own idea of the saved coins and overwrite the
// other's. The first copy holds an advisory lock on "chonkrun.lock" in the folder (flock); a
// second copy cannot take it and is told which folder is in use. The kernel drops the lock when
// the holder's file is closed or the process ends in any way, a crash included, so a folder is
// never left locked. The lock file itself stays behind, empty; it means nothing on its own.
#pragma once

#include <filesystem>
#include <string>

namespace chonkapp {

class SaveFolderLock {
  public:
    static constexpr const char* kFileName = "chonkrun.lock";

    SaveFolderLock() = default;
    ~SaveFolderLock();
    SaveFolderLock(const SaveFolderLock&) = delete;
    SaveFolderLock& operator=(const SaveFolderLock&) = delete;

    // Takes the folder's lock without waiting. False with a message for the player when another
    // copy holds it or the lock file cannot be made.
    bool acquire(const std::filesystem::path& folder, std::string& error);
    bool held() const { return fd_ >= 0; }
    // After a failed acquire: true when another copy holds the lock, false when the lock file
    // could not be made or locked (a folder the game cannot write).
    bool inUse() const { return inUse_; }
    void release();

  private:
    int fd_ = -1;
    bool inUse_ = false;
};

}  // namespace chonkapp
