// Private to platform/: the fixed-function pipeline of the Direct3D 9 stand-in as
// generated GLSL (d3d9_shaders.cpp).
#pragma once

#include <string>
#include <type_traits>

#include "platform/d3d9/d3d9_formats.h"

constexpr int kD3D9MaxLights = 8;

// The GLSL program text of the fixed-function state described by the key.
struct D3D9ShaderSource {
    std::string vertex, fragment;
};
// Programs are found by the key's bytes, so the key holds no padding and
// every field has its starting value: two keys of the same fields are the
// same bytes.
struct D3D9FixedFunctionKey {
    FvfLayout layout;
    DWORD diffuseSource = 1, ambientSource = 0, specularSource = 2, emissiveSource = 0;
    int lights = 0;  // enabled directional lights
    int blendMatrices = 0;
    DWORD alphaFunc = D3DCMP_ALWAYS;  // D3DCMP_ALWAYS when the test is off
    int stages = 0;
    DWORD colorOp[8] = {}, colorArg[8][3] = {}, alphaOp[8] = {}, alphaArg[8][3] = {}, resultArg[8] = {};
    DWORD texCoordIndex[8] = {};
    uint32_t arrayStages = 0;  // bit per stage: its texture is a layer of an array
    uint32_t slotStages = 0;   // with perVertex, bit per stage that picks its array per draw
    bool lighting = false;
    bool specularEnable = false;
    bool localViewer = true;
    bool normalizeNormals = false;
    bool colorVertex = true;
    bool flat = false;
    bool perVertex = false;    // the draw state comes with each vertex
    bool opaqueMarks = false;  // with it, blended, draws made with blending off
    bool blendFactors = false; // with it, each draw's blend factors go to the blender beside its colour
    bool fusedPairs = false;   // with it, draws marked fused also draw their blended second pass
    bool coverPass = false;    // only the texels that hide the target wholly: alpha 1, or a draw with blending off
    bool unusedByte = false;   // fills the key's last word
};
static_assert(std::has_unique_object_representations_v<D3D9FixedFunctionKey>, "a program key has no padding");
D3D9ShaderSource D3D9GenerateShaders(const D3D9FixedFunctionKey& key);
// The key in words, for the figures of benchmark programs: its vertex
// format, lighting, stages (operations, arguments, coordinate sets), alpha
// test and the marks a batch of mixed draws gives it.
std::string D3D9DescribeKey(const D3D9FixedFunctionKey& key);
