// Deferred drawing: a frame's draws are recorded, then drawn together tile by tile on the
// workers, each tile in draw order, with the pixels of drawing each call at once.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "pipeline_impl.h"

namespace d3d8ref {

// Records draws instead of rasterizing them, then works through the tiles of the target on several
// threads. StartRecording lends a draw its buffers and Record files them in a slot with a copy of
// the state, so the two must come in that order. Flush, or StartSegment ahead of it, passes the
// recorded range through RunSegment to BuildTileLists, which gives each tile an ordered list of
// entries. RunTiles then follows those lists: binned draws tile by tile, small draws as ops that
// wait for their tiles. Threads share the tile queues, op counters and help slots through atomics.
void RecordedDraw::Keep(const DrawState& from)
{
    // The plain copy still points at the caller's arrays and surfaces, which may change before the
    // flush. Each of those pointers is therefore turned to a copy in this slot, or set to null, in
    // the lines below.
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
            // A negative level count is kept as zero levels. The texture copy points into this
            // vector, so the vector must stay as it is until the draw has been rasterized.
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

void PipelineImpl::SetDeferred(bool deferred)
{
    if (m_submitted) Flush();
    if (!deferred) {
        Flush();
        // Flush reads m_deferred while it still has the old value and may leave the workers held,
        // and with nothing recorded it returns before it reaches the pool. The hold is let go here
        // for both cases.
        if (m_pool) m_pool->Hold(false);
    }
    m_deferred = deferred;
    m_deferThreads = m_pool ? m_pool->ThreadCount() : WorkerPool::DefaultThreadCount();
}

// Opens a draw: picks its slot and lends it a storage, which Record later takes from m_current.
// The first worker's pixel stage must already be configured for this state, since the viewport is
// read from it.
void PipelineImpl::StartRecording(const DrawState& state, size_t primitives)
{
    // One tile grid and one target per recording: a draw elsewhere draws what came before.
    const PixelRect view = m_workers[0]->pixels.ViewportRect();
    if (m_recordedCount > 0 && !RecordsInto(view, state)) {
        Flush();
        m_workers[0]->pixels.Configure(state);  // the flush set it up for the recorded draws
    }
    if (m_recordedCount == 0) BeginRecording(view, state);
    // Slots outlive a flush and are filled again. They are held by pointer because a kept state
    // points into its own slot, so a slot must not move when the vector grows.
    if (m_recorded.size() == m_recordedCount) m_recorded.push_back(std::make_unique<RecordedDraw>());
    // The smallest free storage that held a call this large, else the largest there is.
    if (m_freeStorage.empty()) {
        m_storage.push_back(std::make_unique<DrawStorage>());
        // The free list can then take back every storage without allocating.
        m_freeStorage.reserve(m_storage.size());
        m_current = m_storage.back().get();
    } else {
        auto it = std::lower_bound(m_freeStorage.begin(), m_freeStorage.end(), primitives,
                                   [](const DrawStorage* d, size_t n) { return d->size < n; });
        // With free sizes 100, 500 and 2000, a call of 300 primitives takes the 500 one. A call of
        // 3000 runs off the end, steps back to the 2000 one, and that storage then counts as 3000.
        if (it == m_freeStorage.end()) --it;
        m_current = *it;
        m_freeStorage.erase(it);
    }
    m_current->size = std::max(m_current->size, primitives);
    SwapStorage(*m_current);  // the draw is made in the storage's buffers
}

// Tells whether a draw can join the recording: same view, same target, and either no depth surface
// on both sides or the same one. The tile grid and the surfaces are fixed by the first draw, so a
// mismatch forces a flush.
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
    // Without a usable grid the tile count is zero. Record then files no draw, and RunSegment
    // carries out nothing but a range made up of clears.
    if (!TilesOf(view, &m_recordTilesX, &m_recordTileCount)) m_recordTileCount = 0;
}

void PipelineImpl::HoldWorkers()
{
    // The time from the last flush or submit to the start of this recording. Before any flush it
    // is set to the limit itself, so the "less than" test in Flush fails and the workers are not
    // held on.
    m_gapNs = m_flushedNs ? SteadyNs() - m_flushedNs : kFrameGapHoldNs;
    if (!m_pool) m_pool = MakePool();
    m_pool->Prepare();
    m_pool->Hold(true);
}

// Called twice for a recorded draw: StartRecording swaps the storage's buffers into the members,
// and Record swaps them back filled. Swapping moves no primitives and keeps the capacity the
// buffers have grown to.
void PipelineImpl::SwapStorage(DrawStorage& storage)
{
    m_screen.swap(storage.screen);
    m_chunks.swap(storage.chunks);
    m_groups.swap(storage.groups);
}

void PipelineImpl::FreeStorage(DrawStorage* storage)
{
    // Inserted in order of size, because the binary search in StartRecording needs an ascending
    // list. A storage's size changes only while it is out of the list, so the order holds.
    auto it = std::lower_bound(m_freeStorage.begin(), m_freeStorage.end(), storage->size,
                               [](const DrawStorage* d, size_t n) { return d->size < n; });
    m_freeStorage.insert(it, storage);
}

// Closes the draw that StartRecording opened and chooses how it will be drawn. Large calls go tile
// by tile through bins, while smaller ones become ops over the block of tiles they reach. With
// binned set, m_groups must already hold the bins for this view.
void PipelineImpl::Record(const DrawState& state, bool binned)
{
    RecordedDraw& slot = *m_recorded[m_recordedCount];
    RecordedDraw::Mode mode = RecordedDraw::kWhole;
    bool lines = false;
    // The ranges start inverted, meaning no tile at all. They stay so for an empty call, a missing
    // grid or a box outside the view, and the test further down then drops the draw.
    int tx0 = 0, tx1 = -1, ty0 = 0, ty1 = -1, rowTop = 0, rowEnd = 0;
    const PixelRect& view = m_recordView;
    if (m_recordTileCount == 0 || m_primCount == 0) {
        m_groupCount = 0;
    } else if (m_primCount >= kBinningThreshold) {
        mode = RecordedDraw::kTiles;
        // One group stands for the whole call, and its refs index the primitives of chunk 0.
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
        // Both ends are inclusive: 40 tiles in a grid 8 wide make rows 0 to 4.
        ty0 = 0, ty1 = static_cast<int>(m_recordTileCount / static_cast<size_t>(m_recordTilesX)) - 1;
    } else {
        // The tiles its primitives' boxes reach, with the margin the bins use.
        bool triangles = true, noTriangles = true;
        ScreenBox box{static_cast<float>(view.right), static_cast<float>(view.left), static_cast<float>(view.bottom),
                      static_cast<float>(view.top)};
        for (size_t c = 0; c < m_chunkCount; ++c)
            for (const Primitive& p : m_chunks[c].prims) {
                triangles = triangles && p.kind == Primitive::kTriangle;
                noTriangles = noTriangles && p.kind != Primitive::kTriangle;
                for (int k = 0; k < VertexCount(p); ++k) box.Add(VertexOf(m_chunks[c], p.v[k]));
            }
        if (box.CutWithMargin(view)) {
            box.Tiles(view, &tx0, &tx1, &ty0, &ty1);
            // The rows the draw can touch, with the end exclusive: a box from 12.6 to 37.4 gives
            // 12 and 38. DrawRecordedOp uses them to leave out rows with nothing in them.
            rowTop = static_cast<int>(box.t);
            rowEnd = static_cast<int>(box.b) + 1;
        }
        // A single chunk of triangles gets one op for each row of tiles, and other draws one op
        // for the whole block. When triangles are mixed with lines or points both flags are false,
        // so the draw is a whole one that DrawRecordedOp does not split.
        mode = triangles && m_chunkCount == 1 ? RecordedDraw::kBands : RecordedDraw::kWhole;
        lines = noTriangles;
    }
    const size_t prims = m_primCount;
    const size_t chunkCount = m_chunkCount, groupCount = m_groupCount;
    DrawStorage* storage = m_current;
    m_current = nullptr;
    // Ahead of the early return, so that the storage has its own buffers again whether it is freed
    // or kept. From here on the geometry is reached through slot.data.
    SwapStorage(*storage);
    if (tx0 > tx1 || ty0 > ty1) {  // nothing to draw; the slot stays free
        FreeStorage(storage);
        return;
    }
    slot.data = storage;
    slot.chunkCount = chunkCount;
    slot.groupCount = groupCount;
    slot.mode = mode;
    slot.noTriangles = lines;
    slot.tx0 = tx0, slot.tx1 = tx1, slot.ty0 = ty0, slot.ty1 = ty1;
    slot.rowTop = rowTop, slot.rowEnd = rowEnd;
    slot.Keep(state);
    ++m_recordedCount;
    m_recordedPrims += prims;
    m_largePending = m_largePending || (mode == RecordedDraw::kTiles && prims >= kParallelThreshold);
    // Checked after the slot is counted, so the flush includes the draw just filed.
    if (m_recordedCount >= kMaxRecordedDraws || m_recordedPrims >= kMaxRecordedPrimitives) Flush();
}

size_t PipelineImpl::OwnerOf(uint32_t tile) const { return m_tileOwner[tile]; }

// Turns the recorded draws from first up to end into the tables the workers run on: entry lists,
// op counters and one queue per owner. It runs while no thread is working on tiles, which is why
// its stores can be relaxed.
void PipelineImpl::BuildTileLists(size_t first, size_t end, size_t owners)
{
    const size_t tiles = m_recordTileCount;
    const int tilesX = m_recordTilesX;
    m_entryFirst.assign(tiles + 1, 0);
    // Counted first, then filled: one flat list, in draw order within each tile.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            // Counts become start positions: counts of 2, 0 and 3, stored one place along as 0 2 0
            // 3, turn into 0 2 2 5. Tile 2 then owns entries 2 to 4, and tile 1 has none.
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
            // The op is made in the second pass only; the first merely counts, and the op number
            // it passes on is not stored.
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
                            // One entry is enough however many groups reach the tile, since
                            // DrawRecordedTile goes through all groups of the draw.
                            add(t, draw, -1);
                            break;
                        }
                break;
            case RecordedDraw::kBands:
                // A draw three tile rows high becomes three ops, each awaited only by the tiles of
                // its own row, so the rows can be drawn independently.
                for (int ty = d.ty0; ty <= d.ty1; ++ty)
                    addOp(draw, TilesRect(m_recordView, d.tx0, d.tx1, ty, ty), d.tx0, d.tx1, ty, ty);
                break;
            case RecordedDraw::kWhole:
                addOp(draw, TilesRect(m_recordView, d.tx0, d.tx1, d.ty0, d.ty1), d.tx0, d.tx1, d.ty0, d.ty1);
                break;
            case RecordedDraw::kClear:
                // Every tile clears its own square, which keeps the clear in its place between the
                // draws before and after it.
                for (size_t t = 0; t < tiles; ++t) add(t, draw, -1);
                break;
            }
        }
    }
    // The old counters are not carried over, as the loop below sets every one in use.
    if (m_opCapacity < m_ops.size()) {
        m_opCapacity = std::max(m_ops.size(), 2 * m_opCapacity);
        m_opWaiting = std::make_unique<std::atomic<int>[]>(m_opCapacity);
    }
    for (size_t g = 0; g < m_ops.size(); ++g) {
        const GroupOp& op = m_ops[g];
        // One arrival is awaited from each covered tile: an op 3 tiles wide and 2 high starts at
        // 6, and the tile that brings it to zero draws it.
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
            // An entry weighs 1 plus its binned primitives in this tile, so 40 of them make 41. An
            // op weighs just 1 in each tile it covers.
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
        // The tile goes where the middle of its load falls. Loads 10, 30 and 40 for two owners
        // have middles 5, 25 and 60 of 80, giving owners 0, 0 and 1. A tile without load after the
        // last busy one has its middle at the total, which the minimum brings back into range.
        const size_t owner = total ? std::min<size_t>(m_owners - 1, static_cast<size_t>(middle * m_owners / total)) : 0;
        m_tileOwner[t] = static_cast<uint32_t>(owner);
        // A tile with no entries goes into no queue and is not counted, as nothing would ever
        // finish it.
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
    // The cursor array is used again, now with one fill position per owner.
    m_entryCursor.assign(m_ownerFirst.begin(), m_ownerFirst.end() - 1);
    for (size_t t = 0; t < tiles; ++t)
        if (m_entryFirst[t] != m_entryFirst[t + 1])
            m_queueTiles[m_entryCursor[OwnerOf(static_cast<uint32_t>(t))]++] = static_cast<uint32_t>(t);
    const size_t released = m_ownerReleased[m_owners];
    if (m_releasedCapacity < released) {
        m_releasedCapacity = std::max(released, 2 * m_releasedCapacity);
        m_released = std::make_unique<std::atomic<uint32_t>[]>(m_releasedCapacity);
    }
    // The marker tells TakeReleased that a place has been handed out but its tile not yet written.
    for (size_t i = 0; i < released; ++i) m_released[i].store(kNoTile, std::memory_order_relaxed);
    for (size_t o = 0; o < m_owners; ++o) {
        const uint32_t first = m_ownerFirst[o], end = m_ownerFirst[o + 1];
        std::sort(m_queueTiles.begin() + first, m_queueTiles.begin() + end, [&](uint32_t a, uint32_t b) {
            return m_tileLoad[a] != m_tileLoad[b] ? m_tileLoad[a] > m_tileLoad[b] : a < b;
        });
        TileQueue& q = m_queues[o];
        // Both ends share one word, first in the high half and end in the low half, so a single
        // exchange checks both. Owners take from the heavy front and others from the light back
        // without getting the same tile.
        q.ends.store(static_cast<uint64_t>(first) << 32 | end, std::memory_order_relaxed);
        q.pushed.store(0, std::memory_order_relaxed);
        q.taken.store(0, std::memory_order_relaxed);
        q.releasedFirst = m_ownerReleased[o];
    }
    m_queued.store(m_busyTiles, std::memory_order_relaxed);
    // Tiles whose lists are unfinished. This differs from m_queued, which counts tiles ready to be
    // taken: a tile parked at an op is in this count but in no queue.
    m_tilesLeft.store(m_busyTiles, std::memory_order_relaxed);
}

bool PipelineImpl::ClearsOnly(size_t first, size_t end) const
{
    for (size_t i = first; i < end; ++i)
        if (m_recorded[i]->mode != RecordedDraw::kClear) return false;
    return true;
}

// Draws a range of the recording. With started set it hands the tiles to the pool and returns at
// once, and FinishSegment must follow; otherwise the range is drawn when it returns.
void PipelineImpl::RunSegment(size_t first, size_t end, bool started)
{
    BeforeWrite();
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
    // With 4 active threads, a started segment has 3 owners, served by workers 1 to 3.
    BuildTileLists(first, end, started ? std::max<size_t>(1, active - 1) : active);
    while (static_cast<int>(m_workers.size()) < threads) m_workers.push_back(std::make_unique<WorkerContext>());
    for (size_t i = 0; i < m_workers.size(); ++i) {
        // UseDraw compares slot addresses, and slots are reused for other draws. A pointer left
        // from an earlier run could match a slot whose state has changed.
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

// Sets the workers on the draws recorded so far while the caller goes on recording. It does
// nothing if a segment is already running, if fewer than three threads are there, or if nothing
// new was recorded; those draws then wait for a later segment or the flush.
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

// Returns true if the last draws are still with the workers, and false if everything was drawn
// before returning. After true, a Flush is still needed to finish the segment and free the slots.
bool PipelineImpl::Submit()
{
    if (m_submitted) return true;
    FinishSegment();
    StartSegment();
    // No segment is running if StartSegment declined, or if the range was only clears, which are
    // carried out at once. Flush draws what is left and resets the recording.
    if (!m_segmentStarted) {
        Flush();
        return false;
    }
    m_submitted = true;
    m_flushedNs = SteadyNs();  // the frame's gap runs from here
    return true;
}

void PipelineImpl::Flush()
{
    const bool submitted = m_submitted;
    m_submitted = false;
    if (m_recordedCount == 0) return;
    FinishSegment();
    // A started segment has covered the draws before m_segmentEnd, so only the later ones remain.
    // They must wait for FinishSegment, because both runs use the same tables and the draws must
    // keep their order.
    if (m_segmentEnd < m_recordedCount) RunSegment(m_segmentEnd, m_recordedCount, false);
    if (m_pool) {
        m_pool->Hold(m_deferred && m_gapNs < kFrameGapHoldNs);
        // For a submitted frame the time was already taken in Submit.
        if (!submitted) m_flushedNs = SteadyNs();
    }
    m_recordedCount = 0;
    m_recordedPrims = 0;
    m_segmentEnd = 0;
    m_largePending = false;
    // No slot is in use any more, so all storages are free again; sorting restores the order the
    // searches need.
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
        // Adding one to the high half moves first along. A failed exchange reloads ends, and the
        // range is tested again before the next try.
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
        // Since first is below end, end is at least 1 and the subtraction cannot borrow from the
        // high half.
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
        // Read before the place is claimed: claiming one that is not yet written would lose its
        // tile.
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
    // In a started segment the caller, worker 0, has no queue of its own, nor have workers beyond
    // the owner count. They go straight to the other queues.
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
        // The sizes were only a glance and another thread may have emptied the queue since, in
        // which case the search begins again.
        found = TakeLast(*from, tile);
    }
    m_queued.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

void PipelineImpl::PushReady(uint32_t tile)
{
    TileQueue& q = m_queues[OwnerOf(tile)];
    // The place is unique to this call. BuildTileLists reserved one for each op entry of the
    // owner's tiles, as many as can be let go.
    const uint32_t slot = q.pushed.fetch_add(1, std::memory_order_acq_rel);
    m_released[q.releasedFirst + slot].store(tile, std::memory_order_release);
    // Raised last, so a worker that sees the new count also finds the tile written. One that looks
    // too early comes round again in RunTiles.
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
        // The unfinished tiles decide, not the empty queues: a parked tile is in no queue and
        // comes back once its op is drawn.
        if (m_tilesLeft.load(std::memory_order_acquire) == 0) return;
        // Tiles wait for an op another thread is drawing; it is short.
        if (++idle < 64) _mm_pause();
        else std::this_thread::yield();
    }
}

// Looks at the tile's next entry and reports what the thread holding the tile must do. An op entry
// is stepped past and counted as an arrival, while for work of the tile's own the position is left
// for the caller to move.
PipelineImpl::TileStep PipelineImpl::Advance(uint32_t tile, int32_t* readyOp)
{
    const uint32_t i = m_tilePos[tile];
    if (i == m_entryFirst[tile + 1]) {
        m_tilesLeft.fetch_sub(1, std::memory_order_acq_rel);
        return TileStep::kDone;
    }
    const TileEntry entry = m_entries[i];
    if (entry.op < 0) return TileStep::kWork;
    // Every tile the op covers must have drawn what comes before it; the last to arrive
    // draws it and lets the others go on. Stored first: the op's drawer may hand the tile on.
    m_tilePos[tile] = i + 1;
    // The value before the subtraction is returned, so only the last arrival sees 1. Every other
    // tile is parked, and its thread must not touch it again, as the op's drawer may already be
    // moving it on.
    if (m_opWaiting[static_cast<size_t>(entry.op)].fetch_sub(1, std::memory_order_acq_rel) != 1) return TileStep::kParked;
    *readyOp = entry.op;
    return TileStep::kReady;
}

void PipelineImpl::Rearm(uint32_t tile, int32_t readyOp)
{
    // The tile's arrival undone: whoever runs it next arrives again, last, and draws the op.
    m_tilePos[tile] -= 1;
    // Relaxed is enough: either this thread runs the tile next, or PushReady's release store
    // publishes the change with the tile.
    m_opWaiting[static_cast<size_t>(readyOp)].store(1, std::memory_order_relaxed);
}

void PipelineImpl::RunTile(WorkerContext& w, uint32_t tile)
{
    for (;;) {
        int32_t ready = -1;
        TileStep step = Advance(tile, &ready);
        while (step == TileStep::kWork) {
            const uint32_t i = m_tilePos[tile];
            m_tilePos[tile] = i + 1;
            DrawRecordedTile(w, *m_recorded[m_entries[i].draw], tile);
            step = Advance(tile, &ready);
        }
        // A parked tile is left to the thread that draws its op, and a finished one has already
        // been counted.
        if (step != TileStep::kReady) return;
        DrawRecordedOp(w, static_cast<uint32_t>(ready));
        // The op's tiles go on to what follows it. Those that only arrive at a later op are
        // parked there at once, with no hand-over; of those that make one ready, this thread
        // draws the first and hands the others on, as it does tiles with work of their own.
        const GroupOp& op = m_ops[static_cast<size_t>(ready)];
        uint32_t next = kNoTile;
        int32_t nextOp = -1;
        bool ownWork = false;  // this tile has pixels of its own next: drawn here, unless an op is
        for (int ty = op.ty0; ty <= op.ty1; ++ty)
            for (int tx = op.tx0; tx <= op.tx1; ++tx) {
                const uint32_t t = static_cast<uint32_t>(ty * m_recordTilesX + tx);
                int32_t readyNext = -1;
                const TileStep s = Advance(t, &readyNext);
                if (s == TileStep::kWork) {
                    if (t == tile) ownWork = true;
                    else PushReady(t);
                }
                if (s != TileStep::kReady) continue;
                if (next == kNoTile) {
                    next = t, nextOp = readyNext;
                } else {
                    Rearm(t, readyNext);
                    PushReady(t);
                }
            }
        if (next == kNoTile) {
            if (!ownWork) return;
            continue;  // on with this tile's own pixels
        }
        // Say this is tile 4 and the op covers 4, 5 and 6. If 4 has pixels of its own next, 5
        // completes another op and 6 parks, then 4 is queued for any worker and this thread goes
        // on with 5, whose repeated arrival finds the op ready.
        if (ownWork) PushReady(tile);
        Rearm(next, nextOp);
        tile = next;
    }
}

void PipelineImpl::UseDraw(WorkerContext& w, const RecordedDraw& d)
{
    if (w.configured == &d) return;
    w.pixels.Configure(d.state);  // it succeeded on these states when the draw was made
    w.configured = &d;
}

void PipelineImpl::DrawRecordedTile(WorkerContext& w, const RecordedDraw& d, uint32_t tile)
{
    // Tiles are numbered row by row: tile 19 in a grid 8 wide is column 3, row 2.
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
    // An op over rows 64 to 128 of a draw that reaches rows 100 to 110 leaves only those ten to
    // share out.
    const int y0 = std::max(op.clip.top, d.rowTop), y1 = std::min(op.clip.bottom, d.rowEnd);
    const bool rows = d.mode == RecordedDraw::kBands || (d.mode == RecordedDraw::kWhole && d.noTriangles);
    const int bands = rows && m_helpSlots > 1 ? std::min({(y1 - y0) / kMinHelpRows, kMaxHelpBands, m_pool->ActiveCount()}) : 1;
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
    // Rounded up so the bands cover every row: 50 rows in 4 bands make 13, 13, 13 and 11, the last
    // being cut at y1.
    mine.perBand.store((y1 - y0 + bands - 1) / bands, std::memory_order_relaxed);
    mine.y1.store(y1, std::memory_order_relaxed);
    mine.remaining.store(bands, std::memory_order_relaxed);
    // The ticket holds a generation in the high half, then 16 bits for the band count and 16 for
    // the next band. The new generation makes a claim based on an earlier op's ticket fail even if
    // the count and band are alike.
    const uint64_t generation = (mine.ticket.load(std::memory_order_relaxed) >> 32) + 1;
    // Stored last with release, so a thread that sees this ticket also sees the fields above.
    mine.ticket.store(generation << 32 | static_cast<uint64_t>(bands) << 16, std::memory_order_release);
    // This thread draws bands too, then waits for those taken by others. The op's tiles move on as
    // soon as this method returns, so all of its pixels must be there by then.
    while (ClaimHelp(mine, w)) {
    }
    while (mine.remaining.load(std::memory_order_acquire) != 0) _mm_pause();
}

void PipelineImpl::DrawOpRows(WorkerContext& w, const GroupOp& op, int y0, int y1)
{
    const RecordedDraw& d = *m_recorded[op.draw];
    UseDraw(w, d);
    if (d.mode == RecordedDraw::kWhole) {
        // Lines and points keep the op's clip and write the band's rows only.
        w.pixels.SetTile(op.clip);
        w.pixels.SetRowWindow(y0, y1);
    } else {
        w.pixels.SetTile(PixelRect{op.clip.left, y0, op.clip.right, y1});
    }
    for (size_t c = 0; c < d.chunkCount; ++c)
        for (const Primitive& p : d.data->chunks[c].prims) Rasterize(w, d.data->screen, d.data->chunks[c], p);
}

// Draws at most one band of the slot's op and returns false when none is left to claim. The thread
// that owns the slot and its helpers both come through here.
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
        // Counted after drawing, with release, so the owner's acquiring wait sees the band's
        // pixels as well as the count.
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

}  // namespace d3d8ref
