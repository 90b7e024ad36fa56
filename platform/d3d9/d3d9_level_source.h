// Private to platform/: the levels below the first that a texture makes only
// when they are first needed (d3d9_resources.cpp, and the texture loading
// of platform/d3dx9).
#pragma once

#include <memory>

#include "platform/d3d9/d3d9.h"

// What a texture's levels below the first are made from. A texture given
// one keeps only its first level, in OpenGL and in memory, and asks for the
// others when a lock or a read reaches one of them, before its first level
// is written (the levels below keep what they held), and before a draw
// samples it with a mip filter.
class D3D9LevelSource {
public:
    virtual ~D3D9LevelSource() = default;
    // Writes levels 1 .. count - 1 into `levels[i]` (rows `pitches[i]`
    // bytes apart) as they were when the texture was made, and returns
    // true. A source that cannot give them any more makes them from
    // `first`, the first level as it is (rows `firstPitch` bytes apart), as
    // the texture's own filter would, and returns false.
    virtual bool MakeLevels(const BYTE* first, UINT firstPitch, BYTE* const* levels, const UINT* pitches,
                            UINT count) = 0;
};

// Hands a managed texture of more than one level, whose first level is
// written and whose others are not, the source they are made from when
// needed, and lets their memory go. False, with the texture unchanged and
// the source dropped, for any other texture, a locked one or one already
// in OpenGL.
bool D3D9MakeLowerLevelsWhenNeeded(IDirect3DTexture9* texture, std::unique_ptr<D3D9LevelSource> source);
