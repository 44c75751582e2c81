// Whole-file replacement: a temporary file that exists only while it is written, checked before
// it is renamed over the target. See files.h.
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace files {

void keep_standard_descriptors_open() {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free descriptor: this one.
        int got = open("/dev/null", O_RDWR);
        if (got == fd) continue;
        if (got >= 0) close(got);
        static const char message[] = "cannot open /dev/null for a closed standard descriptor\n";
        if (write(STDERR_FILENO, message, sizeof message - 1) < 0) {
            // Nowhere left to say it.
        }
        _exit(127);
    }
}

const char *error_text(int error) {
#ifdef __GLIBC__
    const char *text = strerrordesc_np(error);
    return text ? text : "Unknown error";
#else
    return std::strerror(error);
#endif
}

namespace {

// The suffix of a temporary name: '.' and six letters or digits.
constexpr size_t TEMP_SUFFIX = 7;

bool copy(char *out, size_t size, const char *s, size_t n) {
    if (n >= size) return false;
    std::memcpy(out, s, n);
    out[n] = 0;
    return true;
}

// Writes n bytes whatever write does with them; false with errno set on failure.
bool write_all(int fd, const void *data, size_t n) {
    const uint8_t *p = static_cast<const uint8_t *>(data);
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return false;
        if (w == 0) {
            errno = EIO;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Why an existing path may not be replaced by a regular file, or nullptr when it may. A
// symlink counts as what it names (the link itself is replaced); a broken one as nothing.
const char *not_replaceable(const char *path, const struct stat &own) {
    struct stat st = own;
    if (S_ISLNK(own.st_mode)) {
        // /dev/stdout and its like: the link names a descriptor of whichever process looks,
        // and replacing it would only break the link for everyone else.
        char to[6];
        ssize_t n = readlink(path, to, sizeof to);
        if (n == 6 && std::memcmp(to, "/proc/", 6) == 0)
            return "it names a process's open file, not a file";
        if (stat(path, &st) != 0) return nullptr;
    }
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    return nullptr;
}

}  // namespace

bool Target::prepare(const char *path, std::string *reason) {
    size_t length = std::strlen(path);
    if (!copy(path_, sizeof path_, path, length)) {
        *reason = error_text(ENAMETOOLONG);
        return false;
    }
    // The folder and the name in it.
    const char *slash = std::strrchr(path, '/');
    const char *name = slash ? slash + 1 : path;
    size_t folder_length = slash ? size_t(slash - path) : 0;
    if (slash && folder_length == 0) folder_length = 1;  // "/name"
    if (slash ? !copy(folder_, sizeof folder_, path, folder_length)
              : !copy(folder_, sizeof folder_, ".", 1)) {
        *reason = error_text(ENAMETOOLONG);
        return false;
    }

    struct stat own {};
    bool exists = lstat(path, &own) == 0;
    if (!exists && errno != ENOENT) {
        *reason = error_text(errno);
        return false;
    }
    if (exists) {
        if (const char *why = not_replaceable(path, own)) {
            *reason = why;
            return false;
        }
    }
    if (*name == 0) {  // "folder/"
        *reason = "it is a folder";
        return false;
    }

    struct stat folder {};
    if (stat(folder_, &folder) != 0) {
        *reason = error_text(errno);
        return false;
    }
    if (!S_ISDIR(folder.st_mode)) {
        *reason = error_text(ENOTDIR);
        return false;
    }
    if (faccessat(AT_FDCWD, folder_, W_OK | X_OK, AT_EACCESS) != 0) {
        *reason = error_text(errno);
        return false;
    }
    // In a sticky folder only the file's owner, the folder's owner or root may replace it.
    uid_t me = geteuid();
    if (exists && (folder.st_mode & S_ISVTX) && own.st_uid != me && folder.st_uid != me &&
        me != 0) {
        *reason =
            "it belongs to another user, in a folder where only a file's owner may replace it";
        return false;
    }

    // The temporary name: the target's name shortened until name and suffix fit the folder's
    // limit, cut before a UTF-8 continuation byte so the name stays readable.
    long limit = pathconf(folder_, _PC_NAME_MAX);
    if (limit <= 0) limit = NAME_MAX;
    size_t name_length = std::strlen(name);
    size_t keep = name_length;
    if (keep + TEMP_SUFFIX > size_t(limit)) {
        keep = size_t(limit) > TEMP_SUFFIX ? size_t(limit) - TEMP_SUFFIX : 0;
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) keep--;
    }
    size_t start = size_t(name - path);
    if (start + keep + TEMP_SUFFIX >= sizeof temp_) {
        *reason = error_text(ENAMETOOLONG);
        return false;
    }
    std::memcpy(temp_, path, start + keep);
    temp_[start + keep] = '.';
    temp_length_ = start + keep + 1;
    temp_[temp_length_] = 0;

    // A trial: the folder takes a new file (a read-only file system, a full inode table and the
    // like show here), which goes again at once.
    char trial[sizeof temp_];
    int fd, error;
    if (!make_temp(trial, &fd, &error)) {
        *reason = error_text(error);
        return false;
    }
    close(fd);
    unlink(trial);
    return true;
}

bool Target::make_temp(char *name, int *fd, int *error) const {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::memcpy(name, temp_, temp_length_);
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t x = uint64_t(now.tv_nsec) * 0x9E3779B97F4A7C15ull ^ uint64_t(getpid()) << 20 ^
                 uint64_t(now.tv_sec);
    for (int attempt = 0; attempt < 100; attempt++) {
        for (size_t i = 0; i < TEMP_SUFFIX - 1; i++) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            name[temp_length_ + i] = letters[(x >> 33) % (sizeof letters - 1)];
        }
        name[temp_length_ + TEMP_SUFFIX - 1] = 0;
        // The mode is the umask's choice, as for any file a program makes.
        *fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (*fd >= 0) return true;
        if (errno != EEXIST) break;
    }
    *error = errno;
    return false;
}

bool Target::replace(const Piece *pieces, size_t count, uint8_t *check, size_t check_size,
                     bool (*valid)(const uint8_t *, size_t), Failure *failure) const {
    return put(pieces, count, check, check_size, valid, true, failure);
}

bool Target::create(const Piece *pieces, size_t count, uint8_t *check, size_t check_size,
                    bool (*valid)(const uint8_t *, size_t), Failure *failure) const {
    return put(pieces, count, check, check_size, valid, false, failure);
}

bool Target::put(const Piece *pieces, size_t count, uint8_t *check, size_t check_size,
                 bool (*valid)(const uint8_t *, size_t), bool replacing, Failure *failure) const {
    size_t total = 0;
    for (size_t i = 0; i < count; i++) total += pieces[i].size;
    if (check_size <= total) {  // a byte more shows a file longer than what was written
        *failure = Failure{"no room to read it back", 0};
        return false;
    }
    // The target may have changed since prepare.
    struct stat own {};
    if (lstat(path_, &own) == 0) {
        if (const char *why = not_replaceable(path_, own)) {
            *failure = Failure{why, 0};
            return false;
        }
    }
    char temp[sizeof temp_];
    int fd, error = 0;
    if (!make_temp(temp, &fd, &error)) {
        *failure = Failure{"creating a temporary file", error};
        return false;
    }
    auto fail = [&](const char *stage, int e) {
        close(fd);
        unlink(temp);
        *failure = Failure{stage, e};
        return false;
    };
    for (size_t i = 0; i < count; i++)
        if (!write_all(fd, pieces[i].data, pieces[i].size)) return fail("writing", errno);
    if (fsync(fd) != 0) return fail("writing", errno);

    // Read back through a descriptor of its own: what is on the disk, whatever the offset of
    // the one written through.
    int in = open(temp, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return fail("reading it back", errno);
    size_t got = 0;
    while (got < check_size) {
        ssize_t n = pread(in, check + got, check_size - got, off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            close(in);
            return fail("reading it back", e);
        }
        if (n == 0) break;
        got += size_t(n);
    }
    close(in);
    bool same = got == total;
    for (size_t i = 0, at = 0; same && i < count; at += pieces[i].size, i++)
        same = std::memcmp(check + at, pieces[i].data, pieces[i].size) == 0;
    if (!same || (valid && !valid(check, got)))
        return fail("what was written does not read back whole", 0);

    if (replacing) {
        if (rename(temp, path_) != 0) return fail("renaming", errno);
    } else {
        if (link(temp, path_) != 0) return fail(errno == EEXIST ? "" : "linking", errno);
        unlink(temp);
    }
    close(fd);
    // The rename itself made durable; a folder that cannot be synced changes nothing above.
    int dir = open(folder_, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

std::string describe(const Failure &failure) {
    if (failure.error == 0) return failure.stage;
    if (*failure.stage == 0) return error_text(failure.error);
    return std::string(failure.stage) + ": " + error_text(failure.error);
}

static bool write_whole(const char *path, const void *data, size_t size,
                        bool (*valid)(const uint8_t *, size_t), bool replacing,
                        std::string *error) {
    static Target target;  // large; one writer at a time on the main thread
    if (!target.prepare(path, error)) return false;
    std::vector<uint8_t> check(size + 1);
    Piece piece{data, size};
    Failure failure;
    bool ok = replacing ? target.replace(&piece, 1, check.data(), check.size(), valid, &failure)
                        : target.create(&piece, 1, check.data(), check.size(), valid, &failure);
    if (!ok) *error = describe(failure);
    return ok;
}

bool write_file(const char *path, const void *data, size_t size,
                bool (*valid)(const uint8_t *, size_t), std::string *error) {
    return write_whole(path, data, size, valid, true, error);
}

bool write_new_file(const char *path, const void *data, size_t size,
                    bool (*valid)(const uint8_t *, size_t), std::string *error) {
    return write_whole(path, data, size, valid, false, error);
}

}  // namespace files
