// Leaving out what later draws hide. The program draws its map back to
// front with blending, so in a dense city most sprite pixels are shaded and
// blended many times over, each layer hiding the one before, and the
// software rasteriser spends nearly all its time sampling textures for
// pixels nobody sees. Ended batches are kept as a span (until a target
// change, clear, read-back, present, or an upload or release touching
// their textures); each sprite quad notes, when recorded, the rectangles
// of target pixels it leaves nothing of the target showing in: where its
// texels have full alpha under "over" blending, or everywhere with blending
// off. Before the span is drawn it is walked from its last draw to its
// first, keeping the pixels later draws cover: a triangle whose every pixel
// is covered is left out (its colour would be replaced before anything
// reads it), then the draw's own rectangles join the covered pixels. The
// rest is drawn in order as made: the pictures of drawing everything.
// A triangle covered in part is drawn whole: cut to its uncovered part, its
// pieces would take new corners, and linear sampling between new corners
// lands a step of the last bit away from the old ones here and there.
// Its covered pixels are rejected by depth instead: each draw takes a depth
// step (later draws nearer), the larger rectangles it hides the target in
// are written into a depth renderbuffer of the span's own at that step, and
// the span is drawn in order with the depth test on, so that a pixel a
// later draw hides costs a depth compare in place of its shading. The
// geometry is as made, and the pictures are those of drawing everything.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>

#include "platform/d3d9/d3d9_device.h"

namespace {

// The bits of word `w` of a row that pixels [x0, x1) hold.
uint64_t WordMask(int w, int x0, int x1)
{
    uint64_t mask = ~0ull;
    if (w == x0 >> 6)
        mask &= ~0ull << (x0 & 63);
    if (w == (x1 - 1) >> 6 && (x1 & 63))
        mask &= ~0ull >> (64 - (x1 & 63));
    return mask;
}

// The rectangle's pixels all have their bit.
bool AllSet(const std::vector<uint64_t>& bits, size_t words, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y < y1; ++y) {
        const uint64_t* row = bits.data() + static_cast<size_t>(y) * words;
        for (int w = x0 >> 6; w <= (x1 - 1) >> 6; ++w)
            if ((row[w] & WordMask(w, x0, x1)) != WordMask(w, x0, x1))
                return false;
    }
    return true;
}

// The rectangle's pixels that have their bit.
uint64_t SetCount(const std::vector<uint64_t>& bits, size_t words, int x0, int y0, int x1, int y1)
{
    uint64_t n = 0;
    for (int y = y0; y < y1; ++y) {
        const uint64_t* row = bits.data() + static_cast<size_t>(y) * words;
        for (int w = x0 >> 6; w <= (x1 - 1) >> 6; ++w)
            n += static_cast<uint64_t>(std::popcount(row[w] & WordMask(w, x0, x1)));
    }
    return n;
}

void SetRect(std::vector<uint64_t>& bits, size_t words, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y < y1; ++y) {
        uint64_t* row = bits.data() + static_cast<size_t>(y) * words;
        for (int w = x0 >> 6; w <= (x1 - 1) >> 6; ++w)
            row[w] |= WordMask(w, x0, x1);
    }
}

// The alpha the first combiner stage leaves: the texture's, or the
// texture's times the diffuse colour's (`diffuse`: that is the stage's
// other argument; the current colour is the diffuse one there).
bool AlphaIsTexture(const DWORD tss[kD3D9StageStates], bool& diffuse)
{
    const DWORD op = tss[D3DTSS_ALPHAOP], a1 = tss[D3DTSS_ALPHAARG1], a2 = tss[D3DTSS_ALPHAARG2];
    auto isDiffuse = [](DWORD a) { return a == D3DTA_DIFFUSE || a == D3DTA_CURRENT; };
    diffuse = false;
    if (op == D3DTOP_SELECTARG1)
        return a1 == D3DTA_TEXTURE;
    if (op == D3DTOP_SELECTARG2)
        return a2 == D3DTA_TEXTURE;
    if (op == D3DTOP_MODULATE) {
        diffuse = true;
        return (a1 == D3DTA_TEXTURE && isDiffuse(a2)) || (isDiffuse(a1) && a2 == D3DTA_TEXTURE);
    }
    return false;
}

// Corners a (first), b, c, d of a strip's quad make an upright rectangle:
// the edges a-b and c-d run along one axis, a-c and b-d along the other.
bool Upright(const float* a, const float* b, const float* c, const float* d)
{
    for (int k = 0; k < 2; ++k)
        if (a[1 - k] == b[1 - k] && c[1 - k] == d[1 - k] && a[k] == c[k] && b[k] == d[k])
            return true;
    return false;
}

bool AlphaTestPassesFull(DWORD func, DWORD ref)
{
    const DWORD a = 255;
    switch (func) {
    case D3DCMP_NEVER:
        return false;
    case D3DCMP_LESS:
        return a < ref;
    case D3DCMP_EQUAL:
        return a == ref;
    case D3DCMP_LESSEQUAL:
        return a <= ref;
    case D3DCMP_GREATER:
        return a > ref;
    case D3DCMP_NOTEQUAL:
        return a != ref;
    case D3DCMP_GREATEREQUAL:
        return a >= ref;
    default:
        return true;
    }
}

}  // namespace

double D3D9Device::TriangleArea(const BYTE* vertices, UINT stride, const uint32_t* indices, size_t at)
{
    float p[3][2];
    for (int k = 0; k < 3; ++k)
        std::memcpy(p[k], vertices + static_cast<size_t>(indices[at + static_cast<size_t>(k)]) * stride, sizeof(p[k]));
    return std::fabs(double(p[1][0] - p[0][0]) * double(p[2][1] - p[0][1]) -
                     double(p[2][0] - p[0][0]) * double(p[1][1] - p[0][1])) / 2.0;
}

const D3D9OpaqueBlocks* D3D9Texture::OpaqueBlocks() { return OpaqueBlocksInto(m_opaqueBlocks); }

const D3D9OpaqueBlocks* D3D9Texture::OpaqueBlocksInto(D3D9OpaqueBlocks& o)
{
    int texelBytes = 4, alphaByte = 3;
    BYTE alphaMask = 0xFF;
    if (!AlphaReadable(texelBytes, alphaByte, alphaMask))
        return nullptr;
    const uint64_t serial = m_contentSerial.load();
    if (o.serial == serial)
        return &o;
    // Without the CPU copy only the blocks made before it went are known
    // (the draw is then not cut).
    if (m_cpuCopyGone)
        return nullptr;
    UINT pitch = 0;
    const BYTE* bits = LevelBits(0, pitch);
    if (!bits)
        return nullptr;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const int columns = (w + kD3D9AlphaBlock - 1) / kD3D9AlphaBlock;
    const int rows = (h + kD3D9AlphaBlock - 1) / kD3D9AlphaBlock;
    // The blocks none of whose texels, nor those two beyond each edge (a
    // bilinear neighbour, and one more for the rounding of positions),
    // is below full alpha. A block whose texels so far reach past the
    // texture's edge, where addressing clamps or repeats, does not count.
    // Each texel row's texels below full alpha are bits of a word per 64
    // texels, made once into a ring of the rows one block row reaches; a
    // block row's columns holding such a texel are those rows' words
    // or-ed, and a block is full when none of its reach's columns is.
    constexpr int kReachFull = 2;
    constexpr int kRowsReached = kD3D9AlphaBlock + 2 * kReachFull;
    const size_t words = (static_cast<size_t>(w) + 63) / 64;
    static thread_local std::vector<uint64_t> ring, reached;
    ring.resize(words * kRowsReached);
    reached.resize(words);
    const uint32_t mask = alphaMask;
    auto belowFull = [&](int y, uint64_t* out) {
        const BYTE* alpha = bits + static_cast<size_t>(y) * pitch + static_cast<size_t>(alphaByte);
        for (size_t word = 0; word < words; ++word) {
            const int x0 = static_cast<int>(word * 64), x1 = std::min(w, x0 + 64);
            uint64_t below = 0;
            for (int x = x0; x < x1; ++x)
                below |= uint64_t{(alpha[static_cast<size_t>(x) * static_cast<size_t>(texelBytes)] & mask) != mask}
                         << (x - x0);
            out[word] = below;
        }
    };
    o.full.Reset(columns, rows);
    int made = 0;  // rows of the texture in the ring so far
    for (int by = 0; by < rows; ++by) {
        const int y0 = by * kD3D9AlphaBlock - kReachFull, y1 = (by + 1) * kD3D9AlphaBlock + kReachFull;
        if (y0 < 0 || y1 > h)
            continue;
        for (made = std::max(made, y0); made < y1; ++made)
            belowFull(made, ring.data() + static_cast<size_t>(made % kRowsReached) * words);
        std::fill(reached.begin(), reached.end(), uint64_t{0});
        for (int r = 0; r < kRowsReached; ++r)
            for (size_t word = 0; word < words; ++word)
                reached[word] |= ring[static_cast<size_t>(r) * words + word];
        for (int bx = 0; bx < columns; ++bx) {
            const int x0 = bx * kD3D9AlphaBlock - kReachFull, x1 = (bx + 1) * kD3D9AlphaBlock + kReachFull;
            if (x0 < 0 || x1 > w)
                continue;
            bool full = true;
            for (int word = x0 >> 6; full && word <= (x1 - 1) >> 6; ++word)
                full = (reached[static_cast<size_t>(word)] & WordMask(word, x0, x1)) == 0;
            if (full)
                o.full.Set(bx, by);
        }
    }
    o.full.Settle();
    o.serial = serial;
    return &o;
}

void D3D9Device::NoteOpaqueQuad(const BYTE* v, UINT stride, uint32_t blend, DWORD src, DWORD dst)
{
    m_quadOpaque.clear();
    const FvfLayout& l = m_fvfLayout;
    if (!l.pretransformed || l.positionSize != 4 || !m_renderTarget)
        return;
    // The draw writes every channel of each pixel it draws, replacing the
    // target wholly where its alpha is full (or whatever it is, with
    // blending off), and nothing may stop it drawing there.
    const bool off = blend == d3d9state::kBlendOff;
    const bool over = blend == d3d9state::kBlendOver && src == D3DBLEND_SRCALPHA && dst == D3DBLEND_INVSRCALPHA &&
                      m_rs[D3DRS_BLENDOP] == D3DBLENDOP_ADD && !m_rs[D3DRS_SEPARATEALPHABLENDENABLE];
    if ((!off && !over) || m_rs[D3DRS_FILLMODE] != D3DFILL_SOLID || (m_rs[D3DRS_COLORWRITEENABLE] & 0xF) != 0xF ||
        (m_depthStencil && (m_rs[D3DRS_ZENABLE] || m_rs[D3DRS_STENCILENABLE])))
        return;
    if (m_rs[D3DRS_ALPHATESTENABLE] && !AlphaTestPassesFull(m_rs[D3DRS_ALPHAFUNC], m_rs[D3DRS_ALPHAREF] & 0xFF))
        return;
    // Alpha matters (blending over, or an alpha test): it is the texture's
    // (times a full diffuse alpha) from one stage, sampled on its first
    // level.
    const bool alphaMatters = over || m_rs[D3DRS_ALPHATESTENABLE];
    const D3D9OpaqueBlocks* blocks = nullptr;
    D3D9Texture* t = nullptr;
    const DWORD set = m_tss[0][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
    if (alphaMatters) {
        bool diffuse = false;
        if (m_tss[0][D3DTSS_COLOROP] == D3DTOP_DISABLE || m_tss[1][D3DTSS_COLOROP] != D3DTOP_DISABLE ||
            m_tss[0][D3DTSS_RESULTARG] == D3DTA_TEMP || !AlphaIsTexture(m_tss[0], diffuse))
            return;
        if (diffuse && l.diffuseOffset >= 0)
            for (int i = 0; i < 4; ++i)
                if (v[i * stride + static_cast<size_t>(l.diffuseOffset) + 3] != 0xFF)
                    return;
        if (set >= static_cast<DWORD>(l.texCount) || l.texSize[set] < 2 || m_samp[0][D3DSAMP_MIPFILTER] != D3DTEXF_NONE)
            return;
        for (DWORD a : {m_samp[0][D3DSAMP_ADDRESSU], m_samp[0][D3DSAMP_ADDRESSV]})
            if (a == D3DTADDRESS_BORDER)
                return;
        if (!m_textures[0] || m_textures[0]->GetType() != D3DRTYPE_TEXTURE)
            return;
        t = static_cast<D3D9Texture*>(m_textures[0]);
        blocks = t->OpaqueBlocks();
        if (!blocks)
            return;
    }
    // An upright rectangle on the target; with alpha, an upright rectangle
    // of the texture along it.
    float pos[4][4], uv[4][2] = {};
    for (int i = 0; i < 4; ++i) {
        std::memcpy(pos[i], v + i * stride, sizeof(pos[i]));
        if (blocks)
            std::memcpy(uv[i], v + i * stride + l.texOffset[set], sizeof(uv[i]));
        for (float c : pos[i])
            if (!std::isfinite(c))
                return;
        // Inside the depth range, and one 1/w at every corner, so that
        // coordinates run evenly over the target.
        if (!(pos[i][2] >= 0.0f && pos[i][2] <= 1.0f && pos[i][3] > 0.0f && pos[i][3] == pos[0][3]))
            return;
    }
    if (!Upright(pos[0], pos[1], pos[2], pos[3]))
        return;
    // The pixels that may draw: inside the target, the viewport and the
    // scissor rectangle.
    int cx0 = static_cast<int>(m_viewport.X), cy0 = static_cast<int>(m_viewport.Y);
    int cx1 = cx0 + static_cast<int>(m_viewport.Width), cy1 = cy0 + static_cast<int>(m_viewport.Height);
    if (m_rs[D3DRS_SCISSORTESTENABLE]) {
        cx0 = std::max(cx0, static_cast<int>(m_scissor.left));
        cy0 = std::max(cy0, static_cast<int>(m_scissor.top));
        cx1 = std::min(cx1, static_cast<int>(m_scissor.right));
        cy1 = std::min(cy1, static_cast<int>(m_scissor.bottom));
    }
    cx0 = std::max(cx0, 0), cy0 = std::max(cy0, 0);
    cx1 = std::min(cx1, static_cast<int>(m_renderTarget->width));
    cy1 = std::min(cy1, static_cast<int>(m_renderTarget->height));
    // A pixel draws where its centre (whole coordinates) lies inside the
    // quad; those well inside a rectangle of it, kept clear of its edges
    // by a margin the rounding of positions never crosses.
    constexpr float kMargin = 1.0f / 16.0f;
    auto addScreen = [&](float xa, float xb, float ya, float yb) {
        const int x0 = std::max(cx0, static_cast<int>(std::ceil(std::min(xa, xb) + kMargin)));
        const int x1 = std::min(cx1, static_cast<int>(std::floor(std::max(xa, xb) - kMargin)) + 1);
        const int y0 = std::max(cy0, static_cast<int>(std::ceil(std::min(ya, yb) + kMargin)));
        const int y1 = std::min(cy1, static_cast<int>(std::floor(std::max(ya, yb) - kMargin)) + 1);
        if (x0 < x1 && y0 < y1)
            m_quadOpaque.push_back({x0, y0, x1, y1});
    };
    if (!blocks) {
        addScreen(pos[0][0], pos[3][0], pos[0][1], pos[3][1]);
        return;
    }
    if (!Upright(uv[0], uv[1], uv[2], uv[3]))
        return;
    const bool sAlongU = uv[1][1] == uv[0][1];
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 2; ++k)
            if (!(uv[i][k] >= 0.0f && uv[i][k] <= 1.0f))
                return;
    const float W = static_cast<float>(t->width), H = static_cast<float>(t->height);
    // Texel u runs from uA to uB along one edge, v from vA to vB along the
    // other; each edge runs along one axis of the target.
    const float uA = uv[0][0] * W, uB = (sAlongU ? uv[1][0] : uv[2][0]) * W;
    const float vA = uv[0][1] * H, vB = (sAlongU ? uv[2][1] : uv[1][1]) * H;
    if (uA == uB || vA == vB)
        return;
    // The target position of texel u (v): along s when u runs along s.
    const float* pu1 = sAlongU ? pos[1] : pos[2];
    const float* pv1 = sAlongU ? pos[2] : pos[1];
    const int uAxis = pu1[0] != pos[0][0] ? 0 : 1, vAxis = 1 - uAxis;
    if (pu1[uAxis] == pos[0][uAxis] || pv1[vAxis] == pos[0][vAxis] || pv1[uAxis] != pos[0][uAxis])
        return;
    auto at = [](float x, float a, float b, float pa, float pb) { return pa + (pb - pa) * ((x - a) / (b - a)); };
    const float tu0 = std::min(uA, uB), tu1 = std::max(uA, uB), tv0 = std::min(vA, vB), tv1 = std::max(vA, vB);
    // None of its blocks full (rain, snow, lights): nothing more to do.
    {
        const int bx0 = std::max(0, static_cast<int>(std::floor(tu0)) / kD3D9AlphaBlock);
        const int bx1 = std::min(blocks->full.Columns() - 1, (static_cast<int>(std::ceil(tu1)) - 1) / kD3D9AlphaBlock);
        const int by0 = std::max(0, static_cast<int>(std::floor(tv0)) / kD3D9AlphaBlock);
        const int by1 = std::min(blocks->full.Rows() - 1, (static_cast<int>(std::ceil(tv1)) - 1) / kD3D9AlphaBlock);
        if (bx0 > bx1 || by0 > by1)
            return;
        if (!blocks->full.Any(bx0, by0, bx1 + 1, by1 + 1))
            return;
    }
    // The texels' rectangles of full blocks, as the quad was given them
    // before: most quads of a frame were drawn the frame before.
    const D3D9TrimKey key{t->uid, blocks->serial, 0, tu0, tu1, tv0, tv1, 0.0};
    auto found = m_opaqueCovers.find(key);
    if (found == m_opaqueCovers.end()) {
        if (m_opaqueCovers.size() >= kOpaqueCovers)
            m_opaqueCovers.clear();
        found = m_opaqueCovers.emplace(key, std::vector<D3D9TexelRect>{}).first;
        OpaqueTexelRects(*blocks, tu0, tu1, tv0, tv1, found->second);
    }
    for (const D3D9TexelRect& r : found->second) {
        const float p0 = at(r.u0, uA, uB, pos[0][uAxis], pu1[uAxis]), p1 = at(r.u1, uA, uB, pos[0][uAxis], pu1[uAxis]);
        const float q0 = at(r.v0, vA, vB, pos[0][vAxis], pv1[vAxis]), q1 = at(r.v1, vA, vB, pos[0][vAxis], pv1[vAxis]);
        if (uAxis == 0)
            addScreen(p0, p1, q0, q1);
        else
            addScreen(q0, q1, p0, p1);
    }
}

void D3D9Device::OpaqueTexelRects(const D3D9OpaqueBlocks& blocks, float tu0, float tu1, float tv0, float tv1,
                                  std::vector<D3D9TexelRect>& out)
{
    const int bx0 = std::max(0, static_cast<int>(std::floor(tu0)) / kD3D9AlphaBlock);
    const int bx1 = std::min(blocks.full.Columns() - 1, (static_cast<int>(std::ceil(tu1)) - 1) / kD3D9AlphaBlock);
    const int by0 = std::max(0, static_cast<int>(std::floor(tv0)) / kD3D9AlphaBlock);
    const int by1 = std::min(blocks.full.Rows() - 1, (static_cast<int>(std::ceil(tv1)) - 1) / kD3D9AlphaBlock);
    // Runs of full blocks in each row of blocks; a run over the same blocks
    // as one in the row above lengthens its rectangle.
    struct Run {
        int first, last, rowFirst;
    };
    std::vector<Run> open, next;
    auto close = [&](const Run& r, int rowLast) {
        out.push_back({std::max(tu0, float(r.first * kD3D9AlphaBlock)), std::min(tu1, float((r.last + 1) * kD3D9AlphaBlock)),
                       std::max(tv0, float(r.rowFirst * kD3D9AlphaBlock)),
                       std::min(tv1, float((rowLast + 1) * kD3D9AlphaBlock))});
    };
    for (int by = by0; by <= by1 + 1; ++by) {
        next.clear();
        if (by <= by1) {
            for (int bx = bx0; bx <= bx1;) {
                if (!blocks.full.At(bx, by)) {
                    ++bx;
                    continue;
                }
                const int first = bx;
                while (bx <= bx1 && blocks.full.At(bx, by))
                    ++bx;
                next.push_back({first, bx - 1, by});
            }
        }
        for (Run& n : next)
            for (const Run& o : open)
                if (o.first == n.first && o.last == n.last)
                    n.rowFirst = o.rowFirst;
        for (const Run& o : open) {
            bool goesOn = false;
            for (const Run& n : next)
                goesOn |= n.first == o.first && n.last == o.last;
            if (!goesOn)
                close(o, by - 1);
        }
        open.swap(next);
    }
}

void D3D9Device::LeaveOutHidden()
{
    if (!m_renderTarget || m_spanCount == 0)
        return;
    const int width = static_cast<int>(m_renderTarget->width), height = static_cast<int>(m_renderTarget->height);
    const size_t words = (static_cast<size_t>(width) + 63) / 64;
    m_hiddenBits.assign(words * static_cast<size_t>(height), 0);
    bool anyCovered = false;
    const bool counting = g_d3d9CountSpritePixels.load(std::memory_order_relaxed);
    for (size_t i = m_spanCount; i-- > 0;) {
        SpanBatch& b = m_span[i];
        const BYTE* vertices = b.vertices.In(m_spanLists.vertices);
        uint32_t* indices = b.indices.In(m_spanLists.indices);
        const BatchDraw* draws = b.draws.In(m_spanLists.draws);
        const D3D9PixelRect* opaque = b.opaque.In(m_spanLists.opaque);
        auto area = [&](size_t at) { return TriangleArea(vertices, b.stride, indices, at); };
        // Triangles of pre-transformed batches that leave the depth and
        // stencil buffers alone may go.
        const bool mayGo = b.mode == Mode::Triangles && b.layout.pretransformed &&
                           b.layout.positionSize == 4 &&
                           !(m_depthStencil && ((b.rs[D3DRS_ZENABLE] && b.rs[D3DRS_ZWRITEENABLE]) || b.rs[D3DRS_STENCILENABLE]));
        if (mayGo)
            m_keepTriangles.assign(b.indices.count / 3, 1);
        size_t dropped = 0;
        for (size_t d = b.draws.count; d-- > 0;) {
            const BatchDraw& draw = draws[d];
            if (mayGo && anyCovered) {
                for (size_t at = draw.firstIndex; at + 3 <= draw.firstIndex + draw.indexCount; at += 3) {
                    float lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
                    bool finite = true;
                    for (int k = 0; k < 3; ++k) {
                        float p[2];
                        std::memcpy(p, vertices + static_cast<size_t>(indices[at + k]) * b.stride, sizeof(p));
                        finite = finite && std::isfinite(p[0]) && std::isfinite(p[1]);
                        for (int a = 0; a < 2; ++a) {
                            lo[a] = std::min(lo[a], p[a]);
                            hi[a] = std::max(hi[a], p[a]);
                        }
                    }
                    if (!finite || lo[0] < -1.0e6f || lo[1] < -1.0e6f || hi[0] > 1.0e6f || hi[1] > 1.0e6f)
                        continue;
                    // Every pixel whose centre may lie inside, on the target.
                    const int x0 = std::max(0, static_cast<int>(std::floor(lo[0])));
                    const int y0 = std::max(0, static_cast<int>(std::floor(lo[1])));
                    const int x1 = std::min(width, static_cast<int>(std::ceil(hi[0])) + 1);
                    const int y1 = std::min(height, static_cast<int>(std::ceil(hi[1])) + 1);
                    if (x0 >= x1 || y0 >= y1 || AllSet(m_hiddenBits, words, x0, y0, x1, y1)) {
                        m_keepTriangles[at / 3] = 0;
                        ++dropped;
                        if (counting)
                            stats.spritePixelsLeftOut += static_cast<uint64_t>(area(at));
                    } else if (counting) {
                        // The covered pixels of its box, by its share of the box.
                        const double box = double(hi[0] - lo[0]) * double(hi[1] - lo[1]);
                        if (box > 0)
                            stats.spritePixelsCoveredDrawn += static_cast<uint64_t>(
                                double(SetCount(m_hiddenBits, words, x0, y0, x1, y1)) * area(at) / box);
                    }
                }
            }
            for (uint32_t r = draw.firstOpaque; r < draw.firstOpaque + draw.opaqueCount; ++r) {
                const D3D9PixelRect& q = opaque[r];
                const int x0 = std::max(q.x0, 0), y0 = std::max(q.y0, 0);
                const int x1 = std::min(q.x1, width), y1 = std::min(q.y1, height);
                if (x0 < x1 && y0 < y1) {
                    SetRect(m_hiddenBits, words, x0, y0, x1, y1);
                    anyCovered = true;
                }
            }
        }
        if (dropped == 0)
            continue;
        // The triangles kept, moved up in place: each lands on a place no
        // triangle still to come reads (from the first one dropped on).
        size_t kept = 0;
        for (size_t tri = 0; tri < m_keepTriangles.size(); ++tri)
            if (m_keepTriangles[tri]) {
                if (kept != tri * 3)
                    std::copy_n(indices + tri * 3, 3, indices + kept);
                kept += 3;
            }
        b.indices.count = kept;
        stats.hiddenTriangles += dropped;
    }
}

namespace {

// A rectangle written into depth costs the rasteriser its setup and
// binning whatever its size, and saves only what earlier draws would shade
// under it: smaller ones are left out (at 64 pixels or more the process
// spent 7 % more than at 256 in the night city at zoom 1.0, at 512 about
// the same).
constexpr int kCoverRectPixels = 256;

// Benchmark programs time what the primitives of a span cost alone, every
// pixel of them rejected by depth (nothing of them drawn).
std::atomic<bool> g_rejectSpanPixels{false};

}  // namespace

void D3D9TestRejectSpanPixels(bool reject) { g_rejectSpanPixels.store(reject); }

bool D3D9Device::DrawCoverDepth()
{
    // Every span of ordered draws is drawn with the depth test, rectangles
    // to write or not: the rasteriser makes a program of its own for each
    // program with the test on and off, and one drawn both ways would make
    // the second in the middle of a measured run (about 100 ms) where the
    // views drawn ahead at loading used the first.
    // The rectangles each ordered draw hides the target in, at its depth
    // step moved half a step away (a step is 8 units of the 24-bit depth;
    // the draw's own depth may round a unit or two apart from the
    // rectangle's): its own texels pass the second pass's test there, those
    // of earlier draws fail it and cost the rasteriser a depth compare in
    // place of their sampling and blending. Last draw first, so that the
    // rasteriser rejects what a nearer rectangle has already written.
    const int width = static_cast<int>(m_renderTarget->width), height = static_cast<int>(m_renderTarget->height);
    constexpr float kHalfStep = 1.0f / static_cast<float>(kSpanOrders * 4);
    m_coverVertices.clear();
    uint64_t pixels = 0;
    for (size_t i = m_spanCount; i-- > 0;) {
        const SpanBatch& b = m_span[i];
        if (!b.ordered)
            continue;
        const BYTE* vertices = b.vertices.In(m_spanLists.vertices);
        const BatchDraw* draws = b.draws.In(m_spanLists.draws);
        const D3D9PixelRect* opaque = b.opaque.In(m_spanLists.opaque);
        for (size_t d = b.draws.count; d-- > 0;) {
            const BatchDraw& draw = draws[d];
            if (draw.opaqueCount == 0 || draw.vertexCount == 0)
                continue;
            float z;
            std::memcpy(&z, vertices + static_cast<size_t>(draw.firstVertex) * b.stride + 2 * sizeof(float),
                        sizeof(z));
            z += kHalfStep;
            for (uint32_t r = draw.firstOpaque; r < draw.firstOpaque + draw.opaqueCount; ++r) {
                const D3D9PixelRect& q = opaque[r];
                const int x0 = std::max(q.x0, 0), y0 = std::max(q.y0, 0);
                const int x1 = std::min(q.x1, width), y1 = std::min(q.y1, height);
                if (x0 >= x1 || y0 >= y1 || (x1 - x0) * (y1 - y0) < kCoverRectPixels)
                    continue;
                pixels += static_cast<uint64_t>(x1 - x0) * static_cast<uint64_t>(y1 - y0);
                const float fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0);
                const float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
                const float corners[6][3] = {{fx0, fy0, z}, {fx1, fy0, z}, {fx0, fy1, z},
                                             {fx0, fy1, z}, {fx1, fy0, z}, {fx1, fy1, z}};
                m_coverVertices.insert(m_coverVertices.end(), &corners[0][0], &corners[0][0] + 18);
            }
        }
    }
    if (!m_coverProgram) {
        // Target pixels' edges at whole coordinates; nothing but depth.
        static const char* const kVertex =
            "#version 330 core\n"
            "layout(location = 0) in vec3 aPos;\n"
            "uniform vec2 uSize;\n"
            "void main() { gl_Position = vec4(aPos.xy / uSize * 2.0 - 1.0, aPos.z * 2.0 - 1.0, 1.0); }\n";
        static const char* const kFragment = "#version 330 core\nvoid main() {}\n";
        m_coverProgram = D3D9LinkProgram(kVertex, kFragment);
        if (!m_coverProgram)
            return false;
        m_coverSize = glGetUniformLocation(m_coverProgram, "uSize");
    }
    m_depthPass = 1;
    ApplyTarget();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    ++stats.depthSpans;
    if (g_rejectSpanPixels.load(std::memory_order_relaxed)) {
        // One rectangle over the whole target, nearer than every step, in
        // place of those reckoned above (reckoned all the same, so that the
        // drawing thread's work is what it always is).
        const float w = static_cast<float>(width), h = static_cast<float>(height);
        const float corners[6][3] = {{0, 0, 0}, {w, 0, 0}, {0, h, 0}, {0, h, 0}, {w, 0, 0}, {w, h, 0}};
        m_coverVertices.assign(&corners[0][0], &corners[0][0] + 18);
    }
    if (!m_coverVertices.empty())
        DrawCoverVertices(width, height);
    stats.coverPixels += pixels;
    m_dirty |= DirtyTarget | DirtyFixed | DirtyProgram;
    ++m_uniformSerial;
    return true;
}

void D3D9Device::DrawCoverVertices(int width, int height)
{
    glViewport(0, 0, width, height);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glUseProgram(m_coverProgram);
    glUniform2f(m_coverSize, static_cast<float>(width), static_cast<float>(height));
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexRing.Name());
    for (GLuint a = 0; a <= d3d9state::kStateAttribute; ++a)
        glDisableVertexAttribArray(a);
    glEnableVertexAttribArray(0);
    constexpr size_t kVertexBytes = 3 * sizeof(float);
    constexpr size_t kChunk = kBatchVertexBytes / (6 * kVertexBytes) * 6;  // whole rectangles
    const size_t vertices = m_coverVertices.size() / 3;
    for (size_t first = 0; first < vertices; first += kChunk) {
        const size_t n = std::min(kChunk, vertices - first);
        const size_t at = m_vertexRing.Write(m_coverVertices.data() + first * 3, n * kVertexBytes, kVertexBytes);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(kVertexBytes),
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(at)));
        const auto drawStart = std::chrono::steady_clock::now();
        const uint64_t cpuStart = D3D9ThreadCpuMicros();
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(n));
        CountDrawTime(drawStart, cpuStart);
        ++stats.coverDraws;
    }
    stats.streamedVertexBytes += vertices * kVertexBytes;
    m_boundFvf = ~0u;
    m_currentProgram = nullptr;
}
