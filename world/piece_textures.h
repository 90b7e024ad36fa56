// Texture loading of the piece types: recolourable pictures through the
// time-of-day palette, every other picture through the plain loader.
#pragma once

#include "world/piece_type_table.h"

// The loader and release functions of CPieceTypeTable::Load: a texture
// whose name declares it recolourable registers with the world's time-of-day
// palette; any other, or one the palette refuses, loads plainly.
BOOL LoadPieceTexture(const char* path, PieceTextureEntry* entry);
void ReleasePieceTexture(PieceTextureEntry* entry);
