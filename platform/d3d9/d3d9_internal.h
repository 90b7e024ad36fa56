// Private to platform/: the objects behind the Direct3D 9 interfaces.
#pragma once

#include <epoxy/gl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/com_object.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_test.h"
#include "platform/system/large_page_allocator.h"

struct SDL_Window;
class D3D9Device;
class D3D9Texture;

// The device's lock: recursive, held by one thread at a time. Taking it
// again on the thread that holds it costs a compare, taking it free one
// atomic exchange; a thread that finds it held by another waits by yielding
// (the loader thread is the only other user, and every hold is short).
class D3D9DeviceLock {
public:
    void lock()
    {
        const uintptr_t self = Self();
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return;
        }
        for (unsigned tries = 0;; ++tries) {
            uintptr_t expected = 0;
            if (m_owner.compare_exchange_weak(expected, self, std::memory_order_acquire, std::memory_order_relaxed))
                break;
            Wait(tries);
        }
        m_depth = 1;
        if (m_onAcquire)
            m_onAcquire(m_onAcquireArg);
    }
    void unlock()
    {
        if (--m_depth == 0)
            m_owner.store(0, std::memory_order_release);
    }
    // True when the calling thread holds the lock.
    bool HeldHere() const { return m_owner.load(std::memory_order_relaxed) == Self(); }
    // Called, under the lock, each time a thread takes it free.
    void SetOnAcquire(void (*fn)(void*), void* arg)
    {
        m_onAcquire = fn;
        m_onAcquireArg = arg;
    }

private:
    // A per-thread address names the thread (never 0).
    static uintptr_t Self()
    {
        static thread_local char tag;
        return reinterpret_cast<uintptr_t>(&tag);
    }
    static void Wait(unsigned tries);
    std::atomic<uintptr_t> m_owner{0};
    unsigned m_depth = 0;  // touched only by the owner
    void (*m_onAcquire)(void*) = nullptr;
    void* m_onAcquireArg = nullptr;
};
using D3D9LockGuard = std::lock_guard<D3D9DeviceLock>;

// A streaming buffer written front to back and wrapped round, never
// re-specified. It is split into four segments; leaving a segment puts a
// fence behind the draws that read it, and entering a segment again waits
// for the fence of its last lap (by then long passed). With buffer storage
// the whole buffer stays mapped; without it each write maps its range
// unsynchronised. Main thread only.
class D3D9StreamRing {
public:
    static constexpr int kSegments = 4;
    // Makes the buffer of `bytes` bytes for `target` (bound while writing).
    void Create(GLenum target, size_t bytes, bool persistent);
    void Destroy();
    // Copies `bytes` bytes to an offset that is a multiple of `align` and
    // returns the offset. `bytes` is at most a segment.
    size_t Write(const void* data, size_t bytes, size_t align);
    GLuint Name() const { return m_buffer; }
    size_t Size() const { return m_size; }
    bool Persistent() const { return m_mapped != nullptr; }
    uint64_t Waits() const { return m_waits; }

private:
    void Enter(int segment);
    GLenum m_target = GL_ARRAY_BUFFER;
    GLuint m_buffer = 0;
    size_t m_size = 0, m_head = 0;
    int m_segment = 0;
    BYTE* m_mapped = nullptr;
    GLsync m_fences[kSegments] = {};
    uint64_t m_waits = 0;  // fences that were not yet passed when waited for
};

// Layout of one vertex of a flexible vertex format.
struct FvfLayout {
    bool valid = false;
    bool pretransformed = false;
    int positionSize = 0;  // floats: 3 or 4
    int weights = 0;       // blend weights stored in the vertex
    bool lastBetaIndices = false;
    int weightsOffset = 0;
    int normalOffset = -1;
    int diffuseOffset = -1;
    int specularOffset = -1;
    int texCount = 0;
    int texOffset[8] = {};
    int texSize[8] = {};
    UINT size = 0;
};
FvfLayout D3D9DescribeFvf(DWORD fvf);
// The format that holds the vertices of two pre-transformed formats (their
// common coordinate sets of the same sizes), or 0 when they cannot join.
DWORD D3D9JoinFormats(DWORD fvfA, const FvfLayout& a, DWORD fvfB, const FvfLayout& b);
// Lays `count` vertices of `from` (`srcStride` bytes apart) out in `to`
// (packed): a part `from` lacks is white diffuse, black specular or zero
// coordinates.
void D3D9ConvertVertices(const BYTE* src, UINT count, UINT srcStride, const FvfLayout& from, const FvfLayout& to,
                         BYTE* dst);

// Pixel conversions between a surface format and 32-bit A8R8G8B8.
bool D3D9IsColorFormat(D3DFORMAT format);
bool D3D9IsDepthFormat(D3DFORMAT format);
bool D3D9FormatHasAlpha(D3DFORMAT format);
DWORD D3D9PixelToArgb(D3DFORMAT format, const BYTE* src);
void D3D9ArgbToPixel(D3DFORMAT format, DWORD argb, BYTE* dst);
// How a format's CPU pixels are handed to OpenGL.
struct D3D9GlUpload {
    GLenum format, type;
};
D3D9GlUpload D3D9UploadFormat(D3DFORMAT format);
// OpenGL storage of a render target of the format.
GLenum D3D9InternalFormat(D3DFORMAT format);
// Storage of a texture's levels: 16-bit formats keep their 16 bits, which
// hold every value they can be given, at half the memory (unless `keep16`
// is false: 32 bits, to compare).
GLenum D3D9TextureInternalFormat(D3DFORMAT format, bool keep16);

// One surface: a texture level, the back buffer, a stand-alone render
// target, a depth-stencil surface or an offscreen plain surface.
class D3D9Surface final : public RefCountedObject<IDirect3DSurface9> {
public:
    enum class Kind { TextureLevel, BackBuffer, RenderTarget, DepthStencil, OffscreenPlain };

    D3D9Surface(D3D9Device* device, Kind kind, UINT width, UINT height, D3DFORMAT format, DWORD usage,
                D3DPOOL pool, D3D9Texture* container, UINT level);
    ~D3D9Surface() override;

    HRESULT QueryInterface(const GUID& iid, void** ppv) override;
    // A texture level counts its references on the texture.
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetContainer(const GUID& riid, void** ppContainer) override;
    HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
    HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD flags) override;
    HRESULT UnlockRect() override;
    HRESULT GetDC(HDC* phdc) override;
    HRESULT ReleaseDC(HDC hdc) override;

    // True when the pixels live in an OpenGL texture (render targets).
    bool IsGlBacked() const;
    bool IsDepth() const { return kind == Kind::DepthStencil; }
    // The whole surface as a rectangle.
    RECT Whole() const { return RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)}; }
    // True when `r` is not empty and lies inside the surface.
    bool Holds(const RECT& r) const
    {
        return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
               static_cast<UINT>(r.right) <= width && static_cast<UINT>(r.bottom) <= height;
    }
    // The OpenGL texture (colour) or renderbuffer (depth); created on first
    // use. Main thread only.
    GLuint GlName();
    // Reads the whole surface as rows of A8R8G8B8, top row first.
    void ReadArgb(std::vector<DWORD>& out);
    // Writes rows of A8R8G8B8 (top row first) into the rectangle.
    void WriteArgb(const RECT& rect, const DWORD* pixels);
    // Drops the OpenGL storage and takes a new size (device reset).
    void ResizeGl(UINT w, UINT h);

    D3D9Device* device;
    Kind kind;
    UINT width, height;
    D3DFORMAT format;
    DWORD usage;
    D3DPOOL pool;
    D3D9Texture* container;  // not counted: the texture owns its levels
    UINT level;

private:
    void DestroySelf() override;
    // Hands the OpenGL texture or renderbuffer to the device to delete on
    // its thread.
    void DeleteGlLater();
    std::vector<BYTE> m_bits;  // CPU copy (non-texture surfaces)
    GLuint m_gl = 0;
    bool m_locked = false;
    DWORD m_lockFlags = 0;
    RECT m_lockRect{};
    std::vector<BYTE> m_lockBuffer;  // staging for GL-backed surfaces
    HDC m_dc = nullptr;               // GetDC's memory DC and its DIB section
    void* m_dib = nullptr;
    DWORD* m_dcBits = nullptr;
    std::vector<DWORD> m_dcOriginal;
    BYTE* CpuBits(UINT& pitch);
};

// Which 4 x 4 blocks of a texture's texels a sample may reach a texel with
// alpha from (a sample anywhere else reads alpha 0), over its first levels;
// rows of columns, 1 where it may. Kept by the texture for the content of
// `serial`.
constexpr int kD3D9AlphaBlock = 4;
struct D3D9AlphaBlocks {
    int columns = 0, rows = 0;
    std::vector<uint8_t> used;
    std::vector<uint32_t> sums;  // used blocks above and left of each block corner: (rows + 1) x (columns + 1)
    std::vector<uint8_t> rowReach;  // scratch: the block columns one texel row reaches
    uint64_t serial = ~0ull;
    UINT levels = 0;  // the levels it was made from
};

// Where a texel of the format keeps its alpha: its size, the byte and the
// bits there (8, or the top 4 or 1 of a 16-bit texel's high byte); false
// for a format without alpha the sprite maps use.
bool D3D9AlphaBits(D3DFORMAT format, int& texelBytes, int& alphaByte, BYTE& alphaMask);

// Which 4 x 4 blocks of a texture's first level leave nothing of the
// target showing wherever they are sampled, for the content of `serial`.
struct D3D9OpaqueBlocks {
    int columns = 0, rows = 0;
    std::vector<uint8_t> full;
    std::vector<uint32_t> fullSums;  // full blocks above and left of each block corner: (rows + 1) x (columns + 1)
    uint64_t serial = ~0ull;
};

// A rectangle of texels [u0, u1) x [v0, v1).
struct D3D9TexelRect {
    float u0, u1, v0, v1;
};

// A rectangle of target pixels [x0, x1) x [y0, y1).
struct D3D9PixelRect {
    int x0, y0, x1, y1;
};

// A rectangle of texture blocks: blocks [first, last] of each line (a row
// or a column of blocks) of lines [lineFirst, lineLast].
struct D3D9TrimRect {
    int lineFirst, lineLast, first, last;
};

// How a sprite quad showing texels [tu0, tu1) x [tv0, tv1) of a texture's
// content (`serial`, first `levels` levels) over `area` pixels is trimmed:
// the same quad drawn again (elsewhere, or next frame) is trimmed the same.
struct D3D9TrimKey {
    uint64_t texture, serial;
    UINT levels;
    float tu0, tu1, tv0, tv1;
    double area;
    bool operator==(const D3D9TrimKey&) const = default;
};
struct D3D9TrimKeyHash {
    size_t operator()(const D3D9TrimKey& k) const
    {
        uint64_t h = k.texture * 0x9E3779B97F4A7C15ull ^ k.serial;
        auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001B3ull; };
        uint32_t f[4];
        std::memcpy(f, &k.tu0, sizeof(f));
        for (uint32_t v : f)
            mix(v);
        uint64_t a;
        std::memcpy(&a, &k.area, sizeof(a));
        mix(a);
        mix(k.levels);
        return static_cast<size_t>(h);
    }
};
struct D3D9TrimCover {
    bool trimmed = false;  // false: drawn whole
    bool byRows = false;   // the rectangles are rows of blocks (else columns)
    std::vector<D3D9TrimRect> rects;
};

// Ordinary textures of one size, level count and format share the layers
// of OpenGL 2D array textures, so that draws with different textures of a
// kind can be one OpenGL draw. The device owns the arrays; a layer belongs
// to one texture from its first upload until its release.
struct D3D9ArrayClass {
    UINT width = 0, height = 0, levels = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    bool operator==(const D3D9ArrayClass&) const = default;
};
struct D3D9TextureArray {
    D3D9ArrayClass kind;
    GLuint name = 0;
    UINT capacity = 0;                  // layers of the OpenGL storage
    UINT maxLayers = 0;                 // what the array may grow to
    std::vector<D3D9Texture*> layers;   // owner of each layer; null when free
    UINT used = 0;
};
// Where a texture's pixels are for drawing: a layer of an array, or a
// texture of its own (render targets, textures too large for an array).
struct D3D9TextureBinding {
    GLuint name = 0;
    D3D9TextureArray* array = nullptr;
    UINT layer = 0;
};

class D3D9Texture final : public RefCountedObject<IDirect3DTexture9> {
public:
    D3D9Texture(D3D9Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                D3DPOOL pool);
    ~D3D9Texture() override;

    HRESULT QueryInterface(const GUID& iid, void** ppv) override;
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    // Puts the pixels into OpenGL now on the device's thread; from another
    // thread the texture joins the device's upload queue, which the
    // device's thread drains at its next presents.
    void PreLoad() override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD SetLOD(DWORD) override { return 0; }
    DWORD GetLOD() override { return 0; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(m_levels.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** ppSurfaceLevel) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT AddDirtyRect(const RECT*) override;

    bool IsRenderTarget() const { return (usage & D3DUSAGE_RENDERTARGET) != 0; }
    // True when the texture's pixels go into a layer of an array.
    bool InArrayClass() const;
    D3D9ArrayClass ArrayKind() const;
    // The OpenGL texture of a texture of its own (not in an array), created
    // and brought up to date with the CPU copy on the main thread.
    GLuint GlName();
    // Where the pixels are for drawing, placed and brought up to date with
    // the CPU copy first (main thread, device lock held).
    D3D9TextureBinding Binding();
    // Writes the CPU copy into the texture's layer of its array. Main
    // thread.
    void UploadLayer();
    // The device gives the texture its layer (null: none; the CPU copy is
    // written again on next use).
    void SetLayer(D3D9TextureArray* array, UINT layer)
    {
        m_array = array;
        m_layer = layer;
        if (!array)
            MarkDirty();
    }
    bool IsLocked() const;
    bool HoldsLayer() const { return m_array != nullptr; }
    uint64_t batchMark = 0;  // the device's batch number when the batch last took a reference
    bool NeedsUpload() const { return m_dirty.load(); }
    void MarkDirty()
    {
        ++m_contentSerial;
        m_dirty.store(true);
    }
    // The blocks of the first level that samples of the first `levels`
    // levels may read alpha from, for the CPU copy as it is (main thread,
    // device lock held); null for a format other than A8R8G8B8, A4R4G4B4
    // and A1R5G5B5, a render target or a locked texture.
    const D3D9AlphaBlocks* AlphaBlocks(UINT levels);
    // The 4 x 4 blocks of the first level where a sample (with its
    // bilinear neighbours) reads only texels of full alpha: rows of
    // columns, 1 where it does; null as for AlphaBlocks. Main thread,
    // device lock held.
    const D3D9OpaqueBlocks* OpaqueBlocks();
    BYTE* LevelBits(UINT level, UINT& pitch);
    // Called before the CPU copy changes.
    void BeforeWrite();
    // A managed texture keeps one copy of its pixels: once OpenGL holds
    // them, the CPU copy goes, and comes back (read from OpenGL) when the
    // pixels are locked or read. False when the copy is gone and cannot
    // come back on this thread.
    bool HasCpuCopy() const { return !m_cpuCopyGone; }
    bool RestoreCpuCopy();
    // The CPU copy of a level, read back when it is gone; null when it
    // cannot be.
    BYTE* CpuLevelBits(UINT level, UINT& pitch);
    // Drops the CPU copy when the texture may, OpenGL holding what it holds
    // (device's thread, device lock held).
    void DropCpuCopy();
    // Uploads what changed since the last upload (device's thread, device
    // lock held).
    void Upload();
    bool queuedForUpload = false;  // in the device's upload queue (device lock held)
    bool copyRequested = false;    // a thread waits for the CPU copy (the device's copy lock held)

    D3D9Device* device;
    UINT width, height;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    const uint64_t uid;  // names this texture among all made (never reused)

private:
    friend class D3D9Surface;
    void DestroySelf() override;
    std::vector<std::vector<BYTE, LargePageAllocator<BYTE>>> m_levels;  // the CPU copy
    std::vector<D3D9Surface*> m_surfaces;
    std::vector<bool> m_locked;
    DWORD m_lockFlags = 0;
    GLuint m_gl = 0;
    std::atomic<bool> m_dirty{true};
    std::atomic<uint64_t> m_contentSerial{0};  // counts changes of the CPU copy
    D3D9AlphaBlocks m_alphaBlocks;
    D3D9OpaqueBlocks m_opaqueBlocks;
    D3D9TextureArray* m_array = nullptr;  // set by the device while the texture holds a layer
    UINT m_layer = 0;
    bool m_cpuCopyGone = false;  // OpenGL alone holds the pixels (device lock held)
    // Written again after the copy went: a texture its owner keeps
    // changing keeps its copy from then on, so that each change does not
    // read it back.
    bool m_keepCpuCopy = false;
    // Reads level `level` from OpenGL in the CPU format into `out`.
    void ReadLevelFromGl(UINT level, BYTE* out);
    // Adds the upload of the whole CPU copy to the device's counters.
    void CountUpload();
};

// One generated fixed-function program.
struct D3D9Program {
    GLuint program = 0;
    int stages = 0;  // texture stages the program reads
    uint64_t uniformSerial = ~0ull;
    GLint uLayer = -1;
    GLint layers[8] = {-1, -1, -1, -1, -1, -1, -1, -1};  // last values given to uLayer
    GLint uVp = -1, uWorld = -1, uView = -1, uProj = -1, uAlphaRef = -1, uTFactor = -1;
    GLint uAmbient = -1, uMatDiffuse = -1, uMatAmbient = -1, uMatSpecular = -1, uMatEmissive = -1;
    GLint uMatPower = -1, uLightDir = -1, uLightDiffuse = -1, uLightSpecular = -1, uLightAmbient = -1;
    GLint uStageConst = -1, uDepthRange = -1;
};

class D3D9Object;

// The draw state each vertex of a batch carries: what may change from one
// draw to the next without ending the batch. Bits 0-9 and 10-19 are the
// layers of stages 0 and 1 in their arrays; 20 and 21 say stage 0 or 1 has
// no texture (it reads white); 22-25 and 26-29 are the coordinate sets of
// stages 0 and 1 (8: none of the vertex's); 30-31 the draw's blending, one
// of the kinds below; 32-34 and 35-37 which of the batch's arrays of stage
// 0 and 1 holds the layer (its texture slot); 38 marks a draw that also
// draws the blended draw after it (see D3D9FusedPair), whose coordinate set
// of stage 0 is in 39-42.
namespace d3d9state {
constexpr uint32_t kLayerMask = 1023;
constexpr int kLayerShift[2] = {0, 10};
constexpr uint32_t kNoTexture[2] = {1u << 20, 1u << 21};
constexpr int kCoordShift[2] = {22, 26};
constexpr uint32_t kCoordMask = 15;
constexpr int kBlendShift = 30;
constexpr uint32_t kBlendMask = 3;
// How a draw blends: source alpha over the target (also "both source
// alpha"), blending off, source added to the target, source times its
// alpha added to the target.
enum BlendKind : uint32_t { kBlendOver = 0, kBlendOff = 1, kBlendAdd = 2, kBlendAlphaAdd = 3 };
constexpr uint32_t kBlendKinds = 4;
constexpr uint32_t kOtherBlend = 1u << kBlendKinds;  // in a set of kinds: a blend of none of them
constexpr int kSlotShift[2] = {32, 35};
constexpr uint64_t kSlotMask = 7;
constexpr int kFusedBit = 38;
constexpr uint64_t kFused = uint64_t{1} << kFusedBit;
constexpr int kFusedCoordShift = 39;
constexpr int kSlots = 8;  // arrays a stage of one batch may draw from
constexpr UINT kMaxLayers = kLayerMask + 1;
constexpr int kStages = 2;  // stages whose texture and coordinates travel per vertex
// The texture unit of a stage's slot: slot 0 is the stage's own unit, the
// others follow the eight stages' units.
constexpr GLuint SlotUnit(int stage, int slot)
{
    return slot == 0 ? static_cast<GLuint>(stage) : static_cast<GLuint>(8 + stage * (kSlots - 1) + slot - 1);
}
constexpr int kUnits = 8 + kStages * (kSlots - 1);  // texture units the device binds
constexpr GLuint kStateAttribute = 13;  // the vertex attribute that carries it
}  // namespace d3d9state

// A draw with blending off followed at once by the same draw (the same
// vertices, indices, textures and states) blended source alpha over the
// target with stage 0 reading another coordinate set: one pass whose
// program computes both colours and blends them itself gives the pixels of
// the two, where nothing else can tell them apart. The blend is the
// software rasteriser's on 8-bit targets, checked against it over every
// (source, alpha, target) byte triple: each colour goes to 8 bits as
// round-to-nearest-even of x * 255, and
//   result = min(255, m(s, a) + m(d, 255 - a)),  m(x, y) = (xy + (xy >> 8) + 128) >> 8
// for the colour channels and for alpha (with s = a).
namespace d3d9fuse {
// Corners move by at most this much (window pixels, each axis) between
// the vertex and the rasteriser's snapped grid, rounding included.
constexpr float kSnapError = 1.0f / 64.0f;
// Triangles of a draw the check below takes on (it is quadratic).
constexpr size_t kMaxTriangles = 32;
// True when no pixel can be covered by two of the triangles: every pair
// is kept apart by one of its edges, with the other triangle's corners
// either the edge's own corners (the same position bits, so snapped the
// same) or beyond the edge by more than snapping can move them, and no
// triangle so thin that snapping could fold it (but for triangles with two
// corners of the same bits, which cover nothing). `positions` holds each
// vertex's x, y and 1/w; `indices` the triangles' corners.
bool TrianglesApart(const float (*positions)[3], const uint32_t* indices, size_t triangles);
}  // namespace d3d9fuse

// The pixels a batch may cover, summed over its draws, while its program
// picks arrays per draw: about what an OpenGL draw costs in shading them
// so.
constexpr double kCostlyBatchArea = 16384.0;

// The pixels a further triangle pair costs the drawing thread and the
// rasteriser's set-up, about: a sprite quad is drawn as the rectangles of
// its texture that are not clear only where that leaves out more.
constexpr double kTrimRectPixels = 1024.0;
// Trimmed quads kept for drawing again, at most (the whole set is dropped
// when full).
constexpr size_t kTrimCovers = 8192;
// Sprite quads whose texels of full alpha are kept for drawing again, at
// most: a dense city far out shows some twenty thousand parts of textures
// a frame, and a set dropped every frame costs more than it keeps.
constexpr size_t kOpaqueCovers = 1u << 16;
extern std::atomic<bool> g_d3d9AllowTrimming;  // tests turn the trimming off to compare
// How pre-transformed draws reach the target: in two passes (see
// D3D9Device::DrawSpan), in the order they were made, or (tests) the first
// of the two passes alone.
// Or in order with the draws (parts of draws) left out whose every pixel a
// later draw covers with texels that leave nothing of the target showing
// (see D3D9Device::LeaveOutHidden).
enum class D3D9DepthPasses : int { Painter = 0, Two = 1, CoverOnly = 2, Hidden = 3 };
extern std::atomic<int> g_d3d9DepthPasses;
// Draws of one span, at most: each takes its own depth step.
constexpr uint32_t kSpanOrders = 1u << 20;
extern std::atomic<bool> g_d3d9CountSpritePixels;  // benchmark programs count the pixels sprites cover
extern std::atomic<bool> g_d3d9Store16Bit;  // 16-bit textures stored 16-bit in OpenGL (else 32-bit, to compare)
// Milliseconds a present spends on the upload queue, at most (after its
// first texture).
constexpr double kUploadMsPerPresent = 20.0;
// CPU copies freed before a present gives the heap's free memory back to
// the system.
constexpr size_t kTrimHeapBytes = 32u << 20;

// Sizes of the streaming rings and the most one batch may put in them (a
// batch fits in a segment).
constexpr size_t kVertexRingBytes = 32u << 20;
constexpr size_t kIndexRingBytes = 16u << 20;
constexpr size_t kBatchVertexBytes = kVertexRingBytes / D3D9StreamRing::kSegments;
constexpr size_t kBatchIndexBytes = kIndexRingBytes / D3D9StreamRing::kSegments;

class D3D9Device final : public RefCountedObject<IDirect3DDevice9> {
public:
    D3D9Device(D3D9Object* d3d, D3DDEVTYPE type, HWND focus, DWORD flags);
    ~D3D9Device() override;
    // Creates the OpenGL context and the back buffer; fills in the present
    // parameters' zero sizes. False on failure.
    bool Init(D3DPRESENT_PARAMETERS* pp);

    HRESULT QueryInterface(const GUID& iid, void** ppv) override;
    HRESULT TestCooperativeLevel() override;
    UINT GetAvailableTextureMem() override;
    HRESULT GetDirect3D(IDirect3D9** ppD3D9) override;
    HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override;
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* pMode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* pp) override;
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** ppBackBuffer) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** ppTexture, void*) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD, BOOL lockable,
                               IDirect3DSurface9** ppSurface, void*) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                      IDirect3DSurface9** ppSurface, void*) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override;
    HRESULT StretchRect(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst, const RECT* dstRect,
                        D3DTEXTUREFILTERTYPE filter) override;
    HRESULT ColorFill(IDirect3DSurface9* pSurface, const RECT* pRect, D3DCOLOR color) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** ppSurface, void*) override;
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* pRenderTarget) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** ppRenderTarget) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* pRects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* pMatrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* pMatrix) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* pMatrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* pViewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) override;
    HRESULT GetMaterial(D3DMATERIAL9* pMaterial) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* pLight) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* pLight) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* pEnable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* pValue) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** ppTexture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* pTexture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* pValue) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* pValue) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetScissorRect(const RECT* pRect) override;
    HRESULT GetScissorRect(RECT* pRect) override;
    HRESULT SetSoftwareVertexProcessing(BOOL software) override;
    BOOL GetSoftwareVertexProcessing() override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT count,
                                   const void* indices, D3DFORMAT indexFormat, const void* data,
                                   UINT stride) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* pFVF) override;
    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) override;

    // Shared with the resources.
    D3D9DeviceLock& Lock() { return m_lock; }
    bool OnGlThread() const { return std::this_thread::get_id() == m_glThread; }
    // Run by the lock each time a thread takes the device free. On the GL
    // thread: makes the device's context current when another (or none)
    // is, then applies the state writes other threads left waiting.
    void OnLockTaken();
    // Draws everything recorded so far.
    void FlushBatch();
    bool StreamsPersistently() const { return m_vertexRing.Persistent() && m_indexRing.Persistent(); }
    // GL names released by resources; deleted on the GL thread.
    void DeleteGlTextureLater(GLuint name);
    void DeleteGlRenderbufferLater(GLuint name);
    // Binds a framebuffer holding the surface for reading (colour only).
    bool BindReadFramebuffer(D3D9Surface* surface);
    void OnTextureCreated(D3D9Texture* texture);
    void OnSurfaceCreated(D3D9Surface* surface);
    void OnTextureDestroyed(D3D9Texture* texture);
    // True when a stage holds the texture or the pending batch draws from it.
    bool IsTextureInUse(const D3D9Texture* texture) const;
    bool IsTextureInBatch(const D3D9Texture* texture) const
    {
        return (m_batchActive && texture->batchMark == m_batchSerial) ||
               (m_spanCount > 0 && texture->batchMark >= m_spanFirstSerial);
    }
    // Deletes a released texture, once the pending batch is drawn when it
    // draws from it (device lock held).
    void DeleteTexture(D3D9Texture* texture);
    // Texture arrays (d3d9_texture_arrays.cpp): gives the texture a layer of
    // an array of its kind, growing or making one; takes a layer back.
    void PlaceInArray(D3D9Texture* texture);
    void ReleaseLayer(D3D9Texture* texture, D3D9TextureArray* array, UINT layer);
    // Textures of the kind in the upload queue without a layer yet.
    UINT QueuedOfKind(const D3D9ArrayClass& kind) const;
    // New storage of `a.capacity` layers holding the first `oldLayers` of
    // the old.
    void GrowStorage(D3D9TextureArray& a, UINT oldLayers);
    // The arrays alive and, when asked, their layers in use.
    size_t ArrayCount(UINT* layersInUse) const;
    // The upload queue (d3d9_resources.cpp): textures PreLoad named on a
    // thread other than the device's, uploaded in order by the device's
    // thread at its presents, for up to `budgetMs` each (device lock held).
    // A texture released while it waits leaves the queue.
    void QueueUpload(D3D9Texture* texture);
    void DrainUploads(double budgetMs);
    size_t droppedCopyBytes = 0;  // CPU copies freed since the heap was last trimmed
    size_t QueuedUploads() const { return m_uploadQueue.size(); }
    // A thread other than the device's needs a texture's CPU copy back:
    // waits, without the device lock, until the device's thread has read it
    // from OpenGL the next time it takes the device (false when that did
    // not happen within a long time).
    bool AwaitCpuCopy(D3D9Texture* texture);
    void MarkTexturesDirty() { m_dirty |= DirtyTextures; }
    bool Stores16Bit() const { return m_store16Bit; }
    void OnSurfaceDestroyed(D3D9Surface* surface);

    // Lets pairs of draws fuse where the driver allows (tests switch it).
    void AllowPairFusion(bool allow)
    {
        EndBatch(kD3D9BreakOther);
        m_fusePairs = allow && m_fuseSupported;
    }
    bool FusesPairs() const { return m_fusePairs; }

    D3D9TestStats stats;
    D3D9TestLossState lossState = D3D9TestLossState::None;

private:
    enum DirtyBits : uint32_t {
        DirtyProgram = 1,
        DirtyFixed = 2,
        DirtyTextures = 4,
        DirtyUniforms = 8,
        DirtyTarget = 16,
        DirtyAll = 31,
        // Not a dirty bit: the state travels with each draw and does not end
        // the batch.
        kPerDraw = 1u << 31,
    };
    enum class Mode { None, Triangles, Lines, Points };

    void DestroySelf() override;
    // Records one state (a value or a record): counts the call and, when it
    // changes, marks what reads it (a change the uniforms read starts a new
    // uniform serial). A null slot is a state out of range; a null value an
    // invalid call.
    template <class T>
    HRESULT WriteState(T* slot, const T* value, uint32_t dirty);
    HRESULT WriteStateBytes(void* slot, const void* value, size_t size, uint32_t dirty);
    template <class T>
    HRESULT ReadState(const T* slot, T* value);
    // A state write made on a thread other than the GL thread while a batch
    // recorded there is pending. Only the GL thread can draw that batch (the
    // write would end it), so the write waits, in order, until the GL thread
    // next takes the device: as if it had been made at that moment. Reads
    // on the writing thread see it at once. The loader thread sets the
    // viewport this way when a world is loaded.
    struct ForeignWrite {
        void* slot;
        uint32_t dirty;
        uint32_t size;
        BYTE value[128];
    };
    bool DefersForeignWrite(uint32_t dirty) const
    {
        return !(dirty & kPerDraw) && (m_batchActive || m_spanCount > 0 || !m_foreignWrites.empty()) &&
               !OnGlThread();
    }
    // The newest waiting write to `slot`, or null.
    const ForeignWrite* FindForeignWrite(const void* slot) const;
    void ApplyForeignWrites();
    DWORD* StageStateSlot(DWORD stage, D3DTEXTURESTAGESTATETYPE type);
    DWORD* SamplerStateSlot(DWORD sampler, D3DSAMPLERSTATETYPE type);
    void SetDefaultStates();
    // Fills in what the presentation parameters leave to the device (a zero
    // size takes the window's client size, an unknown format
    // `unknownFormat`, a zero count one back buffer) and keeps them; false
    // when the format cannot be a back buffer.
    bool AdoptParameters(D3DPRESENT_PARAMETERS* pp, D3DFORMAT unknownFormat);
    void CreateImplicitSurfaces();
    void ReleaseImplicitSurfaces();
    void ReleaseBindings();
    void Touch(uint32_t bits, int cause)
    {
        EndBatch(cause);
        // Draws of one span share the target and its depth steps.
        if (bits & DirtyTarget)
            FlushBatch();
        m_dirty |= bits;
    }
    // Ends the pending batch, counting `cause` as what ended it: it joins
    // the span or is drawn.
    void EndBatch(int cause)
    {
        if (m_batchActive) {
            m_breakCause = cause;
            CloseBatch();
        }
    }
    void CloseBatch();
    // Two-pass drawing of spans of batches (d3d9_depth_passes.cpp). Keeps
    // the ended batch in the span, or draws it (and the span before it)
    // where it cannot take depth steps.
    void StoreBatch(D3D9DepthPasses passes);
    // Draws the span's batches: the texels that hide the target front to
    // back, then every batch in order, tested against them.
    void DrawSpan();
    // True when the batch's draw of `count` vertices from `base`, whose
    // triangles are the indices from `first`, covers no pixel twice.
    bool DrawTrianglesApart(uint32_t base, uint32_t count, size_t first);
    // The depth renderbuffer of span drawing for a target of the size.
    GLuint SpanDepth(UINT width, UINT height);
    // The cause a change of the recorded state in `slot` gives for ending
    // the batch.
    int BreakCauseOf(const void* slot) const;
    HRESULT Record(D3DPRIMITIVETYPE type, UINT count, const BYTE* vertices, UINT numVertices, UINT stride,
                   const void* indices, D3DFORMAT indexFormat, UINT minIndex);
    void ApplyState();
    // Points the vertex attributes of the batch's format at `base` in the
    // bound array buffer, and the draw states at `states` (SIZE_MAX: none).
    void BindAttributes(size_t base, size_t states);
    void DrawBatch();
    // Pre-transformed lines (the vertex pairs in m_linePairs) as thin quads
    // of triangles in m_lineVertices and m_lineIndices, when the picture
    // stays the same (d3d9_lines.cpp).
    bool LinesAsQuads(const BYTE* vertices, UINT stride);
    // Where the rasteriser puts a pre-transformed position (window pixels);
    // false when that is outside the viewport (the rasteriser then cuts the
    // line, moving its end).
    bool WindowPosition(const float* pos, float out[2]) const;
    void ApplyFixedState();
    void ApplyTarget();
    void ApplyTextures(D3D9Program& prog);
    // Bit per stage whose texture of the batch is a layer of an array.
    uint32_t ArrayStages() const;
    // What of the batch the program depends on beyond the recorded states.
    uint32_t BatchProgramBits() const;
    void ApplyUniforms(D3D9Program& prog);
    D3D9Program* ProgramForState();
    std::string ProgramKey() const;
    GLuint FramebufferFor(D3D9Surface* color, D3D9Surface* depth);
    GLuint FramebufferForNames(GLuint color, GLuint depth, bool stencil);
    void ProcessDeferredDeletes();
    GLuint SamplerFor(DWORD stage);
    void DropFramebuffersUsing(GLuint colorOrDepth);

    D3D9Object* m_d3d;
    D3D9DeviceLock m_lock;
    std::thread::id m_glThread;
    std::vector<ForeignWrite> m_foreignWrites;
    D3DDEVTYPE m_type;
    HWND m_focus;
    HWND m_hwnd = nullptr;  // the window presented into
    DWORD m_flags;
    D3DPRESENT_PARAMETERS m_pp{};
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    bool m_inScene = false;
    BOOL m_softwareVp = FALSE;

    // Recorded device state.
    DWORD m_rs[256] = {};
    DWORD m_tss[8][33] = {};
    DWORD m_samp[8][14] = {};
    D3DMATRIX m_transforms[512] = {};
    D3DVIEWPORT9 m_viewport{};
    D3DMATERIAL9 m_material{};
    struct LightSlot {
        D3DLIGHT9 light;
        BOOL enabled;
    };
    std::unordered_map<DWORD, LightSlot> m_lights;
    IDirect3DBaseTexture9* m_textures[8] = {};
    DWORD m_fvf = 0;
    FvfLayout m_fvfLayout;
    RECT m_scissor{};
    std::vector<float> m_vsConst;
    D3D9Surface* m_renderTarget = nullptr;
    D3D9Surface* m_depthStencil = nullptr;
    D3D9Surface* m_backBuffer = nullptr;
    D3D9Surface* m_autoDepth = nullptr;

    // GL side.
    uint32_t m_dirty = DirtyAll;
    uint64_t m_uniformSerial = 1;
    std::unordered_map<std::string, D3D9Program> m_programs;
    D3D9Program* m_currentProgram = nullptr;
    std::unordered_map<uint64_t, GLuint> m_framebuffers;
    std::unordered_map<uint64_t, GLuint> m_samplers;
    GLuint m_vao = 0;
    D3D9StreamRing m_vertexRing, m_indexRing;
    GLuint m_whiteTexture = 0;
    DWORD m_boundFvf = ~0u;
    UINT m_boundStride = 0;
    size_t m_boundVboOffset = ~size_t(0);
    std::vector<GLuint> m_deadTextures, m_deadRenderbuffers;
    std::unordered_set<D3D9Texture*> m_liveTextures;
    std::vector<std::unique_ptr<D3D9TextureArray>> m_arrays;
    UINT m_maxArrayLayers = 256;  // layers an array may have (OpenGL's limit, at most what a vertex can name)
    std::unordered_set<D3D9Surface*> m_liveSurfaces;
    std::mutex m_deadLock;
    std::deque<D3D9Texture*> m_uploadQueue;
    bool m_store16Bit = true;  // 16-bit textures stored 16-bit in OpenGL
    // CPU copies other threads wait for (each texture counted while it
    // waits), served by the device's thread when it takes the device.
    std::mutex m_copyLock;
    std::condition_variable m_copyServed;
    std::vector<D3D9Texture*> m_copyRequests;
    std::atomic<bool> m_copyWanted{false};
    void ServeCopyRequests();

    // The batch being gathered: draws with the same state but for what
    // travels per vertex, merged.
    // A per-vertex stage of the batch: the textures it draws from, a texture
    // of its own or up to kSlots arrays.
    struct BatchStage {
        int slots = 0;                                   // 0: no draw of the batch has a texture here yet
        GLuint name[d3d9state::kSlots] = {};
        D3D9TextureArray* array[d3d9state::kSlots] = {};  // null: a texture of its own (one slot)
    };
    // Puts the draw's textures of the per-vertex stages into the batch (and
    // the draw state's layer and slot bits into `state`); false when one
    // cannot join it.
    bool JoinStages(uint64_t& state, int stages, bool join);
    // The draw state of a draw made now.
    uint64_t DrawState(int stages) const;
    // Bit per per-vertex stage whose batch draws from more than one array.
    uint32_t SlotStages() const;
    // The blending of a draw made now: one of the kinds, or the bit of a
    // blend of none of them; `src` and `dst` its blend factors (the "both"
    // factors spelt out).
    uint32_t DrawBlend(DWORD& src, DWORD& dst) const;
    // True when draws of different blending may share a batch: added
    // colours, one blend for colour and alpha, and no alpha written to the
    // target.
    bool BlendsMix() const;
    // The batch's blending, in the form the last batch's is kept.
    uint64_t BatchBlendKey() const
    {
        return m_batchBlendKinds | (uint64_t{m_batchSrcBlend} << 8) | (uint64_t{m_batchDestBlend} << 16);
    }
    // True when the batch's draws blend in kinds the common blend with
    // opaque marks cannot draw: each draw then hands its blend factors to
    // the blender beside its colour.
    bool BatchBlendsPerDraw() const
    {
        constexpr uint32_t kOverOrOff = (1u << d3d9state::kBlendOver) | (1u << d3d9state::kBlendOff);
        return (m_batchBlendKinds & (m_batchBlendKinds - 1)) != 0 && (m_batchBlendKinds & ~kOverOrOff) != 0;
    }
    // Lays the batch's vertices out again in the format `fvf`.
    void RelayBatch(DWORD fvf);
    // The pixels a draw of `count` vertices made now may cover (its
    // bounding box in the viewport).
    double DrawArea(const BYTE* vertices, UINT count, UINT stride) const;
    // True when a draw made now with blending `blend` leaves the target as
    // it is where its vertices' diffuse alpha is 0.
    bool ZeroAlphaDrawsNothing(uint32_t blend) const;
    // True when a draw made now with blending `blend` leaves the target as
    // it is where its colour's alpha is 0.
    bool ZeroAlphaKeepsTarget(uint32_t blend) const;
    // True when the stages give alpha 0 wherever the source's alpha is 0
    // (the diffuse colour, or the first stage's texture).
    enum class AlphaSource { Diffuse, Texture0 };
    bool AlphaZeroWhere(AlphaSource source) const;
    // A pre-transformed quad (four vertices of a strip made now, `stride`
    // bytes apart) whose texture is clear over enough of it, as the
    // rectangles that are not: their vertices in m_trimVertices and a
    // triangle list in m_trimIndices (empty: nothing to draw). False when
    // the quad is drawn as it is (d3d9_trim.cpp).
    bool TrimQuad(const BYTE* vertices, UINT stride, uint32_t blend);
    // How the quad over blocks [bx0, bx1] x [by0, by1] of `blocks`, each
    // `blockPixels` screen pixels of its `area`, is trimmed (d3d9_trim.cpp).
    void CoverQuad(const D3D9AlphaBlocks& blocks, int bx0, int bx1, int by0, int by1, double blockPixels, double area,
                   D3D9TrimCover& cover);
    // Takes the triangles from index `first` on whose three vertices have
    // diffuse alpha 0 out of the batch.
    void DropClearTriangles(size_t first);
    // Pairs of draws drawn as one (d3d9_fusion.cpp). True when the draw
    // being recorded (its vertices in the batch's format, its draw state
    // without textures and blending, its index list in m_fuseIndices based
    // like the last draw's) is the blended second pass of the batch's last
    // draw: that draw's vertices are then marked to draw it too.
    bool FuseWithLast(const BYTE* vertices, uint64_t state, int stages);
    // True when the states the whole batch shares let a fused pair give
    // the pixels of its two draws.
    bool FusionStatesAllow(int stages) const;
    int UsedStages() const;
    // The batch's last draw while the draw after it may be its blended
    // second pass.
    struct FuseCandidate {
        bool valid = false;
        uint32_t firstVertex = 0, vertexCount = 0;
        size_t firstIndex = 0, indexCount = 0;
        uint64_t state = 0;  // its draw state as the batch keeps it
    };
    FuseCandidate m_fuseCandidate;
    bool m_fusePairs = false;        // pairs fuse (the driver's blend is the one the program imitates)
    bool m_fuseSupported = false;    // the driver is that one
    bool m_batchFused = false;       // a draw of the batch draws a fused pair
    std::vector<uint32_t> m_fuseIndices;     // scratch: the index list of the draw being recorded
    std::vector<float> m_fusePositions;      // scratch: x, y, 1/w of the last draw's vertices
    BatchStage m_batchStage[d3d9state::kStages];
    // One draw of the batch: its vertices and its triangles' indices.
    struct BatchDraw {
        uint32_t firstVertex, vertexCount;
        size_t firstIndex, indexCount;
        bool covers;  // its texels with alpha 1 (all, with blending off) hide the target, no pixel twice
        uint32_t firstOpaque, opaqueCount;  // its rectangles in m_batchOpaque
    };
    std::vector<BatchDraw> m_batchDraws;
    // The pixels the batch's draws leave nothing of the target showing in,
    // as rectangles, by draw.
    std::vector<D3D9PixelRect> m_batchOpaque;
    std::vector<D3D9PixelRect> m_quadOpaque;  // scratch: those of the draw being recorded
    // The target's pixels a later draw of the span covers: rows of bits.
    std::vector<uint64_t> m_hiddenBits;
    std::vector<uint8_t> m_keepTriangles;  // scratch
    // Scratch of cutting quads: the rows of a quad's pixels not covered
    // as bands ([x0, x1] x [y0, y1], `area` of them not covered), the
    // triangles of each cut quad's further bands, and after which of the
    // batch's triangles they go.
    struct Band {
        int x0, y0, x1, y1, area;
    };
    static constexpr size_t kMostBands = 8;
    static constexpr size_t kMostStride = 256;
    std::vector<Band> m_bands;
    std::vector<uint32_t> m_bandIndices, m_spanIndices;
    struct BandsAfter {
        size_t triangle, first, count;
    };
    std::vector<BandsAfter> m_bandsAfter;
    // Notes in m_quadOpaque the pixels a pre-transformed sprite quad
    // (4 vertices of `stride` bytes, blend kind `blend` with factors
    // `src`, `dst`) covers with texels of full alpha, or where it replaces
    // the target whatever its alpha.
    void NoteOpaqueQuad(const BYTE* v, UINT stride, uint32_t blend, DWORD src, DWORD dst);
    // Leaves out of the span's batches the triangles whose every pixel a
    // later draw covers with texels that leave nothing showing.
    void LeaveOutHidden();
    struct SpanBatch;
    // Cuts a quad draw of the span's batch to the rectangle of its pixels
    // not covered (m_hiddenBits, `words` a row, of a target `width` x
    // `height`): 1 when it still draws (cut or not), 0 when it draws
    // nothing there, -1 when it is not an upright rectangle. Bands past the
    // first take new vertices; their triangles go to m_bandIndices.
    int CutQuadToUncovered(SpanBatch& b, const BatchDraw& draw, size_t words, int width, int height);
    // A batch kept for drawing with its span: the states its OpenGL state
    // is made from, and its draws.
    struct SpanBatch {
        DWORD rs[256];
        DWORD tss[8][33];
        DWORD samp[8][14];
        D3DVIEWPORT9 viewport;
        RECT scissor;
        Mode mode;
        DWORD fvf;
        FvfLayout layout;
        UINT stride, vertexCount;
        std::vector<BYTE> vertices;
        std::vector<uint32_t> indices;
        std::vector<uint64_t> states;
        std::vector<uint32_t> coverIndices;  // the covering draws' triangles, last draw first
        std::vector<BatchDraw> draws;
        std::vector<D3D9PixelRect> opaque;
        BatchStage stage[d3d9state::kStages];
        uint64_t state;
        bool mixed, fused;
        uint32_t blendKinds;
        DWORD srcBlend, destBlend;
        int breakCause;
        bool ordered;  // its draws have depth steps (else drawn as made, after the span before it)
    };
    // Moves the batch's draws and state between the device and a record
    // (`cover`: the covering triangles as its index list).
    void SwapSpanBatch(SpanBatch& b, bool cover);
    std::vector<SpanBatch> m_span;  // records kept between frames; the first m_spanCount are the span
    size_t m_spanCount = 0;
    uint64_t m_spanFirstSerial = 0;  // batch number of the span's first batch
    uint32_t m_spanOrders = 0;       // depth steps taken
    int m_depthPass = 0;             // 1, 2: the pass being drawn (0: none)
    bool m_drawingSpan = false;
    SpanBatch m_liveState;           // the recorded state while a span is drawn
    std::unordered_map<uint64_t, GLuint> m_spanDepth;  // renderbuffers by size
    int m_stageSlots = 1;            // arrays a stage of a batch may draw from (1: the driver cannot pick per draw)
    double m_costlyBatchArea = kCostlyBatchArea;  // pixels a batch picking arrays per draw may cover
    uint64_t m_batchState = 0;       // draw state of the batch's first draw
    bool m_batchMixed = false;       // the draws' states differ
    uint32_t m_batchBlendKinds = 0;  // bit per blend kind of the batch's draws
    DWORD m_batchSrcBlend = 0, m_batchDestBlend = 0;  // blend factors of its first blended draw
    double m_batchArea = 0;          // pixels its draws may cover, summed
    std::vector<uint64_t> m_batchStates;        // per vertex
    uint64_t m_batchSerial = 1;                 // marks the textures the batch draws from
    std::vector<D3D9Texture*> m_afterBatch;     // released elsewhere while the batch drew from them
    // What the last batch put onto OpenGL.
    uint64_t m_appliedBlend = ~0ull;
    uint32_t m_appliedProgramBits = ~0u;
    DWORD m_appliedFvf = ~0u;
    GLuint m_boundTexture[d3d9state::kUnits] = {};
    GLenum m_boundTarget[d3d9state::kUnits] = {};
    GLuint m_boundSampler[d3d9state::kUnits] = {};
    bool m_batchActive = false;
    int m_breakCause = kD3D9BreakOther;  // what ends the batch when it is drawn next
    Mode m_batchMode = Mode::None;
    DWORD m_batchFvf = 0;       // the format of the batch's vertices (the draws' own, or one joining them)
    FvfLayout m_batchLayout;
    UINT m_batchStride = 0;
    std::vector<BYTE> m_joinVertices;  // a draw's vertices laid out in the batch's joined format
    std::vector<BYTE> m_batchVertices;
    std::vector<uint32_t> m_batchIndices;
    UINT m_batchVertexCount = 0;
    // A quad trimmed to what is not clear: the scratch of one draw.
    std::vector<BYTE> m_trimVertices;
    std::vector<uint32_t> m_trimIndices;
    std::vector<D3D9TrimRect> m_trimRows, m_trimColumns, m_trimRuns;
    // How quads were trimmed, kept (a bounded count) for the same quads
    // drawn again.
    std::unordered_map<D3D9TrimKey, D3D9TrimCover, D3D9TrimKeyHash> m_trimCovers;
    // The texels of full blocks each sprite quad showing a part of a
    // texture's content was given (D3D9Device::NoteOpaqueQuad).
    std::unordered_map<D3D9TrimKey, std::vector<D3D9TexelRect>, D3D9TrimKeyHash> m_opaqueCovers;
    // The texels of [tu0, tu1) x [tv0, tv1) in full blocks as rectangles.
    static void OpaqueTexelRects(const D3D9OpaqueBlocks& blocks, float tu0, float tu1, float tv0, float tv1,
                                 std::vector<D3D9TexelRect>& out);
    // Lines becoming quads: the scratch of one draw.
    std::vector<uint32_t> m_linePairs;
    std::vector<BYTE> m_lineVertices;
    std::vector<uint32_t> m_lineIndices;
};

class D3D9Object final : public RefCountedObject<IDirect3D9> {
public:
    HRESULT QueryInterface(const GUID& iid, void** ppv) override;
    UINT GetAdapterCount() override { return 1; }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* pIdentifier) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* pMode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE devType, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE rType, D3DFORMAT checkFormat) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* pCaps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND hFocusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** ppDevice) override;
};

// The GLSL program text of the fixed-function state described by the key.
struct D3D9ShaderSource {
    std::string vertex, fragment;
};
struct D3D9FixedFunctionKey {
    FvfLayout layout;
    bool lighting = false;
    bool specularEnable = false;
    bool localViewer = true;
    bool normalizeNormals = false;
    bool colorVertex = true;
    DWORD diffuseSource = 1, ambientSource = 0, specularSource = 2, emissiveSource = 0;
    int lights = 0;  // enabled directional lights
    int blendMatrices = 0;
    bool flat = false;
    DWORD alphaFunc = D3DCMP_ALWAYS;  // D3DCMP_ALWAYS when the test is off
    int stages = 0;
    DWORD colorOp[8] = {}, colorArg[8][3] = {}, alphaOp[8] = {}, alphaArg[8][3] = {}, resultArg[8] = {};
    DWORD texCoordIndex[8] = {};
    uint32_t arrayStages = 0;  // bit per stage: its texture is a layer of an array
    bool perVertex = false;    // the draw state comes with each vertex
    bool opaqueMarks = false;  // with it, blended, draws made with blending off
    bool blendFactors = false; // with it, each draw's blend factors go to the blender beside its colour
    uint32_t slotStages = 0;   // with it, bit per stage that picks its array per draw
    bool fusedPairs = false;   // with it, draws marked fused also draw their blended second pass
    bool coverPass = false;    // only the texels that hide the target wholly: alpha 1, or a draw with blending off
};
D3D9ShaderSource D3D9GenerateShaders(const D3D9FixedFunctionKey& key);
// The corners, on the rasteriser's 1/256-pixel grid (window pixels less the
// pixel-centre offset), of the parallelogram it fills for the one-pixel line
// between two window positions; false when the line has no length.
bool D3D9LineQuad(const float p1[2], const float p2[2], int x[4], int y[4]);
constexpr int kD3D9MaxLights = 8;
