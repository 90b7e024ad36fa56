/*
 * Runs the fireworks shows of the map: launch sites take turns, the evening hours start bursts,
 * and a fixed pool of firework objects is stepped and drawn. An hour event takes idle fireworks
 * from the pool, gives them a place, colour and fuse, and lists them as active. Each update counts
 * their fuses down, plays the burst animation into a texture per firework and returns finished
 * ones to idle. The map view's row callback later draws those textures as tinted quads, once per
 * frame. Launch sites go into the save data; bursts in flight do not.
 */
#include "mapview/fireworks.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/positional_sound.h"
#include "graphics/d3d_device.h"
#include "graphics/skinned_mesh.h"
#include "graphics/weather_state.h"
#include "mapview/iso_view.h"
#include "mapview/map_draw_hooks.h"
#include "mapview/map_view.h"
#include "platform/rand.h"
#include "world/cell_map.h"

const BYTE g_FireworkColours[5][3] = {
    {255, 255, 255}, {255, 170, 170}, {58, 193, 255}, {174, 242, 174}, {255, 245, 131},
};

const int16_t g_FireworkLaunchOffsets[9][2] = {
    {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1},
};

// Offsets from the burst's centre, in page pixels, of the boxes tested for visibility.
const int16_t g_FireworkVisibilityCorners[4][2] = {{-128, -128}, {128, -128}, {-128, 128}, {128, 128}};

namespace {

IDirect3DDevice9* WrapperDevice() { return g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr; }

// The states a burst is drawn into its target with, and those it puts
// back. The sparks light the night: each adds its light and its cover to
// the target, so overlapping sparks glow instead of hiding each other.
constexpr D3DRENDERSTATETYPE kSparkStates[] = {D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_SEPARATEALPHABLENDENABLE,
                                               D3DRS_SRCBLENDALPHA, D3DRS_DESTBLENDALPHA};
// Matched by index with kSparkStates; both lists must keep the same order and length.
constexpr DWORD kSparkValues[] = {D3DBLEND_SRCALPHA, D3DBLEND_ONE, TRUE, D3DBLEND_ONE, D3DBLEND_ONE};
constexpr int kSparkStateCount = int(sizeof kSparkStates / sizeof kSparkStates[0]);

// The quad on the map: the target's picture times the burst's tint.
constexpr D3DTEXTURESTAGESTATETYPE kQuadStageStates[] = {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                                         D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
constexpr DWORD kQuadStageValues[] = {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
                                      D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE};
constexpr int kQuadStageCount = int(sizeof kQuadStageStates / sizeof kQuadStageStates[0]);

// Copied bytewise because the offset need not be aligned for an int32; the byte order is the
// machine's own.
void Put32(BYTE* d, uint64_t at, int32_t v) { std::memcpy(d + at, &v, 4); }
int32_t Take32(const BYTE* s, uint64_t at)
{
    int32_t v = 0;
    std::memcpy(&v, s + at, 4);
    return v;
}

}  // namespace

// ---- CFirework ------------------------------------------------------------------------

CFirework::CFirework(CFireworksManager* manager) : m_pManager(manager)
{
    D3DXMatrixIdentity(&m_matWorld);
    ResetFirework();
    // Without a device the object still works as a timer: it can be launched, stepped and reset,
    // but has no model or target to draw.
    if (!m_pDevice)
        return;
    m_pModel = new (std::nothrow) CSkinnedMeshInstance(m_pDevice);
    if (m_pModel && FAILED(m_pModel->Load(FIREWORK_MODEL, 1.0f))) {
        delete m_pModel;
        m_pModel = nullptr;
    }
    // Renderer and target are useful only together, so if either fails both are released. Render
    // then finds no surface and just moves the clock.
    if (!m_Renderer.Create(FIREWORK_TARGET_SIZE, FIREWORK_TARGET_SIZE) ||
        !CreateRenderTexture(m_pDevice, &m_Target, FIREWORK_TARGET_SIZE, FIREWORK_TARGET_SIZE, D3DFMT_A8R8G8B8)) {
        m_Renderer.Release();
        m_Target.Release();
        return;
    }
    ModelCameraRecord& c = m_Renderer.m_Camera;
    c = ModelCameraRecord{};
    c.fPitch = -52.0f;
    c.fYaw = 0.0f;
    c.fDistance = 0.0f;
    c.fHeight = 0.0f;
    c.fEyeDistance = 200.0f;
    m_Renderer.SetCamera();
}

CFirework::~CFirework()
{
    if (m_pModel) {
        m_pModel->Release();
        delete m_pModel;
        m_pModel = nullptr;
    }
    m_Renderer.Release();
    m_Target.Release();
}

// Puts the firework back to idle but keeps its model and target, which are costly to build and
// serve the next launch. Animation time and colour are left alone; LaunchFirework sets both.
void CFirework::ResetFirework()
{
    m_pDevice = WrapperDevice();
    m_iState = FIREWORK_IDLE;
    std::memset(m_afProjected, 0, sizeof m_afProjected);
    m_iX = m_iY = m_iLayer = 0;
    m_iSiteId = 0;
    m_iFuse = 0;
    m_fScale = 1.0f;
    m_fAlpha = 0.0f;
}

// Moves the animation on without drawing, for the steps of a frame whose picture nobody would see.
void CFirework::Advance(double advance)
{
    m_dAnimTime += advance;
    if (m_pModel && m_pModel->m_pAnimController && advance != 0.0)
        m_pModel->m_pAnimController->AdvanceTime(advance, nullptr);
}

void CFirework::Render(double advance)
{
    // The clock must run even when nothing can be drawn, or the burst would never reach its end
    // time and its pool place would stay taken.
    if (!m_pModel || !m_Target.m_pSurface || !m_pDevice) {
        Advance(advance);
        return;
    }
    // Only the clock is moved here; the model's share of the step is handed to DrawSkinned below.
    m_dAnimTime += advance;
    // Turned to face the camera, then scaled along each axis.
    D3DXMatrixRotationY(&m_matWorld, D3DX_PI);
    // Scales the three axis rows and leaves the fourth row, the translation, untouched.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            m_matWorld.m[row][col] *= m_fScale;
    IDirect3DDevice9* dev = m_pDevice;
    // Read before Begin, so the values put back after End are those the caller had.
    DWORD saved[kSparkStateCount];
    for (int i = 0; i < kSparkStateCount; ++i)
        dev->GetRenderState(kSparkStates[i], &saved[i]);
    m_Renderer.Begin(&m_Target);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    for (int i = 0; i < kSparkStateCount; ++i)
        dev->SetRenderState(kSparkStates[i], kSparkValues[i]);
    m_Renderer.DrawSkinned(m_pModel, &m_matWorld, advance);
    m_Renderer.End();
    for (int i = 0; i < kSparkStateCount; ++i)
        dev->SetRenderState(kSparkStates[i], saved[i]);
}

// Visible when at least one of four 64 x 45 boxes around the projected centre touches the view.
// With the centre at x = 100 the left boxes span -28..35, so a view starting at 0 still counts.
BOOL CFirework::IsVisible(const CMapView* view, int rotation) const
{
    const MapViewportRecord& v = *view->m_pView;
    const int px = static_cast<int>(m_afProjected[rotation & 3][0]);
    const int py = static_cast<int>(m_afProjected[rotation & 3][1]);
    for (const auto& corner : g_FireworkVisibilityCorners) {
        const int cx = px + corner[0], cy = py + corner[1];
        if (v.viewLeft <= cx + 63 && v.viewTop <= cy + 44 && v.viewRight >= cx && v.viewBottom >= cy)
            return TRUE;
    }
    return FALSE;
}

void CFirework::Draw(const CMapView* view, int rotation) const
{
    if (!m_pDevice || !m_Target.m_pTexture || !view || !IsVisible(view, rotation))
        return;
    float sx = 0, sy = 0;
    view->PageToScreen(m_afProjected[rotation & 3][0], m_afProjected[rotation & 3][1], &sx, &sy);
    // The target's size is in unzoomed pixels, so the quad grows and shrinks with the map.
    const float half = 0.5f * float(FIREWORK_TARGET_SIZE) * view->m_fZoom;
    // Direct3D 9 puts pixel centres on whole coordinates; the half pixel lines texels up with
    // pixels.
    const float left = sx - half - 0.5f, top = sy - half - 0.5f;
    const float right = sx + half - 0.5f, bottom = sy + half - 0.5f;
    const BYTE* rgb = g_FireworkColours[std::clamp(m_iColour, 0, 4)];
    // While the fuse burns the alpha is 0, so the quad is drawn but adds nothing to the picture.
    const D3DCOLOR colour =
        D3DCOLOR_ARGB(static_cast<int>(std::clamp(m_fAlpha, 0.0f, 1.0f) * 255.0f), rgb[0], rgb[1], rgb[2]);
    const IsoSpriteVertex quad[4] = {
        {left, top, 0.0f, 1.0f, colour, 0.0f, 0.0f},
        {right, top, 0.0f, 1.0f, colour, 1.0f, 0.0f},
        {left, bottom, 0.0f, 1.0f, colour, 0.0f, 1.0f},
        {right, bottom, 0.0f, 1.0f, colour, 1.0f, 1.0f},
    };
    m_pDevice->SetTexture(0, m_Target.m_pTexture);
    m_pDevice->SetFVF(ISO_SPRITE_FVF);
    m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(IsoSpriteVertex));
}

// ---- CFireworksManager ----------------------------------------------------------------

CFireworksManager::CFireworksManager() { Init(); }

CFireworksManager::~CFireworksManager() { Release(); }

// Fills the pool by appending, so it belongs after construction or Release. A failed allocation
// just makes the pool smaller.
void CFireworksManager::Init()
{
    m_pDevice = WrapperDevice();
    m_LaunchSites.clear();
    m_iNextSiteId = 0;
    m_iCurrentSiteId = 0;
    m_Active.reserve(FIREWORK_POOL_SIZE);
    m_Pool.reserve(FIREWORK_POOL_SIZE);
    for (int i = 0; i < FIREWORK_POOL_SIZE; ++i)
        if (CFirework* f = new (std::nothrow) CFirework(this))
            m_Pool.push_back(f);
    m_uStepAccumulator = 0;
    m_bDrawnThisFrame = FALSE;
}

void CFireworksManager::Release()
{
    // The pool owns the fireworks; the active list holds pointers to the same objects and is
    // cleared without deleting.
    for (CFirework*& f : m_Pool) {
        delete f;
        f = nullptr;
    }
    m_Pool.clear();
    m_Pool.shrink_to_fit();
    m_Active.clear();
    m_Active.shrink_to_fit();
    m_LaunchSites.clear();
    m_LaunchSites.shrink_to_fit();
}

void CFireworksManager::AddLaunchSite(int x, int y, int layer)
{
    const bool wasEmpty = m_LaunchSites.empty();
    // Ids come from a counter and not from the position, so they stay valid when other sites are
    // removed.
    m_LaunchSites.push_back({int16_t(x), int16_t(y), int16_t(layer), 0, m_iNextSiteId});
    // The first site of an empty list becomes the current one; later additions leave the turn
    // where it is.
    if (wasEmpty)
        m_iCurrentSiteId = m_iNextSiteId;
    ++m_iNextSiteId;
}

void CFireworksManager::RemoveLaunchSite(int x, int y, int layer)
{
    auto it = std::find_if(m_LaunchSites.begin(), m_LaunchSites.end(), [&](const FireworkLaunchSite& s) {
        return s.x == x && s.y == y && s.layer == layer;
    });
    if (it == m_LaunchSites.end())
        return;
    const size_t index = size_t(it - m_LaunchSites.begin());
    // The turn moves on before the erase, while the site's successor can still be found. For a
    // single site it wraps to the same id, which does no harm: the list is then empty and the next
    // added site takes the turn.
    if (it->id == m_iCurrentSiteId)
        AdvanceLaunchSite();
    m_LaunchSites.erase(m_LaunchSites.begin() + std::ptrdiff_t(index));
}

void CFireworksManager::AdvanceLaunchSite()
{
    const size_t n = m_LaunchSites.size();
    if (n == 0)
        return;
    for (size_t i = 0; i < n; ++i)
        if (m_LaunchSites[i].id == m_iCurrentSiteId) {
            // The modulo brings the last site back to the first.
            m_iCurrentSiteId = m_LaunchSites[(i + 1) % n].id;
            return;
        }
    // Reached when the current id belongs to no site in the list; the turn starts again at the
    // first one.
    m_iCurrentSiteId = m_LaunchSites[0].id;
}

int32_t CFireworksManager::GetCurrentLaunchSiteId() const
{
    // -1 stands for "no site", since the stored id may be left over from a removed one.
    return m_LaunchSites.empty() ? -1 : m_iCurrentSiteId;
}

// The pointer leads into the vector and is good only until sites are added or removed.
const FireworkLaunchSite* CFireworksManager::FindLaunchSite(int32_t id) const
{
    for (const FireworkLaunchSite& s : m_LaunchSites)
        if (s.id == id)
            return &s;
    return nullptr;
}

CFirework* CFireworksManager::FindIdleFirework() const
{
    for (CFirework* f : m_Pool)
        if (f && f->m_iState == FIREWORK_IDLE)
            return f;
    return nullptr;
}

void CFireworksManager::RemoveActiveFirework(CFirework* firework)
{
    auto it = std::find(m_Active.begin(), m_Active.end(), firework);
    if (it != m_Active.end())
        m_Active.erase(it);
}

void CFireworksManager::OnHour(int hour)
{
    // Hour 23 passes the turn on, so all launches of one evening, hours 18 to 21, happen at the
    // same site.
    if (hour == 23) {
        AdvanceLaunchSite();
        return;
    }
    if (hour < 18 || hour > 21 || (g_WeatherKind != 0 && g_WeatherKind != 1))
        return;
    const int32_t id = GetCurrentLaunchSiteId();
    if (id == -1)
        return;
    const FireworkLaunchSite* found = FindLaunchSite(id);
    if (!found)
        return;
    // Copied, so the launches below do not depend on a pointer into the site list.
    const FireworkLaunchSite site = *found;
    // Two to four fireworks an hour, fewer when the pool has no idle ones left.
    const int count = Rand() % 3 + 2;
    for (int i = 0; i < count; ++i) {
        CFirework* f = FindIdleFirework();
        if (!f)
            break;
        LaunchFirework(f, site);
        // LaunchFirework has already taken the firework out of idle, so the next search finds a
        // different one and none is listed twice.
        m_Active.push_back(f);
    }
    // One fireworks sound at a site: a launch while it still plays is heard
    // through it.
    if (FindSoundSourceAt(SOUND_KIND_FIREWORKS, site.x, site.y, site.layer) == SOUND_NO_KEY)
        PlaySoundAt(SOUND_KIND_FIREWORKS, site.x, site.y, site.layer);
}

void CFireworksManager::LaunchFirework(CFirework* f, const FireworkLaunchSite& site)
{
    f->m_iState = FIREWORK_FUSE;
    // Shifts the centre two cells back on both axes. For a site at (20, 30) on layer 0, offset
    // {-1, -1} gives cell (17, 27), and the random rise below puts the burst on layer 3, 4 or 5.
    int x = site.x - 2, y = site.y - 2, layer = site.layer + 1;
    f->m_iSiteId = site.id;
    f->m_fAlpha = 0.0f;
    const int k = Rand() % 9;
    x += g_FireworkLaunchOffsets[k][0];
    y += g_FireworkLaunchOffsets[k][1];
    layer = std::clamp(layer + Rand() % 3 + 2, 0, 15);
    f->m_iX = int16_t(x);
    f->m_iY = int16_t(y);
    f->m_iLayer = int16_t(layer);
    // Positions are worked out for all four rotations at once, so turning the view during a burst
    // only picks another entry.
    for (int r = 0; r < 4; ++r) {
        int vx = 0, vy = 0;
        g_RotateViewCoord[r](x, y, &vx, &vy);
        if (g_MapView)
            g_MapView->CellToWorldPixel(layer, vx, vy, &f->m_afProjected[r][0], &f->m_afProjected[r][1]);
    }
    // One of 2.0, 2.5, 3.0, 3.5 and 4.0.
    f->m_fScale = std::clamp(2.0f + float(Rand() % 5) * 0.5f, 2.0f, 4.0f);
    f->m_dAnimTime = 0.0;
    if (f->m_pModel && f->m_pModel->m_pAnimController)
        f->m_pModel->m_pAnimController->ResetTime();
    f->m_iColour = Rand() % 5;
    // A fuse of 64 to 128 burns 65 to 129 steps, because the burst starts when the count drops
    // below zero.
    f->m_iFuse = Rand() % 65 + 64;
}

// Answers 1 while the firework stays active and 0 once it has left the active list. Idle fireworks
// must not be in that list: they answer 0 without being removed, and Update would stay at the same
// index.
int CFireworksManager::StepFirework(CFirework* f, int steps)
{
    if (f->m_iState == FIREWORK_IDLE)
        return 0;
    // No time has passed: the picture is drawn again as it stands.
    if (steps == 0) {
        f->Render(0.0);
        return 1;
    }
    for (int i = 0; i < steps; ++i) {
        // Only the last step's picture will be shown, so earlier steps of the same frame move time
        // without rendering.
        const bool last = i + 1 == steps;
        if (f->m_iState == FIREWORK_FUSE) {
            if (--f->m_iFuse < 0) {
                f->m_iFuse = 0;
                // Full brightness from here on; the animation itself starts to move with the next
                // step.
                f->m_fAlpha = 1.0f;
                f->m_iState = FIREWORK_BURSTING;
            }
            if (last)
                f->Render(0.0);
        } else {
            const double t = f->GetAnimationTime();
            if (t >= FIREWORK_END_S) {
                // Removed from the active list before the reset, which keeps idle fireworks out of
                // it.
                RemoveActiveFirework(f);
                f->ResetFirework();
                return 0;
            }
            // 0.8333333 is 1 / 1.2, so the burst fades over 1.2 seconds: 0.6 seconds after the
            // fade starts the alpha is 0.5. The clamp below holds it at 0 afterwards.
            if (t > FIREWORK_FADE_START_S)
                f->m_fAlpha = float(1.0 - (t - FIREWORK_FADE_START_S) * 0.8333333);
            f->m_fAlpha = std::clamp(f->m_fAlpha, 0.0f, 1.0f);
            if (last)
                f->Render(FIREWORK_ANIM_STEP_S);
            else
                f->Advance(FIREWORK_ANIM_STEP_S);
        }
    }
    return 1;
}

void CFireworksManager::Update(uint32_t elapsed)
{
    // Every frame may draw the fireworks once, also a frame too short for a
    // step.
    m_bDrawnThisFrame = FALSE;
    m_uStepAccumulator += elapsed;
    int steps = 0;
    if (m_uStepAccumulator >= FIREWORK_STEP_MS) {
        // A long pause is cut to the maximum number of steps, and the rest is dropped, not caught
        // up; so is any fraction of a step.
        steps = int(std::min<uint32_t>(m_uStepAccumulator / FIREWORK_STEP_MS, FIREWORK_MAX_STEPS));
        m_uStepAccumulator = 0;
    } else if (elapsed != 0) {
        // Too short for a step: the time stays in the accumulator and the targets keep their last
        // picture. A frame with no elapsed time goes on instead, with zero steps, and renders
        // again.
        return;
    }
    // The index moves only when the firework stays; after a removal the next one has slid into the
    // same place.
    for (size_t i = 0; i < m_Active.size();)
        if (StepFirework(m_Active[i], steps))
            ++i;
}

// Asked once per map row during drawing. The fireworks are drawn when the row has passed the
// current site, so that they cover the rows before it and are covered by later ones.
void CFireworksManager::DrawIfDue(int rotation, int row)
{
    if (m_Active.empty() || m_bDrawnThisFrame || m_LaunchSites.empty())
        return;
    const FireworkLaunchSite* site = FindLaunchSite(GetCurrentLaunchSiteId());
    if (!site)
        return;
    int vx = 0, vy = 0;
    g_RotateViewCoord[rotation & 3](site->x - 2, site->y - 2, &vx, &vy);
    // With a rotated position of 10, the first row that draws is 13. All active bursts go out
    // together, whichever site launched them.
    if (vx + 2 < row) {
        DrawAll(rotation);
        m_bDrawnThisFrame = TRUE;
    }
}

void CFireworksManager::DrawAll(int rotation)
{
    if (!m_pDevice || !g_MapView)
        return;
    // The blend and texture stage states are saved and put back, because this runs in the middle
    // of the map's own drawing.
    IDirect3DDevice9* dev = m_pDevice;
    DWORD blend = 0, src = 0, dest = 0;
    dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    dev->GetRenderState(D3DRS_SRCBLEND, &src);
    dev->GetRenderState(D3DRS_DESTBLEND, &dest);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    DWORD stage[kQuadStageCount];
    for (int i = 0; i < kQuadStageCount; ++i) {
        dev->GetTextureStageState(0, kQuadStageStates[i], &stage[i]);
        dev->SetTextureStageState(0, kQuadStageStates[i], kQuadStageValues[i]);
    }
    for (const CFirework* f : m_Active)
        f->Draw(g_MapView, rotation);
    for (int i = 0; i < kQuadStageCount; ++i)
        dev->SetTextureStageState(0, kQuadStageStates[i], stage[i]);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
    dev->SetRenderState(D3DRS_SRCBLEND, src);
    dev->SetRenderState(D3DRS_DESTBLEND, dest);
}

// ---- Save section ---------------------------------------------------------------------

uint64_t CFireworksManager::GetSaveSize() const
{
    return FIREWORK_SAVE_HEADER + sizeof(FireworkLaunchSite) * m_LaunchSites.size();
}

BOOL CFireworksManager::WriteSaveData(BYTE* out, uint64_t size) const
{
    // The size must match exactly, so the caller allocates what GetSaveSize answers with no site
    // added or removed in between.
    const uint64_t need = GetSaveSize();
    if (!out || size != need)
        return FALSE;
    Put32(out, 0, FIREWORK_SAVE_VERSION);
    Put32(out, 4, int32_t(need));
    Put32(out, 8, int32_t(m_LaunchSites.size()));
    Put32(out, 12, m_iNextSiteId);
    Put32(out, 16, m_iCurrentSiteId);
    // Sites are stored as raw memory, so the layout of FireworkLaunchSite is part of the save
    // format; a change to it needs a new version number.
    if (!m_LaunchSites.empty())
        std::memcpy(out + FIREWORK_SAVE_HEADER, m_LaunchSites.data(), sizeof(FireworkLaunchSite) * m_LaunchSites.size());
    return TRUE;
}

// A section with another version number, or none at all, is not an error: it clears sites and
// bursts and answers TRUE. FALSE is kept for sections that are cut short or whose count does not
// fit their size.
BOOL CFireworksManager::LoadState(const BYTE* in, uint64_t size)
{
    // Checked before anything changes: a refused section keeps the sites.
    int32_t version = 0, count = 0;
    if (in && size >= 4)
        version = Take32(in, 0);
    const bool known = version == FIREWORK_SAVE_VERSION;
    if (known) {
        if (size < FIREWORK_SAVE_HEADER)
            return FALSE;
        count = Take32(in, 8);
        // A negative count is refused before the conversion to unsigned; in 64 bits the product
        // cannot overflow for an int32 count.
        if (count < 0 || FIREWORK_SAVE_HEADER + sizeof(FireworkLaunchSite) * uint64_t(count) != size)
            return FALSE;
    } else if (in && size < 4) {
        return FALSE;
    }

    // Bursts in flight belong to the map being replaced, so they go back to idle before the lists
    // are cleared.
    for (CFirework* f : m_Pool)
        if (f && f->m_iState != FIREWORK_IDLE) {
            RemoveActiveFirework(f);
            f->ResetFirework();
        }
    m_Active.clear();
    m_LaunchSites.clear();
    m_iNextSiteId = 0;
    m_iCurrentSiteId = 0;
    if (!known)
        return TRUE;
    m_iNextSiteId = Take32(in, 12);
    m_iCurrentSiteId = Take32(in, 16);
    // Sized first, so that the copy below has room for every record.
    m_LaunchSites.resize(size_t(count));
    if (count > 0)
        std::memcpy(m_LaunchSites.data(), in + FIREWORK_SAVE_HEADER, sizeof(FireworkLaunchSite) * size_t(count));
    return TRUE;
}

// ---- Map view hook --------------------------------------------------------------------

void RegisterFireworksDrawHook()
{
    // The manager is looked up at each call, so the hook can be registered before it exists and
    // does nothing while there is none.
    GetMapDrawHooks().drawFireworksIfDue = [](int rotation, int row) {
        if (g_FireworksManager)
            g_FireworksManager->DrawIfDue(rotation, row);
    };
}
