// Private to platform/: the surfaces and textures behind the Direct3D 9 interfaces
// (d3d9_resources.cpp, d3d9_texture_arrays.cpp).
#pragma once

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <bit>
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

// A grid of blocks, one bit each, that counts the blocks set in any
// rectangle by its rows' words. A grid whose blocks are all one value
// answers from that value; once compacted it keeps no bits at all. Building
// again keeps the storage: a grid kept for reuse allocates only when it
// grows (or after a compaction let its bits go).
class D3D9BlockGrid {
public:
    // Starts a grid of `columns` x `rows` blocks, none set.
    void Reset(int columns, int rows)
    {
        m_columns = columns;
        m_rows = rows;
        m_words = (static_cast<size_t>(columns) + 63) / 64;
        m_bits.assign(m_words * static_cast<size_t>(rows), 0);
        m_uniform = -1;
    }
    void Set(int x, int y) { m_bits[Word(x, y)] |= uint64_t{1} << (x & 63); }
    // Sets row `y`'s blocks whose bits `row` (the grid's words of a row)
    // sets.
    void SetRow(int y, const uint64_t* row)
    {
        uint64_t* to = m_bits.data() + static_cast<size_t>(y) * m_words;
        for (size_t i = 0; i < m_words; ++i)
            to[i] |= row[i];
    }
    // The words of one row.
    size_t RowWords() const { return m_words; }
    // Called once every block is set as it should be: notes whether all
    // are one value.
    void Settle()
    {
        size_t set = 0;
        for (uint64_t w : m_bits)
            set += static_cast<size_t>(std::popcount(w));
        const size_t blocks = static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows);
        m_uniform = set == 0 ? 0 : set == blocks ? 1 : -1;
    }
    // Lets the bits go when every block is one value.
    void Compact()
    {
        if (m_uniform >= 0)
            std::vector<uint64_t>().swap(m_bits);
    }
    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    // 0 or 1 when every block is that value, else -1.
    int Uniform() const { return m_uniform; }
    size_t Bytes() const { return m_bits.capacity() * sizeof(uint64_t); }
    bool At(int x, int y) const
    {
        if (m_uniform >= 0)
            return m_uniform != 0;
        return (m_bits[Word(x, y)] >> (x & 63)) & 1;
    }
    // The blocks set in [x0, x1) x [y0, y1), inside the grid.
    uint32_t Count(int x0, int y0, int x1, int y1) const
    {
        if (x1 <= x0 || y1 <= y0)
            return 0;
        if (m_uniform >= 0)
            return static_cast<uint32_t>(m_uniform) * static_cast<uint32_t>(x1 - x0) * static_cast<uint32_t>(y1 - y0);
        uint32_t n = 0;
        ScanRows(x0, y0, x1, y1, [&n](uint64_t w) {
            n += static_cast<uint32_t>(std::popcount(w));
            return false;
        });
        return n;
    }
    // True when a block of [x0, x1) x [y0, y1), inside the grid, is set.
    bool Any(int x0, int y0, int x1, int y1) const
    {
        if (x1 <= x0 || y1 <= y0)
            return false;
        if (m_uniform >= 0)
            return m_uniform != 0;
        return ScanRows(x0, y0, x1, y1, [](uint64_t w) { return w != 0; });
    }

private:
    size_t Word(int x, int y) const
    {
        return static_cast<size_t>(y) * m_words + static_cast<size_t>(x >> 6);
    }
    // Hands each row's words of the rectangle, the bits outside it masked
    // off, to `take` until it returns true; true when it did.
    template <class Take>
    bool ScanRows(int x0, int y0, int x1, int y1, Take take) const
    {
        const size_t first = static_cast<size_t>(x0 >> 6), last = static_cast<size_t>((x1 - 1) >> 6);
        const uint64_t firstMask = ~uint64_t{0} << (x0 & 63);
        const uint64_t lastMask = ~uint64_t{0} >> (63 - ((x1 - 1) & 63));
        for (int y = y0; y < y1; ++y) {
            const uint64_t* row = m_bits.data() + static_cast<size_t>(y) * m_words;
            if (first == last) {
                if (take(row[first] & firstMask & lastMask))
                    return true;
                continue;
            }
            if (take(row[first] & firstMask))
                return true;
            for (size_t i = first + 1; i < last; ++i)
                if (take(row[i]))
                    return true;
            if (take(row[last] & lastMask))
                return true;
        }
        return false;
    }
    int m_columns = 0, m_rows = 0;
    size_t m_words = 0;  // per row
    std::vector<uint64_t> m_bits;
    int m_uniform = 0;
};

// Which 4 x 4 blocks of a texture's texels a sample may reach a texel with
// alpha from (a sample anywhere else reads alpha 0), over its first levels;
// rows of columns, 1 where it may. Kept by the texture for the content of
// `serial`. The texture keeps a second map of the same form for the texels
// whose colour is not black (a sample anywhere else reads colour 0).
constexpr int kD3D9AlphaBlock = 4;
struct D3D9AlphaBlocks {
    D3D9BlockGrid used;  // columns and rows of blocks
    uint64_t serial = ~0ull;
    UINT levels = 0;  // the levels it was made from
};

// Where a texel of the format keeps its alpha: its size, the byte and the
// bits there (8, or the top 4 or 1 of a 16-bit texel's high byte); false
// for a format without alpha the sprite maps use.
bool D3D9AlphaBits(D3DFORMAT format, int& texelBytes, int& alphaByte, BYTE& alphaMask);
// Where a texel of the format keeps its colour: its size and the bits of
// the texel (read as a little-endian number) that hold red, green and
// blue; false for a format the sprite maps do not read.
bool D3D9ColourBits(D3DFORMAT format, int& texelBytes, uint32_t& colourMask);

// Which 4 x 4 blocks of a texture's first level leave nothing of the
// target showing wherever they are sampled, for the content of `serial`.
struct D3D9OpaqueBlocks {
    D3D9BlockGrid full;  // columns and rows of blocks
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
    UINT reserved = 0;                  // free layers kept for textures told of ahead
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
            MarkForUpload();
    }
    bool IsLocked() const;
    bool HoldsLayer() const { return m_array != nullptr; }
    uint64_t batchMark = 0;  // the device's batch number when the batch last took a reference
    bool NeedsUpload() const { return m_dirty.load(); }
    // The CPU copy changed: it goes to OpenGL at its next use, and the
    // blocks made from it are made again.
    void MarkDirty()
    {
        ++m_contentSerial;
        m_dirty.store(true);
    }
    // The CPU copy, unchanged, goes to OpenGL (again) at its next use: a
    // new place for the pixels, whose blocks stay as they are.
    void MarkForUpload() { m_dirty.store(true); }
    // The blocks of the first level that samples of the first `levels`
    // levels may read alpha from, for the CPU copy as it is (main thread,
    // device lock held); null for a format other than A8R8G8B8, A4R4G4B4
    // and A1R5G5B5, a render target or a locked texture.
    const D3D9AlphaBlocks* AlphaBlocks(UINT levels);
    // The blocks of the first level that samples of the first `levels`
    // levels may read a colour other than black from, as AlphaBlocks; null
    // for a format D3D9ColourBits does not know, a render target or a
    // locked texture.
    const D3D9AlphaBlocks* ColourBlocks(UINT levels);
    // The 4 x 4 blocks of the first level where a sample (with its
    // bilinear neighbours) reads only texels of full alpha: rows of
    // columns, 1 where it does; null as for AlphaBlocks. Main thread,
    // device lock held.
    const D3D9OpaqueBlocks* OpaqueBlocks();
    // The alpha, colour and opaque blocks the drop of the CPU copy after
    // the upload needs, made off the device's lock by the thread that made
    // a texture before it hands it over (no other thread uses it yet), and
    // taken by the texture under the lock: the device's thread, which
    // uploads, then finds them made. False for a texture whose copy would
    // not go, or whose copy changed between the two.
    struct BlocksAhead {
        D3D9AlphaBlocks alpha, colour;
        D3D9OpaqueBlocks opaque;
    };
    bool MakeBlocksAhead(BlocksAhead& out);
    void TakeBlocksAhead(BlocksAhead& made);
    // The heap bytes the alpha, colour and opaque blocks keep, with their
    // sums.
    size_t BlockBytes() const;
    // The heap bytes of the CPU copy's levels.
    size_t CpuCopyBytes() const;
    // OpenGL holds the pixels (a texture of its own or a layer of an array).
    bool HeldByGl() const { return m_gl != 0 || m_array != nullptr; }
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
    bool expected = false;         // one of the textures a loader told of ahead, no layer yet (device lock held)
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
    D3D9AlphaBlocks m_colourBlocks;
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
    // Makes `map` (when it is not for the content as it is and `levels`
    // levels) the blocks a sample may reach a texel from whose bits `mask`
    // (of a little-endian texel of `texelBytes`) are not all 0; null when
    // the CPU copy went before it was made.
    const D3D9AlphaBlocks* ReachBlocks(D3D9AlphaBlocks& map, UINT levels, int texelBytes, uint32_t mask);
    // The alpha and colour blocks as AlphaBlocks and ColourBlocks make
    // them, and the opaque blocks as OpaqueBlocks, into `map` / `o`.
    const D3D9AlphaBlocks* AlphaBlocksInto(D3D9AlphaBlocks& map, UINT levels);
    const D3D9AlphaBlocks* ColourBlocksInto(D3D9AlphaBlocks& map, UINT levels);
    const D3D9OpaqueBlocks* OpaqueBlocksInto(D3D9OpaqueBlocks& o);
    // True when the upload lets the CPU copy go (see DropCpuCopy).
    bool CopyGoesWithUpload() const;
    // Reads level `level` from OpenGL in the CPU format into `out`.
    void ReadLevelFromGl(UINT level, BYTE* out);
    // Adds the upload of the whole CPU copy to the device's counters.
    void CountUpload();
};
