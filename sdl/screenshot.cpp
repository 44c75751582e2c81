// Screenshots (F12): the window's picture as a PNG in the player's pictures folder, named by the
// date and time, never in place of another file; a short white flash says it was taken.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "png_write.h"
#include "sdl_layer.h"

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

// Where screenshots go: $XDG_PICTURES_DIR/coopwell, the user's pictures folder by xdg-user-dir,
// else ~/Pictures/coopwell.
std::string screenshot_folder() {
    const char *h = std::getenv("HOME");
    const std::string home = h && *h ? h : ".";
    const char *env = std::getenv("XDG_PICTURES_DIR");
    std::string pictures = env && *env == '/' ? env : xdg_user_dir(home);
    if (pictures.empty()) pictures = home + "/Pictures";
    return pictures + "/coopwell";
}

// mkdir -p.
bool make_folders(const std::string &path, std::string *error) {
    for (size_t i = 1; i <= path.size(); i++) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            *error = "cannot make " + part + ": " + std::strerror(errno);
            return false;
        }
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = path + " is not a folder";
        return false;
    }
    return true;
}

bool save(const std::vector<uint8_t> &rgb, int width, int height, std::string *path,
          std::string *error) {
    const std::string folder = screenshot_folder();
    if (!make_folders(folder, error)) return false;
    std::vector<uint8_t> png = png::Encode(rgb.data(), width, height, 3, error);
    if (png.empty()) return false;
    char stamp[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "coopwell-%Y-%m-%d-%H%M%S", &local);
    // Two in the same second: -2, -3, ... after the time.
    for (int n = 1; n < 1000; n++) {
        *path = folder + "/" + stamp + (n > 1 ? "-" + std::to_string(n) : "") + ".png";
        if (access(path->c_str(), F_OK) == 0) continue;
        if (png::WriteFile(path->c_str(), png.data(), png.size(), false, error)) return true;
        if (access(path->c_str(), F_OK) != 0) return false;  // not a name taken meanwhile
    }
    *error = "no free name in " + folder;
    return false;
}

}  // namespace

void take_screenshot(int paused_picture) {
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    std::string path, error;
    if (!ScreenshotPixels(&rgb, &width, &height)) {
        std::fputs("screenshot: the window's picture cannot be read\n", stderr);
        return;
    }
    if (!save(rgb, width, height, &path, &error)) {
        std::fprintf(stderr, "screenshot not saved: %s\n", error.c_str());
        return;
    }
    std::fprintf(stderr, "screenshot: %s\n", path.c_str());
    // The flash, then the picture again (the time it takes is caught up like any late frame).
    FlashWindow();
    SDL_Delay(80);
    RepaintWindow(paused_picture);
}
