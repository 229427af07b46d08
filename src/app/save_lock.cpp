#include "app/save_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace chonkapp {

SaveFolderLock::~SaveFolderLock() { release(); }

bool SaveFolderLock::acquire(const std::filesystem::path& folder, std::string& error) {
    release();
    inUse_ = false;
    const std::filesystem::path file = folder / kFileName;
    // O_CLOEXEC: a program the game starts (the browser for a web link) must not inherit it.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot make the lock file " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int e = errno;
        ::close(fd);
        inUse_ = e == EWOULDBLOCK;
        if (inUse_)
            error = "another copy of Chonk Run is already running on the save folder " +
                    folder.string();
        else
            error = "cannot lock the save folder " + folder.string() + ": " + std::strerror(e);
        return false;
    }
    fd_ = fd;
    return true;
}

void SaveFolderLock::release() {
    if (fd_ < 0) return;
    ::close(fd_);  // closing the only descriptor drops the lock
    fd_ = -1;
}

}  // namespace chonkapp
