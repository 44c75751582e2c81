// Draws frames of coopwell-gl2's real scene in a real OpenGL window and checks what only a live
// context can show: a late frame advances the camera but draws and presents nothing, the
// fixed-function path draws the same picture as the shaders, and in a turned view the head-light
// shades a wall's faces by the way they point, the same on both paths; the big duck and its cage
// are drawn where the 2D programs draw their sprites, in every camera; the score line over the top
// band is the same in every camera and on both paths, and shows a changed score where the score
// is. Run by gl2_frames_test.sh in Xvfb; the frames it checks are written as PPM files into the
// directory named by its argument, where the script compares the flat view with its fixtures.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "coopwell.h"
#include "gl2.h"
#include "hud.h"
#include "matrix.h"
#include "pose.h"
#include "sdl_layer.h"
#include "sprites.h"

const RasterOps *raster = nullptr;
void PollKeys() {}
void RenderBackground() {}
int scale = 2;
int shaders = 1;

static constexpr int W = 640, H = 480;

// Counts the frames presented: the probe is linked with --wrap=SDL_GL_SwapBuffers.
static int swaps = 0;
extern "C" void __real_SDL_GL_SwapBuffers();
extern "C" void __wrap_SDL_GL_SwapBuffers();
extern "C" void __wrap_SDL_GL_SwapBuffers() {
    swaps++;
    __real_SDL_GL_SwapBuffers();
}

static int failures = 0;
static void check(bool ok, const std::string &what) {
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what.c_str());
        failures++;
    }
}

using Frame = std::vector<unsigned char>;  // RGB, top row first

// What the frame drew. The read buffer is left as the context has it: SDL's 1.2 layer may draw
// into a framebuffer object of its own, which has no front and back to name.
static Frame read_frame() {
    std::vector<unsigned char> p(W * H * 4);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    check(glGetError() == GL_NO_ERROR, "reading the frame back");
    Frame f(W * H * 3);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            for (int k = 0; k < 3; k++) f[3 * ((H - 1 - y) * W + x) + k] = p[4 * (y * W + x) + k];
    return f;
}

static void write_ppm(const std::string &dir, const char *name, const Frame &f) {
    const std::string path = dir + "/" + name + ".ppm";
    FILE *out = std::fopen(path.c_str(), "wb");
    if (!out) return check(false, "cannot write " + path);
    std::fprintf(out, "P6\n%d %d\n255\n", W, H);
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
}

static int count_colour(const Frame &f, int r, int g, int b) {
    int n = 0;
    for (size_t i = 0; i < f.size(); i += 3) n += f[i] == r && f[i + 1] == g && f[i + 2] == b;
    return n;
}

// Draws one frame on one path. The probe built the shaders, so the fixed-function path also
// puts the program aside, as with option "s".
static Frame draw(int with_shaders) {
    shaders = with_shaders;
    if (!shaders) glUseProgram(0);
    RenderFrame();
    return read_frame();
}

// Pixels whose colour differs by more than `tolerance` in any channel.
static int differing(const Frame &a, const Frame &b, int tolerance) {
    int n = 0;
    for (size_t i = 0; i < a.size(); i += 3) {
        bool d = false;
        for (int k = 0; k < 3; k++) d = d || std::abs(a[i + k] - b[i + k]) > tolerance;
        n += d;
    }
    return n;
}

// The brightness the head-light gives a face of the wall whose model-space normal is n, under
// the camera angles: the normal turned as m_swizzle turns the scene (model y becomes the depth
// and z the height, then the turn about the vertical and the tilt), against the view axis.
static int expected_green(const float n[3], float turn, float tilt) {
    float p[16] = {}, r[16], t[16], m[16];
    m_identity(p);
    // m_swizzle's placement for facing 0 without its scale and shift.
    p[0] = 1, p[5] = 0, p[6] = 1, p[9] = 1, p[10] = 0;
    m_rotate_y(r, turn);
    m_mul(t, r, p);
    m_rotate_x(r, tilt);
    m_mul(m, r, t);
    const float toward_eye = -(m[2] * n[0] + m[6] * n[1] + m[10] * n[2]);
    const float shade = HEADLIGHT_AMBIENT + (1 - HEADLIGHT_AMBIENT) * std::fmax(toward_eye, 0);
    return static_cast<int>(std::lround(255 * shade));
}

// Pixels of the wall's hue (pure green) within 2 of a brightness.
static int wall_pixels_at(const Frame &f, int green) {
    int n = 0;
    for (size_t i = 0; i < f.size(); i += 3)
        n += f[i] == 0 && f[i + 2] == 0 && std::abs(f[i + 1] - green) <= 2;
    return n;
}

// ---------------------------------------------------------------------------------------------
// The big duck and its cage against their sprites.

// Pixels of the frame, one flag each.
using Mask = std::vector<char>;

// Where the 2D programs' sprite with its top-left corner at playfield (x, y) lies in the flat
// view: a playfield column is 4 pixels wide, a row 2 high, and row y's top edge is 2 (y + 8)
// pixels above the bottom of the frame.
static Mask sprite_mask(const Sprite &s, int x, int y) {
    Mask m(W * H);
    for (int r = 0; r < s.height; r++)
        for (int c = 0; c < s.width; c++) {
            if (!(s.bits[r * (s.width / 8) + c / 8] & (0x80 >> (c % 8)))) continue;
            for (int dy = 0; dy < 2; dy++)
                for (int dx = 0; dx < 4; dx++) {
                    const int px = 4 * (x + c) + dx, py = H - 2 * (y - r + 8) + dy;
                    if (px >= 0 && px < W && py >= 0 && py < H) m[py * W + px] = 1;
                }
        }
    return m;
}

// The mask widened by n pixels every way.
static Mask grown(const Mask &m, int n) {
    Mask g(W * H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            if (!m[y * W + x]) continue;
            for (int yy = std::max(0, y - n); yy <= std::min(H - 1, y + n); yy++)
                for (int xx = std::max(0, x - n); xx <= std::min(W - 1, x + n); xx++)
                    g[yy * W + xx] = 1;
        }
    return g;
}

static int count(const Mask &m) {
    int n = 0;
    for (char c : m) n += c;
    return n;
}

static Mask both(const Mask &a, const Mask &b) {
    Mask r(W * H);
    for (size_t i = 0; i < r.size(); i++) r[i] = a[i] && b[i];
    return r;
}

static Mask either(const Mask &a, const Mask &b) {
    Mask r(W * H);
    for (size_t i = 0; i < r.size(); i++) r[i] = a[i] || b[i];
    return r;
}

// The pixels where two frames differ.
static Mask changed(const Frame &a, const Frame &b) {
    Mask m(W * H);
    for (size_t i = 0; i < m.size(); i++)
        m[i] = a[3 * i] != b[3 * i] || a[3 * i + 1] != b[3 * i + 1] || a[3 * i + 2] != b[3 * i + 2];
    return m;
}

static Mask coloured(const Frame &f, int r, int g, int b) {
    Mask m(W * H);
    for (size_t i = 0; i < m.size(); i++)
        m[i] = f[3 * i] == r && f[3 * i + 1] == g && f[3 * i + 2] == b;
    return m;
}

static const Sprite &big_duck_sprite(int dir, int frame) {
    if (dir == BIG_DUCK_LEFT) return frame ? SPRITE_BIGDUCK_L2 : SPRITE_BIGDUCK_L1;
    return frame ? SPRITE_BIGDUCK_R2 : SPRITE_BIGDUCK_R1;
}

// Where the big duck's picture is in a frame: what changes when it is taken out of sight. Both
// frames are drawn from the same camera (the spinning one moves on at every frame).
static Mask big_duck_pixels(int with_shaders) {
    const float turn = rotate_x, tilt = rotate_y;
    const Frame with = draw(with_shaders);
    const int y = big_duck_y;
    big_duck_y = 2000;
    rotate_x = turn, rotate_y = tilt;
    const Frame without = draw(with_shaders);
    big_duck_y = y;
    return changed(with, without);
}

// At level 9 the big duck flies free: in the flat view its model covers most of its sprite's
// place, lies almost wholly within it, and matches the sprite of its wing frame and facing
// better than the others; in the turned and spinning views it is drawn where its place turns
// to. The cage stands where the sprites put it, the caged duck in it.
static void check_big_duck_and_cage(const Frame &first_frame, const std::string &out) {
    const Mask cage =
        either(sprite_mask(SPRITE_CAGE_OPEN, 0, 220), sprite_mask(SPRITE_BIGDUCK_R1, 4, 204));
    const Mask yellow = coloured(first_frame, 255, 255, 0);
    Mask corner(W * H);  // the frame's top-left corner, where nothing else is drawn
    for (int y = 0; y < 150; y++)
        for (int x = 0; x < 150; x++) corner[y * W + x] = 1;
    const Mask drawn = both(yellow, corner);
    const int cover = count(both(drawn, cage)), inside = count(both(drawn, grown(cage, 4)));
    std::printf("cage and caged duck: %d of %d sprite pixels covered, %d of %d drawn inside\n",
                cover, count(cage), inside, count(drawn));
    check(cover * 10 > count(cage) * 6, "the cage covers its sprite's place");
    check(inside * 10 > count(drawn) * 9, "the cage lies within its sprite's place");

    current_level = 8;
    SetupLevel();
    LoadLevel();
    StartLevel();
    check(have_big_duck == 1, "the big duck is out at level 9");
    projection_mode = 0;
    big_duck_x = 140, big_duck_y = 160;  // in the open, right of the middle
    for (int path = 1; path >= 0; path--) {
        for (int dir : {BIG_DUCK_RIGHT, BIG_DUCK_LEFT})
            for (int frame : {0, 1}) {
                big_duck_dir = dir, big_duck_frame = frame;
                const Mask bird = big_duck_pixels(path);
                if (path) {
                    const Frame shown = draw(path);
                    write_ppm(
                        out,
                        (std::string("big-duck-") + (dir == BIG_DUCK_LEFT ? "left" : "right") +
                         (frame ? "-down" : "-up"))
                            .c_str(),
                        shown);
                }
                const Mask place = sprite_mask(big_duck_sprite(dir, frame), 140, 160);
                const int n = count(bird), covered = count(both(bird, place)),
                          near = count(both(bird, grown(place, 4)));
                // How well a sprite's place and the drawn model agree: their overlap over
                // their union.
                auto fit = [&](const Mask &m) {
                    return static_cast<double>(count(both(bird, m))) / count(either(bird, m));
                };
                double best_other = 0;
                for (int d : {BIG_DUCK_RIGHT, BIG_DUCK_LEFT})
                    for (int f : {0, 1})
                        if (d != dir || f != frame)
                            best_other = std::max(
                                best_other, fit(sprite_mask(big_duck_sprite(d, f), 140, 160)));
                const std::string what =
                    std::string(path ? "shaders" : "fixed function") +
                    (dir == BIG_DUCK_LEFT ? ", facing left" : ", facing right") +
                    (frame ? ", wings down" : ", wings up");
                std::printf(
                    "big duck, %s: %d pixels, %d of the sprite's %d covered, %d near it; "
                    "fit %.2f, %.2f with the best other sprite\n",
                    what.c_str(), n, covered, count(place), near, fit(place), best_other);
                check(covered * 10 > count(place) * 6, what + ": the model covers its sprite");
                check(near * 10 > n * 9, what + ": the model lies within its sprite's place");
                check(fit(place) > best_other + 0.1,
                      what + ": the sprite of this frame and facing fits best");
            }
    }

    // The turned view and the spinning view: the big duck is drawn around where its middle
    // turns to.
    for (int mode : {2, 1}) {
        projection_mode = mode;
        for (int path = 1; path >= 0; path--) {
            rotate_x = rotate_y = 0.4f;
            const Mask bird = big_duck_pixels(path);
            // The camera the frames were drawn from, the big duck's middle under it.
            float place[16], proj[16], clip[16];
            const Camera camera{projection_mode, rotate_x, rotate_y};
            m_swizzle(place, big_duck_x + 8, big_duck_y - 16, BigDuckPose(), camera);
            m_project(proj, 160, 120, camera.view);
            m_mul(clip, proj, place);
            const float mz = 6;
            const float cx = clip[8] * mz + clip[12], cy = clip[9] * mz + clip[13],
                        cw = clip[11] * mz + clip[15];
            const float px = (cx / cw + 1) * W / 2, py = (1 - cy / cw) * H / 2;
            double sx = 0, sy = 0;
            const int n = count(bird);
            for (int i = 0; i < W * H; i++)
                if (bird[i]) sx += i % W, sy += i / W;
            const double mx = n ? sx / n : -1, my = n ? sy / n : -1;
            const std::string what = std::string(mode == 2 ? "turned" : "spinning") + " view, " +
                                     (path ? "shaders" : "fixed function");
            std::printf("big duck, %s: %d pixels around (%.0f, %.0f), its middle at (%.0f, %.0f)\n",
                        what.c_str(), n, mx, my, px, py);
            check(n > 500, what + ": the big duck is drawn");
            check(std::hypot(mx - px, my - py) < 30, what + ": the big duck is where it flies");
        }
    }
    projection_mode = 0;
    rotate_x = rotate_y = 0;
}

// ---------------------------------------------------------------------------------------------
// The score line.

// The rows of the top band the score line covers: two a playfield unit.
static constexpr int BAND = 2 * hud::SCORE_LINE_HEIGHT;

static Frame band_of(const Frame &f) {
    return Frame(f.begin(), f.begin() + 3 * W * BAND);
}

// The band drawn over the flat view stays as it is when the camera turns or spins (upright, and
// nothing of the turned scene shows through it), on both paths, which draw it alike; a changed
// score changes it within the player's box only.
static void check_score_line(const std::string &out) {
    Frame flat_band[2];
    for (int path = 1; path >= 0; path--) {
        const char *name = path ? "shaders" : "fixed function";
        projection_mode = 0;
        rotate_x = rotate_y = 0;
        flat_band[path] = band_of(draw(path));
        check(count_colour(flat_band[path], 255, 0, 255) > 3000,
              std::string(name) + ": the score line's labels are drawn");
        // A hat is four units of ink, 4 x 2 pixels each.
        check(count_colour(flat_band[path], 255, 255, 0) == 5 * 4 * 8,
              std::string(name) + ": five hats under the score");
        for (int mode : {2, 1}) {
            projection_mode = mode;
            rotate_x = 0.4f, rotate_y = 0.7f;
            const Frame turned = draw(path);
            if (path && mode == 2) write_ppm(out, "score-line-turned", turned);
            const int moved = differing(band_of(turned), flat_band[path], 0);
            std::printf("score line, %s, %s view: %d pixels differ from the flat view's\n", name,
                        mode == 2 ? "turned" : "spinning", moved);
            check(moved == 0, std::string(name) + (mode == 2 ? ", turned" : ", spinning") +
                                  ": the score line stays upright and whole");
        }
    }
    check(flat_band[0] == flat_band[1], "both paths draw the score line alike");

    // 150 points: the digits of player 1's score change, nothing else.
    projection_mode = 0;
    rotate_x = rotate_y = 0;
    PlayerData saved = all_player_data[0];
    all_player_data[0].score[5] = 1, all_player_data[0].score[6] = 5;
    const Frame scored = band_of(draw(1));
    all_player_data[0] = saved;
    int inside = 0, outside = 0;
    for (int y = 0; y < BAND; y++)
        for (int x = 0; x < W; x++) {
            const size_t i = 3 * (size_t(y) * W + x);
            const bool d = scored[i] != flat_band[1][i] || scored[i + 1] != flat_band[1][i + 1] ||
                           scored[i + 2] != flat_band[1][i + 2];
            const bool in_box =
                x >= 4 * hud::player_box_x(0) && x < 4 * (hud::player_box_x(0) + 31) && y < 2 * 9;
            (in_box ? inside : outside) += d;
        }
    std::printf("score line, 150 points: %d pixels changed in the box, %d elsewhere\n", inside,
                outside);
    check(inside > 0 && outside == 0, "a changed score shows in the player's box only");
}

int main(int argc, char **argv) {
    if (argc != 2) return std::fprintf(stderr, "usage: gl2_frame_probe OUT_DIR\n"), 2;
    const std::string dir = argv[1];
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::fprintf(stderr, "no SDL\n"), 2;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    if (!SDL_SetVideoMode(W, H, 32, SDL_OPENGL)) return std::fprintf(stderr, "no window\n"), 2;
    InitGL();
    start_game();
    SetupLevel();
    LoadLevel();
    StartLevel();

    // The first frame, on both paths: the flat view, compared with the fixtures by the script.
    skip_frame = 0;
    const Frame flat_shaders = draw(1);
    check(swaps == 1, "a punctual frame is presented");
    check(count_colour(flat_shaders, 0, 255, 0) > 4000, "a punctual frame shows the walls");
    const Frame flat_fixed = draw(0);
    write_ppm(dir, "flat-shaders", flat_shaders);
    write_ppm(dir, "flat-fixed", flat_fixed);
    // Edge pixels may round differently between the two pipelines; the picture is the same.
    check(differing(flat_shaders, flat_fixed, 0) < W * H / 200,
          "the fixed-function path draws the flat view the shaders draw");

    // A late frame in the spinning view: the camera turns, nothing is drawn or swapped.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    projection_mode = 1;
    rotate_x = rotate_y = 0;
    skip_frame = 1;
    const int swapped = swaps;
    RenderFrame();
    check(rotate_x == -0.05f && rotate_y == 0.005f, "a late frame still turns the camera");
    check(count_colour(read_frame(), 255, 0, 0) == W * H, "a late frame draws nothing");
    check(swaps == swapped, "a late frame presents nothing");
    skip_frame = 0;

    // The hand-turned view after "i", then "f" and "t" each pressed and released (each press
    // and release turns by 0.2): turned left and tilted to show the tops.
    static const float front[3] = {0, -1, 0}, top[3] = {0, 0, 1}, end[3] = {-1, 0, 0};
    projection_mode = 2;
    rotate_x = rotate_y = 0.4f;
    const Frame turned_shaders = draw(1), turned_fixed = draw(0);
    write_ppm(dir, "turned-shaders", turned_shaders);
    write_ppm(dir, "turned-fixed", turned_fixed);
    const int g_front = expected_green(front, rotate_x, rotate_y),
              g_top = expected_green(top, rotate_x, rotate_y),
              g_end = expected_green(end, rotate_x, rotate_y);
    std::printf("wall faces: front %d, top %d, end %d\n", g_front, g_top, g_end);
    check(g_front - g_top > 20, "the turned view's front and top faces differ in brightness");
    for (const auto &[frame, path] :
         {std::pair{&turned_shaders, "shaders"}, std::pair{&turned_fixed, "fixed function"}}) {
        const int n_front = wall_pixels_at(*frame, g_front), n_top = wall_pixels_at(*frame, g_top);
        std::printf("%s: %d wall pixels at the front's brightness, %d at the top's\n", path,
                    n_front, n_top);
        check(n_front > 2000, std::string(path) + ": walls' fronts in their shade of green");
        check(n_top > 2000, std::string(path) + ": walls' tops in their shade of green");
        check(count_colour(*frame, 0, 255, 0) < n_front / 10,
              std::string(path) + ": the turned walls are no longer one flat green");
    }
    // The two paths light alike: colours within a few levels, but for edge pixels.
    const int apart = differing(turned_shaders, turned_fixed, 3);
    std::printf("turned view: %d pixels differ by more than 3 between the paths\n", apart);
    check(apart < W * H / 100, "both paths shade the turned view alike");

    check_score_line(dir);
    check_big_duck_and_cage(flat_shaders, dir);

    SDL_Quit();
    if (failures) return 1;
    std::puts("PASS");
    return 0;
}
