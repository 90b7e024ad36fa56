// Textures and surfaces of the Direct3D 9 stand-in. Every colour surface
// keeps its pixels in its Direct3D format on the CPU, except render targets,
// whose pixels live in an OpenGL texture (top row first), and managed
// textures once OpenGL holds their pixels: their CPU copy goes and is read
// back from OpenGL when they are locked. A texture given a level source
// keeps its first level alone and makes the others from it when they are
// needed. OpenGL objects are made on the device's thread on first use or at
// a present (the upload queue), so that a loader thread can create and fill
// resources.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "platform/d3d9/d3d9_device.h"
#include "platform/gdi/gdi.h"

const GUID IID_IDirect3DResource9 = {0x05EEC05D, 0x8F7D, 0x4362, {0xB9, 0x99, 0xD1, 0xBA, 0xF3, 0x57, 0xC7, 0x04}};
const GUID IID_IDirect3DBaseTexture9 = {0x580CA87E, 0x1D3C, 0x4D54, {0x99, 0x1D, 0xB7, 0xD3, 0xE3, 0xC2, 0x98, 0xCE}};
const GUID IID_IDirect3DTexture9 = {0x85C31227, 0x3DE5, 0x4F00, {0x9B, 0x3A, 0xF1, 0x1A, 0xC3, 0x8C, 0x18, 0xB5}};
const GUID IID_IDirect3DSurface9 = {0x0CFBAF3A, 0x9FF6, 0x429A, {0x99, 0xB3, 0xA2, 0x79, 0x6A, 0xF8, 0xB8, 0x9B}};

namespace {

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// Deletes a released resource while its device, if it still has one, is
// held, so that the device's lists never see it half gone.
template <class Resource>
void DeleteResource(Resource* resource)
{
    if (!resource->device) {
        delete resource;
        return;
    }
    D3D9LockGuard g(resource->device->Lock());
    delete resource;
}

}  // namespace

// ---------------------------------------------------------------------------
// Surface

namespace {

// Surfaces of their own (not a texture's levels) alive, on any device or
// none.
std::atomic<size_t> g_surfacesAlive{0};

}  // namespace

size_t D3D9TestSurfacesAlive() { return g_surfacesAlive.load(); }

D3D9Surface::D3D9Surface(D3D9Device* dev, Kind k, UINT w, UINT h, D3DFORMAT f, DWORD u, D3DPOOL p,
                         D3D9Texture* tex, UINT lvl)
    : device(dev), kind(k), width(w), height(h), format(f), usage(u), pool(p), container(tex), level(lvl)
{
    if (!container) {
        device->OnSurfaceCreated(this);
        ++g_surfacesAlive;
    }
    if (kind == Kind::OffscreenPlain)
        m_bits.assign(static_cast<size_t>(w) * h * D3D9FormatBytesPerPixel(f), 0);
}

D3D9Surface::~D3D9Surface()
{
    if (!container)
        --g_surfacesAlive;
    if (m_dc) {
        DeleteDC(m_dc);
        DeleteObject(static_cast<HBITMAP>(m_dib));
    }
    if (!device)
        return;  // the device went first; its context took the GL names
    if (m_gl)
        DeleteGlLater();
    if (!container)
        device->OnSurfaceDestroyed(this);
}

HRESULT D3D9Surface::QueryInterface(const GUID& iid, void** ppv)
{
    return AnswerQuery(iid, ppv, {&IID_IUnknown, &IID_IDirect3DResource9, &IID_IDirect3DSurface9});
}

ULONG D3D9Surface::AddRef() { return container ? container->AddRef() : RefCountedObject::AddRef(); }

ULONG D3D9Surface::Release() { return container ? container->Release() : RefCountedObject::Release(); }

void D3D9Surface::DestroySelf() { DeleteResource(this); }

HRESULT D3D9Surface::GetDevice(IDirect3DDevice9** ppDevice) { return HandOutCounted(device, ppDevice); }

HRESULT D3D9Surface::GetContainer(const GUID& riid, void** ppContainer)
{
    if (!ppContainer)
        return D3DERR_INVALIDCALL;
    if (container)
        return container->QueryInterface(riid, ppContainer);
    if (SameGuid(riid, IID_IUnknown)) {
        device->AddRef();
        *ppContainer = static_cast<IUnknown*>(device);
        return D3D_OK;
    }
    *ppContainer = nullptr;
    return E_NOINTERFACE;
}

HRESULT D3D9Surface::GetDesc(D3DSURFACE_DESC* d)
{
    if (!d)
        return D3DERR_INVALIDCALL;
    d->Format = format;
    d->Type = D3DRTYPE_SURFACE;
    d->Usage = usage;
    d->Pool = pool;
    d->MultiSampleType = D3DMULTISAMPLE_NONE;
    d->MultiSampleQuality = 0;
    d->Width = width;
    d->Height = height;
    return D3D_OK;
}

bool D3D9Surface::IsGlBacked() const
{
    switch (kind) {
    case Kind::BackBuffer:
    case Kind::RenderTarget:
        return true;
    case Kind::TextureLevel:
        return container && container->IsRenderTarget();
    default:
        return false;
    }
}

GLuint D3D9Surface::GlName()
{
    if (kind == Kind::TextureLevel)
        return container ? container->GlName() : 0;
    if (m_gl)
        return m_gl;
    if (kind == Kind::DepthStencil) {
        GLenum internal = GL_DEPTH24_STENCIL8;
        if (format == D3DFMT_D16 || format == D3DFMT_D16_LOCKABLE)
            internal = GL_DEPTH_COMPONENT16;
        else if (format == D3DFMT_D32)
            internal = GL_DEPTH_COMPONENT32;
        glGenRenderbuffers(1, &m_gl);
        glBindRenderbuffer(GL_RENDERBUFFER, m_gl);
        glRenderbufferStorage(GL_RENDERBUFFER, internal, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
        return m_gl;
    }
    if (kind == Kind::BackBuffer || kind == Kind::RenderTarget)
        m_gl = NewColorStorage();
    return m_gl;
}

GLuint D3D9Surface::NewColorStorage()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    device->MarkTexturesDirty();
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(D3D9InternalFormat(format)), static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    return name;
}

GLuint D3D9Surface::SwapColorStorage(GLuint other)
{
    const GLuint was = GlName();
    m_gl = other ? other : NewColorStorage();
    return was;
}

void D3D9Surface::DeleteGlLater()
{
    if (kind == Kind::DepthStencil)
        device->DeleteGlRenderbufferLater(m_gl);
    else
        device->DeleteGlTextureLater(m_gl);
}

void D3D9Surface::ResizeGl(UINT w, UINT h)
{
    if (m_gl) {
        DeleteGlLater();
        m_gl = 0;
    }
    width = w;
    height = h;
}

BYTE* D3D9Surface::CpuBits(UINT& pitch)
{
    if (kind == Kind::TextureLevel && container && !container->IsRenderTarget())
        return container->CpuLevelBits(level, pitch);
    if (kind == Kind::OffscreenPlain) {
        pitch = width * D3D9FormatBytesPerPixel(format);
        return m_bits.data();
    }
    return nullptr;
}

void D3D9Surface::ReadArgb(std::vector<DWORD>& out)
{
    out.assign(static_cast<size_t>(width) * height, 0);
    if (IsGlBacked()) {
        if (!device->OnGlThread())
            return;
        device->FlushBatch();
        device->BeforeTargetUse(this);
        if (!device->BindReadFramebuffer(this))
            return;
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, out.data());
        if (!D3D9FormatHasAlpha(format))
            for (DWORD& p : out)
                p |= 0xFF000000u;
        return;
    }
    UINT pitch = 0;
    const BYTE* bits = CpuBits(pitch);
    UINT bpp = D3D9FormatBytesPerPixel(format);
    if (!bits || !bpp)
        return;
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
            out[static_cast<size_t>(y) * width + x] = D3D9PixelToArgb(format, bits + y * pitch + x * bpp);
}

void D3D9Surface::WriteArgb(const RECT& r, const DWORD* pixels)
{
    UINT w = static_cast<UINT>(r.right - r.left), h = static_cast<UINT>(r.bottom - r.top);
    if (IsGlBacked()) {
        if (!device->OnGlThread())
            return;
        device->FlushBatch();
        device->BeforeTargetUse(this);
        device->NoteTargetWrite(this);
        glBindTexture(GL_TEXTURE_2D, GlName());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.left, r.top, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
        device->MarkTexturesDirty();
        return;
    }
    UINT pitch = 0;
    BYTE* bits = CpuBits(pitch);
    UINT bpp = D3D9FormatBytesPerPixel(format);
    if (!bits || !bpp || (container && !container->BeforeWrite()))
        return;
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            D3D9ArgbToPixel(format, pixels[static_cast<size_t>(y) * w + x],
                            bits + (r.top + y) * pitch + (r.left + x) * bpp);
    if (container)
        container->MarkDirty();
}

HRESULT D3D9Surface::LockRect(D3DLOCKED_RECT* out, const RECT* pRect, DWORD flags)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    if (kind == Kind::TextureLevel && container && !container->IsRenderTarget())
        return container->LockRect(level, out, pRect, flags);
    if (!device)
        return D3DERR_INVALIDCALL;
    D3D9LockGuard g(device->Lock());
    RECT r = pRect ? *pRect : Whole();
    if (m_locked || !Holds(r) || kind == Kind::DepthStencil)
        return D3DERR_INVALIDCALL;
    UINT bpp = D3D9FormatBytesPerPixel(format);
    if (!bpp)
        return D3DERR_INVALIDCALL;
    if (kind == Kind::OffscreenPlain) {
        UINT pitch = width * bpp;
        out->Pitch = static_cast<INT>(pitch);
        out->pBits = m_bits.data() + r.top * pitch + r.left * bpp;
    } else {
        // Render target: read it back into a staging copy in its format.
        if (!device->OnGlThread())
            return D3DERR_INVALIDCALL;
        std::vector<DWORD> argb;
        ReadArgb(argb);
        UINT pitch = width * bpp;
        m_lockBuffer.assign(static_cast<size_t>(pitch) * height, 0);
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x)
                D3D9ArgbToPixel(format, argb[static_cast<size_t>(y) * width + x], &m_lockBuffer[y * pitch + x * bpp]);
        out->Pitch = static_cast<INT>(pitch);
        out->pBits = m_lockBuffer.data() + r.top * pitch + r.left * bpp;
    }
    m_locked = true;
    m_lockFlags = flags;
    m_lockRect = r;
    return D3D_OK;
}

HRESULT D3D9Surface::UnlockRect()
{
    if (kind == Kind::TextureLevel && container && !container->IsRenderTarget())
        return container->UnlockRect(level);
    if (!device)
        return D3DERR_INVALIDCALL;
    D3D9LockGuard g(device->Lock());
    if (!m_locked)
        return D3DERR_INVALIDCALL;
    m_locked = false;
    if (kind != Kind::OffscreenPlain && !(m_lockFlags & D3DLOCK_READONLY)) {
        UINT bpp = D3D9FormatBytesPerPixel(format), pitch = width * bpp;
        const RECT& r = m_lockRect;
        UINT w = static_cast<UINT>(r.right - r.left), h = static_cast<UINT>(r.bottom - r.top);
        std::vector<DWORD> argb(static_cast<size_t>(w) * h);
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x)
                argb[static_cast<size_t>(y) * w + x] =
                    D3D9PixelToArgb(format, &m_lockBuffer[(r.top + y) * pitch + (r.left + x) * bpp]);
        WriteArgb(r, argb.data());
    }
    m_lockBuffer.clear();
    m_lockBuffer.shrink_to_fit();
    return D3D_OK;
}

HRESULT D3D9Surface::GetDC(HDC* phdc)
{
    if (!phdc || !device)
        return D3DERR_INVALIDCALL;
    D3D9LockGuard g(device->Lock());
    if (m_dc || m_locked || IsDepth() || !D3D9IsColorFormat(format) || (IsGlBacked() && !device->OnGlThread()))
        return D3DERR_INVALIDCALL;
    ReadArgb(m_dcOriginal);
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP dib = dc ? CreateDib32(dc, static_cast<int>(width), static_cast<int>(height), &bits) : nullptr;
    if (!dib || !bits) {
        if (dib)
            DeleteObject(dib);
        if (dc)
            DeleteDC(dc);
        m_dcOriginal.clear();
        return D3DERR_INVALIDCALL;
    }
    SelectObject(dc, dib);
    std::memcpy(bits, m_dcOriginal.data(), m_dcOriginal.size() * sizeof(DWORD));
    m_dc = dc;
    m_dib = dib;
    m_dcBits = static_cast<DWORD*>(bits);
    *phdc = dc;
    return D3D_OK;
}

HRESULT D3D9Surface::ReleaseDC(HDC hdc)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    D3D9LockGuard g(device->Lock());
    if (!m_dc || hdc != m_dc)
        return D3DERR_INVALIDCALL;
    // GDI leaves alpha alone in meaning; the surface keeps its own.
    std::vector<DWORD> px(m_dcOriginal.size());
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = (m_dcOriginal[i] & 0xFF000000u) | (m_dcBits[i] & 0x00FFFFFFu);
    if (!IsGlBacked() || device->OnGlThread())
        WriteArgb(Whole(), px.data());
    DeleteDC(m_dc);
    DeleteObject(static_cast<HBITMAP>(m_dib));
    m_dc = nullptr;
    m_dib = nullptr;
    m_dcBits = nullptr;
    m_dcOriginal.clear();
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Texture

D3D9Texture::D3D9Texture(D3D9Device* dev, UINT w, UINT h, UINT levels, DWORD u, D3DFORMAT f, D3DPOOL p)
    : device(dev), width(w), height(h), usage(u), format(f), pool(p), uid([] {
          static std::atomic<uint64_t> next{1};
          return next.fetch_add(1);
      }())
{
    device->OnTextureCreated(this);
    UINT full = 1;
    for (UINT s = std::max(w, h); s > 1; s >>= 1)
        ++full;
    if (levels == 0 || levels > full)
        levels = full;
    if (IsRenderTarget())
        levels = 1;
    UINT bpp = D3D9FormatBytesPerPixel(f);
    for (UINT i = 0; i < levels; ++i) {
        UINT lw = std::max(1u, w >> i), lh = std::max(1u, h >> i);
        // Zero from the allocator, not written here: the loader overwrites it.
        m_levels.emplace_back(IsRenderTarget() ? 0 : static_cast<size_t>(lw) * lh * bpp);
        m_surfaces.push_back(new D3D9Surface(dev, D3D9Surface::Kind::TextureLevel, lw, lh, f, u, p, this, i));
    }
    m_locked.assign(levels, false);
}

D3D9Texture::~D3D9Texture()
{
    for (D3D9Surface* s : m_surfaces) {
        s->device = device;
        delete s;
    }
    if (!device)
        return;
    if (m_gl)
        device->DeleteGlTextureLater(m_gl);
    if (sampleCopy)
        device->DeleteGlTextureLater(sampleCopy);
    device->ReleaseLayer(this, m_array, m_layer);
    device->OnTextureDestroyed(this);
}

void D3D9Texture::PreLoad()
{
    if (!device || IsRenderTarget())
        return;
    D3D9LockGuard g(device->Lock());
    if (device->OnGlThread()) {
        // Uploaded now, so no later present finds it still waiting.
        device->LeaveUploadQueue(this);
        if (m_dirty.load() || (!m_gl && !m_array))
            Upload();
        return;
    }
    // Joining the queue is all a thread handing over many textures does,
    // so that they all wait there together and the device makes room for
    // those of a size at once (the alpha blocks sprites are trimmed by
    // are made when the upload drops the CPU copy).
    if (queuedForUpload || !m_dirty.load())
        return;
    device->QueueUpload(this);
}

void D3D9Texture::Upload()
{
    if (InArrayClass())
        Binding();
    else
        GlName();
}

namespace {

// Formats whose texels come back from OpenGL as they went in.
bool ReadsBackExactly(D3DFORMAT f)
{
    return f == D3DFMT_A8R8G8B8 || f == D3DFMT_A4R4G4B4 || f == D3DFMT_A1R5G5B5 || f == D3DFMT_R5G6B5;
}

}  // namespace

bool D3D9Texture::CopyGoesWithUpload() const
{
    return !m_cpuCopyGone && !m_keepCpuCopy && pool == D3DPOOL_MANAGED && !IsRenderTarget() && !IsLocked() &&
           device && ReadsBackExactly(format);
}

bool D3D9Texture::MakeBlocksAhead(BlocksAhead& out)
{
    if (!CopyGoesWithUpload())
        return false;
    AlphaBlocksInto(out.alpha, 1);
    ColourBlocksInto(out.colour, 1);
    OpaqueBlocksInto(out.opaque);
    return true;
}

void D3D9Texture::TakeBlocksAhead(BlocksAhead& made)
{
    // Made from the copy as it still is (device lock held).
    const uint64_t serial = m_contentSerial.load();
    if (m_cpuCopyGone)
        return;
    if (made.alpha.serial == serial && made.alpha.levels == 1 && m_alphaBlocks.serial != serial)
        std::swap(m_alphaBlocks, made.alpha);
    if (made.colour.serial == serial && made.colour.levels == 1 && m_colourBlocks.serial != serial)
        std::swap(m_colourBlocks, made.colour);
    if (made.opaque.serial == serial && m_opaqueBlocks.serial != serial)
        std::swap(m_opaqueBlocks, made.opaque);
}

void D3D9Texture::DropCpuCopy()
{
    if (!CopyGoesWithUpload() || m_dirty.load() || (!m_gl && !m_array))
        return;
    // The trimming of sprites reads the alpha and colour blocks of the
    // first level and the leaving out of hidden draws its opaque blocks;
    // all need the copy.
    if (m_alphaBlocks.serial != m_contentSerial.load())
        AlphaBlocks(1);
    if (m_colourBlocks.serial != m_contentSerial.load())
        ColourBlocks(1);
    if (m_opaqueBlocks.serial != m_contentSerial.load())
        OpaqueBlocks();
    // Blocks all of one value keep that value alone from now on.
    m_alphaBlocks.used.Compact();
    m_colourBlocks.used.Compact();
    m_opaqueBlocks.full.Compact();
    for (auto& level : m_levels) {
        device->droppedCopyBytes += level.size();
        std::vector<BYTE, LargePageAllocator<BYTE>>().swap(level);
    }
    m_cpuCopyGone = true;
}

void D3D9Texture::ReadLevelFromGl(UINT level, BYTE* out)
{
    const D3D9GlUpload up = D3D9UploadFormat(format);
    const auto w = static_cast<GLsizei>(m_surfaces[level]->width), h = static_cast<GLsizei>(m_surfaces[level]->height);
    const auto bytes = static_cast<GLsizei>(static_cast<size_t>(w) * static_cast<size_t>(h) * D3D9FormatBytesPerPixel(format));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    if (!m_array) {
        glBindTexture(GL_TEXTURE_2D, m_gl);
        device->MarkTexturesDirty();
        glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), up.format, up.type, out);
        return;
    }
    if (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_get_texture_sub_image")) {
        glGetTextureSubImage(m_array->name, static_cast<GLint>(level), 0, 0, static_cast<GLint>(m_layer), w, h, 1,
                             up.format, up.type, bytes, out);
        return;
    }
    // Without reading a part of a texture: the layer through a framebuffer.
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, m_array->name, static_cast<GLint>(level),
                              static_cast<GLint>(m_layer));
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, w, h, up.format, up.type, out);
    glDeleteFramebuffers(1, &fbo);
}

bool D3D9Texture::RestoreCpuCopy()
{
    if (!m_cpuCopyGone)
        return true;
    if (!device || !device->OnGlThread() || (!m_gl && !m_array))
        return false;
    const UINT bpp = D3D9FormatBytesPerPixel(format);
    // The levels OpenGL holds (those below the first of a texture with a
    // level source are made again when needed).
    for (UINT i = 0; i < GlLevels(); ++i) {
        // Empty since the drop (no capacity left), so the read-back fills a
        // fresh block.
        m_levels[i].resize(static_cast<size_t>(m_surfaces[i]->width) * m_surfaces[i]->height * bpp);
        ReadLevelFromGl(i, m_levels[i].data());
    }
    m_cpuCopyGone = false;
    ++device->stats.readbacks;
    return true;
}

BYTE* D3D9Texture::CpuLevelBits(UINT level, UINT& pitch)
{
    if (m_cpuCopyGone && !RestoreCpuCopy())
        return nullptr;
    if (level > 0 && m_levelSource)
        MakeLowerLevels();
    return LevelBits(level, pitch);
}

bool D3D9Texture::TakeLevelSource(std::unique_ptr<D3D9LevelSource> source)
{
    if (!source || !device || !D3D9MayMakeLowerLevelsWhenNeeded(pool, usage, format, static_cast<UINT>(m_levels.size())) ||
        IsLocked() || m_gl || m_array || m_cpuCopyGone)
        return false;
    for (size_t i = 1; i < m_levels.size(); ++i)
        std::vector<BYTE, LargePageAllocator<BYTE>>().swap(m_levels[i]);
    m_levelSource = std::move(source);
    return true;
}

void D3D9Texture::MakeLowerLevels()
{
    if (!m_levelSource || m_levels[0].empty() || !m_levels[1].empty())
        return;
    const UINT count = static_cast<UINT>(m_levels.size());
    const UINT bpp = D3D9FormatBytesPerPixel(format);
    std::vector<BYTE*> bits(count, nullptr);
    std::vector<UINT> pitches(count, 0);
    for (UINT i = 1; i < count; ++i) {
        m_levels[i].resize(static_cast<size_t>(m_surfaces[i]->width) * m_surfaces[i]->height * bpp);
        bits[i] = m_levels[i].data();
        pitches[i] = m_surfaces[i]->width * bpp;
    }
    ++device->lowerLevelsMade;
    if (!m_levelSource->MakeLevels(m_levels[0].data(), width * bpp, bits.data(), pitches.data(), count))
        ++device->lowerLevelsFromFirst;
}

bool D3D9Texture::KeepLowerLevels()
{
    if (!m_levelSource)
        return true;
    if (m_cpuCopyGone && !RestoreCpuCopy())
        return false;
    MakeLowerLevels();
    m_levelSource.reset();
    ++device->lowerLevelsKept;
    // The storage that holds the first level alone gives way at the next
    // use to one of every level.
    MarkDirty();
    return true;
}

HRESULT D3D9Texture::QueryInterface(const GUID& iid, void** ppv)
{
    return AnswerQuery(iid, ppv,
                       {&IID_IUnknown, &IID_IDirect3DResource9, &IID_IDirect3DBaseTexture9, &IID_IDirect3DTexture9});
}

size_t D3D9Texture::BlockBytes() const
{
    return m_alphaBlocks.used.Bytes() + m_colourBlocks.used.Bytes() + m_opaqueBlocks.full.Bytes();
}

size_t D3D9Texture::CpuCopyBytes() const
{
    size_t bytes = 0;
    for (const auto& level : m_levels)
        bytes += level.capacity();
    return bytes;
}

void D3D9Texture::DestroySelf()
{
    if (!device) {
        delete this;
        return;
    }
    D3D9LockGuard g(device->Lock());
    device->DeleteTexture(this);
}

HRESULT D3D9Texture::GetDevice(IDirect3DDevice9** ppDevice) { return HandOutCounted(device, ppDevice); }

HRESULT D3D9Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* pDesc)
{
    if (level >= m_surfaces.size())
        return D3DERR_INVALIDCALL;
    return m_surfaces[level]->GetDesc(pDesc);
}

HRESULT D3D9Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** pp)
{
    if (!pp || level >= m_surfaces.size())
        return D3DERR_INVALIDCALL;
    AddRef();
    *pp = m_surfaces[level];
    return D3D_OK;
}

BYTE* D3D9Texture::LevelBits(UINT level, UINT& pitch)
{
    if (level >= m_levels.size() || m_levels[level].empty())
        return nullptr;
    pitch = m_surfaces[level]->width * D3D9FormatBytesPerPixel(format);
    return m_levels[level].data();
}

bool D3D9Texture::BeforeWrite()
{
    // Draws recorded earlier must still see the old pixels.
    if (device->OnGlThread() && device->IsTextureInUse(this))
        device->FlushBatch();
    // The levels below keep what they held: made from the old first level
    // (from the level source) now, and kept.
    return KeepLowerLevels();
}

HRESULT D3D9Texture::LockRect(UINT level, D3DLOCKED_RECT* out, const RECT* pRect, DWORD flags)
{
    if (!out || level >= m_surfaces.size())
        return D3DERR_INVALIDCALL;
    if (IsRenderTarget())
        return m_surfaces[level]->LockRect(out, pRect, flags);
    if (!device)
        return D3DERR_INVALIDCALL;
    // Off the device's thread a copy that went is read back there first
    // (unless this thread holds the device and so cannot wait for it).
    if (!device->OnGlThread() && !device->Lock().HeldHere()) {
        bool gone = false;
        {
            D3D9LockGuard g(device->Lock());
            gone = m_cpuCopyGone;
        }
        if (gone && !device->AwaitCpuCopy(this))
            return D3DERR_INVALIDCALL;
    }
    D3D9LockGuard g(device->Lock());
    D3D9Surface* s = m_surfaces[level];
    RECT r = pRect ? *pRect : s->Whole();
    if (m_locked[level] || !s->Holds(r))
        return D3DERR_INVALIDCALL;
    // A texture written again after its copy went keeps the copy.
    if (m_cpuCopyGone && !(flags & D3DLOCK_READONLY))
        m_keepCpuCopy = true;
    UINT pitch = 0;
    BYTE* bits = CpuLevelBits(level, pitch);
    UINT bpp = D3D9FormatBytesPerPixel(format);
    if (!bits || !bpp)
        return D3DERR_INVALIDCALL;
    if (!(flags & D3DLOCK_READONLY) && !BeforeWrite())
        return D3DERR_INVALIDCALL;
    m_locked[level] = true;
    m_lockFlags = flags;
    out->Pitch = static_cast<INT>(pitch);
    out->pBits = bits + r.top * pitch + r.left * bpp;
    return D3D_OK;
}

HRESULT D3D9Texture::UnlockRect(UINT level)
{
    if (level >= m_surfaces.size())
        return D3DERR_INVALIDCALL;
    if (IsRenderTarget())
        return m_surfaces[level]->UnlockRect();
    if (!device)
        return D3DERR_INVALIDCALL;
    D3D9LockGuard g(device->Lock());
    if (!m_locked[level])
        return D3DERR_INVALIDCALL;
    m_locked[level] = false;
    if (!(m_lockFlags & D3DLOCK_READONLY))
        MarkDirty();
    else if (device->OnGlThread())
        DropCpuCopy();  // read back for reading alone: OpenGL's copy is the same
    return D3D_OK;
}

HRESULT D3D9Texture::AddDirtyRect(const RECT*)
{
    MarkDirty();
    return D3D_OK;
}

GLuint D3D9Texture::GlName()
{
    const bool locked = std::find(m_locked.begin(), m_locked.end(), true) != m_locked.end();
    if (m_gl && m_glLevels != GlLevels()) {
        // Kept its lower levels since: a texture of every level replaces it.
        if (device->IsTextureInBatch(this))
            device->FlushBatch();
        device->DeleteGlTextureLater(m_gl);
        m_gl = 0;
    }
    if (!m_gl) {
        glGenTextures(1, &m_gl);
        m_glLevels = GlLevels();
        device->MarkTexturesDirty();
        glBindTexture(GL_TEXTURE_2D, m_gl);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(m_glLevels) - 1);
        // The storage takes the CPU copy as it is made, unless the copy is
        // being written (render targets have none).
        const bool fill = !IsRenderTarget() && m_dirty.load() && !locked;
        D3D9GlUpload up{GL_BGRA, GL_UNSIGNED_BYTE};
        if (fill) {
            m_dirty.store(false);
            up = D3D9UploadFormat(format);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        }
        for (UINT i = 0; i < m_glLevels; ++i)
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i),
                         static_cast<GLint>(IsRenderTarget() ? D3D9InternalFormat(format) : D3D9TextureInternalFormat(format, device->Stores16Bit())),
                         static_cast<GLsizei>(m_surfaces[i]->width), static_cast<GLsizei>(m_surfaces[i]->height), 0,
                         up.format, up.type, fill ? m_levels[i].data() : nullptr);
        if (IsRenderTarget())
            m_dirty.store(false);
        if (fill) {
            CountUpload();
            DropCpuCopy();
        }
    }
    if (m_dirty.load() && !IsRenderTarget()) {
        if (locked)
            return m_gl;  // being written: keep the last upload until unlocked
        m_dirty.store(false);
        D3D9GlUpload up = D3D9UploadFormat(format);
        device->MarkTexturesDirty();
        glBindTexture(GL_TEXTURE_2D, m_gl);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        for (UINT i = 0; i < m_glLevels; ++i)
            glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), 0, 0, static_cast<GLsizei>(m_surfaces[i]->width),
                            static_cast<GLsizei>(m_surfaces[i]->height), up.format, up.type, m_levels[i].data());
        CountUpload();
        DropCpuCopy();
    }
    return m_gl;
}

void D3D9Texture::CountUpload()
{
    size_t bytes = 0;
    for (UINT i = 0; i < GlLevels(); ++i)
        bytes += m_levels[i].size();
    ++device->stats.uploads;
    device->stats.uploadBytes += bytes;
    device->stats.uploadLargestBytes = std::max<uint64_t>(device->stats.uploadLargestBytes, bytes);
}

bool D3D9MayMakeLowerLevelsWhenNeeded(D3DPOOL pool, DWORD usage, D3DFORMAT format, UINT levels)
{
    return pool == D3DPOOL_MANAGED && (usage & D3DUSAGE_RENDERTARGET) == 0 && levels >= 2 && D3D9IsColorFormat(format);
}

bool D3D9MakeLowerLevelsWhenNeeded(IDirect3DTexture9* texture, std::unique_ptr<D3D9LevelSource> source)
{
    auto* t = static_cast<D3D9Texture*>(texture);
    if (!t || !t->device)
        return false;
    D3D9LockGuard g(t->device->Lock());
    return t->TakeLevelSource(std::move(source));
}

size_t D3D9Device::TexturesMakingLowerLevels() const
{
    return static_cast<size_t>(
        std::count_if(m_liveTextures.begin(), m_liveTextures.end(), [](const D3D9Texture* t) { return t->MakesLowerLevels(); }));
}

size_t D3D9Device::TextureBlockBytes() const
{
    size_t bytes = 0;
    for (const D3D9Texture* t : m_liveTextures)
        bytes += t->BlockBytes();
    return bytes;
}

size_t D3D9Device::CpuCopyBytes(size_t* alsoInGl) const
{
    size_t bytes = 0, both = 0;
    for (const D3D9Texture* t : m_liveTextures) {
        const size_t held = t->CpuCopyBytes();
        bytes += held;
        if (t->pool == D3DPOOL_MANAGED && t->HeldByGl())
            both += held;
    }
    if (alsoInGl)
        *alsoInGl = both;
    return bytes;
}

// ---------------------------------------------------------------------------
// The upload queue and CPU copies asked for from other threads

void D3D9Device::QueueUpload(D3D9Texture* texture)
{
    texture->queuedForUpload = true;
    m_uploadQueue.push_back(texture);
    m_queuedCount.store(m_uploadQueue.size());
    // A present may be waiting for it.
    if (!m_expected.empty())
        NotifyUploadRoom();
}

bool D3D9Device::AwaitQueuedUpload(std::chrono::steady_clock::time_point until)
{
    // Only a present's own hold of the device may be let go, and only
    // while a loader on another thread hands over textures told of ahead.
    if (m_expected.empty() || m_expectedUploadedHere.load() || !m_lock.HeldOnceHere() ||
        lossState.load() != D3D9TestLossState::None)
        return false;
    m_lock.unlock();
    {
        std::unique_lock<std::mutex> g(m_roomLock);
        m_roomMade.wait_until(g, until, [this] { return m_queuedCount.load() > 0; });
    }
    m_lock.lock();
    return !m_uploadQueue.empty();
}

void D3D9Device::LeaveUploadQueue(D3D9Texture* texture)
{
    if (!texture->queuedForUpload)
        return;
    texture->queuedForUpload = false;
    m_uploadQueue.erase(std::find(m_uploadQueue.begin(), m_uploadQueue.end(), texture));
    m_queuedCount.store(m_uploadQueue.size());
    m_leftQueue.fetch_add(1);
    NotifyUploadRoom();
}

void D3D9Device::NotifyUploadRoom()
{
    // Taken and let go, so that a waiter between its test and its wait
    // sees the change or gets the notice.
    { std::lock_guard<std::mutex> g(m_roomLock); }
    m_roomMade.notify_all();
}

void D3D9Device::SetLossState(D3D9TestLossState state)
{
    lossState.store(state);
    NotifyUploadRoom();
}

bool D3D9Device::AwaitUploadRoom(size_t most)
{
    std::unique_lock<std::mutex> g(m_roomLock);
    auto room = [&] {
        return m_queuedCount.load() <= most || lossState.load() != D3D9TestLossState::None ||
               m_expectedUploadedHere.load() || m_roomStalled.load();
    };
    while (!room()) {
        const uint64_t left = m_leftQueue.load();
        // Long enough that only a device thread that stopped presenting
        // reaches it.
        if (!m_roomMade.wait_for(g, std::chrono::seconds(10), [&] { return room() || m_leftQueue.load() != left; })) {
            m_roomStalled.store(true);
            return false;
        }
    }
    return !m_roomStalled.load();
}

void D3D9Device::DrainUploads(double budgetMs)
{
    const auto start = std::chrono::steady_clock::now();
    const bool timed = budgetMs < std::numeric_limits<double>::infinity();
    const auto until = start + std::chrono::microseconds(timed ? static_cast<int64_t>(budgetMs * 1000.0) : 0);
    for (;;) {
        PrepareStorage();
        if (m_uploadQueue.empty()) {
            // While a loader hands over textures told of ahead one by one,
            // the rest of the budget takes them as they come.
            if (timed && AwaitQueuedUpload(until))
                continue;
            break;
        }
        D3D9Texture* t = m_uploadQueue.front();
        m_uploadQueue.pop_front();
        t->queuedForUpload = false;
        // A texture being written waits for its next use.
        if (!t->IsLocked()) {
            t->Upload();
            ++stats.queuedUploads;
        }
        // Its CPU copy went with the upload: a loader waiting for room
        // makes the next picture meanwhile.
        m_queuedCount.store(m_uploadQueue.size());
        m_leftQueue.fetch_add(1);
        NotifyUploadRoom();
        if (std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() >= budgetMs)
            break;
    }
    if (m_uploadQueue.empty())
        DropSpareStorage();
    // The copies that went were freed in the heaps of the threads that
    // made them, where the allocator keeps them; they go back to the
    // system once they add up.
    if (droppedCopyBytes >= kTrimHeapBytes) {
        droppedCopyBytes = 0;
        malloc_trim(0);
    }
}

void D3D9ExpectTextures(IDirect3DDevice9* device, const D3D9TextureLayout* layouts, size_t count)
{
    if (!device || !layouts)
        return;
    auto* d = static_cast<D3D9Device*>(device);
    D3D9LockGuard g(d->Lock());
    d->ExpectTextures(layouts, count);
}

void D3D9ForgetExpectedTextures(IDirect3DDevice9* device)
{
    if (!device)
        return;
    auto* d = static_cast<D3D9Device*>(device);
    D3D9LockGuard g(d->Lock());
    d->ForgetExpectedTextures();
}

void D3D9PreLoadExpected(IDirect3DTexture9* texture)
{
    auto* t = static_cast<D3D9Texture*>(texture);
    if (!t)
        return;
    if (t->device) {
        // The blocks the upload would make on the device's thread, made
        // here while the loader holds the texture alone.
        D3D9Texture::BlocksAhead blocks;
        const bool made = t->MakeBlocksAhead(blocks);
        D3D9LockGuard g(t->device->Lock());
        if (made)
            t->TakeBlocksAhead(blocks);
        t->expected = !t->HoldsLayer() && t->InArrayClass() && t->device->ExpectedOfKind(t->ArrayKind()) > 0;
    }
    t->PreLoad();
}

bool D3D9OnDeviceThread(IDirect3DDevice9* device) { return device && static_cast<D3D9Device*>(device)->OnGlThread(); }

bool D3D9AwaitUploadRoom(IDirect3DDevice9* device, size_t most)
{
    if (!device || D3D9OnDeviceThread(device))
        return true;
    return static_cast<D3D9Device*>(device)->AwaitUploadRoom(most);
}

void D3D9UploadQueued(IDirect3DDevice9* device)
{
    if (!D3D9OnDeviceThread(device))
        return;
    auto* d = static_cast<D3D9Device*>(device);
    D3D9LockGuard g(d->Lock());
    d->DrainUploads(std::numeric_limits<double>::infinity());
}

bool D3D9Device::AwaitCpuCopy(D3D9Texture* texture)
{
    // Held by the request, so that it outlives the wait.
    texture->AddRef();
    std::unique_lock<std::mutex> g(m_copyLock);
    if (!texture->copyRequested) {
        texture->copyRequested = true;
        m_copyRequests.push_back(texture);
        m_copyWanted.store(true);
    }
    // Long enough that only a device thread that stopped taking the device
    // reaches it.
    const bool served =
        m_copyServed.wait_for(g, std::chrono::seconds(30), [texture] { return !texture->copyRequested; });
    if (!served) {
        const auto it = std::find(m_copyRequests.begin(), m_copyRequests.end(), texture);
        if (it != m_copyRequests.end()) {
            m_copyRequests.erase(it);
            texture->copyRequested = false;
        } else {
            // Being read now: that ends soon.
            m_copyServed.wait(g, [texture] { return !texture->copyRequested; });
        }
    }
    g.unlock();
    texture->Release();
    return served;
}

void D3D9Device::ServeCopyRequests()
{
    if (!m_copyWanted.load())
        return;
    std::vector<D3D9Texture*> requests;
    {
        std::lock_guard<std::mutex> g(m_copyLock);
        requests.swap(m_copyRequests);
        m_copyWanted.store(false);
    }
    for (D3D9Texture* t : requests)
        t->RestoreCpuCopy();
    {
        std::lock_guard<std::mutex> g(m_copyLock);
        for (D3D9Texture* t : requests)
            t->copyRequested = false;
    }
    m_copyServed.notify_all();
}
