// The land: 257 x 257 corner heights of the map, the 12-byte land cell
// derived from them per map position, the coastline map that gives water
// and shore cells their terrain tile, the drifting cloud effects, and the
// precomputed shading of every terrain cell shape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "platform/wintypes.h"

constexpr int LAND_CELLS = 256;
constexpr int LAND_CORNERS = 257;
constexpr int LAND_CELL_BYTES = 12;
constexpr size_t LAND_CELLS_SIZE = size_t(LAND_CELLS) * LAND_CELLS * LAND_CELL_BYTES;  // 786,432
constexpr size_t LAND_HEIGHTS_SIZE = size_t(LAND_CORNERS) * LAND_CORNERS;             // 66,049
constexpr size_t LAND_SECTION_SIZE = LAND_CELLS_SIZE + LAND_HEIGHTS_SIZE;              // 852,481
// Heights are in quarter levels; the map has 16 levels.
constexpr int LAND_MAX_CORNER_HEIGHT = 63;
// Heights below this are under water.
constexpr int LAND_DRY_HEIGHT = 8;

// Kind bits of land cell byte 0.
constexpr BYTE LAND_KIND_WATER = 1;
constexpr BYTE LAND_KIND_SHORE = 2;
constexpr BYTE LAND_KIND_LAND = 4;
constexpr uint16_t LAND_NO_TILE = 0xFFFF;

// Byte offsets inside a land cell.
enum LandCellByte {
    LC_KIND = 0,       // bits 0-2 kind, bits 3-6 texture variation
    LC_LEVEL = 1,      // ground level: lowest corner height / 4
    LC_DIAGONAL = 2,   // 1 when the triangles share the diagonal through corners 0 and 2 (a level 0-2
                       // diagonal, or corners 0 and 2 the two highest), 0 for the 1-3 diagonal
    LC_SLOPED = 3,
    LC_EDIT_MARK = 4,
    LC_LOWEST = 5,     // number of the lowest corner
    LC_HIGHEST = 6,    // number of the highest corner
    LC_SHAPE = 7,      // 0 flat on a whole level, 2..5 one corner different, 1 other
    LC_TILE = 8,       // 16-bit coastline tile, 0xFFFF none
    LC_COAST_P1 = 10,
    LC_COAST_P2 = 11,
};

constexpr char COASTLINE_FILE[] = "DATA\\COASTLINE.DAT";
constexpr char LAND_TEXTURE_FILE[] = "Graphics\\land\\ln_h01_p02.tga";
constexpr char LAND_TILE_FORMAT[] = "Graphics\\land\\T%04d.tga";
// Palette group under which the land texture is recoloured.
constexpr int32_t LAND_TEXTURE_GROUP = 1;

// Coastline record as stored in the coastline file (little-endian).
constexpr size_t COASTLINE_RECORD_SIZE = 16;
struct CoastlineRecord {
    uint32_t key;
    uint8_t unused[8];
    uint8_t param1;  // copied to land cell byte 10
    uint8_t param2;  // copied to land cell byte 11
    uint16_t tile;   // copied to land cell bytes 8-9
};
static_assert(sizeof(CoastlineRecord) == COASTLINE_RECORD_SIZE);
// Upper bound of the coastline file; a bigger one is refused.
constexpr size_t COASTLINE_MAX_FILE = 4u << 20;

// Shape key of a cell: its diagonal flag and the four corner heights
// rounded up to whole levels (0, 4, 8, 12, 16), in base 17.
uint32_t CoastlineKey(int diagonal, const int corners[4]);
// Encodes/decodes one coastline record of the file.
void EncodeCoastlineRecord(const CoastlineRecord& rec, uint8_t out[COASTLINE_RECORD_SIZE]);

class CLandGrid {
public:
    CLandGrid();

    // All heights 0, all cells 0 with a random texture variation, then the
    // coastline file is read.
    void Clear();
    // Reads the coastline file; a missing, unreadable or oversized file
    // leaves an empty map. Returns the number of records.
    int LoadCoastline(const char* path = COASTLINE_FILE);
    // Builds the coastline map from a file image (later duplicates win).
    void SetCoastline(const uint8_t* data, size_t size);
    const CoastlineRecord* FindCoastline(uint32_t key) const;
    int CoastlineCount() const { return static_cast<int>(m_Coastline.size()); }

    // Derives bytes 0 (kind bits), 2, 3, 5, 6, 7 and 8..11 of cell (x, y) and
    // returns its ground level; byte 1 is left to the caller.
    int ComputeLandCellShape(int x, int y);
    // Every cell derived again with the fixed texture variation of its number.
    void DeriveAllCells();

    BYTE& Height(int x, int y) { return m_Heights[size_t(y) * LAND_CORNERS + x]; }
    BYTE Height(int x, int y) const { return m_Heights[size_t(y) * LAND_CORNERS + x]; }
    BYTE* Cell(int x, int y) { return &m_Cells[(size_t(y) * LAND_CELLS + x) * LAND_CELL_BYTES]; }
    const BYTE* Cell(int x, int y) const { return &m_Cells[(size_t(y) * LAND_CELLS + x) * LAND_CELL_BYTES]; }
    const BYTE* CellAt(int index) const { return &m_Cells[size_t(index) * LAND_CELL_BYTES]; }
    static uint16_t CellTile(const BYTE* cell) { return uint16_t(cell[LC_TILE] | (cell[LC_TILE + 1] << 8)); }

    std::vector<BYTE> m_Heights;  // 257 x 257, row-major
    std::vector<BYTE> m_Cells;    // 256 x 256 x 12, row-major

private:
    std::vector<CoastlineRecord> m_Coastline;               // file order
    std::unordered_map<uint32_t, uint32_t> m_CoastlineMap;  // key -> record index
};

// Fixed texture variation (0..15) of a cell number: the logistic map applied
// to the number, the same after every load.
int LandVariationOfCell(int index);

// ---- Terrain shading ----

constexpr int TERRAIN_SHAPES = 2 * 17 * 17 * 17 * 17;  // 167,042
constexpr int TERRAIN_SHADE_ENTRIES = TERRAIN_SHAPES * 2;

struct TerrainShadeTables {
    std::vector<int32_t> facing;  // 1 when the triangle's normal has negative z
    std::vector<int32_t> shown;   // all ones
    std::vector<uint8_t> shade;   // 0..255
    float light[3] = {0, 0, 0};   // the light direction they were built with
};
// The unit normal of (A - B) x (A - C).
D3DXVECTOR3 TriangleNormal(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c);
void BuildTerrainShadeTables(TerrainShadeTables& tables, float lx, float ly, float lz);
// Shape index of a split and four height classes 0..16.
inline int TerrainShapeIndex(int d, int q0, int q1, int q2, int q3)
{
    return (((d * 17 + q0) * 17 + q1) * 17 + q2) * 17 + q3;
}

// ---- Cloud effects ----

struct LandEffectRecord {
    int32_t image;
    uint8_t reserved0[4];
    int32_t width;
    int32_t height;
    int32_t startX;
    int32_t startY;
    int32_t endX;
    int32_t endY;
    float scale;
    float progress;
    float pathLength;
    float rate;
    float startAngle;
    float endAngle;
    int64_t startTime;
    int64_t endTime;
    int64_t accumulated;
    int64_t fadeDuration;
    uint8_t fadeAlpha;
    uint8_t opacity;
    uint8_t reserved1[6];
};
static_assert(sizeof(LandEffectRecord) == 96);
static_assert(offsetof(LandEffectRecord, scale) == 32 && offsetof(LandEffectRecord, startTime) == 56 &&
              offsetof(LandEffectRecord, fadeAlpha) == 88);

constexpr int64_t GAME_MS_PER_HOUR = 3600000;
// Bound of a stored cloud list; the running program holds a handful.
constexpr int32_t LAND_EFFECTS_MAX = 4096;
constexpr size_t LAND_EFFECTS_MAX_SECTION = 4 + size_t(LAND_EFFECTS_MAX) * sizeof(LandEffectRecord);

// What the cloud step reads from the rest of the world each frame.
struct CloudStepInputs {
    int64_t gameTime = 0;       // current game time (ms)
    int64_t step = 0;           // game ms of this frame
    int32_t halfSpeed = 0;      // option 19: 0 or 1
    int32_t weatherForecast = 0;  // newest weather kind, 0 fine
    // The map view's centre in world pixels at zoom 1; by default the
    // centre cell (128, 128) where the view starts.
    int32_t viewCentreX = 38 * 128 - 25 * 128 + 6400;
    int32_t viewCentreY = 19 * 128 + 25 * 128 + 25;
    float windAngle = 4.712389f;
    int32_t openingClouds = 0;  // the title card's opening flag
};

// Cloud requests of the title card (bits 1, 2, 4, 8; 15 replaces the list).
extern int32_t g_iCloudRequest;
extern int32_t g_bOpeningClouds;

class CCloudLayer {
public:
    CCloudLayer() = default;
    ~CCloudLayer();
    CCloudLayer(const CCloudLayer&) = delete;
    CCloudLayer& operator=(const CCloudLayer&) = delete;

    // Loads the three cloud images (a failed one stays null).
    void LoadImages();
    void ReleaseImages();

    void Add(int32_t image, int32_t width, int32_t height, int32_t sx, int32_t sy, int32_t ex, int32_t ey,
             int64_t endHours, int64_t fadeHours, float scale, float rate, float startAngle, float endAngle,
             uint8_t opacity);
    // The fixed clouds of the request bits (1, 2, 4, 8) about the view centre
    // (world pixels at zoom 1), added to the list.
    void AddRequested(int32_t request, int32_t viewCentreX, int32_t viewCentreY);
    void Update(const CloudStepInputs& in);
    // The per-frame entry; `request` is the pending request bits, cleared here.
    void Step(const CloudStepInputs& in, int32_t& request);
    void Clear() { m_Effects.clear(); }

    size_t SectionSize() const { return 4 + m_Effects.size() * sizeof(LandEffectRecord); }
    void WriteSection(std::vector<uint8_t>& out) const;
    // Refuses (FALSE, list unchanged) a section whose size is not that of
    // its count, a count past the bound, or a record with a field outside
    // what the layer holds: no cloud image, a second or more of time not
    // yet stepped, an edge, path end, scale, rate, angle or time out of
    // bounds, or a progress past its path.
    BOOL LoadSection(const uint8_t* data, size_t size);

    std::vector<std::unique_ptr<LandEffectRecord>> m_Effects;  // list order
    int64_t m_nLastSpawn = 0;
    D3DXIMAGE_INFO m_Info[3]{};
    IDirect3DTexture9* m_pTexture[3] = {};
};

// ---- Land editing ----

// Edit points lie on a 513 x 513 half-cell grid (0..512 each way).
constexpr int LAND_EDIT_POINTS = 513;
// Neighbouring corners never differ by more than this after an edit.
constexpr int LAND_EDIT_MAX_STEP = 8;
constexpr int LAND_EDIT_HISTORY = 16;

// The corner edited by a point of the half-cell grid (view coordinates
// turned by `rotation`); FALSE for a point off the grid.
BOOL LandEditPointCorner(int px, int py, int rotation, int* cornerX, int* cornerY);

// One changed corner with its height before the change.
struct LandEditPoint {
    int32_t x, y;
    int32_t height;
};
static_assert(sizeof(LandEditPoint) == 12);

// A ring of the last operations' previous heights, newest last.
class CLandEditHistory {
public:
    CLandEditHistory() { Reset(LAND_EDIT_HISTORY); }
    // Drops every entry and keeps room for `capacity` of them.
    void Reset(int capacity);
    void Push(std::vector<LandEditPoint> points);
    // Takes the newest entry; FALSE when there is none.
    BOOL Pop(std::vector<LandEditPoint>& points);
    int Count() const { return m_iCount; }
    int Capacity() const { return m_iCapacity; }

private:
    std::vector<std::vector<LandEditPoint>> m_Slots;  // capacity + 1 slots
    int m_iHead = 0;    // slot of the next entry
    int m_iCount = 0;
    int m_iCapacity = 0;
};

// Asked for every cell an edit touches, after it was derived again;
// FALSE refuses the edit. Null: every shape is accepted.
class CLand;
using LandEditCheckFn = BOOL (*)(CLand* land, int cellX, int cellY);

struct LandDirtyRect {
    int minX, minY, maxX, maxY;
    void Reset() { minX = minY = 0x7FFFFFFF, maxX = maxY = -1; }
    void Add(int x, int y);
    bool Empty() const { return maxX < 0; }
};

// ---- The land object ----

class CLand {
public:
    CLand();
    virtual ~CLand();
    CLand(const CLand&) = delete;
    CLand& operator=(const CLand&) = delete;

    // Edit history, shading tables, the land texture through the time-of-day
    // palette, the overview texture with the whole overview map and the
    // station blends.
    void LoadTextures();
    void Release();
    void ReleaseLandTexture();
    void ReleaseOverviewTexture();
    // The station blends, then the overview texture on `device` with the
    // whole overview map in it; FALSE (no texture) when it cannot be made.
    BOOL BuildOverviewMap(IDirect3DDevice9* device);
    // Creates the 256 x 256 overview texture on `device`; FALSE when that fails.
    BOOL CreateOverviewTexture(IDirect3DDevice9* device);

    void WriteLandSection(std::vector<uint8_t>& out) const;
    // Copies the cells and heights of a section image and derives every
    // cell again; FALSE (land unchanged) for a wrong size or a corner
    // height above the top level.
    BOOL LoadLandSection(const uint8_t* data, size_t size);

    // Texture of coastline tile `tile`, loaded on first use; null when the
    // tile is not one of the coastline records' or does not load.
    IDirect3DTexture9* LoadTerrainTextures(int tile);
    void ReleaseLandTileTextures();

    int GetLandCellTopLevel(int index) const;
    int GetLandCellMeanHeight(int rotation, int x, int y) const;
    int IsLandAboveLevel(int rotation, int x, int y, int level) const;

    void StepLandEffects(const CloudStepInputs& in) { m_Clouds.Step(in, g_iCloudRequest); }

    // Derives cell (x, y) again, stores its ground level and widens the
    // dirty rectangle.
    void UpdateCellLevel(int x, int y);
    // Raises (delta +1) or lowers (-1) the corners of the given edit points
    // (x, y pairs in view coordinates) by one step, spreading to neighbours
    // so that no two neighbouring corners differ by more than 8. Refused
    // (FALSE, land unchanged) when a height would leave 0..63 or a touched
    // cell carries an edit mark or fails the check.
    BOOL EditLand(const int* points, int count, int delta, int rotation);
    // Puts back the heights of the newest edit; FALSE when there is none.
    BOOL UndoLandEdit();
    // Gives cell (x, y) the four corner heights (map corners (x, y),
    // (x + 1, y), (x + 1, y + 1), (x, y + 1)) as one edit, undone like the
    // others. Refused (FALSE, land unchanged) for a cell off the map, a
    // height above the top, an edit mark on a cell sharing the corners, or
    // one of those cells failing the land's check or `check` (may be null).
    BOOL SetCellCorners(int x, int y, const BYTE heights[4], LandEditCheckFn check);

    // Editing state.
    int32_t m_iEditCellX = -1, m_iEditCellY = -1;  // current edit cell, -1 none
    LandDirtyRect m_Dirty{0x7FFFFFFF, 0x7FFFFFFF, -1, -1};
    std::vector<BYTE> m_HeightCopy;  // heights before the running operation
    CLandEditHistory m_History;
    LandEditCheckFn m_pfnEditCheck = nullptr;

    CCloudLayer m_Clouds;
    CLandGrid m_Grid;
    TerrainShadeTables m_Shading;
    D3DXIMAGE_INFO m_LandInfo{};
    IDirect3DTexture9* m_pLandTexture = nullptr;
    std::vector<IDirect3DTexture9*> m_TileTextures;  // one per coastline record, filled on first use
    std::vector<bool> m_TileLoaded;

    // Overview map: the texture and its three colour layers (y * 256 + x).
    IDirect3DTexture9* m_pOverviewTexture = nullptr;
    std::vector<uint32_t> m_OverviewGround;      // layer A
    std::vector<uint32_t> m_OverviewStructures;  // layer B
    std::vector<uint32_t> m_OverviewRailways;    // layer C
    // Track colours of the four station styles: rail blended 40 % towards the station colour.
    uint32_t m_StationBlend[4] = {};
    void ComputeStationBlends();
};

// The frame's entry: steps the clouds of `land` by the frame's game-time
// step, with the game time, the half-speed option, the weather forecast, the
// wind, and the view centre of this frame in unzoomed page pixels (the
// caller reads it from the map view).
void StepLandEffects(CLand* land, int64_t step, int32_t viewCentreX, int32_t viewCentreY);

// ---- Land data files (not used by the running program) ----

// The three layouts the land file reader recognises by their length.
constexpr size_t LAND_FILE_SIZE_8 = size_t(LAND_CELLS) * LAND_CELLS * 8 + LAND_HEIGHTS_SIZE;  // 590,337
constexpr size_t LAND_FILE_SIZE_11 = size_t(LAND_CELLS) * LAND_CELLS * 11;                    // 720,896

// Writes the section image (cells, then heights) to `path`.
BOOL WriteLandFile(const CLand* land, LPCSTR path);
// Reads a land file of one of the three layouts, derives every cell and
// clears the edit history. FALSE (land unchanged) when the file cannot be
// read, has none of the three lengths or holds a height above 63.
BOOL ReadLandFile(CLand* land, LPCSTR path);
// Converts a file image of one of the three layouts into a section image;
// FALSE for any other length or a height above 63.
BOOL LandFileToSection(const uint8_t* data, size_t size, std::vector<uint8_t>& section);

// The cloud list in its file form: count, then the records.
BOOL WriteLandEffectsFile(const CCloudLayer& layer, LPCSTR path);
BOOL ReadLandEffectsFile(CCloudLayer& layer, LPCSTR path);

// The grid alone: its section image into `dest` (LAND_SECTION_SIZE bytes),
// and the same bytes written through an open file.
class CFile;
void CopyLandGridSection(const CLandGrid& grid, BYTE* dest);
BOOL WriteLandGridArchive(const CLandGrid& grid, CFile& file);

// Readers by packed cell index y * 256 + x.
int ComputeLandCellShapeAt(CLandGrid& grid, int index);
// Number of the cell's corners at height 8 or more (dry).
int CountDryCorners(const CLandGrid& grid, int x, int y);
// A view cell's corners against a level: -1 when its highest corner lies
// below the level's base, 1 when its lowest corner lies at or above the top
// of the level, 0 when the level cuts the cell.
int CompareLandCellWithLevel(const CLandGrid& grid, int rotation, int x, int y, int level);

// Land readers through a view rotation.
int GetLandCellHeight(int rotation, int x, int y, const CLand* land);
// The larger of `level` and the ground level of the land cell under view
// cell (x, y); `level` itself off the map or without land.
int GetLandCellHeightMax(int rotation, int x, int y, int level, const CLand* land);
// The marked land cells (byte 4, the edit mark that tints a cell) as the
// windows read them: when the land cell under view cell (x, y) is marked,
// view cell (x2, y2) is mapped through the same rotation and its ground
// level answered; -1 when the first cell is not marked or either lies off
// the map.
int IsLandCellFlaggedAtView(int rotation, int x, int y, int x2, int y2, const CLand* land);
int GetMapCellAttr(int rotation, int x, int y, const CLandGrid* grid);
int IsMapCellMarked(int rotation, int x, int y, const CLandGrid* grid);
