// The text X model reader and the mesh loader built on it (materials,
// normals, texture coordinates, vertex colours, skin weights, animation).
#include "support/fuzz_support.h"

#include "platform/d3dx9/d3dx9mesh.h"
#include "platform/d3dx9/xfile.h"

// The built-in seed holds template declarations as well as a mesh: one triangle over three
// vertices, texture coordinates for the three, and colours for vertices 0 and 2 but not 1.
// Mutation thus starts from a mesh whose optional parts are already there.
fuzz::Seeds FuzzSeeds()
{
    fuzz::Seeds s;
    s.dataFiles = {"Model/sample/*.x", "Train/ec01/*.x", "Train/share/*.x"};
    s.perPattern = 4;
    s.made = [](const fuzz::fs::path&) {
        const char* withTemplates = R"(xof 0303txt 0032
template MeshFace {
 <3D82AB5F-62DA-11cf-AB39-0020AF71E433>
 DWORD nFaceVertexIndices;
 array DWORD faceVertexIndices[nFaceVertexIndices];
}
template Mesh { <3D82AB44-62DA-11cf-AB39-0020AF71E433> DWORD nVertices; [...] }
template MeshMaterialList { <F6F23F42-7686-11cf-8F52-0040333594A3> [Material <3D82AB4D-62DA-11cf-AB39-0020AF71E433>] }
Mesh {
 3; 0;0;0;, 1;0;0;, 0;1;0;;
 1; 3;0,1,2;;
 MeshVertexColors { 2; 0; 1.0;0.0;0.0;1.0;;, 2; 0.0;1.0;0.0;0.5;;; }
 MeshTextureCoords { 3; 0;0;, 1;0;, 0;1;; }
}
)";
        return std::vector<fuzz::Bytes>{fuzz::Bytes(withTemplates, withTemplates + std::strlen(withTemplates))};
    };
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XFileData x;
    std::string error;
    // Bytes the text reader refuses end here, so the mesh loader sees input that has already
    // parsed once.
    if (!ParseXFile(data, size, x, &error))
        return 0;
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    if (SUCCEEDED(D3DXLoadMeshFromXInMemory(data, static_cast<DWORD>(size), D3DXMESH_MANAGED, fuzz::Device(),
                                            &adjacency, &materials, nullptr, &count, &mesh))) {
        // A successful load hands over three references, given back here so that repeated runs do
        // not pile up meshes; after a failure nothing is released.
        adjacency->Release();
        materials->Release();
        mesh->Release();
    }
    return 0;
}
