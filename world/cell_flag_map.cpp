/*
 * Keeps one byte per map position in a single global array and sets, clears or tests only its bit
 * 0; a position off the map is ignored on writing and reads as 0. The whole array can be replaced
 * or copied out through memory, a plain file or a file object. GetCellOwnerClass joins the flag
 * with the cell map: it takes the class of the object found there and turns class 1 into 2 where
 * the bit is clear.
 */
#include "world/cell_flag_map.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/file.h"
#include "platform/system/path.h"
#include "world/cell_map.h"

BYTE g_CellFlagMap[CELL_FLAG_MAP_BYTES];

namespace {
bool OnMap(int x, int y) { return x >= 0 && x < 256 && y >= 0 && y < 256; }
}  // namespace

void ClearCellFlag(int x, int y)
{
    // The index is y * 256 + x, so (3, 2) is byte 515; the mask keeps bits 1..7 as they are.
    if (OnMap(x, y)) g_CellFlagMap[y * 256 + x] &= BYTE(~1u);
}

void SetCellFlag(int x, int y)
{
    if (OnMap(x, y)) g_CellFlagMap[y * 256 + x] |= 1u;
}

int TestCellFlag(int x, int y) { return OnMap(x, y) ? (g_CellFlagMap[y * 256 + x] & 1) : 0; }

void ClearCellFlagMap() { std::memset(g_CellFlagMap, 0, sizeof g_CellFlagMap); }

size_t GetCellFlagSectionSize() { return CELL_FLAG_MAP_BYTES; }

BOOL WriteCellFlagSection(BYTE* dest, size_t size)
{
    if (size != CELL_FLAG_MAP_BYTES) return FALSE;
    std::memcpy(dest, g_CellFlagMap, CELL_FLAG_MAP_BYTES);
    return TRUE;
}

BOOL ReadCellFlagSection(const BYTE* source, size_t size)
{
    if (!source || size != CELL_FLAG_MAP_BYTES) return FALSE;
    std::memcpy(g_CellFlagMap, source, CELL_FLAG_MAP_BYTES);
    return TRUE;
}

size_t GetCellFlagMapSize() { return CELL_FLAG_MAP_BYTES; }
void CopyCellFlagMapFrom(const BYTE* source) { std::memcpy(g_CellFlagMap, source, CELL_FLAG_MAP_BYTES); }
void CopyCellFlagMapTo(BYTE* dest) { std::memcpy(dest, g_CellFlagMap, CELL_FLAG_MAP_BYTES); }

BOOL LoadCellFlagMapFile(const char* path)
{
    std::string real = ResolvePath(path);
    FILE* f = std::fopen(real.c_str(), "rb");
    if (!f) return FALSE;
    // Read into a separate buffer first, so a short file cannot leave the map half replaced.
    std::vector<BYTE> buffer(CELL_FLAG_MAP_BYTES);
    size_t got = std::fread(buffer.data(), 1, buffer.size(), f);
    std::fclose(f);
    if (got != buffer.size()) return FALSE;
    std::memcpy(g_CellFlagMap, buffer.data(), buffer.size());
    return TRUE;
}

BOOL SaveCellFlagMapFile(const char* path)
{
    std::string real = ResolvePath(path);
    FILE* f = std::fopen(real.c_str(), "wb");
    if (!f) return FALSE;
    size_t put = std::fwrite(g_CellFlagMap, 1, sizeof g_CellFlagMap, f);
    // Buffered bytes may be written out only by fclose, so its result counts as well as the fwrite
    // count.
    bool ok = std::fclose(f) == 0 && put == sizeof g_CellFlagMap;
    return ok ? TRUE : FALSE;
}

void GetCellFlagMapSaveSize(size_t* size, int* second)
{
    *size = CELL_FLAG_MAP_BYTES;
    *second = 0;
}

BOOL ReadCellFlagMap(CFile& file)
{
    std::vector<BYTE> buffer(CELL_FLAG_MAP_BYTES);
    if (file.Read(buffer.data(), UINT(buffer.size())) != buffer.size()) return FALSE;
    std::memcpy(g_CellFlagMap, buffer.data(), buffer.size());
    return TRUE;
}

BOOL WriteCellFlagMap(CFile& file) { return file.Write(g_CellFlagMap, UINT(CELL_FLAG_MAP_BYTES)); }

int GetCellOwnerClass(CCellMap* map, int layer, int x, int y)
{
    // Checked before ResolveCellType, which indexes the cells without range tests.
    if (!map || !map->m_pCells || !OnMap(x, y) || layer < 0 || layer >= CELLMAP_LEVELS) return 0;
    int cls = GetCellCodeClass(ResolveCellType(layer, x, y, map));
    return cls == 1 && !TestCellFlag(x, y) ? 2 : cls;
}
