// The slot on disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files.h"
#include "slot_format.h"
#include "slot_store.h"

namespace slot {

// An empty result has a meaning in FileStore: with an empty path, write fails with a message and
// read reports the slot as missing.
std::string default_path() {
    const char *state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/coopwell/quicksave.slot";
    const char *home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/state/coopwell/quicksave.slot";
    return "";
}

namespace {

// mkdir -p of the folder that holds `path`, private to the player as state should be.
bool make_folders(const std::string &path, std::string *error) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return true;
    const std::string folder = path.substr(0, slash);
    // Stops at each '/' and at the end, so "/a/b" makes "/a" and then "/a/b". Starting at 1 skips
    // the root.
    for (size_t i = 1; i <= folder.size(); i++) {
        if (i < folder.size() && folder[i] != '/') continue;
        const std::string part = folder.substr(0, i);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = "cannot make " + part + ": " + std::strerror(errno);
            return false;
        }
    }
    // EEXIST above is also what a plain file of that name gives, so the last part is checked to be
    // a folder.
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = folder + " is not a folder";
        return false;
    }
    return true;
}

}  // namespace

bool FileStore::write(const std::vector<uint8_t> &bytes, std::string *error) {
    if (path_.empty()) {
        *error = "no folder for it (neither XDG_STATE_HOME nor HOME is set)";
        return false;
    }
    if (!make_folders(path_, error)) return false;
    return files::write_file(path_.c_str(), bytes.data(), bytes.size(), valid, error);
}

// On false, either *missing is true and *error is untouched, or *error has the reason. *bytes may
// hold part of a file after a failure, so use it only on true. The content is not checked here.
bool FileStore::read(std::vector<uint8_t> *bytes, bool *missing, std::string *error) {
    *missing = false;
    if (path_.empty()) {
        *missing = true;
        return false;
    }
    // Not blocking: a FIFO in the slot's place must not hang the game.
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) {
            *missing = true;
        } else {
            *error = std::strerror(errno);
        }
        return false;
    }
    struct stat st {};
    // Asks about the open descriptor, not the path, so the file tested is the file read. `st`
    // starts zeroed, so a failed fstat falls to the second message.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        *error = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
        return false;
    }
    // Grown as bytes arrive, never from a size the file claims, and never past a slot's largest.
    bytes->clear();
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved because close may change errno.
            const int e = errno;
            close(fd);
            *error = std::strerror(e);
            return false;
        }
        if (n == 0) break;
        bytes->insert(bytes->end(), chunk, chunk + n);
        // Checked after each chunk, so memory goes past the limit by one chunk at most.
        if (bytes->size() > MAX_FILE_SIZE) {
            close(fd);
            *error = "too large for a quicksave";
            return false;
        }
    }
    close(fd);
    return true;
}

}  // namespace slot
