// The effect description the skinned meshes are drawn with ("Data\skinmesh.bin").
#include "support/fuzz_support.h"

#include "platform/d3dx9/d3dx9effect.h"
#include "platform/d3dx9/d3dx9mesh.h"

// Builds an effect straight from the input bytes on the shared device, then releases what was
// returned.
fuzz::Seeds FuzzSeeds()
{
    fuzz::Seeds s;
    s.dataFiles = {"Data/skinmesh.bin"};
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    if (SUCCEEDED(D3DXCreateEffect(fuzz::Device(), data, static_cast<UINT>(size), nullptr, nullptr, 0, nullptr,
                                   &effect, &errors)))
        effect->Release();
    // Checked on both outcomes, so a buffer returned with a failure is not leaked.
    if (errors)
        errors->Release();
    return 0;
}
