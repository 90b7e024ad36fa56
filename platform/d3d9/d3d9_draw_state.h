// Private to platform/: the bits of the draw state each vertex of a batch
// carries, shared by the device and its generated programs.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>

#include "platform/wintypes.h"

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
