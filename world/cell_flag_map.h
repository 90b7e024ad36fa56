// One flag byte per map position beside the cell map. Bit 0 marks a
// structure that belongs to the company; bits 1..7 stay 0.
#pragma once

#include <cstddef>

#include "platform/wintypes.h"

constexpr size_t CELL_FLAG_MAP_BYTES = 256 * 256;

// Position (x, y) at index y * 256 + x.
extern BYTE g_CellFlagMap[CELL_FLAG_MAP_BYTES];

void ClearCellFlag(int x, int y);
void SetCellFlag(int x, int y);
int TestCellFlag(int x, int y);
void ClearCellFlagMap();

// The flag map's save section: the raw 65,536 bytes. The writer and the
// reader refuse any other size; a refused read leaves the map unchanged.
size_t GetCellFlagSectionSize();
BOOL WriteCellFlagSection(BYTE* dest, size_t size);
BOOL ReadCellFlagSection(const BYTE* source, size_t size);

// Save-block set of the flag map (unchecked copies of the raw bytes).
size_t GetCellFlagMapSize();
void CopyCellFlagMapFrom(const BYTE* source);
void CopyCellFlagMapTo(BYTE* dest);
class CFile;
void GetCellFlagMapSaveSize(size_t* size, int* second);
// Through a file object; a short read leaves the map unchanged.
BOOL ReadCellFlagMap(CFile& file);
BOOL WriteCellFlagMap(CFile& file);
// File forms: 65,536 raw bytes. Load answers 0 when the file cannot be read
// whole (the map is then unchanged), else 1.
BOOL LoadCellFlagMapFile(const char* path);
BOOL SaveCellFlagMapFile(const char* path);

// The code class of the object the cell (layer, x, y) belongs to (followed
// to its anchor and head), or 2 for a structure (class 1) whose position
// lacks the company bit; 0 off the map.
class CCellMap;
int GetCellOwnerClass(CCellMap* map, int layer, int x, int y);
