// The ambient kinds: construction with model and picture, the model
// picture, the starts and move steps of each kind, and route planning.
#include "mapview/ambient_kinds.h"

#include <new>

#include "core/engine.h"
#include "graphics/mesh_cache.h"
#include "graphics/model_texture_renderer.h"
#include "graphics/render_target.h"
#include "graphics/skinned_mesh.h"
#include "mapview/whale.h"
#include "platform/rand.h"

// model, second model, load scale, skinned, picture, camera height and
// distance, speed, footprint, overlay, sound channel, white clear colour,
// own light, route level, animation rate, picture scale.
const AmbientKindInfo g_AmbientKinds[AMBIENT_KIND_COUNT] = {
    {"Model\\jet\\jet", nullptr, 5.0f, false, 512, 0.0f, 200.0f, 6.0f, 2, 1, 4, true, true, 15, 0.0f, 1.0f},
    {"Model\\ufo\\ufo", nullptr, 6.4f, false, 128, -14.0f, 60.0f, 6.0f, 0, 1, 8, true, true, 14, 0.0f, 1.0f},
    {"Model\\santa\\santa", nullptr, 1.0f, true, 256, 0.0f, 160.0f, 1.0f, 1, 1, 9, false, true, 13, 0.05f, 24.0f},
    {"Model\\airship\\airship", nullptr, 3.2f, false, 256, 48.0f, 100.0f, 1.0f, 1, 1, 5, false, true, 11, 0.0f,
     1.0f},
    {"Model\\heri\\heri", "Model\\heri\\heri_b", 12.0f, false, 128, 30.0f, 60.0f, 3.0f, 0, 1, 6, true, true, 10,
     0.0f, 1.0f},
    {"Model\\kamome\\kamome", nullptr, 1.0f, true, 256, 0.0f, 100.0f, 2.0f, 1, 1, 7, true, false, 12, 0.01f, 3.0f},
    {"Model\\whale\\whale", nullptr, 3.0f, true, 256, 0.0f, 40.0f, 0.25f, 0, 0, 2, false, false, -1, 0.025f, 1.0f},
};

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kRotorStep = 0.06981317f;  // 4 degrees a move step
constexpr D3DCOLOR kClearWhite = 0x00FFFFFFu;

}  // namespace

// ---- The common body ----

CAmbientKindObject::CAmbientKindObject(CAmbientManager* manager, int kind)
    : CAmbientObject(manager), m_iKindNumber(kind)
{
    // Init runs here and again from the constructors of kinds with their own Init, by then with
    // the model loaded. It may therefore reset plain values but must leave the model pointers and
    // the picture alone.
    CAmbientKindObject::Init();
    // A failed load or render target leaves a constructed object without a picture. SetHeading and
    // RenderPicture test for that and do nothing.
    if (!LoadModel())
        return;
    const AmbientKindInfo& info = Info();
    if (!CreateRenderTarget(info.pictureSize, info.pictureSize))
        return;
    ModelCameraRecord& camera = m_pRenderer->m_Camera;
    camera = ModelCameraRecord{};
    camera.fPitch = -52.0f;
    camera.fHeight = info.cameraHeight;
    camera.fEyeDistance = info.cameraDistance;
    m_pRenderer->SetCamera();
    if (info.clearWhite)
        m_pRenderer->m_ClearColor = kClearWhite;
    if (info.ownLight)
        m_pRenderer->m_Light = m_Light;
}

// Release is called here because virtual calls made while this destructor runs still reach this
// class's ReleaseModel. From the base destructor they would not.
CAmbientKindObject::~CAmbientKindObject() { CAmbientKindObject::Release(); }

void CAmbientKindObject::Init()
{
    // The base values are set first, so the table's values replace them.
    CAmbientObject::Init();
    const AmbientKindInfo& info = Info();
    m_iKind = m_iKindNumber;
    m_fSpeed = info.speed;
    m_iFootprint = info.footprint;
    m_bOverlay = info.overlay;
    m_iStepCount = 0;
    m_fModelScale = info.modelScale;
}

void CAmbientKindObject::Release()
{
    CAmbientObject::Release();
}

// Returns 1 only when the whole model is loaded. A partial load is undone through ReleaseModel, so
// callers never see a helicopter body without its rotor.
int CAmbientKindObject::LoadModel()
{
    const AmbientKindInfo& info = Info();
    if (!m_pDevice)
        return 0;
    if (info.skinned) {
        // The skinned instance belongs to this object and is deleted in ReleaseModel. Plain meshes
        // come from g_pMeshCache and are handed back to it instead.
        m_pSkinned = new (std::nothrow) CSkinnedMeshInstance(m_pDevice);
        if (!m_pSkinned || FAILED(m_pSkinned->Load(info.model, info.loadScale))) {
            ReleaseModel();
            return 0;
        }
        return 1;
    }
    m_pMesh = FindOrLoadMesh(g_pMeshCache, info.model, info.loadScale);
    if (info.secondModel && m_pMesh)
        m_pSecondMesh = FindOrLoadMesh(g_pMeshCache, info.secondModel, info.loadScale);
    if (!m_pMesh || (info.secondModel && !m_pSecondMesh)) {
        ReleaseModel();
        return 0;
    }
    return 1;
}

// Copes with a partly loaded model and with repeated calls, because each pointer is tested before
// use and nulled afterwards.
void CAmbientKindObject::ReleaseModel()
{
    if (m_pSkinned) {
        m_pSkinned->Release();
        delete m_pSkinned;
        m_pSkinned = nullptr;
    }
    if (m_pMesh)
        ReleaseMesh(g_pMeshCache, m_pMesh);
    if (m_pSecondMesh)
        ReleaseMesh(g_pMeshCache, m_pSecondMesh);
    m_pMesh = m_pSecondMesh = nullptr;
}

// Turns the model by the heading in radians plus half a turn, then redraws the picture at once.
// Without a renderer or surface even m_matWorld keeps its old value.
void CAmbientKindObject::SetHeading(float angle)
{
    if (!m_pRenderer || !m_pSurface)
        return;
    D3DXMATRIX world;
    D3DXMatrixRotationY(&world, angle + kPi);
    // Only the 3x3 part is scaled; the translation row and the w column stay as they are. Santa's
    // scale, for example, is 24.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            world.m[row][col] *= m_fModelScale;
    m_matWorld = world;
    RenderPicture(world);
}

void CAmbientKindObject::RenderPicture(const D3DXMATRIX& world)
{
    if (!m_pRenderer || !m_pSurface || !m_pDevice)
        return;
    CRenderTarget target;
    // The surface is only lent to the local target. It is taken back at the end, so the target
    // does not go out of scope still holding it.
    target.m_pSurface = m_pSurface;
    m_pRenderer->Begin(&target);
    if (m_pSkinned) {
        // The product is the animation time covered by the current update: 3 steps of Santa at
        // 0.05 make 0.15, and an update of 0 steps gives 0.
        m_pRenderer->DrawSkinned(m_pSkinned, &world, double(m_iStepCount) * double(Info().animationRate));
    } else if (m_pMesh) {
        m_pDevice->SetLight(0, &m_pRenderer->m_Light);
        m_pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
        m_pDevice->LightEnable(0, TRUE);
        m_pRenderer->DrawMesh(m_pMesh, &world);
        if (m_pSecondMesh) {
            D3DXMATRIX rotor;
            // The cast relies on the table: the helicopter is the one kind with a second model, so
            // m_pSecondMesh is set for no other class. Giving another kind a second model would
            // make this read a member that is not there.
            D3DXMatrixRotationY(&rotor, static_cast<const CAmbientHelicopter*>(this)->m_fRotorAngle);
            m_pRenderer->DrawMesh(m_pSecondMesh, &rotor);
        }
        // Lighting is switched off rather than put back to what it was before the call.
        m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_pDevice->LightEnable(0, FALSE);
    }
    m_pRenderer->End();
    target.m_pSurface = nullptr;
}

int CAmbientKindObject::Start(int id, const AmbientPath& path, int mode)
{
    if (!CAmbientObject::Start(id, path, mode))
        return 0;
    // The sound starts only once the base class has accepted the path, so a refused start stays
    // silent.
    StartObjectSound(Info().soundChannel);
    return 1;
}

// Moves first and looks after the sound second. When UpdateObjectSound returns 0 the channel is
// started again, and a stopped curve returns before the sound is touched.
int CAmbientKindObject::StepCurveWithSound(int n, int last)
{
    if (!StepCurve(n, last))
        return 0;
    if (!UpdateObjectSound())
        StartObjectSound(Info().soundChannel);
    return 1;
}

int CAmbientKindObject::StepMoving(int n, int last) { return StepCurveWithSound(n, last); }

// ---- Santa Claus ----

CAmbientSanta::CAmbientSanta(CAmbientManager* manager) : CAmbientKindObject(manager, AMBIENT_SANTA)
{
    // While the base constructor ran, this class's Init could not be reached, so it is run here.
    CAmbientSanta::Init();
}

void CAmbientSanta::Init()
{
    CAmbientKindObject::Init();
    m_fAlpha = 1.0f;
}

int CAmbientSanta::Update(int steps)
{
    // Stored before the base update because RenderPicture turns the count into animation time.
    m_iStepCount = steps;
    return CAmbientObject::Update(steps);
}

int CAmbientSanta::Start(int id, const AmbientPath& path, int mode)
{
    m_fAlpha = 1.0f;
    m_iStepCount = 0;
    return CAmbientKindObject::Start(id, path, mode);
}

int CAmbientSanta::StepMoving(int n, int last)
{
    m_fAlpha = 1.0f;
    // A planned route has at least six points, two stations between doubled ends, and takes the
    // spline. A path of three points or fewer falls back to the curve.
    const int moved = m_Waypoints.size() > 3 ? StepSpline(n, last) : StepCurve(n, last);
    if (!moved)
        return 0;
    if (!UpdateObjectSound())
        StartObjectSound(Info().soundChannel);
    // Leaves a star at the current position after each successful move. AddEffect drops it when
    // the list is full.
    if (m_pManager)
        m_pManager->AddEffect(m_Screen);
    return 1;
}

// The last two points are the doubled end of the route, so the final segment starts before them:
// with six points, i = 3 still passes and i = 4 does not. The cast to int keeps a path shorter
// than two points from wrapping round.
int CAmbientSanta::HasNextSegment(int i) { return i < int(m_Waypoints.size()) - 2 ? 1 : 0; }

D3DCOLOR CAmbientSanta::GetColour() const
{
    const int alpha = int(m_fAlpha * 255.0f);
    // D3DCOLOR_ARGB keeps just the low byte of each part, so without the clamp an alpha of 256
    // would come out as 0.
    return D3DCOLOR_ARGB(alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha), 255, 255, 255);
}

// ---- Helicopter ----

CAmbientHelicopter::CAmbientHelicopter(CAmbientManager* manager) : CAmbientKindObject(manager, AMBIENT_HELICOPTER)
{
    CAmbientHelicopter::Init();
}

void CAmbientHelicopter::Init()
{
    CAmbientKindObject::Init();
    m_fRotorAngle = 0.0f;
}

int CAmbientHelicopter::StepMoving(int n, int last)
{
    if (!StepCurveWithSound(n, last))
        return 0;
    // One fixed step per successful call, whatever n is; 90 calls make a full turn.
    m_fRotorAngle += kRotorStep;
    return 1;
}

// ---- Seagull ----

int CAmbientSeagull::Update(int steps)
{
    m_iStepCount = steps;
    return CAmbientObject::Update(steps);
}

// Goes past the common Start to the base one, so the gull begins without a sound. Its cries come
// from StepMoving.
int CAmbientSeagull::Start(int id, const AmbientPath& path, int mode) { return CAmbientObject::Start(id, path, mode); }

int CAmbientSeagull::StepMoving(int n, int last)
{
    if (!StepCurve(n, last))
        return 0;
    if (last) {
        // The roll covers 0 to 1000 and four values, 997 to 1000, pass, which is about 0.4
        // percent. It is drawn only when last is set, and a cry still playing is not restarted.
        const int r = Rand() % 1001;
        if (r >= 997 && !IsObjectSoundPlaying())
            StartObjectSound(Info().soundChannel);
    }
    return 1;
}

// ---- Construction and routes ----

CAmbientObject* CreateAmbientObject(int kind, CAmbientManager* manager)
{
    switch (kind) {
    case AMBIENT_JET:
        return new (std::nothrow) CAmbientJet(manager);
    case AMBIENT_UFO:
        return new (std::nothrow) CAmbientUfo(manager);
    case AMBIENT_SANTA:
        return new (std::nothrow) CAmbientSanta(manager);
    case AMBIENT_AIRSHIP:
        return new (std::nothrow) CAmbientAirship(manager);
    case AMBIENT_HELICOPTER:
        return new (std::nothrow) CAmbientHelicopter(manager);
    case AMBIENT_SEAGULL:
        return new (std::nothrow) CAmbientSeagull(manager);
    case AMBIENT_WHALE:
        return new (std::nothrow) CAmbientWhale(manager);
    default:
        return nullptr;
    }
}

void EdgePoints(int side, AmbientPathPoint* start, AmbientPathPoint* end)
{
    auto point = [](int s) {
        AmbientPathPoint p{0, 0, 0};
        // The mask lets the caller ask for side + 2 as the opposite side: 3 + 2 = 5 becomes 1, so
        // a route from the left ends on the right.
        switch (s & 3) {
        case 0:
            p.x = int16_t(Rand() % 256);
            p.y = 0;
            break;
        case 1:
            p.x = 255;
            p.y = int16_t(Rand() % 256);
            break;
        case 2:
            p.x = int16_t(Rand() % 256);
            p.y = 255;
            break;
        default:
            p.x = 0;
            p.y = int16_t(Rand() % 256);
            break;
        }
        return p;
    };
    *start = point(side);
    *end = point(side + 2);
}

int PlanAmbientRoute(AmbientPath& path, int kind, int variant)
{
    // Cleared before any check, so a refused plan leaves an empty path and not the previous route.
    path.clear();
    const AmbientServices& services = GetAmbientServices();
    AmbientPathPoint stations[32];
    auto withLevel = [](AmbientPathPoint p, int level) {
        p.level = int16_t(level);
        return p;
    };
    // Start, start, every station, end, end.
    auto stationTour = [&](int count, int level) {
        AmbientPathPoint start, end;
        EdgePoints(Rand() % 4, &start, &end);
        path.push_back(withLevel(start, level));
        path.push_back(withLevel(start, level));
        for (int i = 0; i < count; ++i)
            path.push_back(withLevel(stations[i], level));
        path.push_back(withLevel(end, level));
        path.push_back(withLevel(end, level));
    };
    // The range test protects the table lookup; an unknown kind gets level 0 here and is refused
    // by the switch.
    const int level = kind >= 0 && kind < AMBIENT_KIND_COUNT ? g_AmbientKinds[kind].routeLevel : 0;
    switch (kind) {
    case AMBIENT_SEAGULL: {
        // Each x falls in 64 to 192, away from the side edges. Variant 4 flies from y 255 to 0,
        // every other variant from 0 to 255.
        const int16_t startX = int16_t(Rand() % 129 + 64);
        const int16_t endX = int16_t(Rand() % 129 + 64);
        const int16_t middleX = int16_t(Rand() % 129 + 64);
        const bool north = variant == 4;
        path.push_back({startX, int16_t(north ? 255 : 0), int16_t(level)});
        path.push_back({middleX, 128, int16_t(level)});
        path.push_back({endX, int16_t(north ? 0 : 255), int16_t(level)});
        return 1;
    }
    case AMBIENT_SANTA: {
        const int count = services.rankStations ? services.rankStations(16, stations) : 0;
        if (count < 2)
            return 0;
        // The count is capped at the 16 stations asked for, so the tour never reads entries beyond
        // that request.
        stationTour(count > 16 ? 16 : count, level);
        return 1;
    }
    case AMBIENT_WHALE:
        // Success with an empty path: the whale takes no waypoints from this planner.
        return 1;
    case AMBIENT_UFO: {
        const int count = services.rankStations ? services.rankStations(32, stations) : 0;
        // The full tour needs at least nine stations and a roll of 998 to 1000, three chances in
        // 1001. Otherwise the route is planned like the jet's.
        if (count > 8 && Rand() % 1001 >= 998) {
            stationTour(count > 32 ? 32 : count, level);
            return 1;
        }
        [[fallthrough]];
    }
    case AMBIENT_JET:
    case AMBIENT_AIRSHIP:
    case AMBIENT_HELICOPTER: {
        int x = 0, y = 0, z = 0;
        // The second lookup is made only when the first one fails; the plan is refused when both
        // do.
        if (!services.findTopStation ||
            (!services.findTopStation(&x, &y, &z) && !services.findTopStation(&x, &y, &z)))
            return 0;
        AmbientPathPoint start, end;
        EdgePoints(Rand() % 4, &start, &end);
        path.push_back(withLevel(start, level));
        // The level comes from the table, so the z found with the station is not used.
        path.push_back({int16_t(x), int16_t(y), int16_t(level)});
        path.push_back(withLevel(end, level));
        return 1;
    }
    default:
        return 0;
    }
}
