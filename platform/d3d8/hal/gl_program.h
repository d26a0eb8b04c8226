// The fixed-function pipeline as one GLSL program: the platform's transform and lighting
// formulas per vertex, texture stage 0 and the alpha test per fragment.
#pragma once

#include "gl_api.h"

namespace d3d8hal {

constexpr int kMaxLights = 8;

struct ProgramUniforms {
    GLint pretransformed, wvp, wv, normalMatrix, viewport;
    GLint lighting, specularEnable, normalizeNormals, localViewer, hasDiffuse, hasSpecular, sources;
    GLint matDiffuse, matAmbient, matSpecular, matEmissive, power, globalAmbient;
    GLint lightCount, lightType, lightDiffuse, lightSpecular, lightAmbient, lightPosition, lightDirection, lightAtten,
        lightSpot;
    GLint texture, colorStage, alphaStage, factor, specularAdd, alphaTest, alphaFunc, alphaRef;
};

class GlProgram {
public:
    ~GlProgram();
    // Compiles and links; false (with the log on stderr) when the driver refuses.
    bool Build(bool flatShading);
    void Use() const { glUseProgram(m_program); }
    const ProgramUniforms& Uniforms() const { return m_uniforms; }

private:
    GLuint m_program = 0;
    ProgramUniforms m_uniforms = {};
};

// Vertex attribute locations.
enum : GLuint { kAttrPosition = 0, kAttrNormal = 1, kAttrDiffuse = 2, kAttrSpecular = 3, kAttrTexCoord = 4 };

}  // namespace d3d8hal
