// Vertex lighting against the platform's fixed-function formulas, sampled in the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "raster_test_support.h"

using namespace reftest;

namespace {

// Held in doubles so that rounding in the reference stays far below the tolerances of 1 to 3
// colour steps used by the tests.
struct Vec {
    double x, y, z;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Divides by the length, so a zero vector yields NaN. Callers must pass a vector with some length.
Vec Unit(Vec a) { return a * (1.0 / std::sqrt(Dot(a, a))); }

D3DCOLORVALUE Rgba(float r, float g, float b, float a = 1.f) { return D3DCOLORVALUE{r, g, b, a}; }

struct Rgb {
    double r, g, b;
};

// The documented fixed-function model, evaluated independently for one vertex in view space:
// emissive + ambient * (global + sum light ambient) + diffuse * sum(atten * spot * Ld * N.L),
// specular = sum(atten * spot * Ls * (N.H)^power), each clamped to 0..1.
struct Expected {
    // Diffuse and specular are clamped separately and left unsummed; a caller that needs the final
    // pixel adds them and limits the sum to 1 again.
    Rgb diffuse, specular;
};

// Both p and n are in view space, and n must already have unit length because it is used as given.
// Light positions and directions are used without a transform, so they too must be valid in view
// space.
Expected Reference(const D3DMATERIAL8& m, Rgb global, const std::vector<D3DLIGHT8>& lights, Vec p, Vec n, bool specular)
{
    // Starting the ambient sum at the global term lets the material's ambient colour scale it
    // together with the lights' ambient.
    Rgb amb = global, dif{0, 0, 0}, spe{0, 0, 0};
    for (const D3DLIGHT8& l : lights) {
        Vec toLight;
        double atten = 1;
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            // Direction is the way the light travels, so it is negated to point from the surface
            // to the light.
            toLight = Unit(Vec{-l.Direction.x, -l.Direction.y, -l.Direction.z});
        } else {
            const Vec d = Vec{l.Position.x, l.Position.y, l.Position.z} - p;
            const double dist = std::sqrt(Dot(d, d));
            // Leaves before the ambient sum is touched, so a light out of range adds nothing at
            // all. A vertex at exactly Range is still lit.
            if (dist > l.Range) continue;
            // Not capped at 1: with factors 0.5, 0.3 and 0.2, distance 1 gives 1.0, but distance
            // 0.5 gives 1 / 0.7 = 1.43. At least one factor must be nonzero to avoid dividing by
            // zero.
            atten = 1.0 / (l.Attenuation0 + l.Attenuation1 * dist + l.Attenuation2 * dist * dist);
            toLight = d * (1 / dist);
            if (l.Type == D3DLIGHT_SPOT) {
                // Cosine of the angle between the spot's axis and the ray from the light to the
                // vertex, hence the flipped toLight.
                const double rho = Dot(toLight * -1, Unit(Vec{l.Direction.x, l.Direction.y, l.Direction.z}));
                // Theta and Phi span the full cones, so half of each is measured from the axis. A
                // smaller angle has the larger cosine, which makes inner the greater of the two.
                const double inner = std::cos(l.Theta / 2), outer = std::cos(l.Phi / 2);
                // For Theta 0.4 and Phi 1.1 the limits are cosines 0.980 and 0.853. A rho of 0.916
                // lies halfway, and Falloff 2 turns that 0.5 into 0.25. Equal cones never reach
                // the division, since one of the first two branches then applies.
                double spot = rho > inner ? 1 : (rho <= outer ? 0 : std::pow((rho - outer) / (inner - outer), l.Falloff));
                atten *= spot;
            }
        }
        // Added before the N.L test, so a vertex facing away still receives the light's ambient,
        // scaled by distance and cone.
        amb = {amb.r + atten * l.Ambient.r, amb.g + atten * l.Ambient.g, amb.b + atten * l.Ambient.b};
        const double nl = Dot(n, toLight);
        // Skips specular as well as diffuse: a highlight needs a surface that faces the light.
        if (nl <= 0) continue;
        dif = {dif.r + atten * nl * l.Diffuse.r, dif.g + atten * nl * l.Diffuse.g, dif.b + atten * nl * l.Diffuse.b};
        if (specular) {
            // The eye is the origin of view space, so the direction to it is -p. The half vector
            // therefore varies with the vertex even under a directional light.
            const Vec h = Unit(toLight + Unit(p * -1));
            const double nh = Dot(n, h);
            if (nh > 0) {
                const double s = atten * std::pow(nh, m.Power);
                spe = {spe.r + s * l.Specular.r, spe.g + s * l.Specular.g, spe.b + s * l.Specular.b};
            }
        }
    }
    auto clamp = [](double v) { return std::clamp(v, 0.0, 1.0); };
    Expected e;
    // Clamping happens once, after all lights are summed, so the partial sums may exceed 1 without
    // losing anything to an early limit.
    e.diffuse = {clamp(m.Emissive.r + m.Ambient.r * amb.r + m.Diffuse.r * dif.r),
                 clamp(m.Emissive.g + m.Ambient.g * amb.g + m.Diffuse.g * dif.g),
                 clamp(m.Emissive.b + m.Ambient.b * amb.b + m.Diffuse.b * dif.b)};
    e.specular = {clamp(m.Specular.r * spe.r), clamp(m.Specular.g * spe.g), clamp(m.Specular.b * spe.b)};
    return e;
}

// Tolerance is in steps of 1/255. The expected value is scaled but not rounded, so up to half a
// step of it is spent on the image's own rounding. Alpha is not checked.
void ExpectColor(uint32_t argb, Rgb expected, int tolerance, const char* where, int x, int y)
{
    EXPECT_NEAR(Channel(argb, 16), expected.r * 255, tolerance) << where << " red at " << x << "," << y;
    EXPECT_NEAR(Channel(argb, 8), expected.g * 255, tolerance) << where << " green at " << x << "," << y;
    EXPECT_NEAR(Channel(argb, 0), expected.b * 255, tolerance) << where << " blue at " << x << "," << y;
}

// Diffuse and emissive differ in every channel, so swapped channels change the result. White
// specular passes the light's specular colour through unscaled.
D3DMATERIAL8 Material()
{
    D3DMATERIAL8 m{};
    m.Diffuse = Rgba(0.8f, 0.6f, 0.4f, 1.f);
    m.Ambient = Rgba(0.5f, 0.5f, 0.5f);
    m.Specular = Rgba(1.f, 1.f, 1.f);
    m.Emissive = Rgba(0.05f, 0.f, 0.1f);
    m.Power = 8.f;
    return m;
}

}  // namespace

// A finely tessellated unit sphere under a directional light: at pixels inside its outline
// the colour is the lighting formula at the surface point the pixel's ray hits.
TEST(Lighting, LitSphereMatchesTheFormula)
{
    const int size = 96;
    TestTarget t(size, size);
    const Vec eye{0, 0, -4};
    // With the eye on the z axis looking at the origin and y up, the view matrix is a pure
    // translation. Normals and the light direction thus keep their world values in view space.
    t.State().view = LookAtLH({0, 0, -4}, {0, 0, 0}, {0, 1, 0});
    t.State().projection = PerspectiveFovLH(0.7f, 1.f, 0.5f, 20.f);
    t.State().material = Material();
    t.RenderState(D3DRS_AMBIENT) = 0x00202020u;
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = Rgba(1.f, 0.9f, 0.8f);
    light.Ambient = Rgba(0.1f, 0.1f, 0.1f);
    // Not of unit length (about 0.95), so the result matches only if the direction is normalised
    // before use, as Reference does.
    light.Direction = {0.4f, -0.5f, 0.7f};
    // The state holds a pointer to the light, which has to stay alive until the draw.
    t.State().lights = &light;
    t.State().lightCount = 1;
    ASSERT_EQ(t.Clear(0xFF000000u), S_OK);

    std::vector<LitVertex> v;
    std::vector<uint16_t> idx;
    const int slices = 96, stacks = 48;
    // Both loops include their end value: the last column repeats the first to close the seam.
    // That makes 49 * 97 = 4753 vertices, well within 16-bit indices.
    for (int j = 0; j <= stacks; ++j)
        for (int i = 0; i <= slices; ++i) {
            const double phi = M_PI * j / stacks, theta = 2 * M_PI * i / slices;
            const float nx = static_cast<float>(std::sin(phi) * std::cos(theta)), ny = static_cast<float>(std::cos(phi)),
                        nz = static_cast<float>(std::sin(phi) * std::sin(theta));
            // On a unit sphere around the origin the position is also the normal.
            v.push_back({nx, ny, nz, nx, ny, nz});
        }
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            // A row holds slices + 1 vertices, so c lies directly below a. For j = 1, i = 0 the
            // cell is a = 97, b = 98, c = 194, d = 195.
            const uint16_t a = static_cast<uint16_t>(j * (slices + 1) + i), b = static_cast<uint16_t>(a + 1);
            const uint16_t c = static_cast<uint16_t>(a + slices + 1), d = static_cast<uint16_t>(c + 1);
            idx.insert(idx.end(), {a, b, c, b, d, c});
        }
    // Both windings are drawn, so the index order above does not matter; the far half is
    // rasterised too and the near surface has to win by depth.
    t.RenderState(D3DRS_CULLMODE) = D3DCULL_NONE;
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLELIST, static_cast<UINT>(idx.size() / 3), v.data(), sizeof(LitVertex), kLitVertexFvf,
                     static_cast<UINT>(v.size()), idx.data()),
              S_OK);

    // View space is world space shifted by 4 along z; rays leave the eye through pixel centres.
    const double tanHalf = std::tan(0.35);
    const Rgb global{0x20 / 255.0, 0x20 / 255.0, 0x20 / 255.0};
    int sampled = 0;
    for (int y = 4; y < size; y += 7)
        for (int x = 4; x < size; x += 7) {
            // Pixel centres lie on whole coordinates, so no half is added: x = 48 maps to 0 and x
            // = 72 to 0.5. Image y runs downwards and is flipped.
            const double nx = (x - size / 2.0) / (size / 2.0), ny = (size / 2.0 - y) / (size / 2.0);
            const Vec dir = Unit(Vec{nx * tanHalf, ny * tanHalf, 1});
            // Solves s * s + 2 * b * s + c = 0 for the distance s along the unit ray. Through the
            // centre, b = -4 and c = 15 give disc = 1, and the nearer root 4 - 1 = 3 hits the
            // sphere at z = -1.
            const double b = Dot(eye, dir), c = Dot(eye, eye) - 1;
            const double disc = b * b - c;
            // The value falls from 1 at the centre to 0 at the outline, where the facets depart
            // most from the true sphere.
            if (disc < 0.25) continue;  // off or near the outline
            const Vec hit = eye + dir * (-b - std::sqrt(disc));
            const Vec viewHit{hit.x, hit.y, hit.z + 4};
            std::vector<D3DLIGHT8> lights = {light};
            // The world-space hit serves as the normal, while the lit position is the shifted one.
            const Expected e = Reference(t.State().material, global, lights, viewHit, hit, false);
            ExpectColor(t.Pixel(x, y), e.diffuse, 3, "sphere", x, y);
            ++sampled;
        }
    // Guards against a pass in which the outline test skipped nearly every sample.
    EXPECT_GT(sampled, 50);
}

// A grid facing the camera, with identity transforms so that view space is clip space: the
// pixel on each grid vertex carries exactly that vertex's lit colour. One light per case.
TEST(Lighting, PointAndSpotLightsWithAttenuationRangeAndSpecular)
{
    // The specular flag drives both the render state and Reference, so the two stay in step.
    struct Case {
        const char* name;
        D3DLIGHT8 light;
        bool specular;
    };
    std::vector<Case> cases;
    {
        D3DLIGHT8 l{};
        l.Type = D3DLIGHT_POINT;
        l.Diffuse = Rgba(1.f, 0.8f, 0.6f);
        l.Specular = Rgba(0.5f, 0.5f, 1.f);
        l.Ambient = Rgba(0.2f, 0.1f, 0.f);
        l.Position = {0.3f, -0.2f, -0.6f};
        l.Range = 100.f;
        l.Attenuation0 = 0.5f;
        l.Attenuation1 = 0.3f;
        l.Attenuation2 = 0.2f;
        // The case keeps its own copy of the light, so shortening Range afterwards leaves this one
        // unchanged.
        cases.push_back({"point with specular", l, true});
        // The light is 1.1 in front of the grid, so only vertices within sqrt(1.44 - 1.21) = 0.48
        // of the point below it are reached.
        l.Range = 1.2f;  // the grid's corners are out of range
        cases.push_back({"point with short range", l, false});
        D3DLIGHT8 s{};
        s.Type = D3DLIGHT_SPOT;
        s.Diffuse = Rgba(0.9f, 0.9f, 0.9f);
        s.Position = {-0.2f, 0.1f, -1.f};
        s.Direction = {0.1f, -0.1f, 1.f};
        s.Range = 100.f;
        s.Attenuation0 = 1.f;
        // Seen from 1.5 away, the half angles 0.2 and 0.55 give a full-strength disc of radius
        // about 0.3 that fades out near 0.92, so the grid meets all three branches of the spot
        // formula.
        s.Theta = 0.4f;
        s.Phi = 1.1f;
        s.Falloff = 2.f;
        cases.push_back({"spot with falloff", s, false});
    }
    for (const Case& c : cases) {
        const int size = 64;
        TestTarget t(size, size);
        t.State().material = Material();
        t.RenderState(D3DRS_AMBIENT) = 0x00101010u;
        t.RenderState(D3DRS_SPECULARENABLE) = c.specular;
        t.State().lights = &c.light;
        t.State().lightCount = 1;
        ASSERT_EQ(t.Clear(0xFF000000u), S_OK);
        const int cells = 8;
        std::vector<LitVertex> v;
        std::vector<uint16_t> idx;
        // Rows run from top to bottom and vertices are 0.25 apart. The normals point along -z,
        // towards the viewer and the lights.
        for (int j = 0; j <= cells; ++j)
            for (int i = 0; i <= cells; ++i)
                v.push_back({-1.f + 2.f * i / cells, 1.f - 2.f * j / cells, 0.5f, 0.f, 0.f, -1.f});
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < cells; ++i) {
                const uint16_t a = static_cast<uint16_t>(j * (cells + 1) + i), b = static_cast<uint16_t>(a + 1);
                const uint16_t cc = static_cast<uint16_t>(a + cells + 1), d = static_cast<uint16_t>(cc + 1);
                idx.insert(idx.end(), {a, b, cc, b, d, cc});
            }
        ASSERT_EQ(t.Draw(D3DPT_TRIANGLELIST, static_cast<UINT>(idx.size() / 3), v.data(), sizeof(LitVertex), kLitVertexFvf,
                         static_cast<UINT>(v.size()), idx.data()),
                  S_OK);
        std::vector<D3DLIGHT8> lights = {c.light};
        const Rgb global{0x10 / 255.0, 0x10 / 255.0, 0x10 / 255.0};
        // The outer ring is left out, since its right and bottom vertices would fall on pixel 64,
        // outside the target.
        for (int j = 1; j < cells; ++j)
            for (int i = 1; i < cells; ++i) {
                const LitVertex& lv = v[static_cast<size_t>(j * (cells + 1) + i)];
                const Expected e = Reference(t.State().material, global, lights, {lv.x, lv.y, lv.z}, {0, 0, -1}, c.specular);
                // Specular is added after diffuse has been clamped, and the sum saturates again.
                // With specular off, Reference returns zero for it.
                const Rgb sum{std::min(1.0, e.diffuse.r + e.specular.r), std::min(1.0, e.diffuse.g + e.specular.g),
                              std::min(1.0, e.diffuse.b + e.specular.b)};
                // Eight pixels per cell: vertex i = 3 has x = -0.25, which the viewport maps to
                // (-0.25 + 1) * 32 = 24 = 3 * 8.
                const int px = i * size / cells, py = j * size / cells;
                ExpectColor(t.Pixel(px, py), sum, 1, c.name, px, py);
            }
    }
}

// Without lighting the vertex colour goes straight through; with lighting, colour-vertex
// routes it into the diffuse material.
TEST(Lighting, VertexColourSourcesFollowTheStates)
{
    struct Case {
        BOOL lighting, colorVertex;
        uint32_t expected;
    };
    // One directional light head-on with N.L = 1, white, no ambient: lit colour = diffuse material.
    const Case cases[] = {{FALSE, TRUE, 0xFF336699u}, {TRUE, TRUE, 0xFF336699u}, {TRUE, FALSE, 0xFFCC8040u}};
    for (const Case& c : cases) {
        TestTarget t(8, 8);
        t.RenderState(D3DRS_LIGHTING) = c.lighting;
        t.RenderState(D3DRS_COLORVERTEX) = c.colorVertex;
        // Differs from the vertex colour in all three channels, so the pixel reveals which source
        // was used.
        t.State().material.Diffuse = Rgba(0xCC / 255.f, 0x80 / 255.f, 0x40 / 255.f);
        D3DLIGHT8 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = Rgba(1, 1, 1);
        // Travels along +z against normals of -z, which gives N.L = 1.
        light.Direction = {0, 0, 1};
        t.State().lights = &light;
        t.State().lightCount = 1;
        ASSERT_EQ(t.Clear(0xFF000000u), S_OK);
        // Members must follow the FVF's fixed order of position, normal, diffuse, without gaps.
        struct V {
            float x, y, z, nx, ny, nz;
            DWORD color;
        };
        const DWORD col = 0xFF336699u;
        std::vector<V> v = {{-1, 1, 0.5f, 0, 0, -1, col}, {1, 1, 0.5f, 0, 0, -1, col}, {-1, -1, 0.5f, 0, 0, -1, col},
                            {1, -1, 0.5f, 0, 0, -1, col}};
        ASSERT_EQ(t.DrawUP(D3DPT_TRIANGLESTRIP, 2, v, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE), S_OK);
        const uint32_t got = t.Pixel(4, 4);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(Channel(got, shift), Channel(c.expected, shift), 1)
                << "lighting " << c.lighting << " colour vertex " << c.colorVertex;
    }
}
