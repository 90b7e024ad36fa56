// Private to platform/: the surfaces and textures behind the Direct3D 9 interfaces
// (d3d9_resources.cpp, d3d9_texture_arrays.cpp).
#pragma once

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/com_object.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_level_source.h"
#include "platform/system/large_page_allocator.h"

class D3D9Device;
class D3D9Texture;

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
    // Gives a colour surface held in OpenGL the storage `other` (0: a new
    // one of its size and format) and returns the storage it had, whose
    // pixels stay as they were (the back buffer's picture left to show).
    GLuint SwapColorStorage(GLuint other);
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
    // A new OpenGL texture of the surface's size and format.
    GLuint NewColorStorage();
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

// The sums of a grid's cells above and left of each of its corners, so
// that any rectangle's sum is four look-ups. The sums are kept modulo
// 65536 (half the memory of whole ones): the four look-ups give any sum
// below that exactly, and a larger rectangle is summed in bands that each
// stay below it. Building again keeps the storage: a grid kept for reuse
// allocates only when it grows.
class D3D9GridSums {
public:
    // `cell(x, y)` (a count, 0 or more and below 65536) for columns
    // [0, columns) of rows [0, rows).
    template <class Cell>
    void Build(int columns, int rows, Cell cell)
    {
        m_stride = static_cast<size_t>(columns) + 1;
        m_sums.assign(m_stride * (static_cast<size_t>(rows) + 1), 0);
        m_largestCell = 0;
        for (int y = 0; y < rows; ++y) {
            uint16_t* sum = m_sums.data() + (static_cast<size_t>(y) + 1) * m_stride;
            const uint16_t* above = sum - m_stride;
            uint16_t run = 0;
            for (int x = 0; x < columns; ++x) {
                const uint32_t c = cell(x, y);
                m_largestCell = std::max(m_largestCell, c);
                run = static_cast<uint16_t>(run + c);
                sum[x + 1] = static_cast<uint16_t>(above[x + 1] + run);
            }
        }
    }
    // The sum of cells [x0, x1) x [y0, y1), inside the grid.
    uint32_t Sum(int x0, int y0, int x1, int y1) const
    {
        const uint64_t width = static_cast<uint64_t>(std::max(0, x1 - x0));
        if (width * static_cast<uint64_t>(std::max(0, y1 - y0)) * m_largestCell <= kExact)
            return Wrapped(x0, y0, x1, y1);
        // Bands of rows (of columns, where one row is too much) whose sums
        // stay below the modulus.
        const uint64_t perCell = std::max<uint64_t>(1, m_largestCell);
        const int columnsPerBand = static_cast<int>(std::min<uint64_t>(width, std::max<uint64_t>(1, kExact / perCell)));
        const int rowsPerBand =
            static_cast<int>(std::max<uint64_t>(1, kExact / (perCell * static_cast<uint64_t>(columnsPerBand))));
        uint32_t total = 0;
        for (int y = y0; y < y1; y += rowsPerBand)
            for (int x = x0; x < x1; x += columnsPerBand)
                total += Wrapped(x, y, std::min(x1, x + columnsPerBand), std::min(y1, y + rowsPerBand));
        return total;
    }

private:
    static constexpr uint64_t kExact = 0xFFFF;  // the largest sum four look-ups give exactly
    uint16_t Wrapped(int x0, int y0, int x1, int y1) const
    {
        const size_t a = static_cast<size_t>(y0) * m_stride, b = static_cast<size_t>(y1) * m_stride;
        return static_cast<uint16_t>(m_sums[b + static_cast<size_t>(x1)] - m_sums[a + static_cast<size_t>(x1)] -
                                     m_sums[b + static_cast<size_t>(x0)] + m_sums[a + static_cast<size_t>(x0)]);
    }
    std::vector<uint16_t> m_sums;
    size_t m_stride = 1;
    uint32_t m_largestCell = 0;
};

// Which 4 x 4 blocks of a texture's texels a sample may reach a texel with
// alpha from (a sample anywhere else reads alpha 0), over its first levels;
// rows of columns, 1 where it may. Kept by the texture for the content of
// `serial`.
constexpr int kD3D9AlphaBlock = 4;
struct D3D9AlphaBlocks {
    int columns = 0, rows = 0;
    std::vector<uint8_t> used;
    D3D9GridSums usedSums;  // of `used`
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
    D3D9GridSums fullSums;  // of `full`
    uint64_t serial = ~0ull;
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
// What OpenGL's sampling of an array of the kind depends on, as a number:
// one level or more, the format, and which sides are powers of two. The
// software rasteriser builds its code for a draw from this of every bound
// texture, so the arrays a batch picks per draw are of two such kinds at
// most, in a fixed layout of units (see D3D9Device::BatchStage): then the
// builds a program needs do not depend on which arrays happen to be drawn
// together.
uint64_t D3D9SampleKind(const D3D9ArrayClass& kind);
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
    // The levels OpenGL holds: the first alone while the others are made
    // from a level source when needed, else every level.
    UINT GlLevels() const { return m_levelSource ? 1u : static_cast<UINT>(m_levels.size()); }
    bool MakesLowerLevels() const { return m_levelSource != nullptr; }
    // Takes the source the levels below the first are made from from now
    // on, letting their memory go (device lock held); false for a texture
    // that cannot (see D3D9MakeLowerLevelsWhenNeeded).
    bool TakeLevelSource(std::unique_ptr<D3D9LevelSource> source);
    // The levels below the first, made from the level source into the CPU
    // copy if they are not there; from then on the texture keeps them as
    // its own, OpenGL holding every level from its next upload on (device
    // lock held; false when the first level is not in memory and cannot be
    // read back on this thread).
    bool KeepLowerLevels();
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
    // Called before the CPU copy changes: false when it cannot change now
    // (the levels below the first, made when needed, cannot be made first).
    bool BeforeWrite();
    // A managed texture keeps one copy of its pixels: once OpenGL holds
    // them, the CPU copy goes, and comes back (read from OpenGL) when the
    // pixels are locked or read. False when the copy is gone and cannot
    // come back on this thread.
    bool HasCpuCopy() const { return !m_cpuCopyGone; }
    bool RestoreCpuCopy();
    // The CPU copy of a level, read back when it is gone and made from the
    // level source when it is a lower level not made yet; null when it
    // cannot be.
    BYTE* CpuLevelBits(UINT level, UINT& pitch);
    // Drops the CPU copy when the texture may, OpenGL holding what it holds
    // (device's thread, device lock held).
    void DropCpuCopy();
    // Uploads what changed since the last upload (device's thread, device
    // lock held).
    void Upload();
    // Render targets: the copy of the pixels draws sample (never drawn
    // into itself; see D3D9Device::SampleName), the times the texture was
    // bound as a target to be drawn into or written, and that count when
    // the copy was made (device's thread).
    GLuint sampleCopy = 0;
    uint64_t targetWrites = 1, copiedWrites = 0;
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
    UINT m_glLevels = 0;  // the levels of the texture of its own, `m_gl`
    // Set while the levels below the first are made from it when needed
    // (device lock held): they are then either empty or as it made them.
    std::unique_ptr<D3D9LevelSource> m_levelSource;
    // Makes the levels below the first from the level source into the CPU
    // copy, whose first level is there (device lock held).
    void MakeLowerLevels();
    bool m_cpuCopyGone = false;  // OpenGL alone holds the pixels (device lock held)
    // Written again after the copy went: a texture its owner keeps
    // changing keeps its copy from then on, so that each change does not
    // read it back.
    bool m_keepCpuCopy = false;
    // Where each texel of the CPU copy keeps its alpha (as D3D9AlphaBits),
    // when blocks of it may be known now: false for a format without it, a
    // render target, a locked texture or one without levels.
    bool AlphaReadable(int& texelBytes, int& alphaByte, BYTE& alphaMask) const;
    // Reads level `level` from OpenGL in the CPU format into `out`.
    void ReadLevelFromGl(UINT level, BYTE* out);
    // Adds the upload of the whole CPU copy to the device's counters.
    void CountUpload();
};
