// The seven ambient object kinds: their constants (model, picture size and
// camera, speed, footprint, sound channel), the model picture each renders
// of itself, how each moves and sounds, and the route planner that turns a
// kind into a path over the map. The whale's own movement is in whale.h,
// the jet's airport operation in ambient_calendar.cpp.
#pragma once

#include "mapview/ambient_objects.h"

class CMeshEntry;
class CSkinnedMeshInstance;

// Constants of one kind (indexed by AmbientKind).
struct AmbientKindInfo {
    const char* model;        // base name of the model file
    const char* secondModel;  // the helicopter's rotor, else null
    float loadScale;
    bool skinned;
    int pictureSize;          // square render target, also the billboard side at zoom 1
    float cameraHeight;       // height offset of the picture camera
    float cameraDistance;     // eye distance of the picture camera
    float speed;
    int footprint;
    int overlay;              // 1: drawn by the overlay pass
    int soundChannel;
    bool clearWhite;          // picture cleared to transparent white
    bool ownLight;            // the object's light is copied into the renderer
    int routeLevel;           // level of planned path points (-1 none)
    float animationRate;      // seconds of animation per step (skinned kinds)
    float modelScale;         // scale of the picture's world matrix
};
extern const AmbientKindInfo g_AmbientKinds[AMBIENT_KIND_COUNT];

// The common body of every kind: the table's values, the model and its
// picture, the start with sound and the curve stepper with sound upkeep.
class CAmbientKindObject : public CAmbientObject {
public:
    CAmbientKindObject(CAmbientManager* manager, int kind);
    ~CAmbientKindObject() override;

    int Start(int id, const AmbientPath& path, int mode) override;
    int StepMoving(int n, int last) override;
    void Init() override;
    void Release() override;
    void SetHeading(float angle) override;
    int LoadModel() override;
    void ReleaseModel() override;

    const AmbientKindInfo& Info() const { return g_AmbientKinds[m_iKindNumber]; }
    // Renders the model with the world matrix into the picture.
    void RenderPicture(const D3DXMATRIX& world);

    int32_t m_iKindNumber;
    CMeshEntry* m_pMesh = nullptr;
    CMeshEntry* m_pSecondMesh = nullptr;
    CSkinnedMeshInstance* m_pSkinned = nullptr;
    int32_t m_iStepCount = 0;     // steps of the current update (skinned kinds)
    float m_fModelScale = 1.0f;

protected:
    // The curve stepper followed by the sound upkeep; 0 when it stopped.
    int StepCurveWithSound(int n, int last);
};

class CAmbientJet final : public CAmbientKindObject {
public:
    explicit CAmbientJet(CAmbientManager* manager) : CAmbientKindObject(manager, AMBIENT_JET) { CAmbientJet::Init(); }
    int IsJetKind() const override { return 1; }
    int StartAtAirport(int id, const AmbientAirport& entry) override;
    void SetViewRotation(int rotation) override;
    void RefreshHeading() override;
    void SetHeading(float angle) override;
    void Init() override;
    // The ground operations (nothing dispatches them in the running cycle).
    int Land(int n, int last);
    int TakeOffRun(int n, int last);
    int Park(int n, int last);
    int Taxi(int n, int last);
    // Whether the airspace boxes of the runway are free in the grid.
    int IsRunwayFree() const;

    int32_t m_iAirportState = 0;
    int16_t m_iAirportX = 0, m_iAirportY = 0;
    int32_t m_iAirportLayer = 0;
    int32_t m_iAirportId = 0;
    int32_t m_iDirection = 0;
    int32_t m_iSpare = 0;
    float m_fPictureScale = 1.0f;
    float m_fPitch = 0.0f;

protected:
    void WriteKindFields(BYTE* header) const override;
    void ReadKindFields(const BYTE* header) override;

private:
    void RenderPitched(float heading);
    // The climb-out from the runway's end toward the map edge; 0 when the
    // runway points leave the map.
    int PlanClimbOut();
    // Along the runway from a to b, speed, scale and pitch eased by the
    // progress; 1 at the end.
    int RollAlongRunway(int n, int fromPoint, int toPoint, float speedFrom, float speedTo, float scaleFrom,
                        float scaleTo);
    // Puts the jet at progress m_fT along its first path segment: ground
    // position, screen corners and cell.
    void MoveAlongFirstSegment();
    // The take-off run to the runway's end and the climb-out; with
    // `toListEnd` the jet is then drawn over the others.
    int RunAndLiftOff(int n, int last, bool toListEnd);
};

class CAmbientUfo final : public CAmbientKindObject {
public:
    explicit CAmbientUfo(CAmbientManager* manager) : CAmbientKindObject(manager, AMBIENT_UFO) {}
};

class CAmbientSanta final : public CAmbientKindObject {
public:
    explicit CAmbientSanta(CAmbientManager* manager);
    int Update(int steps) override;
    int Start(int id, const AmbientPath& path, int mode) override;
    int StepMoving(int n, int last) override;
    int HasNextSegment(int i) override;
    D3DCOLOR GetColour() const override;
    void Init() override;

    float m_fAlpha = 1.0f;
};

class CAmbientAirship final : public CAmbientKindObject {
public:
    explicit CAmbientAirship(CAmbientManager* manager) : CAmbientKindObject(manager, AMBIENT_AIRSHIP) {}
};

class CAmbientHelicopter final : public CAmbientKindObject {
public:
    explicit CAmbientHelicopter(CAmbientManager* manager);
    int StepMoving(int n, int last) override;
    void Init() override;

    float m_fRotorAngle = 0.0f;   // radians
};

class CAmbientSeagull final : public CAmbientKindObject {
public:
    explicit CAmbientSeagull(CAmbientManager* manager) : CAmbientKindObject(manager, AMBIENT_SEAGULL) {}
    int Update(int steps) override;
    int Start(int id, const AmbientPath& path, int mode) override;
    int StepMoving(int n, int last) override;
};

// One object of the kind with its model and picture (a kind whose model
// is missing has no picture); null when memory runs out or the kind is
// outside 0..6.
CAmbientObject* CreateAmbientObject(int kind, CAmbientManager* manager);

// A start point on map side `side` (0 top, 1 right, 2 bottom, 3 left) and
// an end point on the opposite side; levels are left to the caller.
void EdgePoints(int side, AmbientPathPoint* start, AmbientPathPoint* end);
// Clears the path and plans the kind's route (variant: the seagull's month,
// the visitor's choice, -1 none); 0 when no station qualifies.
int PlanAmbientRoute(AmbientPath& path, int kind, int variant);
