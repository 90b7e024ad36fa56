/*
 * Keeps the construction sites of the map and the cranes that move while work goes on. A 256 x 256
 * level map holds the built height of the cells, and a parallel array owns a handling record for
 * each open site. StepEnvEntries raises a level when a delivery finishes and frees the record at
 * the target height. The crane records are moved by StepCraneCycleBy and drawn by
 * UpdateCraneDirections, in that order, since a crane is drawn only once stepping has enabled it.
 * The section functions save the level map and sites and check a stored section fully before
 * replacing the layer.
 */
#include "world/env_layer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/engine.h"
#include "core/game_clock.h"
#include "platform/bytes.h"
#include "platform/system/file.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/crane_targets.h"
#include "world/land.h"
#include "world/piece_type_table.h"
#include "world/structure_records.h"
#include "world/view_link.h"

// Each step names the angle (0 azimuth, 1 elevation), its change in degrees and its length in
// minutes. {0, -180, 40} swings the azimuth by -180 degrees over 40 minutes and stands at -90
// after 20.
const CraneStep g_CraneCycles[4][ENV_CRANE_STEPS] = {
    {{0, 30, 30}, {1, 30, 30}, {0, 45, 20}, {1, -40, 40}, {0, -180, 40},
     {1, 40, 20}, {0, 40, 30}, {1, 20, 20}, {0, -90, 20}, {1, -30, 30}},
    {{0, 60, 20}, {1, -10, 10}, {0, -45, 20}, {1, 40, 40}, {0, 100, 30},
     {0, 20, 10}, {0, -80, 30}, {0, 40, 20}, {0, -90, 30}, {1, -30, 30}},
    {{0, -40, 30}, {0, 20, 30}, {1, 30, 30}, {0, -180, 50}, {0, 90, 30},
     {1, -30, 30}, {0, -100, 40}, {0, 40, 20}, {0, -30, 30}, {0, 40, 10}},
    {{0, 20, 30}, {1, 20, 20}, {0, -90, 30}, {0, 40, 20}, {1, -30, 30},
     {0, 60, 30}, {0, -120, 50}, {1, 40, 40}, {0, -60, 40}, {1, -30, 30}},
};

char g_EnvVersionText[8] = {};
int32_t g_EnvVersionWords[2] = {};
CraneRecord g_CraneRecords[ENV_CRANES] = {};
int32_t g_CraneAccumulator[ENV_CRANES] = {};
int32_t g_CraneStep[ENV_CRANES] = {};
int32_t g_bEnvWorkingHours = 0;
int32_t g_bEnvStepping = 0;

namespace {

// Two 4-byte coordinates and the handling record. It must match what WriteEnvLayerSection puts out
// for a site, or its final size check fails.
constexpr size_t kSiteRecordBytes = 40;
// The hourly pass runs once a game hour, so it steps every site by an hour
// of work: a site whose delivery takes three game hours a unit gets its
// unit on every third pass, whatever the frame the pass falls in.
constexpr int64_t kPassWorkMs = 3600000;
// Two cursor words, the level map and the site count, which therefore fills the last four bytes.
constexpr size_t kSectionHead = 8 + 256 * 256 + 4;  // 65,548
int32_t g_EnvReserved[8] = {};

// With one block in each direction both cursors fall back to 0 at once, the only value
// ReadEnvLayerSection accepts.
void AdvanceCursor(CEnvLayer* block)
{
    if (++block->m_iColumnBlock >= 1) {
        block->m_iColumnBlock = 0;
        if (++block->m_iRowBlock >= 1) block->m_iRowBlock = 0;
    }
}

void ReleaseCraneTargets()
{
    for (CraneRecord& crane : g_CraneRecords) {
        if (!crane.target) continue;
        // The target is removed before the record is cleared, because the record holds the pointer
        // needed to find it.
        RemoveCraneTarget(g_CraneTargets, crane.target);
        crane = CraneRecord{};
    }
}

// The height class of the object at (x, y, layer) resolved to its anchor;
// 1 when the cell has no piece type.
int ResolvedHeightClass(int x, int y, int layer)
{
    CCellMap* map = g_pCellMap;
    if (!map || !map->m_pCells || !g_PieceTypeTable) return 1;
    int l = layer, ay = y, ax = x;
    ResolveCellAnchor(&l, &ay, &ax, map);
    if (l < 0 || ax < 0 || ay < 0) return 1;
    const BYTE* cell = map->Cell(l, ax, ay);
    // Column and row may lie on any cell of the object; the piece type is read at the anchor.
    return g_PieceTypeTable->GetRecord(cell[0], cell[1]) ? GetPieceHeightClass(g_PieceTypeTable, cell[0], cell[1])
                                                           : 1;
}

// The built height at which a site of height class h is complete: h + 1,
// at most 15, the largest height the level map's four bits hold (a class of
// 15 would otherwise never complete and its site stay open for good).
int SiteTarget(int heightClass) { return std::min(heightClass + 1, 15); }

// The site record a stored handling record may hold: the handling produces
// only these states and cargo kinds, and a site's centre is its own cell.
bool PlausibleSite(const MaterialHandlingRecord& r, int x, int y)
{
    const bool stateOk = r.state == MATERIAL_WAITING || r.state == MATERIAL_RUNNING ||
                         r.state == MATERIAL_STOPPED || r.state == MATERIAL_FINISHED;
    // The accumulator may run past the duration by up to a day (86,400,000 ms). The sum is made in
    // 64 bits because a large duration would overflow 32.
    return stateOk && r.cargo <= 255 && r.x == x && r.y == y && r.layer >= 0 && r.layer < CELLMAP_LEVELS &&
           r.duration >= 0 && r.accumulator >= 0 && r.accumulator <= int64_t(r.duration) + 86400000;
}

}  // namespace

CEnvLayer::CEnvLayer()
{
    std::memset(m_Level, 0, sizeof m_Level);
    std::memset(m_pEntries, 0, sizeof m_pEntries);
}

CEnvLayer::~CEnvLayer()
{
    for (MaterialHandlingRecord*& e : m_pEntries) {
        delete e;
        e = nullptr;
    }
}

// Brings the globals to an empty state: unlike ResetEnvLayer it leaves the version text blank and
// the cranes without targets.
void InitEnvLayerGlobals(CEnvLayer* block)
{
    std::memset(g_EnvVersionText, 0, sizeof g_EnvVersionText);
    g_EnvVersionWords[0] = g_EnvVersionWords[1] = 0;
    if (block) {
        std::memset(block->m_Level, 0, sizeof block->m_Level);
        // The layer owns its sites: a reset of a layer in use frees them.
        for (MaterialHandlingRecord*& e : block->m_pEntries) {
            delete e;
            e = nullptr;
        }
    }
    std::memset(g_CraneAccumulator, 0, sizeof g_CraneAccumulator);
    std::memset(g_CraneStep, 0, sizeof g_CraneStep);
    std::memset(g_EnvReserved, 0, sizeof g_EnvReserved);
    for (CraneRecord& crane : g_CraneRecords)
        crane = CraneRecord{};
    g_bEnvStepping = 0;
}

// Makes the layer ready for use, with a new target for each crane. It overwrites the crane
// records, so targets still held must be removed first, as ClearEnvLayer does. g_CraneTargets has
// to exist, or the cranes get no target.
void ResetEnvLayer(CEnvLayer* block)
{
    if (block) {
        std::memset(block->m_Level, 0, sizeof block->m_Level);
        // The layer owns its sites: a reset of a layer in use frees them.
        for (MaterialHandlingRecord*& e : block->m_pEntries) {
            delete e;
            e = nullptr;
        }
        block->m_iColumnBlock = block->m_iRowBlock = 0;
    }
    std::memcpy(g_EnvVersionText, ENV_VERSION_TEXT, sizeof g_EnvVersionText);
    for (CraneRecord& crane : g_CraneRecords) {
        crane = CraneRecord{};
        crane.elevation = 45.0f;
        crane.azimuth = 90.0f;
        crane.target = CreateCraneTarget(0, g_CraneTargets);
    }
    g_bEnvStepping = 0;
}

void ClearEnvLayer(CEnvLayer* block)
{
    if (block) {
        std::memset(block->m_Level, 0, sizeof block->m_Level);
        for (MaterialHandlingRecord*& e : block->m_pEntries) {
            delete e;
            e = nullptr;
        }
        block->m_iColumnBlock = block->m_iRowBlock = 0;
    }
    ReleaseCraneTargets();
}

// Frees sites and crane targets but, unlike ClearEnvLayer, keeps the level map and the cursors.
void FreeEnvEntries(CEnvLayer* block)
{
    if (block)
        for (MaterialHandlingRecord*& e : block->m_pEntries) {
            delete e;
            e = nullptr;
        }
    ReleaseCraneTargets();
}

void CreateEnvEntry(CEnvLayer* block, int x, int y, int layer, int32_t duration)
{
    if (!block || x < 0 || x > 255 || y < 0 || y > 255 || layer < 0 || layer >= CELLMAP_LEVELS) return;
    MaterialHandlingRecord*& entry = block->Entry(x, y);
    // A new site replaces one already open on the cell, and its progress is lost.
    delete entry;
    entry = nullptr;
    // Building starts at level 2. An object of height class 4 is complete at level 5, so its site
    // needs three finished deliveries.
    block->Level(x, y) = 2;
    auto* r = new (std::nothrow) MaterialHandlingRecord{};
    if (!r) return;
    // Stays 0 when there is no map, no anchor or no price record for the object.
    int amount = 0;
    if (CCellMap* map = g_pCellMap; map && map->m_pCells) {
        int l = layer, ay = y, ax = x;
        ResolveCellAnchor(&l, &ay, &ax, map);
        if (l >= 0 && ax >= 0 && ay >= 0) {
            const BYTE* cell = map->Cell(l, ax, ay);
            if (const StructurePriceRecord* price = GetStructurePriceRecord(cell[0], cell[1]))
                amount = price->smallFigures[0];
        }
    }
    r->amount = uint16_t(amount);
    r->cargo = CARGO_BUILDING;
    r->duration = duration;
    r->x = int16_t(x);
    r->y = int16_t(y);
    r->layer = int16_t(layer);
    entry = r;
}

// Compares the low four bits of the cell's level with the target of the object it belongs to. A
// cell off the map answers 0.
int IsEnvLevelReached(CEnvLayer* block, int x, int y, int layer)
{
    if (!block || x < 0 || x > 255 || y < 0 || y > 255) return 0;
    return (block->Level(x, y) & 15) >= SiteTarget(ResolvedHeightClass(x, y, layer)) ? 1 : 0;
}

void StepEnvEntries(CEnvLayer* block)
{
    CCellMap* map = g_pCellMap;
    // A game step of 0 means no time has passed, so no site may advance. These tests come before
    // g_bEnvStepping is set, so an early return cannot leave it on.
    if (!block || !map || !map->m_pCells || !g_PieceTypeTable || g_nGameStepMs == 0) return;
    g_bEnvStepping = 1;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const BYTE* land = GetLandCellBytes(x, y);
            // Sloped cells and those with either of the two low kind bits set are passed over.
            if (land[LC_SLOPED] != 0 || (land[LC_KIND] & 3) != 0) continue;
            const BYTE* cell = map->Cell(land[LC_LEVEL] & 15, x, y);
            // Work is counted at the anchor, so continuation cells are skipped and a large object
            // advances once per pass.
            if (cell[0] == CELL_EMPTY || cell[0] == CELL_CONTINUATION) continue;
            if (!(GetPieceFlags(g_PieceTypeTable, cell[0], cell[1]) & PIECE_FLAG_ENV_ENTRY)) continue;
            const int h = SiteTarget(g_PieceTypeTable->GetRecord(cell[0], cell[1])
                                         ? GetPieceHeightClass(g_PieceTypeTable, cell[0], cell[1])
                                         : 1);
            // Both are references into the layer, so the changes below take effect in its arrays.
            BYTE& level = block->Level(x, y);
            MaterialHandlingRecord*& entry = block->Entry(x, y);
            if ((level & 15) >= h || !entry) continue;
            if (StepMaterialHandlingBy(entry, kPassWorkMs) != MATERIAL_FINISHED) continue;
            // The level was below h, which is at most 15, so adding 1 cannot wrap to 0. The mask
            // also drops the upper four bits.
            level = BYTE(((level & 15) + 1) & 15);
            if (level < h) {
                // More height is needed: the same record starts its next delivery. At the target
                // it is freed, and the null slot makes later passes skip the cell.
                RestartMaterialHandling(entry);
            } else {
                delete entry;
                entry = nullptr;
            }
        }
    }
    AdvanceCursor(block);
    g_bEnvStepping = 0;
}

void StepCraneCycle() { StepCraneCycleBy(g_nGameStepMs); }

// Moves the cranes by a time step in ms. Outside working hours the angles stand still, but the
// cranes stay enabled and so are still drawn.
void StepCraneCycleBy(int64_t step)
{
    for (int i = 0; i < ENV_CRANES; ++i) {
        CraneRecord& crane = g_CraneRecords[i];
        if (g_bEnvWorkingHours) {
            // Four cycles are shared out in turn: cranes 0 and 4 follow the same one.
            const CraneStep* cycle = g_CraneCycles[i % 4];
            int32_t& acc = g_CraneAccumulator[i];
            int32_t& s = g_CraneStep[i];
            if (s < 0 || s >= ENV_CRANE_STEPS) s = 0;
            // Added in 64 bits and then held to 0..INT32_MAX, so neither a huge nor a negative
            // step can upset the accumulator.
            const int64_t sum = int64_t(acc) + step;
            acc = int32_t(sum > INT32_MAX ? INT32_MAX : (sum < 0 ? 0 : sum));
            // Only whole minutes count: 90,000 ms give 1, so a crane moves in small jumps and its
            // target is redrawn less often.
            int minutes = acc / 1000 / 60;
            if (minutes >= cycle[s].minutes) {
                crane.azimuth += crane.azimuthOffset;
                crane.elevation += crane.elevationOffset;
                s = (s + 1) % ENV_CRANE_STEPS;
                acc = 0;
                minutes = 0;
            }
            // The share of the change reached so far: 12 minutes into a change of 30 degrees over
            // 30 minutes gives 12. The minutes in the table must not be 0.
            const float offset = float(cycle[s].change) * float(minutes) / float(cycle[s].minutes);
            if (cycle[s].angle == 0)
                crane.azimuthOffset = offset;
            else
                crane.elevationOffset = offset;
        }
        crane.enabled = 1;
    }
}

void UpdateCraneDirections()
{
    const int rotation = GetWorldViewLink().rotation ? GetWorldViewLink().rotation() : 0;
    for (CraneRecord& crane : g_CraneRecords) {
        if (!crane.enabled) continue;
        // Each quarter turn of the view adds 90 degrees, so the crane keeps its direction relative
        // to the map.
        crane.texture = RenderCraneTarget(g_CraneTargets, crane.target, crane.azimuth + crane.azimuthOffset +
                                                                            90.0f * float(rotation),
                                          crane.elevation + crane.elevationOffset);
    }
}

void SetEnvWorkingHours(int32_t on) { g_bEnvWorkingHours = on ? 1 : 0; }

int GetEnvCellLevel(CEnvLayer* block, int x, int y)
{
    return block && x >= 0 && x < 256 && y >= 0 && y < 256 ? block->Level(x, y) : 0;
}

// Drops the level and the site together, so no record is left that a later pass could step.
void ClearEnvCell(CEnvLayer* block, int x, int y)
{
    if (!block || x < 0 || x > 255 || y < 0 || y > 255) return;
    block->Level(x, y) = 0;
    delete block->Entry(x, y);
    block->Entry(x, y) = nullptr;
}

// Opens a site for a single handling step and removes it at once. A site or level the cell had
// before is lost as well.
void DeliverEnvMaterialOnce(CEnvLayer* block, int x, int y, int layer)
{
    CreateEnvEntry(block, x, y, layer, ENV_SITE_DURATION);
    if (!block || x < 0 || x > 255 || y < 0 || y > 255) return;
    // The entry is null when the record could not be allocated; the cell is cleared all the same.
    if (MaterialHandlingRecord* entry = block->Entry(x, y)) StepMaterialHandling(entry);
    ClearEnvCell(block, x, y);
}

// The double remainder brings any index into 0..7, negative ones too: -1 gives 7 and 9 gives 1.
IDirect3DTexture9* GetCraneTexture(int index) { return g_CraneRecords[((index % 8) + 8) % 8].texture; }

size_t GetEnvLayerSectionSize(const CEnvLayer* block)
{
    size_t count = 0;
    if (block)
        for (const MaterialHandlingRecord* e : block->m_pEntries)
            count += e ? 1 : 0;
    // Two open sites give 65,548 + 2 * 40 = 65,628 bytes.
    return kSectionHead + kSiteRecordBytes * count;
}

// The size must be exactly what GetEnvLayerSectionSize answers. The section is built in a buffer
// of its own, so dest stays untouched on failure.
BOOL WriteEnvLayerSection(const CEnvLayer* block, BYTE* dest, size_t size)
{
    if (!block || !dest || size != GetEnvLayerSectionSize(block)) return FALSE;
    std::vector<uint8_t> out;
    out.reserve(size);
    ByteWriter w(out);
    w.I32(block->m_iColumnBlock);
    w.I32(block->m_iRowBlock);
    w.Bytes(block->m_Level, sizeof block->m_Level);
    w.I32(int32_t((size - kSectionHead) / kSiteRecordBytes));
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if (const MaterialHandlingRecord* e = block->m_pEntries[y * 256 + x]) {
                w.I32(x);
                w.I32(y);
                w.Bytes(e, sizeof *e);
            }
    if (out.size() != size) return FALSE;
    std::memcpy(dest, out.data(), size);
    return TRUE;
}

// Reads everything into a temporary list first, so a section that is refused leaves the layer and
// the cranes as they were.
BOOL ReadEnvLayerSection(CEnvLayer* block, const BYTE* source, size_t size)
{
    if (!block || !source || size < kSectionHead) return FALSE;
    ByteReader r(source, size);
    const int32_t column = r.I32(), row = r.I32();
    const BYTE* level = source + 8;
    r.Skip(sizeof block->m_Level);
    const int32_t count = r.I32();
    // The count is limited before it is used to reserve memory, and it must account for the size
    // to the byte.
    if (count < 0 || count > 256 * 256 || size != kSectionHead + kSiteRecordBytes * size_t(count)) return FALSE;
    // Check every site before anything changes.
    std::vector<std::pair<int, MaterialHandlingRecord>> sites;
    sites.reserve(size_t(count));
    std::vector<bool> seen(256 * 256, false);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = r.I32(), y = r.I32();
        MaterialHandlingRecord rec{};
        r.Bytes(&rec, sizeof rec);
        // A cell may appear once: a second record would overwrite the pointer to the first, which
        // would then never be freed.
        if (x < 0 || x > 255 || y < 0 || y > 255 || seen[size_t(y * 256 + x)] || !PlausibleSite(rec, x, y))
            return FALSE;
        seen[size_t(y * 256 + x)] = true;
        sites.emplace_back(y * 256 + x, rec);
    }
    if (!r.Ok() || column < 0 || column > 0 || row < 0 || row > 0) return FALSE;
    // Clear must precede Reset: it removes the old crane targets, whose pointers Reset overwrites
    // with new ones.
    ClearEnvLayer(block);
    ResetEnvLayer(block);
    block->m_iColumnBlock = column;
    block->m_iRowBlock = row;
    std::memcpy(block->m_Level, level, sizeof block->m_Level);
    for (const auto& [index, rec] : sites)
        block->m_pEntries[index] = new (std::nothrow) MaterialHandlingRecord(rec);
    return TRUE;
}

BOOL WriteEnvLayerFile(const CEnvLayer* block, CFile& file)
{
    std::vector<BYTE> section(GetEnvLayerSectionSize(block));
    // The section is complete before the first write, so a failure here leaves the file untouched.
    if (!WriteEnvLayerSection(block, section.data(), section.size())) return FALSE;
    return file.Write(ENV_VERSION_TEXT, 8) && file.Write(section.data(), UINT(section.size())) ? TRUE : FALSE;
}

// The fixed head is read first, because the count at its end tells how many bytes of sites follow.
// Success leaves the file just behind the section; on failure the position may have moved, but the
// layer is unchanged.
BOOL ReadEnvLayerFile(CEnvLayer* block, CFile& file)
{
    char version[8] = {};
    if (file.Read(version, 8) != 8 || std::memcmp(version, ENV_VERSION_TEXT, 8) != 0) return FALSE;
    BYTE head[kSectionHead];
    if (file.Read(head, UINT(kSectionHead)) != kSectionHead) return FALSE;
    int32_t count = 0;
    std::memcpy(&count, head + kSectionHead - 4, 4);
    if (count < 0 || count > 256 * 256) return FALSE;
    std::vector<BYTE> section(kSectionHead + kSiteRecordBytes * size_t(count));
    std::memcpy(section.data(), head, kSectionHead);
    const UINT rest = UINT(section.size() - kSectionHead);
    if (rest && file.Read(section.data() + kSectionHead, rest) != rest) return FALSE;
    return ReadEnvLayerSection(block, section.data(), section.size());
}
