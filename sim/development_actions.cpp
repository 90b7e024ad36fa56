// What the station development does to the map: the site search of a
// station step, the dispatcher and its handlers that build fields, houses,
// shops, offices and public buildings, the shared placement tests, the
// building and demolition through the world's cell placement, and the
// map-wide decay of unused structures and roads.
#include <algorithm>
#include <cstdlib>

#include "platform/rand.h"
#include "sim/development_cells.h"
#include "sim/development_grids.h"
#include "sim/station_development.h"
#include "world/env_layer.h"
#include "world/land.h"
#include "world/material_handling.h"
#include "world/overview_map.h"
#include "world/piece_type_table.h"
#include "world/structure_records.h"

using namespace devcells;

namespace {

// Given both to the count of material and to the job that takes it, so the two ask for the same
// kind of source.
constexpr int kYardMode = 3;
constexpr int kYardRings = 16;
// The one answer of CanPlaceCellObject that stops TryPlaceOnce; any other goes on to the tests
// made there.
constexpr int kPlaceRefused = 2;

int RandMod(int n) { return n > 0 ? Rand() % n : 0; }

// Weighs buildings near a house: codes 17 and 18 count one, 19, 20 and 41 with subtype 4 count
// two. A sum of 2 within stamp 1 makes DispatchAction clear houses and keeps the handlers of codes
// 11 and 12 from building.
int BuildingWeight(int code, int subtype)
{
    if (code == 17 || code == 18) return 1;
    if (code == 19 || code == 20 || (code == 41 && subtype == 4)) return 2;
    return 0;
}
// CountInStamp takes a plain function pointer, which cannot carry a code along; the template makes
// one function per code.
template <int Code>
int CountCode(int code, int) { return code == Code ? 1 : 0; }
int CountTennis(int code, int subtype) { return code == 24 && subtype == 1 ? 1 : 0; }
int CountStructure(int code, int) { return code >= 11 && code <= 41 ? 1 : 0; }

// The same codes MaintainCell works on; SearchSite moves the value of these towards its target.
bool ValueDriftCode(int code)
{
    return (code >= 15 && code <= 24) || code == 26 || code == 29 || code == 31 || code == 33 || code == 35 ||
           code == 41;
}

// Wider than ValueDriftCode by 11, 13, 37 and 39, but code 41 decays with subtype 4 only.
bool DecayCode(int code, int subtype)
{
    return code == 11 || code == 13 || (code >= 15 && code <= 24) || code == 26 || code == 29 || code == 31 ||
           code == 33 || code == 35 || code == 37 || code == 39 || (code == 41 && subtype == 4);
}

int Cost(int code, int subtype) { return GetStructureAttr(code, subtype).cost; }

// Cells covered in the given orientation, at least 1 by 1, so the placement loops cover the site
// itself even without a piece table.
void Footprint(int code, int subtype, int orientation, int* w, int* h)
{
    *w = g_PieceTypeTable ? std::max(1, GetPieceSizeX(g_PieceTypeTable, code, subtype, orientation)) : 1;
    *h = g_PieceTypeTable ? std::max(1, GetPieceSizeY(g_PieceTypeTable, code, subtype, orientation)) : 1;
}

int HeightClass(int code, int subtype)
{
    return g_PieceTypeTable ? std::max(1, GetPieceHeightClass(g_PieceTypeTable, code, subtype)) : 1;
}

// The material a structure takes from the yards.
int MaterialNeed(int code, int subtype)
{
    // Codes below 10, such as fields, need no material, nor do types without a price record.
    if (code < 10) return 0;
    const StructurePriceRecord* rec = GetStructurePriceRecord(code, subtype);
    if (!rec) return 0;
    return (code == 19 || code == 20) ? rec->smallFigures[0] : rec->figures[7];
}

}  // namespace

// ---- Site search and dispatch ------------------------------------------------------------

void CStationDevelopment::SetWorkCell(int x, int y)
{
    // Makes (x, y) the work cell and refreshes what depends on its position. m_iVariation is not
    // among it, so callers set that themselves before a SiteTest.
    m_iSiteX = x;
    m_iSiteY = y;
    m_iSiteLayer = LandLevel(x, y);
    m_pSiteCell = CellAt(m_iSiteLayer, x, y);
    m_iCloseness = Closeness(x, y);
    m_iAttraction = Attraction(x, y);
}

// One station step: starting at (tx, ty), up to five random moves towards the station look for a
// cell to act on, and at most one action is run. Afterwards the value of the last work cell drifts
// towards its target.
void CStationDevelopment::SearchSite(int tx, int ty)
{
    if (!m_pStation || !m_pRecord) return;
    const int sx = m_pStation->x, sy = m_pStation->y;
    m_iStationX = sx;
    m_iStationY = sy;
    // Layer -1 marks that no work cell was set; the test after the loop depends on it.
    m_iSiteX = m_iSiteY = m_iSiteLayer = -1;
    // The step can carry past the station. With the station at x 50 and tx at 40, wx is 22 and the
    // first move ends between 40 and 61. Later attempts move on from there in the same direction.
    const int wx = 2 * std::abs(sx - tx) + 2, wy = 2 * std::abs(sy - ty) + 2;
    int cx = tx, cy = ty;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (sx > tx) cx += RandMod(wx);
        else if (sx < tx) cx -= RandMod(wx);
        if (sy > ty) cy += RandMod(wy);
        else if (sy < ty) cy -= RandMod(wy);
        if (!OnMap(cx, cy) || m_iCatchment[cy][cx] <= 0) continue;
        SetWorkCell(cx, cy);
        // Either draw suffices. At the station, closeness 33 wins 33 draws in 64; attraction adds
        // at most 55 in 800.
        if (RandMod(64) < m_iCloseness || RandMod(800) < m_iAttraction) {
            DispatchAction();
            break;
        }
    }
    if (m_iSiteLayer < 0) return;
    // The members are read again rather than cx and cy, because the handler of code 41 may have
    // moved the work cell.
    const BYTE* cell = CellAt(m_iSiteLayer, m_iSiteX, m_iSiteY);
    if (!cell || !ValueDriftCode(cell[0])) return;
    const int t = TargetValue(cell[0], cell[1], m_iSiteX, m_iSiteY);
    uint16_t& value = m_wValue[m_iSiteY][m_iSiteX];
    // Rises by 3 and falls by 5, so the value hovers around the target: 99 against a target of 100
    // goes to 102 and then to 97.
    if (value < t && value < DEV_VALUE_CAP) value = uint16_t(value + 3);
    if (value > t) SubtractValue(m_iSiteX, m_iSiteY, 5);
}

void CStationDevelopment::DispatchAction()
{
    // Decides what happens to the work cell: it may be cleared first, then either a road is
    // extended or one handler from the action list is run.
    const int x = m_iSiteX, y = m_iSiteY, layer = m_iSiteLayer;
    BYTE* cell = CellAt(layer, x, y);
    if (!cell) return;
    m_iVariation = GetLandVariation(x, y);
    // Density and variation together choose the action list. Density 50 with variation 3 gives 45,
    // which is above 40 and clears a field.
    m_iBand = GetDensity(x, y) + m_iVariation - 8;
    if (cell[0] == CELL_FIELD && m_iBand > 40) {
        // A cleared cell is not the end of the step; the action list below may build on it at
        // once.
        Demolish(x, y, layer);
    } else if (cell[0] == CELL_HOUSES && CountInStamp(1, x, y, BuildingWeight) >= 2) {
        Demolish(x, y, layer);
    } else if ((cell[0] == 19 || cell[0] == 20) && !IsEnvLevelReached(g_EnvLayer, x, y, layer)) {
        return;
    }
    if (IsRoadLike(cell)) {
        // A road is extended only while the station's surroundings hold at least one unit of
        // material.
        if (CountMaterialAlongLine(kYardMode, 1, m_pStation->x, m_pStation->y, m_pStation->layer, kYardRings) > 0)
            ExtendRoad(x, y);
        return;
    }
    const DevelopmentActionList list = GetActionList(m_pRecord->m_iCategory, GetDevelopmentBand(m_iBand));
    // The entries are tried in order and the first hit ends the step, so later ones get what is
    // left. Of two entries with chance 5, the first runs in half of the cases and the second in a
    // quarter; otherwise nothing is built.
    for (int i = 0; i < list.count; ++i)
        if (RandMod(10) < list.entries[i].chance) {
            RunHandler(list.entries[i].code, x, y, layer);
            return;
        }
}

// ---- Shared tests ------------------------------------------------------------------------

int CStationDevelopment::DemandTest(int code, int subtype) const
{
    // Refuses a type once the area has more of a category in its mask than the arrivals' profile
    // asks for. A profile figure of 20 against an area share of 0.25 compares 20 with 25 and
    // refuses. Category 0 is not compared.
    const uint8_t mask = GetStructureAttr(code, subtype).demandMask;
    if (mask & DEMAND_NO_TEST) return 1;
    const int category = std::clamp(m_pRecord->m_iCategory, 0, DEV_CATEGORIES - 1);
    for (int i = 1; i < DEV_CATEGORIES; ++i)
        if ((mask & (1 << i)) && float(g_ProfileTable[category][i]) < 100.0f * m_pRecord->m_fAreaShare[i]) return 0;
    return 1;
}

// Tells whether a new type may take over this cell. An empty cell passes at once; otherwise the
// value classes and the cell's present value decide. Asking can itself lower that value.
int CStationDevelopment::CanReplace(int x, int y, int layer, int code, int subtype)
{
    int ax = x, ay = y;
    const BYTE* cell = ResolveContinuation(layer, &ax, &ay);
    if (!cell) return 0;
    const int oldCode = cell[0], oldSubtype = cell[1];
    if (oldCode == CELL_EMPTY) return 1;
    if ((oldCode >= 5 && oldCode <= 8) || oldCode == 30 || oldCode == 34 || oldCode == 36 || oldCode == 38 ||
        oldCode == 42 || oldCode == 44)
        return 0;
    const int c0 = GetStructureAttr(oldCode, oldSubtype).valueClass;
    const int c1 = GetStructureAttr(code, subtype).valueClass;
    if (c0 == VALUE_CLASS_NEVER || IsProtected(x, y, layer)) return 0;
    if (oldCode == CELL_FIELD && code == CELL_FIELD) return 0;
    if (oldCode == code && oldSubtype == subtype) return 0;
    if ((code == 19 || code == 20) && !HeightAllowed(code, subtype, x, y)) return 0;
    const int t = TargetValue(code, subtype, x, y);
    const int u = m_wValue[y][x];
    // A class at least twice the old one wins outright, such as 4 over 2. An equal or lower class
    // has to wait until the value has run down to 0.
    if (c1 >= 2 * c0) return 1;
    if (c0 >= c1) return u == 0 ? 1 : 0;
    // In between, about half of the attempts wear the old value down, so repeated tries can bring
    // it below the new type's target.
    if (RandMod(2) == 0) SubtractValue(x, y, c1);
    return u == 0 || m_wValue[y][x] < t ? 1 : 0;
}

// Tests one orientation without building. (x, y) is the corner with the highest coordinates; the
// footprint runs from there towards lower x and y.
int CStationDevelopment::TryPlaceOnce(int code, int subtype, int o, int x, int y, int layer)
{
    if (!HasMap() || !OnMap(x, y)) return 0;
    int w, h;
    Footprint(code, subtype, o, &w, &h);
    const int height = HeightClass(code, subtype);
    if (CanPlaceCellObject(g_pCellMap, code, subtype, o, x, y, layer, 0) == kPlaceRefused) return 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int cx = x - i, cy = y - j;
            if (!OnMap(cx, cy)) continue;
            // All cells on the map must be flat and at the level of the site.
            if (IsLandSloped(cx, cy) || LandLevel(cx, cy) != LandLevel(x, y)) return 0;
            // The layers above must be free up to the structure's height: at layer 2 a height of 3
            // tests layers 3 and 4.
            for (int l = layer + 1; l < layer + height && l < CELLMAP_LEVELS; ++l)
                if (CellAt(l, cx, cy)[0] != CELL_EMPTY) return 0;
            if (!CanReplace(cx, cy, layer, code, subtype)) return 0;
        }
    return 1;
}

// Tries the four orientations from the given one onwards and returns the first that fits, or -1.
int CStationDevelopment::TryPlace(int code, int subtype, int orientation, int x, int y, int layer)
{
    const StructureAttr& attr = GetStructureAttr(code, subtype);
    for (int k = 0; k < 4; ++k) {
        const int o = (orientation + k) & 3;
        int w, h;
        Footprint(code, subtype, o, &w, &h);
        const bool single = w == 1 && h == 1;
        // Turning a single cell does not change the ground it stands on, so one failure ends the
        // search.
        if (single && IsLandSloped(x, y)) return -1;
        if (!TryPlaceOnce(code, subtype, o, x, y, layer)) {
            if (single) return -1;
            continue;
        }
        const int x0 = x - w + 1, y0 = y - h + 1;
        const int side = attr.roadSide[o];
        // A type may want its road on a certain side, which turns with the orientation; the next
        // orientation may still have it there.
        if (side != ROAD_SIDE_NONE && !HasRoadOnSide(x0, y0, x, y, side)) continue;
        // Where any side will do, a lack of contact ends the search instead of trying further
        // orientations.
        return attr.roadContact == 0 || HasRoadContact(x0, y0, x, y) ? o : -1;
    }
    return -1;
}

// Builds without repeating the site tests, so TryPlace or TryPlaceOnce should come first. Returns
// 1 only if the structure stands afterwards.
int CStationDevelopment::PlaceStructure(int code, int subtype, int orientation, int x, int y, int layer)
{
    if (!HasMap() || !OnMap(x, y)) return 0;
    // Arcades lie under the ground; everything else stands on it.
    if (code != CELL_UNDERGROUND_MALL && LandLevel(x, y) != layer) return 0;
    const int need = MaterialNeed(code, subtype);
    if (need > 0) {
        // Counted before the job starts, so that a shortage takes nothing from the yards.
        if (CountMaterialAlongLine(kYardMode, need, x, y, layer, kYardRings) < need) return 0;
        MaterialHandlingRecord job{};
        InitMaterialHandling(&job, 0, need, kYardMode, x, y, layer, 0);
        job.state = MATERIAL_WAITING;
        StartMaterialHandling(&job);
        // The job may still deliver less than was counted; then nothing is built.
        if (GetMaterialHandledUnits(&job) < need) return 0;
    }
    PlaceCellObject(g_pCellMap, code, subtype, orientation, x, y, layer, 0, 0);
    // Success is read back from the map: the cell must now carry the new code.
    const BYTE* cell = CellAt(layer, x, y);
    if (!cell || cell[0] != code) return 0;
    ValueBase(code, subtype, x, y);
    int w, h;
    Footprint(code, subtype, orientation, &w, &h);
    RefreshLand(x - w + 1, y - h + 1, w, h);
    return 1;
}

// Removes the whole structure covering the cell. Returns 0 if there was none, but 1 for a
// protected one, which is left standing, so a result of 1 does not prove the cell is empty.
int CStationDevelopment::Demolish(int x, int y, int layer)
{
    if (IsProtected(x, y, layer)) return 1;
    int ax = x, ay = y;
    const BYTE* cell = ResolveContinuation(layer, &ax, &ay);
    if (!cell || cell[0] == CELL_EMPTY) return 0;
    int w, h;
    // Taken before the removal, while the cell still holds the type and orientation that give the
    // size to redraw.
    Footprint(cell[0], cell[1], cell[2] & 3, &w, &h);
    RemoveCellObject(g_pCellMap, ax, ay, layer, 0);
    if (OnMap(x, y)) m_wValue[y][x] = 0;
    RefreshLand(ax - w + 1, ay - h + 1, w, h);
    return 1;
}

void CStationDevelopment::RefreshLand(int x0, int y0, int w, int h) const
{
    if (!m_bRefreshLand || !g_Land) return;
    // Mind the argument order: the height comes before the land and the width after it.
    UpdateLandRegion(x0, y0, h, g_Land, w, OVERVIEW_GROUND | OVERVIEW_STRUCTURES | OVERVIEW_RAILWAYS);
}

// ---- Handlers ----------------------------------------------------------------------------

namespace {

// A handler's work on one site: the tests in the order the handler names,
// then the placement. Each test returns false to end the handler.
struct Builder {
    // Site reads attraction and variation from this object, not from x and y, so its work cell has
    // to match the Builder's position.
    CStationDevelopment& d;
    int x, y, layer;

    bool Site(int code, int subtype) const { return d.SiteTest(GetStructureAttr(code, subtype).siteLevel) != 0; }
    // Ten times the cost must be in the balance; Pay takes the same amount once the structure
    // stands.
    bool CostOk(int code, int subtype) const { return d.m_pRecord->m_iBalance >= 10 * Cost(code, subtype); }
    bool Demand(int code, int subtype) const { return d.DemandTest(code, subtype) != 0; }
    void Pay(int code, int subtype) const
    {
        d.m_pRecord->m_iBalance = std::max(0, d.m_pRecord->m_iBalance - 10 * Cost(code, subtype));
    }
    // The common placement: an orientation from TryPlace, then the build.
    int Place(int code, int subtype, int orientation, bool needRoadContact = false) const
    {
        const int o = d.TryPlace(code, subtype, orientation, x, y, layer);
        if (o < 0) return 0;
        if (needRoadContact) {
            int w, h;
            Footprint(code, subtype, o, &w, &h);
            if (!d.HasRoadContact(x - w + 1, y - h + 1, x, y)) return 0;
        }
        if (!d.PlaceStructure(code, subtype, o, x, y, layer)) return 0;
        Pay(code, subtype);
        return 1;
    }
    // Cloning next to the best structure of `code` (subtype -1: any) within
    // stamp k: 1 built, 0 the handler ends, -1 nothing found or placed.
    int Clone(int k, int code, int subtype, bool needRoadContact) const
    {
        int bx = 0, by = 0;
        if (!d.FindBestInStamp(k, x, y, code, subtype, &bx, &by)) return -1;
        const BYTE* found = GroundCell(bx, by);
        const int cs = found[1], co = found[2] & 3;
        int w, h;
        Footprint(code, cs, co, &w, &h);
        // The offset is the full footprint, so a copy touches the original without overlapping it:
        // a 2 by 3 structure at (10, 10) gives (12, 10), (10, 13), (8, 10) and (10, 7).
        const int positions[4][2] = {{bx + w, by}, {bx, by + h}, {bx - w, by}, {bx, by - h}};
        const int start = RandMod(4);
        for (int i = 0; i < 4; ++i) {
            const int px = positions[(start + i) & 3][0], py = positions[(start + i) & 3][1];
            if (!OnMap(px, py)) continue;
            const int pl = LandLevel(px, py);
            if (!d.TryPlaceOnce(code, cs, co, px, py, pl)) continue;
            // The first position that fits but lacks a road ends the handler; the remaining ones
            // are not tried.
            if (needRoadContact && !d.HasRoadContact(px - w + 1, py - h + 1, px, py)) return 0;
            if (!d.PlaceStructure(code, cs, co, px, py, pl)) continue;
            Pay(code, cs);
            return 1;
        }
        return -1;
    }
};

// The index is not checked and must lie below the list's length. Repeated entries make a number
// more likely.
int Pick(std::initializer_list<int> list, int index) { return list.begin()[index]; }

}  // namespace

// Runs the handler for one code and returns 1 if something was built. The handlers mostly share
// one pattern: draw a subtype and orientation, test site, cost and demand, count similar
// structures nearby, then place.
int CStationDevelopment::RunHandler(int code, int x, int y, int layer)
{
    Builder b{*this, x, y, layer};
    const int variation = m_iVariation;
    const BYTE* site = CellAt(layer, x, y);
    if (!site) return 0;
    switch (code) {
    case 4: {  // fields, or trees and groves on variation 0
        if (GetDevelopmentBand(m_iBand) >= 6) return 0;
        if (GetLandVariation(x, y) == 0) {
            const bool tree = RandMod(2) == 0;
            const int c = tree ? 1 : 2, s = tree ? RandMod(6) : RandMod(4), o = RandMod(4);
            // Trees and groves go on empty ground only, and cost nothing.
            if (site[0] != CELL_EMPTY) return 0;
            const int placed = TryPlace(c, s, o, x, y, layer);
            return placed >= 0 && PlaceStructure(c, s, placed, x, y, layer) ? 1 : 0;
        }
        int s = Pick({0, 1, 2, 4}, RandMod(4)), o = RandMod(4);
        if (!b.Site(4, s) || !b.CostOk(4, s)) return 0;
        static constexpr int kEdges[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
        // A field next door passes on its subtype and orientation, so that adjoining fields match.
        // The variation decides which neighbour is asked first.
        for (int i = 0; i < 4; ++i) {
            const int* e = kEdges[(m_iVariation + i) & 3];
            const BYTE* n = OnMap(x + e[0], y + e[1]) ? GroundCell(x + e[0], y + e[1]) : nullptr;
            if (n && n[0] == CELL_FIELD && (n[1] <= 2 || n[1] == 4)) {
                s = n[1];
                o = n[2] & 3;
                break;
            }
        }
        int fx = 0, fy = 0;
        const bool nearField = FindBestInStamp(3, x, y, CELL_FIELD, -1, &fx, &fy) != 0;
        // Half of the time, or with no field near, the field goes on the site itself; otherwise it
        // is set beside the nearest one found and copies it.
        if (RandMod(2) == 0 || !nearField) {
            if (site[0] != CELL_EMPTY) return 0;
            const int placed = TryPlace(4, s, o, x, y, layer);
            if (placed < 0 || !PlaceStructure(4, s, placed, x, y, layer)) return 0;
            b.Pay(4, s);
            return 1;
        }
        const BYTE* field = GroundCell(fx, fy);
        const int fs = field[1], fo = field[2] & 3;
        static constexpr int kAround[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        const int start = RandMod(4);
        for (int i = 0; i < 4; ++i) {
            const int px = fx + kAround[(start + i) & 3][0], py = fy + kAround[(start + i) & 3][1];
            if (!OnMap(px, py)) continue;
            const int pl = LandLevel(px, py);
            if (!TryPlaceOnce(4, fs, fo, px, py, pl) || !PlaceStructure(4, fs, fo, px, py, pl)) continue;
            b.Pay(4, fs);
            return 1;
        }
        return 0;
    }
    case 11: {
        // Subtypes 0 and 3 come up three times in nine each, 1 twice and 2 once.
        const int s = Pick({0, 0, 0, 3, 3, 3, 1, 1, 2}, RandMod(9)), o = RandMod(4);
        if (!b.CostOk(11, s) || !b.Demand(11, s) || !b.Site(11, s)) return 0;
        const int a = m_iAttraction / 3;
        if (a >= 12) {
            if (site[0] >= 1 && site[0] <= 3) return 0;
        } else if (GetDensity(x, y) < 60) {
            int houses = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const BYTE* c = OnMap(x + dx, y + dy) ? GroundCell(x + dx, y + dy) : nullptr;
                    houses += c && c[0] == CELL_HOUSES ? 1 : 0;
                }
            // Away from strong attraction, thinly built land limits how closely houses stand.
            // Attraction 24 gives a = 8, so variation 2 allows up to six house cells in the 3 by 3
            // block.
            if (variation + houses > a) return 0;
        }
        if (CountInStamp(1, x, y, BuildingWeight) > 1) return 0;
        return b.Place(11, s, o);
    }
    case 12: {
        const int s = RandMod(2), o = RandMod(4);
        if (!b.Site(12, s) || !b.CostOk(12, s) || !b.Demand(12, s)) return 0;
        if (CountInStamp(1, x, y, BuildingWeight) > 1) return 0;
        return b.Place(12, s, o);
    }
    case 13: {
        const int s = RandMod(3), o = variation & 3;
        // Code 13 needs an established quarter: at least nine cells of code 11 within stamp 2.
        if (CountInStamp(2, x, y, CountCode<11>) < 9) return 0;
        if (!b.Site(13, s) || !b.Demand(13, s) || !b.CostOk(13, s)) return 0;
        const int cloned = b.Clone(4, 13, -1, false);
        return cloned >= 0 ? cloned : b.Place(13, s, o);
    }
    case 14: case 15: case 16: case 18: case 26: {
        const int kinds = code == 15 || code == 18 ? 4 : code == 26 ? 1 : 2;
        const int s = kinds > 1 ? RandMod(kinds) : 0, o = variation & 3;
        if (!b.Site(code, s) || !b.CostOk(code, s) || !b.Demand(code, s)) return 0;
        return b.Place(code, s, o);
    }
    case 17: {
        const int s = RandMod(8), o = RandMod(4);
        if (!b.Site(17, s) || !b.CostOk(17, s) || !b.Demand(17, s)) return 0;
        return b.Place(17, s, o);
    }
    case 19: case 20: {
        const int d = RandMod(4), o = variation & 3;
        if (!b.Site(code, d) || !b.CostOk(code, d) || !b.Demand(code, d)) return 0;
        const int floor = code == 19 ? 150 : 200;
        // A higher band raises the subtype by up to 2. For code 19, band 220 and a draw of 60 give
        // (60 + 220 - 150) / 100 = 1.
        const int k = std::clamp((RandMod(100) + m_iBand - floor) / 100, 0, 2);
        return b.Place(code, d + k, o);
    }
    case 21: {
        const int s = Pick({0, 0, 0, 1, 1}, variation % 5), o = RandMod(4);
        if (!b.Site(21, s) || !b.CostOk(21, s) || !b.Demand(21, s)) return 0;
        // At most one other in reach is accepted, and attraction must exceed twice the variation
        // by at least 5.
        if (CountInStamp(4, x, y, CountCode<21>) >= 2 || m_iAttraction - 2 * variation < 5) return 0;
        return b.Place(21, s, o);
    }
    case 22: {
        const int o = RandMod(4);
        if (!b.Site(22, 0) || !b.CostOk(22, 0) || !b.Demand(22, 0)) return 0;
        if (CountInStamp(4, x, y, CountCode<22>) > 1) return 0;
        return b.Place(22, 0, o);
    }
    case 23: {
        int s = 4;
        if (m_pRecord->m_iCategory == 2) {
            s = RandMod(4);
            // Subtype 2 is kept for a band of 230 or more.
            if (s == 2 && m_iBand < 230) return 0;
        } else if (m_pRecord->m_iCategory != 0) {
            s = Pick({0, 1, 3, 4}, RandMod(4));
        }
        const int o = RandMod(4);
        if (!b.Site(23, s) || !b.CostOk(23, s) || !b.Demand(23, s)) return 0;
        return b.Place(23, s, o);
    }
    case 24: {
        const int s = RandMod(3), o = RandMod(4);
        if (!b.Demand(24, s)) return 0;
        if (s == 1) {
            if (!b.CostOk(24, 1) || CountInStamp(8, x, y, CountTennis) > 3) return 0;
            const int cloned = b.Clone(4, 24, 1, true);
            // Joining an existing one of the same kind is preferred; the site test below applies
            // only when no copy was made and none ended the handler.
            if (cloned >= 0) return cloned;
        }
        if (!b.Site(24, s) || !b.CostOk(24, s)) return 0;
        return b.Place(24, s, o);
    }
    case 29: {
        const int o = variation & 3;
        if (!b.Site(29, 0) || !b.CostOk(29, 0) || !b.Demand(29, 0)) return 0;
        if (CountInStamp(6, x, y, CountCode<29>) > 2) return 0;
        const int cloned = b.Clone(5, 29, -1, true);
        return cloned >= 0 ? cloned : b.Place(29, 0, o);
    }
    case 31: {
        const int s = RandMod(2), o = variation & 3;
        if (!b.Site(31, s) || !b.CostOk(31, s) || !b.Demand(31, s)) return 0;
        if (CountInStamp(8, x, y, CountCode<31>) > 0) return 0;
        return b.Place(31, s, o);
    }
    case 33: {
        const int s = RandMod(3), o = variation & 3;
        if (!b.Site(33, s) || !b.CostOk(33, s) || !b.Demand(33, s)) return 0;
        if (CountInStamp(6, x, y, CountCode<33>) > 0 || m_iAttraction - 2 * variation <= 25) return 0;
        return b.Place(33, s, o);
    }
    case 35: {
        const int category = m_pRecord->m_iCategory;
        const int s = category == 0 ? 1 : category == 5 ? 4 : Pick({0, 2, 3, 4}, RandMod(4));
        const int o = variation & 3;
        if (!b.Site(35, s) || !b.CostOk(35, s) || !b.Demand(35, s)) return 0;
        return b.Place(35, s, o);
    }
    case 37: {
        // Subtype 1 needs a band of at least 81, and then still half of the draws. It also has to
        // touch a road, as the last argument of Place asks.
        const int s = m_iBand >= 81 && RandMod(2) == 0 ? 1 : 0, o = variation & 3;
        if (!b.Site(37, s) || !b.CostOk(37, s) || !b.Demand(37, s)) return 0;
        if (CountInStamp(5, x, y, CountCode<37>) > 0) return 0;
        return b.Place(37, s, o, s == 1);
    }
    case 39: {
        const int o = variation & 3;
        if (!b.CostOk(39, 0) || !b.Demand(39, 0)) return 0;
        if (CountInStamp(10, x, y, CountCode<39>) > 0) return 0;
        return b.Place(39, 0, o);
    }
    case 41: {
        if (!b.CostOk(41, 4) || !b.Demand(41, 4)) return 0;
        for (int i = 0; i < 4; ++i) {
            // The trial cell lies 10 to 20 cells beyond the site on both axes, not at the site
            // itself.
            const int px = x - RandMod(11) + 20;
            const int py = y - RandMod(11) + 20;
            if (!OnMap(px, py)) continue;
            // SiteTest judges the work cell, so that moves along with the trial. It stays moved
            // after the handler, and SearchSite then adjusts the value there.
            SetWorkCell(px, py);
            m_iVariation = GetLandVariation(px, py);
            // Closeness above 9 means fewer than 24 cells from the station.
            if (m_iCloseness <= 9 || !SiteTest(GetStructureAttr(41, 4).siteLevel)) continue;
            Builder at{*this, px, py, m_iSiteLayer};
            const int cloned = at.Clone(4, 41, 4, false);
            if (cloned > 0) return 1;
            if (at.Place(41, 4, m_iVariation & 3)) return 1;
        }
        return 0;
    }
    default: return 0;
    }
}

// ---- Map-wide decay ----------------------------------------------------------------------

void CStationDevelopment::DecayMapCell()
{
    // Visits one cell per call in the order of a fixed table; the cursor wraps after 65536 calls.
    const int c = g_MapVisitOrder[m_iDecayCursor & 0xFFFF];
    m_iDecayCursor = (m_iDecayCursor + 1) & 0xFFFF;
    const int x = c % DEV_GRID, y = c / DEV_GRID;
    // Cells within a station's catchment are left out; SearchSite works on those.
    if (m_iCatchment[y][x] > 0) return;
    const int layer = LandLevel(x, y);
    const BYTE* cell = CellAt(layer, x, y);
    if (!cell || cell[0] == CELL_EMPTY) return;
    const int code = cell[0], subtype = cell[1];
    // Two points per visit: a value of 240 is gone after 120 visits without any gain.
    if (m_wValue[y][x] > 0) SubtractValue(x, y, 2);
    // These types support houses nearby: four random cells, up to 9 further on each axis, gain 2
    // if they hold houses.
    if (code == 17 || (code == 21 && subtype == 0) || code == 22 || code == 23)
        for (int i = 0; i < 4; ++i) {
            const int hx = x + RandMod(10), hy = y + RandMod(10);
            const BYTE* h = OnMap(hx, hy) ? GroundCell(hx, hy) : nullptr;
            if (h && h[0] == CELL_HOUSES) AddValue(hx, hy, 2);
        }
    if (!IsProtected(x, y, layer)) CheckDecayDemolish(code, subtype, x, y, layer);
    // Read again, because the structure may just have been demolished.
    cell = CellAt(layer, x, y);
    if (IsRoadLike(cell)) DecayRoadCell(cell[0], cell[1], x, y, layer);
}

// Demolition waits until the value has reached 0, and then mostly depends on chance.
void CStationDevelopment::CheckDecayDemolish(int code, int subtype, int x, int y, int layer)
{
    if (!DecayCode(code, subtype) || m_wValue[y][x] != 0) return;
    if ((code == 19 || code == 20) && !IsEnvLevelReached(g_EnvLayer, x, y, layer)) {
        Demolish(x, y, layer);
        return;
    }
    const int k = GetStructureAttr(code, subtype).valueClass;
    // The chance is 9 in 10k + 10, so higher classes last longer: 90% per visit for class 0, 30%
    // for class 2, 10% for class 8.
    if (RandMod(10 * k + 10) < 9) Demolish(x, y, layer);
}

// Wears away roads that no longer serve anything. Dead ends go first, which makes the cell behind
// a dead end in turn, so an unused road shrinks from its tip.
void CStationDevelopment::DecayRoadCell(int code, int subtype, int x, int y, int layer)
{
    const bool crossing = code == CELL_RAIL;
    // A level crossing gives its road up and stays plain track.
    const auto toTrack = [&] {
        BYTE* cell = CellAt(layer, x, y);
        // The orientation is needed for the track piece below and has to be read before cell[2] is
        // cleared.
        const int orientation = cell[2] & 3;
        OnCellObjectRemoved(x, y, layer);
        if (GetCellObjectMirrors().clearRoadCell) GetCellObjectMirrors().clearRoadCell(x, y, layer);
        cell[1] = BYTE((orientation & 1) ? 32 : 37);
        cell[2] = 0;
        // The road's neighbours are fitted anew once the cell has become track, and the 3 by 3
        // block is redrawn to show them.
        RetileRoadCells(0, g_pCellMap, x, y, layer);
        RefreshLand(x - 1, y - 1, 3, 3);
    };
    const auto remove = [&] {
        if (crossing)
            toTrack();
        else
            Demolish(x, y, layer);
    };
    if (MatchRoadPattern(x, y) >= 0) {
        // A dead end stays as long as one structure of code 11 to 41 lies within stamp 2.
        if (CountInStamp(2, x, y, CountStructure) == 0) remove();
        return;
    }
    // These road subtypes also go from the middle of a road, once in twenty visits, if stamp 3
    // holds no structure.
    if (code == CELL_ROAD && (subtype == 2 || subtype == 3) && CountInStamp(3, x, y, CountStructure) == 0 &&
        RandMod(20) == 0) {
        Demolish(x, y, layer);
        return;
    }
    // With a single road cell left within stamp 1, the remnant goes in one visit out of ten.
    if (RandMod(10) == 0 && CountInStamp(1, x, y, CountCode<CELL_ROAD>) == 1) remove();
}
