// Whole-file replacement (files/): which targets are refused at once and why, what a write
// leaves behind when it succeeds and when it fails, the temporary name of a long target, and the
// standard descriptors of a process started with them closed.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "files.h"

namespace {

// Each object owns a fresh directory under /tmp and removes it with all its contents when
// destroyed, even after a failed ASSERT returns early from a test. Pass it by reference: the
// destructor of a copy would delete the directory while the original is still in use.
class Folder {
public:
    Folder() {
        // mkdtemp writes the chosen name over the six X's, so this has to be a writable array, not
        // a pointer to a literal.
        char name[] = "/tmp/coopwell-files-test.XXXXXX";
        path_ = mkdtemp(name);
    }
    ~Folder() { [[maybe_unused]] int ignored = std::system(("rm -rf '" + path_ + "'").c_str()); }
    // Only joins the text and creates nothing; the name may itself hold a slash, as in "no/such".
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }
    const std::string &path() const { return path_; }
    // Everything in the folder, but the names given.
    std::vector<std::string> names() const {
        // The order is whatever readdir gives, so compare the whole list only when at most one
        // name is expected.
        std::vector<std::string> out;
        DIR *d = opendir(path_.c_str());
        while (dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                out.push_back(e->d_name);
        closedir(d);
        return out;
    }

private:
    std::string path_;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string contents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const std::string &path, const std::string &text) {
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the caller goes on.
    std::ofstream(path, std::ios::binary) << text;
}

bool write(const std::string &path, const std::string &text, std::string *error,
           bool (*valid)(const uint8_t *, size_t) = nullptr) {
    return files::write_file(path.c_str(), text.data(), text.size(), valid, error);
}

// What is at the target's place before the write, and what the write must say.
struct TargetCase {
    const char *name;
    // Runs inside the test body, once the folder exists, and may fill that folder before it
    // returns the path.
    std::function<std::string(const Folder &)> make;  // returns the target's path
    // Compared with the whole error text, so a reworded message in files/ has to be changed here
    // too.
    const char *refusal;                              // nullptr: written
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as
// TargetCase.
void PrintTo(const TargetCase &c, std::ostream *os) {
    *os << c.name;
}

// The names become the last part of the test names, so they must be unique and made of letters,
// digits and underscores. The 255 and 256 character cases sit on either side of the limit for one
// file name.
const TargetCase target_cases[] = {
    {"absent", [](const Folder &f) { return f / "new"; }, nullptr},
    {"regular_file",
     [](const Folder &f) {
         put(f / "old", "old contents");
         return f / "old";
     },
     nullptr},
    {"symlink_to_a_regular_file",
     [](const Folder &f) {
         put(f / "named", "named contents");
         [[maybe_unused]] int r = symlink((f / "named").c_str(), (f / "link").c_str());
         return f / "link";
     },
     nullptr},
    {"broken_symlink",
     [](const Folder &f) {
         // "nowhere" is never created. If the write followed the link, that name would turn up in
         // the folder and fail the leftover check.
         [[maybe_unused]] int r = symlink((f / "nowhere").c_str(), (f / "link").c_str());
         return f / "link";
     },
     nullptr},
    {"name_of_255_characters", [](const Folder &f) { return f / std::string(255, 'n'); }, nullptr},
    {"folder",
     [](const Folder &f) {
         mkdir((f / "sub").c_str(), 0755);
         return f / "sub";
     },
     "it is a folder"},
    {"symlink_to_a_folder",
     [](const Folder &f) {
         mkdir((f / "sub").c_str(), 0755);
         [[maybe_unused]] int r = symlink((f / "sub").c_str(), (f / "link").c_str());
         return f / "link";
     },
     "it is a folder"},
    {"fifo",
     [](const Folder &f) {
         // Opening a FIFO for writing waits for a reader, so a target opened before its type is
         // checked could hang this case instead of failing it.
         mkfifo((f / "fifo").c_str(), 0644);
         return f / "fifo";
     },
     "it is not a regular file"},
    {"name_of_256_characters", [](const Folder &f) { return f / std::string(256, 'n'); },
     "File name too long"},
    {"missing_folder", [](const Folder &f) { return f / "no/such"; }, "No such file or directory"},
    {"file_as_folder",
     [](const Folder &f) {
         put(f / "plain", "x");
         return f / "plain/inside";
     },
     "Not a directory"},
};

class TargetTest : public testing::TestWithParam<TargetCase> {};

TEST_P(TargetTest, WrittenWholeOrRefusedUntouched) {
    const TargetCase &c = GetParam();
    Folder folder;
    std::string path = c.make(folder);
    std::vector<std::string> before = folder.names();
    struct stat old_link {};
    // lstat describes a link itself, not what it points to. The result is ignored because some
    // targets do not exist; old_link then stays zeroed, and the inode comparison below sees 0 on
    // both sides.
    lstat(path.c_str(), &old_link);
    // Only the case with a link to a regular file creates "named"; in the others both reads give
    // an empty string.
    std::string named_before = contents(folder / "named");

    std::string error;
    bool ok = write(path, "new contents", &error);
    if (c.refusal) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, c.refusal);
        struct stat now {};
        lstat(path.c_str(), &now);
        EXPECT_EQ(now.st_ino, old_link.st_ino) << "the target was replaced";
    } else {
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(contents(path), "new contents");
        struct stat now {};
        ASSERT_EQ(lstat(path.c_str(), &now), 0);
        EXPECT_TRUE(S_ISREG(now.st_mode)) << "a link is replaced by the file";
        EXPECT_EQ(contents(folder / "named"), named_before) << "the file a link named changed";
    }
    // Nothing left beside it: the same names as before, plus the new file.
    std::vector<std::string> after = folder.names();
    for (const std::string &name : after) {
        // Admits the target itself, which was not in the earlier list if the write created it.
        bool known = path == folder / name;
        for (const std::string &b : before) known = known || b == name;
        EXPECT_TRUE(known) << "left behind: " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, TargetTest, testing::ValuesIn(target_cases),
                         [](const testing::TestParamInfo<TargetCase> &i) { return i.param.name; });

TEST(Files, DeviceNodeIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "mknod needs root";
    Folder folder;
    std::string node = folder / "null";
    ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    std::string error;
    EXPECT_FALSE(write(node, "x", &error));
    EXPECT_EQ(error, "it is not a regular file");
    struct stat st {};
    ASSERT_EQ(lstat(node.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// /dev/stdout is such a link: a rename would replace the link, not write to the file it shows.
TEST(Files, LinkToAProcessDescriptorIsRefused) {
    Folder folder;
    put(folder / "real", "kept");
    // Must stay open until the checks are done: the /proc/self/fd entry that the link names exists
    // only as long as the descriptor does.
    int fd = open((folder / "real").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string link = folder / "stdout";
    ASSERT_EQ(symlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link.c_str()), 0);
    std::string error;
    EXPECT_FALSE(write(link, "new", &error));
    EXPECT_EQ(error, "it names a process's open file, not a file");
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(contents(folder / "real"), "kept");
    close(fd);
}

// What the read-back check sees, and the temporary file's name at that moment.
std::string seen_folder;
// Shared through globals because the check is a plain function pointer and cannot capture. A test
// sets seen_folder to an existing folder before it writes; each check then replaces this list.
std::vector<std::string> names_while_checking;
// Returning false makes the write fail at a point where the temporary file already exists, so the
// caller can test the cleanup.
bool reject_and_look(const uint8_t *, size_t) {
    DIR *d = opendir(seen_folder.c_str());
    names_while_checking.clear();
    while (dirent *e = readdir(d)) names_while_checking.push_back(e->d_name);
    closedir(d);
    return false;
}
bool accept_and_look(const uint8_t *data, size_t size) {
    reject_and_look(data, size);
    return true;
}

TEST(Files, RejectedByTheCheckLeavesTheOldFile) {
    Folder folder;
    put(folder / "kept", "old contents");
    seen_folder = folder.path();
    std::string error;
    EXPECT_FALSE(write(folder / "kept", "new contents", &error, reject_and_look));
    EXPECT_EQ(error, "what was written does not read back whole");
    EXPECT_EQ(contents(folder / "kept"), "old contents");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"kept"});
}

TEST(Files, LongNameGetsAShortenedTemporaryName) {
    Folder folder;
    seen_folder = folder.path();
    // Already the longest name allowed, so a temporary name made by adding a suffix would not fit.
    std::string name(255, 'n');
    std::string error;
    ASSERT_TRUE(write(folder / name, "contents", &error, accept_and_look)) << error;
    std::string temp;
    for (const std::string &n : names_while_checking)
        if (n != "." && n != ".." && n != name) temp = n;
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.size(), 255u);
    // 248 characters of the name, a dot and 6 more make 255.
    EXPECT_EQ(temp.substr(0, 248), name.substr(0, 248));
    EXPECT_EQ(temp[248], '.');
}

TEST(Files, TooSmallCheckBufferFails) {
    Folder folder;
    put(folder / "kept", "old");
    files::Target target;
    std::string reason;
    ASSERT_TRUE(target.prepare((folder / "kept").c_str(), &reason)) << reason;
    const char text[] = "twelve bytes";
    // 12 leaves out the terminating zero of the 13-byte array.
    files::Piece piece{text, 12};
    uint8_t check[12];  // no room for the byte that shows the file is no longer
    files::Failure failure;
    EXPECT_FALSE(target.replace(&piece, 1, check, sizeof check, nullptr, &failure));
    EXPECT_EQ(files::describe(failure), "no room to read it back");
    EXPECT_EQ(contents(folder / "kept"), "old");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"kept"});
}

TEST(Files, TargetThatBecameAFolderIsNotReplaced) {
    Folder folder;
    files::Target target;
    std::string reason;
    // Succeeds because nothing is there yet; the folder made next can only be noticed by replace.
    ASSERT_TRUE(target.prepare((folder / "later").c_str(), &reason)) << reason;
    mkdir((folder / "later").c_str(), 0755);
    files::Piece piece{"x", 1};
    // One byte of content and one to spare, so the buffer size cannot be the reason for the
    // failure.
    uint8_t check[2];
    files::Failure failure;
    EXPECT_FALSE(target.replace(&piece, 1, check, sizeof check, nullptr, &failure));
    EXPECT_EQ(files::describe(failure), "it is a folder");
}

// A child started with descriptors closed: after the call each is /dev/null, and the next file
// opened is not one of them.
TEST(Files, ClosedStandardDescriptorsBecomeDevNull) {
    struct stat null {};
    ASSERT_EQ(stat("/dev/null", &null), 0);
    for (int closed : {0, 1, 2}) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(closed);
            files::keep_standard_descriptors_open();
            struct stat st {};
            // _exit keeps the child from running the exit handlers and flushing the buffers it
            // inherited from the test program. Status 1 means the descriptor is not /dev/null.
            if (fstat(closed, &st) != 0 || st.st_rdev != null.st_rdev) _exit(1);
            // open returns the lowest free descriptor, so a number above 2 proves that 0, 1 and 2
            // are all taken.
            int fd = open("/dev/null", O_RDONLY);
            _exit(fd > 2 ? 0 : 2);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "descriptor " << closed << ": status " << status;
    }
}

}  // namespace
