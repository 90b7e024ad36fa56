// The piece-type table: every kind of object a cell can hold, looked up by
// (cell code, subtype), with its textures, tile sprites and the evening-light
// records of the lit objects on the map.
#pragma once

#include <cstddef>

#include "platform/wintypes.h"
#include "world/piece_type_data.h"

struct IDirect3DTexture9;
struct TileSprite;

#pragma pack(push, 1)
// Evening-light record of one map position (10 bytes).
struct PieceLightRecord {
    BYTE state;      // 0 off, 1 coming on, 2 on, 4 going off
    BYTE intensity;  // 0xFF when initialised
    BYTE fadeIn;     // minutes
    BYTE fadeOut;    // minutes
    SHORT eveningMinute;
    SHORT morningMinute;
    SHORT lastMinute;
};
#pragma pack(pop)
static_assert(sizeof(PieceLightRecord) == 10);

// A loaded texture entry.
struct PieceTextureEntry {
    IDirect3DTexture9* texture = nullptr;
    int width = 0;
    int height = 0;
    bool paletteOwned = false;  // registered with the time-of-day palette
};

// Loads one texture by its Windows path ("Graphics\...tga"); fills the
// entry and answers TRUE, or FALSE when the file cannot be read. The table
// calls it for many textures at once, from several threads.
using PieceTextureLoadFn = BOOL (*)(const char* path, PieceTextureEntry* entry);
// Releases what the loader made.
using PieceTextureReleaseFn = void (*)(PieceTextureEntry* entry);
// What the table tells the device around its loads (any may be null), so
// that few loaded pictures wait for OpenGL at a time: before the loads,
// every path to be loaded; after each load that made a texture, the entry
// (its texture handed to OpenGL; returns once few enough wait); after all
// of them, that they are done.
struct PieceTextureUploads {
    void (*expect)(const char* const* paths, int count) = nullptr;
    void (*handOver)(PieceTextureEntry* entry) = nullptr;
    void (*done)() = nullptr;
    int loaders = 0;  // textures loaded at once (0: one per core)
};

constexpr int PIECE_INDEX_NONE = 0xFFFF;
constexpr int PIECE_TEXTURE_GROUPS = 512;
constexpr int PIECE_TEXTURE_SLOTS = 8;
constexpr int PIECE_SPRITE_SLOTS = 512;
constexpr int PIECE_LIGHT_RECORDS = 65536;

class CPieceTypeTable {
public:
    CPieceTypeTable();
    ~CPieceTypeTable();
    CPieceTypeTable(const CPieceTypeTable&) = delete;
    CPieceTypeTable& operator=(const CPieceTypeTable&) = delete;

    // Builds the table with the textures of the data tree; with null
    // loaders no texture is loaded (the tables alone).
    void Load();
    void Load(PieceTextureLoadFn load, PieceTextureReleaseFn release, const PieceTextureUploads& uploads = {});
    void Release();

    // Record number of (code, subtype), PIECE_INDEX_NONE when none.
    int FindRecord(int code, int subtype) const;
    const PieceTypeRecord* GetRecord(int code, int subtype) const;
    int GetTypeCount(int code) const;
    int GetRecordCount() const { return m_nRecords; }
    int GetMainGroupCount() const { return m_nMainGroups; }
    void GetRecordType(int record, int* code, int* subtype) const;

    PieceLightRecord* GetLightRecord(int x, int y) { return &m_pLights[(y & 255) * 256 + (x & 255)]; }
    // Light set-up of a placed lit type at (x, y).
    void InitLightRecord(int x, int y, int code, int subtype);
    void ResetLightRecord(int x, int y);

    const PieceTextureEntry* GetTextureEntry(int group, int slot) const;
    TileSprite* GetTileSprite(int record) const;

    // Next and previous cell code (wrapping between 1 and 44) that has a
    // type with subtype 0.
    int GetNextCode(int code) const;
    int GetPrevCode(int code) const;

    PieceTypeRecord* m_pRecords = nullptr;  // own copy; groups set by loading
    PieceLightRecord* m_pLights = nullptr;
    WORD m_Index[45][256];
    int m_Count[45];
    int m_nRecords = 0;
    int m_nMainGroups = 0;
    PieceTextureEntry* m_Textures[PIECE_TEXTURE_GROUPS][PIECE_TEXTURE_SLOTS];
    TileSprite* m_Sprites[PIECE_SPRITE_SLOTS];
    PieceTextureReleaseFn m_pfnRelease = nullptr;
};

// Accessors by (code, subtype). Apart from GetPieceHeightClass they expect
// an existing type; a missing type answers 0 (or no texture).
int GetPieceHeightClass(const CPieceTypeTable* t, int code, int subtype);
int GetPieceSizeX(const CPieceTypeTable* t, int code, int subtype, int orientation);
int GetPieceSizeY(const CPieceTypeTable* t, int code, int subtype, int orientation);
int GetPieceVariantKind(const CPieceTypeTable* t, int code, int subtype);
int GetPieceFlags(const CPieceTypeTable* t, int code, int subtype);
int GetPieceEveningTime(const CPieceTypeTable* t, int code, int subtype);
int GetPieceMorningTime(const CPieceTypeTable* t, int code, int subtype);
int GetPieceFadeIn(const CPieceTypeTable* t, int code, int subtype);
int GetPieceFadeOut(const CPieceTypeTable* t, int code, int subtype);
int HasPieceAltGroup(const CPieceTypeTable* t, int code, int subtype);
int GetPieceSpriteWidth(const CPieceTypeTable* t, int code, int subtype, int v);
int GetPieceSpriteHeight(const CPieceTypeTable* t, int code, int subtype, int v);
int GetPieceTextureWidth(const CPieceTypeTable* t, int code, int subtype, int v);
int GetPieceTextureHeight(const CPieceTypeTable* t, int code, int subtype, int v);
IDirect3DTexture9* GetPieceTexture(const CPieceTypeTable* t, int code, int subtype, int v, int step, int second);
float GetPieceU(const CPieceTypeTable* t, int code, int subtype, int v);
float GetPieceV(const CPieceTypeTable* t, int code, int subtype, int v);

// The variant whose sprite and texture a drawing direction v uses.
int SelectPieceVariant(int variantKind, int v);
