// The map object: the base of the two ships. It gives a ship its place in
// the ship manager's object grid (a footprint of 3 x 3 or 5 x 5 linked
// nodes), a path of points, movement along it in fixed steps (straight
// segments, curved corners, turns on the spot), its picture (the 3D model
// rendered into a texture of its own with the ship's heading in the current
// view rotation), the quad the map drawer draws, the visibility and hit
// tests, deactivation back into its pool and its save record.
//
// Units: world positions in 1/32 cell (water_routes.h); screen positions in
// world pixels per view rotation; headings in radians per rotation. One
// step is the manager's 30,000-ms quantum. Owned by the manager's pools.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/wintypes.h"
#include "sim/ship_manager.h"
#include "sim/water_routes.h"

class CModelTextureRenderer;

// States of a ship; 4..8 belong to each kind.
enum MapObjectState : int32_t {
    SHIP_IDLE = 0,
    SHIP_FOLLOWING = 1,
    SHIP_BLOCKED = 2,
    SHIP_TURNING = 3,
    // Excursion ship.
    SHIP_CHOOSING_AREA = 4,
    SHIP_AT_ANCHOR = 5,
    SHIP_LEAVING = 6,
    // Container ship.
    SHIP_PLANNING = 4,
    SHIP_DOCKING = 5,
    SHIP_UNDOCKING = 6,
    SHIP_LOADING = 7,
    SHIP_UNLOADING = 8,
};

// Size of a saved ship record without its path points, and per point.
constexpr int64_t SHIP_RECORD_SIZE = 212;
constexpr int64_t SHIP_RECORD_POINT_SIZE = 52;
// Steps a blocked ship waits before it looks again (about one game hour).
constexpr int SHIP_BLOCKED_WAIT = 120;
// The screen aspect factor of headings computed from screen positions.
constexpr float SHIP_ASPECT = 4.0f / 3.0f;

class CMapObject {
public:
    explicit CMapObject(CShipManager* manager);
    virtual ~CMapObject();
    CMapObject(const CMapObject&) = delete;
    CMapObject& operator=(const CMapObject&) = delete;

    // ---- Virtual operations ----

    virtual int Update(int steps) = 0;
    virtual void Draw(const MapObjectNode* node, float zoom);
    virtual int ToPort(int serial, const ShipPortRecord& port);
    virtual int StartOnPath(const std::vector<uint32_t>& cells, int serial);
    virtual int Launch(int serial);
    virtual int Deactivate();
    virtual int IsCargoCarrier() const { return 0; }
    virtual int HitTest(int x, int y) const;
    virtual int64_t GetSaveSize() const;
    virtual int64_t Save(BYTE* record) const;
    virtual int64_t Load(const BYTE* record);
    virtual void ResetState();
    virtual void Release();
    virtual int FollowPath(int steps, int last);
    virtual int WaitWhileBlocked(int steps, int last) = 0;
    virtual int AimAtPath();
    virtual int TurnToHeading(int steps, int last);
    virtual int OnPointReached(int index) = 0;
    virtual void RenderModel(float heading) = 0;
    // One step of the current state's handler (last: the frame's last step);
    // 0 when the ship deactivated itself.
    virtual int HandleState(int last) = 0;
    // `steps` steps of the state handlers; 0 when the ship left the active
    // ships (an idle ship leaves at once).
    int RunSteps(int steps);

    // ---- Footprint and grid ----

    void LinkFootprint(uint32_t cell);
    void UnlinkFootprint();
    // The cell's flag byte (0 off the map) with SHIP_PROBE_OTHER_SHIP when
    // withShips and another voyage's ship stands there; masked for the
    // container ship. Non-zero means blocked.
    uint16_t ProbeCell(const float point[3], int withShips) const;
    CMapObject* FindBlockingShip(uint32_t cell) const;
    int IsOverDestinationOf(uint32_t cell, const CMapObject* other) const;
    int IsOnScreen() const;
    int IsHornPlaying() const;
    void SoundHorn(int kind);
    int GetLastPathPoint(ShipPathPoint* out) const;
    // The ship placed on the map in view rotation terms: screen position,
    // cell offset per rotation from the position and cell.
    void UpdateScreenFromPoint(const ShipPathPoint& p);
    // A start point made of the ship's own position, screen and cell.
    ShipPathPoint CurrentPoint() const;
    // A new path from the ship's position along `cells`; aims and turns
    // (state 3) when that works. 1 when the path was built.
    int SetPathFromHere(const std::vector<uint32_t>& cells);
    uint32_t Cell() const { return PackShipCell(m_sCellX, m_sCellY); }
    void SetCellFromPosition();
    void RefreshCellOffsets();
    // The quad of the picture.
    void DrawQuad(int rotation, float zoom) const;
    int CreateRenderTargets(int w, int h);
    void ReleaseRenderTargets();
    // Picture with the current rotation's heading when the ship is on screen.
    void RenderIfShown(int last);
    // Relinks the footprint at the current cell and centres a followed ship.
    void RelinkAndFollow();

    IDirect3DDevice9* m_pDevice = nullptr;
    CShipManager* m_pManager = nullptr;
    MapObjectNode m_aNodes[25];
    CModelTextureRenderer* m_pRenderer = nullptr;
    IDirect3DTexture9* m_pTexture = nullptr;
    IDirect3DSurface9* m_pSurface = nullptr;
    int32_t m_iKind = -1;
    int32_t m_iVariant = 0;
    int32_t m_iState = SHIP_IDLE;
    int32_t m_iSerial = 0;
    std::vector<ShipPathPoint> m_vPath;
    int32_t m_iPathIndex = 0;
    float m_vLookAhead[3] = {};
    float m_fT = 0.0f;
    float m_fSpeed = 0.5f;
    float m_vPos[3] = {};  // x, z, y
    float m_afScreen[4][2] = {};
    float m_afCellOffset[4][2] = {};
    float m_afHeading[4] = {};
    float m_afTargetHeading[4] = {};
    int16_t m_sCellX = 0, m_sCellY = 0;
    D3DXMATRIX m_mWorld;
    float m_fTexWidth = 0.0f, m_fTexHeight = 0.0f;
    int32_t m_iTimer = 0;
    int32_t m_iNodeCount = 0;
    int32_t m_iHomeCell = 0;
    int32_t m_bOutbound = 0;
    int32_t m_iSoundKey = 0;  // the last horn's source, SOUND_NO_KEY when none
    int32_t m_bFollow = 0;
    // What the picture in the texture shows (valid once rendered): a render
    // with the same heading, light and load would give the same pixels.
    struct RenderedPicture {
        bool valid = false;
        float heading = 0.0f;
        D3DCOLOR light = 0;
        bool lights = false;
        const void* extra = nullptr;
    } m_Rendered;
    // Scratch cells of the route searches, kept so that a search reuses its storage.
    std::vector<uint32_t> m_vRoute;
};

// The rotation the map view shows now (0 without a view).
int CurrentShipRotation();
// atan2(to.x - from.x, aspect * (from.y - to.y)).
float ShipScreenHeading(const float from[2], const float to[2]);
// One turn step of every rotation's heading toward its target with `t`;
// true when it is done (t exactly 1 or rotation 0 within 0.001).
bool TurnHeadings(float heading[4], const float target[4], float t);
