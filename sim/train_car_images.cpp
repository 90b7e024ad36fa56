// Train cars on the map: each car is drawn as three sprites (its middle and
// its two ends) linked into the depth-sorted draw lists of the cells it
// touches, so that every cell paints its part of the car at its own depth.
// The car's picture is rendered from its model only when what it shows
// (heading, pitch, lights, light colour) changed.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/engine.h"
#include "graphics/time_of_day.h"
#include "mapview/map_view.h"
#include "mapview/piece_draw.h"
#include "sim/edge_lines.h"
#include "sim/train_model_table.h"
#include "sim/train_sprites.h"
#include "sim/train_catalogue.h"
#include "sim/train_manager.h"

CIsoDrawNode g_TrainDrawNodes[TRAIN_DRAW_NODE_COUNT];

namespace {

constexpr double kRadToDeg = 57.29579;
// Sprite trims of the end sprites: a positive screen distance d trims
// 42 - d (48 - d for the rear sprite across x).
constexpr int kEndTrim = 42;
constexpr int kRearXTrim = 48;

int ViewRotation()
{
    if (g_MapView)
        return g_MapView->m_iRotation & 3;
    if (g_IsoView)
        return g_IsoView->GetRotation() & 3;
    return 0;
}

bool RenderSlotInRange(int renderSlot) { return renderSlot >= 0 && renderSlot < TRAIN_RENDER_SLOTS; }

// Page position of a cell at zoom 1, from the tables on the map and by the
// same formula off it.
void CellScreen(int rotation, int cx, int cy, double* sx, double* sy)
{
    if (cx >= 0 && cx < ISO_CELLS && cy >= 0 && cy < ISO_CELLS) {
        *sx = g_IsoScreenX[rotation][cy][cx];
        *sy = g_IsoScreenY[rotation][cy][cx];
    } else {
        *sx = CalcIsoScreenX(rotation, float(cx), float(cy));
        *sy = CalcIsoScreenY(rotation, float(cx), float(cy));
    }
}

// A point in units: its cell's page position plus its offset in the cell.
void PointScreen(int rotation, int cx, int cy, int x, int y, double* sx, double* sy)
{
    double dx, dy;
    CellScreen(rotation, cx, cy, sx, sy);
    ProjectCarOffsetInRotation(rotation, x, y, &dx, &dy);
    *sx += dx;
    *sy += dy;
}

// The cars of the map-edge train that holds a render slot, as its line
// records them (16 while no line holds the slot).
int EdgeLineCars(int renderSlot) { return FindInKeyTable2x2x2(g_EdgeLines, renderSlot); }

// A car between the first and the last of a map-edge train: those share one
// picture. Told by the car's place, not its image number, which the last car
// of a two-position type shares.
bool IsEdgeMiddleCar(int renderSlot, int car)
{
    return renderSlot >= TRAIN_SLOTS && car >= 1 && car <= EdgeLineCars(renderSlot) - 2;
}

// The picture a car shows: its own for an operated train; for a map-edge
// train the type's first car, one shared middle car, and its last car.
int ImageNumber(int renderSlot, int car)
{
    if (renderSlot < TRAIN_SLOTS || car == 0)
        return car;
    const int n = EdgeLineCars(renderSlot);
    if (car < n - 1)
        return 1;
    const TrainTypeRecord* type = FindTrainTypeRecord(EdgeTrainTypeId(renderSlot));
    return type ? std::clamp(type->m_iMaxCars - 1, 0, TRAIN_SLOT_CARS - 1) : 0;
}

float FloatOf(int32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

int32_t BitsOf(float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

struct CarSprite {
    double x, y;  // sprite centre
    int cellX, cellY, level;
    int viewHeading;
};

// Files the car's middle sprite in its cell and the two end sprites in the
// cells of the end points, each end trimmed to the part of the car beyond
// the middle.
void LinkCarSprites(CIsoDrawNode* nodes, int renderSlot, int car, const CarSprite& sprite, const int endCell[2][3],
                    const double endTrimDistance[2])
{
    const int h = sprite.viewHeading;
    const int turned = std::abs(h - 7) % 64;
    const bool trimX = (turned >= 8 && turned <= 24) || (turned >= 40 && turned <= 56);
    for (int k = TRAIN_NODE_MIDDLE; k <= TRAIN_NODE_REAR; ++k) {
        CIsoDrawNode& node = nodes[k];
        SetSpriteNodePosition(&node, float(sprite.x), float(sprite.y));
        node.m_iRenderSlot = renderSlot;
        node.m_iCar = car;
        int trim = 0;
        if (k == TRAIN_NODE_MIDDLE) {
            node.m_iCellX = sprite.cellX;
            node.m_iCellY = sprite.cellY;
            node.m_iLevel = sprite.level;
        } else {
            const int e = k - TRAIN_NODE_FRONT;
            node.m_iCellX = endCell[e][0];
            node.m_iCellY = endCell[e][1];
            node.m_iLevel = endCell[e][2];
            trim = static_cast<int>(endTrimDistance[e * 2 + (trimX ? 0 : 1)]);
            if (trim > 0)
                trim = (k == TRAIN_NODE_REAR && trimX ? kRearXTrim : kEndTrim) - trim;
        }
        if (trimX)
            BuildTrainSpriteQuad(&node, trim, 0);
        else
            BuildTrainSpriteQuad(&node, 0, trim);
        if (g_IsoView)
            g_IsoView->InsertNode(node.m_iLevel, &node, node.m_iCellX, node.m_iCellY);
    }
}

// A car's end and middle points in units (x, y, z); the middle point lies in
// cell (cellX, cellY, level).
struct CarPoints {
    int front[3], rear[3], mid[3];
    int cellX, cellY, level;
    int viewHeading;
};

// Where a car shows on the page: its sprite, the heading and pitch its
// picture is rendered with, and the cells and screen distances of its ends.
struct CarPlacement {
    CarSprite sprite;
    float screenHeading, pitch;
    int endCell[2][3];
    double distance[4];
};

CarPlacement ProjectCar(int rotation, const CarPoints& p)
{
    constexpr int U = TRAIN_UNITS_PER_CELL;
    double frontX, frontY, rearX, rearY, midX, midY;
    PointScreen(rotation, p.front[0] / U, p.front[1] / U, p.front[0], p.front[1], &frontX, &frontY);
    PointScreen(rotation, p.rear[0] / U, p.rear[1] / U, p.rear[0], p.rear[1], &rearX, &rearY);
    PointScreen(rotation, p.cellX, p.cellY, p.mid[0], p.mid[1], &midX, &midY);

    CarPlacement out;
    out.screenHeading = float(GetTrainHeadingDegrees(frontX, frontY, rearX, rearY));
    out.pitch = float(-(std::atan2(32.0, double(p.front[2] - p.rear[2])) * kRadToDeg + 270.0));
    out.sprite.x = midX;
    out.sprite.y = midY - GetIsoLevelHeight(p.level) - 11 - (p.mid[2] % U);
    out.sprite.cellX = p.cellX;
    out.sprite.cellY = p.cellY;
    out.sprite.level = p.level;
    out.sprite.viewHeading = p.viewHeading;
    for (int k = 0; k < 3; ++k) {
        out.endCell[0][k] = p.front[k] / U;
        out.endCell[1][k] = p.rear[k] / U;
    }
    out.distance[0] = frontX - midX;
    out.distance[1] = frontY - midY;
    out.distance[2] = rearX - midX;
    out.distance[3] = rearY - midY;
    return out;
}

}  // namespace

CIsoDrawNode* GetTrainCarNodes(int renderSlot, int car)
{
    if (renderSlot >= 0 && renderSlot < TRAIN_SLOTS && car >= 0 && car < TRAIN_SLOT_CARS)
        return &g_TrainDrawNodes[(renderSlot * TRAIN_SLOT_CARS + car) * TRAIN_NODES_PER_CAR];
    if (renderSlot >= TRAIN_SLOTS && renderSlot < TRAIN_RENDER_SLOTS && car >= 0 && car < TRAIN_RENDER_CARS)
        return &g_TrainDrawNodes[((renderSlot - TRAIN_SLOTS) * TRAIN_RENDER_CARS + car) * TRAIN_NODES_PER_CAR +
                                 TRAIN_EDGE_NODE_BASE];
    return nullptr;
}

void ProjectCarOffsetInRotation(int rotation, int x, int y, double* dx, double* dy)
{
    static constexpr int kCos[4] = {1, 0, -1, 0};
    static constexpr int kSin[4] = {0, 1, 0, -1};
    const int r = rotation & 3;
    const int u = x % TRAIN_UNITS_PER_CELL;
    const int v = 31 - y % TRAIN_UNITS_PER_CELL;
    double a = double(u * kCos[r] - v * kSin[r]);
    double b = double(u * kSin[r] + v * kCos[r]);
    if (r == 1 || r == 2)
        a += 32.0;
    if (r == 2 || r == 3)
        b += 32.0;
    *dx = (0.8164970278739929 * a + 0.5773500204086304 * b) * 1.4348779916763306;
    *dy = std::fabs((0.8164970278739929 * b - 0.5773500204086304 * a) * 1.014602190830523 - 26.509418487548828);
}

void ProjectCarOffset(int x, int y, double* dx, double* dy) { ProjectCarOffsetInRotation(ViewRotation(), x, y, dx, dy); }

int GetTrainHeadingDegrees(double x0, double y0, double x1, double y1)
{
    const int t = static_cast<int>(std::atan2(x1 - x0, y0 - y1) * kRadToDeg);
    return t > 0 ? (360 - t) % 360 : (-t) % 360;
}

void CTrainManager::PlaceCar(TrainCarScreen* screen, int renderSlot, int car, int cellX, int cellY, int level,
                             int heading)
{
    if (renderSlot < 0 || renderSlot >= TRAIN_SLOTS || car < 0 || car >= TRAIN_SLOT_CARS)
        return;
    const TrainCar& c = m_Cars[renderSlot][car];
    const int r = ViewRotation();
    const CarPoints points = {{c.frontX, c.frontY, c.frontZ}, {c.rearX, c.rearY, c.rearZ}, {c.midX, c.midY, c.midZ},
                              cellX, cellY, level, ((heading + 16 * r) % 64 + 64) % 64};
    const CarPlacement p = ProjectCar(r, points);
    if (screen && screen->x && screen->y) {
        screen->x[renderSlot * TRAIN_SLOT_CARS + car] = static_cast<int32_t>(p.sprite.x);
        screen->y[renderSlot * TRAIN_SLOT_CARS + car] = static_cast<int32_t>(p.sprite.y);
    }

    SetCarImageRecord(renderSlot, GetSlotType(renderSlot), GetCarCount(renderSlot), car, p.sprite.viewHeading, p.screenHeading,
                      p.pitch, m_iLightState != 0);
    LinkCarSprites(GetTrainCarNodes(renderSlot, car), renderSlot, car, p.sprite, p.endCell, p.distance);
}

void CTrainManager::PlaceEdgeCar(TrainCarScreen*, int renderSlot, int car, int x, int y, int height, int orientation)
{
    if (renderSlot < TRAIN_SLOTS || renderSlot >= TRAIN_RENDER_SLOTS || car < 0 || car >= TRAIN_RENDER_CARS)
        return;
    constexpr int U = TRAIN_UNITS_PER_CELL;
    const int cellX = x / U, cellY = y / U, level = height / U;
    if (cellX < 0 || cellX >= ISO_CELLS || cellY < 0 || cellY >= ISO_CELLS)
        return;
    const int r = ViewRotation();
    // The ends lie half a cell before and behind the position along the line.
    int fx = x, fy = y, rx = x, ry = y;
    if (orientation != 0) {
        fx = x + 16;
        rx = x - 16;
    } else {
        fy = y - 16;
        ry = y + 16;
    }
    const CarPoints points = {{fx, fy, height}, {rx, ry, height}, {x, y, height},
                              cellX, cellY, level, ((16 * (orientation + r)) % 64 + 64) % 64};
    const CarPlacement p = ProjectCar(r, points);
    SetCarImageRecord(renderSlot, EdgeTrainTypeId(renderSlot), EdgeTrainCars(renderSlot), car, p.sprite.viewHeading,
                      p.screenHeading, p.pitch, m_iLightState != 0);
    LinkCarSprites(GetTrainCarNodes(renderSlot, car), renderSlot, car, p.sprite, p.endCell, p.distance);
}

void CTrainManager::RemoveCarNodes(int renderSlot, int car)
{
    CIsoDrawNode* nodes = GetTrainCarNodes(renderSlot, car);
    if (!nodes)
        return;
    for (int k = 0; k < TRAIN_NODES_PER_CAR; ++k)
        RemoveSpriteNode(&nodes[k]);
}

void CTrainManager::ReplaceCar(int slot, int car)
{
    if (slot < 0 || slot >= TRAIN_SLOTS || car < 0 || car >= TRAIN_SLOT_CARS)
        return;
    RemoveCarNodes(slot, car);
    const TrainCar& c = m_Cars[slot][car];
    PlaceCar(m_pCarScreen, slot, car, c.cellX, c.cellY, c.level, c.heading);
}

void CTrainManager::ReplaceEnteringCars(int slot)
{
    if (slot < 0 || slot >= TRAIN_SLOTS)
        return;
    const int cars = GetTableCarCount(slot);
    const int away = m_byAwayState[slot];
    if (m_byLeadCar[slot] == 0) {
        const int k = away - 3;
        if (k < 0 || k > cars)
            return;
        for (int c = 0; c <= k && c < cars; ++c)
            ReplaceCar(slot, c);
    } else {
        const int k = cars - away + 2;
        if (k < 0 || k > cars)
            return;
        for (int c = cars - 1; c >= k; --c)
            ReplaceCar(slot, c);
    }
}

void CTrainManager::RelinkCarDrawNodes()
{
    // The same cars as the step places: those still on the map; a car that
    // has left keeps its last position on the border and stays unlinked.
    // Once all cars are out, the ones that have come back so far.
    for (int s = 0; s < TRAIN_SLOTS; ++s) {
        if (!IsSlotValid(s) || !m_byInService[s])
            continue;
        const int cars = GetTableCarCount(s);
        bool allOut = cars > 0;
        for (int c = 0; c < cars; ++c) {
            if (m_byCarOut[s][c])
                continue;
            allOut = false;
            ReplaceCar(s, c);
        }
        if (allOut)
            ReplaceEnteringCars(s);
    }
}

void CTrainManager::SetCarImageRecord(int renderSlot, int typeByte, int cars, int car, int viewHeading,
                                      float screenHeading, float pitch, int lightsOn)
{
    if (!RenderSlotInRange(renderSlot) || car < 0 || car >= TRAIN_RENDER_CARS)
        return;
    CarImageRecord record;
    record.renderSlot = renderSlot;
    record.typeByte = typeByte;
    record.cars = cars;
    record.car = car;
    record.viewHeading = viewHeading;
    record.screenHeading = BitsOf(screenHeading);
    record.pitch = BitsOf(pitch);
    record.lightsOn = lightsOn ? 1 : 0;
    record.lightColour = g_pTimeOfDayColour ? int32_t(g_pTimeOfDayColour->m_colColour) : int32_t(0xFFFFFFFFu);
    record.valid = 1;
    CarImageRecord& stored = m_RenderCars[renderSlot][car];
    if (std::memcmp(&stored, &record, sizeof record) != 0) {
        stored = record;
        m_byImageState[renderSlot][car] = 1;
    }
}

BOOL CTrainManager::UpdateCarImage(int renderSlot, int car)
{
    CIsoDrawNode* nodes = GetTrainCarNodes(renderSlot, car);
    if (!nodes)
        return FALSE;
    const bool sharing = g_TrainModelTable && g_TrainModelTable->m_bSharing;
    const uint8_t state = m_byImageState[renderSlot][car];
    const int image = ImageNumber(renderSlot, car);
    if (!sharing && state == 0)
        return FALSE;
    if (!sharing && state == 2) {
        for (int k = 0; k < TRAIN_NODES_PER_CAR; ++k)
            nodes[k].m_pImage = m_pCarImage[renderSlot][image];
        return FALSE;
    }
    const CarImageRecord& record = m_RenderCars[renderSlot][car];
    IDirect3DTexture9* picture =
        RenderTrainCar(renderSlot, image, FloatOf(record.screenHeading), FloatOf(record.pitch), record.lightsOn);
    for (int k = 0; k < TRAIN_NODES_PER_CAR; ++k)
        nodes[k].m_pImage = picture;
    m_pCarImage[renderSlot][image] = picture;
    if (IsEdgeMiddleCar(renderSlot, car)) {
        // The middle cars of a map-edge train share one picture.
        const int n = std::min(EdgeLineCars(renderSlot), TRAIN_RENDER_CARS);
        for (int c = 1; c < n - 1; ++c)
            m_byImageState[renderSlot][c] = 2;
    } else {
        m_byImageState[renderSlot][car] = 2;
    }
    return TRUE;
}

namespace {

BOOL UpdateManagerCarImage(int renderSlot, int car)
{
    return g_TrainManager ? g_TrainManager->UpdateCarImage(renderSlot, car) : FALSE;
}

}  // namespace

void RegisterTrainCarImages(bool on)
{
    PieceDrawServices& services = GetPieceDrawServices();
    services.updateCarImage = on ? &UpdateManagerCarImage : nullptr;
    services.drawCarNode = on ? &DrawNodePolygon : nullptr;
}

void CTrainManager::ResetDrawNodes()
{
    for (CIsoDrawNode& node : g_TrainDrawNodes)
        ClearSpriteNode(&node);
}

BOOL CTrainManager::IsCarMirrored(int slot, int car) const
{
    if (slot >= 0 && slot < TRAIN_SLOTS)
        return GetFormationMirror(FindTrainTypeRecord(GetSlotTypeId(slot)), GetCarCount(slot), car) == 1;
    if (slot >= TRAIN_SLOTS && slot < TRAIN_RENDER_SLOTS) {
        // A map-edge train shows the type's longest formation.
        const TrainTypeRecord* type = FindTrainTypeRecord(EdgeTrainTypeId(slot));
        return GetFormationMirror(type, type ? type->m_iMaxCars : 0, car) == 1;
    }
    return FALSE;
}

void RegisterTrainRotationRelink()
{
    CMapView::s_pfnRotationChanged = [](int) {
        if (g_TrainManager)
            g_TrainManager->RelinkCarDrawNodes();
    };
}
