// Ambient objects: the decorative vehicles and animals that cross the map
// view (a jet, a UFO, Santa Claus with his sleigh, an airship, a helicopter,
// a seagull and a whale). Each is a 3D model rendered into a texture of its
// own whenever its heading changes and drawn every frame as a screen-space
// billboard at its projected position.
//
// The manager (`CAmbientManager`, engine pointer g_AmbientManager, made by
// the world creation and deleted by the release) owns one object of each
// kind for the life of the world, the ambient cell grid through which the
// objects know obstacles and through which the cell pass draws the whale,
// the star sparkles Santa Claus leaves behind, the airport registry and
// the calendar words of the scheduler (ambient_calendar.cpp).
//
// Units: world coordinates are 32 units a cell, x = 32 cellx + 16, y = 32
// level (height), z = -(32 celly + 16). Screen positions are world pixels
// at zoom 1 of the map view's page, one pair per view rotation, so that
// drawing needs no projection. Objects step in quanta of 30,000 game ms,
// at most 64 a frame.
//
// The kinds are in ambient_kinds.h, the whale in whale.h. Everything runs
// on the main thread, except the construction on the loader thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/wintypes.h"

class CAmbientManager;
class CAmbientObject;
class CModelTextureRenderer;

// Kind numbers, used by the lists, the save records and the sounds.
enum AmbientKind : int32_t {
    AMBIENT_JET = 0,
    AMBIENT_UFO = 1,
    AMBIENT_SANTA = 2,
    AMBIENT_AIRSHIP = 3,
    AMBIENT_HELICOPTER = 4,
    AMBIENT_SEAGULL = 5,
    AMBIENT_WHALE = 6,
};
constexpr int AMBIENT_KIND_COUNT = 7;

// Object states; 4..6 belong to the whale and to the jet on the ground.
enum AmbientState : int32_t {
    AMBIENT_IDLE = 0,
    AMBIENT_MOVING = 1,
    AMBIENT_WAITING = 2,
    AMBIENT_TURNING = 3,
};

constexpr int AMBIENT_GRID_SIZE = 256;
constexpr int AMBIENT_GRID_LAYERS = 16;
constexpr uint32_t AMBIENT_STEP_MS = 30000;
constexpr int AMBIENT_MAX_STEPS = 64;
constexpr int AMBIENT_MAX_EFFECTS = 128;
constexpr int AMBIENT_EFFECT_LIFE = 90;
constexpr int AMBIENT_MAX_NODES = 25;

// Flag bits of an ambient grid cell; a cell is free when its flags are 0.
constexpr uint8_t AMBIENT_CELL_SOLID = 0x01;   // land at layer 0, or below the terrain top
constexpr uint8_t AMBIENT_CELL_OBJECT = 0x02;  // a placed cell object stands here
constexpr uint8_t AMBIENT_CELL_NODE = 0x04;    // never stored: another object's node (cell probe)
constexpr uint8_t AMBIENT_CELL_SHORE = 0x08;   // water near land at layer 0

// Save section layout.
constexpr int32_t AMBIENT_SAVE_VERSION = 8;
constexpr uint32_t AMBIENT_SAVE_HEADER = 56;
constexpr uint32_t AMBIENT_OBJECT_HEADER = 232;
constexpr uint32_t AMBIENT_WAYPOINT_BYTES = 56;
constexpr uint32_t AMBIENT_AIRPORT_BYTES = 16;

// Star colours (R, G, B) by colour index.
extern const uint8_t g_AmbientStarColours[7][3];

// Input of path building: a map cell and its level.
struct AmbientPathPoint {
    int16_t x, y, level;
};
static_assert(sizeof(AmbientPathPoint) == 6);
using AmbientPath = std::vector<AmbientPathPoint>;

// One point of an object's path, stored in the save file as it is.
struct AmbientWaypoint {
    float x, y, z;          // world coordinates
    float screen[4][2];     // world pixel per view rotation
    int16_t cellX, cellY, level;
    int16_t pad;
    int32_t curve;          // 1: a quadratic curve through the next two starts here
};
static_assert(sizeof(AmbientWaypoint) == AMBIENT_WAYPOINT_BYTES);

// An airport of the registry (save layout, 16 bytes).
struct AmbientAirport {
    int16_t x, y, layer;    // the airport's head cell
    int16_t pad0;
    int32_t id;
    uint8_t direction;      // byte 2 of the head cell: the runway's direction 0..3
    uint8_t hours;          // hours until the next departure
    uint8_t pad1[2];
};
static_assert(sizeof(AmbientAirport) == AMBIENT_AIRPORT_BYTES);

// One footprint node of an object, linked into the grid cell it lies in.
struct AmbientGridNode {
    int16_t x, y, layer;
    int32_t part;           // 0..8 (or 0..24) in the footprint's row order
    AmbientGridNode* prev;
    AmbientGridNode* next;
    CAmbientObject* owner;
};

struct AmbientGridCell {
    uint8_t flags;
    uint8_t count;          // nodes linked here
    int16_t x, y, layer;    // the cell itself, once it is written
    AmbientGridNode* first;
    AmbientGridNode* last;
};

// A star sparkle: life in steps, angle and spin in degrees.
struct AmbientEffect {
    float screen[4][2];
    int16_t sequence;       // bit 0 set: spins backwards
    int16_t life;
    int16_t colour;
    int16_t angle;
    int16_t spin;
};

// What the objects use of the subsystems above the map view; each owner
// sets its entries when it joins the program. An empty entry: no ranked
// stations, no ships. (Sounds go through core/positional_sound.h.)
struct AmbientServices {
    // Station development: up to `max` stations of the development test,
    // highest value first, their anchor cells into `out`; the count.
    int (*rankStations)(int max, AmbientPathPoint* out) = nullptr;
    // The station of the largest positive value; FALSE when none.
    BOOL (*findTopStation)(int* x, int* y, int* level) = nullptr;
    // Ship manager: no ship followed any more; a ship picked at a viewport point.
    void (*clearShipFollow)() = nullptr;
    BOOL (*pickShip)(int x, int y) = nullptr;
};
AmbientServices& GetAmbientServices();

// Footprint classes: screen box corner (+- world pixels) and grid nodes.
struct AmbientFootprint {
    int corner;
    int nodes;
    int radius;             // half the side of the square of nodes
};
extern const AmbientFootprint g_AmbientFootprints[3];

// The part index a footprint node takes in view rotation r (3 x 3 block).
extern const int8_t g_AmbientPartByRotation[4][9];

// ---- The object base ----

class CAmbientObject {
public:
    explicit CAmbientObject(CAmbientManager* manager);
    virtual ~CAmbientObject();
    CAmbientObject(const CAmbientObject&) = delete;
    CAmbientObject& operator=(const CAmbientObject&) = delete;

    // Steps the state machine; 1 to stay in the active list, 0 once the
    // object has stopped and left it.
    virtual int Update(int steps);
    // Billboard at the screen position of the rotation.
    virtual void Draw(int rotation, float zoom);
    // Draws the object when the node is a front node of its footprint.
    virtual void DrawInCell(const AmbientGridNode* node, float sx, float sy, float zoom);
    virtual int StartAtAirport(int id, const AmbientAirport& entry);
    // Builds the waypoints from the path (curve mode 0, 1 or 2) and starts
    // moving; 0 leaves the object idle.
    virtual int Start(int id, const AmbientPath& path, int mode);
    virtual int Appear(int id);
    virtual int Stop();
    virtual int IsJetKind() const { return 0; }
    virtual void SetViewRotation(int rotation);
    virtual int HitTest(int x, int y) const;
    virtual uint32_t GetSaveSize() const;
    virtual uint32_t WriteSave(BYTE* record) const;
    // Restores the object from a record of `available` bytes; 0 when the
    // record does not fit in them (nothing taken then).
    virtual uint32_t ReadSave(const BYTE* record, uint32_t available);
    virtual void Init();
    virtual void Release();
    virtual int StepMoving(int n, int last);
    virtual int StepCurve(int n, int last);
    virtual int StepSpline(int n, int last);
    virtual int StepWaiting(int n, int last);
    virtual void BeginTurn();
    virtual int StepTurning(int n, int last);
    virtual int HasNextSegment(int i);
    // Renders the model turned by the angle (radians) into the texture.
    virtual void SetHeading(float angle) = 0;
    virtual D3DCOLOR GetColour() const;
    virtual int LoadModel() = 0;
    virtual void ReleaseModel() = 0;
    virtual void RefreshHeading();

    int CreateRenderTarget(int width, int height);
    void ReleaseRenderTarget();
    // 1 when a box of the footprint class around the world pixel (x, y)
    // meets the current viewport's visible page area.
    int IsOnScreen(float x, float y) const;
    // The grid flags of the cell holding a world position, with
    // AMBIENT_CELL_NODE when another object's node lies there.
    int ProbeCell(const float position[3]) const;
    void RegisterNodes(int cellX, int cellY, int level);
    void UnregisterNodes();
    void StartObjectSound(int channel);
    int UpdateObjectSound();
    void StopObjectSound();
    int IsObjectSoundPlaying() const;
    // Headings of every rotation toward the screen pairs of a look-ahead point.
    void AimHeadings(const float lookAhead[4][2]);
    // Sets position, cell and screen pairs to a waypoint.
    void MoveTo(const AmbientWaypoint& w);
    // The present position as the first waypoint of a new path.
    AmbientWaypoint CurrentWaypoint() const;
    int SoundChannel() const;

    IDirect3DDevice9* m_pDevice = nullptr;
    CAmbientManager* m_pManager = nullptr;
    AmbientGridNode m_Nodes[AMBIENT_MAX_NODES]{};
    CModelTextureRenderer* m_pRenderer = nullptr;
    IDirect3DTexture9* m_pTexture = nullptr;
    IDirect3DSurface9* m_pSurface = nullptr;
    int32_t m_iKind = -1;
    int32_t m_bOverlay = 0;
    int32_t m_iFootprint = 0;
    int32_t m_iState = AMBIENT_IDLE;
    int32_t m_iId = 0;
    std::vector<AmbientWaypoint> m_Waypoints;
    int32_t m_iSegment = 0;
    float m_Probe[3] = {};
    float m_fT = 0.0f;
    float m_fSpeed = 1.0f;
    float m_Position[3] = {};
    float m_Screen[4][2] = {};
    float m_GroundOffset[4][2] = {};
    float m_Heading[4] = {};
    float m_TargetHeading[4] = {};
    int16_t m_iCellX = 0, m_iCellY = 0, m_iLevel = 0;
    D3DXMATRIX m_matWorld;
    float m_fTextureW = 0.0f, m_fTextureH = 0.0f;
    int32_t m_iCounter = 0;
    int32_t m_iNodeCount = 0;
    int32_t m_iHomeCell = 0;      // whale: x | y << 16
    int16_t m_iHomeLevel = 0;
    int32_t m_iFlag = 0;
    int32_t m_SoundKey = 0;      // positional sound source, SOUND_NO_KEY when none
    D3DLIGHT9 m_Light{};
    int32_t m_bFollow = 0;

protected:
    // The curve stepper: t moves by speed over the segment's length; with
    // `probe` the point `lookAheadSteps` steps ahead is tested for obstacles
    // (state 2 when taken).
    int StepAlongPath(int lookAheadSteps, bool probe, int last);
    // The segment's point at parameter t (straight or quadratic curve), for
    // the world position (x, z) and the screen pairs.
    void SegmentPoint(int segment, float t, float out[3], float screen[4][2]) const;
    float SegmentLength(int segment) const;
    // The per-kind kind fields of the save header (bytes 32..91).
    // The billboard of the picture centred on world pixel (x, y), raised by
    // `lift` screen pixels.
    void DrawBillboard(float x, float y, float zoom, float lift);
    virtual void WriteKindFields(BYTE* header) const;
    virtual void ReadKindFields(const BYTE* header);
    int IsMonthOfWhales() const;
};

// Builds waypoints from path points: 0 (output unchanged) with fewer than
// two points. Mode 0 straight, 1 corners cut with `fraction`, 2 a chain of
// quadratic curves. `first`, when given, replaces the first waypoint.
int BuildAmbientWaypoints(const AmbientPath& path, std::vector<AmbientWaypoint>& out, int mode,
                          const AmbientWaypoint* first, float fraction);
// Little-endian fields of the save records (the machine's own order).
template <typename T>
void StoreLE(BYTE* d, size_t at, T v)
{
    std::memcpy(d + at, &v, sizeof v);
}
template <typename T>
T LoadLE(const BYTE* s, size_t at)
{
    T v;
    std::memcpy(&v, s + at, sizeof v);
    return v;
}

// The size of the object record at `record` (header and waypoints) when it
// fits in `available` bytes and its counts, state and values are sound;
// else 0.
uint32_t AmbientRecordSize(const BYTE* record, uint32_t available);
// Heading from screen pair (x, y) to (tx, ty) with the aspect ratio.
float AmbientHeading(float x, float y, float tx, float ty);

// ---- The manager ----

class CAmbientManager {
public:
    CAmbientManager();
    virtual ~CAmbientManager();
    CAmbientManager(const CAmbientManager&) = delete;
    CAmbientManager& operator=(const CAmbientManager&) = delete;

    virtual void CreateObjects();
    virtual void DestroyObjects();

    // One frame with the game-time step (ms).
    void Update(uint32_t elapsed);
    // The overlay pass: sparkles, then every overlay object of the active list.
    void DrawAll();
    // The objects linked in grid cell (x, y, layer), drawn by the cell pass.
    void DrawCellObjects(int layer, int y, int x, float sx, float sy, float zoom);
    // Starts kind 0..5 along the path (Santa Claus plans his own); 1 started.
    int StartObject(const AmbientPath& path, int kind);
    void StopKind(int kind);
    int IsKindActive(int kind) const;
    int FollowKind(int kind);
    void ClearFollowFlags();
    CAmbientObject* GetActiveObject(int index) const;
    CAmbientObject* FindIdleObject(int kind) const;
    void AddToActiveList(CAmbientObject* object);
    void RemoveFromActiveList(CAmbientObject* object);
    void MoveInActiveList(CAmbientObject* object, int toFront);
    void AddEffect(const float screen[4][2]);
    void ClearEffects();
    void DrawEffects(int rotation, float zoom);

    BOOL GetSaveSize(uint64_t* size) const;
    BOOL WriteSaveHeader(BYTE* record, uint64_t size) const;
    // Restores the section; FALSE (no object active) for a malformed record.
    BOOL LoadState(const BYTE* record, uint64_t size);

    void MarkCellObstacle(int x, int layer, int y);
    void UnmarkCellObstacle(int x, int layer, int y);
    void MarkShoreBlock(int layer, int x, int y);
    void UpdateTerrainFlags(int x, int y, int width, int height);
    void RebuildGrid();
    int IsCellFree(int layer, int y, int x) const;
    int GetCellObjectCount(int layer, int y, int x) const;
    AmbientGridCell* GridCell(int layer, int y, int x) const;
    // The cell to write into, its coordinates set (null outside the grid).
    AmbientGridCell* WrittenCell(int layer, int y, int x);
    int PickObjectAt(int x, int y);
    void SetViewRotationAll(int rotation);

    // Calendar scheduler and airports (ambient_calendar.cpp).
    void OnHour(int month, int day, int hour);
    void AddAirport(int x, int y, int layer, int direction);
    void RemoveAirport(int x, int y, int layer);
    void NextAirport();
    const AmbientAirport* FindAirport(int id) const;
    int GetCurrentAirport() const;

    IDirect3DDevice9* m_pDevice = nullptr;
    // [layer][y][x]; memory only for the pages of cells ever written (the
    // ground and the few layers that buildings and flights reach).
    AmbientGridCell* m_pGrid = nullptr;
    std::unique_ptr<uint16_t[]> m_pMarks;         // route-search marks, [y][x]
    std::vector<CAmbientObject*> m_Active;
    std::vector<CAmbientObject*> m_Kinds[AMBIENT_KIND_COUNT];
    uint32_t m_uAccumulator = 0;
    int32_t m_iNextId = 0;
    std::vector<AmbientAirport> m_Airports;
    int32_t m_iNextAirportId = 0;
    int32_t m_iCurrentAirportId = 0;
    int16_t m_MonthWords[12] = {};
    int16_t m_iAppearanceDay = 1;
    IDirect3DTexture9* m_pStarTexture = nullptr;
    std::vector<AmbientEffect> m_Effects;

private:
    void ApplyTerrainRule(int x, int y, int layer);
    void MarkHeightSpan(int x, int layer, int y, uint8_t set);
    void StopAllActive();
};

// The star texture of the sparkles.
constexpr const char* AMBIENT_STAR_TEXTURE = "Model\\santa\\star.tga";
