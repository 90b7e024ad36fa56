// Leaving out the clear parts of sprite quads. A pre-transformed textured
// quad whose texture is transparent over much of it (a tall picture of a few
// thin rain streaks, a building in the corner of its box) costs the software
// rasteriser every pixel of the quad, though where the texture's alpha is 0
// a blend that scales the source by its alpha leaves the target as it was.
// Each texture keeps a map of which 4 x 4 blocks of its texels have a texel
// with alpha that a sample there can reach (8-bit alpha, or the 4 or 1 alpha
// bits of the 16-bit formats the map pictures are kept in); a quad is drawn
// as the rectangles of its blocks that do, when that saves enough pixels to
// pay for the further triangles. A quad added to the target (the lit
// windows of a building at night, black wherever nothing shines) changes it
// only where its texture is not black: each texture keeps a second map, of
// the blocks a sample may read colour from, and such quads are drawn as
// the rectangles of those.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/d3d9_device.h"

namespace {

// Texels a sample may reach beside its own: one for the bilinear
// neighbour, one more for the rounding of positions on a rectangle's edge.
constexpr int kReach = 1;

using BlockRect = D3D9TrimRect;

// Covers the used blocks of lines [line0, line1] (blocks [lo, hi] of each)
// with rectangles that do not overlap: each run of used blocks of a line
// joins the rectangle above it, widened, while that wastes fewer pixels
// than a rectangle costs and meets no other rectangle or run, or starts
// one. `used(line, block)`; `blockPixels` the screen pixels of one block;
// `runs` scratch. Returns the pixels the rectangles cover.
template <class Used>
double CoverLines(int line0, int line1, int lo, int hi, double blockPixels, double rectPixels, Used used,
                  std::vector<BlockRect>& out, std::vector<BlockRect>& runs)
{
    out.clear();
    for (int line = line0; line <= line1; ++line) {
        runs.clear();
        for (int b = lo; b <= hi;) {
            if (!used(line, b)) {
                ++b;
                continue;
            }
            const int first = b;
            while (b <= hi && used(line, b))
                ++b;
            runs.push_back({line, line, first, b - 1});
        }
        for (const BlockRect& run : runs) {
            BlockRect* above = nullptr;
            for (BlockRect& r : out)
                if (r.lineLast == line - 1 && r.first <= run.last && run.first <= r.last) {
                    above = &r;
                    break;
                }
            bool joined = false;
            if (above) {
                const int first = std::min(above->first, run.first), last = std::max(above->last, run.last);
                const double lines = double(above->lineLast - above->lineFirst + 1);
                const double waste =
                    double((last - first) - (run.last - run.first)) + double((last - first) - (above->last - above->first)) * lines;
                bool clear = waste * blockPixels <= rectPixels;
                for (const BlockRect& r : out)
                    clear = clear && (&r == above || r.lineLast < above->lineFirst || r.first > last || r.last < first);
                for (const BlockRect& other : runs)
                    clear = clear && (&other == &run || other.first > last || other.last < first);
                if (clear) {
                    *above = {above->lineFirst, line, first, last};
                    joined = true;
                }
            }
            if (!joined)
                out.push_back(run);
        }
    }
    double covered = 0;
    for (const BlockRect& r : out)
        covered += double(r.lineLast - r.lineFirst + 1) * double(r.last - r.first + 1) * blockPixels;
    return covered;
}

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// `i` wrapped into [0, n).
int Wrap(int i, int n) { return ((i % n) + n) % n; }

}  // namespace

std::atomic<double> g_d3d9TrimRectPixels{kTrimRectPixels};
void D3D9TestSetTrimRectPixels(double pixels) { g_d3d9TrimRectPixels.store(pixels > 0 ? pixels : kTrimRectPixels); }
double D3D9TestTrimRectPixels() { return g_d3d9TrimRectPixels.load(); }

bool D3D9AlphaBits(D3DFORMAT format, int& texelBytes, int& alphaByte, BYTE& alphaMask)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
        texelBytes = 4, alphaByte = 3, alphaMask = 0xFF;
        return true;
    case D3DFMT_A4R4G4B4:
        texelBytes = 2, alphaByte = 1, alphaMask = 0xF0;
        return true;
    case D3DFMT_A1R5G5B5:
        texelBytes = 2, alphaByte = 1, alphaMask = 0x80;
        return true;
    default:
        return false;
    }
}

bool D3D9ColourBits(D3DFORMAT format, int& texelBytes, uint32_t& colourMask)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        texelBytes = 4, colourMask = 0x00FFFFFF;
        return true;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        texelBytes = 2, colourMask = 0x0FFF;
        return true;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
        texelBytes = 2, colourMask = 0x7FFF;
        return true;
    case D3DFMT_R5G6B5:
        texelBytes = 2, colourMask = 0xFFFF;
        return true;
    default:
        return false;
    }
}

bool D3D9Texture::AlphaReadable(int& texelBytes, int& alphaByte, BYTE& alphaMask) const
{
    return D3D9AlphaBits(format, texelBytes, alphaByte, alphaMask) && !IsRenderTarget() && !IsLocked() &&
           !m_levels.empty();
}

const D3D9AlphaBlocks* D3D9Texture::AlphaBlocks(UINT levels) { return AlphaBlocksInto(m_alphaBlocks, levels); }

const D3D9AlphaBlocks* D3D9Texture::AlphaBlocksInto(D3D9AlphaBlocks& map, UINT levels)
{
    int texelBytes = 4, alphaByte = 3;
    BYTE alphaMask = 0xFF;
    if (!AlphaReadable(texelBytes, alphaByte, alphaMask))
        return nullptr;
    return ReachBlocks(map, levels, texelBytes, uint32_t{alphaMask} << (8 * alphaByte));
}

const D3D9AlphaBlocks* D3D9Texture::ColourBlocks(UINT levels) { return ColourBlocksInto(m_colourBlocks, levels); }

const D3D9AlphaBlocks* D3D9Texture::ColourBlocksInto(D3D9AlphaBlocks& map, UINT levels)
{
    int texelBytes = 4;
    uint32_t colourMask = 0;
    if (!D3D9ColourBits(format, texelBytes, colourMask) || IsRenderTarget() || IsLocked() || m_levels.empty())
        return nullptr;
    return ReachBlocks(map, levels, texelBytes, colourMask);
}

const D3D9AlphaBlocks* D3D9Texture::ReachBlocks(D3D9AlphaBlocks& a, UINT levels, int texelBytes, uint32_t mask)
{
    // Samples reach the levels OpenGL holds.
    levels = std::clamp<UINT>(levels, 1, GlLevels());
    const uint64_t serial = m_contentSerial.load();
    if (a.serial == serial && a.levels == levels)
        return &a;
    // Without the CPU copy only the blocks made before it went are known
    // (the quad is then drawn whole).
    if (m_cpuCopyGone)
        return nullptr;
    const int columns = static_cast<int>((width + kD3D9AlphaBlock - 1) / kD3D9AlphaBlock);
    const int rows = static_cast<int>((height + kD3D9AlphaBlock - 1) / kD3D9AlphaBlock);
    a.used.Reset(columns, rows);
    // The block columns one texel row reaches, as the grid's words of a row.
    static thread_local std::vector<uint64_t> rowReach;
    rowReach.resize(a.used.RowWords());
    auto reachAll = [columns] {
        std::fill(rowReach.begin(), rowReach.end(), ~uint64_t{0});
        if (columns % 64)
            rowReach.back() = ~uint64_t{0} >> (64 - columns % 64);
    };
    const int w0 = static_cast<int>(width), h0 = static_cast<int>(height);
    for (UINT level = 0; level < levels; ++level) {
        UINT pitch = 0;
        const BYTE* bits = LevelBits(level, pitch);
        if (!bits)
            continue;
        const int w = static_cast<int>(std::max(1u, width >> level)), h = static_cast<int>(std::max(1u, height >> level));
        // A texel of this level stands for `sx` x `sy` texels of the first.
        const int sx = std::max(1, w0 / w), sy = std::max(1, h0 / h);
        for (int y = 0; y < h; ++y) {
            // The block columns the row's texels with `mask` bits reach,
            // then the block rows the row reaches.
            const BYTE* row = bits + static_cast<size_t>(y) * pitch;
            auto marked = [row, texelBytes, mask](int x) {
                // Little-endian, as the formats keep their texels.
                const BYTE* at = row + static_cast<size_t>(x) * static_cast<size_t>(texelBytes);
                if (texelBytes == 4) {
                    uint32_t texel;
                    std::memcpy(&texel, at, 4);
                    return (texel & mask) != 0;
                }
                uint16_t texel;
                std::memcpy(&texel, at, 2);
                return (texel & mask) != 0;
            };
            bool any = false;
            for (int x = 0; x < w;) {
                if (!marked(x)) {
                    ++x;
                    continue;
                }
                // A run of marked texels, [first, x): the reaches of
                // neighbouring texels overlap, so the run reaches one span.
                const int first = x;
                while (x < w && marked(x))
                    ++x;
                if (!any)
                    std::fill(rowReach.begin(), rowReach.end(), uint64_t{0});
                any = true;
                // The first level's texels a sample may reach from the run
                // (wrapping round: addressing may repeat the texture).
                const int x0 = (first - 1) * sx - kReach, x1 = (x + 1) * sx + kReach - 1;
                const int bx0 = FloorDiv(x0, kD3D9AlphaBlock), bx1 = FloorDiv(x1, kD3D9AlphaBlock);
                if (bx1 - bx0 + 1 >= columns) {
                    reachAll();
                } else {
                    for (int bx = bx0; bx <= bx1; ++bx) {
                        const int c = Wrap(bx, columns);
                        rowReach[static_cast<size_t>(c >> 6)] |= uint64_t{1} << (c & 63);
                    }
                }
            }
            if (!any)
                continue;
            const int y0 = (y - 1) * sy - kReach, y1 = (y + 2) * sy + kReach - 1;
            for (int by = FloorDiv(y0, kD3D9AlphaBlock); by <= FloorDiv(y1, kD3D9AlphaBlock); ++by)
                a.used.SetRow(Wrap(by, rows), rowReach.data());
        }
    }
    a.used.Settle();
    a.serial = serial;
    a.levels = levels;
    return &a;
}

void D3D9Device::CoverQuad(const D3D9BlockGrid& used, const D3D9BlockGrid* alsoUsed, int bx0, int bx1, int by0,
                           int by1, double blockPixels, double area, D3D9TrimCover& cover)
{
    cover.trimmed = false;
    cover.rects.clear();
    const double rectPixels = g_d3d9TrimRectPixels.load(std::memory_order_relaxed);
    // Even were its used blocks one rectangle, the quad would not save
    // enough (the blocks of either map are no more than those of both).
    uint32_t usedBlocks = used.Count(bx0, by0, bx1 + 1, by1 + 1);
    if (alsoUsed)
        usedBlocks = std::max(usedBlocks, alsoUsed->Count(bx0, by0, bx1 + 1, by1 + 1));
    if (usedBlocks > 0 && double(usedBlocks) * blockPixels + rectPixels > area)
        return;
    auto usedAt = [&](int bx, int by) {
        return used.At(bx, by) || (alsoUsed && alsoUsed->At(bx, by));
    };
    // Rows of blocks or columns of blocks, whichever covers with less.
    std::vector<BlockRect>& rows = m_trimRows;
    std::vector<BlockRect>& columns = m_trimColumns;
    const double byRows = CoverLines(by0, by1, bx0, bx1, blockPixels, rectPixels,
                                     [&](int line, int b) { return usedAt(b, line); }, rows, m_trimRuns);
    const double byColumns = CoverLines(bx0, bx1, by0, by1, blockPixels, rectPixels,
                                        [&](int line, int b) { return usedAt(line, b); }, columns, m_trimRuns);
    const bool useRows =
        byRows + double(rows.size()) * rectPixels <= byColumns + double(columns.size()) * rectPixels;
    const std::vector<BlockRect>& rects = useRows ? rows : columns;
    const double cost = (useRows ? byRows : byColumns) + double(rects.size()) * rectPixels;
    if (!rects.empty() && cost > area)
        return;
    cover.trimmed = true;
    cover.byRows = useRows;
    cover.rects = rects;
}

bool D3D9Device::ColourZeroWhereTexture0() const
{
    // The colour the stages give, followed as "0 where the texture is
    // black" or anything else, the way the generated program computes it:
    // a product keeps a factor's 0, a sum only when both terms are 0, and
    // every other operation may make colour from black.
    enum Colour { kZero, kAny };
    Colour cur = kAny, tmp = kAny;  // the diffuse colour, and the temporary
    auto arg = [&](DWORD a, int stage) {
        if (a & (D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE))
            return kAny;
        switch (a & D3DTA_SELECTMASK) {
        case D3DTA_TEXTURE:
            return stage == 0 ? kZero : kAny;
        case D3DTA_CURRENT:
            return cur;
        case D3DTA_TEMP:
            return tmp;
        default:
            return kAny;
        }
    };
    const int stages = UsedStages();
    for (int s = 0; s < stages; ++s) {
        const DWORD* t = m_tss[s];
        const Colour a1 = arg(t[D3DTSS_COLORARG1], s), a2 = arg(t[D3DTSS_COLORARG2], s);
        Colour c = kAny;
        switch (t[D3DTSS_COLOROP]) {
        case D3DTOP_SELECTARG1:
            c = a1;
            break;
        case D3DTOP_SELECTARG2:
            c = a2;
            break;
        case D3DTOP_MODULATE:
        case D3DTOP_MODULATE2X:
        case D3DTOP_MODULATE4X:
            c = a1 == kZero || a2 == kZero ? kZero : kAny;
            break;
        case D3DTOP_ADD:
            c = a1 == kZero && a2 == kZero ? kZero : kAny;
            break;
        default:
            break;
        }
        (t[D3DTSS_RESULTARG] == D3DTA_TEMP ? tmp : cur) = c;
    }
    // The specular colour is added after the stages: pre-transformed
    // vertices without one have it black.
    const bool specularAdded = m_rs[D3DRS_SPECULARENABLE] && m_fvfLayout.specularOffset >= 0;
    return stages > 0 && cur == kZero && !specularAdded;
}

bool D3D9Device::BlackKeepsTarget(uint32_t blend, bool& alphaToo) const
{
    // One added to the other adds nothing to red, green and blue where the
    // colour is 0.
    alphaToo = false;
    if (blend != d3d9state::kBlendAdd || !AddsColourAlone() || !ColourZeroWhereTexture0())
        return false;
    // It adds the colour's alpha to the target's too, and a black texel
    // may have any alpha. A target format without alpha keeps none: its
    // OpenGL storage has no alpha channel (blending reads its alpha as 1)
    // and reading it back, copying it to a texture or taking a picture of
    // it gives alpha 1 whatever was drawn. There, and where alpha is not
    // written, black texels change nothing. A target with alpha is left
    // as it is only where the colour's alpha is 0 as well.
    alphaToo = (m_rs[D3DRS_COLORWRITEENABLE] & D3DCOLORWRITEENABLE_ALPHA) && m_renderTarget &&
               D3D9FormatHasAlpha(m_renderTarget->format);
    return !alphaToo || AlphaZeroWhere(AlphaSource::Texture0);
}

bool D3D9Device::TrimQuad(const BYTE* v, UINT stride, uint32_t blend)
{
    const FvfLayout& l = m_fvfLayout;
    if (!g_d3d9AllowTrimming.load(std::memory_order_relaxed))
        return false;
    if (!l.pretransformed || l.texCount < 1)
        return false;
    // Trimmed to the blocks with alpha under blends that keep the target
    // where alpha is 0, or to those with colour (and alpha, when the
    // target keeps it) when one is added to the other.
    bool byColour = false, alphaToo = false;
    if (!ZeroAlphaKeepsTarget(blend)) {
        // Drawing every draw in order and whole (the way to compare with)
        // draws added quads whole too, as the device drew them before it
        // knew their black blocks.
        if (g_d3d9DepthPasses.load(std::memory_order_relaxed) == static_cast<int>(D3D9DepthPasses::Painter) ||
            !BlackKeepsTarget(blend, alphaToo))
            return false;
        byColour = true;
    }
    const DWORD set = m_tss[0][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
    if (set >= static_cast<DWORD>(l.texCount) || l.texSize[set] < 2)
        return false;
    for (DWORD a : {m_samp[0][D3DSAMP_ADDRESSU], m_samp[0][D3DSAMP_ADDRESSV]})
        if (a == D3DTADDRESS_BORDER)
            return false;
    if (!m_textures[0] || m_textures[0]->GetType() != D3DRTYPE_TEXTURE ||
        (!byColour && !AlphaZeroWhere(AlphaSource::Texture0)))
        return false;
    auto* t = static_cast<D3D9Texture*>(m_textures[0]);
    // A parallelogram on the screen and an upright rectangle of the
    // texture; every other part of the vertices the same at each corner.
    float pos[4][4], uv[4][2];
    for (int i = 0; i < 4; ++i) {
        std::memcpy(pos[i], v + i * stride, sizeof(pos[i]));
        std::memcpy(uv[i], v + i * stride + l.texOffset[set], sizeof(uv[i]));
    }
    auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-3f * std::max(1.0f, std::fabs(a)); };
    for (int k = 0; k < 2; ++k)
        if (!near(pos[3][k], pos[1][k] + pos[2][k] - pos[0][k]) || !near(uv[3][k], uv[1][k] + uv[2][k] - uv[0][k]))
            return false;
    // Depth, rhw, colours and any further coordinate set the same at each
    // corner: only the position and the sampled set are placed anew.
    const size_t setAt = static_cast<size_t>(l.texOffset[set]);
    for (int i = 1; i < 4; ++i)
        if (std::memcmp(v + 8, v + i * stride + 8, setAt - 8) != 0 ||
            std::memcmp(v + setAt + 8, v + i * stride + setAt + 8, l.size - setAt - 8) != 0)
            return false;
    // The texture's upright axis along each edge: s (v0 to v1) and t (v0 to
    // v2) each run along one texture axis.
    const bool sAlongU = uv[1][1] == uv[0][1] && uv[2][0] == uv[0][0];
    const bool sAlongV = uv[1][0] == uv[0][0] && uv[2][1] == uv[0][1];
    if (!sAlongU && !sAlongV)
        return false;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 2; ++k)
            if (!(uv[i][k] >= 0.0f && uv[i][k] <= 1.0f))
                return false;
    const double area = std::fabs(double(pos[1][0] - pos[0][0]) * double(pos[2][1] - pos[0][1]) -
                                  double(pos[2][0] - pos[0][0]) * double(pos[1][1] - pos[0][1]));
    const double rectPixels = g_d3d9TrimRectPixels.load(std::memory_order_relaxed);
    if (area < 2.0 * rectPixels)
        return false;
    // Without a mip filter only the first level is sampled.
    const UINT levels = m_samp[0][D3DSAMP_MIPFILTER] == D3DTEXF_NONE ? 1 : ~0u;
    const D3D9AlphaBlocks* blocks = byColour ? t->ColourBlocks(levels) : t->AlphaBlocks(levels);
    const D3D9AlphaBlocks* alphaBlocks = alphaToo ? t->AlphaBlocks(levels) : nullptr;
    if (!blocks || (alphaToo && !alphaBlocks))
        return false;

    // The quad's texels: u from uA (its first corner) to uB, v from vA to
    // vB; [tu0, tu1) x [tv0, tv1) upright, and its blocks.
    const float W = static_cast<float>(t->width), H = static_cast<float>(t->height);
    const float uA = uv[0][0] * W, uB = (sAlongU ? uv[1][0] : uv[2][0]) * W;
    const float vA = uv[0][1] * H, vB = (sAlongU ? uv[2][1] : uv[1][1]) * H;
    const float tu0 = std::min(uA, uB), tu1 = std::max(uA, uB), tv0 = std::min(vA, vB), tv1 = std::max(vA, vB);
    if (tu1 <= tu0 || tv1 <= tv0)
        return false;
    const int bx0 = std::clamp(static_cast<int>(tu0) / kD3D9AlphaBlock, 0, blocks->used.Columns() - 1);
    const int bx1 = std::clamp((static_cast<int>(std::ceil(tu1)) - 1) / kD3D9AlphaBlock, bx0, blocks->used.Columns() - 1);
    const int by0 = std::clamp(static_cast<int>(tv0) / kD3D9AlphaBlock, 0, blocks->used.Rows() - 1);
    const int by1 = std::clamp((static_cast<int>(std::ceil(tv1)) - 1) / kD3D9AlphaBlock, by0, blocks->used.Rows() - 1);
    const double blockPixels = area / (double(tu1 - tu0) * double(tv1 - tv0)) * kD3D9AlphaBlock * kD3D9AlphaBlock;
    // The same texels over as many pixels are trimmed as before: most
    // quads of a frame were drawn the frame before.
    const UINT maps = byColour ? (alphaToo ? kD3D9TrimByColourAndAlpha : kD3D9TrimByColour) : kD3D9TrimByAlpha;
    const D3D9TrimKey key{t->uid, blocks->serial, blocks->levels, tu0, tu1, tv0, tv1, area, maps, rectPixels};
    auto found = m_trimCovers.find(key);
    if (found == m_trimCovers.end()) {
        if (m_trimCovers.size() >= kTrimCovers)
            m_trimCovers.clear();
        found = m_trimCovers.emplace(key, D3D9TrimCover{}).first;
        CoverQuad(blocks->used, alphaBlocks ? &alphaBlocks->used : nullptr, bx0, bx1, by0, by1, blockPixels, area,
                  found->second);
    }
    const D3D9TrimCover& cover = found->second;
    if (!cover.trimmed)
        return false;
    const bool useRows = cover.byRows;
    const std::vector<BlockRect>& rects = cover.rects;

    // Each rectangle in texels, clipped to the quad, then as s and t along
    // its edges, and its corners placed by the quad's own corners.
    m_trimVertices.resize(rects.size() * 4 * stride);
    m_trimIndices.clear();
    uint32_t n = 0;
    for (const BlockRect& r : rects) {
        const int xb0 = useRows ? r.first : r.lineFirst, xb1 = useRows ? r.last : r.lineLast;
        const int yb0 = useRows ? r.lineFirst : r.first, yb1 = useRows ? r.lineLast : r.last;
        const float x0 = std::max(tu0, float(xb0 * kD3D9AlphaBlock)), x1 = std::min(tu1, float((xb1 + 1) * kD3D9AlphaBlock));
        const float y0 = std::max(tv0, float(yb0 * kD3D9AlphaBlock)), y1 = std::min(tv1, float((yb1 + 1) * kD3D9AlphaBlock));
        // Fractions along u and v (from the quad's first corner), exact at
        // the quad's own edges.
        const float fu[2] = {D3D9Fraction(x0, uA, uB), D3D9Fraction(x1, uA, uB)};
        const float fv[2] = {D3D9Fraction(y0, vA, vB), D3D9Fraction(y1, vA, vB)};
        // The corners in the quad's own order (its winding kept).
        const float* fs = sAlongU ? fu : fv;
        const float* ft = sAlongU ? fv : fu;
        const float s0 = std::min(fs[0], fs[1]), s1 = std::max(fs[0], fs[1]);
        const float t0 = std::min(ft[0], ft[1]), t1 = std::max(ft[0], ft[1]);
        for (int c = 0; c < 4; ++c) {
            const float s = c & 1 ? s1 : s0, tt = c >> 1 ? t1 : t0;
            BYTE* out = m_trimVertices.data() + (n + static_cast<uint32_t>(c)) * stride;
            std::memcpy(out, v, stride);
            float p[2], q[2];
            for (int k = 0; k < 2; ++k) {
                p[k] = D3D9Lerp(D3D9Lerp(pos[0][k], pos[1][k], s), D3D9Lerp(pos[2][k], pos[3][k], s), tt);
                q[k] = D3D9Lerp(D3D9Lerp(uv[0][k], uv[1][k], s), D3D9Lerp(uv[2][k], uv[3][k], s), tt);
            }
            std::memcpy(out, p, sizeof(p));
            std::memcpy(out + l.texOffset[set], q, sizeof(q));
        }
        for (uint32_t i : {0u, 1u, 2u, 2u, 1u, 3u})
            m_trimIndices.push_back(n + i);
        n += 4;
    }
    ++stats.trimmedQuads;
    return true;
}

void D3D9Device::CountQuadTexels(const BYTE* v, UINT stride, uint32_t blend, DWORD src, DWORD dst)
{
    const FvfLayout& l = m_fvfLayout;
    if (!l.pretransformed)
        return;
    float pos[4][4], uv[4][2] = {};
    for (int i = 0; i < 4; ++i)
        std::memcpy(pos[i], v + i * stride, sizeof(pos[i]));
    const double area = std::fabs(double(pos[1][0] - pos[0][0]) * double(pos[2][1] - pos[0][1]) -
                                  double(pos[2][0] - pos[0][0]) * double(pos[1][1] - pos[0][1]));
    if (!(area > 0.0) || !std::isfinite(area))
        return;
    // Blending off replaces the target wherever the quad draws.
    if (blend == d3d9state::kBlendOff) {
        stats.spritePixelsFull += static_cast<uint64_t>(area);
        return;
    }
    const DWORD set = m_tss[0][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
    D3D9Texture* t = nullptr;
    bool sAlongU = false, known = l.texCount >= 1 && set < static_cast<DWORD>(l.texCount) && l.texSize[set] >= 2 &&
                                  m_textures[0] && m_textures[0]->GetType() == D3DRTYPE_TEXTURE;
    if (known) {
        t = static_cast<D3D9Texture*>(m_textures[0]);
        for (int i = 0; i < 4; ++i) {
            std::memcpy(uv[i], v + i * stride + l.texOffset[set], sizeof(uv[i]));
            for (int k = 0; k < 2; ++k)
                known = known && uv[i][k] >= 0.0f && uv[i][k] <= 1.0f;
        }
        sAlongU = uv[1][1] == uv[0][1] && uv[2][0] == uv[0][0];
        known = known && (sAlongU || (uv[1][0] == uv[0][0] && uv[2][1] == uv[0][1]));
    }
    // Added draws change the target wherever a texel is not black (those
    // trimmed to their blocks with colour count what they draw).
    if (blend == d3d9state::kBlendAdd && src == D3DBLEND_ONE && dst == D3DBLEND_ONE) {
        stats.spritePixelsAdded += static_cast<uint64_t>(area);
        return;
    }
    const float W = known ? static_cast<float>(t->width) : 1.0f, H = known ? static_cast<float>(t->height) : 1.0f;
    const float uA = uv[0][0] * W, uB = (sAlongU ? uv[1][0] : uv[2][0]) * W;
    const float vA = uv[0][1] * H, vB = (sAlongU ? uv[2][1] : uv[1][1]) * H;
    const float tu0 = std::min(uA, uB), tu1 = std::max(uA, uB), tv0 = std::min(vA, vB), tv1 = std::max(vA, vB);
    if (!known || tu1 <= tu0 || tv1 <= tv0) {
        stats.spritePixelsUnknown += static_cast<uint64_t>(area);
        return;
    }
    const double pixelsPerTexel = area / (double(tu1 - tu0) * double(tv1 - tv0));
    const int columns = (static_cast<int>(t->width) + kD3D9AlphaBlock - 1) / kD3D9AlphaBlock;
    const int rows = (static_cast<int>(t->height) + kD3D9AlphaBlock - 1) / kD3D9AlphaBlock;
    const int bx0 = std::clamp(static_cast<int>(tu0) / kD3D9AlphaBlock, 0, columns - 1);
    const int bx1 = std::clamp((static_cast<int>(std::ceil(tu1)) - 1) / kD3D9AlphaBlock, bx0, columns - 1);
    const int by0 = std::clamp(static_cast<int>(tv0) / kD3D9AlphaBlock, 0, rows - 1);
    const int by1 = std::clamp((static_cast<int>(std::ceil(tv1)) - 1) / kD3D9AlphaBlock, by0, rows - 1);
    // The quad's pixels over block (bx, by).
    auto blockPixels = [&](int bx, int by) {
        const double w = std::min<double>(tu1, (bx + 1) * kD3D9AlphaBlock) - std::max<double>(tu0, bx * kD3D9AlphaBlock);
        const double h = std::min<double>(tv1, (by + 1) * kD3D9AlphaBlock) - std::max<double>(tv0, by * kD3D9AlphaBlock);
        return w > 0 && h > 0 ? w * h * pixelsPerTexel : 0.0;
    };
    const bool keeps = ZeroAlphaKeepsTarget(blend) && AlphaZeroWhere(AlphaSource::Texture0);
    const bool over = blend == d3d9state::kBlendOver && src == D3DBLEND_SRCALPHA && dst == D3DBLEND_INVSRCALPHA;
    const D3D9AlphaBlocks* used = keeps ? t->AlphaBlocks(m_samp[0][D3DSAMP_MIPFILTER] == D3DTEXF_NONE ? 1 : ~0u) : nullptr;
    const D3D9OpaqueBlocks* full = over ? t->OpaqueBlocks() : nullptr;
    if (!used && !full) {
        stats.spritePixelsUnknown += static_cast<uint64_t>(area);
        return;
    }
    double clear = 0, opaque = 0, mixed = 0;
    for (int by = by0; by <= by1; ++by)
        for (int bx = bx0; bx <= bx1; ++bx) {
            const double p = blockPixels(bx, by);
            if (used && !used->used.At(bx, by))
                clear += p;
            else if (full && full->full.At(bx, by))
                opaque += p;
            else
                mixed += p;
        }
    stats.spritePixelsClear += static_cast<uint64_t>(clear);
    stats.spritePixelsFull += static_cast<uint64_t>(opaque);
    stats.spritePixelsMixed += static_cast<uint64_t>(mixed);
}
