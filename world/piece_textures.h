// Texture loading of the piece types: recolourable pictures through the
// time-of-day palette, every other picture through the plain loader.
#pragma once

#include "world/piece_type_table.h"

// The loader and release functions of CPieceTypeTable::Load: a texture
// whose name declares it recolourable registers with the world's time-of-day
// palette; any other, or one the palette refuses, loads plainly. Safe to
// call from several threads.
BOOL LoadPieceTexture(const char* path, PieceTextureEntry* entry);
void ReleasePieceTexture(PieceTextureEntry* entry);
// Hands every texture of the table to OpenGL now (on the device's thread):
// what the upload queue still holds of them goes before the first frame
// that draws the world.
void PreLoadPieceTextures(const CPieceTypeTable* table);
