// Evening fireworks over the city. The fireworks manager (one instance,
// g_FireworksManager, made by world creation and released with the world)
// keeps the launch sites (one per large amusement park, registered by the
// cell object placement and stored in the save file), a pool of four
// fireworks and the list of those in flight. Each firework plays the burst
// model "Model\hanabi\hanabi" into its own 256 x 256 render target and is
// drawn on the map as a tinted, fading screen quad over its launch site.
//
// Time: the manager turns the frame's game-time step into steps of
// FIREWORK_STEP_MS (at most FIREWORK_MAX_STEPS a frame; the rest is
// dropped); a burst's animation moves on FIREWORK_ANIM_STEP_S seconds a step.
// Positions are map cells and view levels; projected positions are world
// pixels at zoom 1, one per view rotation.
#pragma once

#include <cstdint>
#include <vector>

#include "core/engine.h"
#include "graphics/model_texture_renderer.h"
#include "graphics/render_target.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/wintypes.h"

class CMapView;
class CSkinnedMeshInstance;
class CFireworksManager;

constexpr const char* FIREWORK_MODEL = "Model\\hanabi\\hanabi";
constexpr int FIREWORK_POOL_SIZE = 4;
constexpr int FIREWORK_TARGET_SIZE = 256;     // render target side, pixels
constexpr uint32_t FIREWORK_STEP_MS = 30000;  // game ms a step
constexpr int FIREWORK_MAX_STEPS = 64;        // steps a frame at most
constexpr double FIREWORK_ANIM_STEP_S = 0.025;
constexpr double FIREWORK_FADE_START_S = 1.2;  // the burst fades from here...
constexpr double FIREWORK_END_S = 1.5;         // ...and is over here

// Firework states.
enum : int32_t {
    FIREWORK_IDLE = 0,
    FIREWORK_FUSE = 1,      // launched, waiting to burst
    FIREWORK_BURSTING = 2,
};

// The tints of the bursts: red, green, blue.
extern const BYTE g_FireworkColours[5][3];
// Cell offsets (dx, dy) of a burst around its launch point.
extern const int16_t g_FireworkLaunchOffsets[9][2];
// World-pixel offsets of the corners a burst is tested by for visibility.
extern const int16_t g_FireworkVisibilityCorners[4][2];

// One launch site, also the record of the save section (12 bytes).
struct FireworkLaunchSite {
    int16_t x;  // map cell
    int16_t y;
    int16_t layer;  // view level of the park
    int16_t reserved;
    int32_t id;
};
static_assert(sizeof(FireworkLaunchSite) == 12);

// Save section: int32 version, int32 section size, int32 count, int32 next
// site id, int32 current site id, then the sites in list order.
constexpr int32_t FIREWORK_SAVE_VERSION = 1;
constexpr uint64_t FIREWORK_SAVE_HEADER = 20;

class CFirework {
public:
    explicit CFirework(CFireworksManager* manager);
    virtual ~CFirework();
    CFirework(const CFirework&) = delete;
    CFirework& operator=(const CFirework&) = delete;

    // Idle again: nothing in flight, scale 1, alpha 0.
    void ResetFirework();
    // Draws the model into the render target, moving the animation on by
    // `advance` seconds; without a model or target only the clock moves.
    void Render(double advance);
    // Moves the animation on without drawing.
    void Advance(double advance);
    // The quad on the map view for view rotation `rotation`; nothing when
    // the burst is outside the view.
    void Draw(const CMapView* view, int rotation) const;
    // TRUE when the burst at its projected position lies in the view.
    BOOL IsVisible(const CMapView* view, int rotation) const;
    double GetAnimationTime() const { return m_dAnimTime; }

    IDirect3DDevice9* m_pDevice = nullptr;
    CFireworksManager* m_pManager = nullptr;
    int32_t m_iState = FIREWORK_IDLE;
    int32_t m_iColour = 0;  // 0..4, g_FireworkColours
    int16_t m_iX = 0;       // burst cell
    int16_t m_iY = 0;
    int16_t m_iLayer = 0;
    float m_afProjected[4][2] = {};  // world pixels for rotations 0..3
    int32_t m_iSiteId = 0;
    CSkinnedMeshInstance* m_pModel = nullptr;  // owned; null when the model is missing
    CModelTextureRenderer m_Renderer;
    CRenderTarget m_Target;
    D3DXMATRIX m_matWorld;
    float m_fTargetWidth = float(FIREWORK_TARGET_SIZE);
    float m_fTargetHeight = float(FIREWORK_TARGET_SIZE);
    float m_fScale = 1.0f;  // 2.0..4.0 once launched
    float m_fAlpha = 0.0f;  // 0..1
    int32_t m_iFuse = 0;    // steps until the burst
    // Seconds of burst animation played since the launch: kept here so that
    // a firework without its model still burns down.
    double m_dAnimTime = 0.0;
};

class CFireworksManager {
public:
    CFireworksManager();
    ~CFireworksManager();
    CFireworksManager(const CFireworksManager&) = delete;
    CFireworksManager& operator=(const CFireworksManager&) = delete;

    void Init();
    // Destroys the pool's fireworks and empties every list; safe twice.
    void Release();

    // The hourly tick with the hour of the day: launches in the evening
    // hours of fine or cloudy weather, heard as a positional sound at the
    // site, and moves to the next site at 23.
    void OnHour(int hour);
    // The frame's game-time step in ms.
    void Update(uint32_t elapsed);
    // Called by the map view for every cell of the rows it draws, in depth
    // order: draws the fireworks once a frame, after the row of the launch
    // site.
    void DrawIfDue(int rotation, int row);
    void DrawAll(int rotation);

    void AddLaunchSite(int x, int y, int layer);
    void RemoveLaunchSite(int x, int y, int layer);
    void AdvanceLaunchSite();
    int32_t GetCurrentLaunchSiteId() const;
    const FireworkLaunchSite* FindLaunchSite(int32_t id) const;
    CFirework* FindIdleFirework() const;
    void RemoveActiveFirework(CFirework* firework);
    void LaunchFirework(CFirework* firework, const FireworkLaunchSite& site);
    // One frame's steps of a firework; 0 when it burnt out and left the
    // active list.
    int StepFirework(CFirework* firework, int steps);

    uint64_t GetSaveSize() const;
    BOOL WriteSaveData(BYTE* out, uint64_t size) const;
    // Takes the launch sites of a save section. A section that is too short
    // or whose site count does not fit its size is refused and changes
    // nothing; another version than 1 gives no sites.
    BOOL LoadState(const BYTE* in, uint64_t size);

    IDirect3DDevice9* m_pDevice = nullptr;
    std::vector<FireworkLaunchSite> m_LaunchSites;
    std::vector<CFirework*> m_Active;  // in flight, in launch order
    std::vector<CFirework*> m_Pool;    // owned
    int32_t m_iNextSiteId = 0;
    int32_t m_iCurrentSiteId = 0;
    uint32_t m_uStepAccumulator = 0;
    BOOL m_bDrawnThisFrame = FALSE;
};

// Connects the manager to the map view's drawing (the fireworks' draw hook).
void RegisterFireworksDrawHook();
