/*
 * Cuts triangles and line segments against a set of planes, skipping planes that no input vertex's
 * clipCode flags. PlanesOf supplies the planes and Distance gives a signed distance that is zero
 * or more inside. Triangles pass through the planes one at a time, each pass feeding the next,
 * while segments only narrow a parameter range and are interpolated once at the end. Clip codes
 * must be set beforehand, because an unflagged plane is not tested.
 */
#include "clipper.h"

namespace d3d8ref {

namespace {

struct Plane {
    float x, y, z, w, k;
    uint32_t bit;
};

// Pre-transformed vertices get x and y planes in pixels with the guard in k, so x = -g is still
// inside. Otherwise the guard scales w: with guardX 2 and w 3, x is kept from -6 to 6. Near keeps
// z >= 0 and far keeps z <= w.
int PlanesOf(const ClipSpace& s, Plane planes[6])
{
    if (s.pretransformed) {
        const float g = s.guardX;
        planes[0] = {1, 0, 0, 0, g, kGuardLeft};
        planes[1] = {-1, 0, 0, 0, g, kGuardRight};
        planes[2] = {0, 1, 0, 0, g, kGuardTop};
        planes[3] = {0, -1, 0, 0, g, kGuardBottom};
        return 4;
    }
    planes[0] = {0, 0, 1, 0, 0, kClipNear};
    planes[1] = {0, 0, -1, 1, 0, kClipFar};
    planes[2] = {1, 0, 0, s.guardX, 0, kGuardLeft};
    planes[3] = {-1, 0, 0, s.guardX, 0, kGuardRight};
    planes[4] = {0, 1, 0, s.guardY, 0, kGuardBottom};
    planes[5] = {0, -1, 0, s.guardY, 0, kGuardTop};
    return 6;
}

float Distance(const Plane& p, const ClipVertex& v)
{
    return p.x * v.pos[0] + p.y * v.pos[1] + p.z * v.pos[2] + p.w * v.pos[3] + p.k;
}

ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t)
{
    ClipVertex r;
    for (int i = 0; i < 4; ++i) r.pos[i] = a.pos[i] + (b.pos[i] - a.pos[i]) * t;
    for (int i = 0; i < kAttrCount; ++i) r.attr[i] = a.attr[i] + (b.attr[i] - a.attr[i]) * t;
    r.clipCode = 0;
    return r;
}

}  // namespace

int ClipTriangle(const ClipSpace& space, const ClipVertex& a, const ClipVertex& b, const ClipVertex& c,
                 PolygonVertex out[kMaxPolygon])
{
    Plane planes[6];
    const int planeCount = PlanesOf(space, planes);
    PolygonVertex bufA[kMaxPolygon], bufB[kMaxPolygon];
    PolygonVertex* cur = bufA;
    PolygonVertex* next = bufB;
    cur[0] = {a, true};
    cur[1] = {b, true};
    cur[2] = {c, true};
    int n = 3;
    const uint32_t any = a.clipCode | b.clipCode | c.clipCode;
    for (int p = 0; p < planeCount && n > 0; ++p) {
        const Plane& plane = planes[p];
        if (!(any & plane.bit)) continue;
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const PolygonVertex& v0 = cur[i];
            const PolygonVertex& v1 = cur[(i + 1) % n];
            float d0 = Distance(plane, v0.v);
            float d1 = Distance(plane, v1.v);
            bool in0 = d0 >= 0.f, in1 = d1 >= 0.f;
            if (in0) next[m++] = v0;
            if (in0 != in1 && m < kMaxPolygon) {
                // Always interpolate from the inside vertex so shared edges clip identically.
                PolygonVertex nv;
                if (in0) {
                    nv.v = Lerp(v0.v, v1.v, d0 / (d0 - d1));
                    // The side starting at this exit point runs along the clip plane, so it is not
                    // an original edge. An entry point is followed by the rest of v0's edge and
                    // takes over its flag.
                    nv.edge = false;
                } else {
                    nv.v = Lerp(v1.v, v0.v, d1 / (d1 - d0));
                    nv.edge = v0.edge;
                }
                next[m++] = nv;
            }
            if (m >= kMaxPolygon - 1) break;
        }
        n = m;
        PolygonVertex* t = cur;
        cur = next;
        next = t;
    }
    for (int i = 0; i < n; ++i) out[i] = cur[i];
    return n >= 3 ? n : 0;
}

bool ClipSegment(const ClipSpace& space, ClipVertex& a, ClipVertex& b)
{
    Plane planes[6];
    const int planeCount = PlanesOf(space, planes);
    const uint32_t any = a.clipCode | b.clipCode;
    float t0 = 0.f, t1 = 1.f;
    for (int p = 0; p < planeCount; ++p) {
        if (!(any & planes[p].bit)) continue;
        float d0 = Distance(planes[p], a);
        float d1 = Distance(planes[p], b);
        if (d0 < 0.f && d1 < 0.f) return false;
        if (d0 < 0.f) {
            float t = d0 / (d0 - d1);
            if (t > t0) t0 = t;
        } else if (d1 < 0.f) {
            // With d0 = 3 and d1 = -1 the crossing is at t = 0.75, and only the part before it
            // stays.
            float t = d0 / (d0 - d1);
            if (t < t1) t1 = t;
        }
    }
    if (t0 > t1) return false;
    ClipVertex na = t0 > 0.f ? Lerp(a, b, t0) : a;
    ClipVertex nb = t1 < 1.f ? Lerp(a, b, t1) : b;
    a = na;
    b = nb;
    return true;
}

}  // namespace d3d8ref
