// Texture loading of the piece types: recolourable pictures through the
// time-of-day palette, every other picture through the plain loader.
#pragma once

#include "world/piece_type_table.h"

class CTimeOfDayPalette;

// The palette the piece textures register with (may be null).
void SetPieceTexturePalette(CTimeOfDayPalette* palette);

// The loader and release functions for CPieceTypeTable::Load.
BOOL LoadPieceTexture(const char* path, PieceTextureEntry* entry);
void ReleasePieceTexture(PieceTextureEntry* entry);
