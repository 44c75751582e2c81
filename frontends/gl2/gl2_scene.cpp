// The 3D scene of coopwell-gl2: GL set-up, the shaders, the models in buffer objects, and the
// frame drawn as posed models under the camera. Kept apart from the program entry so that the
// benchmark can draw frames of its own.
#include <GL/glew.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "coopwell.h"
#include "gl2.h"
#include "matrix.h"
#include "model.h"
#include "pose.h"
#include "sdl_layer.h"

const char *vertex_code =
    " #version 110 \n"
    "attribute vec3 position;  \n"
    "uniform mat4 proj; \n"
    "void main() \n"
    "{ \n"
    "    gl_Position = proj * vec4(position, 1.0); \n"
    "} \n";
const char *fragment_code =
    " #version 110 \n"
    "uniform vec3 color; \n"
    "void main() \n"
    "{ \n"
    "    gl_FragColor = vec4(color, 1.0); \n"
    "} \n";

GLuint vertex_shader, fragment_shader, program;
int attr_position, param_proj, param_color;

// Transform of the group being drawn relative to its model's root, the model's placement under
// the camera, and this frame's projection.
static float eye[16], modelworld[16], projection[16];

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

static GLuint make_shader(GLenum type, const char *source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::fputs("Failed to compile shader:\n", stderr);
        show_info_log(shader, glGetShaderiv, glGetShaderInfoLog);
        glDeleteShader(shader);
        SDL_Quit();
        std::exit(1);
    }
    return shader;
}

static GLuint make_buffer(GLenum target, const void *data, GLsizei size) {
    GLuint buffer;
    glGenBuffers(1, &buffer);
    glBindBuffer(target, buffer);
    glBufferData(target, size, data, GL_STATIC_DRAW);
    return buffer;
}

static void LoadModel(Model *model) {
    model->vertex_buffer = make_buffer(GL_ARRAY_BUFFER, model->vertices, model->num_vertices * 12);
    model->index_buffer = make_buffer(GL_ARRAY_BUFFER, model->indices, model->num_indices * 2);
}

static void LoadTextures() {
    for (Model *m : {&model_farmer, &model_duck, &model_ladder, &model_wall, &model_egg,
                     &model_grain, &model_lift})
        LoadModel(m);
}

void InitGL() {
    GLenum err = glewInit();
    if (err != GLEW_OK) {
        std::fprintf(stderr, "GLew init failure: %s\n",
                     reinterpret_cast<const char *>(glewGetErrorString(err)));
        SDL_Quit();
        std::exit(1);
    }

    glEnable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glClearColor(0, 0, 0, 0);
    glEnable(GL_CULL_FACE);

    LoadTextures();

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
            SDL_Quit();
            std::exit(1);
        }
        attr_position = glGetAttribLocation(program, "position");
        param_color = glGetUniformLocation(program, "color");
        param_proj = glGetUniformLocation(program, "proj");
    }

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
        } else {
            glLoadMatrixf(m);
            glColor3fv(g->color);
        }
        glDrawElements(GL_TRIANGLES, g->count, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void *>(static_cast<uintptr_t>(2 * g->first)));
    }

    for (int i = 0; i < 16; i++) eye[i] = saved[i];
}

static void RenderSprite(const Model *model, int x, int y, int facing) {
    glBindBuffer(GL_ARRAY_BUFFER, model->vertex_buffer);
    if (shaders) {
        glVertexAttribPointer(attr_position, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        glEnableVertexAttribArray(attr_position);
    } else {
        glVertexPointer(3, GL_FLOAT, 12, nullptr);
        glEnableClientState(GL_VERTEX_ARRAY);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, model->index_buffer);

    m_identity(eye);
    m_swizzle(modelworld, x, y, facing);
    RenderGroup(model->root);

    if (shaders) glDisableVertexAttribArray(attr_position);
}

void RenderBackground() {}

void RenderFrame() {
    // The camera advances on every frame, drawn or not.
    if (projection_mode == 0) {
        rotate_x = 0;
        rotate_y = 0;
    } else if (projection_mode == 1) {
        rotate_x -= 0.05f;
        rotate_y += 0.005f;
    }
    // A late frame costs no drawing, which lets a slow machine keep the game's pace.
    if (skip_frame) return;

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m_project(projection, 160, 120);
    if (shaders) glUseProgram(program);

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

    SDL_GL_SwapBuffers();
    if (glGetError() != GL_NO_ERROR) die("Error rendering frame\n");
}
