// Files the game writes, written so that nothing is lost and nothing is clobbered.
//
// A file is only ever replaced whole: the new contents go into a temporary file beside it
// (created only for the moment of writing, so a killed process leaves none behind), are
// fsynced, read back and checked, and only then renamed over the target. What can be checked
// before anything is written is checked when the writer is set up, so that a target that could
// never be replaced is reported at once instead of at the first save: it must be a regular file
// (or absent, or a symlink to a regular file, and then the link is what is replaced), its folder
// writable, and in a sticky folder (such as /tmp) the file ours.
//
// Used by recordings (replay/) and by coopwell-replay make; meant for every file the game
// writes.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

namespace files {

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed, so that no file the program
// opens later becomes its standard input, output or error (and receives what is printed).
// Called first thing in every program's main. A process that cannot even open /dev/null ends
// here with status 127.
void keep_standard_descriptors_open();

// The text of an errno value, untranslated and async-signal-safe (strerror may be neither).
const char *error_text(int error);

// One piece of the bytes to write.
struct Piece {
    const void *data;
    size_t size;
};

// Why a write failed.
struct Failure {
    const char *stage = "";  // "creating a temporary file", "writing", "renaming", ...; or the
                             // whole reason when error is 0
    int error = 0;           // errno, or 0
};

// A file that is replaced whole. Holds no heap memory: set up on the main thread with prepare,
// replace may then be called from a signal handler.
class Target {
public:
    // Remembers `path` and checks now that it can be replaced later. On failure returns false
    // with the reason in *reason ("it is a folder", "it is not a regular file", "Permission
    // denied", ...); the name alone too long is "File name too long".
    bool prepare(const char *path, std::string *reason);

    // Writes the pieces into a new temporary file beside the target, fsyncs it, reads it back
    // into `check` (at least one byte more than the pieces hold), and renames it over the target
    // only if it holds exactly the pieces and `valid` (when given) accepts it. On failure the
    // temporary file is gone, the target untouched, and *failure says why. Async-signal-safe
    // (only open, write, fsync, pread, fstat, rename, unlink, close and clock_gettime), as long
    // as `valid` is.
    bool replace(const Piece *pieces, size_t count, uint8_t *check, size_t check_size,
                 bool (*valid)(const uint8_t *data, size_t size), Failure *failure) const;

    // As replace, but only where nothing has the target's name yet (a screenshot never takes
    // the place of another): the checked file is linked to the name, which fails with EEXIST
    // when it is taken, and the temporary name removed.
    bool create(const Piece *pieces, size_t count, uint8_t *check, size_t check_size,
                bool (*valid)(const uint8_t *data, size_t size), Failure *failure) const;

    const char *path() const { return path_; }

private:
    bool make_temp(char *name, int *fd, int *error) const;
    bool put(const Piece *pieces, size_t count, uint8_t *check, size_t check_size,
             bool (*valid)(const uint8_t *, size_t), bool replacing, Failure *failure) const;

    char path_[PATH_MAX] = {};
    char folder_[PATH_MAX] = {};  // the folder, for its fsync after the rename
    char temp_[PATH_MAX] = {};    // the temporary name's start: the folder and the target's name,
                                  // shortened where the name is long, then '.'
    size_t temp_length_ = 0;
};

// A message for a failure: "writing: No space left on device", the stage alone when there is no
// errno, the errno's text alone when there is no stage.
std::string describe(const Failure &failure);

// Prepare and replace in one go, for a program writing a file from its main thread (settings,
// scores, coopwell-replay make). On failure *error is the reason, without the file name.
bool write_file(const char *path, const void *data, size_t size,
                bool (*valid)(const uint8_t *data, size_t size), std::string *error);
// The same through create: an existing file of that name is never touched ("File exists").
bool write_new_file(const char *path, const void *data, size_t size,
                    bool (*valid)(const uint8_t *data, size_t size), std::string *error);

}  // namespace files
