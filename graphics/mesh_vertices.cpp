/*
 * Scales a mesh by rewriting its vertex positions in place in the locked buffer.
 */
#include "graphics/mesh_vertices.h"

#include <cstring>

HRESULT ScaleMeshPositions(ID3DXMesh* mesh, float scale)
{
    BYTE* vb = nullptr;
    if (FAILED(mesh->LockVertexBuffer(0, reinterpret_cast<LPVOID*>(&vb))) || !vb)
        return E_FAIL;
    const DWORD n = mesh->GetNumVertices();
    const DWORD stride = mesh->GetNumBytesPerVertex();
    for (DWORD v = 0; v < n; ++v) {
        // Stepping by the mesh's own stride leaves normals and texture coordinates alone; the
        // position must be each vertex's first 12 bytes.
        BYTE* position = vb + static_cast<size_t>(v) * stride;
        float xyz[3];
        std::memcpy(xyz, position, sizeof xyz);
        for (float& c : xyz)
            c *= scale;
        std::memcpy(position, xyz, sizeof xyz);
    }
    mesh->UnlockVertexBuffer();
    return S_OK;
}
