// Hooks of the Direct3D 9 stand-in for tests and benchmark programs.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"

// Why a pending batch was drawn: the render state, texture stage state
// type (any stage) or sampler state type whose change ended it, by number
// from the first index of its kind, or one of the other causes below.
enum D3D9BreakCause : int {
    kD3D9BreakRenderState = 0,      // + D3DRS_*
    kD3D9BreakStageState = 256,     // + D3DTSS_*
    kD3D9BreakSamplerState = 289,   // + D3DSAMP_*
    kD3D9BreakTransform = 303,      // SetTransform
    kD3D9BreakViewport,             // SetViewport
    kD3D9BreakMaterial,             // SetMaterial
    kD3D9BreakLight,                // SetLight, LightEnable
    kD3D9BreakScissor,              // SetScissorRect
    kD3D9BreakStageTexture,         // SetTexture of a stage whose texture does not travel per draw
    kD3D9BreakFvf,                  // SetFVF
    kD3D9BreakPrimitive,            // points, lines and triangles do not share a batch
    kD3D9BreakStride,               // a draw with another vertex stride
    kD3D9BreakFull,                 // the batch filled its share of the streaming buffers
    kD3D9BreakBlendMix,             // blending on and off with a blend that cannot mix them
    kD3D9BreakTextureStore,         // a texture outside the batch's arrays (own texture, other array)
    kD3D9BreakUpload,               // a texture the batch reads changed on the CPU
    kD3D9BreakTarget,               // render target or depth surface
    kD3D9BreakCost,                 // a batch picking arrays per draw filled its pixels
    kD3D9BreakOther,                // clear, scene end, present, read-back, resource life
    kD3D9BreakCauses
};
// A short name of a cause ("render_state_27", "viewport", ...).
const char* D3D9TestBreakCauseName(int cause);

// Counters of one device since creation (or since the last reset of the
// counters).
struct D3D9TestStats {
    uint64_t drawCalls = 0;     // DrawPrimitiveUP / DrawIndexedPrimitiveUP received
    uint64_t stateCalls = 0;    // Set*State, SetTexture, SetFVF, SetTransform, ... received
    uint64_t stateChanges = 0;  // of those, the calls that changed a value
    uint64_t glDrawCalls = 0;   // OpenGL draws issued for batches (in order)
    uint64_t coverDraws = 0;    // OpenGL draws of the first pass of spans (texels that hide the target)
    uint64_t programs = 0;      // fixed-function programs generated
    uint64_t programMicros = 0;  // time spent generating, compiling and linking them
    // Draws whose program met a blending, depth test, target format or kind
    // of texture it was not drawn with before: the software rasteriser
    // builds its code for each such mix inside the draw (tens of
    // milliseconds).
    uint64_t rasteriserStates = 0;
    uint64_t batchBreaks[kD3D9BreakCauses] = {};  // batches drawn, by what ended them
    uint64_t clearTriangles = 0;  // triangles left out, since they blended alpha 0 onto the target
    uint64_t trimmedQuads = 0;    // sprite quads drawn as the parts of their texture that are not clear
    uint64_t fusedDraws = 0;      // blended second passes drawn in one pass with the draw before them
    uint64_t spritePixels = 0;    // pixels the triangles of pre-transformed batches cover, summed (when counted)
    uint64_t spritePixelsPickingArrays = 0;  // of those, the pixels of batches picking a stage's array per draw
    uint64_t spritePixelsPickingSizes = 0;   // of those, the pixels of batches picking among arrays of more
                                             // than one size (the rest differ in levels or format alone)
    uint64_t spritePixelsBlendFactors = 0;   // of those, the pixels of batches handing each draw's blend factors
                                             // to the blender
    // Of the sprite pixels (when counted), those of sprite quads as recorded (after trimming, before hidden
    // draws go), by what the 4 x 4 texel blocks under them do to the target, each block's pixels its share of
    // the quad's area: blocks no sample of which reaches a texel with alpha under a blend that keeps the
    // target at alpha 0 (clear), blocks of full alpha under "over" blending or any block with blending off
    // (full), the rest (mixed); quads drawn with one added to the other (ONE/ONE, whatever their texels); and
    // blended quads whose texels are not known (not an upright part of a texture whose blocks are kept).
    uint64_t spritePixelsClear = 0;
    uint64_t spritePixelsFull = 0;
    uint64_t spritePixelsMixed = 0;
    uint64_t spritePixelsAdded = 0;
    uint64_t spritePixelsUnknown = 0;
    // Of the pixels of triangles a span could leave out (when counted): those of the triangles left out, and
    // those of the triangles kept (covered in part) that later draws cover, each triangle's covered pixels of
    // its bounding box scaled by its share of the box.
    uint64_t spritePixelsLeftOut = 0;
    uint64_t spritePixelsCoveredDrawn = 0;
    uint64_t depthSpans = 0;      // spans of batches drawn with depth steps (in two passes, or tested
                                  // against the rectangles later draws hide)
    // When counted: the pixels the draws of spans reached by the rasteriser's own count (those a depth test
    // rejected left out), and the pixels of the rectangles written into the depth of spans, each draw's own
    // step where it hides the target.
    uint64_t spanPixelsReached = 0;
    uint64_t coverPixels = 0;
    uint64_t hiddenTriangles = 0;  // triangles left out, since later draws covered every pixel of them
    uint64_t uploads = 0;         // textures (or array layers) written to OpenGL from their CPU copy
    uint64_t uploadBytes = 0;     // the bytes of those writes
    uint64_t uploadLargestBytes = 0;  // the largest of them
    uint64_t readbacks = 0;       // CPU copies of managed textures read back from OpenGL
    uint64_t queuedUploads = 0;   // of the uploads, those the upload queue made at a present or an eviction
    uint64_t glDrawMicros = 0;         // time inside OpenGL's draw calls (cover draws included)
    uint64_t glDrawLongestMicros = 0;  // the longest of them
    uint64_t glDrawCpuMicros = 0;      // the drawing thread's CPU time in them (the rest it waited)
    uint64_t swapMicros = 0;           // time in showing presented pictures: the copy to the window (which waits
                                       // for the rasteriser to finish the frame) and the buffer swap
    uint64_t targetCopies = 0;         // copies of render-target textures made for draws to sample
    uint64_t targetCopyMicros = 0;     // time in them (the rasteriser finishes what was handed to it first)
    uint64_t spansKeptAside = 0;       // changes of target that left the back buffer's span of batches undrawn
    uint64_t presentsShownLater = 0;   // presented pictures shown while the next frame was made (the back buffer
                                       // drawing into its other storage meanwhile)
    uint64_t ringWaits = 0;            // waits of the streaming buffers for draws still reading them
    uint64_t ringWaitMicros = 0;       // time in them
    uint64_t streamedVertexBytes = 0;  // bytes written to the vertex streaming buffer (vertices and draw states)
    uint64_t streamedIndexBytes = 0;   // bytes written to the index streaming buffer
    uint64_t largestVertexWrite = 0;   // the most bytes of one batch's vertices (or draw states), in the rings or not
    uint64_t largestIndexWrite = 0;    // the most bytes of one batch's indices, in the rings or not
};

// The sprite pixels' classes by what their texels do to the target, named ("clear", "full", ...), in the
// order of the stats, and beside them the pixels the rasteriser reached and those written into depth.
struct D3D9TestPixelClass {
    const char* name;
    uint64_t pixels;
};
constexpr size_t kD3D9TestPixelClasses = 9;
inline std::array<D3D9TestPixelClass, kD3D9TestPixelClasses> D3D9TestSpritePixelClasses(const D3D9TestStats& s)
{
    return {{{"clear", s.spritePixelsClear},
             {"full", s.spritePixelsFull},
             {"mixed", s.spritePixelsMixed},
             {"added", s.spritePixelsAdded},
             {"unknown", s.spritePixelsUnknown},
             {"left_out", s.spritePixelsLeftOut},
             {"covered_drawn", s.spritePixelsCoveredDrawn},
             {"reached", s.spanPixelsReached},
             {"cover_depth", s.coverPixels}}};
}

// Device loss never happens on OpenGL; tests make it happen.
enum class D3D9TestLossState {
    None,        // TestCooperativeLevel: D3D_OK
    Lost,        // D3DERR_DEVICELOST (Present fails the same way)
    NotReset,    // D3DERR_DEVICENOTRESET until Reset succeeds
};
void D3D9TestSetLossState(IDirect3DDevice9* device, D3D9TestLossState state);
D3D9TestStats D3D9TestGetStats(IDirect3DDevice9* device);
void D3D9TestResetStats(IDirect3DDevice9* device);
// What the device met for the first time since the last call, in order and
// in words: each program it made ("program N: " and the draw state its key
// describes) and each mix of program and rasteriser state it drew with
// ("draw state: program N" with the blending, depth test, target format and
// the textures of the units it samples; see rasteriserStates). The device
// keeps them from the first call on.
std::vector<std::string> D3D9TestTakeNewDrawStates(IDirect3DDevice9* device);
// Forgets the draw states the process met (they outlive a device, for the
// drawing ahead after a restore): what follows derives its states drawn
// ahead from its own drawing alone, as in a process that drew nothing yet.
void D3D9TestForgetDrawStatesMet();
// The draw states the device derives to draw ahead from those the process
// met, in order, each as its record's bytes: the pairs that join into one
// batch sought as the device seeks them (`everyPair` false) or among every
// pair of them.
std::vector<std::string> D3D9TestDeriveDrawStates(IDirect3DDevice9* device, bool everyPair);
// Finishes every recorded draw (they are otherwise drawn at the next state
// change, read-back or Present).
void D3D9TestFlush(IDirect3DDevice9* device);
// Flushes, shows the picture presented last, and waits until OpenGL has
// finished every command (for timing).
void D3D9TestFinish(IDirect3DDevice9* device);
// Presents leave their picture to be shown when the next frame starts to
// draw, so that the software rasteriser finishes a frame while the program
// makes the next (true, the default), or show it at once, waiting for the
// rasteriser (false); takes effect at the next present.
void D3D9TestShowPresentsLater(bool later);
// Batches recorded for the back buffer wait, undrawn, while other targets
// are drawn into (true, the default), or are drawn at the change of target
// (false); takes effect at the next change of target.
void D3D9TestKeepSpanAside(bool aside);
// Devices created after the call draw from copies of render-target
// textures, brought up to date when the texture was drawn into since (true,
// the default where the driver copies between textures: sampling a texture
// that was drawn into makes the software rasteriser wait for every draw
// handed to it), or from the textures themselves (false).
void D3D9TestCopyTargetsForSampling(bool copy);
// Devices keep, from the call on, a read-back of each picture they show in
// the window (true), or not (false, the default: it waits for the
// rasteriser).
void D3D9TestKeepShownPictures(bool keep);
// The pictures the device showed since the last call (kept as above), in
// order, each as A8R8G8B8 rows, top row first, of the back buffer's size.
std::vector<std::vector<DWORD>> D3D9TestTakeShownPictures(IDirect3DDevice9* device);
// The texture arrays a device keeps and the layers of them in use.
struct D3D9TestArrayStats {
    size_t arrays = 0;
    UINT layersInUse = 0;
    size_t storageBytes = 0;  // OpenGL storage of every layer made
    size_t usedBytes = 0;     // of that, the layers in use
    // The storage the lists of the records of a span of batches keep
    // between frames, and the records.
    size_t recordBytes = 0;
    size_t spanRecords = 0;
    // Textures that keep only their first level and make the others when
    // needed; times they made them (of those, from the first level, their
    // source not giving them any more); textures that kept them from then
    // on (their first level written, or a draw with a mip filter).
    size_t levelsOnDemand = 0;
    uint64_t lowerLevelsMade = 0;
    uint64_t lowerLevelsFromFirst = 0;
    uint64_t lowerLevelsKept = 0;
    // The heap bytes of the blocks of alpha the live textures keep for
    // the trimming of sprites and the leaving out of hidden draws.
    size_t textureBlockBytes = 0;
    // The heap bytes of the live textures' CPU copies, and of those the
    // bytes of managed textures whose pixels OpenGL holds as well.
    size_t cpuCopyBytes = 0;
    size_t cpuCopyAlsoInGlBytes = 0;
    // The surfaces of the device's own alive (render targets, depth and
    // plain surfaces, the back buffer and its depth among them; not the
    // levels of textures).
    size_t surfaces = 0;
    // OpenGL textures released and waiting for their deletion (the next
    // present's, a draw's or an eviction's).
    size_t texturesToDelete = 0;
};
// Bytes the lists of recorded draws keep between spans of batches, at
// most (past that they let their storage go; one span may need more while
// it is recorded).
size_t D3D9TestRecordBudgetBytes();
// Sets that budget for every device (tests).
void D3D9TestSetRecordBudgetBytes(size_t bytes);
D3D9TestArrayStats D3D9TestGetArrayStats(IDirect3DDevice9* device);
// The surfaces of their own (not the levels of textures) alive in the
// process, on a device or outliving theirs.
size_t D3D9TestSurfacesAlive();
// Devices created after the call stream their vertices through a
// persistently mapped buffer where OpenGL has buffer storage (true, the
// default), or through unsynchronised mapped ranges as on plain OpenGL 3.3
// (false).
void D3D9TestAllowBufferStorage(bool allow);
// Devices created after the call let a texture stage of one OpenGL draw
// sample several texture arrays, picked per draw, where the driver can
// (true, the default), or one array per stage as on plain OpenGL 3.3
// (false).
void D3D9TestAllowArraysPerDraw(bool allow);
// Devices created after the call end a batch whose program picks arrays
// per draw once its draws may cover more than `pixels`
// (default: what merging saves on the software rasteriser).
void D3D9TestSetCostlyBatchArea(double pixels);
// The pixels devices created now let such a batch cover.
double D3D9TestCostlyBatchArea();
// Sprite quads are drawn as the parts of their texture that are not clear
// where that is cheaper (true, the default), or whole (false); takes
// effect at once.
void D3D9TestAllowTrimming(bool allow);
// The pixels a further rectangle of a trimmed sprite quad is reckoned to
// cost (more: fewer, looser rectangles; less: more of them, closer to the
// texels that are not clear), for every device, from the next quad on (0
// or less: the default).
void D3D9TestSetTrimRectPixels(double pixels);
double D3D9TestTrimRectPixels();
// Devices count the pixels the triangles of their pre-transformed batches
// cover, into spritePixels and by the program that shades them (true), or not (false, the default: it costs
// the drawing thread time); takes effect at once.
void D3D9TestCountSpritePixels(bool count);
// How pre-transformed draws reach the target, for every device, from the
// next batch on: 4 (the default) as 3, and the pixels of the draws kept
// that later draws cover with such texels are rejected by a depth test
// before they are shaded (in spans into targets of the back buffer's
// format); 3 in the order they were made, leaving out
// the parts of draws whose pixels later draws all cover with texels of
// full alpha; 1 in two passes, the texels that hide the target first,
// front to back, then every draw in order where nothing nearer hides it;
// both give the pictures of drawing in order; 0 in the order they were
// made, each whole (added quads too, not cut to their blocks with colour;
// quads are still cut to their blocks with alpha); 2 the first of the two
// passes alone (tests: what it draws).
void D3D9TestSetDepthPasses(int passes);
int D3D9TestDepthPasses();
// Devices reject by depth every pixel of the draws of spans taking the
// depth test (passes 4), so that nothing of them is drawn and a benchmark
// program times what their primitives cost alone (true), or draw them
// (false, the default); from the next span on.
void D3D9TestRejectSpanPixels(bool reject);
// Lets the device draw a draw with blending off and its blended second
// pass as one (true, the default where the driver is the software
// rasteriser whose blend the fused program imitates) or keeps every draw
// its own (false). Draws recorded so far are drawn first.
void D3D9TestAllowPairFusion(IDirect3DDevice9* device, bool allow);
// True when the device fuses such pairs.
bool D3D9TestFusesPairs(IDirect3DDevice9* device);
// Devices created after the call store textures of 16-bit formats 16-bit
// in OpenGL (true, the default) or 32-bit (false, to compare).
void D3D9TestStore16BitTextures(bool keep16);
// The OpenGL texture the unit of a per-draw array slot (0..7) of stage 0
// or 1 holds now (0: none).
uint32_t D3D9TestSlotTexture(IDirect3DDevice9* device, int stage, int slot);
// How OpenGL samples the array that unit holds, as OpenGL describes it:
// its internal format, whether its first level's sides are powers of two
// and whether it has levels past the first (all 0: no array there).
struct D3D9TestSlotSampling {
    int32_t internalFormat = 0;
    bool widthPowerOfTwo = false, heightPowerOfTwo = false, levels = false;
    bool operator==(const D3D9TestSlotSampling&) const = default;
};
D3D9TestSlotSampling D3D9TestGetSlotSampling(IDirect3DDevice9* device, int stage, int slot);
// Textures waiting in the device's upload queue.
size_t D3D9TestQueuedUploads(IDirect3DDevice9* device);
// Calls `fn(arg)` on the device's thread each time a present has made the
// storage of a texture array ahead of an upload, while it has the device
// let go (null: no call).
void D3D9TestOnStorageMade(IDirect3DDevice9* device, void (*fn)(void*), void* arg);
// True when the managed texture keeps a CPU copy of its pixels (it goes
// once OpenGL holds them).
bool D3D9TestHasCpuCopy(IDirect3DTexture9* texture);
// The levels of the texture OpenGL holds or will hold at its next upload:
// the first alone while the others are made when needed, else every level.
UINT D3D9TestGlLevels(IDirect3DTexture9* texture);
// True when the device streams through persistently mapped buffers.
bool D3D9TestUsesBufferStorage(IDirect3DDevice9* device);
