// Texture loading of the piece types: recolourable pictures through the
// time-of-day palette, every other picture through the plain loader.
#pragma once

#include "platform/d3d9/d3d9_loading.h"
#include "world/piece_type_table.h"

// The loader and release functions of CPieceTypeTable::Load: a texture
// whose name declares it recolourable registers with the world's time-of-day
// palette; any other, or one the palette refuses, loads plainly. Safe to
// call from several threads.
BOOL LoadPieceTexture(const char* path, PieceTextureEntry* entry);
void ReleasePieceTexture(PieceTextureEntry* entry);
// The texture LoadPieceTexture would make of the file, as OpenGL will hold
// it, from the file's header without decoding the picture (the file is
// read whole); FALSE when it cannot be told.
BOOL DescribePieceTexture(const char* path, D3D9TextureLayout* layout);
// What CPieceTypeTable::Load tells the loader device (g_pD3DDevice) around
// its loads: the layouts of every texture it is about to make, then each
// texture handed to OpenGL as it is made. Off the device's thread four
// textures are loaded at a time, and the loads wait while four more wait
// for the presents to upload them; on it, every core loads and that thread
// uploads what the others made each time it has made one.
PieceTextureUploads PieceTextureUploadsOfDevice();
// Hands every texture of the table to OpenGL now (on the device's thread):
// what the upload queue still holds of them goes before the first frame
// that draws the world.
void PreLoadPieceTextures(const CPieceTypeTable* table);
