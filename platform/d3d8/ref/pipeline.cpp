// The reference pipeline's drawing: vertex processing and assembly of a call, binning, drawing at
// once (tiles and bands on the workers), and clears.
#include "pipeline_impl.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "clipper.h"
#include "fragment_pipeline.h"
#include "line_rasterizer.h"
#include "ref_common.h"
#include "surface_formats.h"
#include "triangle_rasterizer.h"
#include "vertex_processing.h"
#include "worker_pool.h"

namespace d3d8ref {

namespace {

// The planes of the view itself. Primitives are rejected by these bits, while kMustClip decides
// whether one that remains has to be cut.
constexpr uint32_t kViewVolume = kClipLeft | kClipRight | kClipBottom | kClipTop | kClipNear | kClipFar;

// The count is 64 bits wide because it may exceed a UINT: a list of 1431655766 triangles needs
// 4294967298 indices, which would wrap to 2 and pass the check against the vertex count. False for
// an unknown type.
bool IndexCountFor(D3DPRIMITIVETYPE type, UINT primitives, uint64_t* count)
{
    const uint64_t n = primitives;
    switch (type) {
    case D3DPT_POINTLIST: *count = n; return true;
    case D3DPT_LINELIST: *count = 2 * n; return true;
    case D3DPT_LINESTRIP: *count = n + 1; return true;
    case D3DPT_TRIANGLELIST: *count = 3 * n; return true;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: *count = n + 2; return true;
    default: return false;
    }
}

// Clears are most of a frame's stores: 16 bytes at a time, since the compiler leaves a plain
// fill one pixel per store.
template <class T>
void FillRow(T* p, int64_t count, T value)
{
    static_assert(sizeof(T) == 2 || sizeof(T) == 4);
    const __m128i v = sizeof(T) == 4 ? _mm_set1_epi32(static_cast<int>(value)) : _mm_set1_epi16(static_cast<short>(value));
    constexpr int64_t kLanes = 16 / sizeof(T);
    int64_t i = 0;
    // The stores are unaligned, since a rectangle may begin at any pixel. For 45 values of 16 bits
    // this loop writes 32, the next one 8 and the last one 5; a count of zero or less writes
    // nothing.
    for (; i + 4 * kLanes <= count; i += 4 * kLanes) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + kLanes), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 2 * kLanes), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 3 * kLanes), v);
    }
    for (; i + kLanes <= count; i += kLanes) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
    for (; i < count; ++i) p[i] = value;
}

// FillRow for clears that keep some bits (the stencil of a depth clear): each value becomes
// (value & keep) | set, 16 bytes at a time.
template <class T>
void MaskRow(T* p, int64_t count, T keep, T set)
{
    static_assert(sizeof(T) == 2 || sizeof(T) == 4);
    const __m128i k = sizeof(T) == 4 ? _mm_set1_epi32(static_cast<int>(keep)) : _mm_set1_epi16(static_cast<short>(keep));
    const __m128i v = sizeof(T) == 4 ? _mm_set1_epi32(static_cast<int>(set)) : _mm_set1_epi16(static_cast<short>(set));
    constexpr int64_t kLanes = 16 / sizeof(T);
    // Reads 16 bytes and writes them back with the bits in keep untouched: 0x12345678 with keep
    // 0xFF and set 0xFFFFFF00 becomes 0xFFFFFF78.
    auto one = [&](int64_t i) {
        __m128i* q = reinterpret_cast<__m128i*>(p + i);
        _mm_storeu_si128(q, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(q), k), v));
    };
    int64_t i = 0;
    for (; i + 4 * kLanes <= count; i += 4 * kLanes) {
        one(i);
        one(i + kLanes);
        one(i + 2 * kLanes);
        one(i + 3 * kLanes);
    }
    for (; i + kLanes <= count; i += kLanes) one(i);
    for (; i < count; ++i) p[i] = static_cast<T>((p[i] & keep) | set);
}

// The smallest and largest of count indices, eight or four at a time: a large indexed draw
// reads each of its indices here once before anything else can start.
void IndexRange(const void* indices, bool is32, uint64_t count, UINT* lo, UINT* hi)
{
    // A count of zero would leave the low end above the high one; Draw returns before calling this
    // when there are no primitives.
    uint64_t i = 0;
    if (is32) {
        const uint32_t* p = static_cast<const uint32_t*>(indices);
        uint32_t l = UINT32_MAX, h = 0;
        if (count >= 4) {
            // Signed compares of values with the top bit flipped order them as unsigned.
            const __m128i flip = _mm_set1_epi32(INT32_MIN);
            // These are the flipped forms of UINT32_MAX and 0, the same starting values as l and
            // h.
            __m128i vl = _mm_set1_epi32(INT32_MAX), vh = _mm_set1_epi32(INT32_MIN);
            for (; i + 4 <= count; i += 4) {
                const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), flip);
                // SSE2 has no minimum or maximum for 32-bit lanes, so the compare masks select
                // between the new and the old value.
                const __m128i less = _mm_cmplt_epi32(v, vl), more = _mm_cmpgt_epi32(v, vh);
                vl = _mm_or_si128(_mm_and_si128(less, v), _mm_andnot_si128(less, vl));
                vh = _mm_or_si128(_mm_and_si128(more, v), _mm_andnot_si128(more, vh));
            }
            alignas(16) uint32_t ls[4], hs[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(ls), _mm_xor_si128(vl, flip));
            _mm_store_si128(reinterpret_cast<__m128i*>(hs), _mm_xor_si128(vh, flip));
            // Folds the lanes into the scalar results, which the loop below continues with for the
            // last one to three indices.
            for (int k = 0; k < 4; ++k) l = std::min(l, ls[k]), h = std::max(h, hs[k]);
        }
        for (; i < count; ++i) l = std::min(l, p[i]), h = std::max(h, p[i]);
        *lo = l;
        *hi = h;
        return;
    }
    const uint16_t* p = static_cast<const uint16_t*>(indices);
    uint16_t l = UINT16_MAX, h = 0;
    if (count >= 8) {
        const __m128i flip = _mm_set1_epi16(INT16_MIN);
        __m128i vl = _mm_set1_epi16(INT16_MAX), vh = _mm_set1_epi16(INT16_MIN);
        for (; i + 8 <= count; i += 8) {
            const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), flip);
            // For 16-bit lanes SSE2 does have a signed minimum and maximum, so no masks are
            // needed.
            vl = _mm_min_epi16(vl, v);
            vh = _mm_max_epi16(vh, v);
        }
        alignas(16) uint16_t ls[8], hs[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(ls), _mm_xor_si128(vl, flip));
        _mm_store_si128(reinterpret_cast<__m128i*>(hs), _mm_xor_si128(vh, flip));
        for (int k = 0; k < 8; ++k) l = std::min(l, ls[k]), h = std::max(h, hs[k]);
    }
    for (; i < count; ++i) l = std::min(l, p[i]), h = std::max(h, p[i]);
    *lo = l;
    *hi = h;
}

}  // namespace

// Clears row y of the colour and depth surfaces between x0 and x1. Each surface is tested against
// its own rectangle, because the two may differ in size and either may have nothing to clear in
// this row.
void ClearRow(const ClearJob& job, int64_t y, int64_t x0, int64_t x1)
{
    if (y >= job.cy0 && y < job.cy1) {
        const int64_t l = std::max(job.cx0, x0), r = std::min(job.cx1, x1);
        uint8_t* row = job.colorBits + y * job.colorPitch;
        if (l < r) {
            if (job.colorBytes == 4) FillRow(reinterpret_cast<uint32_t*>(row) + l, r - l, job.colorValue);
            else FillRow(reinterpret_cast<uint16_t*>(row) + l, r - l, static_cast<uint16_t>(job.colorValue));
        }
    }
    if (y >= job.dy0 && y < job.dy1) {
        const int64_t l = std::max(job.dx0, x0), r = std::min(job.dx1, x1);
        if (l >= r) return;
        uint8_t* row = job.depthBits + y * job.depthPitch;
        const uint32_t keep = job.keep, set = job.set;
        if (job.depthBytes == 4) {
            uint32_t* p = reinterpret_cast<uint32_t*>(row);
            // With nothing to keep, the row is filled without reading it first.
            if (keep == 0) FillRow<uint32_t>(p + l, r - l, set);
            else MaskRow<uint32_t>(p + l, r - l, keep, set);
        } else {
            uint16_t* p = reinterpret_cast<uint16_t*>(row);
            // keep is the complement of a 32-bit mask, so its upper half is set even when all 16
            // bits of the value are replaced. Only the lower half counts here.
            if ((keep & 0xFFFFu) == 0) FillRow(p + l, r - l, static_cast<uint16_t>(set));
            else MaskRow(p + l, r - l, static_cast<uint16_t>(keep), static_cast<uint16_t>(set));
        }
    }
}

namespace {


// A clear's checked surfaces and encoded values, before it is cut to a rectangle.
struct ClearValues {
    // depth is also set for a clear of the stencil alone, which writes to the same surface.
    bool target = false, depth = false;
    int colorBytes = 0;
    uint32_t colorValue = 0;
    DepthLayout layout;
    // A stored depth value becomes (value & keep) | set.
    uint32_t set = 0, keep = 0;
};

// False for anything Clear must refuse: a missing or unusable surface, stencil bits the
// depth buffer lacks, z outside [0, 1].
bool PrepareClear(const DrawState& state, DWORD flags, D3DCOLOR color, float z, DWORD stencil, ClearValues* out)
{
    Surface* target = state.renderTarget;
    Surface* depth = state.depthStencil;
    const bool clearTarget = (flags & D3DCLEAR_TARGET) != 0;
    const bool clearDepth = (flags & D3DCLEAR_ZBUFFER) != 0;
    const bool clearStencil = (flags & D3DCLEAR_STENCIL) != 0;
    // The layout is written straight into out, so out may be partly filled when the result is
    // false.
    DepthLayout& layout = out->layout;
    // A pitch shorter than a row of pixels would let one row's fill run into the next.
    if (clearTarget && (!target || !target->bits || !IsRenderTargetFormat(target->format) ||
                        target->pitch < target->width * ColorBytesPerPixel(target->format)))
        return false;
    // Stencil bits live in the depth surface, so clearing either needs one that is usable.
    if (clearDepth || clearStencil) {
        if (!depth || !depth->bits || !GetDepthLayout(depth->format, &layout) || depth->pitch < depth->width * layout.bytes)
            return false;
        if (clearStencil && layout.stencilMask == 0) return false;
    }
    // Written as a negation so that NaN is refused too. z is checked even when only the colour is
    // cleared.
    if (!(z >= 0.f && z <= 1.f)) return false;
    out->target = clearTarget;
    out->depth = clearDepth || clearStencil;
    if (clearTarget) {
        out->colorBytes = ColorBytesPerPixel(target->format);
        out->colorValue = EncodeColor(target->format, color);
    }
    // Depth bits in their place within a stored value. With maxDepth 0xFFFFFF, shift 8 and
    // stencilMask 0xFF, a clear of depth alone keeps 0xFF, one of stencil alone keeps 0xFFFFFF00,
    // and both together keep nothing.
    const uint32_t depthBits = layout.maxDepth << layout.shift;
    out->set = (clearDepth ? DepthToInteger(layout, z) << layout.shift : 0) | (clearStencil ? (stencil & layout.stencilMask) : 0);
    out->keep = ~((clearDepth ? depthBits : 0) | (clearStencil ? layout.stencilMask : 0));
    return true;
}

// The clear of the rectangle [l, r) x [t, b), cut to each surface.
ClearJob MakeClearJob(const DrawState& state, const ClearValues& v, int64_t l, int64_t t, int64_t r, int64_t b)
{
    ClearJob job;
    if (v.target) {
        const Surface& target = *state.renderTarget;
        job.colorBits = target.bits;
        job.colorPitch = target.pitch;
        job.colorBytes = v.colorBytes;
        job.colorValue = v.colorValue;
        // A rectangle beside the surface leaves cx0 at or past cx1. Users of the job have to take
        // that as empty.
        job.cx0 = std::max<int64_t>(l, 0), job.cx1 = std::min<int64_t>(r, target.width);
        job.cy0 = std::max<int64_t>(t, 0), job.cy1 = std::min<int64_t>(b, target.height);
    }
    if (v.depth) {
        const Surface& depth = *state.depthStencil;
        job.depthBits = depth.bits;
        job.depthPitch = depth.pitch;
        job.depthBytes = v.layout.bytes;
        job.set = v.set;
        job.keep = v.keep;
        job.dx0 = std::max<int64_t>(l, 0), job.dx1 = std::min<int64_t>(r, depth.width);
        job.dy0 = std::max<int64_t>(t, 0), job.dy1 = std::min<int64_t>(b, depth.height);
    }
    return job;
}

}  // namespace

// A count set by D3D8_REF_THREADS is kept; otherwise the pool follows the machine's load.
std::unique_ptr<WorkerPool> MakePool()
{
    return std::make_unique<WorkerPool>(WorkerPool::DefaultThreadCount(), std::getenv("D3D8_REF_THREADS") == nullptr);
}

PipelineImpl::PipelineImpl()
{
    // Worker 0 exists from the start: its pixel stage is the one Draw configures and the one used
    // when the caller draws alone.
    m_workers.push_back(std::make_unique<WorkerContext>());
    // Workers of a started segment read the list while the caller adds to it.
    m_recorded.reserve(kMaxRecordedDraws);
}

// A started segment reads the recording: it ends before the members go.
PipelineImpl::~PipelineImpl() { FinishSegment(); }

ScreenVertex PipelineImpl::Project(const ClipVertex& v) const { return ProjectVertex(m_program, v); }

namespace {

// The flag marks an index into the chunk's own vertices; without it an index refers to m_screen.
// The third vertex added is returned as 2 | kLocalVertex.
uint32_t AddVertex(PrimitiveChunk& out, const ScreenVertex& v)
{
    out.verts.push_back(v);
    return static_cast<uint32_t>(out.verts.size() - 1) | kLocalVertex;
}

void EmitFilled(PrimitiveChunk& out, uint32_t a, uint32_t b, uint32_t c)
{
    out.prims.push_back({Primitive::kTriangle, false, {a, b, c}});
}

}  // namespace

// Triangles of no area go whatever the cull mode. Since this is asked before the fill mode is
// looked at, they leave no points or wireframe lines either.
bool PipelineImpl::Culled(int64_t area) const
{
    if (area == 0) return true;
    if (m_cull == D3DCULL_CCW) return area < 0;
    if (m_cull == D3DCULL_CW) return area > 0;
    return false;
}

// Relies on the specular values following the diffuse ones directly in attr. Texture coordinates
// stay each vertex's own.
void PipelineImpl::FlatCopy(const float* from, float* to) const
{
    std::memcpy(to + kAttrDiffuse, from + kAttrDiffuse, 8 * sizeof(float));  // diffuse and specular
}

void PipelineImpl::EmitTriangle(PrimitiveChunk& out, uint32_t a, uint32_t b, uint32_t c) const
{
    switch (m_fill) {
    case D3DFILL_POINT:
        out.prims.push_back({Primitive::kPoint, false, {a, a, a}});
        out.prims.push_back({Primitive::kPoint, false, {b, b, b}});
        out.prims.push_back({Primitive::kPoint, false, {c, c, c}});
        break;
    // The edges run round the triangle without their last pixels, so each corner is drawn by the
    // edge that starts there and not a second time by the one that ends there.
    case D3DFILL_WIREFRAME:
        out.prims.push_back({Primitive::kLine, false, {a, b, b}});
        out.prims.push_back({Primitive::kLine, false, {b, c, c}});
        out.prims.push_back({Primitive::kLine, false, {c, a, a}});
        break;
    default:
        EmitFilled(out, a, b, c);
        break;
    }
}

// The transformed arrays begin at the lowest index the call uses, hence the subtraction: with
// m_base 100, index 103 is entry 3. The tests run from cheap to costly, and the projected area is
// used only for triangles that need no clipping.
void PipelineImpl::DrawTriangle(PrimitiveChunk& out, UINT i0, UINT i1, UINT i2) const
{
    const uint32_t a = i0 - m_base, b = i1 - m_base, c = i2 - m_base;
    const ClipVertex& ca = m_clip[a];
    const ClipVertex& cb = m_clip[b];
    const ClipVertex& cc = m_clip[c];
    // A bit common to all three codes means the triangle lies wholly beyond one plane. Corners
    // beyond different planes share no bit, and such a triangle may still cross the view.
    if (ca.clipCode & cb.clipCode & cc.clipCode & kViewVolume) return;
    // One corner that is not finite drops the whole triangle before any clipping arithmetic can
    // spread it.
    if ((ca.clipCode | cb.clipCode | cc.clipCode) & kNonFinite) return;
    // A triangle that leaves the view without this flag is not cut here; the pixel stage's clip
    // rectangle limits what it draws.
    if ((ca.clipCode | cb.clipCode | cc.clipCode) & kMustClip) {
        DrawClippedTriangle(out, ca, cb, cc);
        return;
    }
    if (Culled(FixedArea(m_screen[a], m_screen[b], m_screen[c]))) return;
    if (!m_flat) {
        EmitTriangle(out, a, b, c);
        return;
    }
    // Neighbouring triangles share these vertices and may need another colour, so the changed ones
    // are copies in the chunk. This also leaves m_screen unwritten while several workers assemble
    // from it.
    ScreenVertex sb = m_screen[b];
    ScreenVertex sc = m_screen[c];
    FlatCopy(m_screen[a].attr, sb.attr);
    FlatCopy(m_screen[a].attr, sc.attr);
    const uint32_t nb = AddVertex(out, sb);
    const uint32_t nc = AddVertex(out, sc);
    EmitTriangle(out, a, nb, nc);
}

void PipelineImpl::DrawClippedTriangle(PrimitiveChunk& out, const ClipVertex& a, const ClipVertex& bIn,
                                       const ClipVertex& cIn) const
{
    ClipVertex b = bIn, c = cIn;
    // The colour is spread before clipping, so that vertices created on the edges get it too.
    if (m_flat) {
        FlatCopy(a.attr, b.attr);
        FlatCopy(a.attr, c.attr);
    }
    PolygonVertex poly[kMaxPolygon];
    const int n = ClipTriangle(m_clipSpace, a, b, c, poly);
    // Fewer than three corners enclose nothing.
    if (n < 3) return;
    ScreenVertex s[kMaxPolygon];
    for (int i = 0; i < n; ++i) s[i] = Project(poly[i].v);
    // The winding of the clipped polygon is that of the triangle; take it from the
    // whole polygon so slivers near the clip planes decide nothing.
    int64_t area = 0;
    for (int i = 1; i + 1 < n; ++i) area += FixedArea(s[0], s[i], s[i + 1]);
    if (Culled(area)) return;
    uint32_t id[kMaxPolygon];
    for (int i = 0; i < n; ++i) id[i] = AddVertex(out, s[i]);
    if (m_fill == D3DFILL_WIREFRAME) {
        // Only sides marked as edges are drawn. The remainder closes the polygon: with four
        // corners, side 3 runs from corner 3 back to corner 0.
        for (int i = 0; i < n; ++i)
            if (poly[i].edge) out.prims.push_back({Primitive::kLine, false, {id[i], id[(i + 1) % n], id[(i + 1) % n]}});
        return;
    }
    if (m_fill == D3DFILL_POINT) {
        // Every corner of the clipped polygon becomes a point, including those the clipping added.
        for (int i = 0; i < n; ++i) out.prims.push_back({Primitive::kPoint, false, {id[i], id[i], id[i]}});
        return;
    }
    // The polygon is filled as a fan round its first corner: five corners give (0, 1, 2), (0, 2,
    // 3) and (0, 3, 4).
    for (int i = 1; i + 1 < n; ++i) EmitFilled(out, id[0], id[i], id[i + 1]);
}

void PipelineImpl::DrawSegment(PrimitiveChunk& out, UINT i0, UINT i1) const
{
    const uint32_t ia = i0 - m_base, ib = i1 - m_base;
    // Copies, because flat shading and clipping change the ends while other segments may share the
    // originals.
    ClipVertex a = m_clip[ia];
    ClipVertex b = m_clip[ib];
    if (a.clipCode & b.clipCode & kViewVolume) return;
    if ((a.clipCode | b.clipCode) & kNonFinite) return;
    // The common case refers to the vertices already projected. Anything that alters an end needs
    // vertices of its own in the chunk.
    if (!m_flat && !((a.clipCode | b.clipCode) & kMustClip)) {
        out.prims.push_back({Primitive::kLine, m_lastPixel, {ia, ib, ib}});
        return;
    }
    // The first vertex gives the colour, and must do so before clipping moves it along the
    // segment.
    if (m_flat) FlatCopy(a.attr, b.attr);
    if ((a.clipCode | b.clipCode) & kMustClip) {
        if (!ClipSegment(m_clipSpace, a, b)) return;
    }
    const uint32_t na = AddVertex(out, Project(a));
    const uint32_t nb = AddVertex(out, Project(b));
    out.prims.push_back({Primitive::kLine, m_lastPixel, {na, nb, nb}});
}

void PipelineImpl::DrawPointPrimitive(PrimitiveChunk& out, UINT i0) const
{
    const uint32_t a = i0 - m_base;
    // A point has no extent to cut, so it is dropped as soon as its one vertex is outside the
    // view.
    if (m_clip[a].clipCode & (kViewVolume | kMustClip | kNonFinite)) return;
    out.prims.push_back({Primitive::kPoint, false, {a, a, a}});
}

namespace {

// A vertex's x and y in the low two lanes.
inline __m128 ScreenXY(const ScreenVertex& v) { return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&v.x))); }

}  // namespace

// A counting sort in two passes: the first finds each primitive's tiles and counts them, the
// second writes the references. A tile's references come out in ascending primitive order, which
// later keeps overlapping primitives in the order they were drawn. PrepareBins must have zeroed
// the counts.
void PipelineImpl::BinPrimitives(BinGroup& group, const PixelRect& view, int tilesX) const
{
    // ScreenBox's float steps two lanes at a time (x, y), the min and max operands in the
    // order std::min and std::max compare them, so each primitive gets the same tiles.
    static_assert(kTileSize == 64, "tiles are found by shifting");
    const PrimitiveChunk& chunk = m_chunks[group.chunk];
    std::vector<uint32_t>& first = group.first;
    group.spans.resize(group.end - group.begin);
    const __m128 one = _mm_set1_ps(1.f);
    const __m128 viewLo = _mm_setr_ps(static_cast<float>(view.left), static_cast<float>(view.top), 0.f, 0.f);
    const __m128 viewHi = _mm_setr_ps(static_cast<float>(view.right - 1), static_cast<float>(view.bottom - 1), 0.f, 0.f);
    const __m128i origin = _mm_setr_epi32(view.left, view.top, 0, 0);
    int64_t area = 0;
    for (size_t i = group.begin; i < group.end; ++i) {
        BinGroup::TileSpan& span = group.spans[i - group.begin];
        // An empty span, so that a primitive skipped below gets no references in the second pass.
        span = {1, 0, 1, 0};
        const Primitive& p = chunk.prims[i];
        __m128 lo = ScreenXY(VertexOf(chunk, p.v[0])), hi = lo;
        for (int k = 1; k < VertexCount(p); ++k) {
            const __m128 v = ScreenXY(VertexOf(chunk, p.v[k]));
            lo = _mm_min_ps(v, lo);
            hi = _mm_max_ps(v, hi);
        }
        // The box grows by a pixel on each side before it is cut to the view, so that rounding to
        // pixel centres cannot reach a tile that was not counted.
        lo = _mm_max_ps(viewLo, _mm_sub_ps(lo, one));
        hi = _mm_min_ps(viewHi, _mm_add_ps(hi, one));
        // Only the two low lanes hold coordinates. A box with its low side past its high side
        // misses the view.
        if ((_mm_movemask_ps(_mm_cmple_ps(lo, hi)) & 3) != 3) continue;
        const __m128 size = _mm_add_ps(_mm_sub_ps(hi, lo), one);
        // The area of the box, not of the primitive: an estimate from which Execute judges whether
        // the tiles are worth sharing out.
        area += static_cast<int64_t>(_mm_cvtss_f32(size) * _mm_cvtss_f32(_mm_shuffle_ps(size, size, _MM_SHUFFLE(1, 1, 1, 1))));
        // Both corners lie at or past the view's origin, so the shift is the division.
        const __m128i t0 = _mm_srai_epi32(_mm_sub_epi32(_mm_cvttps_epi32(lo), origin), 6);
        // For a view starting at 0, a right side of 130.7 truncates to 130 and falls in tile
        // column 2.
        const __m128i t1 = _mm_srai_epi32(_mm_sub_epi32(_mm_cvttps_epi32(hi), origin), 6);
        span.x0 = _mm_cvtsi128_si32(t0), span.y0 = _mm_cvtsi128_si32(_mm_shuffle_epi32(t0, 1));
        span.x1 = _mm_cvtsi128_si32(t1), span.y1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(t1, 1));
        for (int ty = span.y0; ty <= span.y1; ++ty)
            for (int tx = span.x0; tx <= span.x1; ++tx) ++first[static_cast<size_t>(ty) * tilesX + tx + 1];
    }
    const size_t tileCount = first.size() - 1;
    // Running sums turn the counts into starts: tiles with 2, 0 and 3 references give 0, 2, 2, 5,
    // and tile t owns the range from first[t] to first[t + 1].
    for (size_t t = 0; t < tileCount; ++t) first[t + 1] += first[t];
    group.refs.resize(first[tileCount]);
    // The second pass advances these copies, because first must keep the starts for drawing.
    group.cursor.assign(first.begin(), first.end() - 1);
    for (size_t i = group.begin; i < group.end; ++i) {
        const BinGroup::TileSpan& span = group.spans[i - group.begin];
        for (int ty = span.y0; ty <= span.y1; ++ty)
            for (int tx = span.x0; tx <= span.x1; ++tx)
                group.refs[group.cursor[static_cast<size_t>(ty) * tilesX + tx]++] = static_cast<uint32_t>(i);
    }
    group.area = area;
}

bool PipelineImpl::TileGrid(PixelRect* view, int* tilesX, size_t* tileCount) const
{
    *view = m_workers[0]->pixels.ViewportRect();
    return TilesOf(*view, tilesX, tileCount);
}

void PipelineImpl::PrepareBins(BinGroup& group, size_t tileCount)
{
    // One entry more than there are tiles: tile t is counted at t + 1, so the sums leave its start
    // at t and the total at the end.
    group.first.assign(tileCount + 1, 0);
}

// Builds primitives begin to end of the call. Each one's indices follow from its own number alone,
// so strips and fans can be divided among chunks at any place.
void PipelineImpl::Assemble(PrimitiveChunk& out, D3DPRIMITIVETYPE type, UINT begin, UINT end) const
{
    switch (type) {
    case D3DPT_POINTLIST:
        for (UINT p = begin; p < end; ++p) DrawPointPrimitive(out, IndexAt(p));
        break;
    case D3DPT_LINELIST:
        // Widened before doubling, since twice a UINT may not fit one.
        for (UINT p = begin; p < end; ++p) DrawSegment(out, IndexAt(2 * uint64_t(p)), IndexAt(2 * uint64_t(p) + 1));
        break;
    case D3DPT_LINESTRIP:
        for (UINT p = begin; p < end; ++p) DrawSegment(out, IndexAt(p), IndexAt(uint64_t(p) + 1));
        break;
    case D3DPT_TRIANGLELIST:
        for (UINT p = begin; p < end; ++p) {
            const uint64_t i = 3 * uint64_t(p);
            DrawTriangle(out, IndexAt(i), IndexAt(i + 1), IndexAt(i + 2));
        }
        break;
    case D3DPT_TRIANGLESTRIP:
        // Odd triangles swap their last two vertices to keep one winding; the first
        // vertex stays first because flat shading takes its colour.
        for (UINT p = begin; p < end; ++p) {
            // Triangle 1 takes vertices 1, 3, 2 and triangle 2 takes 2, 3, 4. The parity is that
            // of the number within the whole call, so it stays right in a chunk that starts on an
            // odd triangle.
            if (p & 1) DrawTriangle(out, IndexAt(p), IndexAt(uint64_t(p) + 2), IndexAt(uint64_t(p) + 1));
            else DrawTriangle(out, IndexAt(p), IndexAt(uint64_t(p) + 1), IndexAt(uint64_t(p) + 2));
        }
        break;
    // Triangle p is (p + 1, p + 2, 0), a rotation of (0, p + 1, p + 2), so its winding is
    // unchanged.
    case D3DPT_TRIANGLEFAN:
        // Flat shading takes the colour of the second vertex of each fan triangle.
        for (UINT p = begin; p < end; ++p) DrawTriangle(out, IndexAt(uint64_t(p) + 1), IndexAt(uint64_t(p) + 2), IndexAt(0));
        break;
    default:
        break;
    }
}

// Fills m_chunks and m_primCount from the call. The parallel way also bins each chunk, while the
// serial way makes one chunk and leaves the binning to Execute. The vertices must be transformed
// first.
void PipelineImpl::AssembleChunks(const DrawCall& call, bool parallel)
{
    const UINT prims = call.primitiveCount;
    m_groupCount = 0;
    if (!parallel) {
        m_chunkCount = 1;
        if (m_chunks.empty()) m_chunks.resize(1);
        m_chunks[0].Clear();
        Assemble(m_chunks[0], call.type, 0, prims);
        m_primCount = m_chunks[0].prims.size();
        return;
    }
    // Each chunk is assembled and binned on one worker; the tiles then take the chunks in
    // order. Binning before the count is known wastes a little when few primitives survive.
    constexpr UINT kChunkPrimitives = 512;
    // For 3000 primitives and 4 threads, the size alone would give 6 chunks; the thread count
    // lowers that to 4, of 750 primitives each.
    const UINT chunks = std::min<UINT>((prims + kChunkPrimitives - 1) / kChunkPrimitives,
                                       static_cast<UINT>(m_pool->ThreadCount()));
    const UINT perChunk = (prims + chunks - 1) / chunks;
    PixelRect view;
    int tilesX = 0;
    size_t tileCount = 0;
    const bool tiles = TileGrid(&view, &tilesX, &tileCount);
    m_chunkCount = chunks;
    // Both vectors grow before the workers start, because the workers hold references into them.
    if (m_chunks.size() < chunks) m_chunks.resize(chunks);
    if (m_groups.size() < chunks) m_groups.resize(chunks);
    m_pool->Run(static_cast<int>(chunks), [&](int, int c) {
        PrimitiveChunk& chunk = m_chunks[static_cast<size_t>(c)];
        chunk.Clear();
        const UINT begin = static_cast<UINT>(c) * perChunk, end = std::min(prims, begin + perChunk);
        // Rounding perChunk up can leave the last chunks short or empty.
        if (begin < end) Assemble(chunk, call.type, begin, end);
        BinGroup& group = m_groups[static_cast<size_t>(c)];
        group.chunk = static_cast<size_t>(c);
        group.begin = 0;
        // Read after assembly, as culling, clipping and the fill mode make the number of
        // primitives differ from the number in the call.
        group.end = chunk.prims.size();
        if (!tiles) return;
        PrepareBins(group, tileCount);
        BinPrimitives(group, view, tilesX);
    });
    m_groupCount = tiles ? chunks : 0;
    m_primCount = 0;
    for (size_t c = 0; c < chunks; ++c) m_primCount += m_chunks[c].prims.size();
}

// Needs the bins of all groups finished and made for the same tile count, as it reads each tile's
// number of references from their starts.
void PipelineImpl::OrderTiles(size_t tileCount)
{
    // The busiest tile (the horizon's many small triangles) can take as long as all the
    // others shared out; begun last, it alone would hold up the draw. Tiles cover
    // different pixels, so the order they are taken in changes none.
    m_tileLoad.assign(tileCount, 0);
    for (size_t g = 0; g < m_groupCount; ++g) {
        const BinGroup& group = m_groups[g];
        for (size_t t = 0; t < tileCount; ++t) m_tileLoad[t] += group.first[t + 1] - group.first[t];
    }
    m_tileOrder.clear();
    // Tiles without references are left out, so no job is spent on them.
    for (size_t t = 0; t < tileCount; ++t)
        if (m_tileLoad[t] != 0) m_tileOrder.push_back(static_cast<uint32_t>(t));
    std::sort(m_tileOrder.begin(), m_tileOrder.end(), [&](uint32_t a, uint32_t b) {
        // Equal loads fall back to the tile number, so the order is the same on every run.
        return m_tileLoad[a] != m_tileLoad[b] ? m_tileLoad[a] > m_tileLoad[b] : a < b;
    });
}

// The pool is created on first use, and there is a context for every worker number it can pass to
// a job. The loop starts at 1 because Draw has already configured worker 0 with this state.
void PipelineImpl::StartWorkers(const DrawState& state)
{
    if (!m_pool) m_pool = MakePool();
    while (static_cast<int>(m_workers.size()) < m_pool->ThreadCount())
        m_workers.push_back(std::make_unique<WorkerContext>());
    for (size_t i = 1; i < m_workers.size(); ++i) m_workers[i]->pixels.Configure(state);
}

// For a few large triangles: the rows they cover are cut into bands and shared among the workers.
// When it returns false nothing has been drawn, and the caller must draw the primitives itself.
bool PipelineImpl::DrawInBands(const DrawState& state)
{
    if (m_chunkCount != 1 || ThreadsToUse() < 2) return false;
    const PrimitiveChunk& chunk = m_chunks[0];
    const PixelRect view = m_workers[0]->pixels.ClipRect();
    // Triangles only: lines and points are drawn whole.
    int64_t area = 0;
    float top = static_cast<float>(view.bottom), bottom = static_cast<float>(view.top);
    for (const Primitive& p : chunk.prims) {
        if (p.kind != Primitive::kTriangle) return false;
        const ScreenVertex& a = VertexOf(chunk, p.v[0]);
        const ScreenVertex& b = VertexOf(chunk, p.v[1]);
        const ScreenVertex& c = VertexOf(chunk, p.v[2]);
        const float x0 = std::max(std::min({a.x, b.x, c.x}), static_cast<float>(view.left));
        const float x1 = std::min(std::max({a.x, b.x, c.x}), static_cast<float>(view.right));
        const float y0 = std::max(std::min({a.y, b.y, c.y}), static_cast<float>(view.top));
        const float y1 = std::min(std::max({a.y, b.y, c.y}), static_cast<float>(view.bottom));
        // The negated test also skips boxes with NaN in a comparison, besides those outside the
        // view.
        if (!(x0 < x1 && y0 < y1)) continue;
        area += static_cast<int64_t>((x1 - x0) * (y1 - y0));
        top = std::min(top, y0);
        bottom = std::max(bottom, y1);
    }
    // Below this many pixels, counted by boxes, the caller draws the triangles alone.
    if (area < kBandArea) return false;
    StartWorkers(state);
    // A margin of a row above and one below covers the rounding to pixel centres; rowEnd is
    // exclusive, hence the 2.
    const int rowTop = std::max(view.top, static_cast<int>(top) - 1);
    const int rowEnd = std::min(view.bottom, static_cast<int>(bottom) + 2);
    const int rows = rowEnd - rowTop;
    // Up to two bands per thread, so a worker that finishes early can take another. With 100 rows
    // in 8 bands, perBand is 13 and the last band has 9 rows.
    const int bands = std::clamp(rows / kMinBandRows, 1, 2 * m_pool->ThreadCount());
    const int perBand = (rows + bands - 1) / bands;
    m_pool->Run(bands, [&](int worker, int band) {
        WorkerContext& w = *m_workers[static_cast<size_t>(worker)];
        const int y0 = rowTop + band * perBand;
        w.pixels.SetTile(PixelRect{view.left, y0, view.right, std::min(rowEnd, y0 + perBand)});
        // Every band goes through all triangles in order and writes only its own rows, so overlaps
        // resolve as they would on one thread, without locks.
        for (const Primitive& p : chunk.prims) Rasterize(w, m_screen, chunk, p);
    });
    // The tile stays set in a pixel stage until it is changed, so each one gets the whole viewport
    // back.
    for (auto& w : m_workers) w->pixels.SetTile(m_workers[0]->pixels.ViewportRect());
    return true;
}

// Chunks are taken in order and so are the primitives in each, which is the order of the call.
void PipelineImpl::DrawWhole(WorkerContext& w)
{
    for (size_t c = 0; c < m_chunkCount; ++c)
        for (const Primitive& p : m_chunks[c].prims) Rasterize(w, m_screen, m_chunks[c], p);
}

// Draws the assembled chunks. binned says that AssembleChunks has already filled m_groups;
// otherwise there is a single chunk, which is binned here if the draw gets that far. The call must
// stay ahead of every write to the surfaces, so BeforeWrite comes first.
void PipelineImpl::Execute(const DrawState& state, bool binned)
{
    BeforeWrite();
    WorkerContext& first = *m_workers[0];
    if (m_primCount < kBinningThreshold) {
        if (DrawInBands(state)) return;
        DrawWhole(first);
        return;
    }
    // One thread draws in one piece: no primitive's pixels depend on the tiles, and binning
    // would only add the bins and each primitive's set-up once more for every tile it touches.
    if (ThreadsToUse() == 1) {
        DrawWhole(first);
        return;
    }
    StartWorkers(state);

    PixelRect view;
    int tilesX = 0;
    size_t tileCount = 0;
    if (!TileGrid(&view, &tilesX, &tileCount)) return;
    // When every fragment takes the general stage, even fewer primitives are enough work for the
    // pool.
    const bool parallel = m_primCount >= kParallelThreshold || first.pixels.GeneralOnly();
    // Without the pool, the jobs run here one after another as worker 0.
    auto run = [&](int count, const std::function<void(int, int)>& job) {
        if (parallel) m_pool->Run(count, job);
        else
            for (int i = 0; i < count; ++i) job(0, i);
    };
    if (!binned) {
        // One chunk, binned in ranges on the workers; a tile takes the ranges in order.
        constexpr size_t kGroupPrimitives = 512;
        // With 5000 primitives and 4 threads the size asks for 10 groups and the thread count
        // allows 4, of 1250 primitives each.
        const size_t groups = parallel ? std::min<size_t>((m_primCount + kGroupPrimitives - 1) / kGroupPrimitives,
                                                          static_cast<size_t>(m_pool->ThreadCount()))
                                       : 1;
        if (m_groups.size() < groups) m_groups.resize(groups);
        const size_t perGroup = (m_primCount + groups - 1) / groups;
        for (size_t g = 0; g < groups; ++g) {
            m_groups[g].chunk = 0;
            // Rounding up may carry the last groups past the end; the minimum makes them short or
            // empty instead.
            m_groups[g].begin = std::min(m_primCount, g * perGroup);
            m_groups[g].end = std::min(m_primCount, (g + 1) * perGroup);
        }
        m_groupCount = groups;
        run(static_cast<int>(groups), [&](int, int g) {
            BinGroup& group = m_groups[static_cast<size_t>(g)];
            PrepareBins(group, tileCount);
            BinPrimitives(group, view, tilesX);
        });
    }

    // Fewer primitives may still be much pixel work, like the lines of a font: their tiles
    // go to the workers too when there are several of them and many pixels.
    bool parallelTiles = parallel;
    if (!parallelTiles && m_pool->ThreadCount() > 1) {
        int64_t area = 0;
        for (size_t g = 0; g < m_groupCount; ++g) area += m_groups[g].area;
        size_t busyTiles = 0;
        // Counts tiles with anything in them and stops once there are enough, since the exact
        // number is not needed.
        for (size_t t = 0; t < tileCount && busyTiles < kMinParallelTiles; ++t)
            for (size_t g = 0; g < m_groupCount; ++g)
                if (!m_groups[g].Empty(t)) {
                    ++busyTiles;
                    break;
                }
        parallelTiles = area >= kBandArea && busyTiles >= kMinParallelTiles;
    }
    // Draws one tile from all groups in order, so its primitives keep the order of the call. The
    // tile is set at the first group that has something for it, which makes an empty tile cost
    // only the checks.
    auto drawTile = [&](int worker, int tile) {
        WorkerContext& w = *m_workers[static_cast<size_t>(worker)];
        bool started = false;
        for (size_t g = 0; g < m_groupCount; ++g) {
            const BinGroup& group = m_groups[g];
            const size_t t = static_cast<size_t>(tile);
            if (group.Empty(t)) continue;
            if (!started) {
                const int tx = tile % tilesX, ty = tile / tilesX;
                w.pixels.SetTile(PixelRect{view.left + tx * kTileSize, view.top + ty * kTileSize,
                                           view.left + (tx + 1) * kTileSize, view.top + (ty + 1) * kTileSize});
                started = true;
            }
            const PrimitiveChunk& chunk = m_chunks[group.chunk];
            for (uint32_t r = group.first[t]; r < group.first[t + 1]; ++r) Rasterize(w, m_screen, chunk, chunk.prims[group.refs[r]]);
        }
    };
    // Tiles share no pixels, so workers can draw them at once. Each uses its own context and only
    // reads the chunks, groups and vertices.
    if (parallelTiles) {
        OrderTiles(tileCount);
        m_pool->Run(static_cast<int>(m_tileOrder.size()),
                    [&](int worker, int item) { drawTile(worker, static_cast<int>(m_tileOrder[static_cast<size_t>(item)])); });
    } else {
        for (int t = 0; t < static_cast<int>(tileCount); ++t) drawTile(0, t);
    }
    // Later users of these pixel stages expect the whole viewport, not the last tile drawn.
    for (auto& w : m_workers) w->pixels.SetTile(view);
}

// Checks the call, then transforms, assembles, and either records the result or draws it. The
// checks come before any vertex is read.
HRESULT PipelineImpl::Draw(const DrawState& state, const DrawCall& call)
{
    if (m_submitted) Flush();
    if (!state.renderStates || !state.stageStates[0]) return kInvalidCall;
    // The pool runs one thing at a time, and the caller that finishes a segment draws with
    // worker 0's pixel stage, which the draw sets up below.
    if (m_segmentStarted && MayUsePool(call)) FinishSegment();
    uint64_t indexCount = 0;
    if (!IndexCountFor(call.type, call.primitiveCount, &indexCount)) return kInvalidCall;
    // No primitives is a success even without vertices, so this comes before the vertex checks.
    if (call.primitiveCount == 0) return kOk;
    if (!call.vertices || call.vertexCount == 0) return kInvalidCall;
    if (!BuildVertexProgram(state, call.fvf, &m_program)) return kInvalidCall;
    // A vertex as long as the layout must fit in one stride, or the last one would be read past
    // its end.
    if (call.stride < m_program.layout.size) return kInvalidCall;
    FragmentPipeline& pixels = m_workers[0]->pixels;
    HRESULT hr = pixels.Configure(state);
    if (FAILED(hr)) return hr;

    m_indices = call.indices;
    m_indices32 = call.indices32;
    UINT lo = 0, hi = 0;
    if (m_indices) {
        IndexRange(m_indices, m_indices32, indexCount, &lo, &hi);
        // The largest index bounds every read of the vertex data, so this one test covers them
        // all.
        if (hi >= call.vertexCount) return kInvalidCall;
    } else {
        if (indexCount > call.vertexCount) return kInvalidCall;
        // Without indices the vertices are used from 0 on, and lo stays 0. A strip of 10 triangles
        // uses 12, so hi is 11. The count is at least 1 here.
        hi = static_cast<UINT>(indexCount - 1);
    }
    const DWORD* rs = state.renderStates;
    m_viewport = state.viewport;
    m_fill = rs[D3DRS_FILLMODE];
    m_cull = rs[D3DRS_CULLMODE];
    m_flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    m_lastPixel = rs[D3DRS_LASTPIXEL] != 0;
    m_clipSpace.pretransformed = m_program.layout.pretransformed;
    m_clipSpace.guardX = m_clipSpace.pretransformed ? m_program.screenGuard : m_program.guardX;
    m_clipSpace.guardY = m_clipSpace.pretransformed ? m_program.screenGuard : m_program.guardY;
    // Tested after the checks, so a call with bad arguments fails even when nothing would be
    // visible.
    if (pixels.ClipRect().Empty()) return kOk;

    const bool record = Deferring();
    if (record) StartRecording(state, call.primitiveCount);
    if (record && m_largePending && !MayUsePool(call)) StartSegment();
    // The pool has to exist before the vertices are transformed: TransformVertices and the
    // parallel assembly use it only if it is there and do not create it.
    if (call.primitiveCount >= kParallelThreshold ||
        (!record && call.primitiveCount >= kBinningThreshold && pixels.GeneralOnly())) {
        if (!m_pool) m_pool = MakePool();
        m_pool->Prepare();
    }
    m_base = lo;
    // Only the range of indices in use is transformed: with indices from 1000 to 1099 that is 100
    // vertices, whatever the size of the vertex buffer.
    const UINT count = hi - lo + 1;
    if (m_clip.size() < count) m_clip.resize(count);
    m_screen.resize(count);
    TransformVertices(call, lo, count);

    // Assembly in chunks needs a second thread to be worth its bins; with one thread the serial
    // way is taken.
    const bool parallelAssembly = call.primitiveCount >= kParallelThreshold && m_pool && m_pool->ThreadCount() > 1;
    AssembleChunks(call, parallelAssembly);
    if (record) Record(state, parallelAssembly);
    else Execute(state, parallelAssembly);
    return kOk;
}

void PipelineImpl::TransformVertices(const DrawCall& call, UINT first, UINT count)
{
    // Each vertex on its own, so chunks may go to any thread.
    auto chunk = [&](UINT begin, UINT end) {
        // Vertex first + begin lands in entry begin, which is why assembly subtracts m_base from
        // each index.
        ProcessVertices(m_program, call.vertices, call.stride, first + begin, end - begin, m_clip.data() + begin,
                        m_screen.data() + begin);
    };
    if (count < kParallelVertices || !m_pool || m_pool->ThreadCount() == 1) {
        chunk(0, count);
        return;
    }
    const int chunks = static_cast<int>((count + kTransformChunk - 1) / kTransformChunk);
    m_pool->Run(chunks, [&](int, int c) {
        const UINT begin = static_cast<UINT>(c) * kTransformChunk;
        chunk(begin, std::min(count, begin + kTransformChunk));
    });
}

// Calls fn once for each row from y0 up to y1, perhaps on several threads at once and in no fixed
// order, so fn may write only to its own row. width is the number of pixels written per row over
// both surfaces.
template <class Fn>
void PipelineImpl::ForRows(int64_t y0, int64_t y1, int64_t width, const Fn& fn)
{
    // Large clears are split into bands over the worker threads; rows do not overlap. One
    // thread fills memory well below the machine's bandwidth, so a whole 800 x 600 target
    // and its depth already gain from the workers.
    constexpr int64_t kBand = 32;
    constexpr int64_t kParallelClearPixels = 256 * 1024;
    // Colour and depth of 800 x 600 make 600 rows of 1600 pixels, 960000 in all, and are split
    // into 19 bands with 24 rows in the last.
    if ((y1 - y0) * width < kParallelClearPixels || y1 - y0 < 2 * kBand) {
        for (int64_t y = y0; y < y1; ++y) fn(y);
        return;
    }
    if (!m_pool) m_pool = MakePool();
    const int bands = static_cast<int>((y1 - y0 + kBand - 1) / kBand);
    m_pool->Run(bands, [&](int, int band) {
        const int64_t b0 = y0 + band * kBand, b1 = std::min(y1, b0 + kBand);
        for (int64_t y = b0; y < b1; ++y) fn(y);
    });
}

// Clears the viewport, or the given rectangles cut to it. All arguments are checked before the
// first rectangle, so a refused clear changes no pixel.
HRESULT PipelineImpl::Clear(const DrawState& state, DWORD rectCount, const D3DRECT* rects, DWORD flags,
                            D3DCOLOR color, float z, DWORD stencil)
{
    if (m_submitted) Flush();
    // A clear of the whole viewport becomes a tile operation, the first of a recording too:
    // the flush then clears each tile just before drawing into it.
    if (rectCount == 0 && Deferring() && RecordClear(state, flags, color, z, stencil)) return kOk;
    // Draws recorded earlier have to reach the surfaces before this clear overwrites them.
    Flush();
    ClearValues values;
    if (!PrepareClear(state, flags, color, z, stencil, &values)) return kInvalidCall;
    if (rectCount > 0 && !rects) return kInvalidCall;

    const D3DVIEWPORT8& vp = state.viewport;
    const DWORD n = rectCount ? rectCount : 1;
    for (DWORD r = 0; r < n; ++r) {
        // 64-bit sums, since X + Width may exceed a DWORD.
        int64_t l = vp.X, t = vp.Y, rr = int64_t(vp.X) + vp.Width, b = int64_t(vp.Y) + vp.Height;
        if (rectCount) {
            // With a viewport from 0 to 640, a rectangle from 600 to 700 is cut to 600 to 640. One
            // wholly outside ends up with its left side at or past its right side and clears
            // nothing.
            l = std::max<int64_t>(l, rects[r].x1);
            t = std::max<int64_t>(t, rects[r].y1);
            rr = std::min<int64_t>(rr, rects[r].x2);
            b = std::min<int64_t>(b, rects[r].y2);
        }
        RunClear(MakeClearJob(state, values, l, t, rr, b));
    }
    return kOk;
}

void PipelineImpl::RunClear(const ClearJob& job)
{
    BeforeWrite();
    const bool colorRows = job.cx0 < job.cx1 && job.cy0 < job.cy1, depthRows = job.dx0 < job.dx1 && job.dy0 < job.dy1;
    // Either surface may have an empty rectangle; only when both do is there nothing to run.
    if (!colorRows && !depthRows) return;
    // Target and depth rows go together, so one pass over the workers clears both.
    const int64_t y0 = std::min(colorRows ? job.cy0 : job.dy0, depthRows ? job.dy0 : job.cy0);
    // An empty rectangle stands aside and takes the other's rows, so it does not stretch the
    // range. With 600 colour rows and 480 depth rows the pass covers 600, and ClearRow leaves the
    // depth alone from row 480 on.
    const int64_t y1 = std::max(colorRows ? job.cy1 : job.dy1, depthRows ? job.dy1 : job.cy1);
    const int64_t width = (colorRows ? job.cx1 - job.cx0 : 0) + (depthRows ? job.dx1 - job.dx0 : 0);
    // The widest possible x range leaves the columns to the job's own rectangles.
    ForRows(y0, y1, width, [&](int64_t y) { ClearRow(job, y, INT64_MIN, INT64_MAX); });
}

// Adds a clear of the whole viewport to the recording. When it returns false nothing was recorded,
// and Clear goes on to flush and do it at once.
bool PipelineImpl::RecordClear(const DrawState& state, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    // Anything Clear would refuse, or clear outside the tile grid, takes its own path.
    Surface* target = state.renderTarget;
    ClearValues values;
    if (!target || !PrepareClear(state, flags, color, z, stencil, &values)) return false;
    const D3DVIEWPORT8& vp = state.viewport;
    const ClearJob job = MakeClearJob(state, values, vp.X, vp.Y, int64_t(vp.X) + vp.Width, int64_t(vp.Y) + vp.Height);
    PixelRect grid;
    // The limit keeps a huge viewport origin within an int. Such a grid turns out empty further
    // down.
    grid.left = static_cast<int>(std::min<DWORD>(vp.X, 1u << 30));
    grid.top = static_cast<int>(std::min<DWORD>(vp.Y, 1u << 30));
    grid.right = static_cast<int>(std::min<int64_t>(int64_t(vp.X) + vp.Width, target->width));
    grid.bottom = static_cast<int>(std::min<int64_t>(int64_t(vp.Y) + vp.Height, target->height));
    if (state.depthStencil) {
        // A bound depth buffer narrows the grid even when only the colour is cleared.
        grid.right = std::min(grid.right, state.depthStencil->width);
        grid.bottom = std::min(grid.bottom, state.depthStencil->height);
    }
    if (grid.Empty()) return false;
    // The clear is done tile by tile, so whatever lies outside the grid would be missed. With a
    // viewport and target 800 wide and a depth buffer 640 wide, a colour clear reaches past the
    // grid and is refused here. An empty rectangle passes.
    auto inside = [&](int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
        return x0 >= x1 || y0 >= y1 || (x0 >= grid.left && x1 <= grid.right && y0 >= grid.top && y1 <= grid.bottom);
    };
    if (!inside(job.cx0, job.cx1, job.cy0, job.cy1) || !inside(job.dx0, job.dx1, job.dy0, job.dy1)) return false;
    // The first clear starts the recording: its grid is that of the draws into the same viewport.
    if (m_recordedCount == 0) BeginRecording(grid, state);
    else if (!RecordsInto(grid, state)) return false;
    // Slots are reused from one recording to the next, and one is added only when all are taken.
    // Each is allocated separately, so its address holds while the list grows.
    if (m_recorded.size() == m_recordedCount) m_recorded.push_back(std::make_unique<RecordedDraw>());
    RecordedDraw& slot = *m_recorded[m_recordedCount++];
    slot.mode = RecordedDraw::kClear;
    slot.clear = job;
    // A reused slot may still describe an earlier draw, so its data and counts are reset.
    slot.data = nullptr;
    slot.chunkCount = slot.groupCount = 0;
    // Flushing at the limit keeps the list within the storage reserved at construction, so adding
    // to it never moves it under a worker that is reading.
    if (m_recordedCount >= kMaxRecordedDraws) Flush();
    return true;
}

Pipeline::Pipeline() : m_impl(std::make_unique<PipelineImpl>()) {}
// Defined here because unique_ptr needs the complete PipelineImpl to delete it.
Pipeline::~Pipeline() = default;

HRESULT Pipeline::Clear(const DrawState& state, DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                        float z, DWORD stencil)
{
    return m_impl->Clear(state, rectCount, rects, flags, color, z, stencil);
}

HRESULT Pipeline::Draw(const DrawState& state, const DrawCall& call) { return m_impl->Draw(state, call); }

void Pipeline::SetDeferred(bool deferred) { m_impl->SetDeferred(deferred); }

void Pipeline::Flush() { m_impl->Flush(); }

bool Pipeline::RunAside(std::function<void()> job)
{
    return m_impl->RunAside(std::move(job));
}

void Pipeline::WaitAside() { m_impl->WaitAside(); }

void Pipeline::HoldWrites(void (*wait)(void* context), void* context) { m_impl->HoldWrites(wait, context); }

bool Pipeline::Submit() { return m_impl->Submit(); }

}  // namespace d3d8ref
