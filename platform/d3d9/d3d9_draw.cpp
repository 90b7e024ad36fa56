// Drawing of the Direct3D 9 stand-in. Draws are recorded into one streaming
// batch while the state stays the same, so that runs of small draws become
// one OpenGL draw in exactly their order. What travels with each draw (the
// textures of the first stages as array layers, their coordinate sets, the
// blending, a pre-transformed vertex format) does not end the batch; every
// other effective state change does, and so does a batch whose pixels would
// shade more slowly than the OpenGL draws merging saves. A draw followed by
// its blended second pass may take that pass into itself (d3d9_fusion.cpp).
// At the end of a batch the recorded state is put onto OpenGL.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_programs_ahead.h"
#include "platform/d3d9/d3d9_shaders.h"

namespace {

// Draws given by user pointers become vertices, list indices and one 64-bit state per vertex in
// CPU vectors, which are streamed to OpenGL later. The public draw calls validate and pass to
// Record, which appends to the pending batch or ends it first; CloseBatch then leads to DrawBatch
// or StoreBatch, and DrawBatchFrom calls ApplyState before the OpenGL draw. The m_batch fields
// outlive CloseBatch, because the program, the blending and the first stages' textures are taken
// from them, not from the live states. m_dirty collects what must be applied again. Programs,
// samplers and framebuffers are made on first use and kept by key.
GLenum GlCompare(DWORD f)
{
    switch (f) {
    case D3DCMP_NEVER:
        return GL_NEVER;
    case D3DCMP_LESS:
        return GL_LESS;
    case D3DCMP_EQUAL:
        return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
        return GL_LEQUAL;
    case D3DCMP_GREATER:
        return GL_GREATER;
    case D3DCMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// Unlisted values fall to GL_ONE. The two BOTH factors of Direct3D have no case here, since
// DrawBlend has already split them into a source and a destination factor before they reach the
// batch.
GLenum GlBlend(DWORD b)
{
    switch (b) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR:
        return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
        return GL_ONE;
    }
}

// Operand order agrees between the two APIs: SUBTRACT is source minus target in both, REVSUBTRACT
// is target minus source. Unlisted values, 0 included, add.
GLenum GlBlendOp(DWORD op)
{
    switch (op) {
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// The names cross over: Direct3D's plain INCR and DECR wrap around, which OpenGL calls the _WRAP
// forms, while its SAT forms clamp, which is what plain GL_INCR and GL_DECR do.
GLenum GlStencilOp(DWORD op)
{
    switch (op) {
    case D3DSTENCILOP_ZERO:
        return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
        return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
        return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
        return GL_DECR;
    case D3DSTENCILOP_INVERT:
        return GL_INVERT;
    case D3DSTENCILOP_INCR:
        return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

// Unlisted values, 0 included, repeat, which is also what Direct3D's WRAP asks for and so needs no
// case of its own.
GLenum GlWrap(DWORD a)
{
    switch (a) {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE:
        return GL_MIRRORED_REPEAT;
    default:
        return GL_REPEAT;
    }
}

void ColorValue(float* out, const D3DCOLORVALUE& c)
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// Unpacks 0xAARRGGBB into red, green, blue, alpha from 0 to 1. For example 0x80FF0000 gives 1, 0,
// 0 and 128 / 255, about 0.502.
void ColorArgb(float* out, DWORD c)
{
    out[0] = ((c >> 16) & 0xFF) / 255.0f;
    out[1] = ((c >> 8) & 0xFF) / 255.0f;
    out[2] = (c & 0xFF) / 255.0f;
    out[3] = (c >> 24) / 255.0f;
}

// Returns 0 on failure, with the shader object already deleted and the log and source on stderr;
// otherwise the caller owns the shader.
GLuint Compile(GLenum type, const std::string& src)
{
    GLuint sh = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(sh, 1, &p, nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // glGetShaderInfoLog gets the buffer's size and cuts a longer log short, still ending it
        // with a zero byte.
        char log[2048];
        glGetShaderInfoLog(sh, sizeof(log), nullptr, log);
        std::fprintf(stderr, "d3d9: shader compile failed: %s\n%s\n", log, src.c_str());
        glDeleteShader(sh);
        return 0;
    }
    return sh;
}

}  // namespace

// Returns a program the caller owns, or 0 when a shader does not compile or the link fails. Both
// shaders are compiled even if the first one fails, so one run prints the errors of both.
GLuint D3D9LinkProgram(const std::string& vertex, const std::string& fragment)
{
    GLuint program = 0;
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment);
    if (vs && fs) {
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048];
            glGetProgramInfoLog(program, sizeof(log), nullptr, log);
            std::fprintf(stderr, "d3d9: program link failed: %s\n", log);
            glDeleteProgram(program);
            // Back to 0 after the deletion, so that the caller sees a failure and not the name of
            // a deleted program.
            program = 0;
        }
    }
    // Deleting an attached shader only marks it: OpenGL keeps it until the program goes. So nobody
    // has to remember the shader names afterwards, and after a failure nothing is left behind.
    if (vs)
        glDeleteShader(vs);
    if (fs)
        glDeleteShader(fs);
    return program;
}

// ---------------------------------------------------------------------------
// Recording

HRESULT D3D9Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride)
{
    D3D9LockGuard g(m_lock);
    // Counted before validation, so refused calls are in the figure too.
    ++stats.drawCalls;
    if (!data || stride == 0)
        return D3DERR_INVALIDCALL;
    // The number of vertices the caller's pointer must hold, which the call gives only as a
    // primitive count. Two triangles take 6 vertices as a list and 4 as a strip or fan; three
    // lines take 6 as a list and 4 as a strip.
    UINT n;
    switch (type) {
    case D3DPT_POINTLIST:
        n = count;
        break;
    case D3DPT_LINELIST:
        n = count * 2;
        break;
    case D3DPT_LINESTRIP:
        n = count + 1;
        break;
    case D3DPT_TRIANGLELIST:
        n = count * 3;
        break;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        n = count + 2;
        break;
    default:
        return D3DERR_INVALIDCALL;
    }
    return Record(type, count, static_cast<const BYTE*>(data), n, stride, nullptr, D3DFMT_UNKNOWN, 0);
}

// Unlike the unindexed call, this one is told its vertex count, so Record has to check the indices
// against it. The range test on the type relies on the primitive types being consecutive numbers
// from point list to triangle fan.
HRESULT D3D9Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT count,
                                           const void* indices, D3DFORMAT indexFormat, const void* data, UINT stride)
{
    D3D9LockGuard g(m_lock);
    ++stats.drawCalls;
    if (!data || !indices || stride == 0 || numVertices == 0 ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) || type < D3DPT_POINTLIST ||
        type > D3DPT_TRIANGLEFAN)
        return D3DERR_INVALIDCALL;
    // The vertex pointer moves past the vertices below minIndex, and Record subtracts minIndex
    // from each index to match. With minIndex 100 and a stride of 24, vertices are read from byte
    // 2400 on and index 103 becomes 3.
    return Record(type, count, static_cast<const BYTE*>(data) + static_cast<size_t>(minIndex) * stride, numVertices,
                  stride, indices, indexFormat, minIndex);
}

// Works in a fixed order: validate, replace lines by quads where possible, bring textures up to
// date, try to fuse with the previous draw, trim sprite quads, decide whether the pending batch
// can take the draw, then append. Nothing is appended before the last check has passed, so an
// early return leaves no half-recorded draw. The caller's memory is copied before returning and
// may be reused at once.
HRESULT D3D9Device::Record(D3DPRIMITIVETYPE type, UINT count, const BYTE* vertices, UINT numVertices, UINT stride,
                           const void* indices, D3DFORMAT indexFormat, UINT minIndex)
{
    // Comes before the other checks, so an empty draw succeeds even when the current vertex format
    // is not valid.
    if (count == 0)
        return D3D_OK;
    // Keeps the index arithmetic below within 32 bits: 0x00FFFFFF * 3 is about 50 million. It also
    // catches counts so large that the vertex count worked out by DrawPrimitiveUP wrapped around.
    if (count > 0x00FFFFFF || numVertices > 0x00FFFFFF)
        return D3DERR_INVALIDCALL;
    const FvfLayout& l = m_fvfLayout;
    // A stride larger than the format's size is allowed and means padding between vertices. The
    // thread matters because recording can upload textures and draw the pending batch, both of
    // which need the OpenGL context.
    if (!l.valid || stride < l.size || stride > 1024 || !OnGlThread())
        return D3DERR_INVALIDCALL;
    if (lossState != D3D9TestLossState::None)
        return D3D_OK;  // a lost device draws nothing but reports success

    // Strips and fans are turned into lists, so just three kinds of batch exist and strips can
    // share one with lists.
    Mode mode = type == D3DPT_POINTLIST ? Mode::Points
                : (type == D3DPT_LINELIST || type == D3DPT_LINESTRIP) ? Mode::Lines
                                                                       : Mode::Triangles;
    // The index list of the draw, in list form.
    UINT idxCount;
    // Counts the indices after expansion to a list, not those the caller gave: a strip of 5
    // triangles reads 7 source indices and makes 15.
    switch (type) {
    case D3DPT_POINTLIST:
        idxCount = count;
        break;
    case D3DPT_LINELIST:
    case D3DPT_LINESTRIP:
        idxCount = count * 2;
        break;
    default:
        idxCount = count * 3;
        break;
    }
    // Gives the position of the draw's i-th corner within `vertices`. The result is signed and 64
    // bits wide, so that an index below minIndex turns negative and fails the range check instead
    // of wrapping to a large number. The lambda captures by reference: once drawTriangles has
    // replaced the index list, it reads the new one.
    auto source = [&](UINT i) -> int64_t {
        if (!indices)
            return i;
        int64_t v = indexFormat == D3DFMT_INDEX16 ? static_cast<const WORD*>(indices)[i]
                                                  : static_cast<const DWORD*>(indices)[i];
        v -= minIndex;
        return v;
    };
    // Indexed draws: every index must fall inside the vertices given.
    if (indices) {
        // The source indices actually read, fewer than idxCount for strips and fans: a strip of 4
        // triangles reads 6 and makes 12.
        UINT used = type == D3DPT_POINTLIST ? count
                    : type == D3DPT_LINELIST ? count * 2
                    : type == D3DPT_LINESTRIP ? count + 1
                    : type == D3DPT_TRIANGLELIST ? count * 3
                                                 : count + 2;
        // The one place where indices are checked. listIndices later trusts them, and an index
        // past the end would point into another draw's vertices or beyond the batch.
        for (UINT i = 0; i < used; ++i) {
            int64_t v = source(i);
            if (v < 0 || v >= numVertices)
                return D3DERR_INVALIDCALL;
        }
    }

    // The draw becomes a triangle list of vertices and indices of the
    // device's own (in the draw's format).
    auto drawTriangles = [&](const std::vector<BYTE>& v, const std::vector<uint32_t>& list) {
        // Overwrites Record's own parameters, which source() and listIndices() read by reference,
        // so that the rest of the function sees a plain indexed triangle list. The two vectors are
        // borrowed, not copied, and must stay unchanged until the vertices have been appended.
        type = D3DPT_TRIANGLELIST;
        vertices = v.data();
        numVertices = static_cast<UINT>(v.size() / stride);
        indices = list.data();
        indexFormat = D3DFMT_INDEX32;
        minIndex = 0;
        count = static_cast<UINT>(list.size() / 3);
        idxCount = count * 3;
    };

    // Pre-transformed lines join the triangles as thin quads where that
    // lights the same pixels with the same colours.
    bool fromLines = false;
    if (mode == Mode::Lines) {
        // Both ends of each segment, as positions within the vertices. A strip of 3 lines gives 0
        // 1, 1 2, 2 3; a list of 3 gives 0 1, 2 3, 4 5.
        m_linePairs.clear();
        for (UINT i = 0; i < count; ++i) {
            const UINT first = type == D3DPT_LINELIST ? 2 * i : i;
            m_linePairs.push_back(static_cast<uint32_t>(source(first)));
            m_linePairs.push_back(static_cast<uint32_t>(source(first + 1)));
        }
        if (LinesAsQuads(vertices, stride)) {
            // No quad came out of the lines, so there is nothing to draw; the call succeeds and
            // the batch stays as it was.
            if (m_lineIndices.empty())
                return D3D_OK;
            // From here on the draw counts as triangles and may share a batch with sprites.
            // fromLines still keeps it out of fusing and out of the covering test further down.
            mode = Mode::Triangles;
            drawTriangles(m_lineVertices, m_lineIndices);
            fromLines = true;
        }
    }
    // The draw's index list in list form, each index plus `base`.
    auto listIndices = [&](uint32_t* out, uint32_t base) {
        // The indices were given relative to the draw's own vertices; adding base turns them into
        // positions within the batch.
        auto put = [&](int64_t v) { *out++ = base + static_cast<uint32_t>(v); };
        switch (type) {
        case D3DPT_POINTLIST:
        case D3DPT_LINELIST:
        case D3DPT_TRIANGLELIST:
            for (UINT i = 0; i < idxCount; ++i)
                put(source(i));
            break;
        case D3DPT_LINESTRIP:
            for (UINT i = 0; i < count; ++i) {
                put(source(i));
                put(source(i + 1));
            }
            break;
        case D3DPT_TRIANGLESTRIP:
            // Odd triangles are wound the other way; their first vertex stays
            // first (flat shading takes its colour).
            for (UINT i = 0; i < count; ++i) {
                // Triangle 0 of a strip comes out as 0, 1, 2 and triangle 1 as 1, 3, 2. Without
                // the exchange every second triangle would face away and vanish under culling.
                if (i & 1) {
                    put(source(i));
                    put(source(i + 2));
                    put(source(i + 1));
                } else {
                    put(source(i));
                    put(source(i + 1));
                    put(source(i + 2));
                }
            }
            break;
        case D3DPT_TRIANGLEFAN:
            // Triangle 0 of a fan comes out as 1, 2, 0 and triangle 1 as 2, 3, 0. This is the
            // winding of 0, 1, 2 merely rotated, with the outer vertex in the first place rather
            // than the one shared by the whole fan.
            for (UINT i = 0; i < count; ++i) {
                put(source(i + 1));
                put(source(i + 2));
                put(source(0));
            }
            break;
        default:
            break;
        }
    };

    // Textures changed on the CPU since their upload are written again
    // first; when the pending batch draws from one, it is drawn before, so
    // that its draws keep the earlier pixels. (Stages past the per-vertex
    // ones hold their textures for the whole batch.)
    // A texture that holds its first level alone keeps every level first
    // when a stage samples it with a mip filter.
    const int stages = UsedStages();
    // Looks at all eight stages, also those the draw does not use, while the mip filter question
    // is asked for stages in use only.
    for (int s = 0; s < 8; ++s) {
        auto* t = static_cast<D3D9Texture*>(m_textures[s]);
        if (t && t->MakesLowerLevels() && s < stages && m_samp[s][D3DSAMP_MIPFILTER] != D3DTEXF_NONE)
            t->KeepLowerLevels();
        if (!t || !t->NeedsUpload())
            continue;
        // The first stages' textures travel with the draws, so there the batch has to end only if
        // it draws from this very texture. A later stage's texture holds for the whole batch, so
        // any change to it ends the batch.
        if (s >= d3d9state::kStages || IsTextureInBatch(t))
            EndBatch(kD3D9BreakUpload);
        // Asked again because ending a batch may merely store it. FlushBatch draws the stored span
        // as well, after which the texture's pixels may change.
        if (IsTextureInBatch(t))
            FlushBatch();
        // Called for its effect; the binding it returns is asked for again when JoinStages and
        // ApplyTextures need it.
        t->Binding();
    }
    // Starts with the coordinate sets alone. JoinStages adds the layers and slots, and the blend
    // kind is put in last.
    uint64_t state = DrawState(stages);
    DWORD srcBlend = 0, destBlend = 0;
    const uint32_t blend = DrawBlend(srcBlend, destBlend);
    // The batch remembers its kinds of blending as a bit mask, one bit a kind. Factor pairs
    // outside the known kinds all share the kOtherBlend bit and are told apart by the factors
    // themselves.
    const uint32_t blendBit = blend < d3d9state::kBlendKinds ? 1u << blend : d3d9state::kOtherBlend;
    // The blended second pass of the draw before goes into that draw.
    if (m_fuseCandidate.valid && m_batchActive && mode == Mode::Triangles && !fromLines &&
        blend == d3d9state::kBlendOver && srcBlend == D3DBLEND_SRCALPHA && destBlend == D3DBLEND_INVSRCALPHA &&
        m_fvf == m_batchFvf && stride == m_batchStride && idxCount == m_fuseCandidate.indexCount &&
        numVertices == m_fuseCandidate.vertexCount &&
        std::memcmp(vertices, m_batchVertices.data() + static_cast<size_t>(m_fuseCandidate.firstVertex) * stride,
                    stride) == 0) {
        // The indices are based on the candidate's first vertex, so that they fit the vertices
        // already in the batch. The comparison above looked at one vertex only, a cheap way out
        // before this list is built; FuseWithLast can still decline, and the draw then goes on as
        // any other.
        m_fuseIndices.resize(idxCount);
        listIndices(m_fuseIndices.data(), m_fuseCandidate.firstVertex);
        if (FuseWithLast(vertices, state, stages))
            return D3D_OK;
    }
    // Fusing is for the draw that follows directly. Once a draw has not fused, the earlier one is
    // no longer the last in the batch.
    m_fuseCandidate.valid = false;
    // What a sprite quad hides, while it is the whole quad.
    const auto passes = static_cast<D3D9DepthPasses>(g_d3d9DepthPasses.load(std::memory_order_relaxed));
    // Emptied for every draw, because its contents are appended to m_batchOpaque below in any
    // case: leftovers would be credited to a draw that hides nothing.
    m_quadOpaque.clear();
    if (D3D9LeavesOutHidden(passes) && type == D3DPT_TRIANGLESTRIP && count == 2 && !indices &&
        numVertices == 4)
        NoteOpaqueQuad(vertices, stride, blend, srcBlend, destBlend);
    // A sprite quad whose texture is clear over much of it: the parts that
    // are not.
    bool trimmed = false;
    // Four corners in strip order, without an index list, is the one shape that TrimQuad and the
    // texel count are asked about.
    const bool quad = type == D3DPT_TRIANGLESTRIP && count == 2 && !indices && numVertices == 4;
    if (quad && TrimQuad(vertices, stride, blend)) {
        // The trimmed pieces are counted one at a time, four vertices each: with a stride of 28,
        // one piece every 112 bytes.
        if (g_d3d9CountSpritePixels.load(std::memory_order_relaxed))
            for (size_t at = 0; at + 4 * stride <= m_trimVertices.size(); at += 4 * stride)
                CountQuadTexels(m_trimVertices.data() + at, stride, blend, srcBlend, destBlend);
        // Nothing of the quad is left after trimming, so it would have drawn nothing.
        if (m_trimIndices.empty())
            return D3D_OK;
        drawTriangles(m_trimVertices, m_trimIndices);
        trimmed = true;
    } else if (quad && g_d3d9CountSpritePixels.load(std::memory_order_relaxed)) {
        CountQuadTexels(vertices, stride, blend, srcBlend, destBlend);
    }
    // A draw of another format joins the batch's vertices in a format
    // holding both.
    const bool ownFormat = !m_batchActive || (m_fvf == m_batchFvf && stride == m_batchStride);
    // 0 when the draw already has the batch's format, and also when no common format exists;
    // ownFormat tells the two apart below.
    const DWORD joinedFvf = ownFormat ? 0 : D3D9JoinFormats(m_batchFvf, m_batchLayout, m_fvf, m_fvfLayout);
    const FvfLayout joined = joinedFvf ? D3D9DescribeFvf(joinedFvf) : FvfLayout{};
    // The size the vertices will have once in the batch, since a joined format can make them
    // larger than the caller's.
    const size_t bytes = static_cast<size_t>(numVertices) * (ownFormat ? stride : joined.size);
    if (m_batchActive) {
        // True when the draw adds no new kind to the batch and, if it blends, uses exactly the
        // batch's factors. An unblended draw has no factors to compare.
        const bool sameBlend = (m_batchBlendKinds | blendBit) == m_batchBlendKinds &&
                               (blend != d3d9state::kBlendOff ? srcBlend == m_batchSrcBlend && destBlend == m_batchDestBlend
                                                             : true);
        // Otherwise the kinds have to be mixed within one OpenGL draw. That works for the known
        // kinds only, as an unlisted factor pair has no number in the per-vertex state.
        const bool blendJoins =
            sameBlend || (!((m_batchBlendKinds | blendBit) & d3d9state::kOtherBlend) && BlendsMix());
        // Stays -1 while the draw fits. The tests form a chain, so the first reason found is the
        // one counted in the statistics, even if others apply too.
        int cause = -1;
        if (mode != m_batchMode)
            cause = kD3D9BreakPrimitive;
        else if (!ownFormat && !joinedFvf)
            cause = m_fvf != m_batchFvf ? kD3D9BreakFvf : kD3D9BreakStride;
        else if (static_cast<size_t>(m_batchVertexCount) * (ownFormat ? m_batchStride : joined.size) + bytes >
                     kBatchVertexBytes ||
                 (m_batchIndices.size() + idxCount) * sizeof(uint32_t) > kBatchIndexBytes)
            cause = kD3D9BreakFull;
        else if (!blendJoins)
            cause = kD3D9BreakBlendMix;
        // A trial run on a copy. JoinStages fills in the state as it goes and may stop halfway,
        // and if the batch then ends, the draw may get other slots in the new one.
        uint64_t probe = state;
        if (cause < 0 && !JoinStages(probe, stages, false))
            cause = kD3D9BreakTextureStore;
        // A batch whose program picks arrays per draw shades each of its
        // pixels more slowly (by about a fifth on the software rasteriser;
        // blend factors handed over per draw cost nothing measurable): it
        // takes draws while their pixels cost less than the OpenGL draws
        // they save.
        if (cause < 0) {
            // A slot other than 0 at some stage means the draw would make the batch pick among
            // arrays.
            bool slots = false;
            for (int s = 0; s < d3d9state::kStages; ++s)
                slots |= ((probe >> d3d9state::kSlotShift[s]) & d3d9state::kSlotMask) != 0;
            // The pending batch's pixels are added to the draw's, because the slower program would
            // shade all of them, not just the newcomer's.
            if (slots && m_batchArea + DrawArea(vertices, numVertices, stride) > m_costlyBatchArea)
                cause = kD3D9BreakCost;
        }
        if (cause >= 0)
            EndBatch(cause);
    }
    // Asked again after a possible EndBatch. The first draw of a batch gives it its own format, so
    // no conversion takes place then, even if ownFormat was false against the batch just ended.
    const bool first = !m_batchActive;
    if (first) {
        m_batchActive = true;
        m_batchMode = mode;
        m_batchFvf = m_fvf;
        m_batchLayout = m_fvfLayout;
        m_batchStride = stride;
        m_batchVertexCount = 0;
        m_batchVertices.clear();
        m_batchIndices.clear();
        m_batchStates.clear();
        for (BatchStage& bs : m_batchStage)
            bs = BatchStage{};
        m_batchMixed = false;
        m_batchBlendKinds = 0;
        m_batchSrcBlend = m_batchDestBlend = 0;
        m_batchArea = 0;
        m_batchFused = false;
        m_batchDraws.clear();
        m_batchOpaque.clear();
        // Textures are marked with the serial of the batch that uses them. Counting up makes all
        // earlier marks stale at once, without a visit to each texture.
        ++m_batchSerial;
    } else if (!ownFormat) {
        // The pending vertices are laid out again only if the common format is not already the
        // batch's. Afterwards the draw itself is converted only if its own format still differs.
        if (joinedFvf != m_batchFvf || joined.size != m_batchStride)
            RelayBatch(joinedFvf);
        if (m_fvf != m_batchFvf || stride != m_batchStride) {
            // From here on `vertices` has the batch's stride and no longer the caller's, which is
            // why the lines below count in m_batchStride.
            m_joinVertices.resize(static_cast<size_t>(numVertices) * m_batchStride);
            D3D9ConvertVertices(vertices, numVertices, stride, m_fvfLayout, m_batchLayout, m_joinVertices.data());
            vertices = m_joinVertices.data();
        }
    }
    // This time the textures are entered into the batch's slots. It succeeds because the trial run
    // did, or because the batch is new and a stage without slots takes whatever texture comes
    // first.
    JoinStages(state, stages, true);
    // Factors outside the known kinds are stored as kBlendOver merely to keep the field within its
    // range. Such a draw shares a batch only with draws of the same factors, which go to OpenGL
    // directly.
    state |= uint64_t{blend < d3d9state::kBlendKinds ? blend : d3d9state::kBlendOver} << d3d9state::kBlendShift;
    // While all draws agree, m_batchState speaks for the whole batch and no state stream is sent.
    // A single differing draw turns the batch into one whose vertices each bring their state.
    if (first)
        m_batchState = state;
    else if (state != m_batchState)
        m_batchMixed = true;
    // The batch keeps the factors of its first blended draw; unblended draws before it leave them
    // open. Later draws must match these factors or bring a kind that can be mixed in.
    if (blend != d3d9state::kBlendOff && !(m_batchBlendKinds & ~(1u << d3d9state::kBlendOff))) {
        m_batchSrcBlend = srcBlend;
        m_batchDestBlend = destBlend;
    }
    m_batchBlendKinds |= blendBit;
    m_batchArea += DrawArea(vertices, numVertices, m_batchStride);
    // One entry for every vertex, in step with the vertex list, since in a mixed batch OpenGL
    // reads both streams with the same index.
    m_batchStates.insert(m_batchStates.end(), numVertices, state);
    const uint32_t base = m_batchVertexCount;
    m_batchVertices.insert(m_batchVertices.end(), vertices, vertices + static_cast<size_t>(numVertices) * m_batchStride);
    m_batchVertexCount += numVertices;
    // Where this draw's indices begin. DropClearTriangles and the BatchDraw record both need it,
    // so it is taken before the list grows.
    const size_t at = m_batchIndices.size();
    m_batchIndices.resize(at + idxCount);
    listIndices(m_batchIndices.data() + at, base);
    // A triangle draw with blending off in the batch's own format may take
    // the blended draw that follows it.
    m_fuseCandidate.valid = m_fusePairs && mode == Mode::Triangles && !fromLines &&
                            blend == d3d9state::kBlendOff && m_fvf == m_batchFvf && stride == m_batchStride;
    if (m_fuseCandidate.valid) {
        // Positions, not pointers: the vectors may move when the next draw is appended.
        m_fuseCandidate.firstVertex = base;
        m_fuseCandidate.vertexCount = numVertices;
        m_fuseCandidate.firstIndex = at;
        // Still right after the clearing step below, since that one touches blended draws only and
        // a candidate has blending off.
        m_fuseCandidate.indexCount = idxCount;
        m_fuseCandidate.state = state;
    }
    // Triangles whose colour would go onto the target with alpha 0 change
    // nothing there: they go.
    if (mode == Mode::Triangles && ZeroAlphaDrawsNothing(blend))
        DropClearTriangles(at);
    // Whether its texels that hide the target may be drawn before the
    // draws it covers: one blend that keeps no target under alpha 1, and
    // no pixel under two of its triangles (a trimmed quad's rectangles
    // never overlap).
    bool covers = false;
    // A wireframe or point fill leaves gaps inside its triangles, and another blend operation or
    // separate alpha factors could let the target show through under alpha 1, so these never count
    // as covering. DrawTrianglesApart is consulted only if the draw was not trimmed.
    if ((passes == D3D9DepthPasses::Two || passes == D3D9DepthPasses::CoverOnly) && mode == Mode::Triangles && !fromLines &&
        m_rs[D3DRS_FILLMODE] == D3DFILL_SOLID &&
        (blend == d3d9state::kBlendOff ||
         (blend == d3d9state::kBlendOver && m_rs[D3DRS_BLENDOP] == D3DBLENDOP_ADD &&
          !m_rs[D3DRS_SEPARATEALPHABLENDENABLE])))
        covers = trimmed || DrawTrianglesApart(base, numVertices, at);
    // The draw's opaque parts are found by a start and a count within the shared list, so a draw
    // without any simply has a count of 0.
    const auto firstOpaque = static_cast<uint32_t>(m_batchOpaque.size());
    m_batchOpaque.insert(m_batchOpaque.end(), m_quadOpaque.begin(), m_quadOpaque.end());
    // The index count is taken from the list as it stands now, after clear triangles have gone. It
    // can be 0 while the draw's vertices remain in the batch.
    m_batchDraws.push_back(BatchDraw{base, numVertices, at, m_batchIndices.size() - at, covers, firstOpaque,
                                     static_cast<uint32_t>(m_quadOpaque.size())});
    return D3D_OK;
}

// An estimate in pixels for weighing what a batch costs, not an exact coverage. With a viewport of
// 800 by 600 at the origin, a quad from (-10, 20) to (90, 70) counts 90 * 50 = 4500.
double D3D9Device::DrawArea(const BYTE* vertices, UINT count, UINT stride) const
{
    // Pre-transformed positions are window pixels: their bounding box,
    // inside the viewport. Transformed ones may cover the whole viewport.
    const D3DVIEWPORT9& vp = m_viewport;
    const float x0 = static_cast<float>(vp.X), y0 = static_cast<float>(vp.Y);
    const float x1 = x0 + static_cast<float>(vp.Width), y1 = y0 + static_cast<float>(vp.Height);
    if (!m_fvfLayout.pretransformed || count == 0)
        return static_cast<double>(vp.Width) * vp.Height;
    // The box starts inside out, lo at the far corner and hi at the near one. A draw wholly left
    // of the viewport leaves hi[0] at x0, so its width, and with it the area, comes to 0.
    float lo[2] = {x1, y1}, hi[2] = {x0, y0};
    for (UINT i = 0; i < count; ++i) {
        float p[2];
        // Copied because the caller's vertices need not be aligned for float. The position is the
        // first thing in each vertex, so no offset is added.
        std::memcpy(p, vertices + static_cast<size_t>(i) * stride, sizeof(p));
        for (int k = 0; k < 2; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    const float w = std::min(hi[0], x1) - std::max(lo[0], x0), h = std::min(hi[1], y1) - std::max(lo[1], y0);
    return w > 0 && h > 0 ? static_cast<double>(w) * h : 0.0;
}

// Asks for the batch's layout, not the draw's, because the vertices are examined where they lie in
// the batch. It therefore has to be called after the draw has joined. A format without a diffuse
// colour has no vertex alpha to test.
bool D3D9Device::ZeroAlphaDrawsNothing(uint32_t blend) const
{
    return m_batchLayout.pretransformed && m_batchLayout.diffuseOffset >= 0 && ZeroAlphaKeepsTarget(blend) &&
           AlphaZeroWhere(AlphaSource::Diffuse);
}

// Whether blending into the colour target by plain addition is all a pixel does. Writing depth or
// touching the stencil buffer would be an effect of its own, one that even an invisible pixel has;
// without a depth surface those states do nothing.
bool D3D9Device::AddsColourAlone() const
{
    return m_rs[D3DRS_BLENDOP] == D3DBLENDOP_ADD && !m_rs[D3DRS_SEPARATEALPHABLENDENABLE] &&
           !(m_depthStencil && ((m_rs[D3DRS_ZENABLE] && m_rs[D3DRS_ZWRITEENABLE]) || m_rs[D3DRS_STENCILENABLE]));
}

// With a source of 0.9, a target of 0.6 and alpha 0, "over" gives 0.9 * 0 + 0.6 * 1 and the
// alpha-added kind 0.9 * 0 + 0.6 * 1, so 0.6 both times.
bool D3D9Device::ZeroAlphaKeepsTarget(uint32_t blend) const
{
    // A source alpha of 0 keeps the target as it is under "over" and under
    // "source alpha added", the alpha channel included.
    return (blend == d3d9state::kBlendOver || blend == d3d9state::kBlendAlphaAdd) && AddsColourAlone();
}

// Walks through the stages as the program would, but with two values instead of numbers: surely 0,
// or unknown. Whatever is not understood becomes unknown, so the answer errs towards keeping
// triangles. A true answer allows the caller to leave pixels out for good.
bool D3D9Device::AlphaZeroWhere(AlphaSource source) const
{
    // The alpha the stages give, followed as "0 where the source's alpha is
    // 0" or anything else, the way the generated program computes it.
    enum Alpha { kZero, kAny };
    // The current colour of the first stage is the diffuse colour.
    Alpha cur = source == AlphaSource::Diffuse ? kZero : kAny, tmp = kAny;
    auto arg = [&](DWORD a, int stage) {
        // The complement of 0 is 1, the very opposite of what is looked for.
        if (a & D3DTA_COMPLEMENT)
            return kAny;
        switch (a & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE:
            return source == AlphaSource::Diffuse ? kZero : kAny;
        case D3DTA_TEXTURE:
            return source == AlphaSource::Texture0 && stage == 0 ? kZero : kAny;
        case D3DTA_TEMP:
            return tmp;
        // These do not depend on the source's alpha. A constant might happen to be 0, but its
        // value is not looked at.
        case D3DTA_TFACTOR:
        case D3DTA_SPECULAR:
        case D3DTA_CONSTANT:
            return kAny;
        // The remaining argument is the current colour: what the stages before have left, or
        // diffuse at the first stage.
        default:
            return cur;
        }
    };
    const int stages = UsedStages();
    for (int s = 0; s < stages; ++s) {
        const DWORD* t = m_tss[s];
        Alpha a = cur;
        switch (t[D3DTSS_ALPHAOP]) {
        case D3DTOP_DISABLE:
            break;
        case D3DTOP_SELECTARG1:
            a = arg(t[D3DTSS_ALPHAARG1], s);
            break;
        case D3DTOP_SELECTARG2:
            a = arg(t[D3DTSS_ALPHAARG2], s);
            break;
        case D3DTOP_MODULATE:
        case D3DTOP_MODULATE2X:
        case D3DTOP_MODULATE4X:
            // A product is 0 as soon as one factor is, and doubling or quadrupling leaves it 0.
            // For texture times diffuse, a diffuse alpha of 0 settles it whatever the texture
            // holds.
            a = arg(t[D3DTSS_ALPHAARG1], s) == kZero || arg(t[D3DTSS_ALPHAARG2], s) == kZero ? kZero : kAny;
            break;
        // Additions, blends and the like can lift 0 to something else, so the result is unknown.
        default:
            a = kAny;
            break;
        }
        (t[D3DTSS_RESULTARG] == D3DTA_TEMP ? tmp : cur) = a;
    }
    // The current register is what the last stage hands on; a 0 left in the temporary one proves
    // nothing about the result.
    return cur == kZero;
}

// Closes the gaps in place from index `first` to the end, keeping the order of what stays. If the
// first of two triangles is clear, the second moves down three places and the list shrinks from 6
// to 3. The vertices stay, as other indices count past them. The draw must be a triangle list in a
// format with a diffuse colour, which ZeroAlphaDrawsNothing has checked.
void D3D9Device::DropClearTriangles(size_t first)
{
    // In memory the colour lies as blue, green, red, alpha, so the alpha is the fourth byte.
    const BYTE* alpha = m_batchVertices.data() + m_batchLayout.diffuseOffset + 3;  // A of A8R8G8B8
    const size_t stride = m_batchStride;
    uint32_t* idx = m_batchIndices.data();
    size_t out = first;
    for (size_t i = first; i + 2 < m_batchIndices.size(); i += 3) {
        // All three corners must be 0: interpolation between them then gives 0 everywhere, while a
        // single visible corner fades across the whole triangle.
        if (!alpha[idx[i] * stride] && !alpha[idx[i + 1] * stride] && !alpha[idx[i + 2] * stride]) {
            ++stats.clearTriangles;
            continue;
        }
        idx[out++] = idx[i];
        idx[out++] = idx[i + 1];
        idx[out++] = idx[i + 2];
    }
    m_batchIndices.resize(out);
}

// Direct3D ends the chain at the first disabled stage, whatever follows: modulate, disable, add
// counts as 1. An operation of 0 or beyond LERP ends it as well. ProgramKey stops by the same
// test, and the two must stay in step, or a batch would carry textures for stages its program does
// not have.
int D3D9Device::UsedStages() const
{
    int s = 0;
    while (s < 8 && m_tss[s][D3DTSS_COLOROP] != D3DTOP_DISABLE && m_tss[s][D3DTSS_COLOROP] != 0 &&
           m_tss[s][D3DTSS_COLOROP] <= D3DTOP_LERP)
        ++s;
    return s;
}

// The low 16 bits of the state are the set number; the upper ones are flags for generated
// coordinates. The cap at 8, one past the last of Direct3D's eight sets, keeps a wild number from
// spilling into the neighbouring field.
uint64_t D3D9Device::DrawState(int stages) const
{
    uint64_t state = 0;
    for (int s = 0; s < d3d9state::kStages && s < stages; ++s) {
        const DWORD set = std::min<DWORD>(m_tss[s][D3DTSS_TEXCOORDINDEX] & 0xFFFF, 8);
        state |= uint64_t{set} << d3d9state::kCoordShift[s];
    }
    return state;
}

// One bit for each stage at which the batch holds more than one array, so that the program has to
// choose per draw. If only stage 1 does, the mask is 2.
uint32_t D3D9Device::SlotStages() const
{
    uint32_t mask = 0;
    for (int s = 0; s < d3d9state::kStages; ++s)
        if (m_batchStage[s].slots > 1)
            mask |= 1u << s;
    return mask;
}

// Compares every array of a picking stage with the first one found there. Empty slots are skipped,
// since the two halves of a stage leave gaps between them.
bool D3D9Device::PicksArraysOfSizes(uint32_t picking) const
{
    for (int s = 0; s < d3d9state::kStages; ++s) {
        if (!(picking & (1u << s)))
            continue;
        const BatchStage& bs = m_batchStage[s];
        const D3D9TextureArray* first = nullptr;
        for (const D3D9TextureArray* a : bs.array) {
            if (!a)
                continue;
            if (!first)
                first = a;
            else if (a->kind.width != first->kind.width || a->kind.height != first->kind.height)
                return true;
        }
    }
    return false;
}

// Gives the factors in src and dst even when blending is off, and returns the kind: one of the
// known ones, kBlendOff, or kBlendKinds for any other pair. Callers use that last value as a sign
// and must not shift by it or store it as a kind.
uint32_t D3D9Device::DrawBlend(DWORD& src, DWORD& dst) const
{
    src = m_rs[D3DRS_SRCBLEND];
    dst = m_rs[D3DRS_DESTBLEND];
    // The BOTH factors set the two sides at once, so the destination state is ignored here.
    if (src == D3DBLEND_BOTHSRCALPHA) {
        src = D3DBLEND_SRCALPHA;
        dst = D3DBLEND_INVSRCALPHA;
    } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
        src = D3DBLEND_INVSRCALPHA;
        dst = D3DBLEND_SRCALPHA;
    }
    if (!m_rs[D3DRS_ALPHABLENDENABLE])
        return d3d9state::kBlendOff;
    // The factors of each kind, in its order.
    static constexpr DWORD kFactors[][2] = {{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                                            {0, 0},
                                            {D3DBLEND_ONE, D3DBLEND_ONE},
                                            {D3DBLEND_SRCALPHA, D3DBLEND_ONE}};
    // The row number is the kind, so the table has to follow the order of the kBlend constants.
    // Source alpha with ONE matches the last row and gives 3. The row of zeros only fills
    // kBlendOff's place and is passed over, as it holds no real factors.
    for (uint32_t kind = 0; kind < d3d9state::kBlendKinds; ++kind)
        if (kind != d3d9state::kBlendOff && src == kFactors[kind][0] && dst == kFactors[kind][1])
            return kind;
    return d3d9state::kBlendKinds;
}

// Whether draws of different kinds can share one blend function. The value 8 in the write mask is
// the alpha channel: if the target keeps alpha and the draw writes it, the answer is no, while a
// target without alpha does not mind.
bool D3D9Device::BlendsMix() const
{
    const bool alphaWritten =
        (m_rs[D3DRS_COLORWRITEENABLE] & 8) && m_renderTarget && D3D9FormatHasAlpha(m_renderTarget->format);
    return m_rs[D3DRS_BLENDOP] == D3DBLENDOP_ADD && !m_rs[D3DRS_SEPARATEALPHABLENDENABLE] && !alphaWritten;
}

// Changes the vertices' layout but neither their number nor their order, so the indices, the
// states and the recorded draws stay valid. Format, layout and stride change together; the rest of
// the code relies on the three agreeing.
void D3D9Device::RelayBatch(DWORD fvf)
{
    // Laid out again into storage kept for it, which then keeps the old
    // vertices' storage for the next time: neither is made anew.
    const FvfLayout to = D3D9DescribeFvf(fvf);
    m_relaidVertices.resize(static_cast<size_t>(m_batchVertexCount) * to.size);
    D3D9ConvertVertices(m_batchVertices.data(), m_batchVertexCount, m_batchStride, m_batchLayout, to,
                        m_relaidVertices.data());
    m_batchVertices.swap(m_relaidVertices);
    m_batchFvf = fvf;
    m_batchLayout = to;
    m_batchStride = to.size;
}

// Completes the state with the layer and slot of each stage's texture. With join false the batch
// is not touched, and false comes back if a texture finds no slot; the state is then only partly
// filled and must be thrown away. With join true new textures are entered as well.
bool D3D9Device::JoinStages(uint64_t& state, int stages, bool join)
{
    for (int s = 0; s < d3d9state::kStages && s < stages; ++s) {
        auto* t = static_cast<D3D9Texture*>(m_textures[s]);
        const D3D9TextureBinding b = t ? t->Binding() : D3D9TextureBinding{};
        // No texture, or one without an OpenGL name, takes no slot and is marked in the state
        // instead.
        if (!b.name) {
            state |= d3d9state::kNoTexture[s];
            continue;
        }
        // The texture's slot: one the stage has, or a new one where every
        // texture of the stage is a layer of an array and a slot of the
        // layout is free for its kind.
        BatchStage& bs = m_batchStage[s];
        int slot = 0, half = -1;  // half: of a new slot, the kind's (0: the first)
        // Looks through the whole layout rather than the first few slots, because a second kind
        // begins at kHalfSlots and can leave empty slots before it.
        while (slot < d3d9state::kSlots && (bs.name[slot] == 0 || bs.name[slot] != b.name))
            ++slot;
        if (slot == d3d9state::kSlots) {
            half = 0;
            // The first texture of a stage always fits, whether it is a layer of an array or a
            // texture of its own.
            if (bs.slots == 0) {
                slot = 0;
            } else {
                // Picking per draw works between arrays only. A texture outside an array therefore
                // has its stage to itself for the whole batch, and so does one that came first.
                if (bs.slots >= m_stageSlots || !b.array || !bs.array[0])
                    return false;
                const uint64_t kind = D3D9SampleKind(b.array->kind);
                half = kind == D3D9SampleKind(bs.array[0]->kind) ? 0 : 1;
                // A single kind may spread over all slots. A second kind starts at kHalfSlots,
                // provided the first has not grown beyond its half, and from then on each is held
                // to its half. If a half were 4 slots, 3 arrays of one kind and a newcomer of
                // another would put the newcomer in slot 4; with 5 of the first kind it would be
                // refused. A third kind never fits.
                if (half == 0)
                    slot = bs.count[0] < (bs.count[1] ? kHalfSlots : d3d9state::kSlots) ? bs.count[0] : -1;
                else if (!bs.count[1])
                    slot = bs.count[0] <= kHalfSlots ? kHalfSlots : -1;
                else
                    slot = kind == D3D9SampleKind(bs.array[kHalfSlots]->kind) && bs.count[1] < kHalfSlots
                               ? kHalfSlots + bs.count[1]
                               : -1;
                if (slot < 0)
                    return false;
            }
        }
        // Written for known and new textures alike: even when the slot is shared, the layer is the
        // draw's own.
        state |= uint64_t{b.layer & d3d9state::kLayerMask} << d3d9state::kLayerShift[s];
        state |= uint64_t(slot) << d3d9state::kSlotShift[s];
        if (join) {
            // A texture outside an array has no array entry to ask later, so its kind is noted
            // here for RasteriserStateKey.
            if (slot == 0 && half >= 0 && !b.array)
                bs.kind = D3D9SampleKind(t->ArrayKind());
            // half was set only if the texture had no slot yet, so a texture met again is not
            // counted twice.
            if (half >= 0) {
                bs.name[slot] = b.name;
                bs.array[slot] = b.array;
                ++bs.count[half];
                ++bs.slots;
            }
            // Renewed at each draw; it ties the texture to this batch until the serial moves on.
            t->batchMark = m_batchSerial;
        }
    }
    return true;
}

// An empty slot answers with the last array of its half, so that every unit the program can name
// holds a usable array. With two arrays in the first half, its remaining slots give the second
// one. Without a second kind, the upper slots fall back on the first kind's last array.
GLuint D3D9Device::BatchStage::UnitTexture(int slot) const
{
    if (name[slot])
        return name[slot];
    if (count[1] && slot >= kHalfSlots)
        return name[kHalfSlots + count[1] - 1];
    return count[0] ? name[count[0] - 1] : 0;
}

// Puts the two kinds of a stage into a fixed order. Otherwise the same two kinds, met in a
// different order, would look like two different rasteriser states. It has to run before the
// states are streamed, because the slots stored in them move too.
void D3D9Device::OrderKinds()
{
    for (int s = 0; s < d3d9state::kStages; ++s) {
        BatchStage& bs = m_batchStage[s];
        if (!bs.count[1] || D3D9SampleKind(bs.array[0]->kind) < D3D9SampleKind(bs.array[kHalfSlots]->kind))
            continue;
        for (int i = 0; i < kHalfSlots; ++i) {
            std::swap(bs.name[i], bs.name[kHalfSlots + i]);
            std::swap(bs.array[i], bs.array[kHalfSlots + i]);
        }
        std::swap(bs.count[0], bs.count[1]);
        const int shift = d3d9state::kSlotShift[s];
        // Flipping this one bit field moves a slot to the same place in the other half. If a half
        // were 4 slots, slot 1 would become 5 and slot 5 would become 1.
        const uint64_t half = uint64_t{kHalfSlots} << shift;
        // A vertex without a texture at this stage has no slot, so its state is left as it is.
        for (uint64_t& state : m_batchStates)
            if (!(state & d3d9state::kNoTexture[s]))
                state ^= half;
    }
}

// Ends the pending batch by drawing it or by storing it for the span, depending on the depth pass
// setting. Its lists and fields keep their contents, since the drawing reads them after
// m_batchActive has gone false.
void D3D9Device::CloseBatch()
{
    m_batchActive = false;
    m_fuseCandidate.valid = false;
    ++stats.batchBreaks[m_breakCause];
    // The cause is used up once counted. A batch ended later without a stated cause is then
    // counted as "other" and not under this one again.
    m_breakCause = kD3D9BreakOther;
    // Happens when all the batch's triangles were dropped as clear.
    if (m_batchIndices.empty())
        return;
    OrderKinds();
    const auto passes = static_cast<D3D9DepthPasses>(g_d3d9DepthPasses.load(std::memory_order_relaxed));
    // The setting can change between batches, so a span stored earlier may still be waiting. It
    // holds older draws and has to go first.
    if (passes == D3D9DepthPasses::Painter) {
        DrawSpan();
        DrawBatch();
    } else {
        StoreBatch(passes);
    }
}

// After this nothing recorded is still waiting. CloseBatch alone is not enough, as it may only
// have added the batch to the span.
void D3D9Device::FlushBatch()
{
    if (m_batchActive)
        CloseBatch();
    DrawSpan();
    // Textures let go of while the batch or the span drew from them go now.
    if (!m_afterBatch.empty() && m_spanCount == 0) {
        // The list is taken over before the deletions, so that the loop does not walk m_afterBatch
        // itself should a deletion touch it.
        std::vector<D3D9Texture*> gone;
        gone.swap(m_afterBatch);
        for (D3D9Texture* t : gone)
            delete t;
    }
}

// The lists are lent as pointers, so they must not grow until the draw has been made.
void D3D9Device::DrawBatch()
{
    DrawBatchFrom({m_batchVertices.data(), m_batchVertices.size(), m_batchIndices.data(), m_batchIndices.size(),
                   m_batchStates.data(), m_batchStates.size()});
}

// Draws the given lists with the format, mode, textures and blending of the m_batch fields, which
// must describe those lists. State goes onto OpenGL first, because the program chosen there is
// part of what is counted and checked next.
void D3D9Device::DrawBatchFrom(const BatchLists& lists)
{
    BeforeDrawing();
    ApplyState();
    // Without a linked program the draw is dropped quietly; the link error was printed when the
    // program was made.
    if (!m_currentProgram || !m_currentProgram->program)
        return;
    // Only after ApplyState, since the key includes the current program.
    NoteRasteriserState();
    if (g_d3d9CountSpritePixels.load(std::memory_order_relaxed) && m_batchMode == Mode::Triangles &&
        m_batchLayout.pretransformed) {
        // Each triangle's area (window pixels), as the rasteriser shades it
        // but for clipping.
        double pixels = 0;
        for (size_t i = 0; i + 2 < lists.indexCount; i += 3)
            pixels += TriangleArea(lists.vertices, m_batchStride, lists.indices, i);
        stats.spritePixels += static_cast<uint64_t>(pixels);
        // The programs that shade a pixel at a higher cost: those picking
        // an array per draw (apart, those picking among arrays of different
        // sizes) and those handing the blender its factors.
        const uint32_t picking = SlotStages() & ((1u << m_currentProgram->stages) - 1);
        // Stages the program does not run were masked out above: with one stage the mask is (1 <<
        // 1) - 1 = 1, so only stage 0 can count.
        if (picking)
            stats.spritePixelsPickingArrays += static_cast<uint64_t>(pixels);
        if (PicksArraysOfSizes(picking))
            stats.spritePixelsPickingSizes += static_cast<uint64_t>(pixels);
        if (BatchBlendsPerDraw())
            stats.spritePixelsBlendFactors += static_cast<uint64_t>(pixels);
    }

    const size_t vbytes = lists.vertexBytes;
    const size_t ibytes = lists.indexCount * sizeof(uint32_t);
    // 0 also serves as the sign further down that the batch has one state and needs no state
    // stream.
    const size_t sbytes = m_batchMixed ? lists.stateCount * sizeof(uint64_t) : 0;
    const GLsizei count = static_cast<GLsizei>(lists.indexCount);
    GLenum mode = m_batchMode == Mode::Points ? GL_POINTS : m_batchMode == Mode::Lines ? GL_LINES : GL_TRIANGLES;
    stats.largestVertexWrite = std::max<uint64_t>({stats.largestVertexWrite, vbytes, sbytes});
    stats.largestIndexWrite = std::max<uint64_t>(stats.largestIndexWrite, ibytes);
    if (vbytes > kBatchVertexBytes || ibytes > kBatchIndexBytes) {
        // A single draw too large for the rings goes through buffers of its
        // own, made and dropped here (its draws share one state).
        GLuint own[2] = {};
        glGenBuffers(2, own);
        glBindBuffer(GL_ARRAY_BUFFER, own[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vbytes), lists.vertices, GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, own[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ibytes), lists.indices, GL_STREAM_DRAW);
        // The pointers start at 0 of the buffer just bound, with no state stream, so this path
        // relies on m_batchState for all vertices.
        BindAttributes(0, SIZE_MAX);
        const auto drawStart = std::chrono::steady_clock::now();
        const uint64_t cpuStart = D3D9ThreadCpuMicros();
        glDrawElements(mode, count, GL_UNSIGNED_INT, nullptr);
        CountDrawTime(drawStart, cpuStart);
        // The rings are bound again before the deletion, which would otherwise reset the binding
        // points to 0. The path below does not bind the index ring itself.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexRing.Name());
        glBindBuffer(GL_ARRAY_BUFFER, m_vertexRing.Name());
        glDeleteBuffers(2, own);
        // The attribute pointers still refer to the buffer that has just gone. This value matches
        // no format, so the next draw from the ring sets them up afresh.
        m_boundFvf = ~0u;
        // The first depth pass is counted apart, so that glDrawCalls holds the draws that put out
        // colour.
        ++(m_depthPass == 1 ? stats.coverDraws : stats.glDrawCalls);
        return;
    }
    // Vertices at a stride-aligned place of the vertex ring, so that one
    // attribute set-up serves every batch of the same format (the ring's
    // store never changes).
    const uint64_t waits = m_vertexRing.Waits() + m_indexRing.Waits();
    // Both counters are read before the writes, so that the differences added below are the waits
    // of this batch alone.
    const uint64_t waitMicros = m_vertexRing.WaitMicros() + m_indexRing.WaitMicros();
    const size_t voff = m_vertexRing.Write(lists.vertices, vbytes, m_batchStride);
    const size_t ioff = m_indexRing.Write(lists.indices, ibytes, sizeof(uint32_t));
    const void* indexAt = reinterpret_cast<const void*>(static_cast<uintptr_t>(ioff));
    if (sbytes) {
        // A batch of mixed draw states reads each vertex's state beside
        // its vertex: both streams start where they were written.
        const size_t soff = m_vertexRing.Write(lists.states, sbytes, sizeof(uint64_t));
        // A base vertex would shift all attributes by the same number of vertices, but the two
        // streams begin at unrelated places in the ring. So the pointers are set to the exact
        // offsets, and the draw goes without a base vertex. The set-up fits this batch only and is
        // forgotten right after.
        glBindBuffer(GL_ARRAY_BUFFER, m_vertexRing.Name());
        BindAttributes(voff, soff);
        m_boundFvf = ~0u;
    }
    stats.streamedVertexBytes += vbytes + sbytes;
    stats.streamedIndexBytes += ibytes;
    stats.ringWaits += m_vertexRing.Waits() + m_indexRing.Waits() - waits;
    stats.ringWaitMicros += m_vertexRing.WaitMicros() + m_indexRing.WaitMicros() - waitMicros;
    const auto drawStart = std::chrono::steady_clock::now();
    const uint64_t cpuStart = D3D9ThreadCpuMicros();
    if (sbytes) {
        glDrawElements(mode, count, GL_UNSIGNED_INT, indexAt);
    } else {
        // The stride is compared as well, since the same format can arrive with different padding.
        if (m_boundFvf != m_batchFvf || m_boundStride != m_batchStride) {
            glBindBuffer(GL_ARRAY_BUFFER, m_vertexRing.Name());
            BindAttributes(0, SIZE_MAX);
            m_boundFvf = m_batchFvf;
            m_boundStride = m_batchStride;
        }
        // The division leaves no remainder because the write was aligned to the stride: an offset
        // of 2800 with a stride of 28 makes base vertex 100.
        glDrawElementsBaseVertex(mode, count, GL_UNSIGNED_INT, indexAt, static_cast<GLint>(voff / m_batchStride));
    }
    CountDrawTime(drawStart, cpuStart);
    ++(m_depthPass == 1 ? stats.coverDraws : stats.glDrawCalls);
}

// Adds up wall-clock and thread CPU time of the draw call itself. The wall time is read first, so
// that asking for the CPU time does not count towards it.
void D3D9Device::CountDrawTime(std::chrono::steady_clock::time_point start, uint64_t cpuStart)
{
    const uint64_t micros = D3D9MicrosSince(start);
    stats.glDrawCpuMicros += D3D9ThreadCpuMicros() - cpuStart;
    stats.glDrawMicros += micros;
    stats.glDrawLongestMicros = std::max(stats.glDrawLongestMicros, micros);
}

// Describes one vertex to OpenGL from byte offset `base` of the buffer bound to GL_ARRAY_BUFFER,
// which must be bound before the call because each pointer remembers it. `states` is the offset of
// the state stream, or SIZE_MAX for none. The locations are fixed: 0 position, 1 weights, 2
// normal, 3 diffuse, 4 specular, and the coordinate sets from 5 on.
void D3D9Device::BindAttributes(size_t base, size_t states)
{
    const FvfLayout& l = m_batchLayout;
    const GLsizei st = static_cast<GLsizei>(m_batchStride);
    auto ptr = [base](int off) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(base + off)); };
    // All are switched off first, so that an attribute of the previous format cannot go on reading
    // past the data of this one.
    for (GLuint i = 0; i <= d3d9state::kStateAttribute; ++i)
        glDisableVertexAttribArray(i);
    if (states != SIZE_MAX) {
        glEnableVertexAttribArray(d3d9state::kStateAttribute);
        // The 64-bit state goes in as two 32-bit integers. The integer form of the call matters:
        // as floats the packed bit fields would not survive.
        glVertexAttribIPointer(d3d9state::kStateAttribute, 2, GL_UNSIGNED_INT, sizeof(uint64_t),
                               reinterpret_cast<const void*>(static_cast<uintptr_t>(states)));
    }
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, l.positionSize, GL_FLOAT, GL_FALSE, st, ptr(0));
    if (l.weights > 0) {
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, l.weights, GL_FLOAT, GL_FALSE, st, ptr(l.weightsOffset));
    }
    if (l.normalOffset >= 0) {
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, st, ptr(l.normalOffset));
    }
    if (l.diffuseOffset >= 0) {
        glEnableVertexAttribArray(3);
        // GL_BGRA matches the byte order of a Direct3D colour and needs normalised bytes, so that
        // 255 arrives as 1.0.
        glVertexAttribPointer(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, st, ptr(l.diffuseOffset));
    }
    if (l.specularOffset >= 0) {
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, st, ptr(l.specularOffset));
    }
    for (int i = 0; i < l.texCount; ++i) {
        glEnableVertexAttribArray(static_cast<GLuint>(5 + i));
        glVertexAttribPointer(static_cast<GLuint>(5 + i), l.texSize[i], GL_FLOAT, GL_FALSE, st, ptr(l.texOffset[i]));
    }
}

// ---------------------------------------------------------------------------
// State onto OpenGL

void D3D9Device::ApplyState()
{
    ProcessDeferredDeletes();
    // Blending and the program follow the batch's draws, which may differ
    // from the states recorded since.
    if (BatchBlendKey() != m_appliedBlend)
        m_dirty |= DirtyFixed;
    // A small number instead of the full key, cheap enough to compare for every batch. The key is
    // built only if this number, the vertex format or a recorded state has changed.
    const uint32_t programBits = BatchProgramBits();
    if (programBits != m_appliedProgramBits || m_batchFvf != m_appliedFvf)
        m_dirty |= DirtyProgram;
    // The target comes first because ApplyTarget marks the fixed state dirty, and the program
    // comes before its uniforms because glUniform acts on the program in use.
    if (m_dirty & DirtyTarget)
        ApplyTarget();
    if (m_dirty & DirtyFixed)
        ApplyFixedState();
    if (m_dirty & DirtyProgram) {
        D3D9Program* prog = ProgramForState();
        m_currentProgram = prog;
        glUseProgram(m_currentProgram ? m_currentProgram->program : 0);
        // Cleared only after the program is in use, as MakeProgram sets this flag itself whenever
        // it has to make one.
        m_dirty &= ~static_cast<uint32_t>(DirtyProgram);
        m_appliedProgramBits = programBits;
        m_appliedFvf = m_batchFvf;
    }
    if (m_currentProgram) {
        ApplyUniforms(*m_currentProgram);
        ApplyTextures(*m_currentProgram);
    }
}

// One bit per stage whose texture is sampled as a layer of an array. The first stages answer from
// the batch, where slot 0 suffices because arrays and single textures never share a stage; the
// others answer from what is bound.
uint32_t D3D9Device::ArrayStages() const
{
    uint32_t mask = 0;
    for (int s = 0; s < 8; ++s) {
        const bool array = s < d3d9state::kStages
                               ? m_batchStage[s].array[0] != nullptr
                               : m_textures[s] && static_cast<const D3D9Texture*>(m_textures[s])->InArrayClass();
        if (array)
            mask |= 1u << s;
    }
    return mask;
}

// Packs what the batch adds to the program choice: bit 0 mixed states, bits 1 to 8 the coordinate
// sets at 4 bits a stage, 9 to 16 the array stages, 17 unblended draws among blended ones, 18
// factors per draw, 19 on the picking stages, 21 fused pairs. A batch of one state with set 1 and
// an array at stage 0 gives 2 + 512 = 514. A new field must keep clear of these ranges.
uint32_t D3D9Device::BatchProgramBits() const
{
    // Per-vertex reading, the coordinate sets of a batch of one state, and
    // which stages sample arrays.
    uint32_t bits = m_batchMixed ? 1u : 0u;
    if (BatchBlendsPerDraw())
        bits |= 1u << 18;
    else if (m_batchMixed && (m_batchBlendKinds & ~(1u << d3d9state::kBlendOff)))
        bits |= 1u << 17;
    // A mixed batch carries its coordinate sets in the vertices, so they are left out here and
    // cannot cause a needless program change.
    if (!m_batchMixed)
        for (int s = 0; s < d3d9state::kStages; ++s)
            bits |= static_cast<uint32_t>((m_batchState >> d3d9state::kCoordShift[s]) & d3d9state::kCoordMask) << (1 + 4 * s);
    if (m_batchFused)
        bits |= 1u << 21;
    return bits | ArrayStages() << 9 | SlotStages() << 19;
}

void D3D9Device::ApplyTarget()
{
    NoteTargetWrite(m_renderTarget);
    // A span's draws test against the depth steps of its own renderbuffer.
    GLuint fbo = m_depthPass && m_renderTarget
                     ? FramebufferForNames(m_renderTarget->GlName(),
                                           SpanDepth(m_renderTarget->width, m_renderTarget->height), false)
                     : FramebufferFor(m_renderTarget, m_depthStencil);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    // After the framebuffer has been looked up, since making a new one sets this flag again.
    m_dirty &= ~static_cast<uint32_t>(DirtyTarget);
    // Depth and stencil tests depend on whether there is a depth surface and on the depth pass, so
    // they are set anew with the target.
    m_dirty |= DirtyFixed;
}

// Sets every piece of fixed state each time, so nothing depends on what an earlier batch left
// behind. The blend factors come from the batch, the rest from the live states.
void D3D9Device::ApplyFixedState()
{
    m_dirty &= ~static_cast<uint32_t>(DirtyFixed);
    const D3DVIEWPORT9& vp = m_viewport;
    glViewport(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y), static_cast<GLsizei>(vp.Width),
               static_cast<GLsizei>(vp.Height));
    // The viewport clips; the scissor rectangle clips further when enabled.
    LONG x0 = static_cast<LONG>(vp.X), y0 = static_cast<LONG>(vp.Y);
    LONG x1 = x0 + static_cast<LONG>(vp.Width), y1 = y0 + static_cast<LONG>(vp.Height);
    if (m_rs[D3DRS_SCISSORTESTENABLE]) {
        x0 = std::max(x0, m_scissor.left);
        y0 = std::max(y0, m_scissor.top);
        x1 = std::min(x1, m_scissor.right);
        y1 = std::min(y1, m_scissor.bottom);
    }
    glEnable(GL_SCISSOR_TEST);
    // An empty overlap must not become a negative size, which OpenGL refuses. With a viewport up
    // to x = 800 and a scissor rectangle starting at 900, x1 - x0 is -100 and the width becomes 0,
    // which draws nothing.
    glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));

    if (m_depthPass) {
        // The first pass keeps the nearest covering texel's step; the
        // second draws only in front of it.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        // Only the first pass writes depth. The second must leave the steps as they are, or its
        // own draws would hide one another.
        glDepthMask(m_depthPass == 1 ? GL_TRUE : GL_FALSE);
    } else if (m_rs[D3DRS_ZENABLE] && m_depthStencil) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GlCompare(m_rs[D3DRS_ZFUNC]));
        glDepthMask(m_rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
    }
    if (m_rs[D3DRS_STENCILENABLE] && m_depthStencil) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GlCompare(m_rs[D3DRS_STENCILFUNC]), static_cast<GLint>(m_rs[D3DRS_STENCILREF]),
                      m_rs[D3DRS_STENCILMASK]);
        glStencilOp(GlStencilOp(m_rs[D3DRS_STENCILFAIL]), GlStencilOp(m_rs[D3DRS_STENCILZFAIL]),
                    GlStencilOp(m_rs[D3DRS_STENCILPASS]));
        glStencilMask(m_rs[D3DRS_STENCILWRITEMASK]);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    // Remembered so that ApplyState can tell when the next batch blends differently, even if no
    // render state was set in between.
    m_appliedBlend = BatchBlendKey();
    // Blending is on as soon as one draw of the batch blends. Unblended draws beside it depend on
    // the program, through opaqueMarks or blendFactors in its key, to come out opaque.
    if (m_batchBlendKinds & ~(1u << d3d9state::kBlendOff)) {
        glEnable(GL_BLEND);
        // Alpha uses the colour's factors and operation unless separate ones are switched on.
        DWORD srcA = m_batchSrcBlend, dstA = m_batchDestBlend, opA = m_rs[D3DRS_BLENDOP];
        if (m_rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
            srcA = m_rs[D3DRS_SRCBLENDALPHA];
            dstA = m_rs[D3DRS_DESTBLENDALPHA];
            opA = m_rs[D3DRS_BLENDOPALPHA];
        }
        // The shader's second output supplies the factors: source * colour1 + target * (1 -
        // alpha1). To act as ONE and ONE it must give colour 1 with alpha 0, and to act as no
        // blending, colour 1 with alpha 1.
        if (BatchBlendsPerDraw())
            glBlendFunc(GL_SRC1_COLOR, GL_ONE_MINUS_SRC1_ALPHA);
        else
            glBlendFuncSeparate(GlBlend(m_batchSrcBlend), GlBlend(m_batchDestBlend), GlBlend(srcA), GlBlend(dstA));
        glBlendEquationSeparate(GlBlendOp(m_rs[D3DRS_BLENDOP]), GlBlendOp(opA));
        float bf[4];
        ColorArgb(bf, m_rs[D3DRS_BLENDFACTOR]);
        glBlendColor(bf[0], bf[1], bf[2], bf[3]);
    } else {
        glDisable(GL_BLEND);
    }
    // Direct3D's clockwise (y down) is OpenGL's counter-clockwise here,
    // since our targets keep the top row first.
    switch (m_rs[D3DRS_CULLMODE]) {
    // The state names the faces to remove. Counter-clockwise ones go, so clockwise is the front,
    // and the back is culled.
    case D3DCULL_CCW:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        break;
    case D3DCULL_CW:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_FRONT);
        break;
    default:
        glDisable(GL_CULL_FACE);
        break;
    }
    DWORD cw = m_rs[D3DRS_COLORWRITEENABLE];
    // Bits 1, 2, 4 and 8 are red, green, blue and alpha: a mask of 7 writes the colours and leaves
    // the target's alpha alone.
    glColorMask(cw & 1 ? GL_TRUE : GL_FALSE, cw & 2 ? GL_TRUE : GL_FALSE, cw & 4 ? GL_TRUE : GL_FALSE,
                cw & 8 ? GL_TRUE : GL_FALSE);
    DWORD fill = m_rs[D3DRS_FILLMODE];
    glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
}

// Collects everything the generated shader code depends on. Layout, coordinate sets, arrays and
// blending come from the batch; lighting, alpha test and stage operations come from the live
// states. Values that only feed uniforms, such as light colours or the alpha reference, stay out,
// as they do not change the code.
void D3D9Device::ProgramKey(std::string& key) const
{
    D3D9FixedFunctionKey k;
    k.layout = m_batchLayout;
    const bool transformed = !k.layout.pretransformed;
    k.lighting = transformed && m_rs[D3DRS_LIGHTING] != 0;
    k.specularEnable = m_rs[D3DRS_SPECULARENABLE] != 0;
    k.localViewer = m_rs[D3DRS_LOCALVIEWER] != 0;
    k.normalizeNormals = m_rs[D3DRS_NORMALIZENORMALS] != 0;
    k.colorVertex = m_rs[D3DRS_COLORVERTEX] != 0;
    k.diffuseSource = m_rs[D3DRS_DIFFUSEMATERIALSOURCE];
    k.ambientSource = m_rs[D3DRS_AMBIENTMATERIALSOURCE];
    k.specularSource = m_rs[D3DRS_SPECULARMATERIALSOURCE];
    k.emissiveSource = m_rs[D3DRS_EMISSIVEMATERIALSOURCE];
    if (k.lighting) {
        // Counts the enabled directional lights up to the limit. ApplyUniforms fills its arrays by
        // the same test and the same limit, so the count fits the data.
        for (const auto& [index, slot] : m_lights)
            if (slot.enabled && slot.light.Type == D3DLIGHT_DIRECTIONAL && k.lights < kD3D9MaxLights)
                ++k.lights;
    }
    DWORD vb = m_rs[D3DRS_VERTEXBLEND];
    // Never more weights than the vertices carry. Three weights asked for with two in the format
    // gives min(3, 2) + 1 = 3 matrices, the last one having no weight of its own in the vertex.
    // Without blending the weights are taken out of the layout, so the program does not declare
    // them.
    if (transformed && vb >= D3DVBF_1WEIGHTS && vb <= D3DVBF_3WEIGHTS && k.layout.weights > 0)
        k.blendMatrices = static_cast<int>(std::min<DWORD>(vb, static_cast<DWORD>(k.layout.weights))) + 1;
    else
        k.layout.weights = 0;
    k.flat = m_rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    // A disabled alpha test is the same as one that always passes, so both share a program; values
    // outside the known functions are treated likewise.
    k.alphaFunc = m_rs[D3DRS_ALPHATESTENABLE] ? m_rs[D3DRS_ALPHAFUNC] : D3DCMP_ALWAYS;
    if (k.alphaFunc < D3DCMP_NEVER || k.alphaFunc > D3DCMP_ALWAYS)
        k.alphaFunc = D3DCMP_ALWAYS;
    for (int s = 0; s < 8; ++s) {
        if (m_tss[s][D3DTSS_COLOROP] == D3DTOP_DISABLE || m_tss[s][D3DTSS_COLOROP] > D3DTOP_LERP ||
            m_tss[s][D3DTSS_COLOROP] == 0)
            break;
        k.colorOp[s] = m_tss[s][D3DTSS_COLOROP];
        k.colorArg[s][0] = m_tss[s][D3DTSS_COLORARG1];
        k.colorArg[s][1] = m_tss[s][D3DTSS_COLORARG2];
        k.colorArg[s][2] = m_tss[s][D3DTSS_COLORARG0];
        k.alphaOp[s] = m_tss[s][D3DTSS_ALPHAOP];
        k.alphaArg[s][0] = m_tss[s][D3DTSS_ALPHAARG1];
        k.alphaArg[s][1] = m_tss[s][D3DTSS_ALPHAARG2];
        k.alphaArg[s][2] = m_tss[s][D3DTSS_ALPHAARG0];
        // Anything but the temporary register means the current one, so that odd values do not
        // make further keys.
        k.resultArg[s] = m_tss[s][D3DTSS_RESULTARG] == D3DTA_TEMP ? D3DTA_TEMP : D3DTA_CURRENT;
        // The per-vertex stages take their coordinate sets from the batch.
        k.texCoordIndex[s] = s < d3d9state::kStages
                                 ? static_cast<DWORD>((m_batchState >> d3d9state::kCoordShift[s]) & d3d9state::kCoordMask)
                                 : m_tss[s][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
        k.stages = s + 1;
    }
    // Textures may still be bound past the last stage in use. Their bits are cut off, as the
    // program never samples them.
    k.arrayStages = ArrayStages() & ((1u << k.stages) - 1);
    k.perVertex = m_batchMixed;
    k.blendFactors = BatchBlendsPerDraw();
    k.slotStages = SlotStages() & ((1u << k.stages) - 1);
    // Set for any mixed batch with one kind of blending, whether or not an unblended draw is in
    // it, so that both cases share one program.
    k.opaqueMarks = m_batchMixed && !k.blendFactors && (m_batchBlendKinds & ~(1u << d3d9state::kBlendOff));
    k.fusedPairs = m_batchFused;
    // The first depth pass needs a program of its own only if texels may fail to cover. A batch of
    // one state with blending off goes without it.
    k.coverPass = m_depthPass == 1 && (m_batchMixed || m_batchBlendKinds != 1u << d3d9state::kBlendOff);
    // What the program's code does not read stays out of its key, so that
    // states left by other draws (a model's lighting settings under
    // sprites, the first draw's coordinate sets in a batch whose vertices
    // carry their own) do not make a program of the same code again.
    if (!k.lighting) {
        // Nothing adds a specular colour the vertices do not carry.
        if (k.layout.specularOffset < 0)
            k.specularEnable = false;
        k.localViewer = true;
        k.normalizeNormals = false;
        k.colorVertex = true;
        k.diffuseSource = D3DMCS_COLOR1;
        k.ambientSource = k.emissiveSource = D3DMCS_MATERIAL;
        k.specularSource = D3DMCS_COLOR2;
    }
    if (k.perVertex)
        for (int s = 0; s < d3d9state::kStages; ++s)
            k.texCoordIndex[s] = 0;
    // The raw bytes of the struct are the key, so every field counts, read by the shader or not. A
    // new field that matters only sometimes has to be set to a fixed value above when it does not.
    key.assign(reinterpret_cast<const char*>(&k), sizeof(k));
}

// The pointer returned leads into m_programs and is kept as m_currentProgram while others are
// added. The map must therefore be one that does not move its elements on insertion.
D3D9Program* D3D9Device::ProgramForState()
{
    // The key is made in storage kept from batch to batch: a lookup
    // allocates nothing.
    ProgramKey(m_programKey);
    auto it = m_programs.find(m_programKey);
    if (it != m_programs.end())
        return &it->second;
    return MakeProgram(m_programKey);
}

// Makes the program of a key and enters it, also when the link failed: the entry then holds
// program 0, its draws are skipped, and the same shaders are not compiled again for every batch.
// It leaves its own program in use.
D3D9Program* D3D9Device::MakeProgram(const std::string& key)
{
    const auto start = std::chrono::steady_clock::now();
    D3D9FixedFunctionKey k;
    // The reverse of ProgramKey: the key's bytes are the struct itself.
    std::memcpy(static_cast<void*>(&k), key.data(), sizeof(k));
    D3D9ShaderSource src = D3D9GenerateShaders(k);
    D3D9Program prog;
    prog.program = D3D9LinkProgram(src.vertex, src.fragment);
    if (prog.program) {
        GLuint p = prog.program;
        glUseProgram(p);
        // Which units a sampler reads never changes for a program, so it is set once here. A
        // negative location is a stage the linker found unused.
        for (int s = 0; s < 8; ++s) {
            char name[8];
            std::snprintf(name, sizeof(name), "uS%d", s);
            GLint loc = glGetUniformLocation(p, name);
            if (loc < 0)
                continue;
            // A stage that picks its array per draw has an array of samplers, each slot with a
            // unit of its own; other stages simply read the unit of their own number.
            if (k.slotStages & (1u << s)) {
                GLint units[d3d9state::kSlots];
                for (int slot = 0; slot < d3d9state::kSlots; ++slot)
                    units[slot] = static_cast<GLint>(d3d9state::SlotUnit(s, slot));
                glUniform1iv(loc, d3d9state::kSlots, units);
            } else {
                glUniform1i(loc, s);
            }
        }
        prog.uVp = glGetUniformLocation(p, "uVp");
        prog.uLayer = glGetUniformLocation(p, "uLayer");
        prog.uDepthRange = glGetUniformLocation(p, "uDepthRange");
        prog.uWorld = glGetUniformLocation(p, "uWorld");
        prog.uView = glGetUniformLocation(p, "uView");
        prog.uProj = glGetUniformLocation(p, "uProj");
        prog.uAlphaRef = glGetUniformLocation(p, "uAlphaRef");
        prog.uTFactor = glGetUniformLocation(p, "uTFactor");
        prog.uStageConst = glGetUniformLocation(p, "uStageConst");
        prog.uAmbient = glGetUniformLocation(p, "uAmbient");
        prog.uMatDiffuse = glGetUniformLocation(p, "uMatDiffuse");
        prog.uMatAmbient = glGetUniformLocation(p, "uMatAmbient");
        prog.uMatSpecular = glGetUniformLocation(p, "uMatSpecular");
        prog.uMatEmissive = glGetUniformLocation(p, "uMatEmissive");
        prog.uMatPower = glGetUniformLocation(p, "uMatPower");
        prog.uLightDir = glGetUniformLocation(p, "uLightDir");
        prog.uLightDiffuse = glGetUniformLocation(p, "uLightDiffuse");
        prog.uLightSpecular = glGetUniformLocation(p, "uLightSpecular");
        prog.uLightAmbient = glGetUniformLocation(p, "uLightAmbient");
    }
    prog.stages = k.stages;
    // Numbers start at 1 in the order of making, which leaves 0 to mean no program in the printed
    // states.
    prog.number = static_cast<uint32_t>(m_programs.size() + 1);
    // The glUseProgram above replaced the program the device believed to be in use.
    m_dirty |= DirtyProgram;
    ++stats.programs;
    if (wordsWanted)
        newDrawStates.push_back("program " + std::to_string(prog.number) + ": " + D3D9DescribeKey(k));
    stats.programMicros += D3D9MicrosSince(start);
    return &m_programs.emplace(key, prog).first->second;
}

// Hashes what decides the rasteriser's code for a draw, so that a new value marks a draw state not
// met before. States without effect at the moment must not change the result, or the same code
// would count as new again and again.
uint64_t D3D9Device::RasteriserStateKey() const
{
    D3D9Fnv1a h;
    h.Number(m_currentProgram ? m_currentProgram->program : 0);
    // Blending as ApplyFixedState sets it, and the depth and stencil tests.
    const bool blending = (m_batchBlendKinds & ~(1u << d3d9state::kBlendOff)) != 0;
    const bool separateAlpha = blending && m_rs[D3DRS_SEPARATEALPHABLENDENABLE];
    const bool depthTest = !m_depthPass && m_rs[D3DRS_ZENABLE] && m_depthStencil;
    const bool stencil = m_rs[D3DRS_STENCILENABLE] && m_depthStencil;
    h.Number(uint64_t{blending} | uint64_t{separateAlpha} << 1 | uint64_t{depthTest} << 2 | uint64_t{stencil} << 3);
    // Factors handed over per draw all count as one state, since the blend function is the same
    // for every such batch.
    if (blending)
        h.Number(BatchBlendsPerDraw() ? ~0ull : BatchBlendKey() & ~uint64_t{0xFF});
    h.Number(static_cast<uint64_t>(m_depthPass));
    for (const D3D9StateRead& read : kD3D9RasteriserRenderStates) {
        bool counts = false;
        switch (read.counts) {
        case D3D9StateCounts::Always: counts = true; break;
        case D3D9StateCounts::Blending: counts = blending; break;
        case D3D9StateCounts::SeparateAlpha: counts = separateAlpha; break;
        case D3D9StateCounts::DepthTest: counts = depthTest; break;
        case D3D9StateCounts::Stencil: counts = stencil; break;
        // These are the switches already folded into the four bits above, so they are passed over.
        case D3D9StateCounts::Deciding: continue;
        }
        const DWORD v = m_rs[read.state];
        // A state that does not count still adds a 0, which keeps the sequence of numbers aligned.
        // On/off states are reduced to 0 or 1, so that 1 and 5 hash alike; the others keep only
        // the bits that matter.
        h.Number(!counts ? 0 : read.onOff ? uint64_t{v != 0} : uint64_t{v & read.bits});
    }
    h.Number(m_renderTarget ? static_cast<uint64_t>(m_renderTarget->format) : 0);
    h.Number(m_depthStencil || m_depthPass ? 1 : 0);
    // What each unit the program samples holds, and how.
    const int used = m_currentProgram ? std::max(1, m_currentProgram->stages) : 0;
    for (int s = 0; s < used && s < kD3D9Stages; ++s) {
        for (DWORD state : kD3D9RasteriserSamplerStates)
            h.Number(D3D9SampledState(state, m_samp[s][state]));
        if (s < d3d9state::kStages) {
            const BatchStage& bs = m_batchStage[s];
            // Bit 42 tells a layer of an array from a texture of its own of the same kind, because
            // the two are sampled through different targets. A stage without a texture adds 0.
            h.Number(!bs.slots ? 0 : bs.array[0] ? D3D9SampleKind(bs.array[0]->kind) | uint64_t{1} << 42 : bs.kind);
            // The units of a stage picking its array per draw hold arrays
            // of one kind or two, in halves.
            if (bs.slots > 1)
                h.Number(bs.count[1] && bs.array[kHalfSlots] ? D3D9SampleKind(bs.array[kHalfSlots]->kind) : 1);
        } else if (const auto* t = static_cast<const D3D9Texture*>(m_textures[s])) {
            h.Number(D3D9SampleKind(t->ArrayKind()) | (t->InArrayClass() ? uint64_t{1} << 42 : 0));
        } else {
            h.Number(0);
        }
    }
    return h.value;
}

// Most batches end at the first line, as their state has been seen before. It must follow
// ApplyState, because the key reads the program that was chosen there.
void D3D9Device::NoteRasteriserState()
{
    if (!m_rasteriserStates.insert(RasteriserStateKey()).second)
        return;
    // Kept as what makes it, for the states drawn ahead to derive from.
    if (!m_drawingAhead)
        KeepDrawState();
    ++stats.rasteriserStates;
    if (!wordsWanted)
        return;
    // In words, for the figures of benchmark programs.
    std::string words = "draw state: program " + std::to_string(m_currentProgram ? m_currentProgram->number : 0);
    const bool blending = (m_batchBlendKinds & ~(1u << d3d9state::kBlendOff)) != 0;
    words += !blending ? " blend off"
             : BatchBlendsPerDraw()
                 ? " blend per draw"
                 : " blend " + std::to_string(m_batchSrcBlend) + "/" + std::to_string(m_batchDestBlend) + " op" +
                       std::to_string(m_rs[D3DRS_BLENDOP]);
    words += " kinds " + std::to_string(m_batchBlendKinds);
    if (m_depthPass)
        words += " depth_pass" + std::to_string(m_depthPass);
    else if (m_rs[D3DRS_ZENABLE] && m_depthStencil)
        words += " depth" + std::to_string(m_rs[D3DRS_ZFUNC]) + (m_rs[D3DRS_ZWRITEENABLE] ? "w" : "");
    if (m_rs[D3DRS_STENCILENABLE] && m_depthStencil)
        words += " stencil";
    if ((m_rs[D3DRS_COLORWRITEENABLE] & 0xF) != 0xF)
        words += " colours" + std::to_string(m_rs[D3DRS_COLORWRITEENABLE] & 0xF);
    words += " target " + std::to_string(m_renderTarget ? static_cast<int>(m_renderTarget->format) : 0);
    const int used = m_currentProgram ? std::max(1, m_currentProgram->stages) : 0;
    char unit[160];
    for (int s = 0; s < used && s < d3d9state::kStages; ++s) {
        const BatchStage& bs = m_batchStage[s];
        const D3D9TextureArray* a = bs.array[0];
        const D3D9TextureArray* b = bs.slots > 1 && bs.count[1] ? bs.array[kHalfSlots] : nullptr;
        // The text for the second array is a temporary that lives until the call has returned,
        // which is long enough here but would not be if its c_str() were stored first. The size
        // given cuts off an over-long line.
        std::snprintf(unit, sizeof unit, " [%d: %s %ux%u/%u fmt%d%s filter%lu/%lu/%lu address%lu/%lu]", s,
                      !bs.slots ? "white" : a ? "array" : "own", a ? a->kind.width : 0u, a ? a->kind.height : 0u,
                      a ? a->kind.levels : 0u, a ? static_cast<int>(a->kind.format) : 0,
                      b ? (" + " + std::to_string(b->kind.width) + "x" + std::to_string(b->kind.height) + "/" +
                           std::to_string(b->kind.levels) + " fmt" + std::to_string(static_cast<int>(b->kind.format)))
                              .c_str()
                        : "",
                      static_cast<unsigned long>(m_samp[s][D3DSAMP_MAGFILTER]),
                      static_cast<unsigned long>(m_samp[s][D3DSAMP_MINFILTER]),
                      static_cast<unsigned long>(m_samp[s][D3DSAMP_MIPFILTER]),
                      static_cast<unsigned long>(m_samp[s][D3DSAMP_ADDRESSU]),
                      static_cast<unsigned long>(m_samp[s][D3DSAMP_ADDRESSV]));
        words += unit;
    }
    newDrawStates.push_back(std::move(words));
}

// Takes each program made so far and makes its siblings: same states, but the other ways a batch
// could use them. At most `most` are made in a call, and the number still missing is returned, so
// the caller can spread the work. With arrays at both of two stages and fusing possible, one
// program leads to 3 * 4 * 2 = 24 mixed variants.
size_t D3D9Device::MakeProgramsAhead(size_t most, size_t* madeNow)
{
    // The batch-made parts of each pre-transformed program's key, over all
    // the values a batch may give them.
    std::vector<std::string> missing;
    std::unordered_set<std::string> seen;
    for (const auto& [key, prog] : m_programs) {
        D3D9FixedFunctionKey base;
        std::memcpy(static_cast<void*>(&base), key.data(), sizeof(base));
        // Without a stage there is nothing for a batch to vary, and the covering programs of the
        // first depth pass are left to be made when needed.
        if (!base.layout.pretransformed || base.stages == 0 || base.coverPass)
            continue;
        const uint32_t arrays = base.arrayStages & ((1u << d3d9state::kStages) - 1);
        // Pairs fuse without the alpha test, the second draw's stage 0
        // reading another coordinate set.
        const bool fuses = m_fusePairs && base.alphaFunc == D3DCMP_ALWAYS && base.layout.texCount >= 2;
        for (int perVertex = 0; perVertex <= 1; ++perVertex)
            for (int marks = 0; marks <= (perVertex ? 2 : 0); ++marks)
                for (uint32_t slots = 0; slots <= (perVertex ? arrays : 0); ++slots) {
                    // The loop counts through all numbers up to `arrays`, not only its subsets:
                    // with arrays at stage 1 alone (binary 10), the value 1 names a stage without
                    // an array and is skipped.
                    if ((slots & ~arrays) != 0)
                        continue;
                    for (int fused = 0; fused <= (perVertex && fuses ? 1 : 0); ++fused) {
                        D3D9FixedFunctionKey k;
                        std::memcpy(static_cast<void*>(&k), key.data(), sizeof(k));
                        k.perVertex = perVertex != 0;
                        k.opaqueMarks = marks == 1;
                        k.blendFactors = marks == 2;
                        k.slotStages = slots;
                        k.fusedPairs = fused != 0;
                        if (k.perVertex) {
                            // The same clearing as in ProgramKey. Without it the key made here
                            // would never match the one a real batch asks for.
                            for (int st = 0; st < d3d9state::kStages; ++st)
                                k.texCoordIndex[st] = 0;
                        } else if (base.perVertex) {
                            continue;  // its own coordinate sets are not known
                        }
                        std::string sibling(reinterpret_cast<const char*>(&k), sizeof(k));
                        // Only collected for now: MakeProgram inserts into m_programs, which must
                        // not change while this loop walks it. `seen` catches siblings reached
                        // from two different programs.
                        if (!m_programs.count(sibling) && seen.insert(sibling).second)
                            missing.push_back(std::move(sibling));
                    }
                }
    }
    // Sorted so that the order of making does not depend on the order in which the map hands out
    // its entries.
    std::sort(missing.begin(), missing.end());
    size_t made = 0;
    for (; made < missing.size() && made < most; ++made)
        MakeProgram(missing[made]);
    // Each program made was put in use on the way; the device's own is brought back.
    if (made)
        glUseProgram(m_currentProgram ? m_currentProgram->program : 0);
    if (madeNow)
        *madeNow = made;
    return missing.size() - made;
}

// Returns 0 both when nothing is missing and when it could not run, that is without a device or on
// a thread other than the device's. `made` is set to 0 beforehand, so it is valid in each case.
size_t D3D9MakeProgramsAhead(IDirect3DDevice9* device, size_t most, size_t* made)
{
    if (made)
        *made = 0;
    if (!device || !D3D9OnDeviceThread(device))
        return 0;
    D3D9LockGuard g(static_cast<D3D9Device*>(device)->Lock());
    return static_cast<D3D9Device*>(device)->MakeProgramsAhead(most, made);
}

// Each program remembers the serial of the values it last received and is written only when that
// is out of date, because OpenGL keeps uniforms per program. The program has to be in use. A
// location of -1 is a uniform its shader does not have.
void D3D9Device::ApplyUniforms(D3D9Program& p)
{
    if (p.uniformSerial == m_uniformSerial || !p.program)
        return;
    p.uniformSerial = m_uniformSerial;
    const D3DVIEWPORT9& vp = m_viewport;
    if (p.uVp >= 0)
        glUniform4f(p.uVp, static_cast<float>(vp.X), static_cast<float>(vp.Y), static_cast<float>(vp.Width),
                    static_cast<float>(vp.Height));
    if (p.uDepthRange >= 0)
        glUniform2f(p.uDepthRange, vp.MinZ, vp.MaxZ);
    // Four matrices in one go, for vertex blending, read from consecutive places starting at the
    // first world matrix. They are not transposed: Direct3D stores rows for row vectors, and
    // OpenGL reading the same numbers as columns gets the form it needs for column vectors.
    if (p.uWorld >= 0)
        glUniformMatrix4fv(p.uWorld, 4, GL_FALSE, &m_transforms[D3DTS_WORLD].m[0][0]);
    if (p.uView >= 0)
        glUniformMatrix4fv(p.uView, 1, GL_FALSE, &m_transforms[D3DTS_VIEW].m[0][0]);
    if (p.uProj >= 0)
        glUniformMatrix4fv(p.uProj, 1, GL_FALSE, &m_transforms[D3DTS_PROJECTION].m[0][0]);
    // Stays on the scale of 0 to 255, unlike the colours, which are divided down to 0 to 1.
    if (p.uAlphaRef >= 0)
        glUniform1f(p.uAlphaRef, static_cast<float>(m_rs[D3DRS_ALPHAREF] & 0xFF));
    float c[4];
    if (p.uTFactor >= 0) {
        ColorArgb(c, m_rs[D3DRS_TEXTUREFACTOR]);
        glUniform4fv(p.uTFactor, 1, c);
    }
    if (p.uStageConst >= 0) {
        float sc[32];
        for (int s = 0; s < 8; ++s)
            ColorArgb(sc + 4 * s, m_tss[s][D3DTSS_CONSTANT]);
        glUniform4fv(p.uStageConst, 8, sc);
    }
    if (p.uAmbient >= 0) {
        ColorArgb(c, m_rs[D3DRS_AMBIENT]);
        glUniform4fv(p.uAmbient, 1, c);
    }
    // Each location on its own: the linker drops the unused ones.
    const std::pair<GLint, const D3DCOLORVALUE*> material[] = {{p.uMatDiffuse, &m_material.Diffuse},
                                                                {p.uMatAmbient, &m_material.Ambient},
                                                                {p.uMatSpecular, &m_material.Specular},
                                                                {p.uMatEmissive, &m_material.Emissive}};
    for (const auto& [loc, value] : material)
        if (loc >= 0) {
            ColorValue(c, *value);
            glUniform4fv(loc, 1, c);
        }
    if (p.uMatPower >= 0)
        glUniform1f(p.uMatPower, m_material.Power);
    if (p.uLightDir >= 0) {
        // Enabled directional lights in index order; directions into eye
        // space, pointing towards the light.
        std::vector<std::pair<DWORD, const D3DLIGHT9*>> lights;
        for (const auto& [index, slot] : m_lights)
            if (slot.enabled && slot.light.Type == D3DLIGHT_DIRECTIONAL)
                lights.emplace_back(index, &slot.light);
        // The pairs sort by light index. Indices are distinct in m_lights, so the pointers never
        // decide the order.
        std::sort(lights.begin(), lights.end());
        // The arrays are sent whole, whatever the number of lights; places past the last light
        // stay 0.
        float dir[3 * kD3D9MaxLights] = {}, dif[4 * kD3D9MaxLights] = {}, spe[4 * kD3D9MaxLights] = {},
              amb[4 * kD3D9MaxLights] = {};
        const D3DMATRIX& v = m_transforms[D3DTS_VIEW];
        for (size_t i = 0; i < lights.size() && i < static_cast<size_t>(kD3D9MaxLights); ++i) {
            const D3DLIGHT9& L = *lights[i].second;
            float d[3] = {-L.Direction.x, -L.Direction.y, -L.Direction.z};
            float e[3];
            for (int j = 0; j < 3; ++j)
                e[j] = d[0] * v.m[0][j] + d[1] * v.m[1][j] + d[2] * v.m[2][j];
            float len = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
            // Scaled to length 1, with a zero direction left at zero rather than divided by 0.
            // With an identity view, a light shining along (0, -2, 0) ends up as (0, 1, 0).
            for (int j = 0; j < 3; ++j)
                dir[3 * i + j] = len > 0 ? e[j] / len : 0.0f;
            ColorValue(dif + 4 * i, L.Diffuse);
            ColorValue(spe + 4 * i, L.Specular);
            ColorValue(amb + 4 * i, L.Ambient);
        }
        glUniform3fv(p.uLightDir, kD3D9MaxLights, dir);
        if (p.uLightDiffuse >= 0)
            glUniform4fv(p.uLightDiffuse, kD3D9MaxLights, dif);
        if (p.uLightSpecular >= 0)
            glUniform4fv(p.uLightSpecular, kD3D9MaxLights, spe);
        if (p.uLightAmbient >= 0)
            glUniform4fv(p.uLightAmbient, kD3D9MaxLights, amb);
    }
}

// Sampler objects are kept by the states they were made from and shared by all stages with equal
// states. Changing a sampler state thus selects another object, and the existing ones are never
// altered.
GLuint D3D9Device::SamplerFor(DWORD s)
{
    const DWORD* st = m_samp[s];
    // Filters as OpenGL samples with them: the same sampler for states
    // that sample alike.
    const DWORD mag = D3D9SampledFilter(st[D3DSAMP_MAGFILTER]), min = D3D9SampledFilter(st[D3DSAMP_MINFILTER]),
                mip = D3D9SampledMipFilter(st[D3DSAMP_MIPFILTER]);
    // Two bits for each filter, three for each address mode, four for the top level, and the
    // border colour in the upper half. Linear magnification and minification (2), no mip filter
    // and wrapping (1) both ways give 2 + 8 + 64 + 512 = 586. The wrap and level settings below
    // read the same bits or the full address mode.
    uint64_t key = (uint64_t{mag & 3}) | (uint64_t{min & 3} << 2) | (uint64_t{mip & 3} << 4) |
                   (uint64_t{st[D3DSAMP_ADDRESSU] & 7} << 6) | (uint64_t{st[D3DSAMP_ADDRESSV] & 7} << 9) |
                   (uint64_t{st[D3DSAMP_MAXMIPLEVEL] & 15} << 12) | (uint64_t{st[D3DSAMP_BORDERCOLOR]} << 32);
    auto it = m_samplers.find(key);
    if (it != m_samplers.end())
        return it->second;
    GLuint smp = 0;
    glGenSamplers(1, &smp);
    GLenum minGl;
    // OpenGL packs the filter within a level and the one between levels into a single value.
    // Without a mip filter the plain forms are used, which read the top level alone.
    if (mip == D3DTEXF_POINT)
        minGl = min == D3DTEXF_LINEAR ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (mip == D3DTEXF_LINEAR)
        minGl = min == D3DTEXF_LINEAR ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    else
        minGl = min == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
    glSamplerParameteri(smp, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minGl));
    glSamplerParameteri(smp, GL_TEXTURE_MAG_FILTER, mag == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(smp, GL_TEXTURE_WRAP_S, static_cast<GLint>(GlWrap(st[D3DSAMP_ADDRESSU])));
    glSamplerParameteri(smp, GL_TEXTURE_WRAP_T, static_cast<GLint>(GlWrap(st[D3DSAMP_ADDRESSV])));
    // Direct3D's "max mip level" is the most detailed level allowed, so it is a lower bound on the
    // level: 2 means never sharper than level 2.
    glSamplerParameterf(smp, GL_TEXTURE_MIN_LOD, static_cast<float>(st[D3DSAMP_MAXMIPLEVEL] & 15));
    float border[4];
    ColorArgb(border, st[D3DSAMP_BORDERCOLOR]);
    glSamplerParameterfv(smp, GL_TEXTURE_BORDER_COLOR, border);
    m_samplers.emplace(key, smp);
    return smp;
}

void D3D9Device::ApplyTextures(D3D9Program& prog)
{
    // Where each stage's texture is: the per-vertex stages from the batch,
    // the others as bound. A stage without a texture reads white.
    const int used = std::max(1, prog.stages);
    // Filled for all stages before anything is bound, because asking a texture for its binding, or
    // refreshing a copy, may itself disturb the units.
    GLuint names[8] = {};
    GLenum targets[8] = {};
    GLint layers[8] = {};
    bool staleCopy = false;
    for (int s = 0; s < used && s < 8; ++s) {
        D3D9TextureBinding b;
        if (s < d3d9state::kStages) {
            // Slot 0 goes to the stage's own unit; further slots are bound below. The layer from
            // m_batchState serves batches of one state, while mixed ones bring theirs with the
            // vertices.
            b.name = m_batchStage[s].name[0];
            b.array = m_batchStage[s].array[0];
            b.layer = static_cast<UINT>((m_batchState >> d3d9state::kLayerShift[s]) & d3d9state::kLayerMask);
        } else if (m_textures[s]) {
            auto* t = static_cast<D3D9Texture*>(m_textures[s]);
            b = t->Binding();
            // The numbers differ when the target has been drawn to since its copy was made.
            staleCopy |= t->sampleCopy && t->copiedWrites != t->targetWrites;
        }
        names[s] = b.name ? b.name : m_whiteTexture;
        targets[s] = b.array ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
        layers[s] = static_cast<GLint>(b.layer);
    }
    // A render-target texture at a stage bound with the draw (not carried
    // by the batch) is first met here, after the copies were brought up to
    // date for the batch: its copy is made now, before the draw samples it.
    if (staleCopy)
        RefreshSampleCopies();
    // Uploads and deletions since the last batch leave the units unknown.
    if (m_dirty & DirtyTextures) {
        // No texture or sampler bound here has the name 0, so 0 makes every unit count as changed
        // and be bound again.
        std::fill(std::begin(m_boundTexture), std::end(m_boundTexture), 0u);
        std::fill(std::begin(m_boundSampler), std::end(m_boundSampler), 0u);
        m_dirty &= ~static_cast<uint32_t>(DirtyTextures);
    }
    bool switched = false;
    // Skips whatever the unit already holds. The target is compared too, since a plain texture and
    // an array are separate binding points of one unit. glBindSampler names its unit directly, so
    // it does not need the active unit switched.
    auto bind = [&](GLuint unit, GLenum target, GLuint name, GLuint sampler) {
        if (name != m_boundTexture[unit] || target != m_boundTarget[unit]) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(target, name);
            m_boundTexture[unit] = name;
            m_boundTarget[unit] = target;
            switched = true;
        }
        if (sampler != m_boundSampler[unit]) {
            glBindSampler(unit, sampler);
            m_boundSampler[unit] = sampler;
        }
    };
    for (int s = 0; s < used && s < 8; ++s) {
        const GLuint sampler = SamplerFor(static_cast<DWORD>(s));
        bind(static_cast<GLuint>(s), targets[s], names[s], sampler);
        // The further arrays of a stage that picks its array per draw, in
        // the layout of kinds BatchStage keeps (empty slots holding the last
        // array of their half), so that the rasteriser's code for the
        // program (tens of milliseconds to build inside a draw) is one of a
        // few that drawing ahead meets.
        if (s < d3d9state::kStages && m_batchStage[s].slots > 1)
            for (int slot = 1; slot < d3d9state::kSlots; ++slot)
                bind(d3d9state::SlotUnit(s, slot), GL_TEXTURE_2D_ARRAY, m_batchStage[s].UnitTexture(slot), sampler);
    }
    // Unit 0 is left active for code that binds a texture without choosing a unit.
    if (switched)
        glActiveTexture(GL_TEXTURE0);
    // Compared with what this very program was last given, not with the previous batch, since the
    // uniform belongs to the program.
    if (prog.uLayer >= 0 && std::memcmp(prog.layers, layers, sizeof(layers)) != 0) {
        glUniform1iv(prog.uLayer, 8, layers);
        std::memcpy(prog.layers, layers, sizeof(layers));
    }
}

// ---------------------------------------------------------------------------
// Framebuffers

GLuint D3D9Device::FramebufferFor(D3D9Surface* color, D3D9Surface* depth)
{
    // These formats go to the combined depth and stencil attachment, D24X8 among them although
    // Direct3D gives it no stencil bits. Other depth formats are attached for depth alone.
    const bool stencil = depth && (depth->format == D3DFMT_D24S8 || depth->format == D3DFMT_D24X8 ||
                                   depth->format == D3DFMT_D24X4S4 || depth->format == D3DFMT_D15S1);
    return FramebufferForNames(color ? color->GlName() : 0, depth ? depth->GlName() : 0, stencil);
}

// Framebuffers are kept by colour name in the upper half of the key and depth name in the lower:
// colour 5 without depth is 0x500000000. The stencil flag is not in the key, so a given depth name
// has to come with the same flag each time.
GLuint D3D9Device::FramebufferForNames(GLuint c, GLuint d, bool stencil)
{
    uint64_t key = (uint64_t{c} << 32) | d;
    auto it = m_framebuffers.find(key);
    if (it != m_framebuffers.end())
        return it->second;
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    // Binds for reading and drawing alike, and so replaces the device's own target; DirtyTarget
    // below has it bound again.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (c)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c, 0);
    if (d) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, d);
    }
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // An incomplete framebuffer is reported but kept, so the message appears once for each pair
    // and not at every draw.
    if (status != GL_FRAMEBUFFER_COMPLETE)
        std::fprintf(stderr, "d3d9: incomplete framebuffer 0x%x\n", status);
    m_framebuffers.emplace(key, fbo);
    m_dirty |= DirtyTarget;
    return fbo;
}

// Returns false, with the bindings untouched, for no surface or one without OpenGL storage. The
// surface is read through a framebuffer without depth, which is a different entry from the one it
// is drawn to together with a depth surface.
bool D3D9Device::BindReadFramebuffer(D3D9Surface* surface)
{
    if (!surface || !surface->IsGlBacked())
        return false;
    GLuint fbo = FramebufferFor(surface, nullptr);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    return true;
}

// To be called when an OpenGL name goes away: names are reused, and a kept framebuffer would
// otherwise be found for a new texture it was never built with. Textures and renderbuffers are
// numbered separately, so a match in either half may drop one framebuffer too many; it is made
// again when next asked for.
void D3D9Device::DropFramebuffersUsing(GLuint name)
{
    // 0 stands for "no attachment" in the keys and would match every framebuffer without depth.
    if (!name)
        return;
    for (auto it = m_framebuffers.begin(); it != m_framebuffers.end();) {
        if ((it->first >> 32) == name || (it->first & 0xFFFFFFFFu) == name) {
            glDeleteFramebuffers(1, &it->second);
            // erase returns the entry that follows, so the loop moves on by itself only in the
            // other branch.
            it = m_framebuffers.erase(it);
        } else {
            ++it;
        }
    }
    // The framebuffer in use may have been among them, and deleting a bound one resets the binding
    // to 0.
    m_dirty |= DirtyTarget;
}
