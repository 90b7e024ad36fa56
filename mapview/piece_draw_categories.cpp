// The category drawers of the cell-content pass: high-rise buildings as
// stacks of storeys with their roof lights or construction cranes, airport
// parts, material piles on their yard, tunnel portals and station parts.
#include <algorithm>

#include "core/engine.h"
#include "core/options.h"
#include "mapview/iso_view.h"
#include "mapview/piece_draw.h"
#include "mapview/piece_draw_internal.h"
#include "world/cell_map.h"
#include "world/env_layer.h"
#include "world/piece_type_table.h"
#include "world/station_table.h"

namespace {

constexpr int kOptionTimeOfDay = 1;
constexpr int kLevelPixels = 33;
constexpr int kPileLayerPixels = 10;

// ---- High-rise buildings ----

// Storey sprites: subtype g + 5 x design group.
constexpr int kStoreyBottomBuilding = 12;
constexpr int kStoreyBottom = 13;
constexpr int kStoreyTopBuilding = 14;
constexpr int kStoreyMiddle = 15;
constexpr int kStoreyTop = 16;

// Roof lights and construction cranes of one design: point offsets (X, Y)
// from the cell's screen point, in unzoomed pixels, drawn at
// (x - zoom X, y - zoom (H + Y)) with H the built height.
struct HighRisePoints {
    int lightCount;              // n
    int rowFirst;                // first of the three row points
    int rowSpacing;              // u
    int16_t lights[7][2];
    int craneCount;              // 2 (code 19) or 4 (code 20)
    int16_t cranes[4][2];
};

// [code 19, 20][design group][parity of rotation + orientation]. The lights
// sit on the roof's corners and along its edges, the cranes on the roof's
// far corners; the odd parity mirrors the even one.
constexpr HighRisePoints kHighRisePoints[2][4][2] = {
    {
        {{4, 0, 74, {{47, -45}, {-28, -83}, {-57, -58}, {19, -20}}, 2, {{-8, -17}, {55, 36}}},
         {4, 0, 74, {{-47, -45}, {28, -83}, {57, -58}, {-19, -20}}, 2, {{8, -17}, {-55, 36}}}},
        {{4, 0, 64, {{44, -40}, {-24, -78}, {-52, -55}, {16, -18}}, 2, {{-10, -14}, {50, 30}}},
         {4, 0, 64, {{-44, -40}, {24, -78}, {52, -55}, {-16, -18}}, 2, {{10, -14}, {-50, 30}}}},
        {{4, 0, 67, {{50, -48}, {-30, -86}, {-60, -60}, {20, -22}}, 2, {{-6, -20}, {58, 38}}},
         {4, 0, 67, {{-50, -48}, {30, -86}, {60, -60}, {-20, -22}}, 2, {{6, -20}, {-58, 38}}}},
        {{7, 4, 66, {{48, -46}, {-26, -84}, {-58, -60}, {18, -20}, {30, -38}, {4, -52}, {-22, -66}}, 2,
          {{-8, -18}, {54, 34}}},
         {7, 4, 66, {{-48, -46}, {26, -84}, {58, -60}, {-18, -20}, {-30, -38}, {-4, -52}, {22, -66}}, 2,
          {{8, -18}, {-54, 34}}}},
    },
    {
        {{4, 0, 102, {{66, -62}, {-40, -118}, {-80, -82}, {26, -28}}, 4, {{-12, -24}, {76, 50}, {-70, 6}, {30, -70}}},
         {4, 0, 102, {{-66, -62}, {40, -118}, {80, -82}, {-26, -28}}, 4, {{12, -24}, {-76, 50}, {70, 6}, {-30, -70}}}},
        {{7, 4, 65, {{64, -60}, {-38, -114}, {-78, -80}, {24, -26}, {42, -50}, {6, -70}, {-30, -92}}, 4,
          {{-10, -22}, {74, 48}, {-68, 4}, {28, -68}}},
         {7, 4, 65, {{-64, -60}, {38, -114}, {78, -80}, {-24, -26}, {-42, -50}, {-6, -70}, {30, -92}}, 4,
          {{10, -22}, {-74, 48}, {68, 4}, {-28, -68}}}},
        {{5, 1, 95, {{68, -64}, {-42, -120}, {-82, -84}, {28, -30}, {12, -96}}, 4,
          {{-14, -26}, {78, 52}, {-72, 8}, {32, -72}}},
         {5, 1, 95, {{-68, -64}, {42, -120}, {82, -84}, {-28, -30}, {-12, -96}}, 4,
          {{14, -26}, {-78, 52}, {72, 8}, {-32, -72}}}},
        {{4, 1, 78, {{62, -58}, {-36, -112}, {-76, -78}, {22, -24}}, 4, {{-8, -20}, {72, 46}, {-66, 2}, {26, -66}}},
         {4, 1, 78, {{-62, -58}, {36, -112}, {76, -78}, {-22, -24}}, 4, {{8, -20}, {-72, 46}, {66, 2}, {-26, -66}}}},
    },
};

// Rows of row points: 1 for the first two subtypes of a group, 2 for the
// third (and for every later subtype of group 3).
int HighRiseRows(int subtype)
{
    if (subtype >= 9)
        return subtype <= 10 ? 1 : 2;
    return subtype % 3 == 2 ? 2 : 1;
}

// ---- Material piles ----

struct PileCode {
    int code;
    int stageBase;   // stage = subtype - stageBase
    int fullLayer;   // subtype of a full lower layer
    int topBase;     // subtype of a top layer with one pile
};
constexpr PileCode kPileCodes[] = {
    {CELL_PORT, 1, 5, 2},
    {CELL_FACTORY, 3, 7, 4},
    {CELL_MATERIAL_YARD, 0, 4, 1},
};
// Stages with pile pictures: 1..11 as the rule gives them, and 12 as three
// full layers (the most a yard can show).
constexpr int kPileStageLast = 12;
constexpr int kPileLayersMax = 3;

// ---- Tunnel portal ----

constexpr int kTunnel = 121;
constexpr int kTunnelFront = 122;
constexpr int kStraightAlong = 37;
constexpr int kStraightAcross = 32;

}  // namespace

int HighRiseDesignGroup(int subtype) { return subtype <= 2 ? 0 : subtype <= 5 ? 1 : subtype <= 8 ? 2 : 3; }

int HighRiseStoreySubtype(int subtype, int storey, int built, int storeys)
{
    const bool complete = built > storeys;
    int g;
    if (storey == 0)
        g = complete ? kStoreyBottom : kStoreyBottomBuilding;
    else if (complete && storey == storeys - 1)
        g = kStoreyTop;
    else if (!complete && built == storeys && storey == storeys - 1)
        g = kStoreyTopBuilding;
    else if (!complete && built != storeys && storey >= built - 2)
        g = kStoreyTopBuilding;
    else
        g = kStoreyMiddle;
    return g + 5 * HighRiseDesignGroup(subtype);
}

int MaterialPileLayers(int code, int subtype, int layerSubtypes[3])
{
    for (const PileCode& p : kPileCodes) {
        if (p.code != code)
            continue;
        const int stage = subtype - p.stageBase;
        if (stage < 1 || stage > kPileStageLast)
            return 0;
        const int layers = std::min((stage - 1) / 4 + 1, kPileLayersMax);
        for (int n = 0; n < layers - 1; ++n)
            layerSubtypes[n] = p.fullLayer;
        layerSubtypes[layers - 1] = stage == kPileStageLast ? p.fullLayer : p.topBase + (stage - 1) % 4;
        return layers;
    }
    return 0;
}

void DrawHighRiseBuilding(const PieceContext& pc, int code, int subtype, const PieceLightRecord* light)
{
    const CPieceTypeTable* types = g_PieceTypeTable;
    if (!types)
        return;
    const int storeys = GetPieceHeightClass(types, code, subtype);
    // The built storeys: the environment layer's level nibble. A building
    // the layer counts as reached stands complete (the highest class
    // completes at its full height); without a layer nothing is being built.
    const bool complete = !g_EnvLayer || IsEnvLevelReached(g_EnvLayer, pc.ax, pc.ay, pc.level);
    int built = g_EnvLayer ? (g_EnvLayer->Level(pc.ax, pc.ay) & 15) : storeys + 1;
    if (complete)
        built = std::max(built, storeys + 1);
    const bool lit = complete && light && light->state != PIECE_LIGHT_OFF && g_OptionBlock[kOptionTimeOfDay].value != 0;
    for (int i = 0; i < built && i < storeys; ++i) {
        const int storey = HighRiseStoreySubtype(subtype, i, built, storeys);
        const int raise = int(float(kLevelPixels) * pc.zoom * float(i));
        DrawPieceSliceTinted(pc, code, storey, pc.variant, pc.s1, pc.s2, 0, pc.tint, 255, 0, raise);
        if (lit)
            DrawLitSlice(pc, code, storey, pc.variant, pc.s1, pc.s2, 0, light->intensity, raise);
    }
    if (pc.s1 != 0 || pc.s2 != 0)
        return;
    const HighRisePoints& points = kHighRisePoints[code == 20 ? 1 : 0][HighRiseDesignGroup(subtype)][pc.variant & 1];
    const int h = (built + 1) * kLevelPixels;
    const float x = float(pc.sx), y = float(pc.sy);
    auto at = [&](const int16_t p[2], int lower, float* px, float* py) {
        *px = x - float(int(pc.zoom * float(p[0])));
        *py = y - float(int(pc.zoom * float(h + p[1]))) + float(lower);
    };
    if (complete) {
        if (g_OptionBlock[kOptionTimeOfDay].value == 0)
            return;
        float px = 0, py = 0;
        for (int i = 0; i < points.lightCount; ++i) {
            at(points.lights[i], 0, &px, &py);
            DrawNightGlow(px, py, pc.zoom);
        }
        const int rows = HighRiseRows(subtype);
        for (int k = 1; k <= rows; ++k)
            for (int i = 0; i < 3; ++i) {
                at(points.lights[points.rowFirst + i], int(float(k * points.rowSpacing) * pc.zoom), &px, &py);
                DrawNightGlow(px, py, pc.zoom);
            }
        return;
    }
    for (int i = 0; i < points.craneCount; ++i) {
        float px = 0, py = 0;
        at(points.cranes[i], 0, &px, &py);
        DrawCraneQuad(i, px, py, pc.zoom);
    }
}

void DrawAirportPart(const PieceContext& pc, const PieceLightRecord* light)
{
    int s1 = pc.s1, s2 = pc.s2;
    int& deciding = (pc.variant % 2 == 0) ? s1 : s2;
    int part = 1;
    if (deciding >= 6) {
        deciding -= 6;
        part = 2;
    }
    DrawPieceSlice(pc, CELL_AIRPORT, part, pc.variant, s1, s2, 0);
    DrawLightOverlay(pc, CELL_AIRPORT, part, pc.variant, s1, s2, 0, light, 0);
}

void DrawMaterialPiles(const PieceContext& pc, int code, int subtype)
{
    const int grey = 255;
    DrawPieceSliceTinted(pc, CELL_MATERIAL_YARD, 0, pc.variant, 0, 0, 0, PIECE_TINT_DAY, grey, 0, 0);
    int layers[kPileLayersMax] = {};
    const int count = MaterialPileLayers(code, subtype, layers);
    for (int n = 0; n < count; ++n)
        DrawPieceSliceTinted(pc, code, layers[n], pc.variant, 0, 0, 0, PIECE_TINT_DAY, grey, 0,
                             int(float(kPileLayerPixels) * pc.zoom * float(n)));
}

void DrawTunnelPortal(const PieceContext& pc)
{
    DrawPieceSliceTinted(pc, CELL_RAIL, kTunnel, pc.variant, 0, 0, 0, PIECE_TINT_DAY, 255, 0, 0);
    const int straight = (pc.orientation & 1) ? kStraightAcross : kStraightAlong;
    DrawPieceSliceTinted(pc, CELL_RAIL, straight, pc.rotation, 0, 0, 0, PIECE_TINT_DAY, 255, 0, 0);
}

void DrawTunnelFront(const PieceContext& pc)
{
    DrawPieceSliceTinted(pc, CELL_RAIL, kTunnelFront, pc.variant, 0, 0, 0, PIECE_TINT_DAY, 255, 0, 0);
}

void DrawStationPart(const PieceContext& pc, const BYTE* anchor, int mode)
{
    const int t = anchor[1] + 1;
    const StationPartEntry* entry =
        GetStationTypeTableEntry(t, pc.stationStyle, pc.stationLength == 7 ? 7 : 5);
    if (!entry)
        return;
    const int k = pc.variant;
    const bool even = k % 2 == 0;
    const int c = even ? pc.s2 : pc.s1;
    const int along1 = even ? pc.s1 : 0, along2 = even ? 0 : pc.s2;
    // Cells across the station: the building at one side, then the tracks,
    // each showing its row's first side piece and rail, the second side
    // piece (in front of the cars) in mode 1.
    const bool front = k <= 1;
    const int buildingCell = front ? 0 : t;
    int records[2] = {-1, -1};
    int count = 0;
    if (c == buildingCell) {
        if (mode == 0) {
            records[0] = 3 * t;
            count = 1;
        }
    } else if (c >= 0 && c <= t) {
        const int base = front ? 3 * (t - c) : 3 * c;
        if (mode == 0) {
            records[0] = front ? base : base + 2;
            records[1] = base + 1;
            count = 2;
        } else {
            records[0] = front ? base + 2 : base;
            count = 1;
        }
    }
    PieceLightRecord* light = nullptr;
    for (int i = 0; i < count; ++i) {
        if (records[i] < 0 || records[i] >= STATION_PART_RECORDS)
            continue;
        const StationPart& r = entry->parts[records[i]];
        if (r.code == 0)
            continue;
        const bool building = records[i] == 3 * t;
        const int variant = building ? k : (k + (r.mirror == 1 ? 2 : 0)) & 3;
        const int special = (mode == 0 && !building) ? 1 : 0;
        if (r.code == CELL_RAIL) {
            DrawPieceSlice(pc, r.code, r.subtype, variant, 0, 0, special);
            continue;
        }
        DrawPieceSlice(pc, r.code, r.subtype, variant, along1, along2, special);
        if (!light)
            light = AdvancedLightRecord(r.code, r.subtype, pc.ax, pc.ay);
        DrawLightOverlay(pc, r.code, r.subtype, variant, along1, along2, special, light, 0);
    }
}
