// The land's own files: the land grid in three layouts, the cloud list, and
// the grid's section image written on its own.
#include <algorithm>
#include <cstring>

#include "platform/system/file.h"
#include "platform/system/path.h"
#include "world/cell_map.h"
#include "world/land.h"

namespace {

// A writer first clears the read-only and hidden attributes of an existing file.
void MakeWritable(LPCSTR path)
{
    const DWORD attributes = GetFileAttributesA(path);
    // A missing file or a directory is left alone. The outcome of the attribute change is not
    // reported; the open that follows decides.
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        SetFileAttributesA(path, attributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
}

BOOL WriteWholeFile(LPCSTR path, const void* data, size_t size)
{
    if (!path)
        return FALSE;
    MakeWritable(path);
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary | CFile::shareExclusive))
        return FALSE;
    const BOOL written = size == 0 || file.Write(data, static_cast<UINT>(size));
    // The file is closed even after a failed write, and success needs both, as an error may first
    // show on closing.
    const BOOL closed = file.Close();
    return written && closed ? TRUE : FALSE;
}

// Reads the whole file when its length is at most `maxBytes`.
BOOL ReadBoundedFile(LPCSTR path, size_t maxBytes, std::vector<uint8_t>& out)
{
    if (!path)
        return FALSE;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyWrite))
        return FALSE;
    const ULONGLONG length = file.GetLength();
    // Checking the length before the resize keeps an oversized file from causing a large
    // allocation.
    if (length > maxBytes)
        return FALSE;
    out.resize(size_t(length));
    // An empty file counts as read; the callers' parsers then turn it down by its size.
    return out.empty() || file.Read(out.data(), static_cast<UINT>(out.size())) == out.size();
}

}  // namespace

BOOL LandFileToSection(const uint8_t* data, size_t size, std::vector<uint8_t>& section)
{
    if (!data)
        return FALSE;
    // The section is overwritten before the input is accepted, so its contents count only when the
    // result is TRUE.
    section.assign(LAND_SECTION_SIZE, 0);
    uint8_t* cells = section.data();
    uint8_t* heights = section.data() + LAND_CELLS_SIZE;
    const int n = LAND_CELLS * LAND_CELLS;
    // The layout is recognised by the exact size alone. Here each cell has 8 bytes, of which the
    // first is dropped and stays 0, and the heights follow as one block.
    if (size == LAND_FILE_SIZE_8) {
        for (int i = 0; i < n; ++i) {
            uint8_t* cell = cells + size_t(i) * LAND_CELL_BYTES;
            std::memcpy(cell + 1, data + size_t(i) * 8 + 1, 7);
            cell[LC_TILE] = cell[LC_TILE + 1] = 0xFF;
        }
        std::memcpy(heights, data + size_t(n) * 8, LAND_HEIGHTS_SIZE);
    } else if (size == LAND_FILE_SIZE_11) {
        for (int y = 0; y < LAND_CELLS; ++y)
            for (int x = 0; x < LAND_CELLS; ++x) {
                const uint8_t* rec = data + (size_t(y) * LAND_CELLS + x) * 11;
                uint8_t* cell = cells + (size_t(y) * LAND_CELLS + x) * LAND_CELL_BYTES;
                std::memcpy(cell + 1, rec + 1, 3);
                std::memcpy(cell + LC_LOWEST, rec + 8, 3);
                // Both converted layouts set the two LC_TILE bytes to 0xFF, whatever the source
                // held.
                cell[LC_TILE] = cell[LC_TILE + 1] = 0xFF;
                // This layout keeps four corner heights inside each cell record, at bytes 4 to 7,
                // so shared corners are stored repeatedly. Each is taken from the cell that starts
                // at it, and only the far edges need the other bytes: corner (256, 10) comes from
                // byte 5 of cell (255, 10).
                heights[size_t(y) * LAND_CORNERS + x] = rec[4];
                if (x == LAND_CELLS - 1)
                    heights[size_t(y) * LAND_CORNERS + LAND_CELLS] = rec[5];
                if (y == LAND_CELLS - 1)
                    heights[size_t(LAND_CELLS) * LAND_CORNERS + x] = rec[7];
                if (x == LAND_CELLS - 1 && y == LAND_CELLS - 1)
                    heights[size_t(LAND_CELLS) * LAND_CORNERS + LAND_CELLS] = rec[6];
            }
    } else if (size == LAND_SECTION_SIZE) {
        std::memcpy(section.data(), data, LAND_SECTION_SIZE);
    } else {
        return FALSE;
    }
    // The height limit applies to all three layouts, including the one copied unchanged.
    for (size_t i = 0; i < LAND_HEIGHTS_SIZE; ++i)
        if (heights[i] > LAND_MAX_CORNER_HEIGHT)
            return FALSE;
    return TRUE;
}

BOOL WriteLandFile(const CLand* land, LPCSTR path)
{
    if (!land)
        return FALSE;
    std::vector<uint8_t> image;
    land->WriteLandSection(image);
    return WriteWholeFile(path, image.data(), image.size());
}

BOOL ReadLandFile(CLand* land, LPCSTR path)
{
    if (!land)
        return FALSE;
    std::vector<uint8_t> bytes, section;
    // This limit comes before the layout test, so a file longer than a full section is never
    // parsed.
    if (!ReadBoundedFile(path, LAND_SECTION_SIZE, bytes))
        return FALSE;
    if (!LandFileToSection(bytes.data(), bytes.size(), section))
        return FALSE;
    // The land is first touched here, after the file has been read and converted in full.
    return land->LoadLandSection(section.data(), section.size());
}

BOOL WriteLandEffectsFile(const CCloudLayer& layer, LPCSTR path)
{
    std::vector<uint8_t> image;
    layer.WriteSection(image);
    return WriteWholeFile(path, image.data(), image.size());
}

BOOL ReadLandEffectsFile(CCloudLayer& layer, LPCSTR path)
{
    std::vector<uint8_t> bytes;
    if (!ReadBoundedFile(path, LAND_EFFECTS_MAX_SECTION, bytes))
        return FALSE;
    // LoadSection swaps the list in only on success, so a bad file leaves the layer as it was.
    return layer.LoadSection(bytes.data(), bytes.size());
}

void CopyLandGridSection(const CLandGrid& grid, BYTE* dest)
{
    if (!dest)
        return;
    // The destination must have room for LAND_CELLS_SIZE + LAND_HEIGHTS_SIZE bytes; its size
    // cannot be checked here.
    std::memcpy(dest, grid.m_Cells.data(), LAND_CELLS_SIZE);
    std::memcpy(dest + LAND_CELLS_SIZE, grid.m_Heights.data(), LAND_HEIGHTS_SIZE);
}

BOOL WriteLandGridArchive(const CLandGrid& grid, CFile& file)
{
    // Writes cells before heights, the same order as CopyLandGridSection, at the current position
    // of a file the caller opened and still has to close.
    if (!file.Write(grid.m_Cells.data(), static_cast<UINT>(LAND_CELLS_SIZE)))
        return FALSE;
    return file.Write(grid.m_Heights.data(), static_cast<UINT>(LAND_HEIGHTS_SIZE));
}

int ComputeLandCellShapeAt(CLandGrid& grid, int index)
{
    if (index < 0 || index >= LAND_CELLS * LAND_CELLS)
        return 0;
    // The index counts row by row: with 256 cells to a row, 259 is cell (3, 1).
    return grid.ComputeLandCellShape(index % LAND_CELLS, index / LAND_CELLS);
}

int CountDryCorners(const CLandGrid& grid, int x, int y)
{
    if (x < 0 || y < 0 || x >= LAND_CELLS || y >= LAND_CELLS)
        return 0;
    const int h[4] = {grid.Height(x, y), grid.Height(x + 1, y), grid.Height(x + 1, y + 1), grid.Height(x, y + 1)};
    int n = 0;
    // Each comparison adds 0 or 1, giving 0 to 4. A cell outside the map also gives 0, like one
    // with no dry corner.
    for (int v : h)
        n += v >= LAND_DRY_HEIGHT;
    return n;
}

int CompareLandCellWithLevel(const CLandGrid& grid, int rotation, int x, int y, int level)
{
    int mx = x, my = y;
    // The given cell is in view coordinates and is turned into a map cell first, so the bounds
    // test applies to the result.
    g_RotateMapCoord[rotation & 3](x, y, &mx, &my);
    if (mx < 0 || my < 0 || mx >= LAND_CELLS || my >= LAND_CELLS)
        return 0;
    const int h[4] = {grid.Height(mx, my), grid.Height(mx + 1, my), grid.Height(mx + 1, my + 1),
                      grid.Height(mx, my + 1)};
    int lo = h[0], hi = h[0];
    for (int v : h) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // A level spans four heights. Level 2 covers 8 to 11: a highest corner of 7 gives -1, a lowest
    // corner of 12 gives 1, and corners of 7 and 12 together give 0.
    if (hi < level * 4)
        return -1;
    if (lo >= level * 4 + 4)
        return 1;
    return 0;
}
