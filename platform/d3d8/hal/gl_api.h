// OpenGL and EGL declarations the hardware device uses (core entry points come from
// the system's OpenGL library directly).
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
