// Vertex edits shared by the mesh loaders.
#pragma once

#include "platform/d3dx9/d3dx9mesh.h"

// Multiplies the position (the leading three floats) of every vertex of the
// mesh by `scale`. E_FAIL when the vertex buffer cannot be locked.
HRESULT ScaleMeshPositions(ID3DXMesh* mesh, float scale);
