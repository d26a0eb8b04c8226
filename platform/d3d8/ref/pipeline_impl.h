// The reference pipeline's own types, shared by its drawing and its recording: what a
// draw makes, what a recording keeps, the constants of binning and tiles, and PipelineImpl.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "clipper.h"
#include "fragment_pipeline.h"
#include "line_rasterizer.h"
#include "pipeline.h"
#include "ref_common.h"
#include "triangle_rasterizer.h"
#include "vertex_processing.h"
#include "worker_pool.h"

namespace d3d8ref {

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
void ClearRow(const ClearJob& job, int64_t y, int64_t x0, int64_t x1);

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
    bool noTriangles = false;  // kWhole of lines and points only: bands of rows may share it
    int tx0 = 0, tx1 = -1, ty0 = 0, ty1 = -1;  // the tiles it may touch, inclusive
    int rowTop = 0, rowEnd = 0;                 // the rows it may touch

    void Keep(const DrawState& from);
};

struct WorkerContext {
    FragmentPipeline pixels;
    TriangleRasterizer triangles;
    LineRasterizer lines;
    const RecordedDraw* configured = nullptr;  // during a flush, the draw `pixels` is set up for
    size_t index = 0;                          // in the pipeline's list of workers
};

inline bool SameSurface(const Surface& a, const Surface& b)
{
    return a.bits == b.bits && a.width == b.width && a.height == b.height && a.pitch == b.pitch && a.format == b.format;
}

inline bool SameRect(const PixelRect& a, const PixelRect& b)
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
static_assert(kTileSize == kSpanGrid, "tiles cut spans where the span grid does");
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

inline int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The pool, its thread count from D3D8_REF_THREADS or the machine.
std::unique_ptr<WorkerPool> MakePool();

// The pixels of tiles [tx0, tx1] x [ty0, ty1] of a view. An op that waits for those tiles
// draws inside them only: the row kernels read and rewrite a few pixels past a span's end,
// and the tiles beside may be drawing on another thread. The op's primitives, with the
// margin, lie inside, so the rectangle cuts nothing the view would not.
inline PixelRect TilesRect(const PixelRect& view, int tx0, int tx1, int ty0, int ty1)
{
    return PixelRect{view.left + tx0 * kTileSize, view.top + ty0 * kTileSize,
                     std::min(view.right, view.left + (tx1 + 1) * kTileSize),
                     std::min(view.bottom, view.top + (ty1 + 1) * kTileSize)};
}

// The tile grid over a view: tiles across, and in all.
inline bool TilesOf(const PixelRect& view, int* tilesX, size_t* tileCount)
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
    bool Submit();
    void HoldWrites(void (*wait)(void* context), void* context)
    {
        m_holdWait = wait;
        m_holdContext = wait ? context : nullptr;
    }
    bool RunAside(std::function<void()> job)
    {
        if (!m_pool || m_pool->ThreadCount() < 2) return false;
        m_pool->Post(std::move(job));
        return true;
    }
    void WaitAside()
    {
        if (m_pool) m_pool->WaitPosted();
    }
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
    void DrawWhole(WorkerContext& w);
    // The pool's threads; before it is made, the count asks the system each time.
    int ThreadsToUse() const { return m_pool ? m_pool->ThreadCount() : WorkerPool::DefaultThreadCount(); }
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
    void BeforeWrite()
    {
        if (!m_holdWait) return;
        void (*wait)(void*) = m_holdWait;
        m_holdWait = nullptr;
        wait(m_holdContext);
    }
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
    // Submit started the recording's last segment: nothing records until Flush ends it.
    bool m_submitted = false;
    void (*m_holdWait)(void*) = nullptr;  // HoldWrites
    void* m_holdContext = nullptr;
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
    // Where a tile's next entry takes it: its list is done, it has pixel work of its own,
    // it waits at an op for other tiles, or it was the last to arrive at an op.
    enum class TileStep { kDone, kWork, kParked, kReady };
    TileStep Advance(uint32_t tile, int32_t* readyOp);
    void Rearm(uint32_t tile, int32_t readyOp);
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

inline int VertexCount(const Primitive& p) { return p.kind == Primitive::kTriangle ? 3 : (p.kind == Primitive::kLine ? 2 : 1); }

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

inline void PipelineImpl::Rasterize(WorkerContext& w, const std::vector<ScreenVertex>& screen, const PrimitiveChunk& chunk,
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

}  // namespace d3d8ref
