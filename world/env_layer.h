// The environment layer: the construction sites of the structures being
// built on the map and the eight animated construction cranes.
//
// Placing a structure whose piece type has flag bit 7 opens a site at its
// anchor: the level map's low 4 bits hold the built height (2 when opened)
// and the site's material-handling record delivers building material three
// game hours a unit from the yards around it. Every game hour from 10 to 17
// on working days the hourly pass steps each open site; a finished delivery
// raises the built height by one, and a height above the structure's height
// class closes the site. The cranes slew and raise their arms through a
// cycle of ten timed steps during working hours; the crane targets draw
// them. The block is save section 17.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/wintypes.h"
#include "world/material_handling.h"

struct CraneTargetEntry;
struct IDirect3DTexture9;
class CCraneTargets;
class CFile;

constexpr int ENV_CRANES = 8;
constexpr int ENV_CRANE_STEPS = 10;
constexpr int32_t ENV_SITE_DURATION = 10800000;  // game ms per unit of material
constexpr char ENV_VERSION_TEXT[8] = "1.00000";

struct CraneRecord {
    float elevation;         // degrees, 45 after reset
    float azimuth;           // degrees, 90 after reset
    float elevationOffset;   // running change of the current step
    float azimuthOffset;
    uint32_t reserved[4];
    int32_t enabled;         // 1 once the cycle has run; only these are drawn
    CraneTargetEntry* target;
    IDirect3DTexture9* texture;  // last rendered
};

struct CraneStep {
    int32_t angle;    // 0 azimuth, 1 elevation
    int32_t change;   // degrees
    int32_t minutes;  // game minutes
};
extern const CraneStep g_CraneCycles[4][ENV_CRANE_STEPS];

class CEnvLayer {
public:
    CEnvLayer();
    ~CEnvLayer();
    CEnvLayer(const CEnvLayer&) = delete;
    CEnvLayer& operator=(const CEnvLayer&) = delete;

    int32_t m_iColumnBlock = 0;
    int32_t m_iRowBlock = 0;
    BYTE m_Level[256 * 256];                          // index y * 256 + x
    MaterialHandlingRecord* m_pEntries[256 * 256];    // owned, null where no site

    BYTE& Level(int x, int y) { return m_Level[(y & 255) * 256 + (x & 255)]; }
    MaterialHandlingRecord*& Entry(int x, int y) { return m_pEntries[(y & 255) * 256 + (x & 255)]; }
};

// Module state.
extern char g_EnvVersionText[8];
extern int32_t g_EnvVersionWords[2];
extern CraneRecord g_CraneRecords[ENV_CRANES];
extern int32_t g_CraneAccumulator[ENV_CRANES];
extern int32_t g_CraneStep[ENV_CRANES];
extern int32_t g_bEnvWorkingHours;
extern int32_t g_bEnvStepping;

void InitEnvLayerGlobals(CEnvLayer* block);
void ResetEnvLayer(CEnvLayer* block);
void ClearEnvLayer(CEnvLayer* block);
void FreeEnvEntries(CEnvLayer* block);
// Opens the site of the structure at (x, y, layer).
void CreateEnvEntry(CEnvLayer* block, int x, int y, int layer, int32_t duration);
// 1 when the structure at (x, y, layer) is built to its full height.
int IsEnvLevelReached(CEnvLayer* block, int x, int y, int layer);
// The hourly pass over every site.
void StepEnvEntries(CEnvLayer* block);
// The cranes' cycle with the game-time step of this frame.
void StepCraneCycle();
void StepCraneCycleBy(int64_t step);
// Renders every enabled crane with its current angles, turned with the view.
void UpdateCraneDirections();

// Facilities of the layer for the tools.
void SetEnvWorkingHours(int32_t on);
int GetEnvCellLevel(CEnvLayer* block, int x, int y);
void ClearEnvCell(CEnvLayer* block, int x, int y);
// One delivery at once: a site, one handling step, the site freed.
void DeliverEnvMaterialOnce(CEnvLayer* block, int x, int y, int layer);
IDirect3DTexture9* GetCraneTexture(int index);

// Save section 17: int32 column block, int32 row block, the 65,536-byte
// level map, int32 count, then count records {int32 x, int32 y, 32-byte
// site}. The reader refuses (FALSE, layer unchanged) a size that is not that
// of its count, a count above the map's cells, sites off the map and site
// records with a state or cargo the handling cannot produce.
size_t GetEnvLayerSectionSize(const CEnvLayer* block);
BOOL WriteEnvLayerSection(const CEnvLayer* block, BYTE* dest, size_t size);
BOOL ReadEnvLayerSection(CEnvLayer* block, const BYTE* source, size_t size);
// The file form: the version text, then the section's layout.
BOOL WriteEnvLayerFile(const CEnvLayer* block, CFile& file);
BOOL ReadEnvLayerFile(CEnvLayer* block, CFile& file);
