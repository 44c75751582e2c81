#include "render_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gl2.h"

// coopwell-gl2's scene reads these (its program sets them from its options).
int scale = 1;
int shaders = 1;

namespace render {

namespace {

int picture_width, picture_height;
std::vector<uint8_t> rows;

// What failed, with EGL's reason.
std::string egl_error(const char *what) {
    const EGLint code = eglGetError();
    const char *name = code == EGL_NOT_INITIALIZED ? "EGL_NOT_INITIALIZED"
                       : code == EGL_BAD_ALLOC     ? "EGL_BAD_ALLOC"
                       : code == EGL_BAD_MATCH     ? "EGL_BAD_MATCH"
                       : code == EGL_BAD_CONFIG    ? "EGL_BAD_CONFIG"
                       : code == EGL_BAD_DISPLAY   ? "EGL_BAD_DISPLAY"
                       : code == EGL_BAD_PARAMETER ? "EGL_BAD_PARAMETER"
                                                   : nullptr;
    char line[256];
    if (name) {
        std::snprintf(line, sizeof line, "%s failed (%s)", what, name);
    } else {
        std::snprintf(line, sizeof line, "%s failed (EGL error 0x%04X)", what, unsigned(code));
    }
    return line;
}

}  // namespace

bool open_offscreen_gl(int width, int height, std::string *missing) {
    // Mesa says on stderr what each of its attempts lacks, several lines a failure; the one line
    // said here is enough unless the player asks for more with EGL_LOG_LEVEL.
    setenv("EGL_LOG_LEVEL", "fatal", 0);
    // The surfaceless platform needs no X server nor any device node: Mesa's software renderer
    // draws into memory.
    const char *client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!client || !std::strstr(client, "EGL_MESA_platform_surfaceless")) {
        *missing =
            "EGL offers no surfaceless platform (EGL_MESA_platform_surfaceless; Mesa's "
            "libegl-mesa0)";
        return false;
    }
    auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get_display) {
        *missing = "EGL has no eglGetPlatformDisplayEXT";
        return false;
    }
    EGLDisplay display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        *missing = egl_error("starting EGL on the surfaceless platform") +
                   ": no OpenGL driver for it (Mesa's libgl1-mesa-dri; EGL_LOG_LEVEL=debug "
                   "says more)";
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        *missing = egl_error("asking EGL for desktop OpenGL");
        return false;
    }
    // No surface: the picture is a framebuffer object of the context's own. The context is
    // OpenGL's compatibility profile, as coopwell-gl2's window has.
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &configs) || configs < 1) config = nullptr;
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) {
        *missing = egl_error("making an OpenGL context through EGL");
        return false;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        *missing = egl_error("using an OpenGL context without a surface");
        return false;
    }
    // GLEW looks every entry point up, then checks for an X display for GLX's own extensions,
    // which a context on no display does not have and the scene does not use.
    const GLenum glew = glewInit();
    if (glew != GLEW_OK && glew != GLEW_ERROR_NO_GLX_DISPLAY) {
        *missing = std::string("GLEW cannot start: ") +
                   reinterpret_cast<const char *>(glewGetErrorString(glew));
        return false;
    }
    if (!GLEW_VERSION_2_0 || !glGenFramebuffers || !glBindFramebuffer || !glGenRenderbuffers ||
        !glRenderbufferStorage || !glFramebufferRenderbuffer || !glCheckFramebufferStatus) {
        *missing = std::string("the offscreen OpenGL context (") +
                   reinterpret_cast<const char *>(glGetString(GL_RENDERER)) +
                   ") has no OpenGL 2.0 with framebuffer objects";
        return false;
    }
    GLuint framebuffer = 0, buffers[2] = {0, 0};
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(2, buffers);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    // The window's depth buffer is 16 bits: the same depth test, the same picture.
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        *missing = "the offscreen OpenGL context cannot draw a picture of " +
                   std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    picture_width = width;
    picture_height = height;
    rows.resize(size_t(width) * size_t(height) * 4);
    InitGL();
    return true;
}

void read_offscreen_picture(uint8_t *rgb) {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, picture_width, picture_height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    const size_t w = size_t(picture_width);
    for (int y = 0; y < picture_height; y++) {
        const uint8_t *from = rows.data() + size_t(picture_height - 1 - y) * w * 4;
        uint8_t *to = rgb + size_t(y) * w * 3;
        for (size_t x = 0; x < w; x++) std::memcpy(to + 3 * x, from + 4 * x, 3);
    }
}

}  // namespace render
