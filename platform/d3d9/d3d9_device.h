// Private to platform/: the device behind IDirect3DDevice9, its draw state and the
// limits of its batches (d3d9_device.cpp and the files of its parts).
#pragma once

#include <epoxy/gl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/com_object.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_draw_state.h"
#include "platform/d3d9/d3d9_formats.h"
#include "platform/d3d9/d3d9_loading.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3d9_state_tables.h"
#include "platform/d3d9/d3d9_stream.h"
#include "platform/d3d9/d3d9_test.h"
#include "platform/d3d9/d3d9_trim.h"

struct SDL_Window;
class D3D9Object;

// One generated fixed-function program.
struct D3D9Program {
    GLuint program = 0;
    int stages = 0;  // texture stages the program reads
    uint32_t number = 0;  // the order it was made in (1: the first)
    uint64_t uniformSerial = ~0ull;
    GLint uLayer = -1;
    GLint layers[8] = {-1, -1, -1, -1, -1, -1, -1, -1};  // last values given to uLayer
    GLint uVp = -1, uWorld = -1, uView = -1, uProj = -1, uAlphaRef = -1, uTFactor = -1;
    GLint uAmbient = -1, uMatDiffuse = -1, uMatAmbient = -1, uMatSpecular = -1, uMatEmissive = -1;
    GLint uMatPower = -1, uLightDir = -1, uLightDiffuse = -1, uLightSpecular = -1, uLightAmbient = -1;
    GLint uStageConst = -1, uDepthRange = -1;
};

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
// so. With hidden draws left out and quads trimmed, a dense city ends
// few batches by it: ending one every 16,384 pixels made some 390 OpenGL
// draws a frame of the city at night, whose set-up on the drawing thread
// cost more than the slower shading of longer batches saves.
constexpr double kCostlyBatchArea = 262144.0;

// How pre-transformed draws reach the target: in two passes (see
// D3D9Device::DrawSpan), in the order they were made, or (tests) the first
// of the two passes alone.
// Or in order with the draws (parts of draws) left out whose every pixel a
// later draw covers with texels that leave nothing of the target showing
// (see D3D9Device::LeaveOutHidden), and that with the pixels of the draws
// kept that later draws cover rejected by a depth test (HiddenCovered, see
// D3D9Device::DrawCoverDepth).
enum class D3D9DepthPasses : int { Painter = 0, Two = 1, CoverOnly = 2, Hidden = 3, HiddenCovered = 4 };
// Draws hidden by later draws are left out (those two ways).
inline bool D3D9LeavesOutHidden(D3D9DepthPasses p)
{
    return p == D3D9DepthPasses::Hidden || p == D3D9DepthPasses::HiddenCovered;
}
extern std::atomic<int> g_d3d9DepthPasses;
// Compiles and links a program (0, with the log on stderr, when that fails).
GLuint D3D9LinkProgram(const std::string& vertex, const std::string& fragment);
// Draws of one span, at most: each takes its own depth step.
constexpr uint32_t kSpanOrders = 1u << 20;
// Bytes the lists of the span's records of batches may keep between
// spans (those of the batch being recorded hold one batch at most). The lists swap between the batch and
// the records, so that in time every record would keep the storage of the
// largest batch of all; past this the records let theirs go.
constexpr size_t kRecordBudgetBytes = 64u << 20;
extern std::atomic<size_t> g_d3d9RecordBudget;  // kRecordBudgetBytes unless a test sets another
extern std::atomic<bool> g_d3d9CountSpritePixels;  // benchmark programs count the pixels sprites cover
extern std::atomic<bool> g_d3d9Store16Bit;  // 16-bit textures stored 16-bit in OpenGL (else 32-bit, to compare)
// A present leaves its picture to be shown when the next frame starts to
// draw, the back buffer taking other storage meanwhile (else it shows it at
// once).
extern std::atomic<bool> g_d3d9ShowPresentsLater;
// The span of the back buffer waits, undrawn, while other targets are drawn
// into (see D3D9Device::SpanStaysAside; else it is drawn at the change of
// target).
extern std::atomic<bool> g_d3d9SpanStaysAside;
// Milliseconds a present spends on the upload queue, at most (after its
// first texture).
constexpr double kUploadMsPerPresent = 20.0;
// CPU copies freed before a present gives the heap's free memory back to
// the system.
constexpr size_t kTrimHeapBytes = 32u << 20;

// A rasteriser state met, as what makes it: the states recorded for its
// batch, the batch's layout, blending and per-vertex marks, the depth pass,
// the formats drawn into and the kind of texture each unit sampled
// (d3d9_states_ahead.cpp). Records are found by a number of their bytes and
// told apart byte for byte, so a record holds no padding and every field
// starts as zero: two records of the same fields are the same bytes.
struct D3D9DrawStateRecord {
    D3D9RenderStateTable rs = {};
    D3D9StageStateTable tss = {};
    D3D9SamplerStateTable samp = {};
    uint64_t state = 0;
    int mode = 0;  // D3D9Device::Mode
    DWORD fvf = 0;
    FvfLayout layout;
    UINT stride = 0;
    uint32_t blendKinds = 0;
    DWORD srcBlend = 0, destBlend = 0;
    int depthPass = 0;
    D3DFORMAT target = D3DFMT_UNKNOWN;
    D3DFORMAT depth = D3DFMT_UNKNOWN;  // the program's depth surface (D3DFMT_UNKNOWN: none)
    int lights = 0;  // enabled directional lights (the program's key counts them)
    int unusedWord = 0;  // fills the fields above to the stages' eight-byte start
    struct Stage {
        uint64_t ownKind = 0;              // D3D9SampleKind of a texture of its own
        int slots = 0, count[2] = {};
        D3D9ArrayClass first, second;      // the kinds of the arrays of each half
        int unusedWord = 0;                // fills the stage to its eight-byte end
    } stage[d3d9state::kStages];
    D3D9ArrayClass unit[kD3D9Stages];  // the textures of the stages past the per-vertex ones
    bool unitBound[kD3D9Stages] = {}, unitInArray[kD3D9Stages] = {};
    bool mixed = false, fused = false;
    bool ahead = false;  // drawn ahead (not by the program's own drawing)
    bool unusedBytes[5] = {};  // fill the record to its eight-byte end
};
// The causes of a batch's end number the states of each table after those
// of the one before.
static_assert(kD3D9BreakStageState == kD3D9BreakRenderState + kD3D9RenderStates &&
                  kD3D9BreakSamplerState == kD3D9BreakStageState + kD3D9StageStates &&
                  kD3D9BreakTransform == kD3D9BreakSamplerState + kD3D9SamplerStates,
              "a cause for each state of each table");
static_assert(std::has_unique_object_representations_v<D3D9DrawStateRecord>, "a draw state record has no padding");
inline bool D3D9SameRecord(const D3D9DrawStateRecord& a, const D3D9DrawStateRecord& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// The draw state records of a list, each once: a record is found by a
// number of its bytes and told apart in full from those of the same number,
// so that two states of one number both stay. The number is given (tests
// give one that every record shares).
class D3D9DrawStateIndex {
public:
    using Number = uint64_t (*)(const void* bytes, size_t size);
    explicit D3D9DrawStateIndex(Number number = D3D9HashBytes) : m_number(number) {}
    // True when `r` is none of the records of `list` indexed so far; it is
    // then indexed as the list's next record, which the caller appends.
    template <class List>
    bool Add(const List& list, const D3D9DrawStateRecord& r)
    {
        const uint64_t n = m_number(&r, sizeof(r));
        const auto [first, last] = m_byNumber.equal_range(n);
        for (auto it = first; it != last; ++it)
            if (D3D9SameRecord(list[it->second], r))
                return false;
        m_byNumber.emplace(n, list.size());
        return true;
    }
    void Clear() { std::unordered_multimap<uint64_t, size_t>().swap(m_byNumber); }

private:
    Number m_number;
    std::unordered_multimap<uint64_t, size_t> m_byNumber;  // number: place in the list
};

// Sizes of the streaming rings and the most one batch may put in them (a
// batch fits in a segment; a single draw larger than that draws from
// buffers of its own). The benchmark's busiest frames write at most about
// 2.6 MB of vertices and 0.25 MB of indices (the city's views up to 3.4 MB
// and 0.4 MB), their largest batch 0.25 MB and 45 KB: a ring holds about
// two such frames, so that a segment is entered again only after the
// frame that read it was shown, and no more (the rings stay resident).
constexpr size_t kVertexRingBytes = 6u << 20;
constexpr size_t kIndexRingBytes = 1u << 20;
constexpr size_t kBatchVertexBytes = kVertexRingBytes / D3D9StreamRing::kSegments;
constexpr size_t kBatchIndexBytes = kIndexRingBytes / D3D9StreamRing::kSegments;
// The draw states the program's own drawing met in this process, each once,
// over every device it made: a device made again after a loss draws ahead
// what the one before met, the run's own frames among them. On the drawing
// thread (d3d9_states_ahead.cpp).
std::vector<D3D9DrawStateRecord>& D3D9DrawStatesMet();
// Where the states drawn ahead seek the pairs of states that join into one
// batch: among those of a bucket of what two states must share to join,
// or among every pair (the plain way, far slower: for tests).
enum class D3D9JoinsSought { InBuckets, EveryPair };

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
    // Deletes the storage of the textures released since the last present,
    // places every texture waiting in the upload queue, then remakes the
    // managed textures' storage as tight as they fit (device thread only):
    // see RepackArrays.
    HRESULT EvictManagedResources() override;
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
    // Textures named for deletion and not deleted yet.
    size_t TexturesToDelete();
    // Binds a framebuffer holding the surface for reading (colour only).
    bool BindReadFramebuffer(D3D9Surface* surface);
    void OnTextureCreated(D3D9Texture* texture);
    void OnSurfaceCreated(D3D9Surface* surface);
    void OnTextureDestroyed(D3D9Texture* texture);
    // Render-target textures. The software rasteriser waits for every
    // draw handed to it so far whenever a draw samples a texture that some
    // of its frames (even long finished ones) drew into; so draws sample a
    // copy instead, made when the texture was drawn into since, just before
    // the next draw. The name draws sample the texture by: its copy, or the
    // texture itself where copies cannot be made.
    GLuint SampleName(D3D9Texture* texture);
    // Counts a write into `target` when it is a level of a render-target
    // texture (a draw, clear or copy into it follows).
    void NoteTargetWrite(const D3D9Surface* target);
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
    // Textures of the kind in the upload queue without a layer yet, but for
    // `placing`, and of them those told of ahead.
    UINT QueuedOfKind(const D3D9ArrayClass& kind, const D3D9Texture* placing, UINT* expected = nullptr) const;
    // Textures of the kind a loader said it is about to make (see
    // D3D9ExpectTextures) that have not taken a layer yet.
    UINT ExpectedOfKind(const D3D9ArrayClass& kind) const;
    void ExpectTextures(const D3D9TextureLayout* layouts, size_t count);
    void ForgetExpectedTextures();
    // See D3D9AwaitUploadRoom (device lock not held).
    bool AwaitUploadRoom(size_t most);
    // The device is lost, or found again: a loader waiting for upload room
    // stops waiting while it is lost.
    void SetLossState(D3D9TestLossState state);
    // The layers an array of the kind may grow to.
    UINT MaxLayers(const D3D9ArrayClass& kind) const;
    // The layers of the new storage placing `placing`, of `kind`, takes:
    // 0 when `*array` has a free layer; else the storage of `*array` grows,
    // or a new array is made when `*array` is null.
    UINT StorageNeeded(const D3D9ArrayClass& kind, const D3D9Texture* placing, D3D9TextureArray** array) const;
    // Storage of `layers` layers of the kind, bound: the one made ahead
    // when it is that, else made now.
    GLuint ArrayStorage(const D3D9ArrayClass& kind, UINT layers);
    // Makes, with the device let go, the storage the first texture of the
    // upload queue needs (a present's hold only); kept until an array of
    // its kind takes it, or the queue is empty.
    void PrepareStorage();
    void DropSpareStorage();
    // Remakes every array with a megabyte or more of free layers at the
    // size of its members, in the order of their layers, and deletes the
    // old storage at once.
    void RepackArrays();
    // New storage of `a.capacity` layers holding the first `oldLayers` of
    // the old.
    void GrowStorage(D3D9TextureArray& a, UINT oldLayers);
    // The arrays alive and, when asked, their layers in use.
    size_t ArrayCount(UINT* layersInUse) const;
    // Bytes of the OpenGL storage of the texture arrays (every layer made,
    // used or free), and of the layers in use.
    size_t ArrayStorageBytes(size_t* usedBytes) const;
    // Bytes the lists of the span's records hold (kept between frames for
    // reuse), and the records.
    size_t RecordBytes(size_t* records) const;
    // Draws what is recorded, then lets the records' lists and the span's
    // scratch go (see D3D9LetGoOfDrawRecords).
    void LetGoOfRecords();
    // The upload queue (d3d9_resources.cpp): textures PreLoad named on a
    // thread other than the device's, uploaded in order by the device's
    // thread at its presents, for up to `budgetMs` each (device lock held).
    // A texture released while it waits, or uploaded by the device's thread
    // before its turn, leaves the queue.
    void QueueUpload(D3D9Texture* texture);
    void LeaveUploadQueue(D3D9Texture* texture);
    void DrainUploads(double budgetMs);
    size_t droppedCopyBytes = 0;  // CPU copies freed since the heap was last trimmed
    // Times textures made their levels below the first from their level
    // source (of them, from their first level, the source not giving them
    // any more), and textures that kept those levels from then on.
    uint64_t lowerLevelsMade = 0, lowerLevelsFromFirst = 0, lowerLevelsKept = 0;
    // Live textures that make their levels below the first when needed.
    size_t TexturesMakingLowerLevels() const;
    // The heap bytes the live textures' alpha and opaque blocks keep.
    size_t TextureBlockBytes() const;
    size_t LiveSurfaces() const { return m_liveSurfaces.size(); }
    // The bytes of the live textures' CPU copies, and of those the bytes
    // of managed textures whose pixels OpenGL holds as well.
    size_t CpuCopyBytes(size_t* alsoInGl) const;
    size_t QueuedUploads() const { return m_uploadQueue.size(); }
    // A thread other than the device's needs a texture's CPU copy back:
    // waits, without the device lock, until the device's thread has read it
    // from OpenGL the next time it takes the device (false when that did
    // not happen within a long time).
    bool AwaitCpuCopy(D3D9Texture* texture);
    void MarkTexturesDirty() { m_dirty |= DirtyTextures; }
    // Before OpenGL reads or writes `target` (null: whatever it is): when
    // that is the back buffer while a picture it presented waits to be
    // shown, shows the picture first.
    void BeforeTargetUse(const D3D9Surface* target);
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
    // The programs made and the rasteriser states met since benchmark
    // programs last took them, in words (see D3D9TestTakeNewDrawStates).
    std::vector<std::string> newDrawStates;
    bool wordsWanted = false;  // from the first time they were taken
    std::vector<std::vector<DWORD>> shownPictures;  // read back as shown (tests)
    std::atomic<D3D9TestLossState> lossState{D3D9TestLossState::None};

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
        // Draws of one span share the target and its depth steps; a span
        // of the back buffer may wait while other targets are drawn into.
        if (bits & DirtyTarget) {
            if (SpanStaysAside())
                ++stats.spansKeptAside;
            else
                FlushBatch();
        }
        m_dirty |= bits;
    }
    // The span may wait, undrawn, while OpenGL draws into other targets:
    // it draws into the back buffer with the device's own depth surface
    // (or none), both alive as long as the device, and remembers them. A
    // draw that samples what was drawn into another target samples a copy
    // (see SampleName) that needs the rasteriser to have finished that
    // drawing; with the span aside, that drawing goes first and the copy
    // waits for it alone, not for the map drawn before it.
    bool SpanStaysAside() const
    {
        return m_spanCount > 0 && m_spanTarget == m_backBuffer &&
               (!m_spanDepthSurface || m_spanDepthSurface == m_autoDepth) &&
               g_d3d9SpanStaysAside.load(std::memory_order_relaxed);
    }
    // True when the span stays aside while OpenGL writes `target` with
    // the depth surface bound: neither is the span's, and the span samples
    // no level of `target`'s texture (a write into a texture the span
    // samples draws the span first, so that the span only ever samples the
    // latest picture of each texture, whenever its copy is brought up to
    // date).
    bool SpanStaysAsideFor(const D3D9Surface* target) const
    {
        return SpanStaysAside() && target != m_spanTarget &&
               !(m_depthStencil && m_depthStencil == m_spanDepthSurface) &&
               !(target && target->container && IsTextureInBatch(target->container));
    }
    // Before OpenGL writes `target`: ends the batch, and draws everything
    // recorded unless the span stays aside for `target`.
    void FlushBatchFor(const D3D9Surface* target)
    {
        if (m_batchActive)
            CloseBatch();
        if (!SpanStaysAsideFor(target))
            FlushBatch();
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
    // Clears the span's depth and writes the depth step of each ordered draw
    // of the span into the pixels it hides the target in
    // (d3d9_hidden_draws.cpp); false when it cannot.
    bool DrawCoverDepth();
    // Draws m_coverVertices into the bound span's depth alone, on a target
    // of width x height (the state the batches take is set again after).
    void DrawCoverVertices(int width, int height);
    GLuint m_coverProgram = 0;  // depth alone, at target pixels' edges
    GLint m_coverSize = -1;
    std::vector<float> m_coverVertices;  // scratch: x, y, depth of each corner
    GLuint m_pixelsQuery = 0;            // counting the pixels a span's draws reach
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
    // The lists a batch is drawn from: the pending batch's own, or a span
    // record's part of the span's shared lists.
    struct BatchLists {
        const BYTE* vertices;
        size_t vertexBytes;
        const uint32_t* indices;
        size_t indexCount;
        const uint64_t* states;
        size_t stateCount;
    };
    // Draws the pending batch (its header, states and lists).
    void DrawBatch();
    // Draws with the pending batch's header and the device's states the
    // lists given.
    void DrawBatchFrom(const BatchLists& lists);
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
    // Makes the program of a key (the current program is bound again at
    // the next batch).
    D3D9Program* MakeProgram(const std::string& key);
public:
    // See D3D9MakeProgramsAhead.
    size_t MakeProgramsAhead(size_t most, size_t* made);
    // See D3D9DrawStatesAhead and D3D9EndDrawStatesAhead
    // (d3d9_states_ahead.cpp).
    size_t DrawStatesAhead(size_t most, size_t* drawn);
    void EndDrawStatesAhead();
    // The draw states the batching may draw from those met (derived from
    // the records the program's own drawing left).
    void DeriveDrawStates(std::deque<D3D9DrawStateRecord>& out, D3D9JoinsSought joins) const;
    // The rasteriser states met, as their keys (tests).
    const std::unordered_set<uint64_t>& RasteriserStatesMet() const { return m_rasteriserStates; }
private:
    // Counts an OpenGL draw call that started at `start` (with the thread's
    // CPU time `cpuStart`) into the stats.
    void CountDrawTime(std::chrono::steady_clock::time_point start, uint64_t cpuStart);
    void ProgramKey(std::string& key) const;
    // What the rasteriser builds its code for a draw of the pending batch
    // from, beside the program (a build takes tens of milliseconds inside
    // the draw): the blending, the depth and stencil tests, the colours
    // written, the target's format and, for each unit the program samples,
    // the kind of texture there (D3D9SampleKind) and how it is sampled. As
    // one number; a new one is counted in the stats.
    uint64_t RasteriserStateKey() const;
    void NoteRasteriserState();
    std::unordered_set<uint64_t> m_rasteriserStates;
    using DrawStateRecord = D3D9DrawStateRecord;
    DrawStateRecord RecordDrawState() const;
    // Keeps a state met by the program's own drawing among those of the
    // process (see D3D9DrawStatesMet).
    void KeepDrawState();
    bool m_drawingAhead = false;
    // What the states drawn ahead draw into, by format, kept until the
    // drawing ahead ends.
    std::vector<std::pair<D3DFORMAT, IDirect3DSurface9*>> m_aheadTargets;
    // The states to draw ahead, derived once when drawing ahead starts,
    // and the next one. Up to thousands of records of 2.6 KB each: kept in
    // blocks that are never moved or doubled as the list grows.
    std::deque<DrawStateRecord> m_aheadStates;
    size_t m_aheadNext = 0;
    bool m_aheadDerived = false;
    // Lets go of the targets drawn ahead into (at the end of the drawing
    // ahead, a reset and the device's end).
    void ReleaseAheadTargets();
    // Draws one record's state with a triangle of no area into a small
    // target of its formats; false when its state was met already or a
    // texture of its kinds is not at hand.
    bool DrawRecordAhead(const DrawStateRecord& r);
    IDirect3DSurface9* AheadSurface(D3DFORMAT format, bool depth);
    std::string m_programKey;  // the last key made
    GLuint FramebufferFor(D3D9Surface* color, D3D9Surface* depth);
    GLuint FramebufferForNames(GLuint color, GLuint depth, bool stencil);
    void ProcessDeferredDeletes();
    // Presenting. The software rasteriser finishes a frame on its own
    // threads, and the copy to the window waits for that; so a present
    // hands the frame to the rasteriser and leaves its picture in the back
    // buffer's storage (m_presented). A clear of the back buffer then gives
    // it its other storage, and the picture is shown when the frame after
    // first draws, or anything else uses the back buffer: the program's
    // work of a frame up to its drawing overlaps the rasterising of the
    // frame before.
    // Shows the picture left to show, if any, and fills in the part of the
    // back buffer's other storage the clear that took it left.
    void ShowPresented();
    // Copies the back buffer storage `storage` to the device window's
    // client area and swaps the window's buffers.
    void ShowPicture(GLuint storage);
    // At a clear of the rectangle `cleared` of the back buffer: true when
    // the back buffer took its other storage, the picture left to show
    // staying in the storage it had.
    bool TakeOtherBackBuffer(const RECT& cleared);
    // Brings the copies of render-target textures drawn into since up to
    // date (see SampleName).
    void RefreshSampleCopies();
    // What every draw handed to OpenGL needs first: the last presented
    // picture shown when the draw goes to the back buffer, and the copies
    // brought up to date.
    void BeforeDrawing();
    // True when the batch being drawn samples a texture whose copy is
    // behind.
    bool BatchSamplesStaleCopy() const;
    std::vector<D3D9Texture*> m_staleCopies;  // render-target textures whose copy is behind
    bool m_copiesTargets = false;             // the driver copies between textures (OpenGL 4.3 or the extension)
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
    D3D9RenderStateTable m_rs = {};
    D3D9StageStateTable m_tss = {};
    D3D9SamplerStateTable m_samp = {};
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
    GLuint m_presented = 0;        // the back buffer storage whose picture waits to be shown (0: none)
    GLuint m_spareBackBuffer = 0;  // the back buffer's other storage, once made
    RECT m_cleared{};              // what the clear that took the other storage cleared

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
    struct SpareStorage {
        D3D9ArrayClass kind;
        UINT layers = 0;
        bool keep16 = false;
        GLuint name = 0;
    };
    SpareStorage m_spareStorage;  // made ahead by PrepareStorage
public:
    // Called on the device's thread once storage made ahead is made, the
    // device still let go (tests).
    void (*m_onStorageMade)(void*) = nullptr;
    void* m_onStorageMadeArg = nullptr;

private:
    UINT m_maxArrayLayers = 256;  // layers an array may have (OpenGL's limit, at most what a vertex can name)
    std::unordered_set<D3D9Surface*> m_liveSurfaces;
    std::mutex m_deadLock;
    std::deque<D3D9Texture*> m_uploadQueue;
    // Loaders waiting for the queue to shrink (D3D9AwaitUploadRoom): the
    // queue's length and the textures that left it so far, written under
    // the device lock, read by the waiters under m_roomLock.
    std::atomic<size_t> m_queuedCount{0};
    std::atomic<uint64_t> m_leftQueue{0};
    std::mutex m_roomLock;
    std::condition_variable m_roomMade;
    void NotifyUploadRoom();
    // In a present's drain of the queue, with the queue empty: lets the
    // device go until a texture is queued or `until`; true when one is.
    bool AwaitQueuedUpload(std::chrono::steady_clock::time_point until);
    // The kinds of textures expected and how many of each have not taken a
    // layer yet; whether the device's thread said so (it uploads them as
    // they come, so no loader waits for the presents).
    std::vector<std::pair<D3D9ArrayClass, UINT>> m_expected;
    std::atomic<bool> m_expectedUploadedHere{false};
    // A wait for room found no texture leaving the queue for a long time:
    // later waits end at once until the next textures are expected.
    std::atomic<bool> m_roomStalled{false};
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
    // of its own or up to kSlots arrays. The software rasteriser builds its
    // code for a draw from how every unit the program reads samples (see
    // D3D9SampleKind), so the units of a stage that picks its array per
    // draw keep to a fixed layout: all of one kind, or the first half of
    // one kind and the second of another (the lesser kind first, once the
    // batch ends), each unit a batch leaves empty holding the last array of
    // its half. The code a program needs then depends on the kinds a batch
    // draws, not on which arrays happen to be drawn together.
    struct BatchStage {
        int slots = 0;                                    // 0: no draw of the batch has a texture here yet
        int count[2] = {};                                // arrays of the first kind, of the second
        GLuint name[d3d9state::kSlots] = {};              // 0: an empty slot
        D3D9TextureArray* array[d3d9state::kSlots] = {};  // null: a texture of its own (one slot)
        uint64_t kind = 0;  // D3D9SampleKind of a texture of its own in slot 0
        // The array a unit of the stage's slot holds.
        GLuint UnitTexture(int slot) const;
    };
    static constexpr int kHalfSlots = d3d9state::kSlots / 2;
    // Puts the draw's textures of the per-vertex stages into the batch (and
    // the draw state's layer and slot bits into `state`); false when one
    // cannot join it.
    bool JoinStages(uint64_t& state, int stages, bool join);
    // Puts the lesser kind of a stage holding two into the first half,
    // moving each vertex's slot with its array.
    void OrderKinds();
    // The draw state of a draw made now.
    uint64_t DrawState(int stages) const;
    // Bit per per-vertex stage whose batch draws from more than one array.
    uint32_t SlotStages() const;
    // True when a stage of `picking` (bit per stage picking its array per
    // draw) picks among arrays of more than one size, not only of
    // different levels or formats.
    bool PicksArraysOfSizes(uint32_t picking) const;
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
    std::vector<BYTE> m_relaidVertices;  // scratch of RelayBatch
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
    // Counts (into the sprite pixels' classes of the stats) the pixels of a
    // pre-transformed quad drawn now with blending `blend` (`src`, `dst`)
    // by what the texel blocks under them do to the target (d3d9_trim.cpp).
    void CountQuadTexels(const BYTE* vertices, UINT stride, uint32_t blend, DWORD src, DWORD dst);
    // How the quad over blocks [bx0, bx1] x [by0, by1] of `used` (with
    // those of `alsoUsed`, when given), each `blockPixels` screen pixels of
    // its `area`, is trimmed (d3d9_trim.cpp).
    void CoverQuad(const D3D9BlockGrid& used, const D3D9BlockGrid* alsoUsed, int bx0, int bx1, int by0, int by1,
                   double blockPixels, double area, D3D9TrimCover& cover);
    // True when a draw made now with blending `blend` leaves the target as
    // it is where the first stage's texture is black, so far as its colour
    // goes; `alphaToo` is set when the target keeps an alpha the draw
    // changes there, which it then leaves only where the colour's alpha is
    // 0 as well (d3d9_trim.cpp).
    bool BlackKeepsTarget(uint32_t blend, bool& alphaToo) const;
    // True when the blend set now adds its two terms, alpha as colour, and
    // nothing but the target is written (no depth, no stencil).
    bool AddsColourAlone() const;
    // True when pre-transformed vertices of the format set now are given
    // colour 0 wherever the first stage's texture is black (d3d9_trim.cpp).
    bool ColourZeroWhereTexture0() const;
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
    // Notes in m_quadOpaque the pixels a pre-transformed sprite quad
    // (4 vertices of `stride` bytes, blend kind `blend` with factors
    // `src`, `dst`) covers with texels of full alpha, or where it replaces
    // the target whatever its alpha.
    void NoteOpaqueQuad(const BYTE* v, UINT stride, uint32_t blend, DWORD src, DWORD dst);
    // Leaves out of the span's batches the triangles whose every pixel a
    // later draw covers with texels that leave nothing showing.
    void LeaveOutHidden();
    // A part of one of the span's shared lists: `count` elements from `first`.
    struct RecordPart {
        size_t first = 0, count = 0;
        template <class T>
        const T* In(const std::vector<T>& list) const
        {
            return list.data() + first;
        }
        template <class T>
        T* In(std::vector<T>& list) const
        {
            return list.data() + first;
        }
        // Moves the elements of `from` to the end of `to` (`from` keeps its
        // capacity for the next batch); returns their part of `to`.
        template <class T>
        static RecordPart MovedToEnd(std::vector<T>& from, std::vector<T>& to)
        {
            const RecordPart part{to.size(), from.size()};
            to.insert(to.end(), from.begin(), from.end());
            from.clear();
            return part;
        }
    };
    // The lists of a span's batches, one after another in the order the
    // batches were kept: the span's records name their parts. They keep the
    // largest size a span filled them to from frame to frame.
    struct SpanLists {
        std::vector<BYTE> vertices;
        std::vector<uint32_t> indices;  // each batch's, and its covering triangles'
        std::vector<uint64_t> states;
        std::vector<BatchDraw> draws;
        std::vector<D3D9PixelRect> opaque;
        size_t Bytes() const;
        void Clear();
    };
    SpanLists m_spanLists;
    // A batch kept for drawing with its span: the states its OpenGL state
    // is made from, and its draws.
    struct SpanBatch {
        D3D9RenderStateTable rs;
        D3D9StageStateTable tss;
        D3D9SamplerStateTable samp;
        D3DVIEWPORT9 viewport;
        RECT scissor;
        Mode mode;
        DWORD fvf;
        FvfLayout layout;
        UINT stride, vertexCount;
        // Its parts of the span's lists.
        RecordPart vertices;  // bytes
        RecordPart indices;
        RecordPart coverIndices;  // the covering draws' triangles, last draw first
        RecordPart states;
        RecordPart draws;
        RecordPart opaque;
        BatchStage stage[d3d9state::kStages];
        uint64_t state;
        bool mixed, fused;
        uint32_t blendKinds;
        DWORD srcBlend, destBlend;
        int breakCause;
        bool ordered;  // its draws have depth steps (else drawn as made, after the span before it)
    };
    // The lists a record is drawn from (`cover`: the covering triangles as
    // its index list).
    BatchLists RecordLists(const SpanBatch& b, bool cover) const;
    // Copies the device's states and the pending batch's layout, stages
    // and blend into a record (its lists stay as they are).
    void TakeBatchState(SpanBatch& b) const;
    // Puts a record's layout, stages and blend back as the pending batch's.
    void PutBatchHeader(const SpanBatch& b);
    // The inverse of TakeBatchState: the record's device states and its
    // header back as the device's.
    void PutBatchState(const SpanBatch& b);
    std::vector<SpanBatch> m_span;  // records kept between frames; the first m_spanCount are the span
    size_t m_spanCount = 0;
    uint64_t m_spanFirstSerial = 0;  // batch number of the span's first batch
    // The target and depth surface the span's batches draw into (bound
    // while the span is drawn).
    D3D9Surface* m_spanTarget = nullptr;
    D3D9Surface* m_spanDepthSurface = nullptr;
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
    // The window pixels of the triangle of `indices` from `at` (vertices of
    // `stride` bytes).
    static double TriangleArea(const BYTE* vertices, UINT stride, const uint32_t* indices, size_t at);
    // The texels of [tu0, tu1) x [tv0, tv1) in full blocks as rectangles.
    static void OpaqueTexelRects(const D3D9OpaqueBlocks& blocks, float tu0, float tu1, float tv0, float tv1,
                                 std::vector<D3D9TexelRect>& out);
    // Lines becoming quads: the scratch of one draw.
    std::vector<uint32_t> m_linePairs;
    std::vector<BYTE> m_lineVertices;
    std::vector<uint32_t> m_lineIndices;
};

// The corners, on the rasteriser's 1/256-pixel grid (window pixels less the
// pixel-centre offset), of the parallelogram it fills for the one-pixel line
// between two window positions; false when the line has no length.
bool D3D9LineQuad(const float p1[2], const float p2[2], int x[4], int y[4]);
