// Private to platform/: where the parts of one vertex of a flexible vertex
// format lie, in bytes; shared by the device and the mesh helpers.
#pragma once

#include "platform/d3d9/d3d9.h"

// A format without a position is valid here (a mesh may carry one); one with
// an unknown position or more than eight texture coordinate sets is not.
struct FvfBytes {
    UINT stride = 0;
    UINT positionSize = 0;  // position and blend weights
    int normal = -1;
    int diffuse = -1;
    int specular = -1;
    UINT texCount = 0;
    int tex[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    UINT texSize[8] = {};
    bool valid = true;
};

FvfBytes DescribeFvfBytes(DWORD fvf);
