#include "pipeline.h"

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

constexpr uint32_t kViewVolume = kClipLeft | kClipRight | kClipBottom | kClipTop | kClipNear | kClipFar;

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
    for (; i + 4 * kLanes <= count; i += 4 * kLanes) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + kLanes), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 2 * kLanes), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 3 * kLanes), v);
    }
    for (; i + kLanes <= count; i += kLanes) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
    for (; i < count; ++i) p[i] = value;
}

// The smallest and largest of count indices, eight or four at a time: a large indexed draw
// reads each of its indices here once before anything else can start.
void IndexRange(const void* indices, bool is32, uint64_t count, UINT* lo, UINT* hi)
{
    uint64_t i = 0;
    if (is32) {
        const uint32_t* p = static_cast<const uint32_t*>(indices);
        uint32_t l = UINT32_MAX, h = 0;
        if (count >= 4) {
            // Signed compares of values with the top bit flipped order them as unsigned.
            const __m128i flip = _mm_set1_epi32(INT32_MIN);
            __m128i vl = _mm_set1_epi32(INT32_MAX), vh = _mm_set1_epi32(INT32_MIN);
            for (; i + 4 <= count; i += 4) {
                const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), flip);
                const __m128i less = _mm_cmplt_epi32(v, vl), more = _mm_cmpgt_epi32(v, vh);
                vl = _mm_or_si128(_mm_and_si128(less, v), _mm_andnot_si128(less, vl));
                vh = _mm_or_si128(_mm_and_si128(more, v), _mm_andnot_si128(more, vh));
            }
            alignas(16) uint32_t ls[4], hs[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(ls), _mm_xor_si128(vl, flip));
            _mm_store_si128(reinterpret_cast<__m128i*>(hs), _mm_xor_si128(vh, flip));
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

// What one Clear writes: the target's and the depth buffer's ranges, already cut to the
// viewport and the surfaces; an empty range is not cleared.
struct ClearJob {
    uint8_t* colorBits = nullptr;
    int64_t colorPitch = 0;
    int colorBytes = 0;
    uint32_t colorValue = 0;
    uint8_t* depthBits = nullptr;
    int64_t depthPitch = 0;
    int depthBytes = 0;
    uint32_t set = 0, keep = 0;
    int64_t cx0 = 0, cx1 = 0, cy0 = 0, cy1 = 0, dx0 = 0, dx1 = 0, dy0 = 0, dy1 = 0;
};

// Row y of a clear, between x0 and x1.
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
            if (keep == 0) FillRow<uint32_t>(p + l, r - l, set);
            else
                for (int64_t x = l; x < r; ++x) p[x] = (p[x] & keep) | set;
        } else {
            uint16_t* p = reinterpret_cast<uint16_t*>(row);
            if ((keep & 0xFFFFu) == 0) FillRow(p + l, r - l, static_cast<uint16_t>(set));
            else
                for (int64_t x = l; x < r; ++x) p[x] = static_cast<uint16_t>((p[x] & keep) | set);
        }
    }
}

// A clear's checked surfaces and encoded values, before it is cut to a rectangle.
struct ClearValues {
    bool target = false, depth = false;
    int colorBytes = 0;
    uint32_t colorValue = 0;
    DepthLayout layout;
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
    DepthLayout& layout = out->layout;
    if (clearTarget && (!target || !target->bits || !IsRenderTargetFormat(target->format) ||
                        target->pitch < target->width * ColorBytesPerPixel(target->format)))
        return false;
    if (clearDepth || clearStencil) {
        if (!depth || !depth->bits || !GetDepthLayout(depth->format, &layout) || depth->pitch < depth->width * layout.bytes)
            return false;
        if (clearStencil && layout.stencilMask == 0) return false;
    }
    if (!(z >= 0.f && z <= 1.f)) return false;
    out->target = clearTarget;
    out->depth = clearDepth || clearStencil;
    if (clearTarget) {
        out->colorBytes = ColorBytesPerPixel(target->format);
        out->colorValue = EncodeColor(target->format, color);
    }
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

// A primitive of the current draw, ready to rasterise: indices into the draw's
// screen-vertex pool, or with kLocalVertex set into the vertices its chunk made.
struct Primitive {
    enum Kind : uint8_t { kTriangle, kLine, kPoint };
    Kind kind;
    bool lastPixel;
    uint32_t v[3];
};

constexpr uint32_t kLocalVertex = 0x80000000u;

// The primitives that one range of the draw's input made, in input order, with the
// vertices that clipping and flat shading added. Chunks are assembled independently, so
// their concatenation is the draw's primitive order whichever thread made each.
struct PrimitiveChunk {
    std::vector<Primitive> prims;
    std::vector<ScreenVertex> verts;
    void Clear()
    {
        prims.clear();
        verts.clear();
    }
};

// Primitives [begin, end) of one chunk sorted into tiles: tile t's indices into the chunk
// are refs[first[t], first[t + 1]). One flat list, counted before it is filled, holds only
// what the current draw needs; a list per tile would keep the longest it ever was.
struct BinGroup {
    size_t chunk = 0, begin = 0, end = 0;
    std::vector<uint32_t> first;  // tile count + 1 offsets into refs
    std::vector<uint32_t> refs;
    std::vector<uint32_t> cursor;  // scratch: the next free place of each tile
    struct TileSpan {
        int x0, x1, y0, y1;  // x0 > x1: outside the viewport
    };
    std::vector<TileSpan> spans;  // scratch: each primitive's tiles
    int64_t area = 0;  // pixels of the primitives' bounding boxes, within the viewport

    bool Empty(size_t tile) const { return first[tile] == first[tile + 1]; }
};

// The vertices, primitives and tile bins of one recorded draw. They are handed out by size,
// so that a steady frame records without allocating and each buffer stays the size of the
// draws it serves, not of the largest draw ever recorded in its place.
struct DrawStorage {
    std::vector<ScreenVertex> screen;
    std::vector<PrimitiveChunk> chunks;
    std::vector<BinGroup> groups;
    size_t size = 0;  // primitives of the largest call it held
};

// A draw kept until the flush: its own copy of the pixel state, pointing at nothing the
// runtime may change after the call, and its storage.
struct RecordedDraw {
    enum Mode : uint8_t {
        kTiles,  // binned: each tile draws its own primitives, as an immediate binned draw
        kBands,  // triangles only: a band of whole rows draws them all, as DrawInBands
        kWhole,  // lines or points: drawn in one piece, clipped to the viewport only
        kClear,  // a Clear of the whole viewport: each tile clears its own pixels
    };
    DWORD renderStates[kRenderStateCount];
    DWORD stageStates[kStageCount][kStageStateCount];
    Texture textures[kStageCount];
    std::vector<Surface> levels[kStageCount];
    Surface target, depth;
    DrawState state;
    DrawStorage* data = nullptr;
    ClearJob clear;
    size_t chunkCount = 0;
    size_t groupCount = 0;
    Mode mode = kWhole;
    int tx0 = 0, tx1 = -1, ty0 = 0, ty1 = -1;  // the tiles it may touch, inclusive
    int rowTop = 0, rowEnd = 0;                 // the rows it may touch

    void Keep(const DrawState& from);
};

void RecordedDraw::Keep(const DrawState& from)
{
    state = from;
    std::memcpy(renderStates, from.renderStates, sizeof renderStates);
    state.renderStates = renderStates;
    for (int s = 0; s < kStageCount; ++s) {
        state.stageStates[s] = nullptr;
        state.textures[s] = nullptr;
        if (from.stageStates[s]) {
            std::memcpy(stageStates[s], from.stageStates[s], sizeof stageStates[s]);
            state.stageStates[s] = stageStates[s];
        }
        if (const Texture* t = from.textures[s]) {
            levels[s].assign(t->levels, t->levels + std::max(0, t->levelCount));
            textures[s].levels = levels[s].data();
            textures[s].levelCount = static_cast<int>(levels[s].size());
            state.textures[s] = &textures[s];
        }
    }
    state.lights = nullptr;  // vertex processing is done
    state.lightCount = 0;
    target = *from.renderTarget;
    state.renderTarget = &target;
    state.depthStencil = nullptr;
    if (from.depthStencil) {
        depth = *from.depthStencil;
        state.depthStencil = &depth;
    }
}

struct WorkerContext {
    FragmentPipeline pixels;
    TriangleRasterizer triangles;
    LineRasterizer lines;
    const RecordedDraw* configured = nullptr;  // during a flush, the draw `pixels` is set up for
    size_t index = 0;                          // in the pipeline's list of workers
};

bool SameSurface(const Surface& a, const Surface& b)
{
    return a.bits == b.bits && a.width == b.width && a.height == b.height && a.pitch == b.pitch && a.format == b.format;
}

bool SameRect(const PixelRect& a, const PixelRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Draws with fewer primitives run straight through; larger ones are binned into tiles,
// which keeps the target and depth in cache, and the largest (or those whose pixels all take
// the general stage) run their tiles on several threads. Which thread draws a tile never
// changes its pixels.
constexpr size_t kBinningThreshold = 96;
constexpr size_t kParallelThreshold = 1024;
// Vertices that are transformed in chunks on the workers.
constexpr UINT kTransformChunk = 256;
constexpr UINT kParallelVertices = 4 * kTransformChunk;
constexpr int kTileSize = 64;
// A smaller draw of triangles that covers this many pixels runs in bands of whole rows on
// the workers. Bands keep the draw's left edge, which is where spans start, and edges and
// attributes are evaluated per row, so the pixels are those of the draw in one piece.
constexpr int64_t kBandArea = 16 * 1024;
constexpr int kMinBandRows = 8;
constexpr size_t kMinParallelTiles = 4;
// The recording is drawn before it holds more than this, which bounds its memory.
constexpr size_t kMaxRecordedDraws = 1024;
constexpr size_t kMaxRecordedPrimitives = 1 << 20;
// A band of a small triangle draw with this many rows is shared with threads that wait: a
// line of text is a few rows of many short spans, one after another on a single thread.
constexpr int kMinHelpRows = 4;
constexpr int kMaxHelpBands = 8;
// Workers that sleep between frames take tens of microseconds to wake down the tree, more
// than the frame's first large draw waits. When the last frame began this soon after the
// flush before it, the workers keep polling across the gap (the pool bounds each poll).
constexpr int64_t kFrameGapHoldNs = 500 * 1000;

int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A count set by D3D8_REF_THREADS is kept; otherwise the pool follows the machine's load.
std::unique_ptr<WorkerPool> MakePool()
{
    return std::make_unique<WorkerPool>(WorkerPool::DefaultThreadCount(), std::getenv("D3D8_REF_THREADS") == nullptr);
}

// The pixels of tiles [tx0, tx1] x [ty0, ty1] of a view. An op that waits for those tiles
// draws inside them only: the row kernels read and rewrite a few pixels past a span's end,
// and the tiles beside may be drawing on another thread. The op's primitives, with the
// margin, lie inside, so the rectangle cuts nothing the view would not.
PixelRect TilesRect(const PixelRect& view, int tx0, int tx1, int ty0, int ty1)
{
    return PixelRect{view.left + tx0 * kTileSize, view.top + ty0 * kTileSize,
                     std::min(view.right, view.left + (tx1 + 1) * kTileSize),
                     std::min(view.bottom, view.top + (ty1 + 1) * kTileSize)};
}

// The tile grid over a view: tiles across, and in all.
bool TilesOf(const PixelRect& view, int* tilesX, size_t* tileCount)
{
    *tilesX = (view.right - view.left + kTileSize - 1) / kTileSize;
    const int tilesY = (view.bottom - view.top + kTileSize - 1) / kTileSize;
    *tileCount = static_cast<size_t>(*tilesX) * tilesY;
    return *tileCount > 0;
}

class PipelineImpl {
public:
    PipelineImpl();
    ~PipelineImpl();
    HRESULT Draw(const DrawState& state, const DrawCall& call);
    void SetDeferred(bool deferred);
    void Flush();
    HRESULT Clear(const DrawState& state, DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                  float z, DWORD stencil);

private:
    UINT IndexAt(uint64_t i) const
    {
        if (!m_indices) return static_cast<UINT>(i);
        return m_indices32 ? static_cast<const uint32_t*>(m_indices)[i] : static_cast<const uint16_t*>(m_indices)[i];
    }
    ScreenVertex Project(const ClipVertex& v) const;
    const ScreenVertex& VertexOf(const PrimitiveChunk& chunk, uint32_t id) const
    {
        return id & kLocalVertex ? chunk.verts[id & ~kLocalVertex] : m_screen[id];
    }
    // Assembly reads only the draw's shared vertices and writes only its chunk, so chunks
    // may be assembled on any thread.
    void EmitTriangle(PrimitiveChunk& out, uint32_t a, uint32_t b, uint32_t c) const;
    void DrawTriangle(PrimitiveChunk& out, UINT i0, UINT i1, UINT i2) const;
    void DrawClippedTriangle(PrimitiveChunk& out, const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) const;
    bool Culled(int64_t area) const;
    void DrawSegment(PrimitiveChunk& out, UINT i0, UINT i1) const;
    void DrawPointPrimitive(PrimitiveChunk& out, UINT i0) const;
    void FlatCopy(const float* from, float* to) const;
    void Assemble(PrimitiveChunk& out, D3DPRIMITIVETYPE type, UINT begin, UINT end) const;
    void AssembleChunks(const DrawCall& call, bool parallel);
    void Execute(const DrawState& state, bool binned);
    bool DrawInBands(const DrawState& state);
    void StartWorkers(const DrawState& state);
    void BinPrimitives(BinGroup& group, const PixelRect& view, int tilesX) const;
    void PrepareBins(BinGroup& group, size_t tileCount);
    void OrderTiles(size_t tileCount);
    void TransformVertices(const DrawCall& call, UINT first, UINT count);
    static void Rasterize(WorkerContext& w, const std::vector<ScreenVertex>& screen, const PrimitiveChunk& chunk,
                          const Primitive& p);
    bool TileGrid(PixelRect* view, int* tilesX, size_t* tileCount) const;
    template <class Fn>
    void ForRows(int64_t y0, int64_t y1, int64_t width, const Fn& fn);
    void RunClear(const ClearJob& job);
    bool ClearsOnly(size_t first, size_t end) const;
    // Deferred drawing: draws are recorded, then every tile draws them all in one pass.
    bool Deferring() const { return m_deferred && m_deferThreads > 1; }
    // A recording starts: the flush, and likely large draws, come within the frame.
    void HoldWorkers();
    // One tile grid, target and depth buffer per recording.
    bool RecordsInto(const PixelRect& view, const DrawState& state) const;
    void BeginRecording(const PixelRect& view, const DrawState& state);
    void StartRecording(const DrawState& state, size_t primitives);
    void SwapStorage(DrawStorage& storage);
    void FreeStorage(DrawStorage* storage);
    void Record(const DrawState& state, bool binned);
    bool RecordClear(const DrawState& state, DWORD flags, D3DCOLOR color, float z, DWORD stencil);
    void BuildTileLists(size_t first, size_t end, size_t owners);
    // The workers draw recorded calls [first, end) while the caller goes on recording (a
    // started segment) or with it.
    void RunSegment(size_t first, size_t end, bool started);
    void StartSegment();
    void FinishSegment();
    bool MayUsePool(const DrawCall& call) const
    {
        return call.primitiveCount >= kParallelThreshold || call.vertexCount >= kParallelVertices;
    }
    size_t OwnerOf(uint32_t tile) const;
    void RunTiles(WorkerContext& w);
    struct TileQueue;
    bool TakeReadyTile(size_t worker, uint32_t* tile);
    bool TakeFirst(TileQueue& q, uint32_t* tile);
    bool TakeLast(TileQueue& q, uint32_t* tile);
    bool TakeReleased(TileQueue& q, uint32_t* tile);
    void PushReady(uint32_t tile);
    void RunTile(WorkerContext& w, uint32_t tile);
    void UseDraw(WorkerContext& w, const RecordedDraw& d);
    void DrawRecordedTile(WorkerContext& w, const RecordedDraw& d, uint32_t tile);
    void DrawRecordedOp(WorkerContext& w, uint32_t op);
    struct GroupOp;
    void DrawOpRows(WorkerContext& w, const GroupOp& op, int y0, int y1);
    struct HelpSlot;
    bool ClaimHelp(HelpSlot& slot, WorkerContext& w);
    bool Help(WorkerContext& w);

    std::vector<std::unique_ptr<WorkerContext>> m_workers;
    std::unique_ptr<WorkerPool> m_pool;
    VertexProgram m_program;
    ClipSpace m_clipSpace;
    std::vector<ClipVertex> m_clip;
    std::vector<ScreenVertex> m_screen;  // the draw's processed vertices
    std::vector<PrimitiveChunk> m_chunks;
    size_t m_chunkCount = 0;
    size_t m_primCount = 0;  // primitives made, over all chunks
    std::vector<BinGroup> m_groups;
    size_t m_groupCount = 0;
    std::vector<uint32_t> m_tileOrder;  // busy tiles, most primitives first
    std::vector<uint32_t> m_tileLoad;   // scratch: primitives per tile
    const void* m_indices = nullptr;
    bool m_indices32 = false;
    UINT m_base = 0;  // first vertex processed
    D3DVIEWPORT8 m_viewport{};
    DWORD m_fill = D3DFILL_SOLID;
    DWORD m_cull = D3DCULL_CCW;
    bool m_flat = false;
    bool m_lastPixel = true;

    // The recording and the work lists of its flush.
    struct TileEntry {
        uint32_t draw;
        int32_t op;  // -1: the draw's own bins of this tile; else an op the tile waits for
    };
    struct GroupOp {
        uint32_t draw;
        PixelRect clip;
        int tx0, tx1, ty0, ty1;  // the tiles that wait for it, inclusive
    };
    bool m_deferred = false;
    int m_deferThreads = 1;
    int64_t m_flushedNs = 0;                  // when the last flush ended; 0 before any
    int64_t m_gapNs = kFrameGapHoldNs;        // from that flush to the recording after it
    std::vector<std::unique_ptr<RecordedDraw>> m_recorded;
    size_t m_recordedCount = 0;
    std::vector<std::unique_ptr<DrawStorage>> m_storage;
    std::vector<DrawStorage*> m_freeStorage;  // by size, smallest first
    DrawStorage* m_current = nullptr;         // lent to the draw being made
    size_t m_recordedPrims = 0;
    PixelRect m_recordView;
    int m_recordTilesX = 0;
    size_t m_recordTileCount = 0;
    Surface m_recordTarget, m_recordDepth;
    bool m_recordHasDepth = false;
    std::vector<uint32_t> m_entryFirst;  // tile count + 1 offsets into m_entries
    std::vector<TileEntry> m_entries;
    std::vector<uint32_t> m_entryCursor;
    std::vector<GroupOp> m_ops;
    std::unique_ptr<std::atomic<int>[]> m_opWaiting;  // tiles not yet arrived at each op
    size_t m_opCapacity = 0;
    std::vector<uint32_t> m_tilePos;  // each tile's next entry
    // Recorded calls before this one are with the workers already; a started segment of them
    // may still be drawing. A large draw recorded since makes the next small one start one.
    size_t m_segmentEnd = 0;
    bool m_segmentStarted = false;
    bool m_largePending = false;
    // The tiles of each worker, the ones it draws unless it is out of work and takes
    // another's. No lock: 15 threads that look for work often would queue on one.
    struct alignas(64) TileQueue {
        // The tiles it owns from the start, busiest first: first untaken << 32 | end, in
        // m_queueTiles. The owner takes from the front, others from the back.
        std::atomic<uint64_t> ends{0};
        // Tiles an op let go, in m_released from releasedFirst: slots handed out, slots taken.
        std::atomic<uint32_t> pushed{0}, taken{0};
        uint32_t releasedFirst = 0;
    };
    static constexpr uint32_t kNoTile = ~0u;
    std::unique_ptr<TileQueue[]> m_queues;
    size_t m_queueCapacity = 0;
    size_t m_owners = 1;      // queues in use in this flush
    size_t m_ownerBase = 0;   // the worker that owns queue 0: 1 while the caller records
    size_t m_busyTiles = 0;   // tiles with anything to draw
    std::vector<uint32_t> m_queueTiles;
    std::vector<uint32_t> m_tileOwner;  // the worker whose queue holds each tile
    std::vector<uint32_t> m_ownerFirst, m_ownerReleased;  // scratch: per owner, + 1
    std::unique_ptr<std::atomic<uint32_t>[]> m_released;  // each slot written once, or kNoTile
    size_t m_releasedCapacity = 0;
    std::atomic<size_t> m_queued{0};  // tiles in the queues, so idle workers look without touching them
    std::atomic<size_t> m_tilesLeft{0};
    // Rows of an op that the thread drawing it shares out; one slot per worker.
    struct HelpSlot {
        // Generation, band count and next unclaimed band in one word, so a thread claims a
        // band only while the op it read is still the one on offer.
        std::atomic<uint64_t> ticket{0};
        std::atomic<uint32_t> op{0};
        std::atomic<int> y0{0}, perBand{0}, y1{0};
        std::atomic<int> remaining{0};
    };
    std::unique_ptr<HelpSlot[]> m_help;
    size_t m_helpSlots = 0;
};

PipelineImpl::PipelineImpl()
{
    m_workers.push_back(std::make_unique<WorkerContext>());
    // Workers of a started segment read the list while the caller adds to it.
    m_recorded.reserve(kMaxRecordedDraws);
}

// A started segment reads the recording: it ends before the members go.
PipelineImpl::~PipelineImpl() { FinishSegment(); }

ScreenVertex PipelineImpl::Project(const ClipVertex& v) const { return ProjectVertex(m_program, v); }

namespace {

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

bool PipelineImpl::Culled(int64_t area) const
{
    if (area == 0) return true;
    if (m_cull == D3DCULL_CCW) return area < 0;
    if (m_cull == D3DCULL_CW) return area > 0;
    return false;
}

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

void PipelineImpl::DrawTriangle(PrimitiveChunk& out, UINT i0, UINT i1, UINT i2) const
{
    const uint32_t a = i0 - m_base, b = i1 - m_base, c = i2 - m_base;
    const ClipVertex& ca = m_clip[a];
    const ClipVertex& cb = m_clip[b];
    const ClipVertex& cc = m_clip[c];
    if (ca.clipCode & cb.clipCode & cc.clipCode & kViewVolume) return;
    if ((ca.clipCode | cb.clipCode | cc.clipCode) & kNonFinite) return;
    if ((ca.clipCode | cb.clipCode | cc.clipCode) & kMustClip) {
        DrawClippedTriangle(out, ca, cb, cc);
        return;
    }
    if (Culled(FixedArea(m_screen[a], m_screen[b], m_screen[c]))) return;
    if (!m_flat) {
        EmitTriangle(out, a, b, c);
        return;
    }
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
    if (m_flat) {
        FlatCopy(a.attr, b.attr);
        FlatCopy(a.attr, c.attr);
    }
    PolygonVertex poly[kMaxPolygon];
    const int n = ClipTriangle(m_clipSpace, a, b, c, poly);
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
        for (int i = 0; i < n; ++i)
            if (poly[i].edge) out.prims.push_back({Primitive::kLine, false, {id[i], id[(i + 1) % n], id[(i + 1) % n]}});
        return;
    }
    if (m_fill == D3DFILL_POINT) {
        for (int i = 0; i < n; ++i) out.prims.push_back({Primitive::kPoint, false, {id[i], id[i], id[i]}});
        return;
    }
    for (int i = 1; i + 1 < n; ++i) EmitFilled(out, id[0], id[i], id[i + 1]);
}

void PipelineImpl::DrawSegment(PrimitiveChunk& out, UINT i0, UINT i1) const
{
    const uint32_t ia = i0 - m_base, ib = i1 - m_base;
    ClipVertex a = m_clip[ia];
    ClipVertex b = m_clip[ib];
    if (a.clipCode & b.clipCode & kViewVolume) return;
    if ((a.clipCode | b.clipCode) & kNonFinite) return;
    if (!m_flat && !((a.clipCode | b.clipCode) & kMustClip)) {
        out.prims.push_back({Primitive::kLine, m_lastPixel, {ia, ib, ib}});
        return;
    }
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
    if (m_clip[a].clipCode & (kViewVolume | kMustClip | kNonFinite)) return;
    out.prims.push_back({Primitive::kPoint, false, {a, a, a}});
}

void PipelineImpl::Rasterize(WorkerContext& w, const std::vector<ScreenVertex>& screen, const PrimitiveChunk& chunk,
                             const Primitive& p)
{
    auto at = [&](uint32_t id) -> const ScreenVertex& {
        return id & kLocalVertex ? chunk.verts[id & ~kLocalVertex] : screen[id];
    };
    switch (p.kind) {
    case Primitive::kTriangle: w.triangles.Draw(at(p.v[0]), at(p.v[1]), at(p.v[2]), w.pixels); break;
    case Primitive::kLine: w.lines.DrawLine(at(p.v[0]), at(p.v[1]), p.lastPixel, w.pixels); break;
    case Primitive::kPoint: w.lines.DrawPoint(at(p.v[0]), w.pixels); break;
    }
}

namespace {

int VertexCount(const Primitive& p) { return p.kind == Primitive::kTriangle ? 3 : (p.kind == Primitive::kLine ? 2 : 1); }

// The screen box of primitives, then cut to a view with one pixel of margin, which covers
// rounding to pixel centres on every side.
struct ScreenBox {
    float l, r, t, b;

    void Add(const ScreenVertex& v)
    {
        l = std::min(l, v.x);
        r = std::max(r, v.x);
        t = std::min(t, v.y);
        b = std::max(b, v.y);
    }
    // False when nothing of the box is left.
    bool CutWithMargin(const PixelRect& view)
    {
        l = std::max(l - 1.f, static_cast<float>(view.left)), r = std::min(r + 1.f, static_cast<float>(view.right - 1));
        t = std::max(t - 1.f, static_cast<float>(view.top)), b = std::min(b + 1.f, static_cast<float>(view.bottom - 1));
        return l <= r && t <= b;
    }
    // The tiles a cut box reaches, inclusive.
    void Tiles(const PixelRect& view, int* x0, int* x1, int* y0, int* y1) const
    {
        *x0 = (static_cast<int>(l) - view.left) / kTileSize, *x1 = (static_cast<int>(r) - view.left) / kTileSize;
        *y0 = (static_cast<int>(t) - view.top) / kTileSize, *y1 = (static_cast<int>(b) - view.top) / kTileSize;
    }
};

}  // namespace

void PipelineImpl::BinPrimitives(BinGroup& group, const PixelRect& view, int tilesX) const
{
    const PrimitiveChunk& chunk = m_chunks[group.chunk];
    std::vector<uint32_t>& first = group.first;
    group.spans.resize(group.end - group.begin);
    int64_t area = 0;
    for (size_t i = group.begin; i < group.end; ++i) {
        BinGroup::TileSpan& span = group.spans[i - group.begin];
        span = {1, 0, 1, 0};
        const Primitive& p = chunk.prims[i];
        const ScreenVertex& v0 = VertexOf(chunk, p.v[0]);
        ScreenBox box{v0.x, v0.x, v0.y, v0.y};
        for (int k = 1; k < VertexCount(p); ++k) box.Add(VertexOf(chunk, p.v[k]));
        if (!box.CutWithMargin(view)) continue;
        area += static_cast<int64_t>((box.r - box.l + 1.f) * (box.b - box.t + 1.f));
        box.Tiles(view, &span.x0, &span.x1, &span.y0, &span.y1);
        for (int ty = span.y0; ty <= span.y1; ++ty)
            for (int tx = span.x0; tx <= span.x1; ++tx) ++first[static_cast<size_t>(ty) * tilesX + tx + 1];
    }
    const size_t tileCount = first.size() - 1;
    for (size_t t = 0; t < tileCount; ++t) first[t + 1] += first[t];
    group.refs.resize(first[tileCount]);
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
    group.first.assign(tileCount + 1, 0);
}

void PipelineImpl::Assemble(PrimitiveChunk& out, D3DPRIMITIVETYPE type, UINT begin, UINT end) const
{
    switch (type) {
    case D3DPT_POINTLIST:
        for (UINT p = begin; p < end; ++p) DrawPointPrimitive(out, IndexAt(p));
        break;
    case D3DPT_LINELIST:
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
            if (p & 1) DrawTriangle(out, IndexAt(p), IndexAt(uint64_t(p) + 2), IndexAt(uint64_t(p) + 1));
            else DrawTriangle(out, IndexAt(p), IndexAt(uint64_t(p) + 1), IndexAt(uint64_t(p) + 2));
        }
        break;
    case D3DPT_TRIANGLEFAN:
        // Flat shading takes the colour of the second vertex of each fan triangle.
        for (UINT p = begin; p < end; ++p) DrawTriangle(out, IndexAt(uint64_t(p) + 1), IndexAt(uint64_t(p) + 2), IndexAt(0));
        break;
    default:
        break;
    }
}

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
    const UINT chunks = std::min<UINT>((prims + kChunkPrimitives - 1) / kChunkPrimitives,
                                       static_cast<UINT>(m_pool->ThreadCount()));
    const UINT perChunk = (prims + chunks - 1) / chunks;
    PixelRect view;
    int tilesX = 0;
    size_t tileCount = 0;
    const bool tiles = TileGrid(&view, &tilesX, &tileCount);
    m_chunkCount = chunks;
    if (m_chunks.size() < chunks) m_chunks.resize(chunks);
    if (m_groups.size() < chunks) m_groups.resize(chunks);
    m_pool->Run(static_cast<int>(chunks), [&](int, int c) {
        PrimitiveChunk& chunk = m_chunks[static_cast<size_t>(c)];
        chunk.Clear();
        const UINT begin = static_cast<UINT>(c) * perChunk, end = std::min(prims, begin + perChunk);
        if (begin < end) Assemble(chunk, call.type, begin, end);
        BinGroup& group = m_groups[static_cast<size_t>(c)];
        group.chunk = static_cast<size_t>(c);
        group.begin = 0;
        group.end = chunk.prims.size();
        if (!tiles) return;
        PrepareBins(group, tileCount);
        BinPrimitives(group, view, tilesX);
    });
    m_groupCount = tiles ? chunks : 0;
    m_primCount = 0;
    for (size_t c = 0; c < chunks; ++c) m_primCount += m_chunks[c].prims.size();
}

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
    for (size_t t = 0; t < tileCount; ++t)
        if (m_tileLoad[t] != 0) m_tileOrder.push_back(static_cast<uint32_t>(t));
    std::sort(m_tileOrder.begin(), m_tileOrder.end(), [&](uint32_t a, uint32_t b) {
        return m_tileLoad[a] != m_tileLoad[b] ? m_tileLoad[a] > m_tileLoad[b] : a < b;
    });
}

void PipelineImpl::StartWorkers(const DrawState& state)
{
    if (!m_pool) m_pool = MakePool();
    while (static_cast<int>(m_workers.size()) < m_pool->ThreadCount())
        m_workers.push_back(std::make_unique<WorkerContext>());
    for (size_t i = 1; i < m_workers.size(); ++i) m_workers[i]->pixels.Configure(state);
}

bool PipelineImpl::DrawInBands(const DrawState& state)
{
    // The count asks the system each time; a pool, once made, knows it.
    if (m_chunkCount != 1 || (m_pool ? m_pool->ThreadCount() : WorkerPool::DefaultThreadCount()) < 2) return false;
    const PrimitiveChunk& chunk = m_chunks[0];
    const PixelRect view = m_workers[0]->pixels.ClipRect();
    // Lines and points step from where the clip rectangle cuts them, so they stay whole.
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
        if (!(x0 < x1 && y0 < y1)) continue;
        area += static_cast<int64_t>((x1 - x0) * (y1 - y0));
        top = std::min(top, y0);
        bottom = std::max(bottom, y1);
    }
    if (area < kBandArea) return false;
    StartWorkers(state);
    const int rowTop = std::max(view.top, static_cast<int>(top) - 1);
    const int rowEnd = std::min(view.bottom, static_cast<int>(bottom) + 2);
    const int rows = rowEnd - rowTop;
    const int bands = std::clamp(rows / kMinBandRows, 1, 2 * m_pool->ThreadCount());
    const int perBand = (rows + bands - 1) / bands;
    m_pool->Run(bands, [&](int worker, int band) {
        WorkerContext& w = *m_workers[static_cast<size_t>(worker)];
        const int y0 = rowTop + band * perBand;
        w.pixels.SetTile(PixelRect{view.left, y0, view.right, std::min(rowEnd, y0 + perBand)});
        for (const Primitive& p : chunk.prims) Rasterize(w, m_screen, chunk, p);
    });
    for (auto& w : m_workers) w->pixels.SetTile(m_workers[0]->pixels.ViewportRect());
    return true;
}

void PipelineImpl::Execute(const DrawState& state, bool binned)
{
    WorkerContext& first = *m_workers[0];
    if (m_primCount < kBinningThreshold) {
        if (DrawInBands(state)) return;
        for (size_t c = 0; c < m_chunkCount; ++c)
            for (const Primitive& p : m_chunks[c].prims) Rasterize(first, m_screen, m_chunks[c], p);
        return;
    }
    StartWorkers(state);

    PixelRect view;
    int tilesX = 0;
    size_t tileCount = 0;
    if (!TileGrid(&view, &tilesX, &tileCount)) return;
    const bool parallel = m_primCount >= kParallelThreshold || first.pixels.GeneralOnly();
    auto run = [&](int count, const std::function<void(int, int)>& job) {
        if (parallel) m_pool->Run(count, job);
        else
            for (int i = 0; i < count; ++i) job(0, i);
    };
    if (!binned) {
        // One chunk, binned in ranges on the workers; a tile takes the ranges in order.
        constexpr size_t kGroupPrimitives = 512;
        const size_t groups = parallel ? std::min<size_t>((m_primCount + kGroupPrimitives - 1) / kGroupPrimitives,
                                                          static_cast<size_t>(m_pool->ThreadCount()))
                                       : 1;
        if (m_groups.size() < groups) m_groups.resize(groups);
        const size_t perGroup = (m_primCount + groups - 1) / groups;
        for (size_t g = 0; g < groups; ++g) {
            m_groups[g].chunk = 0;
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
        for (size_t t = 0; t < tileCount && busyTiles < kMinParallelTiles; ++t)
            for (size_t g = 0; g < m_groupCount; ++g)
                if (!m_groups[g].Empty(t)) {
                    ++busyTiles;
                    break;
                }
        parallelTiles = area >= kBandArea && busyTiles >= kMinParallelTiles;
    }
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
    if (parallelTiles) {
        OrderTiles(tileCount);
        m_pool->Run(static_cast<int>(m_tileOrder.size()),
                    [&](int worker, int item) { drawTile(worker, static_cast<int>(m_tileOrder[static_cast<size_t>(item)])); });
    } else {
        for (int t = 0; t < static_cast<int>(tileCount); ++t) drawTile(0, t);
    }
    for (auto& w : m_workers) w->pixels.SetTile(view);
}

HRESULT PipelineImpl::Draw(const DrawState& state, const DrawCall& call)
{
    if (!state.renderStates || !state.stageStates[0]) return kInvalidCall;
    // The pool runs one thing at a time, and the caller that finishes a segment draws with
    // worker 0's pixel stage, which the draw sets up below.
    if (m_segmentStarted && MayUsePool(call)) FinishSegment();
    uint64_t indexCount = 0;
    if (!IndexCountFor(call.type, call.primitiveCount, &indexCount)) return kInvalidCall;
    if (call.primitiveCount == 0) return kOk;
    if (!call.vertices || call.vertexCount == 0) return kInvalidCall;
    if (!BuildVertexProgram(state, call.fvf, &m_program)) return kInvalidCall;
    if (call.stride < m_program.layout.size) return kInvalidCall;
    FragmentPipeline& pixels = m_workers[0]->pixels;
    HRESULT hr = pixels.Configure(state);
    if (FAILED(hr)) return hr;

    m_indices = call.indices;
    m_indices32 = call.indices32;
    UINT lo = 0, hi = 0;
    if (m_indices) {
        IndexRange(m_indices, m_indices32, indexCount, &lo, &hi);
        if (hi >= call.vertexCount) return kInvalidCall;
    } else {
        if (indexCount > call.vertexCount) return kInvalidCall;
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
    if (pixels.ClipRect().Empty()) return kOk;

    const bool record = Deferring();
    if (record) StartRecording(state, call.primitiveCount);
    if (record && m_largePending && !MayUsePool(call)) StartSegment();
    if (call.primitiveCount >= kParallelThreshold ||
        (!record && call.primitiveCount >= kBinningThreshold && pixels.GeneralOnly())) {
        if (!m_pool) m_pool = MakePool();
        m_pool->Prepare();
    }
    m_base = lo;
    const UINT count = hi - lo + 1;
    if (m_clip.size() < count) m_clip.resize(count);
    m_screen.resize(count);
    TransformVertices(call, lo, count);

    const bool parallelAssembly = call.primitiveCount >= kParallelThreshold && m_pool && m_pool->ThreadCount() > 1;
    AssembleChunks(call, parallelAssembly);
    if (record) Record(state, parallelAssembly);
    else Execute(state, parallelAssembly);
    return kOk;
}

void PipelineImpl::SetDeferred(bool deferred)
{
    if (!deferred) {
        Flush();
        if (m_pool) m_pool->Hold(false);
    }
    m_deferred = deferred;
    m_deferThreads = m_pool ? m_pool->ThreadCount() : WorkerPool::DefaultThreadCount();
}

void PipelineImpl::StartRecording(const DrawState& state, size_t primitives)
{
    // One tile grid and one target per recording: a draw elsewhere draws what came before.
    const PixelRect view = m_workers[0]->pixels.ViewportRect();
    if (m_recordedCount > 0 && !RecordsInto(view, state)) {
        Flush();
        m_workers[0]->pixels.Configure(state);  // the flush set it up for the recorded draws
    }
    if (m_recordedCount == 0) BeginRecording(view, state);
    if (m_recorded.size() == m_recordedCount) m_recorded.push_back(std::make_unique<RecordedDraw>());
    // The smallest free storage that held a call this large, else the largest there is.
    if (m_freeStorage.empty()) {
        m_storage.push_back(std::make_unique<DrawStorage>());
        m_freeStorage.reserve(m_storage.size());
        m_current = m_storage.back().get();
    } else {
        auto it = std::lower_bound(m_freeStorage.begin(), m_freeStorage.end(), primitives,
                                   [](const DrawStorage* d, size_t n) { return d->size < n; });
        if (it == m_freeStorage.end()) --it;
        m_current = *it;
        m_freeStorage.erase(it);
    }
    m_current->size = std::max(m_current->size, primitives);
    SwapStorage(*m_current);  // the draw is made in the storage's buffers
}

bool PipelineImpl::RecordsInto(const PixelRect& view, const DrawState& state) const
{
    return SameRect(view, m_recordView) && SameSurface(*state.renderTarget, m_recordTarget) &&
           (state.depthStencil != nullptr) == m_recordHasDepth &&
           (!state.depthStencil || SameSurface(*state.depthStencil, m_recordDepth));
}

void PipelineImpl::BeginRecording(const PixelRect& view, const DrawState& state)
{
    HoldWorkers();
    m_recordView = view;
    m_recordTarget = *state.renderTarget;
    m_recordHasDepth = state.depthStencil != nullptr;
    m_recordDepth = m_recordHasDepth ? *state.depthStencil : Surface{};
    if (!TilesOf(view, &m_recordTilesX, &m_recordTileCount)) m_recordTileCount = 0;
}

void PipelineImpl::HoldWorkers()
{
    m_gapNs = m_flushedNs ? SteadyNs() - m_flushedNs : kFrameGapHoldNs;
    if (!m_pool) m_pool = MakePool();
    m_pool->Prepare();
    m_pool->Hold(true);
}

void PipelineImpl::SwapStorage(DrawStorage& storage)
{
    m_screen.swap(storage.screen);
    m_chunks.swap(storage.chunks);
    m_groups.swap(storage.groups);
}

void PipelineImpl::FreeStorage(DrawStorage* storage)
{
    auto it = std::lower_bound(m_freeStorage.begin(), m_freeStorage.end(), storage->size,
                               [](const DrawStorage* d, size_t n) { return d->size < n; });
    m_freeStorage.insert(it, storage);
}

void PipelineImpl::Record(const DrawState& state, bool binned)
{
    RecordedDraw& slot = *m_recorded[m_recordedCount];
    RecordedDraw::Mode mode = RecordedDraw::kWhole;
    int tx0 = 0, tx1 = -1, ty0 = 0, ty1 = -1, rowTop = 0, rowEnd = 0;
    const PixelRect& view = m_recordView;
    if (m_recordTileCount == 0 || m_primCount == 0) {
        m_groupCount = 0;
    } else if (m_primCount >= kBinningThreshold) {
        mode = RecordedDraw::kTiles;
        if (!binned) {
            if (m_groups.empty()) m_groups.resize(1);
            BinGroup& group = m_groups[0];
            group.chunk = 0;
            group.begin = 0;
            group.end = m_primCount;
            PrepareBins(group, m_recordTileCount);
            BinPrimitives(group, view, m_recordTilesX);
            m_groupCount = 1;
        }
        tx0 = 0, tx1 = m_groupCount ? m_recordTilesX - 1 : -1;
        ty0 = 0, ty1 = static_cast<int>(m_recordTileCount / static_cast<size_t>(m_recordTilesX)) - 1;
    } else {
        // The tiles its primitives' boxes reach, with the margin the bins use.
        bool triangles = true;
        ScreenBox box{static_cast<float>(view.right), static_cast<float>(view.left), static_cast<float>(view.bottom),
                      static_cast<float>(view.top)};
        for (size_t c = 0; c < m_chunkCount; ++c)
            for (const Primitive& p : m_chunks[c].prims) {
                triangles = triangles && p.kind == Primitive::kTriangle;
                for (int k = 0; k < VertexCount(p); ++k) box.Add(VertexOf(m_chunks[c], p.v[k]));
            }
        if (box.CutWithMargin(view)) {
            box.Tiles(view, &tx0, &tx1, &ty0, &ty1);
            rowTop = static_cast<int>(box.t);
            rowEnd = static_cast<int>(box.b) + 1;
        }
        mode = triangles && m_chunkCount == 1 ? RecordedDraw::kBands : RecordedDraw::kWhole;
    }
    const size_t prims = m_primCount;
    const size_t chunkCount = m_chunkCount, groupCount = m_groupCount;
    DrawStorage* storage = m_current;
    m_current = nullptr;
    SwapStorage(*storage);
    if (tx0 > tx1 || ty0 > ty1) {  // nothing to draw; the slot stays free
        FreeStorage(storage);
        return;
    }
    slot.data = storage;
    slot.chunkCount = chunkCount;
    slot.groupCount = groupCount;
    slot.mode = mode;
    slot.tx0 = tx0, slot.tx1 = tx1, slot.ty0 = ty0, slot.ty1 = ty1;
    slot.rowTop = rowTop, slot.rowEnd = rowEnd;
    slot.Keep(state);
    ++m_recordedCount;
    m_recordedPrims += prims;
    m_largePending = m_largePending || (mode == RecordedDraw::kTiles && prims >= kParallelThreshold);
    if (m_recordedCount >= kMaxRecordedDraws || m_recordedPrims >= kMaxRecordedPrimitives) Flush();
}

size_t PipelineImpl::OwnerOf(uint32_t tile) const { return m_tileOwner[tile]; }

void PipelineImpl::BuildTileLists(size_t first, size_t end, size_t owners)
{
    const size_t tiles = m_recordTileCount;
    const int tilesX = m_recordTilesX;
    m_entryFirst.assign(tiles + 1, 0);
    // Counted first, then filled: one flat list, in draw order within each tile.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            for (size_t t = 0; t < tiles; ++t) m_entryFirst[t + 1] += m_entryFirst[t];
            m_entries.resize(m_entryFirst[tiles]);
            m_entryCursor.assign(m_entryFirst.begin(), m_entryFirst.end() - 1);
            m_ops.clear();
        }
        auto add = [&](size_t t, uint32_t draw, int32_t op) {
            if (pass == 0) ++m_entryFirst[t + 1];
            else m_entries[m_entryCursor[t]++] = TileEntry{draw, op};
        };
        auto addOp = [&](uint32_t draw, const PixelRect& clip, int tx0, int tx1, int ty0, int ty1) {
            int32_t op = -1;
            if (pass == 1) {
                op = static_cast<int32_t>(m_ops.size());
                m_ops.push_back(GroupOp{draw, clip, tx0, tx1, ty0, ty1});
            }
            for (int ty = ty0; ty <= ty1; ++ty)
                for (int tx = tx0; tx <= tx1; ++tx) add(static_cast<size_t>(ty) * tilesX + tx, draw, op);
        };
        for (size_t i = first; i < end; ++i) {
            const RecordedDraw& d = *m_recorded[i];
            const uint32_t draw = static_cast<uint32_t>(i);
            switch (d.mode) {
            case RecordedDraw::kTiles:
                for (size_t t = 0; t < tiles; ++t)
                    for (size_t g = 0; g < d.groupCount; ++g)
                        if (!d.data->groups[g].Empty(t)) {
                            add(t, draw, -1);
                            break;
                        }
                break;
            case RecordedDraw::kBands:
                for (int ty = d.ty0; ty <= d.ty1; ++ty)
                    addOp(draw, TilesRect(m_recordView, d.tx0, d.tx1, ty, ty), d.tx0, d.tx1, ty, ty);
                break;
            case RecordedDraw::kWhole:
                addOp(draw, TilesRect(m_recordView, d.tx0, d.tx1, d.ty0, d.ty1), d.tx0, d.tx1, d.ty0, d.ty1);
                break;
            case RecordedDraw::kClear:
                for (size_t t = 0; t < tiles; ++t) add(t, draw, -1);
                break;
            }
        }
    }
    if (m_opCapacity < m_ops.size()) {
        m_opCapacity = std::max(m_ops.size(), 2 * m_opCapacity);
        m_opWaiting = std::make_unique<std::atomic<int>[]>(m_opCapacity);
    }
    for (size_t g = 0; g < m_ops.size(); ++g) {
        const GroupOp& op = m_ops[g];
        m_opWaiting[g].store((op.tx1 - op.tx0 + 1) * (op.ty1 - op.ty0 + 1), std::memory_order_relaxed);
    }
    m_tilePos.assign(m_entryFirst.begin(), m_entryFirst.end() - 1);
    // The busiest tiles first: begun last, one could hold up the whole flush.
    m_tileLoad.assign(tiles, 0);
    m_owners = std::max<size_t>(1, owners);
    if (m_queueCapacity < m_owners) {
        m_queueCapacity = m_owners;
        m_queues = std::make_unique<TileQueue[]>(m_queueCapacity);
    }
    m_ownerFirst.assign(m_owners + 1, 0);
    m_ownerReleased.assign(m_owners + 1, 0);
    m_tileOwner.resize(tiles);
    m_busyTiles = 0;
    uint64_t total = 0;
    for (size_t t = 0; t < tiles; ++t) {
        for (uint32_t e = m_entryFirst[t]; e < m_entryFirst[t + 1]; ++e) {
            const TileEntry& entry = m_entries[e];
            const RecordedDraw& d = *m_recorded[entry.draw];
            uint32_t load = 1;
            if (entry.op < 0)
                for (size_t g = 0; g < d.groupCount; ++g) {
                    const BinGroup& group = d.data->groups[g];
                    load += group.first[t + 1] - group.first[t];
                }
            m_tileLoad[t] += load;
        }
        total += m_tileLoad[t];
    }
    // Runs of tiles in row order with about the same load each: the busy rows of the horizon
    // are shared out, and as the load moves little from frame to frame, most tiles keep the
    // worker that drew them last and find their pixels in its cache.
    uint64_t before = 0;
    for (size_t t = 0; t < tiles; ++t) {
        const uint64_t middle = before + m_tileLoad[t] / 2;
        before += m_tileLoad[t];
        const size_t owner = total ? std::min<size_t>(m_owners - 1, static_cast<size_t>(middle * m_owners / total)) : 0;
        m_tileOwner[t] = static_cast<uint32_t>(owner);
        if (m_entryFirst[t] == m_entryFirst[t + 1]) continue;
        for (uint32_t e = m_entryFirst[t]; e < m_entryFirst[t + 1]; ++e)
            if (m_entries[e].op >= 0) ++m_ownerReleased[owner + 1];  // the op lets the tile go at most once
        ++m_ownerFirst[owner + 1];
        ++m_busyTiles;
    }
    for (size_t o = 0; o < m_owners; ++o) {
        m_ownerFirst[o + 1] += m_ownerFirst[o];
        m_ownerReleased[o + 1] += m_ownerReleased[o];
    }
    m_queueTiles.resize(m_busyTiles);
    m_entryCursor.assign(m_ownerFirst.begin(), m_ownerFirst.end() - 1);
    for (size_t t = 0; t < tiles; ++t)
        if (m_entryFirst[t] != m_entryFirst[t + 1])
            m_queueTiles[m_entryCursor[OwnerOf(static_cast<uint32_t>(t))]++] = static_cast<uint32_t>(t);
    const size_t released = m_ownerReleased[m_owners];
    if (m_releasedCapacity < released) {
        m_releasedCapacity = std::max(released, 2 * m_releasedCapacity);
        m_released = std::make_unique<std::atomic<uint32_t>[]>(m_releasedCapacity);
    }
    for (size_t i = 0; i < released; ++i) m_released[i].store(kNoTile, std::memory_order_relaxed);
    for (size_t o = 0; o < m_owners; ++o) {
        const uint32_t first = m_ownerFirst[o], end = m_ownerFirst[o + 1];
        std::sort(m_queueTiles.begin() + first, m_queueTiles.begin() + end, [&](uint32_t a, uint32_t b) {
            return m_tileLoad[a] != m_tileLoad[b] ? m_tileLoad[a] > m_tileLoad[b] : a < b;
        });
        TileQueue& q = m_queues[o];
        q.ends.store(static_cast<uint64_t>(first) << 32 | end, std::memory_order_relaxed);
        q.pushed.store(0, std::memory_order_relaxed);
        q.taken.store(0, std::memory_order_relaxed);
        q.releasedFirst = m_ownerReleased[o];
    }
    m_queued.store(m_busyTiles, std::memory_order_relaxed);
    m_tilesLeft.store(m_busyTiles, std::memory_order_relaxed);
}

bool PipelineImpl::ClearsOnly(size_t first, size_t end) const
{
    for (size_t i = first; i < end; ++i)
        if (m_recorded[i]->mode != RecordedDraw::kClear) return false;
    return true;
}

void PipelineImpl::RunSegment(size_t first, size_t end, bool started)
{
    if (ClearsOnly(first, end)) {
        // Nothing draws into the tiles: whole rows fill faster than tile after tile.
        for (size_t i = first; i < end; ++i) RunClear(m_recorded[i]->clear);
        return;
    }
    if (m_recordTileCount == 0) return;
    if (!m_pool) m_pool = MakePool();
    const int threads = m_pool->ThreadCount();
    const size_t active = static_cast<size_t>(std::max(1, std::min(m_pool->ActiveCount(), threads)));
    // A started segment's tiles go to the workers alone: the caller comes only at the end.
    m_ownerBase = started ? 1 : 0;
    BuildTileLists(first, end, started ? std::max<size_t>(1, active - 1) : active);
    while (static_cast<int>(m_workers.size()) < threads) m_workers.push_back(std::make_unique<WorkerContext>());
    for (size_t i = 0; i < m_workers.size(); ++i) {
        m_workers[i]->configured = nullptr;
        m_workers[i]->index = i;
    }
    if (m_helpSlots < m_workers.size()) {
        m_helpSlots = m_workers.size();
        m_help = std::make_unique<HelpSlot[]>(m_helpSlots);
    }
    auto job = [this](int worker, int) { RunTiles(*m_workers[static_cast<size_t>(worker)]); };
    if (started) {
        m_pool->Start(threads, job);
        m_segmentStarted = true;
        return;
    }
    if (threads > 1 && m_busyTiles > 1) m_pool->Run(threads, job);
    else RunTiles(*m_workers[0]);
    for (auto& w : m_workers) w->configured = nullptr;
}

void PipelineImpl::StartSegment()
{
    m_largePending = false;
    if (m_segmentStarted || !m_pool || m_pool->ThreadCount() < 3 || m_pool->ActiveCount() < 3) return;
    if (m_recordTileCount == 0 || m_segmentEnd == m_recordedCount) return;
    const size_t first = m_segmentEnd;
    m_segmentEnd = m_recordedCount;
    RunSegment(first, m_segmentEnd, true);
}

void PipelineImpl::FinishSegment()
{
    if (!m_segmentStarted) return;
    m_segmentStarted = false;
    m_pool->Finish();
    for (auto& w : m_workers) w->configured = nullptr;
}

void PipelineImpl::Flush()
{
    if (m_recordedCount == 0) return;
    FinishSegment();
    if (m_segmentEnd < m_recordedCount) RunSegment(m_segmentEnd, m_recordedCount, false);
    if (m_pool) {
        m_pool->Hold(m_deferred && m_gapNs < kFrameGapHoldNs);
        m_flushedNs = SteadyNs();
    }
    m_recordedCount = 0;
    m_recordedPrims = 0;
    m_segmentEnd = 0;
    m_largePending = false;
    m_freeStorage.clear();
    for (auto& storage : m_storage) m_freeStorage.push_back(storage.get());
    std::sort(m_freeStorage.begin(), m_freeStorage.end(),
              [](const DrawStorage* a, const DrawStorage* b) { return a->size < b->size; });
}

bool PipelineImpl::TakeFirst(TileQueue& q, uint32_t* tile)
{
    uint64_t ends = q.ends.load(std::memory_order_acquire);
    for (;;) {
        const uint32_t first = static_cast<uint32_t>(ends >> 32), end = static_cast<uint32_t>(ends);
        if (first >= end) return false;
        if (q.ends.compare_exchange_weak(ends, ends + (uint64_t(1) << 32), std::memory_order_acq_rel,
                                         std::memory_order_acquire)) {
            *tile = m_queueTiles[first];
            return true;
        }
    }
}

bool PipelineImpl::TakeLast(TileQueue& q, uint32_t* tile)
{
    uint64_t ends = q.ends.load(std::memory_order_acquire);
    for (;;) {
        const uint32_t first = static_cast<uint32_t>(ends >> 32), end = static_cast<uint32_t>(ends);
        if (first >= end) return false;
        if (q.ends.compare_exchange_weak(ends, ends - 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
            *tile = m_queueTiles[end - 1];
            return true;
        }
    }
}

bool PipelineImpl::TakeReleased(TileQueue& q, uint32_t* tile)
{
    uint32_t taken = q.taken.load(std::memory_order_acquire);
    for (;;) {
        if (taken >= q.pushed.load(std::memory_order_acquire)) return false;
        const uint32_t t = m_released[q.releasedFirst + taken].load(std::memory_order_acquire);
        if (t == kNoTile) return false;  // handed out, not yet written: the next look finds it
        if (q.taken.compare_exchange_weak(taken, taken + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
            *tile = t;
            return true;
        }
    }
}

bool PipelineImpl::TakeReadyTile(size_t worker, uint32_t* tile)
{
    if (m_queued.load(std::memory_order_acquire) == 0) return false;
    bool found = false;
    if (worker >= m_ownerBase && worker - m_ownerBase < m_owners) {
        TileQueue& own = m_queues[worker - m_ownerBase];
        found = TakeReleased(own, tile) || TakeFirst(own, tile);
    }
    // Out of its own: the lightest tile of the fullest queue, so the busiest tiles stay
    // with the workers that drew them last.
    while (!found) {
        TileQueue* from = nullptr;
        uint32_t most = 0;
        for (size_t o = 0; o < m_owners; ++o) {
            TileQueue& q = m_queues[o];
            if (TakeReleased(q, tile)) {
                found = true;
                break;
            }
            const uint64_t ends = q.ends.load(std::memory_order_relaxed);
            const uint32_t first = static_cast<uint32_t>(ends >> 32), end = static_cast<uint32_t>(ends);
            if (end > first && end - first > most) from = &q, most = end - first;
        }
        if (found) break;
        if (!from) return false;
        found = TakeLast(*from, tile);
    }
    m_queued.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

void PipelineImpl::PushReady(uint32_t tile)
{
    TileQueue& q = m_queues[OwnerOf(tile)];
    const uint32_t slot = q.pushed.fetch_add(1, std::memory_order_acq_rel);
    m_released[q.releasedFirst + slot].store(tile, std::memory_order_release);
    m_queued.fetch_add(1, std::memory_order_release);
}

void PipelineImpl::RunTiles(WorkerContext& w)
{
    int idle = 0;
    for (;;) {
        // Rows of an op first: the tiles it covers wait for it.
        uint32_t tile = 0;
        if (Help(w)) {
            idle = 0;
            continue;
        }
        if (TakeReadyTile(w.index, &tile)) {
            idle = 0;
            RunTile(w, tile);
            continue;
        }
        if (m_tilesLeft.load(std::memory_order_acquire) == 0) return;
        // Tiles wait for an op another thread is drawing; it is short.
        if (++idle < 64) _mm_pause();
        else std::this_thread::yield();
    }
}

void PipelineImpl::RunTile(WorkerContext& w, uint32_t tile)
{
    uint32_t i = m_tilePos[tile];
    const uint32_t end = m_entryFirst[tile + 1];
    while (i < end) {
        const TileEntry entry = m_entries[i++];
        if (entry.op < 0) {
            DrawRecordedTile(w, *m_recorded[entry.draw], tile);
            continue;
        }
        // Every tile the op covers must have drawn what comes before it; the last to arrive
        // draws it and lets the others go on.
        m_tilePos[tile] = i;
        if (m_opWaiting[static_cast<size_t>(entry.op)].fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        DrawRecordedOp(w, static_cast<uint32_t>(entry.op));
        const GroupOp& op = m_ops[static_cast<size_t>(entry.op)];
        for (int ty = op.ty0; ty <= op.ty1; ++ty)
            for (int tx = op.tx0; tx <= op.tx1; ++tx) {
                const uint32_t other = static_cast<uint32_t>(ty * m_recordTilesX + tx);
                if (other != tile) PushReady(other);
            }
    }
    m_tilesLeft.fetch_sub(1, std::memory_order_acq_rel);
}

void PipelineImpl::UseDraw(WorkerContext& w, const RecordedDraw& d)
{
    if (w.configured == &d) return;
    w.pixels.Configure(d.state);  // it succeeded on these states when the draw was made
    w.configured = &d;
}

void PipelineImpl::DrawRecordedTile(WorkerContext& w, const RecordedDraw& d, uint32_t tile)
{
    const int tx = static_cast<int>(tile) % m_recordTilesX, ty = static_cast<int>(tile) / m_recordTilesX;
    const PixelRect& view = m_recordView;
    if (d.mode == RecordedDraw::kClear) {
        const int64_t x0 = view.left + tx * kTileSize, y0 = view.top + ty * kTileSize;
        for (int64_t y = y0; y < y0 + kTileSize; ++y) ClearRow(d.clear, y, x0, x0 + kTileSize);
        return;
    }
    UseDraw(w, d);
    w.pixels.SetTile(PixelRect{view.left + tx * kTileSize, view.top + ty * kTileSize, view.left + (tx + 1) * kTileSize,
                               view.top + (ty + 1) * kTileSize});
    for (size_t g = 0; g < d.groupCount; ++g) {
        const BinGroup& group = d.data->groups[g];
        const PrimitiveChunk& chunk = d.data->chunks[group.chunk];
        for (uint32_t r = group.first[tile]; r < group.first[tile + 1]; ++r)
            Rasterize(w, d.data->screen, chunk, chunk.prims[group.refs[r]]);
    }
}

void PipelineImpl::DrawRecordedOp(WorkerContext& w, uint32_t index)
{
    const GroupOp& op = m_ops[index];
    const RecordedDraw& d = *m_recorded[op.draw];
    const int y0 = std::max(op.clip.top, d.rowTop), y1 = std::min(op.clip.bottom, d.rowEnd);
    const int bands = d.mode == RecordedDraw::kBands && m_helpSlots > 1
                          ? std::min({(y1 - y0) / kMinHelpRows, kMaxHelpBands, m_pool->ActiveCount()})
                          : 1;
    if (bands < 2) {
        UseDraw(w, d);
        w.pixels.SetTile(op.clip);
        for (size_t c = 0; c < d.chunkCount; ++c)
            for (const Primitive& p : d.data->chunks[c].prims) Rasterize(w, d.data->screen, d.data->chunks[c], p);
        return;
    }
    // Whole rows, so each band has the pixels of the op in one piece.
    HelpSlot& mine = m_help[w.index];
    mine.op.store(index, std::memory_order_relaxed);
    mine.y0.store(y0, std::memory_order_relaxed);
    mine.perBand.store((y1 - y0 + bands - 1) / bands, std::memory_order_relaxed);
    mine.y1.store(y1, std::memory_order_relaxed);
    mine.remaining.store(bands, std::memory_order_relaxed);
    const uint64_t generation = (mine.ticket.load(std::memory_order_relaxed) >> 32) + 1;
    mine.ticket.store(generation << 32 | static_cast<uint64_t>(bands) << 16, std::memory_order_release);
    while (ClaimHelp(mine, w)) {
    }
    while (mine.remaining.load(std::memory_order_acquire) != 0) _mm_pause();
}

void PipelineImpl::DrawOpRows(WorkerContext& w, const GroupOp& op, int y0, int y1)
{
    const RecordedDraw& d = *m_recorded[op.draw];
    UseDraw(w, d);
    w.pixels.SetTile(PixelRect{op.clip.left, y0, op.clip.right, y1});
    for (size_t c = 0; c < d.chunkCount; ++c)
        for (const Primitive& p : d.data->chunks[c].prims) Rasterize(w, d.data->screen, d.data->chunks[c], p);
}

bool PipelineImpl::ClaimHelp(HelpSlot& slot, WorkerContext& w)
{
    for (;;) {
        uint64_t ticket = slot.ticket.load(std::memory_order_acquire);
        const int count = static_cast<int>((ticket >> 16) & 0xFFFFu), band = static_cast<int>(ticket & 0xFFFFu);
        if (band >= count) return false;
        // Read before the claim: a claim that succeeds proves they belong to this op.
        const uint32_t op = slot.op.load(std::memory_order_relaxed);
        const int y0 = slot.y0.load(std::memory_order_relaxed), perBand = slot.perBand.load(std::memory_order_relaxed);
        const int y1 = slot.y1.load(std::memory_order_relaxed);
        if (!slot.ticket.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel, std::memory_order_relaxed))
            continue;
        const int b0 = y0 + band * perBand;
        DrawOpRows(w, m_ops[op], b0, std::min(y1, b0 + perBand));
        slot.remaining.fetch_sub(1, std::memory_order_release);
        return true;
    }
}

bool PipelineImpl::Help(WorkerContext& w)
{
    for (size_t i = 0; i < m_helpSlots; ++i)
        if (ClaimHelp(m_help[i], w)) return true;
    return false;
}

void PipelineImpl::TransformVertices(const DrawCall& call, UINT first, UINT count)
{
    // Each vertex on its own, so chunks may go to any thread.
    auto chunk = [&](UINT begin, UINT end) {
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

template <class Fn>
void PipelineImpl::ForRows(int64_t y0, int64_t y1, int64_t width, const Fn& fn)
{
    // Large clears are split into bands over the worker threads; rows do not overlap. One
    // thread fills memory well below the machine's bandwidth, so a whole 800 x 600 target
    // and its depth already gain from the workers.
    constexpr int64_t kBand = 32;
    constexpr int64_t kParallelClearPixels = 256 * 1024;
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

HRESULT PipelineImpl::Clear(const DrawState& state, DWORD rectCount, const D3DRECT* rects, DWORD flags,
                            D3DCOLOR color, float z, DWORD stencil)
{
    // A clear of the whole viewport becomes a tile operation, the first of a recording too:
    // the flush then clears each tile just before drawing into it.
    if (rectCount == 0 && Deferring() && RecordClear(state, flags, color, z, stencil)) return kOk;
    Flush();
    ClearValues values;
    if (!PrepareClear(state, flags, color, z, stencil, &values)) return kInvalidCall;
    if (rectCount > 0 && !rects) return kInvalidCall;

    const D3DVIEWPORT8& vp = state.viewport;
    const DWORD n = rectCount ? rectCount : 1;
    for (DWORD r = 0; r < n; ++r) {
        int64_t l = vp.X, t = vp.Y, rr = int64_t(vp.X) + vp.Width, b = int64_t(vp.Y) + vp.Height;
        if (rectCount) {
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
    const bool colorRows = job.cx0 < job.cx1 && job.cy0 < job.cy1, depthRows = job.dx0 < job.dx1 && job.dy0 < job.dy1;
    if (!colorRows && !depthRows) return;
    // Target and depth rows go together, so one pass over the workers clears both.
    const int64_t y0 = std::min(colorRows ? job.cy0 : job.dy0, depthRows ? job.dy0 : job.cy0);
    const int64_t y1 = std::max(colorRows ? job.cy1 : job.dy1, depthRows ? job.dy1 : job.cy1);
    const int64_t width = (colorRows ? job.cx1 - job.cx0 : 0) + (depthRows ? job.dx1 - job.dx0 : 0);
    ForRows(y0, y1, width, [&](int64_t y) { ClearRow(job, y, INT64_MIN, INT64_MAX); });
}

bool PipelineImpl::RecordClear(const DrawState& state, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    // Anything Clear would refuse, or clear outside the tile grid, takes its own path.
    Surface* target = state.renderTarget;
    ClearValues values;
    if (!target || !PrepareClear(state, flags, color, z, stencil, &values)) return false;
    const D3DVIEWPORT8& vp = state.viewport;
    const ClearJob job = MakeClearJob(state, values, vp.X, vp.Y, int64_t(vp.X) + vp.Width, int64_t(vp.Y) + vp.Height);
    PixelRect grid;
    grid.left = static_cast<int>(std::min<DWORD>(vp.X, 1u << 30));
    grid.top = static_cast<int>(std::min<DWORD>(vp.Y, 1u << 30));
    grid.right = static_cast<int>(std::min<int64_t>(int64_t(vp.X) + vp.Width, target->width));
    grid.bottom = static_cast<int>(std::min<int64_t>(int64_t(vp.Y) + vp.Height, target->height));
    if (state.depthStencil) {
        grid.right = std::min(grid.right, state.depthStencil->width);
        grid.bottom = std::min(grid.bottom, state.depthStencil->height);
    }
    if (grid.Empty()) return false;
    auto inside = [&](int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
        return x0 >= x1 || y0 >= y1 || (x0 >= grid.left && x1 <= grid.right && y0 >= grid.top && y1 <= grid.bottom);
    };
    if (!inside(job.cx0, job.cx1, job.cy0, job.cy1) || !inside(job.dx0, job.dx1, job.dy0, job.dy1)) return false;
    // The first clear starts the recording: its grid is that of the draws into the same viewport.
    if (m_recordedCount == 0) BeginRecording(grid, state);
    else if (!RecordsInto(grid, state)) return false;
    if (m_recorded.size() == m_recordedCount) m_recorded.push_back(std::make_unique<RecordedDraw>());
    RecordedDraw& slot = *m_recorded[m_recordedCount++];
    slot.mode = RecordedDraw::kClear;
    slot.clear = job;
    slot.data = nullptr;
    slot.chunkCount = slot.groupCount = 0;
    if (m_recordedCount >= kMaxRecordedDraws) Flush();
    return true;
}

Pipeline::Pipeline() : m_impl(std::make_unique<PipelineImpl>()) {}
Pipeline::~Pipeline() = default;

HRESULT Pipeline::Clear(const DrawState& state, DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                        float z, DWORD stencil)
{
    return m_impl->Clear(state, rectCount, rects, flags, color, z, stencil);
}

HRESULT Pipeline::Draw(const DrawState& state, const DrawCall& call) { return m_impl->Draw(state, call); }

void Pipeline::SetDeferred(bool deferred) { m_impl->SetDeferred(deferred); }

void Pipeline::Flush() { m_impl->Flush(); }

}  // namespace d3d8ref
