// The built-in piece types: the 501 type records, the main texture groups
// and the alternative texture groups. One source for the program and the
// data generator, which draws the sprites where the records say they lie.
#pragma once

#include "platform/wintypes.h"

#pragma pack(push, 1)
// Stored type record (100 bytes). Names are cp932 bytes.
struct PieceTypeRecord {
    char name[32];
    BYTE code;
    BYTE subtype;
    BYTE sizeX;
    BYTE sizeY;
    BYTE heightClass;
    BYTE variantKind;  // 0 rail (turned piece), 1 one, 2 by parity, 4 per direction
    WORD flags;
    SHORT textureGroup;  // -1 in the table; set by loading
    SHORT altGroup;      // -1 none
    SHORT spriteWidth[4];
    SHORT spriteHeight[4];
    float u[4];
    float v[4];
    SHORT eveningTime;
    SHORT morningTime;
    BYTE fadeIn;
    BYTE fadeOut;
    BYTE reserved[2];
};
#pragma pack(pop)
static_assert(sizeof(PieceTypeRecord) == 100);

// Flag bits of the type record.
constexpr WORD PIECE_FLAG_SHARED_TRACK = 0x01;
constexpr WORD PIECE_FLAG_CURVE_PART = 0x02;
constexpr WORD PIECE_FLAG_LIGHTS = 0x04;
constexpr WORD PIECE_FLAG_WATER_WORK = 0x08;
constexpr WORD PIECE_FLAG_WATERSIDE = 0x10;
constexpr WORD PIECE_FLAG_SLOPE_OK = 0x20;
constexpr WORD PIECE_FLAG_LARGE = 0x40;
constexpr WORD PIECE_FLAG_ENV_ENTRY = 0x80;

constexpr int PIECE_TYPE_COUNT = 501;
constexpr int PIECE_MAIN_GROUP_COUNT = 18;
constexpr int PIECE_ALT_GROUP_COUNT = 134;

// Main texture group: the types (code, subtype) that use it, four variant
// texture names (under "Graphics\", without ".tga"), whether "_m" second
// textures exist, the group's variant kind, the take-sizes flag and the
// sizing mode per variant.
struct PieceMainGroup {
    int code;
    int subtype;
    const char* names[4];
    int hasSecond;
    int variantKind;
    int takeSizes;
    int sizingMode[4];
};

// The 501 records in table order (record 0 is the first hotel, (15, 0)).
const PieceTypeRecord* GetPieceTypeRecords();
// The 18 main groups followed by an empty record.
const PieceMainGroup* GetPieceMainGroups();
// The 134 alternative group texture names (under "Graphics\", without
// ".tga") followed by a null entry.
const char* const* GetPieceAltGroupNames();

// Where the generator draws each sprite: the texture size of every
// alternative group and of every main group variant texture.
void GetPieceAltGroupTextureSize(int group, int* width, int* height);
void GetPieceMainGroupTextureSize(int group, int variant, int* width, int* height);
// 1 when alternative group `group` holds the lit ("_m") pictures of group
// `group - 1`.
int IsPieceAltGroupNightTexture(int group);
