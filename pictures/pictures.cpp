/*
 * Saves a block of bytes as a new file in the user's pictures folder, making that folder first
 * when needed. A save asks for the folder, builds a name from the local time, and tries numbered
 * variants until one is free. Failures come back as an empty path or false, with the reason in the
 * caller's error string.
 */
#include "pictures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "files.h"

namespace pictures {

namespace {

// `xdg-user-dir PICTURES`, where that program is installed: it reads the user's folder
// settings. Empty when it is not there or names no folder of its own (it answers with the home
// folder then).
std::string xdg_user_dir(const std::string &home) {
    FILE *p = popen("xdg-user-dir PICTURES 2>/dev/null", "r");
    if (!p) return "";
    char line[4096] = "";
    const bool got = std::fgets(line, sizeof line, p) != nullptr;
    pclose(p);
    if (!got) return "";
    std::string dir = line;
    while (!dir.empty() && (dir.back() == '\n' || dir.back() == '/')) dir.pop_back();
    if (dir.empty() || dir[0] != '/' || dir == home) return "";
    return dir;
}

}  // namespace

std::string folder(std::string *error) {
    const char *h = std::getenv("HOME");
    // With HOME unset or empty, the fallback is relative to the current directory:
    // ./Pictures/coopwell.
    const std::string home = h && *h ? h : ".";
    const char *env = std::getenv("XDG_PICTURES_DIR");
    std::string pictures = env && *env == '/' ? env : xdg_user_dir(home);
    if (pictures.empty()) pictures = home + "/Pictures";
    const std::string path = pictures + "/coopwell";
    // mkdir -p.
    for (size_t i = 1; i <= path.size(); i++) {
        // A prefix ends at each slash and at the path's end: /a/b/coopwell makes /a, /a/b, then
        // the whole. Starting at 1 skips the root's slash.
        if (i < path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            *error = "cannot make " + part + ": " + std::strerror(errno);
            return "";
        }
    }
    // EEXIST above also covers a plain file of that name, so the last part is checked; stat
    // follows links, so a link to a folder passes.
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = path + " is not a folder";
        return "";
    }
    return path;
}

bool save(const char *extension, const void *data, size_t size, std::string *path,
          std::string *error) {
    const std::string dir = folder(error);
    if (dir.empty()) return false;
    char stamp[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "coopwell-%Y-%m-%d-%H%M%S", &local);
    // The stamp counts whole seconds, so a second save within one gets -2, up to -999.
    for (int n = 1; n < 1000; n++) {
        *path = dir + "/" + stamp + (n > 1 ? "-" + std::to_string(n) : "") + "." + extension;
        if (access(path->c_str(), F_OK) == 0) continue;
        std::string reason;
        if (files::write_new_file(path->c_str(), data, size, nullptr, &reason)) return true;
        // Taken meanwhile: the next name; anything else is the reason.
        if (access(path->c_str(), F_OK) != 0) {
            *error = "cannot write " + *path + ": " + reason;
            return false;
        }
    }
    *error = "no free name in " + dir;
    return false;
}

}  // namespace pictures
