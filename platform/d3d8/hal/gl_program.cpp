/*
 * Holds the GLSL source for fixed-function vertex and fragment processing and turns it into a
 * linked program with its uniform locations looked up. Build compiles both stages with the same
 * shading prefix, links them, stores the locations and leaves the program in use. A successful
 * Build has to come before Use and Uniforms, and the context must be current for it and for the
 * destructor. Flat and smooth shading need separate programs, since the choice is compiled in.
 */
#include "gl_program.h"

#include <cstdio>
#include <string>

namespace d3d8hal {
namespace {

// Pretransformed vertices are turned back into clip space: with a 640-wide viewport at 0, x = 0
// gives 0.5 * 2 / 640 - 1, the centre of the first pixel. Multiplying by w = 1 / rhw cancels the
// later perspective divide but keeps interpolation perspective-correct. Other vertices get the
// same half-pixel shift after the matrix, scaled by p.w because the divide is still to come. In
// Light, ambient is added before the facing test, so a light behind the surface still contributes
// it. A positioned light farther away than its range is skipped altogether.
const char* const kVertexShader = R"(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec4 aSpecular;
layout(location = 4) in vec2 aTexCoord;

uniform bool uPretransformed;
uniform mat4 uWvp;
uniform mat4 uWv;
uniform mat3 uNormalMatrix;
uniform vec4 uViewport;  // x, y, width, height in pixels
uniform bool uLighting, uSpecularEnable, uNormalize, uLocalViewer, uHasDiffuse, uHasSpecular;
uniform ivec4 uSources;  // diffuse, ambient, specular, emissive material sources
uniform vec4 uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive;
uniform float uPower;
uniform vec3 uGlobalAmbient;
uniform int uLightCount;
uniform int uLightType[8];
uniform vec3 uLightDiffuse[8], uLightSpecular[8], uLightAmbient[8], uLightPosition[8], uLightDirection[8];
uniform vec4 uLightAtten[8];  // range, constant, linear, quadratic
uniform vec3 uLightSpot[8];   // cos(theta / 2), cos(phi / 2), falloff

INTERP out vec4 vDiffuse;
INTERP out vec3 vSpecular;
out vec2 vTexCoord;

vec4 MaterialColor(int source, vec4 material)
{
    if (source == 1 && uHasDiffuse) return aDiffuse;
    if (source == 2 && uHasSpecular) return aSpecular;
    return material;
}

void Light(vec3 pos, vec3 n)
{
    vec4 md = MaterialColor(uSources.x, uMatDiffuse);
    vec4 ma = MaterialColor(uSources.y, uMatAmbient);
    vec4 ms = MaterialColor(uSources.z, uMatSpecular);
    vec4 me = MaterialColor(uSources.w, uMatEmissive);
    if (uNormalize && dot(n, n) > 0.0) n = normalize(n);
    vec3 ambient = uGlobalAmbient, diffuse = vec3(0.0), specular = vec3(0.0);
    vec3 toEye = vec3(0.0, 0.0, -1.0);
    if (uLocalViewer && dot(pos, pos) > 0.0) toEye = normalize(-pos);
    for (int i = 0; i < uLightCount; ++i) {
        vec3 l;
        float atten = 1.0;
        if (uLightType[i] == 3) {
            l = -uLightDirection[i];
        } else {
            l = uLightPosition[i] - pos;
            float dist = length(l);
            if (dist > uLightAtten[i].x) continue;
            float denom = uLightAtten[i].y + uLightAtten[i].z * dist + uLightAtten[i].w * dist * dist;
            atten = denom > 0.0 ? 1.0 / denom : 1.0;
            if (dist > 0.0) l /= dist;
            if (uLightType[i] == 2) {
                float rho = -dot(l, uLightDirection[i]);
                float spot;
                if (rho > uLightSpot[i].x) spot = 1.0;
                else if (rho <= uLightSpot[i].y) spot = 0.0;
                else {
                    float t = (rho - uLightSpot[i].y) / (uLightSpot[i].x - uLightSpot[i].y);
                    spot = uLightSpot[i].z == 1.0 ? t : pow(t, uLightSpot[i].z);
                }
                atten *= spot;
            }
        }
        ambient += atten * uLightAmbient[i];
        float nl = dot(n, l);
        if (nl <= 0.0) continue;
        diffuse += atten * nl * uLightDiffuse[i];
        if (uSpecularEnable) {
            vec3 h = l + toEye;
            if (dot(h, h) > 0.0) h = normalize(h);
            float nh = dot(n, h);
            if (nh > 0.0) specular += atten * pow(nh, uPower) * uLightSpecular[i];
        }
    }
    vDiffuse = vec4(clamp(me.rgb + ma.rgb * ambient + md.rgb * diffuse, 0.0, 1.0), clamp(md.a, 0.0, 1.0));
    vSpecular = clamp(ms.rgb * specular, 0.0, 1.0);
}

void main()
{
    if (uPretransformed) {
        // Screen pixels; the platform's pixel centres are at whole coordinates, ours at halves.
        float rhw = aPosition.w;
        float w = (rhw > 0.0 && !isinf(rhw)) ? 1.0 / rhw : 1.0;
        vec2 ndc = vec2((aPosition.x + 0.5 - uViewport.x) * 2.0 / uViewport.z - 1.0,
                        1.0 - (aPosition.y + 0.5 - uViewport.y) * 2.0 / uViewport.w);
        gl_Position = vec4(ndc * w, aPosition.z * w, w);
    } else {
        vec4 p = uWvp * vec4(aPosition.xyz, 1.0);
        p.x += p.w / uViewport.z;
        p.y -= p.w / uViewport.w;
        gl_Position = p;
    }
    if (uLighting) {
        Light((uWv * vec4(aPosition.xyz, 1.0)).xyz, uNormalMatrix * aNormal);
    } else {
        vDiffuse = aDiffuse;
        vSpecular = aSpecular.rgb;
    }
    vTexCoord = aTexCoord;
}
)";

const char* const kFragmentShader = R"(
INTERP in vec4 vDiffuse;
INTERP in vec3 vSpecular;
in vec2 vTexCoord;
out vec4 fragColor;

uniform sampler2D uTexture;
uniform ivec3 uColorStage;  // operation, argument 1, argument 2
uniform ivec3 uAlphaStage;
uniform vec4 uFactor;
uniform bool uSpecularAdd;
uniform bool uAlphaTest;
uniform int uAlphaFunc;
uniform float uAlphaRef;

vec4 texel;

vec4 Source(int arg)
{
    vec4 v;
    int select = arg & 15;
    if (select == 2) v = texel;
    else if (select == 3) v = uFactor;
    else if (select == 4) v = vec4(vSpecular, 0.0);
    else v = vDiffuse;  // diffuse, and current at the first stage
    if ((arg & 16) != 0) v = 1.0 - v;
    if ((arg & 32) != 0) v = vec4(v.a);
    return v;
}

vec4 Combine(int op, vec4 a, vec4 b)
{
    if (op == 2) return a;
    if (op == 3) return b;
    if (op == 4) return a * b;
    if (op == 5) return min(a * b * 2.0, 1.0);
    if (op == 6) return min(a * b * 4.0, 1.0);
    if (op == 7) return min(a + b, 1.0);
    if (op == 8) return clamp(a + b - 0.5, 0.0, 1.0);
    if (op == 9) return clamp(2.0 * (a + b - 0.5), 0.0, 1.0);
    if (op == 10) return max(a - b, 0.0);
    if (op == 11) return min(a + b - a * b, 1.0);
    if (op == 12 || op == 16) return mix(b, a, vDiffuse.a);
    if (op == 13) return mix(b, a, texel.a);
    if (op == 14) return mix(b, a, uFactor.a);
    if (op == 15) return min(a + b * (1.0 - texel.a), 1.0);
    return a;
}

bool Compare(int func, float value, float reference)
{
    if (func == 1) return false;
    if (func == 2) return value < reference;
    if (func == 3) return value == reference;
    if (func == 4) return value <= reference;
    if (func == 5) return value > reference;
    if (func == 6) return value != reference;
    if (func == 7) return value >= reference;
    return true;
}

void main()
{
    texel = texture(uTexture, vTexCoord);
    vec4 current = vDiffuse;
    if (uColorStage.x != 1)
        current.rgb = Combine(uColorStage.x, Source(uColorStage.y), Source(uColorStage.z)).rgb;
    if (uAlphaStage.x != 1)
        current.a = Combine(uAlphaStage.x, Source(uAlphaStage.y), Source(uAlphaStage.z)).a;
    if (uSpecularAdd) current.rgb += vSpecular;
    current = clamp(current, 0.0, 1.0);
    if (uAlphaTest && !Compare(uAlphaFunc, floor(current.a * 255.0 + 0.5), uAlphaRef)) discard;
    fragColor = current;
}
)";

GLuint Compile(GLenum kind, const char* body, bool flat)
{
    // Only comments and white space may come before the version directive, so the prefix is put
    // together here and the bodies start without one.
    std::string source = "#version 330\n";
    // Both stages must get the same setting, because version 3.30 requires matching interpolation
    // qualifiers.
    source += flat ? "#define INTERP flat\n" : "#define INTERP smooth\n";
    source += body;
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "d3d8 HAL: shader does not compile: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GlProgram::~GlProgram()
{
    if (m_program) glDeleteProgram(m_program);
}

bool GlProgram::Build(bool flatShading)
{
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader, flatShading);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader, flatShading);
    // Both stages are compiled before this check, so one run logs the errors of both.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    m_program = glCreateProgram();
    glAttachShader(m_program, vs);
    glAttachShader(m_program, fs);
    glLinkProgram(m_program);
    // Attached shaders are only marked for deletion and go away with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(m_program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(m_program, sizeof log, nullptr, log);
        std::fprintf(stderr, "d3d8 HAL: shader program does not link: %s\n", log);
        glDeleteProgram(m_program);
        // Zeroed so that the destructor does not delete the name again.
        m_program = 0;
        return false;
    }
    // A uniform the linker removed gives -1, which glUniform calls ignore.
    auto at = [this](const char* name) { return glGetUniformLocation(m_program, name); };
    ProgramUniforms& u = m_uniforms;
    u.pretransformed = at("uPretransformed");
    u.wvp = at("uWvp");
    u.wv = at("uWv");
    u.normalMatrix = at("uNormalMatrix");
    // Width and height are divisors in the shader, so neither may be zero.
    u.viewport = at("uViewport");
    u.lighting = at("uLighting");
    u.specularEnable = at("uSpecularEnable");
    u.normalizeNormals = at("uNormalize");
    u.localViewer = at("uLocalViewer");
    u.hasDiffuse = at("uHasDiffuse");
    u.hasSpecular = at("uHasSpecular");
    // In each component 1 takes the vertex diffuse and 2 the vertex specular, if the vertex has
    // them; otherwise the material colour is used.
    u.sources = at("uSources");
    u.matDiffuse = at("uMatDiffuse");
    u.matAmbient = at("uMatAmbient");
    u.matSpecular = at("uMatSpecular");
    u.matEmissive = at("uMatEmissive");
    u.power = at("uPower");
    u.globalAmbient = at("uGlobalAmbient");
    // The shader's light arrays have eight entries, so the count must not go above kMaxLights.
    u.lightCount = at("uLightCount");
    u.lightType = at("uLightType");
    u.lightDiffuse = at("uLightDiffuse");
    u.lightSpecular = at("uLightSpecular");
    u.lightAmbient = at("uLightAmbient");
    u.lightPosition = at("uLightPosition");
    u.lightDirection = at("uLightDirection");
    // Range comes first, then the three factors: 1, 0.5 and 0 at distance 2 give 1 / (1 + 1) =
    // 0.5.
    u.lightAtten = at("uLightAtten");
    // Between the two cones the factor is interpolated by cosine: with bounds 0.9 and 0.7, a
    // cosine of 0.8 gives 0.5, and a falloff of 2 makes it 0.25.
    u.lightSpot = at("uLightSpot");
    u.texture = at("uTexture");
    u.colorStage = at("uColorStage");
    u.alphaStage = at("uAlphaStage");
    u.factor = at("uFactor");
    u.specularAdd = at("uSpecularAdd");
    u.alphaTest = at("uAlphaTest");
    u.alphaFunc = at("uAlphaFunc");
    u.alphaRef = at("uAlphaRef");
    // glUniform1i writes to the program in use, so it is bound first. The sampler then stays on
    // texture unit 0, where the texture to be sampled must be bound.
    glUseProgram(m_program);
    glUniform1i(u.texture, 0);
    return true;
}

}  // namespace d3d8hal
