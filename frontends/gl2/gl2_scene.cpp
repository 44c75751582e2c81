// The 3D scene of coopwell-gl2: GL set-up, the shaders, the models in buffer objects, and the
// frame drawn as posed models under the camera. Kept apart from the program entry so that the
// benchmark can draw frames of its own.
#include <GL/glew.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "coopwell.h"
#include "gl2.h"
#include "hud.h"
#include "matrix.h"
#include "model.h"
#include "pose.h"
#include "sdl_layer.h"
#include "sprites.h"

// The shaders are given as two strings each: the version line and the code. The code is GLSL
// 1.10 that is also GLSL ES 1.00, so a WebGL build can give its own first line ("#version 100"
// and a default float precision) with the same code.
//
// Light: a head-light shining along the view axis (+z in eye space, where the placement
// matrix `view` takes a model; `proj` adds the projection). A face turned straight at the eye
// shows its group's colour, one seen edge-on `ambient` of it. The normals are per face (see
// model.h), so each face gets one brightness: flat shading with no derivatives, which WebGL 1
// would only have as an extension. The flat view sets `ambient` to 1: its colours stay flat.
//
// The browser build draws through WebGL 1: GLSL ES 1.00 there, with a precision for floats, and
// no fixed-function pipeline at all (FIXED_FUNCTION 0 leaves its calls out; the scene always
// draws through the shaders).
#ifdef __EMSCRIPTEN__
#define FIXED_FUNCTION 0
static const char *const shader_version = "#version 100 \nprecision mediump float; \n";
#else
#define FIXED_FUNCTION 1
static const char *const shader_version = " #version 110 \n";
#endif
static const char *const vertex_code =
    "attribute vec3 position; \n"
    "attribute vec3 normal; \n"
    "uniform mat4 proj; \n"
    "uniform mat4 view; \n"
    "uniform vec3 color; \n"
    "uniform float ambient; \n"
    "varying vec3 shade; \n"
    "void main() \n"
    "{ \n"
    "    gl_Position = proj * vec4(position, 1.0); \n"
    "    vec3 n = normalize((view * vec4(normal, 0.0)).xyz); \n"
    "    shade = color * (ambient + (1.0 - ambient) * max(-n.z, 0.0)); \n"
    "} \n";
static const char *const fragment_code =
    "varying vec3 shade; \n"
    "void main() \n"
    "{ \n"
    "    gl_FragColor = vec4(shade, 1.0); \n"
    "} \n";

static GLuint vertex_shader, fragment_shader, program;
// The score line's quads, made anew every frame (0 without buffer objects).
static GLuint score_line_buffer;
static int attr_position, attr_normal, param_proj, param_view, param_color, param_ambient;

// Transform of the group being drawn relative to its model's root, the model's placement under
// the camera, and this frame's projection.
static float eye[16], modelworld[16], projection[16];
// The camera of the scene being drawn, and whether its view is lit by the head-light (the
// perspective views are; the flat view keeps its flat colours).
static Camera camera;
static bool lit;

// ---------------------------------------------------------------------------------------------
// Set-up.

static void show_info_log(GLuint object, PFNGLGETSHADERIVPROC parameter_query,
                          PFNGLGETSHADERINFOLOGPROC log_query) {
    GLint length = 0;
    parameter_query(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return;
    char *log = static_cast<char *>(std::malloc(length));
    if (!log) return;
    log_query(object, length, nullptr, log);
    std::fputs(log, stderr);
    std::free(log);
}

// The end of the program after a fault of the OpenGL set-up, said on stderr already: the window
// and the sound given back first.
[[noreturn]] static void fatal_gl_error() {
    SDL_Quit();
    std::exit(1);
}

static GLuint make_shader(GLenum type, const char *source) {
    GLuint shader = glCreateShader(type);
    const char *const parts[2] = {shader_version, source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::fputs("Failed to compile shader:\n", stderr);
        show_info_log(shader, glGetShaderiv, glGetShaderInfoLog);
        glDeleteShader(shader);
        fatal_gl_error();
    }
    return shader;
}

// Buffer objects (OpenGL 1.5) when the driver has them. Without them the fixed-function path,
// which is there for weak drivers, draws the tables straight from the program's memory
// (client-side arrays, OpenGL 1.1), and the models' buffer names stay 0.
static bool buffers;
// The start of the index table for glDrawElements: an offset of 0 into the bound buffer, or the
// table itself.
static const void *index_base;

// Where the drawing reads a model's table: bound as a buffer object from offset 0, or in place.
static const void *table_source(GLenum target, GLuint buffer, const void *table) {
    if (!buffers) return table;
    glBindBuffer(target, buffer);
    return nullptr;
}

// The driver's version and renderer, for the messages about what it lacks.
static const char *gl_string(GLenum name) {
    const GLubyte *s = glGetString(name);
    return s ? reinterpret_cast<const char *>(s) : "unknown";
}

// GLEW leaves an entry point null when the driver does not offer it, and calling it would
// crash: every entry point beyond OpenGL 1.1 that a path uses is checked before the first call.
struct EntryPoint {
    bool present;
    const char *name;
};
#define ENTRY_POINT(f)     \
    EntryPoint {           \
        (f) != nullptr, #f \
    }

static bool have_buffers() {
    const EntryPoint needed[] = {ENTRY_POINT(glGenBuffers), ENTRY_POINT(glBindBuffer),
                                 ENTRY_POINT(glBufferData)};
    if (!GLEW_VERSION_1_5) return false;
    for (const EntryPoint &e : needed)
        if (!e.present) return false;
    return true;
}

// The shader path needs OpenGL 2.0; without it the program says so and ends.
static void require_shaders() {
    const EntryPoint needed[] = {ENTRY_POINT(glCreateShader),
                                 ENTRY_POINT(glShaderSource),
                                 ENTRY_POINT(glCompileShader),
                                 ENTRY_POINT(glGetShaderiv),
                                 ENTRY_POINT(glGetShaderInfoLog),
                                 ENTRY_POINT(glDeleteShader),
                                 ENTRY_POINT(glCreateProgram),
                                 ENTRY_POINT(glAttachShader),
                                 ENTRY_POINT(glLinkProgram),
                                 ENTRY_POINT(glGetProgramiv),
                                 ENTRY_POINT(glGetProgramInfoLog),
                                 ENTRY_POINT(glDeleteProgram),
                                 ENTRY_POINT(glGetAttribLocation),
                                 ENTRY_POINT(glGetUniformLocation),
                                 ENTRY_POINT(glUseProgram),
                                 ENTRY_POINT(glUniform1f),
                                 ENTRY_POINT(glUniform3fv),
                                 ENTRY_POINT(glUniformMatrix4fv),
                                 ENTRY_POINT(glVertexAttribPointer),
                                 ENTRY_POINT(glEnableVertexAttribArray),
                                 ENTRY_POINT(glDisableVertexAttribArray)};
    if (!GLEW_VERSION_2_0)
        die("coopwell-gl2 needs OpenGL 2.0 for its shaders, and this driver offers OpenGL %s "
            "(%s).\nOption s draws without shaders.\n",
            gl_string(GL_VERSION), gl_string(GL_RENDERER));
    for (const EntryPoint &e : needed)
        if (!e.present)
            die("coopwell-gl2 needs %s for its shaders, which this OpenGL %s driver (%s) does not "
                "offer.\nOption s draws without shaders.\n",
                e.name, gl_string(GL_VERSION), gl_string(GL_RENDERER));
    if (!have_buffers())
        die("coopwell-gl2 needs buffer objects for its shaders, which this OpenGL %s driver (%s) "
            "does not offer.\nOption s draws without shaders.\n",
            gl_string(GL_VERSION), gl_string(GL_RENDERER));
}

static GLuint make_buffer(GLenum target, const void *data, GLsizei size) {
    GLuint buffer;
    glGenBuffers(1, &buffer);
    glBindBuffer(target, buffer);
    glBufferData(target, size, data, GL_STATIC_DRAW);
    return buffer;
}

static void LoadModel(Model *model) {
    if (!buffers) return;
    model->vertex_buffer = make_buffer(GL_ARRAY_BUFFER, model->vertices, model->num_vertices * 12);
    model->normal_buffer = make_buffer(GL_ARRAY_BUFFER, model->normals, model->num_vertices * 12);
    // WebGL keeps a buffer to the kind of its first binding: indices are element data from
    // the start.
    model->index_buffer =
        make_buffer(GL_ELEMENT_ARRAY_BUFFER, model->indices, model->num_indices * 2);
}

static void LoadTextures() {
    for (Model *m : {&model_farmer, &model_duck, &model_ladder, &model_wall, &model_egg,
                     &model_grain, &model_lift, &model_big_duck, &model_cage})
        LoadModel(m);
}

void InitGL() {
    // GLEW looks OpenGL's entry points up first, then GLX's, which need an X display: a context
    // made on no display (coopwell-replay's, through EGL) has every OpenGL entry point and no
    // GLX, which the scene does not use.
    GLenum err = glewInit();
#ifdef GLEW_ERROR_NO_GLX_DISPLAY
    if (err == GLEW_ERROR_NO_GLX_DISPLAY) err = GLEW_OK;
#endif
    if (err != GLEW_OK) {
        std::fprintf(stderr, "GLew init failure: %s\n",
                     reinterpret_cast<const char *>(glewGetErrorString(err)));
        fatal_gl_error();
    }
    if (shaders) require_shaders();
    buffers = have_buffers();

    glEnable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glClearColor(0, 0, 0, 0);
    glEnable(GL_CULL_FACE);

    LoadTextures();
    if (buffers) glGenBuffers(1, &score_line_buffer);

    if (shaders) {
        vertex_shader = make_shader(GL_VERTEX_SHADER, vertex_code);
        fragment_shader = make_shader(GL_FRAGMENT_SHADER, fragment_code);
        program = glCreateProgram();
        glAttachShader(program, vertex_shader);
        glAttachShader(program, fragment_shader);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            std::fputs("Failed to link shader program:\n", stderr);
            show_info_log(program, glGetProgramiv, glGetProgramInfoLog);
            glDeleteProgram(program);
            fatal_gl_error();
        }
        attr_position = glGetAttribLocation(program, "position");
        attr_normal = glGetAttribLocation(program, "normal");
        param_color = glGetUniformLocation(program, "color");
        param_proj = glGetUniformLocation(program, "proj");
        param_view = glGetUniformLocation(program, "view");
        param_ambient = glGetUniformLocation(program, "ambient");
    }

#if FIXED_FUNCTION
    // The fixed-function path's head-light, the shaders' light in GL's terms: a directional
    // light toward the eye (given while the model-view matrix is the identity, so in eye
    // space), nothing but its own ambient and diffuse parts, and the current colour as the
    // material. The normals are scaled with the models (twice their size), hence GL_NORMALIZE.
    const float ambient[4] = {HEADLIGHT_AMBIENT, HEADLIGHT_AMBIENT, HEADLIGHT_AMBIENT, 1};
    const float diffuse[4] = {1 - HEADLIGHT_AMBIENT, 1 - HEADLIGHT_AMBIENT, 1 - HEADLIGHT_AMBIENT,
                              1};
    const float none[4] = {0, 0, 0, 1}, toward_eye[4] = {0, 0, -1, 0};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, none);
    glLightfv(GL_LIGHT0, GL_POSITION, toward_eye);
    glEnable(GL_LIGHT0);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_NORMALIZE);
#endif

    glViewport(0, 0, scale * 320, scale * 240);
    if (glGetError() != GL_NO_ERROR) die("Error initializing OpenGL\n");
}

// ---------------------------------------------------------------------------------------------
// Drawing.

static void RenderGroup(const ModelGroup *g) {
    float saved[16];
    for (int i = 0; i < 16; i++) saved[i] = eye[i];

    // The part turns about its own origin, which sits at `offset` in the parent's space.
    float local[16];
    JointPose(local, g->joint);
    m_translate(local, g->offset[0], g->offset[1], g->offset[2]);
    m_mul(eye, saved, local);

    for (const ModelGroup *c = g->child; c; c = c->next) RenderGroup(c);

    if (g->count) {
        float t[16], m[16];
        m_mul(t, modelworld, eye);
        m_mul(m, projection, t);
        if (shaders) {
            glUniform3fv(param_color, 1, g->color);
            glUniformMatrix4fv(param_proj, 1, GL_FALSE, m);
            glUniformMatrix4fv(param_view, 1, GL_FALSE, t);
        } else {
#if FIXED_FUNCTION
            // Lit views need the placement alone as the model-view matrix (GL lights in eye
            // space) and the projection apart; the unlit flat view loads the whole product.
            glLoadMatrixf(lit ? t : m);
            glColor3fv(g->color);
#endif
        }
        glDrawElements(
            GL_TRIANGLES, g->count, GL_UNSIGNED_SHORT,
            reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(index_base) + 2 * g->first));
    }

    for (int i = 0; i < 16; i++) eye[i] = saved[i];
}

static void RenderSprite(const Model *model, int x, int y, int facing) {
    if (shaders) {
        glVertexAttribPointer(attr_normal, 3, GL_FLOAT, GL_FALSE, 12,
                              table_source(GL_ARRAY_BUFFER, model->normal_buffer, model->normals));
        glEnableVertexAttribArray(attr_normal);
        glVertexAttribPointer(attr_position, 3, GL_FLOAT, GL_FALSE, 12,
                              table_source(GL_ARRAY_BUFFER, model->vertex_buffer, model->vertices));
        glEnableVertexAttribArray(attr_position);
    } else {
#if FIXED_FUNCTION
        glNormalPointer(GL_FLOAT, 12,
                        table_source(GL_ARRAY_BUFFER, model->normal_buffer, model->normals));
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, 12,
                        table_source(GL_ARRAY_BUFFER, model->vertex_buffer, model->vertices));
        glEnableClientState(GL_VERTEX_ARRAY);
#endif
    }
    index_base = table_source(GL_ELEMENT_ARRAY_BUFFER, model->index_buffer, model->indices);

    m_identity(eye);
    m_swizzle(modelworld, x, y, facing, camera);
    RenderGroup(model->root);

    if (shaders) {
        glDisableVertexAttribArray(attr_position);
        glDisableVertexAttribArray(attr_normal);
    }
}

// ---------------------------------------------------------------------------------------------
// The score line: the sprite scene's status lines (sprites.h's ScoreLine) over the top band of
// the picture, flat and upright whatever the camera, on a black ground that hides what the
// camera turns into the band, so it stays readable. In the flat view it is the sprite
// programs' picture of the line, unit for unit.

constexpr int BAND_ROWS = hud::SCORE_LINE_HEIGHT, BAND_COLUMNS = 160;
// The band's colours: the ground, then the inks drawn over it.
enum { BAND_BLACK, BAND_PURPLE, BAND_YELLOW, BAND_COLOURS };
static const float band_rgb[BAND_COLOURS][3] = {{0, 0, 0}, {1, 0, 1}, {1, 1, 0}};
// One colour per playfield unit, row 0 the top one (units 240 to 239).
static uint8_t band[BAND_ROWS][BAND_COLUMNS];

static void InkPiece(const Sprite &sprite, int x, int y, ScoreInk ink, void *) {
    const uint8_t colour = ink == INK_PURPLE   ? BAND_PURPLE
                           : ink == INK_YELLOW ? BAND_YELLOW
                                               : BAND_BLACK;
    const int stride = sprite.width / 8;
    for (int r = 0; r < sprite.height; r++) {
        const int row = 240 - y + r;
        if (row < 0 || row >= BAND_ROWS) continue;
        for (int c = 0; c < sprite.width; c++) {
            if (!(sprite.bits[r * stride + c / 8] & (0x80 >> (c % 8)))) continue;
            if (x + c >= 0 && x + c < BAND_COLUMNS) band[row][x + c] = colour;
        }
    }
}

// The band as triangles: the ground whole, then each run of one ink along a row. A vertex is a
// position already in clip space (the window's -1..1) and the normal toward the eye, which the
// unlit drawing ignores.
constexpr int BAND_FLOATS = 6;
constexpr int BAND_MAX_QUADS = 1 + BAND_ROWS * BAND_COLUMNS;
static float band_vertices[BAND_MAX_QUADS * 6 * BAND_FLOATS];

static int AddBandQuad(int n, int left, int top_row, int right, int bottom_row) {
    // Playfield units to the window's -1..1, 160 x 240 units across it.
    const float x0 = left / 80.0f - 1, x1 = right / 80.0f - 1;
    const float y0 = (240 - top_row) / 120.0f - 1, y1 = (240 - bottom_row) / 120.0f - 1;
    const float corners[6][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x0, y0}, {x1, y1}, {x1, y0}};
    for (const auto &corner : corners) {
        float *v = &band_vertices[n * BAND_FLOATS];
        v[0] = corner[0], v[1] = corner[1], v[2] = 0;
        v[3] = 0, v[4] = 0, v[5] = -1;
        n++;
    }
    return n;
}

static void DrawScoreLine() {
    std::memset(band, BAND_BLACK, sizeof band);
    ScoreLine(InkPiece, nullptr);
    // Where each colour's triangles start in the table, and how many vertices it has.
    int first[BAND_COLOURS], count[BAND_COLOURS];
    int n = AddBandQuad(0, 0, 0, BAND_COLUMNS, BAND_ROWS);
    first[BAND_BLACK] = 0;
    count[BAND_BLACK] = n;
    for (int colour = BAND_PURPLE; colour < BAND_COLOURS; colour++) {
        first[colour] = n;
        for (int row = 0; row < BAND_ROWS; row++)
            for (int c = 0; c < BAND_COLUMNS;) {
                if (band[row][c] != colour) {
                    c++;
                    continue;
                }
                int end = c;
                while (end < BAND_COLUMNS && band[row][end] == colour) end++;
                n = AddBandQuad(n, c, row, end, row + 1);
                c = end;
            }
        count[colour] = n - first[colour];
    }

    // Over everything drawn, whichever way its faces turn.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    const GLsizei stride = BAND_FLOATS * sizeof(float);
    const char *table = reinterpret_cast<const char *>(band_vertices);
    if (buffers) {
        glBindBuffer(GL_ARRAY_BUFFER, score_line_buffer);
        glBufferData(GL_ARRAY_BUFFER, n * stride, band_vertices, GL_STREAM_DRAW);
        table = nullptr;
    }
    if (shaders) {
        float identity[16];
        m_identity(identity);
        glUniformMatrix4fv(param_proj, 1, GL_FALSE, identity);
        glUniformMatrix4fv(param_view, 1, GL_FALSE, identity);
        glUniform1f(param_ambient, 1.0f);
        glVertexAttribPointer(attr_position, 3, GL_FLOAT, GL_FALSE, stride, table);
        glEnableVertexAttribArray(attr_position);
        glVertexAttribPointer(attr_normal, 3, GL_FLOAT, GL_FALSE, stride, table + 12);
        glEnableVertexAttribArray(attr_normal);
    } else {
#if FIXED_FUNCTION
        glDisable(GL_LIGHTING);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glVertexPointer(3, GL_FLOAT, stride, table);
        glEnableClientState(GL_VERTEX_ARRAY);
        glNormalPointer(GL_FLOAT, stride, table + 12);
        glEnableClientState(GL_NORMAL_ARRAY);
#endif
    }
    for (int colour = 0; colour < BAND_COLOURS; colour++) {
        if (!count[colour]) continue;
        if (shaders) {
            glUniform3fv(param_color, 1, band_rgb[colour]);
        } else {
#if FIXED_FUNCTION
            glColor3fv(band_rgb[colour]);
#endif
        }
        glDrawArrays(GL_TRIANGLES, first[colour], count[colour]);
    }
    if (shaders) {
        glDisableVertexAttribArray(attr_position);
        glDisableVertexAttribArray(attr_normal);
    }
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
}

#if FIXED_FUNCTION
static void FillBanner(int x, int y, int width, int height, int ink) {
    // Playfield units to the window's -1..1, 160 x 240 units across it.
    const float left = x / 80.0f - 1, right = (x + width) / 80.0f - 1;
    const float top = y / 120.0f - 1, bottom = (y - height) / 120.0f - 1;
    const float c = ink ? 1.0f : 0.0f;
    glColor4f(c, c, c, 1.0f);
    glVertex2f(left, top);
    glVertex2f(left, bottom);
    glVertex2f(right, bottom);
    glVertex2f(right, top);
}

#endif

// Over the drawn scene: a half-dark veil and the held game's banner, flat, through the
// fixed-function pipeline with identity transforms. The browser's page has no such pipeline, and
// shows its banners in the page: it draws none.
void DrawHeldOverlay() {
#if FIXED_FUNCTION
    if (shaders) glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    glColor4f(0, 0, 0, 0.6f);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    HeldBanner(FillBanner);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
#endif
}

void DrawScene(const Camera &seen_from) {
    camera = seen_from;
    lit = camera.view != VIEW_FLAT;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m_project(projection, 160, 120, camera.view);
    if (shaders) {
        glUseProgram(program);
        glUniform1f(param_ambient, lit ? HEADLIGHT_AMBIENT : 1.0f);
    } else {
#if FIXED_FUNCTION
        glMatrixMode(GL_PROJECTION);
        if (lit) {
            glLoadMatrixf(projection);
        } else {
            glLoadIdentity();
        }
        glMatrixMode(GL_MODELVIEW);
        if (lit) {
            glEnable(GL_LIGHTING);
        } else {
            glDisable(GL_LIGHTING);
        }
#endif
    }

    for (int c = 0; c < MAP_WIDTH; c++) {
        for (int r = 0; r < MAP_HEIGHT; r++) {
            const int t = levelmap[c + MAP_WIDTH * r];
            const Model *m = (t & TILE_LADDER)  ? &model_ladder
                             : (t & TILE_WALL)  ? &model_wall
                             : (t & TILE_EGG)   ? &model_egg
                             : (t & TILE_GRAIN) ? &model_grain
                                                : nullptr;
            if (m) RenderSprite(m, 8 * c + 4, 8 * r + 7, 0);
        }
    }

    const int facing = FarmerPose();
    RenderSprite(&model_farmer, player_x + 4, player_y - 8, facing);

    for (int i = 0; i < num_ducks; i++) {
        const int duck_facing = DuckPose(i);
        RenderSprite(&model_duck, duck[i].x + 4, duck[i].y - 12, duck_facing);
    }

    if (have_lift) {
        for (int i = 0; i < 2; i++) RenderSprite(&model_lift, lift_x + 8, lift_y[i] + 4, 0);
    }

    // The cage and the big duck where the 2D programs draw their sprites, at every level: in
    // its cage until the ninth, then flying. A sprite w x h with its top-left corner at (x, y)
    // becomes a model placed at (x + w / 2, y + 8 - h), which puts the model's z = 0 at the
    // sprite's bottom edge, as the farmer's and the tiles' models sit in the flat view.
    RenderSprite(&model_cage, 12, 220 + 8 - 48, 0);
    const int big_duck_facing = BigDuckPose();
    RenderSprite(&model_big_duck, big_duck_x + 8, big_duck_y + 8 - 24, big_duck_facing);

    DrawScoreLine();
}
