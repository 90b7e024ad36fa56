// Two-pass drawing of pre-transformed draws. The program draws its map back
// to front with blending, so in a dense city most pixels are shaded and
// blended many times over, each layer hiding the one before. Ended batches
// are kept as a span instead (until a target change, clear, read-back,
// present, or a draw that cannot join; a span of the back buffer waits
// while other targets are drawn into, and is drawn when its target or
// depth surface is written or a texture it samples is drawn into); each
// draw of the span takes a depth
// step of its own, nearer for later draws. The span is then drawn twice
// into a depth renderbuffer of the device's own:
//   1. front to back, the texels that leave nothing of the target showing
//      (alpha 1 under "over", every texel with blending off), depth test
//      and writes on: the nearest such texel of each pixel stays;
//   2. every batch in order, as made, with the depth test on and writes
//      off: a texel lands only in front of the nearest hiding texel.
// Every texel the second pass lets through meets the pixel as it was when
// drawn in order; every texel it rejects was hidden by a later draw (or is
// the hiding texel itself, drawn by the first pass with the same colour).
// The pictures are those of drawing in order; hidden texels cost the
// rasteriser a depth compare instead of their sampling and blending.
#include <algorithm>
#include <cmath>

#include "platform/d3d9/d3d9_device.h"

// Leaving out what later draws hide, and rejecting by depth the pixels of
// the draws kept that later draws cover (d3d9_hidden_draws.cpp), is the
// way: leaving out costs the rasteriser less than drawing every draw whole
// on every case the benchmark programs measure, where two passes cost more
// (a texel a depth test rejects still costs about a third of one shaded,
// and the first pass shades every texel that may hide); the depth test
// then takes the process 14-17 % less CPU a frame in scenario 0 than
// leaving out alone, the rectangles it writes costing no texel's shading.
std::atomic<int> g_d3d9DepthPasses{static_cast<int>(D3D9DepthPasses::HiddenCovered)};

void D3D9TestSetDepthPasses(int passes) { g_d3d9DepthPasses.store(std::clamp(passes, 0, 4)); }
int D3D9TestDepthPasses() { return g_d3d9DepthPasses.load(); }

namespace {

// The depth step of the span's n-th draw: later draws nearer, steps far
// enough apart (8 units of a 24-bit depth) that the rounding of the
// position's depth never joins two.
float StepDepth(uint32_t n) { return 1.0f - static_cast<float>(n + 1) * (1.0f / static_cast<float>(kSpanOrders * 2)); }

}  // namespace

size_t D3D9Device::SpanLists::Bytes() const
{
    auto held = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    return held(vertices) + held(indices) + held(states) + held(draws) + held(opaque);
}

void D3D9Device::SpanLists::Clear()
{
    vertices.clear();
    indices.clear();
    states.clear();
    draws.clear();
    opaque.clear();
}

bool D3D9Device::DrawTrianglesApart(uint32_t base, uint32_t count, size_t first)
{
    const size_t triangles = (m_batchIndices.size() - first) / 3;
    if (triangles > d3d9fuse::kMaxTriangles || m_batchLayout.positionSize != 4)
        return false;
    m_fusePositions.resize(static_cast<size_t>(count) * 3);
    for (uint32_t v = 0; v < count; ++v) {
        float pos[4];
        std::memcpy(pos, m_batchVertices.data() + static_cast<size_t>(base + v) * m_batchStride, sizeof(pos));
        m_fusePositions[3 * v] = pos[0];
        m_fusePositions[3 * v + 1] = pos[1];
        m_fusePositions[3 * v + 2] = pos[3];
    }
    m_fuseIndices.resize(triangles * 3);
    for (size_t i = 0; i < triangles * 3; ++i)
        m_fuseIndices[i] = m_batchIndices[first + i] - base;
    return d3d9fuse::TrianglesApart(reinterpret_cast<const float(*)[3]>(m_fusePositions.data()), m_fuseIndices.data(),
                                    triangles);
}

void D3D9Device::StoreBatch(D3D9DepthPasses passes)
{
    // A batch takes depth steps when it is pre-transformed, leaves the
    // program's own depth and stencil alone, reads no texture past the
    // per-draw stages and puts every vertex inside the depth range (a step
    // keeps it there, so nothing is clipped that was not). A depth surface
    // smaller than the target limits drawing to the part they share; the
    // span's own renderbuffer would not.
    const BYTE* base = m_batchVertices.data();
    const size_t stride = m_batchStride;
    const bool depthCovers = !m_depthStencil || (m_renderTarget && m_depthStencil->width >= m_renderTarget->width &&
                                                 m_depthStencil->height >= m_renderTarget->height);
    // Left for later, a batch draws with the states the span keeps for
    // it; those of transformed vertices (matrices, lights, material) and
    // the textures of stages past the per-draw ones it would take as they
    // are then.
    const bool hidden = D3D9LeavesOutHidden(passes);
    if (hidden && !(m_batchLayout.pretransformed && m_batchLayout.positionSize == 4 && OnGlThread() &&
                    m_renderTarget && UsedStages() <= d3d9state::kStages)) {
        if (!SpanStaysAsideFor(m_renderTarget))
            DrawSpan();
        DrawBatch();
        return;
    }
    bool ordered = passes != D3D9DepthPasses::Hidden && m_batchLayout.pretransformed &&
                   m_batchLayout.positionSize == 4 && OnGlThread() && m_renderTarget && depthCovers &&
                   !(m_depthStencil && (m_rs[D3DRS_ZENABLE] || m_rs[D3DRS_STENCILENABLE])) &&
                   UsedStages() <= d3d9state::kStages && m_spanOrders + m_batchDraws.size() <= kSpanOrders;
    for (uint32_t v = 0; ordered && v < m_batchVertexCount; ++v) {
        float zw[2];
        std::memcpy(zw, base + v * stride + 2 * sizeof(float), sizeof(zw));
        ordered = zw[0] >= 0.0f && zw[0] <= 1.0f && zw[1] >= 0.0f && std::isfinite(zw[1]);
    }
    if (!ordered && !hidden && m_spanCount == 0) {
        DrawBatch();
        return;
    }
    // A span draws into one target.
    if (m_spanCount > 0 && (m_renderTarget != m_spanTarget || m_depthStencil != m_spanDepthSurface))
        DrawSpan();
    if (m_spanCount == m_span.size())
        m_span.emplace_back();
    if (m_spanCount == 0) {
        m_spanFirstSerial = m_batchSerial;
        m_spanOrders = 0;
        m_spanTarget = m_renderTarget;
        m_spanDepthSurface = m_depthStencil;
    }
    SpanBatch& b = m_span[m_spanCount++];
    b.ordered = ordered;
    b.coverIndices = {m_spanLists.indices.size(), 0};
    if (ordered) {
        for (const BatchDraw& d : m_batchDraws) {
            const float z = StepDepth(m_spanOrders++);
            for (uint32_t v = 0; v < d.vertexCount; ++v)
                std::memcpy(m_batchVertices.data() + (d.firstVertex + v) * stride + 2 * sizeof(float), &z, sizeof(z));
        }
        if (m_batchMode == Mode::Triangles && !hidden)
            for (auto d = m_batchDraws.rbegin(); d != m_batchDraws.rend(); ++d)
                if (d->covers)
                    m_spanLists.indices.insert(m_spanLists.indices.end(), m_batchIndices.begin() + d->firstIndex,
                                               m_batchIndices.begin() + d->firstIndex + d->indexCount);
        b.coverIndices.count = m_spanLists.indices.size() - b.coverIndices.first;
        if (passes == D3D9DepthPasses::CoverOnly)
            m_batchIndices.clear();
    }
    TakeBatchState(b);
    // The batch's lists join the span's, one after another: the span's
    // lists keep about the size of the largest span, where lists of each
    // record's own would keep the largest batch ever made at each place of
    // a span, different views putting different batches there.
    b.vertices = RecordPart::MovedToEnd(m_batchVertices, m_spanLists.vertices);
    b.indices = RecordPart::MovedToEnd(m_batchIndices, m_spanLists.indices);
    b.states = RecordPart::MovedToEnd(m_batchStates, m_spanLists.states);
    b.draws = RecordPart::MovedToEnd(m_batchDraws, m_spanLists.draws);
    b.opaque = RecordPart::MovedToEnd(m_batchOpaque, m_spanLists.opaque);
    // A batch without steps is drawn as made, after everything before it.
    if (!ordered && !hidden)
        DrawSpan();
}

void D3D9Device::TakeBatchState(SpanBatch& b) const
{
    D3D9CopyTable(b.rs, m_rs);
    D3D9CopyTable(b.tss, m_tss);
    D3D9CopyTable(b.samp, m_samp);
    b.viewport = m_viewport;
    b.scissor = m_scissor;
    b.mode = m_batchMode;
    b.fvf = m_batchFvf;
    b.layout = m_batchLayout;
    b.stride = m_batchStride;
    b.vertexCount = m_batchVertexCount;
    std::copy(std::begin(m_batchStage), std::end(m_batchStage), std::begin(b.stage));
    b.state = m_batchState;
    b.mixed = m_batchMixed;
    b.fused = m_batchFused;
    b.blendKinds = m_batchBlendKinds;
    b.srcBlend = m_batchSrcBlend;
    b.destBlend = m_batchDestBlend;
}

void D3D9Device::PutBatchHeader(const SpanBatch& b)
{
    m_batchMode = b.mode;
    m_batchFvf = b.fvf;
    m_batchLayout = b.layout;
    m_batchStride = b.stride;
    m_batchVertexCount = b.vertexCount;
    std::copy(std::begin(b.stage), std::end(b.stage), std::begin(m_batchStage));
    m_batchState = b.state;
    m_batchMixed = b.mixed;
    m_batchFused = b.fused;
    m_batchBlendKinds = b.blendKinds;
    m_batchSrcBlend = b.srcBlend;
    m_batchDestBlend = b.destBlend;
}

void D3D9Device::PutBatchState(const SpanBatch& b)
{
    D3D9CopyTable(m_rs, b.rs);
    D3D9CopyTable(m_tss, b.tss);
    D3D9CopyTable(m_samp, b.samp);
    m_viewport = b.viewport;
    m_scissor = b.scissor;
    PutBatchHeader(b);
}

D3D9Device::BatchLists D3D9Device::RecordLists(const SpanBatch& b, bool cover) const
{
    const RecordPart& indices = cover ? b.coverIndices : b.indices;
    return {b.vertices.In(m_spanLists.vertices), b.vertices.count, indices.In(m_spanLists.indices), indices.count,
            b.states.In(m_spanLists.states), b.states.count};
}

void D3D9Device::DrawSpan()
{
    if (m_spanCount == 0 || m_drawingSpan || !OnGlThread())
        return;
    m_drawingSpan = true;
    // The span draws into its own target, which may not be the one bound
    // now (see SpanStaysAside): both are the device's, alive without a
    // reference taken here.
    D3D9Surface* const liveTarget = m_renderTarget;
    D3D9Surface* const liveDepth = m_depthStencil;
    m_renderTarget = m_spanTarget;
    m_depthStencil = m_spanDepthSurface;
    BeforeDrawing();
    const size_t count = m_spanCount;
    // The recorded state stays as it is; each batch's is put in while it
    // is drawn, and so does the batch being recorded, if any.
    TakeBatchState(m_liveState);
    bool ordered = false, opaque = false;
    for (size_t i = 0; i < count; ++i) {
        ordered |= m_span[i].ordered;
        opaque |= m_span[i].opaque.count > 0;
    }
    if (opaque)
        LeaveOutHidden();
    const bool covered = static_cast<D3D9DepthPasses>(g_d3d9DepthPasses.load(std::memory_order_relaxed)) ==
                         D3D9DepthPasses::HiddenCovered;
    // (Into targets of the back buffer's format alone: the rasteriser makes
    // its programs for each format, and the views drawn ahead at loading
    // draw into the back buffer; those for other formats would be made in
    // the middle of a run.)
    if (covered && ordered)
        ordered = m_renderTarget && m_backBuffer && m_renderTarget->format == m_backBuffer->format &&
                  DrawCoverDepth();
    else if (ordered && m_renderTarget) {
        m_depthPass = 1;
        ApplyTarget();
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        ++stats.depthSpans;
    }
    // A batch drawn in order after one of the same states takes the
    // OpenGL state as it is.
    const SpanBatch* previous = nullptr;
    auto draw = [&](SpanBatch& b, int pass) {
        const bool same = pass == 0 && m_depthPass == 0 && previous && D3D9SameTable(previous->rs, b.rs) &&
                          D3D9SameTable(previous->tss, b.tss) && D3D9SameTable(previous->samp, b.samp) &&
                          std::memcmp(&previous->viewport, &b.viewport, sizeof(b.viewport)) == 0 &&
                          std::memcmp(&previous->scissor, &b.scissor, sizeof(b.scissor)) == 0;
        previous = &b;
        D3D9CopyTable(m_rs, b.rs);
        D3D9CopyTable(m_tss, b.tss);
        D3D9CopyTable(m_samp, b.samp);
        m_viewport = b.viewport;
        m_scissor = b.scissor;
        PutBatchHeader(b);
        m_depthPass = pass;
        if (!same) {
            m_dirty |= DirtyTarget | DirtyFixed | DirtyProgram;
            ++m_uniformSerial;
        }
        const BatchLists lists = RecordLists(b, pass == 1);
        if (lists.indexCount > 0)
            DrawBatchFrom(lists);
    };
    if (ordered && m_renderTarget)
        for (size_t i = count; i-- > 0;)
            if (m_span[i].ordered && m_span[i].coverIndices.count > 0)
                draw(m_span[i], 1);
    // Counting, the rasteriser's own count of the pixels the draws reach
    // (those a depth test rejects left out).
    const bool counting = g_d3d9CountSpritePixels.load(std::memory_order_relaxed);
    if (counting) {
        if (!m_pixelsQuery)
            glGenQueries(1, &m_pixelsQuery);
        glBeginQuery(GL_SAMPLES_PASSED, m_pixelsQuery);
    }
    for (size_t i = 0; i < count; ++i)
        draw(m_span[i], ordered && m_renderTarget && m_span[i].ordered ? 2 : 0);
    if (counting) {
        glEndQuery(GL_SAMPLES_PASSED);
        GLuint64 pixels = 0;
        glGetQueryObjectui64v(m_pixelsQuery, GL_QUERY_RESULT, &pixels);
        stats.spanPixelsReached += pixels;
    }
    PutBatchState(m_liveState);
    m_renderTarget = liveTarget;
    m_depthStencil = liveDepth;
    m_depthPass = 0;
    m_dirty |= DirtyTarget | DirtyFixed | DirtyProgram;
    ++m_uniformSerial;
    m_spanCount = 0;
    m_drawingSpan = false;
    m_spanLists.Clear();
    if (RecordBytes(nullptr) > g_d3d9RecordBudget.load(std::memory_order_relaxed))
        m_spanLists = SpanLists();
}

void D3D9Device::LetGoOfRecords()
{
    FlushBatch();
    if (m_batchActive || m_spanCount > 0)
        return;
    std::vector<SpanBatch>().swap(m_span);
    m_spanLists = SpanLists();
    std::vector<BYTE>().swap(m_batchVertices);
    std::vector<uint32_t>().swap(m_batchIndices);
    std::vector<uint64_t>().swap(m_batchStates);
    std::vector<BatchDraw>().swap(m_batchDraws);
    std::vector<D3D9PixelRect>().swap(m_batchOpaque);
    std::vector<uint8_t>().swap(m_keepTriangles);
    std::vector<uint64_t>().swap(m_hiddenBits);
}

void D3D9LetGoOfDrawRecords(IDirect3DDevice9* device)
{
    if (!device || !D3D9OnDeviceThread(device))
        return;
    auto* d = static_cast<D3D9Device*>(device);
    D3D9LockGuard g(d->Lock());
    d->LetGoOfRecords();
}

GLuint D3D9Device::SpanDepth(UINT width, UINT height)
{
    const uint64_t key = (uint64_t{width} << 32) | height;
    auto it = m_spanDepth.find(key);
    if (it != m_spanDepth.end())
        return it->second;
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, static_cast<GLsizei>(width),
                          static_cast<GLsizei>(height));
    m_spanDepth.emplace(key, rb);
    return rb;
}

size_t D3D9Device::RecordBytes(size_t* records) const
{
    if (records)
        *records = m_span.size();
    return m_spanLists.Bytes();
}
