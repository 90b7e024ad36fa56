// The Direct3D 9 device of the stand-in: creation on an OpenGL context,
// the recorded render, texture-stage and sampler states with Direct3D 9's
// defaults, transforms, lights, targets, clear, present, reset and the
// resource factories. Drawing is in d3d9_draw.cpp.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_object.h"
#include "platform/d3d9/renderer_info.h"
#include "platform/window/edit_control.h"
#include "platform/window/sdl_internal.h"
#include "platform/window/window.h"

namespace {

// Gives a float's bit pattern as a DWORD, the form in which Direct3D 9 takes float render states:
// 1.0f becomes 0x3F800000. The copy through memcpy keeps this defined, where reading the float
// through a DWORD pointer would break the aliasing rules.
DWORD FloatBits(float f)
{
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

const D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

// Accepts view, projection, the eight texture matrices (16 to 23) and the 256 world matrices (256
// to 511). The setters and getters index m_transforms straight by the value, so this test has to
// come before any indexing.
bool ValidTransform(DWORD t) { return t == D3DTS_VIEW || t == D3DTS_PROJECTION || (t >= 16 && t <= 23) || (t >= 256 && t < 512); }

D3D9Device* Impl(IDirect3DDevice9* d) { return static_cast<D3D9Device*>(d); }

// The context this thread last made current through a device; every
// device's GL calls go to whatever is current, so a device makes its own
// current when it is used after another (or after another was destroyed,
// which leaves none current).
thread_local void* t_currentContext = nullptr;

// Records the context along with making it current. OnLockTaken compares against this record to
// skip needless switches, so a switch made past this function must update t_currentContext itself,
// as the destructor does.
void MakeContextCurrent(SDL_Window* window, void* context)
{
    SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(context));
    t_currentContext = context;
}

// Plain function with the shape the lock's hook takes; Init registers it with the device as its
// argument, and the destructor takes it out before the GL objects go.
void OnDeviceLockTaken(void* device) { static_cast<D3D9Device*>(device)->OnLockTaken(); }

// Gives the surface bound to a target with one more reference;
// D3DERR_NOTFOUND (and null) when none is bound.
HRESULT HandOutBound(D3D9Surface* bound, IDirect3DSurface9** pp)
{
    *pp = bound;
    // The null has already been stored by now, so a caller that ignores the result still reads a
    // null pointer and not its old value.
    if (!bound)
        return D3DERR_NOTFOUND;
    bound->AddRef();
    return D3D_OK;
}

// Textures and surfaces are 1 to 8192 texels each way.
bool SizeAllowed(UINT width, UINT height) { return width > 0 && height > 0 && width <= 8192 && height <= 8192; }

// A stand-alone surface of `kind` for `pp`, when there is somewhere to put
// it, its size is allowed and `fits` (its format and pool suit the kind).
HRESULT NewSurface(D3D9Device* device, D3D9Surface::Kind kind, UINT width, UINT height, D3DFORMAT format,
                   DWORD usage, D3DPOOL pool, bool fits, IDirect3DSurface9** pp)
{
    if (!pp)
        return D3DERR_INVALIDCALL;
    *pp = nullptr;
    // Size and kind are checked after the output is nulled, so a refused request leaves null
    // behind. `fits` is worked out by each caller, since colour and depth kinds accept different
    // formats.
    if (!SizeAllowed(width, height) || !fits)
        return D3DERR_INVALIDCALL;
    D3D9LockGuard g(device->Lock());
    *pp = new D3D9Surface(device, kind, width, height, format, usage, pool, nullptr, 0);
    return D3D_OK;
}

// The client size of the device window (a child window shares the SDL
// window of its top-level window).
void ClientSize(HWND hwnd, UINT* w, UINT* h)
{
    // An empty or unobtainable client rectangle falls back to the SDL window's size, and both
    // results are raised to at least 1. A back buffer sized from here therefore never gets a zero
    // side, even while the window has no area.
    RECT rc{};
    if (!GetClientRect(hwnd, &rc) || rc.right <= rc.left || rc.bottom <= rc.top) {
        int sw = 0, sh = 0;
        SDL_GetWindowSize(PlatformSdlWindow(hwnd), &sw, &sh);
        rc = {0, 0, sw, sh};
    }
    *w = static_cast<UINT>(std::max<LONG>(rc.right - rc.left, 1));
    *h = static_cast<UINT>(std::max<LONG>(rc.bottom - rc.top, 1));
}

}  // namespace

// ---------------------------------------------------------------------------
// Test hooks

void D3D9TestSetLossState(IDirect3DDevice9* device, D3D9TestLossState state)
{
    if (device)
        Impl(device)->SetLossState(state);
}

D3D9TestStats D3D9TestGetStats(IDirect3DDevice9* device) { return device ? Impl(device)->stats : D3D9TestStats{}; }

// Causes are numbered in runs: render states first, then stage states, then sampler states, and
// from kD3D9BreakTransform on the causes with names of their own. The result is owned by static
// tables and must not be freed.
const char* D3D9TestBreakCauseName(int cause)
{
    static const char* const kNamed[] = {"transform",   "viewport",     "material",      "light",
                                         "scissor",     "stage_texture", "fvf",
                                         "primitive",   "stride",       "full",          "blend_mix",
                                         "texture_store", "upload",     "target",        "cost",          "other"};
    // Stops the build when a named cause is added or removed without its string, which would
    // otherwise shift every later name by one.
    static_assert(sizeof(kNamed) / sizeof(kNamed[0]) == kD3D9BreakCauses - kD3D9BreakTransform);
    // Built once, on the first call, and kept for the life of the program, so that the c_str()
    // pointers returned below stay valid. A cause three places after kD3D9BreakStageState reads
    // "stage_state_3".
    static const std::vector<std::string> numbered = [] {
        std::vector<std::string> v;
        for (int i = 0; i < kD3D9BreakTransform; ++i)
            v.push_back(i < kD3D9BreakStageState     ? "render_state_" + std::to_string(i)
                        : i < kD3D9BreakSamplerState ? "stage_state_" + std::to_string(i - kD3D9BreakStageState)
                                                     : "sampler_state_" + std::to_string(i - kD3D9BreakSamplerState));
        return v;
    }();
    if (cause < 0 || cause >= kD3D9BreakCauses)
        return "";
    return cause < kD3D9BreakTransform ? numbered[static_cast<size_t>(cause)].c_str()
                                       : kNamed[cause - kD3D9BreakTransform];
}

// Sets wordsWanted and hands over the list by swapping, which leaves the device's own list empty:
// each entry is returned by one call and not repeated by the next.
std::vector<std::string> D3D9TestTakeNewDrawStates(IDirect3DDevice9* device)
{
    std::vector<std::string> made;
    if (device) {
        Impl(device)->wordsWanted = true;
        made.swap(Impl(device)->newDrawStates);
    }
    return made;
}

void D3D9TestResetStats(IDirect3DDevice9* device)
{
    if (device)
        Impl(device)->stats = D3D9TestStats{};
}

void D3D9TestFlush(IDirect3DDevice9* device)
{
    if (device) {
        D3D9LockGuard g(Impl(device)->Lock());
        Impl(device)->FlushBatch();
    }
}

namespace {
// These three are read once, in Init. Changing one affects devices created afterwards; a device
// already running keeps what it chose.
std::atomic<bool> g_allowBufferStorage{true};
std::atomic<bool> g_allowTextureSlots{true};
std::atomic<double> g_costlyBatchArea{kCostlyBatchArea};
}

std::atomic<bool> g_d3d9AllowTrimming{true};
void D3D9TestAllowTrimming(bool allow) { g_d3d9AllowTrimming.store(allow); }
// While set, DrawSpan wraps its in-order drawing in a samples-passed query and reads the result at
// once. That read waits for the rasteriser, so timings taken with it on are not those of a normal
// run.
std::atomic<bool> g_d3d9CountSpritePixels{false};
void D3D9TestCountSpritePixels(bool count) { g_d3d9CountSpritePixels.store(count); }

void D3D9TestSetCostlyBatchArea(double pixels) { g_costlyBatchArea.store(pixels); }
double D3D9TestCostlyBatchArea() { return g_costlyBatchArea.load(); }

void D3D9TestAllowBufferStorage(bool allow) { g_allowBufferStorage.store(allow); }

// Init copies this into m_store16Bit.
std::atomic<bool> g_d3d9Store16Bit{true};
void D3D9TestStore16BitTextures(bool keep16) { g_d3d9Store16Bit.store(keep16); }

size_t D3D9TestQueuedUploads(IDirect3DDevice9* device)
{
    if (!device)
        return 0;
    D3D9LockGuard g(Impl(device)->Lock());
    return Impl(device)->QueuedUploads();
}

// Asks OpenGL itself which array is bound to the slot's unit, instead of trusting the device's
// records. Gives 0 for a null device, a stage or slot out of range, or a call off the OpenGL
// thread.
uint32_t D3D9TestSlotTexture(IDirect3DDevice9* device, int stage, int slot)
{
    if (!device || stage < 0 || stage >= d3d9state::kStages || slot < 0 || slot >= d3d9state::kSlots)
        return 0;
    D3D9LockGuard g(Impl(device)->Lock());
    if (!Impl(device)->OnGlThread())
        return 0;
    GLint active = 0, name = 0;
    // Reading a unit's binding means selecting that unit, so the active one is saved here and put
    // back below; code that counts on the active unit then notices nothing.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + d3d9state::SlotUnit(stage, slot));
    glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &name);
    glActiveTexture(static_cast<GLenum>(active));
    return static_cast<uint32_t>(name);
}

// Leaves the range and thread checks to D3D9TestSlotTexture: a name of 0 from there returns the
// default result before any array is queried.
D3D9TestSlotSampling D3D9TestGetSlotSampling(IDirect3DDevice9* device, int stage, int slot)
{
    D3D9TestSlotSampling out;
    const uint32_t name = D3D9TestSlotTexture(device, stage, slot);
    if (!name)
        return out;
    D3D9LockGuard g(Impl(device)->Lock());
    GLint active = 0, bound = 0, format = 0, width = 0, height = 0, maxLevel = 0, secondWidth = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + d3d9state::SlotUnit(stage, slot));
    glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &bound);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexParameteriv(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    // OpenGL reports width 0 for a level that has no image. Lower levels count as present when the
    // maximum level allows them and level 1 really has storage.
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 1, GL_TEXTURE_WIDTH, &secondWidth);
    glActiveTexture(static_cast<GLenum>(active));
    // A power of two shares no bit with the number below it: 256 & 255 is 0, while 96 & 95 is 64.
    // Zero is ruled out first, as it would pass the bit test.
    auto powerOfTwo = [](GLint n) { return n > 0 && (n & (n - 1)) == 0; };
    out.internalFormat = format;
    out.widthPowerOfTwo = powerOfTwo(width);
    out.heightPowerOfTwo = powerOfTwo(height);
    out.levels = maxLevel > 0 && secondWidth > 0;
    return out;
}

void D3D9TestOnStorageMade(IDirect3DDevice9* device, void (*fn)(void*), void* arg)
{
    D3D9LockGuard g(Impl(device)->Lock());
    Impl(device)->m_onStorageMade = fn;
    Impl(device)->m_onStorageMadeArg = arg;
}

bool D3D9TestHasCpuCopy(IDirect3DTexture9* texture)
{
    auto* t = static_cast<D3D9Texture*>(texture);
    // DestroySelf clears `device` in textures that outlive it. Such a texture has no lock to take
    // and is reported as having its pixels; a null texture is reported as having none.
    if (!t || !t->device)
        return t != nullptr;
    D3D9LockGuard g(t->device->Lock());
    return t->HasCpuCopy();
}

UINT D3D9TestGlLevels(IDirect3DTexture9* texture)
{
    auto* t = static_cast<D3D9Texture*>(texture);
    if (!t || !t->device)
        return 0;
    D3D9LockGuard g(t->device->Lock());
    return t->GlLevels();
}

void D3D9TestAllowArraysPerDraw(bool allow) { g_allowTextureSlots.store(allow); }

void D3D9TestAllowPairFusion(IDirect3DDevice9* device, bool allow)
{
    if (device) {
        D3D9LockGuard g(Impl(device)->Lock());
        Impl(device)->AllowPairFusion(allow);
    }
}

bool D3D9TestFusesPairs(IDirect3DDevice9* device) { return device && Impl(device)->FusesPairs(); }

bool D3D9TestUsesBufferStorage(IDirect3DDevice9* device) { return device && Impl(device)->StreamsPersistently(); }

// DrawSpan compares this with what the span's lists still hold once they are cleared. Above the
// budget their memory is given back; below it the capacity is kept for the next span.
std::atomic<size_t> g_d3d9RecordBudget{kRecordBudgetBytes};
size_t D3D9TestRecordBudgetBytes() { return g_d3d9RecordBudget.load(); }
void D3D9TestSetRecordBudgetBytes(size_t bytes) { g_d3d9RecordBudget.store(bytes); }

D3D9TestArrayStats D3D9TestGetArrayStats(IDirect3DDevice9* device)
{
    D3D9TestArrayStats st;
    if (device) {
        // One lock covers the whole reading, so the figures belong to the same moment and can be
        // compared with each other.
        D3D9LockGuard g(Impl(device)->Lock());
        st.arrays = Impl(device)->ArrayCount(&st.layersInUse);
        st.storageBytes = Impl(device)->ArrayStorageBytes(&st.usedBytes);
        st.recordBytes = Impl(device)->RecordBytes(&st.spanRecords);
        st.levelsOnDemand = Impl(device)->TexturesMakingLowerLevels();
        st.lowerLevelsMade = Impl(device)->lowerLevelsMade;
        st.lowerLevelsFromFirst = Impl(device)->lowerLevelsFromFirst;
        st.lowerLevelsKept = Impl(device)->lowerLevelsKept;
        st.textureBlockBytes = Impl(device)->TextureBlockBytes();
        st.cpuCopyBytes = Impl(device)->CpuCopyBytes(&st.cpuCopyAlsoInGlBytes);
        st.surfaces = Impl(device)->LiveSurfaces();
        st.texturesToDelete = Impl(device)->TexturesToDelete();
    }
    return st;
}

void D3D9TestFinish(IDirect3DDevice9* device)
{
    if (!device)
        return;
    D3D9LockGuard g(Impl(device)->Lock());
    Impl(device)->FlushBatch();
    if (Impl(device)->OnGlThread()) {
        // The null target stands for any target, so a picture presented but not yet shown goes to
        // the window too. Only then does glFinish wait, with nothing left behind that it would
        // miss.
        Impl(device)->BeforeTargetUse(nullptr);
        glFinish();
    }
}

namespace {
// Read in Init, where the driver's support is checked as well; a device keeps its choice in
// m_copiesTargets.
std::atomic<bool> g_copyTargets{true};
}
void D3D9TestCopyTargetsForSampling(bool copy) { g_copyTargets.store(copy); }

namespace {
// Looked at each time a picture is shown, so it can be switched at any moment. Each picture kept
// is a full copy of the back buffer, and they pile up until D3D9TestTakeShownPictures takes them.
std::atomic<bool> g_keepShownPictures{false};
}
void D3D9TestKeepShownPictures(bool keep) { g_keepShownPictures.store(keep); }

std::vector<std::vector<DWORD>> D3D9TestTakeShownPictures(IDirect3DDevice9* device)
{
    std::vector<std::vector<DWORD>> pictures;
    if (device) {
        D3D9LockGuard g(Impl(device)->Lock());
        pictures.swap(Impl(device)->shownPictures);
    }
    return pictures;
}

// Present reads this on every call. Switching it off does not lose a picture still waiting,
// because Present shows that one before it looks here.
std::atomic<bool> g_d3d9ShowPresentsLater{true};
void D3D9TestShowPresentsLater(bool later) { g_d3d9ShowPresentsLater.store(later); }
std::atomic<bool> g_d3d9SpanStaysAside{true};
void D3D9TestKeepSpanAside(bool aside) { g_d3d9SpanStaysAside.store(aside); }

// ---------------------------------------------------------------------------
// Life cycle

D3D9Device::D3D9Device(D3D9Object* d3d, D3DDEVTYPE type, HWND focus, DWORD flags)
    : m_d3d(d3d), m_type(type), m_focus(focus), m_flags(flags)
{
    // The device keeps the Direct3D object alive for as long as it lives; the matching Release is
    // the destructor's last step.
    m_d3d->AddRef();
    // Room for 256 constant registers of four floats each; the constant setters and getters check
    // their ranges against the same 256.
    m_vsConst.assign(256 * 4, 0.0f);
}

// Builds the device from the window up: context, checked parameters, GL objects, then the implicit
// surfaces and default states. Each part uses the ones before it. A false return can leave a
// context behind, which the destructor deletes.
bool D3D9Device::Init(D3DPRESENT_PARAMETERS* pp)
{
    m_hwnd = pp->hDeviceWindow ? pp->hDeviceWindow : m_focus;
    m_window = PlatformSdlWindow(m_hwnd);
    if (!m_window)
        return false;
    // SDL reads these attributes when the context is made, so they have to be set before
    // SDL_GL_CreateContext.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context)
        return false;
    MakeContextCurrent(m_window, m_context);
    // The creating thread becomes the OpenGL thread. Calls that need the context compare against
    // it and refuse, or put their work off, when made from another thread.
    m_glThread = std::this_thread::get_id();
    m_lock.SetOnAcquire(&::OnDeviceLockTaken, this);
    CaptureRendererInfo();
    // SDL applies the interval to the current context, hence after MakeContextCurrent. Every
    // presentation interval but the immediate one is treated as one swap per refresh.
    SDL_GL_SetSwapInterval(pp->PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);

    // A first device without a back buffer format takes the desktop's.
    D3DDISPLAYMODE desktop{};
    if (pp->BackBufferFormat == D3DFMT_UNKNOWN)
        m_d3d->GetAdapterDisplayMode(0, &desktop);
    // Comes before any GL object sized by the parameters: CreateImplicitSurfaces and
    // SetDefaultStates read the m_pp that this fills in.
    if (!AdoptParameters(pp, desktop.Format))
        return false;

    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    // Buffer storage keeps the rings mapped for good (OpenGL 4.4 or the
    // extension); plain OpenGL 3.3 maps each write.
    const bool persistent = g_allowBufferStorage.load() &&
                            (epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_buffer_storage"));
    GLint maxLayers = 0;
    glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &maxLayers);
    m_maxArrayLayers = static_cast<UINT>(std::clamp<GLint>(maxLayers, 4, static_cast<GLint>(d3d9state::kMaxLayers)));
    // A stage may draw from several arrays in one batch where shaders can
    // index samplers per draw (OpenGL 4.0 or the extension) and the units
    // suffice. The index is the same across a triangle but not across the
    // batch, which OpenGL leaves undefined for a sampler array: only the
    // software rasteriser, which shades every triangle on its own, is known
    // to take it; other drivers keep one array per stage and batch.
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const bool perTriangleShading = renderer && std::strstr(renderer, "llvmpipe") != nullptr;
    // All four conditions must hold: shaders able to pick a sampler, enough texture units, shading
    // triangle by triangle, and the test switch. If one fails, each stage gets a single slot.
    const bool pickArrays = (epoxy_gl_version() >= 40 || epoxy_has_gl_extension("GL_ARB_gpu_shader5")) &&
                            units >= d3d9state::kUnits && perTriangleShading && g_allowTextureSlots.load();
    m_stageSlots = pickArrays ? d3d9state::kSlots : 1;
    m_costlyBatchArea = g_costlyBatchArea.load();
    m_store16Bit = g_d3d9Store16Bit.load();
    // A draw and its blended second pass become one where the blend the
    // fused program imitates is the driver's: the software rasteriser's.
    m_fuseSupported = perTriangleShading;
    // RefreshSampleCopies relies on glCopyImageSubData, which needs OpenGL 4.3 or this extension.
    // Without it SampleName hands out the drawn texture itself.
    m_copiesTargets = g_copyTargets.load() && (epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_copy_image"));
    m_fusePairs = m_fuseSupported;
    m_vertexRing.Create(GL_ARRAY_BUFFER, kVertexRingBytes, persistent);
    m_indexRing.Create(GL_ELEMENT_ARRAY_BUFFER, kIndexRingBytes, persistent);
    glGenTextures(1, &m_whiteTexture);
    glBindTexture(GL_TEXTURE_2D, m_whiteTexture);
    const DWORD white = 0xFFFFFFFFu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    // Without this the single texel could not be sampled: OpenGL's default minifying filter uses
    // mipmaps, and a texture lacking the levels it is said to have is incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Direct3D takes a flat-shaded triangle's colour from its first vertex, OpenGL by default from
    // its last.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    // The surfaces come first because SetDefaultStates takes the viewport and scissor from the
    // bound target; in the other order both would be empty.
    CreateImplicitSurfaces();
    SetDefaultStates();
    return true;
}

// Completes the caller's structure in place, as Direct3D does, then copies it to m_pp. Width and
// height are filled in separately: 800 by 0 in a client area of 1024 by 768 becomes 800 by 768.
bool D3D9Device::AdoptParameters(D3DPRESENT_PARAMETERS* pp, D3DFORMAT unknownFormat)
{
    if (pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0) {
        UINT w = 0, h = 0;
        ClientSize(m_hwnd, &w, &h);
        if (pp->BackBufferWidth == 0)
            pp->BackBufferWidth = w;
        if (pp->BackBufferHeight == 0)
            pp->BackBufferHeight = h;
    }
    if (pp->BackBufferFormat == D3DFMT_UNKNOWN)
        pp->BackBufferFormat = unknownFormat;
    // Checked before m_pp is written, so a refused Reset leaves the device with the parameters it
    // had.
    if (!D3D9IsColorFormat(pp->BackBufferFormat))
        return false;
    if (pp->BackBufferCount == 0)
        pp->BackBufferCount = 1;
    m_pp = *pp;
    return true;
}

D3D9Device::~D3D9Device()
{
    // Without the window the context cannot be made current; its objects
    // go with it.
    m_lock.SetOnAcquire(nullptr, nullptr);
    // SDL returns 0 for success. Object names mean something only in their own context, so nothing
    // is deleted by name unless this device's context really is current.
    if (m_context && SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context)) == 0) {
        t_currentContext = m_context;
        // Goes first, while the framebuffer cache is still whole: it drops the cached framebuffers
        // of the textures it deletes, and the loops below then delete what is left.
        ProcessDeferredDeletes();
        for (auto& [key, prog] : m_programs)
            glDeleteProgram(prog.program);
        if (m_coverProgram)
            glDeleteProgram(m_coverProgram);
        if (m_pixelsQuery)
            glDeleteQueries(1, &m_pixelsQuery);
        for (auto& [key, fbo] : m_framebuffers)
            glDeleteFramebuffers(1, &fbo);
        for (auto& [key, s] : m_samplers)
            glDeleteSamplers(1, &s);
        for (const auto& a : m_arrays)
            glDeleteTextures(1, &a->name);
        for (auto& [key, rb] : m_spanDepth)
            glDeleteRenderbuffers(1, &rb);
        m_vertexRing.Destroy();
        m_indexRing.Destroy();
        glDeleteVertexArrays(1, &m_vao);
        glDeleteTextures(1, &m_whiteTexture);
        if (m_spareBackBuffer)
            glDeleteTextures(1, &m_spareBackBuffer);
        // Leaves the record at null, so that another device on this thread sees a mismatch on its
        // next lock and makes its own context current again.
        MakeContextCurrent(m_window, nullptr);
    }
    if (m_context)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    m_d3d->Release();
}

// Runs when the device's lock is taken. On the OpenGL thread it readies the device: context
// current, state writes queued by other threads applied, copy requests served. Other threads
// return at once, so their writes wait for this thread's next lock.
void D3D9Device::OnLockTaken()
{
    if (!m_context || !OnGlThread())
        return;
    if (t_currentContext != m_context)
        MakeContextCurrent(m_window, m_context);
    if (!m_foreignWrites.empty())
        ApplyForeignWrites();
    ServeCopyRequests();
}

HRESULT D3D9Device::QueryInterface(const GUID& iid, void** ppv) { return AnswerQuery(iid, ppv, {&IID_IUnknown}); }

// Drops the device's references to the bound textures and targets.
void D3D9Device::ReleaseBindings()
{
    for (auto*& t : m_textures)
        SafeRelease(t);
    SafeRelease(m_renderTarget);
    SafeRelease(m_depthStencil);
}

// Ends the device once its last reference has gone. Recorded drawing is dropped undrawn, the
// device's own references are released, and surviving resources are cut loose so that none of them
// reaches back into freed memory.
void D3D9Device::DestroySelf()
{
    // The device's own references (bound textures, targets, implicit
    // surfaces) go first; each of them holds the device.
    {
        // The lock is a member, so this scope has to close and unlock it before `delete this`
        // below.
        D3D9LockGuard g(m_lock);
        m_batchActive = false;
        m_spanCount = 0;
        m_presented = 0;  // the window may be going too: the picture is not shown
        // Textures that DeleteTexture parked because the batch still drew from them. The batch was
        // dropped just above, so nothing needs them any longer.
        for (D3D9Texture* t : m_afterBatch)
            delete t;
        m_afterBatch.clear();
        ReleaseAheadTargets();
        ReleaseBindings();
        ReleaseImplicitSurfaces();
        // Resources the program still holds outlive the device: they
        // keep their CPU pixels, where they have them, and give up their GL
        // names and their place in the upload queue.
        for (D3D9Texture* t : m_liveTextures) {
            // The layer is given back while the device and its arrays still exist; clearing
            // `device` comes last, since afterwards the texture counts as having none.
            t->SetLayer(nullptr, 0);
            t->queuedForUpload = false;
            t->device = nullptr;
        }
        m_uploadQueue.clear();
        m_spareStorage = {};  // goes with the context
        for (D3D9Surface* s : m_liveSurfaces)
            s->device = nullptr;
        m_liveTextures.clear();
        m_liveSurfaces.clear();
    }
    delete this;
}

void D3D9Device::CreateImplicitSurfaces()
{
    // m_backBuffer keeps the reference it is created with, and the binding made below holds one of
    // its own. That is why ReleaseBindings and ReleaseImplicitSurfaces each release: a program
    // binding another target does not lose the back buffer.
    m_backBuffer = new D3D9Surface(this, D3D9Surface::Kind::BackBuffer, m_pp.BackBufferWidth, m_pp.BackBufferHeight,
                                   m_pp.BackBufferFormat, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, nullptr, 0);
    Rebind(m_renderTarget, m_backBuffer);
    if (m_pp.EnableAutoDepthStencil) {
        m_autoDepth = new D3D9Surface(this, D3D9Surface::Kind::DepthStencil, m_pp.BackBufferWidth,
                                      m_pp.BackBufferHeight, m_pp.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL,
                                      D3DPOOL_DEFAULT, nullptr, 0);
        Rebind(m_depthStencil, m_autoDepth);
    }
}

void D3D9Device::ReleaseImplicitSurfaces()
{
    SafeRelease(m_backBuffer);
    SafeRelease(m_autoDepth);
}

// Called by Init and Reset after the implicit surfaces are bound: the depth test default comes
// from m_pp, the viewport and scissor from the bound target.
void D3D9Device::SetDefaultStates()
{
    // Zero is the default of every state not named below, such as alpha blending, fog and the
    // scissor test, all off.
    std::memset(m_rs, 0, sizeof(m_rs));
    m_rs[D3DRS_ZENABLE] = m_pp.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    m_rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    m_rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    m_rs[D3DRS_ZWRITEENABLE] = TRUE;
    m_rs[D3DRS_ALPHATESTENABLE] = FALSE;
    m_rs[D3DRS_LASTPIXEL] = TRUE;
    m_rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    m_rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    m_rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    m_rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    m_rs[D3DRS_ALPHAREF] = 0;
    m_rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    // Float states are kept as bit patterns. Assigning 1.0f directly would convert it to the
    // integer 1, which read back as a float is almost zero.
    m_rs[D3DRS_FOGEND] = FloatBits(1.0f);
    m_rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
    m_rs[D3DRS_STENCILFAIL] = m_rs[D3DRS_STENCILZFAIL] = m_rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    m_rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    m_rs[D3DRS_STENCILMASK] = m_rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    m_rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    m_rs[D3DRS_CLIPPING] = TRUE;
    m_rs[D3DRS_LIGHTING] = TRUE;
    m_rs[D3DRS_COLORVERTEX] = TRUE;
    m_rs[D3DRS_LOCALVIEWER] = TRUE;
    m_rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    m_rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    m_rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    m_rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    m_rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
    m_rs[D3DRS_POINTSIZE_MIN] = FloatBits(1.0f);
    m_rs[D3DRS_POINTSCALE_A] = FloatBits(1.0f);
    m_rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    m_rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
    m_rs[D3DRS_POINTSIZE_MAX] = FloatBits(64.0f);
    m_rs[D3DRS_COLORWRITEENABLE] = 0xF;
    m_rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    m_rs[D3DRS_POSITIONDEGREE] = 3;  // cubic
    m_rs[D3DRS_NORMALDEGREE] = 1;    // linear
    m_rs[D3DRS_MINTESSELLATIONLEVEL] = FloatBits(1.0f);
    m_rs[D3DRS_MAXTESSELLATIONLEVEL] = FloatBits(1.0f);
    m_rs[D3DRS_ADAPTIVETESS_Z] = FloatBits(1.0f);
    m_rs[D3DRS_CCW_STENCILFAIL] = m_rs[D3DRS_CCW_STENCILZFAIL] = m_rs[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
    m_rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
    m_rs[D3DRS_COLORWRITEENABLE1] = m_rs[D3DRS_COLORWRITEENABLE2] = m_rs[D3DRS_COLORWRITEENABLE3] = 0xF;
    m_rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFFu;
    m_rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    m_rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    m_rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;

    std::memset(m_tss, 0, sizeof(m_tss));
    for (DWORD s = 0; s < 8; ++s) {
        // Stage 0 multiplies the texture with the current colour, and every later stage is off.
        // Direct3D stops at the first disabled stage, so a program that sets nothing draws with
        // one texture.
        m_tss[s][D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        m_tss[s][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        m_tss[s][D3DTSS_COLORARG2] = D3DTA_CURRENT;
        m_tss[s][D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        m_tss[s][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        m_tss[s][D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage starts out reading the coordinate set of its own number.
        m_tss[s][D3DTSS_TEXCOORDINDEX] = s;
        m_tss[s][D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        m_tss[s][D3DTSS_COLORARG0] = D3DTA_CURRENT;
        m_tss[s][D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        m_tss[s][D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    std::memset(m_samp, 0, sizeof(m_samp));
    for (DWORD s = 0; s < 8; ++s) {
        m_samp[s][D3DSAMP_ADDRESSU] = m_samp[s][D3DSAMP_ADDRESSV] = m_samp[s][D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        m_samp[s][D3DSAMP_MAGFILTER] = m_samp[s][D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        m_samp[s][D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        m_samp[s][D3DSAMP_MAXANISOTROPY] = 1;
    }
    for (auto& t : m_transforms)
        t = kIdentity;
    m_viewport = {0, 0, m_renderTarget ? m_renderTarget->width : 0, m_renderTarget ? m_renderTarget->height : 0, 0.0f,
                  1.0f};
    m_scissor = {0, 0, static_cast<LONG>(m_viewport.Width), static_cast<LONG>(m_viewport.Height)};
    std::memset(&m_material, 0, sizeof(m_material));
    m_lights.clear();
    m_fvf = 0;
    m_fvfLayout = FvfLayout{};
    std::fill(m_vsConst.begin(), m_vsConst.end(), 0.0f);
    // Everything applied to OpenGL counts as out of date, and the new serial does the same for
    // uniforms, because the states were written here directly and not through WriteState.
    m_dirty = DirtyAll;
    ++m_uniformSerial;
}

// Reports the state the test hook put in. Lost refuses Reset, NotReset lets it through, and a
// successful Reset goes back to None, which is the order a Direct3D 9 program expects to go
// through.
HRESULT D3D9Device::TestCooperativeLevel()
{
    switch (lossState) {
    case D3D9TestLossState::Lost:
        return D3DERR_DEVICELOST;
    case D3D9TestLossState::NotReset:
        return D3DERR_DEVICENOTRESET;
    default:
        return D3D_OK;
    }
}

UINT D3D9Device::GetAvailableTextureMem()
{
    // The renderer's own memory figure in whole megabytes, as the Direct3D
    // figure is rounded; at most the largest whole megabyte a UINT holds,
    // and 0 when the driver says nothing about its memory.
    const int64_t mb = GetRendererInfo().memoryMb;
    if (mb <= 0)
        return 0;
    // This is 4095. Shifting 4096 megabytes back by 20 bits would give 2^32, which wraps to 0 in a
    // UINT; a card with 8192 MB is therefore reported as 4095 MB.
    constexpr int64_t kMaxMb = 0xFFFFFFFFll >> 20;
    return static_cast<UINT>((mb < kMaxMb ? mb : kMaxMb) << 20);
}

HRESULT D3D9Device::EvictManagedResources()
{
    // OpenGL's storage is the managed textures' only copy: giving it up
    // here means making it again as tight as the textures fit, which only
    // the thread drawing with the device can do.
    D3D9LockGuard g(m_lock);
    if (!OnGlThread())
        return D3DERR_INVALIDCALL;
    // The storage of textures released since the last present goes now,
    // not with the next one.
    ProcessDeferredDeletes();
    // Textures still waiting in the upload queue take their layers first,
    // so that the arrays are made tight with them in and none grows again
    // when a later present places them.
    DrainUploads(std::numeric_limits<double>::infinity());
    RepackArrays();
    return D3D_OK;
}

HRESULT D3D9Device::GetDirect3D(IDirect3D9** pp) { return HandOutCounted(m_d3d, pp); }

HRESULT D3D9Device::GetDeviceCaps(D3DCAPS9* pCaps) { return m_d3d->GetDeviceCaps(0, m_type, pCaps); }

HRESULT D3D9Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode)
{
    if (swapChain != 0)
        return D3DERR_INVALIDCALL;
    return m_d3d->GetAdapterDisplayMode(0, mode);
}

HRESULT D3D9Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p)
{
    if (!p)
        return D3DERR_INVALIDCALL;
    p->AdapterOrdinal = 0;
    p->DeviceType = m_type;
    p->hFocusWindow = m_focus;
    p->BehaviorFlags = m_flags;
    return D3D_OK;
}

// Keeps the implicit surface objects and gives them new storage, so pointers a program still holds
// to them stay valid. The requests refused for a lost device or a wrong depth format are turned
// away before anything is drawn or changed.
HRESULT D3D9Device::Reset(D3DPRESENT_PARAMETERS* pp)
{
    D3D9LockGuard g(m_lock);
    if (!pp)
        return D3DERR_INVALIDCALL;
    if (lossState == D3D9TestLossState::Lost)
        return D3DERR_DEVICELOST;
    if (pp->EnableAutoDepthStencil && !D3D9IsDepthFormat(pp->AutoDepthStencilFormat))
        return D3DERR_INVALIDCALL;
    FlushBatch();
    // The back buffer's storages go with its old size, a picture left to
    // show shown first.
    ShowPresented();
    // A reset without a back buffer format keeps the one it has.
    if (!AdoptParameters(pp, m_pp.BackBufferFormat))
        return D3DERR_INVALIDCALL;
    // The spare storage has the old size and could not stand in for the new back buffer. Its name
    // goes to the deferred list, which also clears cached framebuffers that use it.
    if (m_spareBackBuffer) {
        DeleteGlTextureLater(m_spareBackBuffer);
        m_spareBackBuffer = 0;
    }

    // A reset puts every state back to its default and unbinds everything;
    // the targets drawn ahead into are made again when needed.
    ReleaseAheadTargets();
    ReleaseBindings();
    // Cached framebuffers are found by the GL names attached to them, so they are dropped while
    // the surface still answers with its old name, before ResizeGl.
    DropFramebuffersUsing(m_backBuffer->GlName());
    m_backBuffer->ResizeGl(m_pp.BackBufferWidth, m_pp.BackBufferHeight);
    m_backBuffer->format = m_pp.BackBufferFormat;
    Rebind(m_renderTarget, m_backBuffer);
    if (m_pp.EnableAutoDepthStencil) {
        // Made here when the device had none until now; otherwise the existing surface is resized.
        // If the new parameters ask for no depth surface, an earlier one is kept but stays
        // unbound.
        if (!m_autoDepth)
            m_autoDepth = new D3D9Surface(this, D3D9Surface::Kind::DepthStencil, m_pp.BackBufferWidth,
                                          m_pp.BackBufferHeight, m_pp.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL,
                                          D3DPOOL_DEFAULT, nullptr, 0);
        DropFramebuffersUsing(m_autoDepth->GlName());
        m_autoDepth->ResizeGl(m_pp.BackBufferWidth, m_pp.BackBufferHeight);
        m_autoDepth->format = m_pp.AutoDepthStencilFormat;
        Rebind(m_depthStencil, m_autoDepth);
    }
    // Follows the rebinding, so that the default viewport and scissor cover the resized back
    // buffer.
    SetDefaultStates();
    m_inScene = false;
    lossState = D3D9TestLossState::None;
    return D3D_OK;
}

// Ends the frame: recorded draws are flushed, an older waiting picture is shown, deletions and a
// limited share of uploads are done, and the new picture is shown or left waiting. The rectangles,
// window and region arguments are ignored.
HRESULT D3D9Device::Present(const RECT*, const RECT*, HWND, const void*)
{
    D3D9LockGuard g(m_lock);
    if (!OnGlThread())
        return D3DERR_INVALIDCALL;
    FlushBatch();
    // At most one picture waits: an earlier one (a present with no drawing
    // since) goes first.
    ShowPresented();
    // Tested after the flush and the waiting picture: a frame finished before the loss still
    // reaches the window, while this one is not shown.
    if (lossState != D3D9TestLossState::None)
        return D3DERR_DEVICELOST;
    ProcessDeferredDeletes();
    // The time limit spreads a large load of textures over several frames; what does not fit waits
    // in the queue for a later present.
    DrainUploads(kUploadMsPerPresent);
    if (g_d3d9ShowPresentsLater.load(std::memory_order_relaxed)) {
        // The rasteriser starts on the frame now; the program goes on.
        m_presented = m_backBuffer->GlName();
        // Hands the commands over without waiting for them. The copy to the window and the swap
        // follow in ShowPresented, at the latest with the next Present.
        glFlush();
    } else {
        ShowPicture(m_backBuffer->GlName());
    }
    return D3D_OK;
}

// To be called before a target is written or read outside normal drawing. A waiting picture
// matters here only for the back buffer, whose storage may still hold it; null asks for it to be
// shown whatever the target.
void D3D9Device::BeforeTargetUse(const D3D9Surface* target)
{
    if (m_presented && (!target || target == m_backBuffer))
        ShowPresented();
}

// Shows the waiting picture, if there is one. Say it lies in storage A and a clear moved the back
// buffer to B: the uncleared part of A is copied to B, A becomes the spare, and A is shown.
// Without such a clear, A is simply shown.
void D3D9Device::ShowPresented()
{
    if (!m_presented)
        return;
    const GLuint storage = m_presented;
    // Cleared before any work, so a call that comes back here meanwhile finds nothing waiting and
    // the picture is shown once.
    m_presented = 0;
    const GLuint now = m_backBuffer->GlName();
    if (storage != now) {
        // The back buffer took its other storage at a clear of m_cleared:
        // the rest of it is the picture's.
        const GLint w = static_cast<GLint>(m_backBuffer->width), h = static_cast<GLint>(m_backBuffer->height);
        const RECT& c = m_cleared;
        // The frame around the cleared rectangle as four strips: above and below at full width,
        // left and right at its height. With 800 by 600 and a clear of the top 500 rows, only the
        // second strip, rows 500 to 600, has any area.
        const RECT rest[4] = {{0, 0, w, c.top}, {0, c.bottom, w, h}, {0, c.top, c.left, c.bottom}, {c.right, c.top, w, c.bottom}};
        glBindFramebuffer(GL_READ_FRAMEBUFFER, FramebufferForNames(storage, 0, false));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, FramebufferForNames(now, 0, false));
        // The scissor test cuts blits as well, so a rectangle left from drawing would lose part of
        // the copy.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        for (const RECT& r : rest)
            if (r.left < r.right && r.top < r.bottom)
                glBlitFramebuffer(r.left, r.top, r.right, r.bottom, r.left, r.top, r.right, r.bottom,
                                  GL_COLOR_BUFFER_BIT, GL_NEAREST);
        m_spareBackBuffer = storage;
    }
    ShowPicture(storage);
    // The copies bound framebuffers, and the edit controls textures, of
    // their own.
    m_dirty |= DirtyTarget | DirtyFixed | DirtyTextures;
}

// Lets drawing of the next frame begin while the last picture still waits: the back buffer moves
// to its other storage and the picture stays untouched in the old one. False means nothing was
// changed and the caller must have the picture shown first.
bool D3D9Device::TakeOtherBackBuffer(const RECT& cleared)
{
    if (!m_presented || m_renderTarget != m_backBuffer || m_backBuffer->GlName() != m_presented ||
        cleared.left >= cleared.right || cleared.top >= cleared.bottom)
        return false;
    // 0 while no storage has been put by. The member is cleared because the back buffer owns the
    // storage from here on; ShowPresented puts the old one in its place later.
    const GLuint spare = m_spareBackBuffer;
    m_spareBackBuffer = 0;
    m_backBuffer->SwapColorStorage(spare);
    // Remembered for ShowPresented, which fills everything outside this rectangle from the
    // picture. Inside it the clear decides the content, so nothing has to be copied there.
    m_cleared = cleared;
    m_dirty |= DirtyTarget;
    ++stats.presentsShownLater;
    return true;
}

void D3D9Device::ShowPicture(GLuint storage)
{
    int dw = 0, dh = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(m_window, &dw, &dh);
    SDL_GetWindowSize(m_window, &ww, &wh);
    // A window without area, or no storage to read, leaves nothing to show. This also keeps the
    // divisions by the window size below from dividing by zero.
    if (dw <= 0 || dh <= 0 || ww <= 0 || wh <= 0 || !storage)
        return;
    const auto swapStart = std::chrono::steady_clock::now();
    // The device window's client area inside the SDL window (a child
    // window sits somewhere inside its top-level window).
    HWND top = m_hwnd;
    while (GetParent(top))
        top = GetParent(top);
    POINT origin{0, 0}, topOrigin{0, 0};
    ClientToScreen(m_hwnd, &origin);
    ClientToScreen(top, &topOrigin);
    UINT cw = 0, ch = 0;
    ClientSize(m_hwnd, &cw, &ch);
    // Pixels of the drawable per window unit, which differ on high-density displays. With a
    // drawable 1600 wide for a window of 800, sx is 2, and a child window 10 units from the left
    // starts at pixel 20.
    const double sx = static_cast<double>(dw) / ww, sy = static_cast<double>(dh) / wh;
    const GLint x0 = static_cast<GLint>((origin.x - topOrigin.x) * sx);
    // Counted from the top, as window positions are. The blit turns them over with dh - y0 and dh
    // - y1: for a full window 600 high, source row 0 lands at 600, OpenGL's top edge, which flips
    // the picture upright.
    const GLint y0 = static_cast<GLint>((origin.y - topOrigin.y) * sy);
    const GLint x1 = x0 + static_cast<GLint>(cw * sx), y1 = y0 + static_cast<GLint>(ch * sy);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, FramebufferForNames(storage, 0, false));
    if (g_keepShownPictures.load(std::memory_order_relaxed)) {
        std::vector<DWORD>& shown = shownPictures.emplace_back(size_t{m_backBuffer->width} * m_backBuffer->height);
        // Four-byte pixels have no row padding at either alignment. The setting goes back to 1
        // below, the value Init chose for the whole device.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, static_cast<GLsizei>(m_backBuffer->width), static_cast<GLsizei>(m_backBuffer->height),
                     GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, shown.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Our targets keep the top row first; the window's first row is its
    // bottom row. The back buffer is stretched over the client area.
    glBlitFramebuffer(0, 0, static_cast<GLint>(m_backBuffer->width), static_cast<GLint>(m_backBuffer->height), x0,
                      dh - y0, x1, dh - y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Visible edit controls lie over the picture, as child windows do.
    PlatformDrawEditControls(top, dw, dh, ww, wh);
    SDL_GL_SwapWindow(m_window);
    stats.swapMicros += D3D9MicrosSince(swapStart);
    m_dirty |= DirtyTarget | DirtyFixed | DirtyTextures;
}

// Each index below the back buffer count gives the same surface, since one buffer stands for all
// of them. The caller gets a reference of its own to release.
HRESULT D3D9Device::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE, IDirect3DSurface9** pp)
{
    if (!pp || swapChain != 0 || backBuffer >= m_pp.BackBufferCount)
        return D3DERR_INVALIDCALL;
    m_backBuffer->AddRef();
    *pp = m_backBuffer;
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Resources

HRESULT D3D9Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** pp, void*)
{
    if (!pp)
        return D3DERR_INVALIDCALL;
    *pp = nullptr;
    if (!SizeAllowed(width, height) || !D3D9IsColorFormat(format) || pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    // Direct3D 9 allows render-target textures in the default pool alone, and depth formats are
    // not made through this method.
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return D3DERR_INVALIDCALL;
    D3D9LockGuard g(m_lock);
    *pp = new D3D9Texture(this, width, height, levels, usage, format, pool);
    return D3D_OK;
}

HRESULT D3D9Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                       IDirect3DSurface9** pp, void*)
{
    return NewSurface(this, D3D9Surface::Kind::RenderTarget, width, height, format, D3DUSAGE_RENDERTARGET,
                      D3DPOOL_DEFAULT, D3D9IsColorFormat(format), pp);
}

HRESULT D3D9Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD,
                                              BOOL, IDirect3DSurface9** pp, void*)
{
    return NewSurface(this, D3D9Surface::Kind::DepthStencil, width, height, format, D3DUSAGE_DEPTHSTENCIL,
                      D3DPOOL_DEFAULT, D3D9IsDepthFormat(format), pp);
}

HRESULT D3D9Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** pp, void*)
{
    // Direct3D has no managed plain surfaces, so that pool is refused here, before the shared size
    // checks in NewSurface.
    const bool fits = D3D9IsColorFormat(format) && pool != D3DPOOL_MANAGED && pool <= D3DPOOL_SCRATCH;
    return NewSurface(this, D3D9Surface::Kind::OffscreenPlain, width, height, format, 0, pool, fits, pp);
}

HRESULT D3D9Device::GetRenderTargetData(IDirect3DSurface9* src, IDirect3DSurface9* dst)
{
    D3D9LockGuard g(m_lock);
    auto* s = static_cast<D3D9Surface*>(src);
    auto* d = static_cast<D3D9Surface*>(dst);
    // Source pixels must lie in OpenGL and the destination in system memory, with equal sizes,
    // since nothing is scaled here. Reading them back needs the context, hence the thread check.
    if (!s || !d || !s->IsGlBacked() || d->IsGlBacked() || d->IsDepth() || d->pool != D3DPOOL_SYSTEMMEM ||
        s->width != d->width || s->height != d->height || !OnGlThread())
        return D3DERR_INVALIDCALL;
    std::vector<DWORD> px;
    // The pixels pass through 32-bit ARGB on the way, so the two formats are not compared.
    s->ReadArgb(px);
    d->WriteArgb(d->Whole(), px.data());
    return D3D_OK;
}

HRESULT D3D9Device::StretchRect(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst,
                                const RECT* dstRect, D3DTEXTUREFILTERTYPE filter)
{
    D3D9LockGuard g(m_lock);
    auto* s = static_cast<D3D9Surface*>(src);
    auto* d = static_cast<D3D9Surface*>(dst);
    if (!s || !d || s == d || s->IsDepth() || d->IsDepth() || !OnGlThread())
        return D3DERR_INVALIDCALL;
    RECT sr = srcRect ? *srcRect : s->Whole();
    RECT dr = dstRect ? *dstRect : d->Whole();
    if (!s->Holds(sr) || !d->Holds(dr) || !d->IsGlBacked())
        return D3DERR_INVALIDCALL;
    // Order matters: recorded draws land first, then a picture waiting in either surface is shown
    // before it can be overwritten, and the write is counted so that a copy sampled from the
    // destination is made anew.
    FlushBatch();
    BeforeTargetUse(s);
    BeforeTargetUse(d);
    NoteTargetWrite(d);
    const bool linear = filter == D3DTEXF_LINEAR;
    if (s->IsGlBacked()) {
        GLuint readFbo = FramebufferFor(s, nullptr);
        GLuint drawFbo = FramebufferFor(d, nullptr);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom,
                          GL_COLOR_BUFFER_BIT, linear ? GL_LINEAR : GL_NEAREST);
        // The blit bound its own framebuffers and changed the scissor test and colour mask behind
        // the recorded state, so both are applied again before the next draw.
        m_dirty |= DirtyTarget | DirtyFixed;
        return D3D_OK;
    }
    // From a CPU surface: scale on the CPU, then write.
    std::vector<DWORD> px;
    s->ReadArgb(px);
    const int sw = sr.right - sr.left, sh = sr.bottom - sr.top, dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    std::vector<DWORD> out(static_cast<size_t>(dw) * dh);
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            // Takes the source texel under the centre of each destination pixel. Widening 2 texels
            // to 4 pixels gives 0.25, 0.75, 1.25 and 1.75, so texels 0, 0, 1, 1; the result stays
            // below sw, and the index stays inside the source rectangle.
            int sx = sr.left + static_cast<int>((x + 0.5) * sw / dw);
            int sy = sr.top + static_cast<int>((y + 0.5) * sh / dh);
            out[static_cast<size_t>(y) * dw + x] = px[static_cast<size_t>(sy) * s->width + sx];
        }
    d->WriteArgb(dr, out.data());
    return D3D_OK;
}

HRESULT D3D9Device::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color)
{
    D3D9LockGuard g(m_lock);
    auto* s = static_cast<D3D9Surface*>(surface);
    if (!s || s->IsDepth())
        return D3DERR_INVALIDCALL;
    RECT r = rect ? *rect : s->Whole();
    if (!s->Holds(r))
        return D3DERR_INVALIDCALL;
    // A surface kept in CPU memory may be filled from any thread; one kept in OpenGL needs the
    // thread that owns the context.
    if (s->IsGlBacked() && !OnGlThread())
        return D3DERR_INVALIDCALL;
    std::vector<DWORD> px(static_cast<size_t>(r.right - r.left) * (r.bottom - r.top), color);
    s->WriteArgb(r, px.data());
    return D3D_OK;
}

void D3D9Device::OnTextureCreated(D3D9Texture* texture) { m_liveTextures.insert(texture); }

void D3D9Device::OnSurfaceCreated(D3D9Surface* surface) { m_liveSurfaces.insert(surface); }

// Takes the texture out of the lists that hold bare pointers to it. An entry left in m_staleCopies
// would be read after its deletion by the next RefreshSampleCopies.
void D3D9Device::OnTextureDestroyed(D3D9Texture* texture)
{
    m_liveTextures.erase(texture);
    LeaveUploadQueue(texture);
    m_staleCopies.erase(std::remove(m_staleCopies.begin(), m_staleCopies.end(), texture), m_staleCopies.end());
}

// Gives the GL name to sample a render-target texture by. Where copies are in use that is a second
// texture, made on first use and refreshed later in BeforeDrawing; otherwise it is the texture
// drawn into.
GLuint D3D9Device::SampleName(D3D9Texture* texture)
{
    const GLuint drawn = texture->GlName();
    if (!m_copiesTargets || !drawn)
        return drawn;
    if (!texture->sampleCopy) {
        const UINT levels = texture->GetLevelCount();
        glGenTextures(1, &texture->sampleCopy);
        // The bind below replaces whatever the active unit held, so the recorded bindings can no
        // longer be taken as true.
        MarkTexturesDirty();
        glBindTexture(GL_TEXTURE_2D, texture->sampleCopy);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels) - 1);
        for (UINT i = 0; i < levels; ++i) {
            D3DSURFACE_DESC d{};
            texture->GetLevelDesc(i, &d);
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(D3D9InternalFormat(texture->format)),
                         static_cast<GLsizei>(d.Width), static_cast<GLsizei>(d.Height), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         nullptr);
        }
    }
    // The two counters differ when the target was written since its last copy. The search keeps
    // the list free of duplicates: a texture sampled by ten draws is still copied once.
    if (texture->copiedWrites != texture->targetWrites &&
        std::find(m_staleCopies.begin(), m_staleCopies.end(), texture) == m_staleCopies.end())
        m_staleCopies.push_back(texture);
    return texture->sampleCopy;
}

// Counts a write for targets that belong to a render-target texture; other surfaces have no
// sampled copy to go stale. SampleName compares this count with the one stored at the last copy.
void D3D9Device::NoteTargetWrite(const D3D9Surface* target)
{
    if (target && target->container && target->container->IsRenderTarget())
        ++target->container->targetWrites;
}

// Has to run before draws are handed over, with m_renderTarget already the target they go to.
// DrawSpan puts in the span's own target first for that reason, as another may be bound by then.
void D3D9Device::BeforeDrawing()
{
    // The picture presented last is shown before the frame's drawing is
    // handed to the rasteriser, so that showing it waits for that picture
    // alone (drawing into other targets, small, may go first); the copies
    // of render-target textures drawn into since are made now.
    if (m_renderTarget == m_backBuffer)
        ShowPresented();
    // While the span stays aside, a draw into another target makes the
    // copies only when it samples one of them itself: a copy waits for
    // everything handed to the rasteriser (the frame before, still being
    // finished, among it), and the span is drawn with them up to date.
    if (!m_staleCopies.empty() && (m_drawingSpan || !SpanStaysAside() || BatchSamplesStaleCopy()))
        RefreshSampleCopies();
}

// A texture used by the batch being recorded carries that batch's serial as its mark, so comparing
// serials is enough and the batch's draws need not be searched.
bool D3D9Device::BatchSamplesStaleCopy() const
{
    for (const D3D9Texture* t : m_staleCopies)
        if (t->batchMark == m_batchSerial)
            return true;
    return false;
}

// Brings every listed copy up to date, level by level, then notes the write count it matches.
// glCopyImageSubData works on names and leaves the bindings alone, so nothing is marked dirty.
void D3D9Device::RefreshSampleCopies()
{
    const auto start = std::chrono::steady_clock::now();
    stats.targetCopies += m_staleCopies.size();
    for (D3D9Texture* t : m_staleCopies) {
        const GLuint drawn = t->GlName();
        for (UINT i = 0; i < t->GetLevelCount(); ++i) {
            D3DSURFACE_DESC d{};
            t->GetLevelDesc(i, &d);
            glCopyImageSubData(drawn, GL_TEXTURE_2D, static_cast<GLint>(i), 0, 0, 0, t->sampleCopy, GL_TEXTURE_2D,
                               static_cast<GLint>(i), 0, 0, 0, static_cast<GLsizei>(d.Width),
                               static_cast<GLsizei>(d.Height), 1);
        }
        t->copiedWrites = t->targetWrites;
    }
    m_staleCopies.clear();
    stats.targetCopyMicros += D3D9MicrosSince(start);
}

void D3D9Device::OnSurfaceDestroyed(D3D9Surface* surface) { m_liveSurfaces.erase(surface); }

// A texture counts as in use while bound to a stage, or while recorded draws refer to it after it
// was unbound.
bool D3D9Device::IsTextureInUse(const D3D9Texture* texture) const
{
    for (IDirect3DBaseTexture9* t : m_textures)
        if (t && static_cast<const D3D9Texture*>(t) == texture)
            return true;
    return IsTextureInBatch(texture);
}

void D3D9Device::DeleteTexture(D3D9Texture* texture)
{
    // The batch still draws from a texture its holder let go of: draw it
    // first (off the OpenGL thread, the texture waits for that draw).
    if (IsTextureInBatch(texture)) {
        // Drawing the batch needs the context, which this thread lacks, so the texture is parked
        // in m_afterBatch instead of deleted; ownership passes to that list.
        if (!OnGlThread()) {
            m_afterBatch.push_back(texture);
            return;
        }
        FlushBatch();
    }
    delete texture;
}

// Can be called from any thread, as it makes no GL call and takes a small lock of its own instead
// of the device's. The name is deleted in ProcessDeferredDeletes on the OpenGL thread.
void D3D9Device::DeleteGlTextureLater(GLuint name)
{
    std::lock_guard<std::mutex> g(m_deadLock);
    m_deadTextures.push_back(name);
}

void D3D9Device::DeleteGlRenderbufferLater(GLuint name)
{
    std::lock_guard<std::mutex> g(m_deadLock);
    m_deadRenderbuffers.push_back(name);
}

size_t D3D9Device::TexturesToDelete()
{
    std::lock_guard<std::mutex> g(m_deadLock);
    return m_deadTextures.size();
}

// Needs the context current. The lists are swapped out under their lock and worked on after it is
// released, so threads adding names do not wait for the driver.
void D3D9Device::ProcessDeferredDeletes()
{
    std::vector<GLuint> tex, rb;
    {
        std::lock_guard<std::mutex> g(m_deadLock);
        tex.swap(m_deadTextures);
        rb.swap(m_deadRenderbuffers);
    }
    if (tex.empty() && rb.empty())
        return;
    // Cached framebuffers go before the names they use. OpenGL may give a deleted name to a new
    // texture, which would then match a stale framebuffer in the cache.
    for (GLuint t : tex)
        DropFramebuffersUsing(t);
    for (GLuint r : rb)
        DropFramebuffersUsing(r);
    if (!tex.empty())
        glDeleteTextures(static_cast<GLsizei>(tex.size()), tex.data());
    if (!rb.empty())
        glDeleteRenderbuffers(static_cast<GLsizei>(rb.size()), rb.data());
    // Deleting a bound object unbinds it in OpenGL without the recorded state hearing of it.
    m_dirty |= DirtyTarget | DirtyTextures;
}

// ---------------------------------------------------------------------------
// Targets and scene

HRESULT D3D9Device::SetRenderTarget(DWORD index, IDirect3DSurface9* surface)
{
    D3D9LockGuard g(m_lock);
    ++stats.stateCalls;
    auto* s = static_cast<D3D9Surface*>(surface);
    // One render target is supported, index 0, and it cannot be unbound: null is refused, as
    // Direct3D does for the first target.
    if (index != 0 || !s || !s->IsGlBacked())
        return D3DERR_INVALIDCALL;
    // Comes before Rebind, so that it still finds the old target in place. There is no early
    // return for an unchanged target, because setting it again must still reset the viewport and
    // scissor.
    Touch(DirtyTarget | DirtyFixed | DirtyUniforms, kD3D9BreakTarget);
    ++stats.stateChanges;
    Rebind(m_renderTarget, s);
    // Setting a render target resets the viewport to the whole target.
    m_viewport = {0, 0, s->width, s->height, 0.0f, 1.0f};
    m_scissor = {0, 0, static_cast<LONG>(s->width), static_cast<LONG>(s->height)};
    ++m_uniformSerial;
    return D3D_OK;
}

HRESULT D3D9Device::GetRenderTarget(DWORD index, IDirect3DSurface9** pp)
{
    D3D9LockGuard g(m_lock);
    if (!pp || index != 0)
        return D3DERR_INVALIDCALL;
    return HandOutBound(m_renderTarget, pp);
}

HRESULT D3D9Device::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    D3D9LockGuard g(m_lock);
    ++stats.stateCalls;
    auto* s = static_cast<D3D9Surface*>(surface);
    // Null is allowed and leaves the device without a depth surface; Clear then refuses depth and
    // stencil flags.
    if (s && !s->IsDepth())
        return D3DERR_INVALIDCALL;
    if (s == m_depthStencil)
        return D3D_OK;
    Touch(DirtyTarget | DirtyFixed, kD3D9BreakTarget);
    ++stats.stateChanges;
    Rebind(m_depthStencil, s);
    return D3D_OK;
}

HRESULT D3D9Device::GetDepthStencilSurface(IDirect3DSurface9** pp)
{
    D3D9LockGuard g(m_lock);
    if (!pp)
        return D3DERR_INVALIDCALL;
    return HandOutBound(m_depthStencil, pp);
}

HRESULT D3D9Device::BeginScene()
{
    D3D9LockGuard g(m_lock);
    if (m_inScene)
        return D3DERR_INVALIDCALL;
    m_inScene = true;
    return D3D_OK;
}

HRESULT D3D9Device::EndScene()
{
    D3D9LockGuard g(m_lock);
    if (!m_inScene)
        return D3DERR_INVALIDCALL;
    m_inScene = false;
    // Off the OpenGL thread the batch stays recorded and is drawn by a later flush; the scene
    // still counts as ended.
    if (OnGlThread())
        FlushBatch();
    return D3D_OK;
}

// Clears the parts of the given rectangles that lie in the viewport, or the whole viewport when
// none are given. Bad arguments are refused before the recorded draws are flushed, so a failing
// call changes nothing.
HRESULT D3D9Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    D3D9LockGuard g(m_lock);
    if ((count && !rects) || !OnGlThread())
        return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_depthStencil)
        return D3DERR_INVALIDCALL;
    if (!(flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return D3DERR_INVALIDCALL;
    FlushBatchFor(m_renderTarget);
    // A lost device reports success without clearing, as programs expect to learn of the loss from
    // Present or TestCooperativeLevel.
    if (lossState != D3D9TestLossState::None)
        return D3D_OK;
    // The cleared area is the viewport, cut by the rectangles when given.
    const LONG vx0 = static_cast<LONG>(m_viewport.X), vy0 = static_cast<LONG>(m_viewport.Y);
    const LONG vx1 = vx0 + static_cast<LONG>(m_viewport.Width), vy1 = vy0 + static_cast<LONG>(m_viewport.Height);
    // The back buffer holding a picture left to show takes its other
    // storage at a clear of one rectangle of it; the picture fills in the
    // rest when it is shown.
    RECT one{vx0, vy0, vx1, vy1};
    if (count == 1)
        one = {std::max<LONG>(rects[0].x1, vx0), std::max<LONG>(rects[0].y1, vy0), std::min<LONG>(rects[0].x2, vx1),
               std::min<LONG>(rects[0].y2, vy1)};
    // TakeOtherBackBuffer is reached only for a colour clear of a single area. When it does not
    // apply or declines, the waiting picture is shown now, before the clear can wipe it.
    if (!(flags & D3DCLEAR_TARGET) || count > 1 || !TakeOtherBackBuffer(one))
        BeforeTargetUse(m_renderTarget);
    // The back buffer may just have changed storage, so the framebuffer is chosen anew before
    // clearing.
    m_dirty |= DirtyTarget;
    ApplyTarget();
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        // OpenGL clears obey the write masks, Direct3D's do not, so the masks of colour, depth and
        // stencil are each opened for what is cleared.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The colour comes as ARGB: 0x80FF0000 clears to red 1.0, green and blue 0, alpha 128/255,
        // about 0.5.
        glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                     (color >> 24) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        glDepthMask(GL_TRUE);
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        glStencilMask(0xFF);
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // The scissor rectangle is what confines glClear, which knows no rectangles or viewport of its
    // own. No row is turned over, since targets keep their top row first.
    glEnable(GL_SCISSOR_TEST);
    auto clearRect = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
        x0 = std::max(x0, vx0);
        y0 = std::max(y0, vy0);
        x1 = std::min(x1, vx1);
        y1 = std::min(y1, vy1);
        if (x0 >= x1 || y0 >= y1)
            return;
        glScissor(x0, y0, x1 - x0, y1 - y0);
        glClear(mask);
    };
    if (count == 0)
        clearRect(vx0, vy0, vx1, vy1);
    for (DWORD i = 0; i < count; ++i)
        clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    // Scissor and write masks now differ from the recorded states and must be applied again before
    // drawing.
    m_dirty |= DirtyFixed;
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Recorded states

template <class T>
HRESULT D3D9Device::WriteState(T* slot, const T* value, uint32_t dirty)
{
    // A write from another thread is stored in a ForeignWrite, whose value buffer must hold the
    // largest state; a type that does not fit fails to compile.
    static_assert(sizeof(T) <= sizeof(ForeignWrite::value), "a state too large to wait for the GL thread");
    return WriteStateBytes(slot, value, sizeof(T), dirty);
}

// The common path of the recorded states. A null slot or value is how callers report a bad index
// or argument. Equal bytes count as no change, so setting a state again does not disturb the
// batch.
HRESULT D3D9Device::WriteStateBytes(void* slot, const void* value, size_t size, uint32_t dirty)
{
    D3D9LockGuard g(m_lock);
    if (!slot || !value) {
        ++stats.stateCalls;
        return D3DERR_INVALIDCALL;
    }
    if (DefersForeignWrite(dirty)) {
        // Keeps a pointer to the slot and a copy of the value until the OpenGL thread takes the
        // lock. The slot must therefore stay at its address until then, while the caller's value
        // may go at once.
        ForeignWrite& w = m_foreignWrites.emplace_back();
        w.slot = slot;
        w.dirty = dirty;
        w.size = static_cast<uint32_t>(size);
        std::memcpy(w.value, value, size);
        return D3D_OK;  // counted when applied
    }
    ++stats.stateCalls;
    if (std::memcmp(slot, value, size) == 0)
        return D3D_OK;
    // States that travel with each draw only mark what is out of date. The others go through
    // Touch, with the cause named for the statistics if a batch is open.
    if (dirty & kPerDraw)
        m_dirty |= dirty & ~kPerDraw;
    else
        Touch(dirty, m_batchActive ? BreakCauseOf(slot) : kD3D9BreakOther);
    ++stats.stateChanges;
    if (dirty & DirtyUniforms)
        ++m_uniformSerial;
    // Stored after Touch, which must still find the old value, as the draws recorded so far were
    // made with it.
    std::memcpy(slot, value, size);
    return D3D_OK;
}

// Searches from the newest write back, so of two waiting values for the same state the later one
// is found.
const D3D9Device::ForeignWrite* D3D9Device::FindForeignWrite(const void* slot) const
{
    for (auto it = m_foreignWrites.rbegin(); it != m_foreignWrites.rend(); ++it)
        if (it->slot == slot)
            return &*it;
    return nullptr;
}

void D3D9Device::ApplyForeignWrites()
{
    // Taken out first: applying them on this thread defers nothing.
    std::vector<ForeignWrite> writes;
    writes.swap(m_foreignWrites);
    // Applied in the order they were made, so the last write to a state is the one that stays.
    for (const ForeignWrite& w : writes)
        WriteStateBytes(w.slot, w.value, w.size, w.dirty);
}

// Finds out which state a slot belongs to from its address alone, which spares every setter from
// passing a cause.
int D3D9Device::BreakCauseOf(const void* slot) const
{
    const auto inside = [slot](const auto& array) {
        const BYTE* p = static_cast<const BYTE*>(slot);
        const BYTE* first = reinterpret_cast<const BYTE*>(&array);
        return p >= first && p < first + sizeof(array);
    };
    const auto index = [slot](const DWORD* first) { return static_cast<int>(static_cast<const DWORD*>(slot) - first); };
    if (inside(m_rs))
        return kD3D9BreakRenderState + index(m_rs);
    // Takes the stage out of the position and leaves the state: state 4 of stage 2 lies at 2 * 33
    // + 4 = 70, and 70 % 33 is 4. Breaks are thus counted by state, all stages together.
    if (inside(m_tss))
        return kD3D9BreakStageState + index(&m_tss[0][0]) % 33;
    // The same with rows of 14: state 5 of sampler 1 lies at 19, and 19 % 14 is 5.
    if (inside(m_samp))
        return kD3D9BreakSamplerState + index(&m_samp[0][0]) % 14;
    if (inside(m_transforms))
        return kD3D9BreakTransform;
    if (slot == &m_viewport)
        return kD3D9BreakViewport;
    if (slot == &m_material)
        return kD3D9BreakMaterial;
    if (slot == &m_scissor)
        return kD3D9BreakScissor;
    // What remains are the slots of the lights, both their description and their on/off flag.
    return kD3D9BreakLight;
}

template <class T>
HRESULT D3D9Device::ReadState(const T* slot, T* value)
{
    D3D9LockGuard g(m_lock);
    if (!value || !slot)
        return D3DERR_INVALIDCALL;
    // A value still waiting for the OpenGL thread is returned ahead of the stored one, so a thread
    // reads back what it has just set.
    const ForeignWrite* waiting = m_foreignWrites.empty() ? nullptr : FindForeignWrite(slot);
    if (waiting)
        std::memcpy(value, waiting->value, sizeof(T));
    else
        *value = *slot;
    return D3D_OK;
}

HRESULT D3D9Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m)
{
    return WriteState(ValidTransform(state) ? &m_transforms[state] : nullptr, m, DirtyUniforms);
}

HRESULT D3D9Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m)
{
    return ReadState(ValidTransform(state) ? &m_transforms[state] : nullptr, m);
}

HRESULT D3D9Device::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m)
{
    D3D9LockGuard g(m_lock);
    if (!m || !ValidTransform(state))
        return D3DERR_INVALIDCALL;
    // The product m * current, as Direct3D defines it.
    D3DMATRIX r{};
    // A reference to the live matrix, read throughout the loops; the product is therefore built in
    // r and stored at the end. With Direct3D's row vectors, m acts on a vertex before the current
    // matrix does.
    const D3DMATRIX& c = m_transforms[state];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float v = 0;
            for (int k = 0; k < 4; ++k)
                v += m->m[i][k] * c.m[k][j];
            r.m[i][j] = v;
        }
    return SetTransform(state, &r);
}

HRESULT D3D9Device::SetViewport(const D3DVIEWPORT9* vp)
{
    D3D9LockGuard g(m_lock);
    // The sums are made in 64 bits: X = 0xFFFFFFFF with Width 2 would wrap to 1 in 32 bits and
    // pass. An invalid viewport is handed on as null, which WriteState turns into the error.
    const bool valid = vp && m_renderTarget && vp->Width != 0 && vp->Height != 0 &&
                       static_cast<uint64_t>(vp->X) + vp->Width <= m_renderTarget->width &&
                       static_cast<uint64_t>(vp->Y) + vp->Height <= m_renderTarget->height && vp->MinZ >= 0.0f &&
                       vp->MaxZ <= 1.0f && vp->MinZ <= vp->MaxZ;
    return WriteState(&m_viewport, valid ? vp : nullptr, DirtyFixed | DirtyUniforms);
}

HRESULT D3D9Device::GetViewport(D3DVIEWPORT9* vp) { return ReadState(&m_viewport, vp); }

HRESULT D3D9Device::SetMaterial(const D3DMATERIAL9* m) { return WriteState(&m_material, m, DirtyUniforms); }

HRESULT D3D9Device::GetMaterial(D3DMATERIAL9* m) { return ReadState(&m_material, m); }

HRESULT D3D9Device::SetLight(DWORD index, const D3DLIGHT9* light)
{
    D3D9LockGuard g(m_lock);
    // A new slot starts empty and switched off; an empty light never equals
    // a valid one, so setting it always counts as a change.
    bool valid = light && light->Type >= D3DLIGHT_POINT && light->Type <= D3DLIGHT_DIRECTIONAL;
    // The map is indexed only for a valid light, so a refused call adds no empty slot.
    return WriteState(valid ? &m_lights[index].light : nullptr, light, DirtyUniforms | DirtyProgram);
}

HRESULT D3D9Device::GetLight(DWORD index, D3DLIGHT9* light)
{
    D3D9LockGuard g(m_lock);
    auto it = m_lights.find(index);
    return ReadState(it == m_lights.end() ? nullptr : &it->second.light, light);
}

HRESULT D3D9Device::LightEnable(DWORD index, BOOL enable)
{
    D3D9LockGuard g(m_lock);
    // Any nonzero value becomes TRUE. Slots are compared byte by byte, so 5 after TRUE would
    // otherwise count as a change.
    const BOOL e = enable ? TRUE : FALSE;
    auto it = m_lights.find(index);
    if (it != m_lights.end())
        return WriteState(&it->second.enabled, &e, DirtyUniforms | DirtyProgram);
    // Switching a light never set gives it the default light: white,
    // directional along +z.
    D3DLIGHT9 def{};
    def.Type = D3DLIGHT_DIRECTIONAL;
    def.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    def.Direction = {0.0f, 0.0f, 1.0f};
    LightSlot& slot = m_lights[index];
    // Set directly, as the slot is new. Writing the default light below differs from the empty one
    // and so marks the change for both.
    slot.enabled = e;
    return WriteState(&slot.light, &def, DirtyUniforms | DirtyProgram);
}

HRESULT D3D9Device::GetLightEnable(DWORD index, BOOL* enable)
{
    D3D9LockGuard g(m_lock);
    auto it = m_lights.find(index);
    return ReadState(it == m_lights.end() ? nullptr : &it->second.enabled, enable);
}

HRESULT D3D9Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    // Blending travels with each draw (a draw that cannot share the batch
    // ends it when recorded).
    if (state == D3DRS_ALPHABLENDENABLE || state == D3DRS_SRCBLEND || state == D3DRS_DESTBLEND)
        return WriteState(&m_rs[state], &value, DirtyFixed | kPerDraw);
    // An index past the table becomes a null slot and so an error. The remaining states may bear
    // on programs, fixed state or uniforms, so all three are marked.
    return WriteState(state < kD3D9RenderStates ? &m_rs[state] : nullptr, &value, DirtyProgram | DirtyFixed | DirtyUniforms);
}

HRESULT D3D9Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    return ReadState(state < kD3D9RenderStates ? &m_rs[state] : nullptr, value);
}

HRESULT D3D9Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** pp)
{
    D3D9LockGuard g(m_lock);
    if (!pp || stage >= 8)
        return D3DERR_INVALIDCALL;
    *pp = m_textures[stage];
    // An unbound stage gives null and still succeeds, unlike GetRenderTarget, which answers
    // D3DERR_NOTFOUND.
    if (*pp)
        (*pp)->AddRef();
    return D3D_OK;
}

HRESULT D3D9Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    D3D9LockGuard g(m_lock);
    ++stats.stateCalls;
    if (stage >= 8)
        return D3DERR_INVALIDCALL;
    if (m_textures[stage] == texture)
        return D3D_OK;
    // The textures of the first stages travel with each draw.
    if (stage >= static_cast<DWORD>(d3d9state::kStages))
        Touch(DirtyTextures, kD3D9BreakStageTexture);
    ++stats.stateChanges;
    Rebind(m_textures[stage], texture);
    return D3D_OK;
}

// Null for a stage or type out of range; ReadState and WriteState turn that into
// D3DERR_INVALIDCALL, so the callers need no checks of their own.
DWORD* D3D9Device::StageStateSlot(DWORD stage, D3DTEXTURESTAGESTATETYPE type)
{
    return stage < kD3D9Stages && type < kD3D9StageStates ? &m_tss[stage][type] : nullptr;
}

DWORD* D3D9Device::SamplerStateSlot(DWORD sampler, D3DSAMPLERSTATETYPE type)
{
    return sampler < kD3D9Stages && type < kD3D9SamplerStates ? &m_samp[sampler][type] : nullptr;
}

HRESULT D3D9Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    return ReadState(StageStateSlot(stage, type), value);
}

HRESULT D3D9Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    // The coordinate set of the first stages travels with each draw while
    // it names one of the eight (flags above it end the batch).
    const bool perDraw = type == D3DTSS_TEXCOORDINDEX && stage < static_cast<DWORD>(d3d9state::kStages) &&
                         value < 8 && m_tss[stage][type] < 8;
    return WriteState(StageStateSlot(stage, type), &value, perDraw ? DirtyProgram | kPerDraw : DirtyProgram | DirtyUniforms);
}

HRESULT D3D9Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
    return ReadState(SamplerStateSlot(sampler, type), value);
}

HRESULT D3D9Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    return WriteState(SamplerStateSlot(sampler, type), &value, DirtyTextures);
}

HRESULT D3D9Device::SetScissorRect(const RECT* r) { return WriteState(&m_scissor, r, DirtyFixed); }

HRESULT D3D9Device::GetScissorRect(RECT* r) { return ReadState(&m_scissor, r); }

HRESULT D3D9Device::SetSoftwareVertexProcessing(BOOL software)
{
    D3D9LockGuard g(m_lock);
    // Only a mixed-mode device may switch; the programs are the same either
    // way.
    if (!(m_flags & D3DCREATE_MIXED_VERTEXPROCESSING) && !!software != !!(m_flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING))
        return D3DERR_INVALIDCALL;
    m_softwareVp = software ? TRUE : FALSE;
    return D3D_OK;
}

BOOL D3D9Device::GetSoftwareVertexProcessing() { return m_softwareVp; }

HRESULT D3D9Device::SetFVF(DWORD fvf)
{
    D3D9LockGuard g(m_lock);
    ++stats.stateCalls;
    if (fvf == m_fvf)
        return D3D_OK;
    // The format travels with each draw (a draw whose vertices cannot join
    // the batch's ends it when recorded).
    m_dirty |= DirtyProgram;
    ++stats.stateChanges;
    m_fvf = fvf;
    // The layout is worked out once per change of format and kept beside it, so the two must be
    // set together.
    m_fvfLayout = D3D9DescribeFvf(fvf);
    return D3D_OK;
}

HRESULT D3D9Device::GetFVF(DWORD* fvf)
{
    D3D9LockGuard g(m_lock);
    if (!fvf)
        return D3DERR_INVALIDCALL;
    *fvf = m_fvf;
    return D3D_OK;
}

HRESULT D3D9Device::SetVertexShaderConstantF(UINT start, const float* data, UINT count)
{
    D3D9LockGuard g(m_lock);
    // Summed in 64 bits, so a huge start cannot wrap past the limit. Start 255 with count 1 is the
    // last register and passes; count 2 from there is refused.
    if (!data || static_cast<uint64_t>(start) + count > 256)
        return D3DERR_INVALIDCALL;
    // Registers are four floats wide: start 10 with count 2 covers floats 40 to 47.
    std::memcpy(&m_vsConst[start * 4], data, count * 4 * sizeof(float));
    return D3D_OK;
}

HRESULT D3D9Device::GetVertexShaderConstantF(UINT start, float* data, UINT count)
{
    D3D9LockGuard g(m_lock);
    if (!data || static_cast<uint64_t>(start) + count > 256)
        return D3DERR_INVALIDCALL;
    std::memcpy(data, &m_vsConst[start * 4], count * 4 * sizeof(float));
    return D3D_OK;
}
