// The cell-content pass: which levels of a cell hold something, the piece of
// one cell and level (clipping, level rules, evening lights, the generic
// slice and its overlays, further track pieces, road traffic, train cars and
// the extras drawn in front of the cars).
#include "mapview/piece_draw.h"

#include <algorithm>
#include <cstdlib>

#include "core/engine.h"
#include "core/game_clock.h"
#include "core/options.h"
#include "graphics/d3d_device.h"
#include "mapview/iso_view.h"
#include "mapview/cell_projection.h"
#include "mapview/map_view.h"
#include "mapview/piece_draw_internal.h"
#include "world/cell_flag_map.h"
#include "world/cell_map.h"
#include "world/cursor_cell.h"
#include "world/land.h"
#include "world/piece_type_table.h"
#include "world/station_table.h"
#include "world/tile_sprite.h"
#include "world/track_pieces.h"

// Draws what stands in a map cell, level by level from the bottom up. The two cell passes turn a
// view cell into a map cell, find the lowest and highest level worth visiting and call
// DrawCellPiece for the occupied levels between them. DrawCellPiece finds the object's anchor,
// decides whether the piece is hidden, fills a PieceContext and gives it to a category drawer or
// draws a plain slice; cars and the parts in front of them follow. The passes switch alpha
// blending on before the first piece and off after the last, and the helpers rely on that.
// Vehicles, ships and ambient objects are reached through one shared set of callbacks, each tested
// before it is called because it may be empty.
PieceDrawServices& GetPieceDrawServices()
{
    // Built on the first call with every entry empty, so owners can fill in their callbacks in any
    // order during start-up.
    static PieceDrawServices services;
    return services;
}

namespace {

// Options read by the pass.
constexpr int kOptionTimeOfDay = 1;   // time-of-day colours and evening lights
constexpr int kOptionOwnership = 67;  // company-owned objects shown in the cool tint

// Track pieces the pass treats apart.
constexpr int kViaductLegTop = 63;
constexpr int kViaductLeg = 3;
constexpr int kViaductLegLow = 120;
constexpr int kBridgeEnd = 4;
constexpr int kBridgeMiddle = 6;
constexpr int kCrossingRaised = 52;
constexpr int kCrossingLowered = 54;
constexpr int kCrossingFrontLowered = 57;
// Pieces 64 to 91 have their own piece number for each view direction. They are turned with
// RotatePieceCode and drawn with variant 0, where other pieces keep their number and change the
// variant.
constexpr int kLeftPointFirst = 64;
constexpr int kLeftPointLast = 91;
constexpr int kTunnel = 121;
constexpr int kSlopeHole = 216;
constexpr int kSlopeLast = 218;
// The slope hole's front wall, a bullet-train type.
constexpr int kSlopeHoleFrontCode = CELL_BULLET_TRAIN;
constexpr int kSlopeHoleFrontSubtype = 6;

constexpr int kLevels = CELLMAP_LEVELS;
// The view threshold of a pass that cuts nothing.
constexpr int kNoThreshold = 16;

bool OnMap(int x, int y) { return x >= 0 && y >= 0 && x < CELLMAP_SIZE && y < CELLMAP_SIZE; }

// Gives 0 when there is no view, no land or the cell is off the map, so callers need no check of
// their own.
int GroundLevelAt(const CMapView* view, int mx, int my)
{
    if (!view || !view->m_pLand || !OnMap(mx, my))
        return 0;
    return view->m_pLand->m_Grid.Cell(mx, my)[LC_LEVEL];
}

// The checked way into the cell map: a level or position out of range gives null instead of a read
// outside the array. Direct calls of g_pCellMap->Cell need their coordinates tested first.
BYTE* CellAt(int level, int mx, int my)
{
    if (!g_pCellMap || !g_pCellMap->m_pCells || level < 0 || level >= kLevels || !OnMap(mx, my))
        return nullptr;
    return g_pCellMap->Cell(level, mx, my);
}

// Code of the cell after one resolving step (a continuation cell to its
// anchor, a complex part to its head); 0 when empty.
int ResolvedCode(int level, int mx, int my)
{
    BYTE* cell = CellAt(level, mx, my);
    if (!cell || cell[0] == CELL_EMPTY)
        return 0;
    int l = level, x = mx, y = my;
    // The arguments go level, y, x, and all three are changed in place. A negative level
    // afterwards is treated as no usable anchor, so it must be tested before the cell is read.
    ResolveCellAnchor(&l, &y, &x, g_pCellMap);
    if (l < 0 || !OnMap(x, y))
        return 0;
    return g_pCellMap->Cell(l, x, y)[0];
}

// The view threshold the pass hands to each piece.
int PassThreshold(const CMapView* view) { return view->m_bCut ? view->m_iViewLevel : kNoThreshold; }

// The blend state that the whole pass assumes. It has to be set again after anything that changes
// the device's states, such as the rendering of a car picture.
void SetSpriteBlend(IDirect3DDevice9* dev)
{
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

bool IsStationPart(int code, int subtype) { return code == CELL_STATION && subtype <= 4; }

// Footprint sizes (along, across) of the type, swapped by orientation bit 0;
// station tracks take the length of their station.
void PieceSizes(const CPieceTypeTable* types, int code, int subtype, int orientation, int stationLength, int* a,
                int* b)
{
    // A type without a record counts as one cell by one.
    const PieceTypeRecord* r = types->GetRecord(code, subtype);
    int along = r ? r->sizeX : 1, across = r ? r->sizeY : 1;
    // Platforms of length 6 or more make the station 7 cells long; shorter ones keep the length in
    // the type record. The caller's default of 5 therefore leaves the record's size alone.
    if (IsStationPart(code, subtype) && stationLength >= 6)
        along = 7;
    // An odd orientation lies across the map axes: a 7 by 1 piece with orientation 1 comes out as
    // a = 1, b = 7.
    if (orientation & 1)
        std::swap(along, across);
    *a = std::max(along, 1);
    *b = std::max(across, 1);
}

// Tint flags of the tile drawing for the cell's object.
void SetCellTints(int level, int mx, int my)
{
    // Both modes are global to the tile drawing and stay until changed. Each path through here
    // sets both, so no tint carries over from the piece drawn before.
    SetTileWarmMode(IsSelectedObjectCell(level, mx, my) ? 1 : 0);
    if (g_OptionBlock[kOptionOwnership].value == 0) {
        SetTileCoolMode(0);
        return;
    }
    const int code = ResolveCellType(level, mx, my, g_pCellMap);
    int l = level, x = mx, y = my;
    ResolveCellAnchor(&l, &y, &x, g_pCellMap);
    bool cool = false;
    if (l >= 0 && OnMap(x, y)) {
        // The flag is read at the anchor, so the cells of one object that resolve to the same
        // anchor get the same tint.
        const bool owned = TestCellFlag(x, y) != 0;
        // A flagged cell is tinted unless its code lies in the range from station to maglev. A
        // material yard is also tinted when its cell is not flagged.
        cool = (owned && !(code >= CELL_STATION && code <= CELL_MAGLEV)) || (!owned && code == CELL_MATERIAL_YARD);
    }
    SetTileCoolMode(cool ? 1 : 0);
}

// The level rules of a piece: true when it is hidden at level d.
bool HiddenByLevel(int code, int subtype, int height, int d, int e, int f)
{
    // Here d is the piece's level, e the ground level and f the view threshold. Underground
    // stations, yards, malls and most rail are hidden unless the view is cut at exactly their
    // level.
    if (d < e && d != f) {
        if (code == CELL_STATION || code == CELL_MATERIAL_YARD || code == CELL_UNDERGROUND_MALL)
            return true;
        if (code == CELL_RAIL && subtype != kViaductLegTop && subtype != kViaductLeg && subtype != kViaductLegLow &&
            subtype != TRACK_PIECE_SLOPE)
            return true;
    }
    if (f < kNoThreshold && d >= e) {
        // A slope stays visible one view level lower than other pieces of the same height class.
        if (code == CELL_RAIL && subtype == TRACK_PIECE_SLOPE)
            return f < e + height - 2;
        // These two codes are measured from level 0 and not from the ground: with height 3 they
        // are hidden below view level 4 wherever the ground lies.
        if (code == 27 || code == CELL_PORT)
            return f < height + 1;
        // The piece shows only when the view level reaches its top. With ground 2 and height 3 the
        // limit is 4, so a cut at level 3 hides the whole piece and a cut at 4 shows it.
        return f < e + height - 1;
    }
    return false;
}

// The road traffic of a road cell or level crossing.
void DrawRoadTraffic(const PieceContext& pc, int crossingPiece)
{
    const PieceDrawServices& services = GetPieceDrawServices();
    if (services.drawRoadCell)
        services.drawRoadCell(pc.level, pc.x, pc.y, float(pc.sx), float(pc.sy), crossingPiece, pc.zoom);
}

// The level crossing's pieces: the base drawn (lowered while a train is in
// the cell) and the barrier front drawn in front of the cars.
int CrossingBasePiece(int piece, bool train) { return train ? kCrossingLowered : piece; }
// Each base piece has its front three numbers higher: 52 goes with 55, 53 with 56. With a train in
// the cell the base is 54 and the front 57, so this and CrossingBasePiece must change together.
int CrossingFrontPiece(int piece, bool train) { return train ? kCrossingFrontLowered : piece + 3; }

// Further pieces of a rail cell (bytes 6 and 7) over the first.
void DrawFurtherTrackPieces(const PieceContext& pc, const BYTE* cell)
{
    for (int slot = 6; slot <= 7; ++slot) {
        int piece = cell[slot];
        if (piece == CELL_PIECE_NONE)
            continue;
        int variant = pc.variant;
        // The number itself is turned with the view here, so the variant must stay 0 or the piece
        // would be turned twice.
        if (piece >= kLeftPointFirst && piece <= kLeftPointLast) {
            piece = RotatePieceCode(piece, pc.rotation);
            variant = 0;
        }
        DrawPieceSlice(pc, CELL_RAIL, piece, variant, pc.s1, pc.s2, 0);
    }
}

// Rail extras drawn after the cars.
void DrawTrackExtras(const PieceContext& pc, BYTE* cell, int piece, bool train)
{
    // The near side of a bridge is the next piece number, 4 with 5 and 6 with 7. It is drawn after
    // the cars so that it covers them.
    if (piece == kBridgeEnd || piece == kBridgeMiddle) {
        DrawPieceSlice(pc, CELL_RAIL, piece + 1, pc.variant, pc.s1, pc.s2, 0);
    } else if (piece >= kCrossingRaised && piece <= kCrossingLowered) {
        DrawPieceSlice(pc, CELL_RAIL, CrossingFrontPiece(piece, train), pc.variant, pc.s1, pc.s2, 0);
        // Byte 4 is the mark that DrawCellPiece accepts as a train even without car nodes in the
        // cell. Clearing it after the barrier front is drawn makes a mark last for one drawing
        // unless it is set again.
        if (train)
            cell[4] = 0;
    } else if (piece == kTunnel) {
        DrawTunnelFront(pc);
    } else if ((piece == TRACK_PIECE_SLOPE_TOP || piece == kSlopeHole) && pc.level == pc.ground) {
        DrawPieceSlice(pc, kSlopeHoleFrontCode, kSlopeHoleFrontSubtype, pc.variant, pc.s1, pc.s2, 0);
    }
}

// Train cars of the slope's four cells, stepping from its anchor.
void DrawSlopeCarNodes(const PieceContext& pc)
{
    // The cells run from the anchor towards lower coordinates: an anchor at (20, 30) with
    // orientation 0 gives (20, 30), (20, 29), (20, 28) and (20, 27). An odd orientation steps x
    // instead. Cells off the map are skipped.
    for (int i = 0; i < 4; ++i) {
        const int x = (pc.orientation & 1) ? pc.ax - i : pc.ax;
        const int y = (pc.orientation & 1) ? pc.ay : pc.ay - i;
        if (OnMap(x, y))
            DrawCellCarNodes(pc.level, x, y);
    }
}

}  // namespace

// ---- Shared helpers of the category drawers ----

void DrawPieceSlice(const PieceContext& pc, int code, int subtype, int variant, int s1, int s2, int special)
{
    // The ordinary case: the context's tint, full grey 255, the first texture and no raise.
    DrawPieceSliceTinted(pc, code, subtype, variant, s1, s2, special, pc.tint, 255, 0, 0);
}

// The two outputs may be used only after TRUE. On an early FALSE they are left untouched, so
// callers should set them to null first.
BOOL FindPieceSprite(int code, int subtype, int variant, int second, TileSprite** sprite,
                     IDirect3DTexture9** texture)
{
    const CPieceTypeTable* types = g_PieceTypeTable;
    if (!types || !GetIsoSpriteDevice())
        return FALSE;
    const int record = types->FindRecord(code, subtype);
    if (record == PIECE_INDEX_NONE)
        return FALSE;
    *sprite = types->GetTileSprite(record);
    *texture = GetPieceTexture(types, code, subtype, variant, 0, second);
    return *sprite && *texture ? TRUE : FALSE;
}

void DrawPieceSliceTinted(const PieceContext& pc, int code, int subtype, int variant, int s1, int s2, int special,
                          int tint, int grey, int second, int raise)
{
    TileSprite* sprite = nullptr;
    IDirect3DTexture9* texture = nullptr;
    if (!FindPieceSprite(code, subtype, variant, second, &sprite, &texture))
        return;
    // The raise is taken off the screen y, so a positive value moves the slice up by that many
    // pixels.
    DrawAnimatedTileQuads(GetIsoSpriteDevice(), sprite, s1, texture, pc.sx, pc.sy - raise, s2, variant, pc.zoom, tint,
                          grey, special);
}

void DrawLightOverlay(const PieceContext& pc, int code, int subtype, int variant, int s1, int s2, int special,
                      const PieceLightRecord* light, int raise)
{
    const CPieceTypeTable* types = g_PieceTypeTable;
    // The state decides whether the overlay appears, not the intensity: an off record can still
    // hold 255 and must not be drawn.
    if (!types || !light || light->state == PIECE_LIGHT_OFF || g_OptionBlock[kOptionTimeOfDay].value == 0)
        return;
    if (!(GetPieceFlags(types, code, subtype) & PIECE_FLAG_LIGHTS))
        return;
    DrawLitSlice(pc, code, subtype, variant, s1, s2, special, light->intensity, raise);
}

void DrawLitSlice(const PieceContext& pc, int code, int subtype, int variant, int s1, int s2, int special,
                  int intensity, int raise)
{
    IDirect3DDevice9* dev = GetIsoSpriteDevice();
    if (!dev)
        return;
    // Source and destination are simply added, so the lit picture can only brighten what is
    // already there. Only the blend factors are set; blending itself must already be on.
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // The 1 selects the type's second texture, and the record's intensity goes in as the grey
    // value, which is how a fade reaches the screen.
    DrawPieceSliceTinted(pc, code, subtype, variant, s1, s2, special, PIECE_TINT_GREY, intensity, 1, raise);
    // Back to the factors of SetSpriteBlend. Without this the pieces and cars drawn next would be
    // added to the picture instead of covering it.
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

PieceLightRecord* AdvancedLightRecord(int code, int subtype, int x, int y)
{
    CPieceTypeTable* types = g_PieceTypeTable;
    if (!types || !types->m_pLights || !(GetPieceFlags(types, code, subtype) & PIECE_FLAG_LIGHTS))
        return nullptr;
    PieceLightRecord* light = types->GetLightRecord(x, y);
    // DrawCellPiece comes here for each cell of a large object with the same anchor, but the
    // record moves only once per game minute. 18:30 is passed as 1110.
    AdvancePieceLight(light, g_Calendar.hour * 60 + g_iGameMinute);
    return light;
}

// ---- Public operations ----

void GetSliceOffsets(int rotation, int l, int m, int a, int b, int* s1, int* s2)
{
    // The offset counted from the other end of the footprint. A size of 1 gives 0 whatever the
    // offset.
    const int far1 = a > 1 ? a - l - 1 : 0;
    const int far2 = b > 1 ? b - m - 1 : 0;
    // Each quarter turn swaps the axes and mirrors one of them. For a 7 by 1 footprint and the
    // cell at l = 2, m = 0, far1 is 4 and the results for rotations 0 to 3 are (2, 0), (0, 4), (4,
    // 0) and (0, 2).
    switch (rotation & 3) {
    case 0: *s1 = l; *s2 = m; break;
    case 1: *s1 = m; *s2 = far1; break;
    case 2: *s1 = far1; *s2 = far2; break;
    default: *s1 = far2; *s2 = l; break;
    }
}

void AdvancePieceLight(PieceLightRecord* record, int minuteOfDay)
{
    // Most calls end here, as the minute is stored before the work is done. A null record is
    // accepted, so callers can pass on the result of a lookup unchecked.
    if (!record || record->lastMinute == minuteOfDay)
        return;
    record->lastMinute = SHORT(minuteOfDay);
    // Times of the small hours count as the next day.
    auto moved = [](int v) { return v >= 0 && v <= 720 ? v + 1440 : v; };
    const int w = minuteOfDay;
    // Minutes 0 to 720 gain 1440, so a night runs on without a break at midnight: 23:00 is 1380,
    // and a morning time of 6:00 is 1800, which is 420 minutes later.
    const int morning = moved(record->morningMinute);
    if (record->state == PIECE_LIGHT_ON || record->state == PIECE_LIGHT_FADING_OUT) {
        // A lit record only looks towards the morning. With morning at 6:00 and a fade of 30, at
        // 5:45 r is 1800 - 1785 = 15 and the intensity 127; at 6:01 r is -1 and the light goes
        // off. A fade of 0 meets the division only at r = 0, where the test of b avoids it.
        const int b = record->fadeOut;
        const int r = morning - moved(w);
        if (r < 0) {
            record->state = PIECE_LIGHT_OFF;
            record->intensity = 0;
        } else if (r <= b) {
            record->state = PIECE_LIGHT_FADING_OUT;
            record->intensity = BYTE(b > 0 ? int(float(r) / float(b) * 255.0f) : 0);
        } else {
            record->intensity = 255;
        }
        return;
    }
    const int a = record->fadeIn;
    // Negative once the evening time has passed. With evening at 18:00 and a fade of 30, at 18:15
    // d is -15 and the intensity 127.
    const int d = record->eveningMinute - w;
    if (moved(w) < morning && d < 0) {
        const int past = -d;
        // The time past is at least 1 here, so a fade of 0 goes straight to fully on without a
        // division.
        if (past <= a) {
            record->state = PIECE_LIGHT_FADING_IN;
            record->intensity = BYTE(a > 0 ? int(float(past) / float(a) * 255.0f) : 255);
        } else {
            record->state = PIECE_LIGHT_ON;
            record->intensity = 255;
        }
    } else {
        // The state is left as it is, and an off record stays undrawn because DrawLightOverlay
        // tests the state.
        record->intensity = 255;
    }
}

void DrawCellCarNodes(int level, int x, int y)
{
    const CIsoView* iso = g_IsoView;
    IDirect3DDevice9* dev = GetIsoSpriteDevice();
    if (!iso || !dev)
        return;
    const PieceDrawServices& services = GetPieceDrawServices();
    if (!services.drawCarNode)
        return;
    // Nodes are drawn in list order, so the order in which they are linked decides which car
    // covers another. GetHead takes y before x.
    for (const CIsoDrawNode* node = iso->GetHead(level, y, x); node; node = node->m_pNext) {
        // Rendering a car picture changes the device's states, so the blend is restored before the
        // node's polygon is drawn.
        if (services.updateCarImage && services.updateCarImage(node->m_iRenderSlot, node->m_iCar))
            SetSpriteBlend(dev);
        services.drawCarNode(node);
    }
}

void DrawCellShips(CMapView* view, int threshold, int x, int y, int level)
{
    const PieceDrawServices& services = GetPieceDrawServices();
    if (!view || !g_IsoView || !services.drawCellShips || !OnMap(x, y))
        return;
    if (MarkCellClipped(g_pCellMap, level, y, x))
        return;
    // Ships above the level of a cut view are left out; a threshold of 16 cuts nothing.
    if (threshold < kNoThreshold && level > threshold)
        return;
    const CIsoView& iso = *g_IsoView;
    const int rot = iso.GetRotation() & 3;
    const float sx = float(iso.ProjectX(rot, float(x), float(y)) - iso.m_iScrollX);
    // Level 2 at zoom 1 lifts the ships by 66 pixels, the same rule that DrawCellPiece uses, so
    // ships and structures of one level line up.
    const float sy = float(iso.ProjectY(rot, float(x), float(y)) - int(float(level) * iso.GetZoom() * 33.0f) -
                           iso.m_iScrollY);
    services.drawCellShips(x, y, sx, sy, iso.GetZoom());
}

void DrawCellAmbient(CMapView* view, int level, int x, int y)
{
    const PieceDrawServices& services = GetPieceDrawServices();
    if (!view || !g_IsoView || !services.drawCellAmbient || !OnMap(x, y))
        return;
    if (MarkCellClipped(g_pCellMap, level, y, x))
        return;
    const CIsoView& iso = *g_IsoView;
    const int rot = iso.GetRotation() & 3;
    // The screen point is that of level 0; the level is passed on separately.
    services.drawCellAmbient(level, x, y, float(iso.ProjectX(rot, float(x), float(y)) - iso.m_iScrollX),
                             float(iso.ProjectY(rot, float(x), float(y)) - iso.m_iScrollY), iso.GetZoom());
}

namespace {

// What both cell passes start from: the map cell of view cell (x, y), its
// ground level and the view's cut state; FALSE when there is nothing to
// draw with.
struct CellPass {
    IDirect3DDevice9* dev = nullptr;
    int mx = 0, my = 0;
    int ground = 0;
    bool cut = false;
    bool follow = false;
    int viewLevel = 0;
};

bool BeginCellPass(const CMapView* view, int x, int y, CellPass* pass)
{
    pass->dev = GetIsoSpriteDevice();
    if (!view || !pass->dev || !g_pCellMap || !g_pCellMap->m_pCells || !g_PieceTypeTable || !g_IsoView)
        return false;
    // From here on the cell is a map cell. The passes take view cells, while DrawCellPiece and the
    // drawers of ships, cars and ambient objects expect map cells.
    g_RotateMapCoord[view->m_iRotation & 3](x, y, &pass->mx, &pass->my);
    if (!OnMap(pass->mx, pass->my))
        return false;
    pass->ground = GroundLevelAt(view, pass->mx, pass->my);
    pass->cut = view->m_bCut != 0;
    pass->follow = g_IsoView->m_bLevelFollow != 0;
    pass->viewLevel = view->m_iViewLevel;
    return true;
}

}  // namespace

BOOL DrawCellContents(CMapView* view, int x, int y)
{
    CellPass pass;
    if (!BeginCellPass(view, x, y, &pass))
        return FALSE;
    IDirect3DDevice9* dev = pass.dev;
    const int mx = pass.mx, my = pass.my, ground = pass.ground, viewLevel = pass.viewLevel;
    const bool cut = pass.cut, follow = pass.follow;

    int first = 1, last = kLevels - 1;
    // Level 0 is visited only when the view is cut at 0. Without a cut the walk starts at 1.
    if (cut && (viewLevel == 0 || viewLevel == 1))
        first = viewLevel;
    // A view cut at level 5 visits levels 1 to 5. In level-follow mode the walk still goes to the
    // top, because stations and rail above the view level count there.
    if (cut && !follow && viewLevel < 12)
        last = viewLevel;

    int lowest = -1, highest = -1;
    for (int level = first; level <= last; ++level) {
        const int code = ResolvedCode(level, mx, my);
        bool counts = code != 0;
        // In level-follow mode other objects count only up to the view level, or up to 16 without
        // a cut.
        if (follow && counts && code != CELL_STATION && code != CELL_RAIL)
            counts = level <= (cut ? viewLevel : kNoThreshold);
        if (!counts)
            continue;
        if (lowest < 0)
            lowest = level;
        highest = level;
    }
    const PieceDrawServices& services = GetPieceDrawServices();
    const bool ships = services.cellHasShips && services.cellHasShips(mx, my);
    // Ships are drawn when the loop below passes level 2, so the range is stretched down to it:
    // content on levels 5 to 7 becomes 2 to 7, and a cell with nothing but ships becomes 2 to 2.
    if ((lowest < 0 || lowest > 2) && ships) {
        if (highest < 2)
            highest = 2;
        lowest = 2;
    }
    if (lowest < 0) {
        g_IsoView->m_iPieceResult = PIECE_DRAW_EMPTY;
        return FALSE;
    }

    SetSpriteBlend(dev);
    const int threshold = PassThreshold(view);
    BOOL drawn = FALSE;
    for (int level = lowest; level <= highest; ++level) {
        // Ships come before the cell's own piece, so a structure on level 2 is drawn over them.
        if (level == 2 && ships)
            DrawCellShips(view, threshold, mx, my, level);
        const BYTE* cell = CellAt(level, mx, my);
        if (!cell || cell[0] == CELL_EMPTY) {
            // Cars can be linked in a cell that holds no piece, so they are drawn here, where
            // DrawCellPiece is not reached.
            DrawCellCarNodes(level, mx, my);
            continue;
        }
        if (level <= 1) {
            const int code = ResolvedCode(level, mx, my);
            if (code == CELL_RAIL) {
                int l = level, ax = mx, ay = my;
                ResolveCellAnchor(&l, &ay, &ax, g_pCellMap);
                const int piece = l >= 0 ? g_pCellMap->Cell(l, ax, ay)[1] : 0;
                // Without a cut, rail on levels 0 and 1 is left out except for slopes. The skip
                // also leaves out the cell's cars, as DrawCellPiece is what draws them.
                if (!cut && piece != TRACK_PIECE_SLOPE)
                    continue;
                if (cut && (piece == kViaductLegTop || piece == kViaductLegLow))
                    continue;
            }
        }
        // Only a drawn piece makes the result TRUE; ships or loose cars alone do not.
        if (DrawCellPiece(view, mx, my, level, ground, threshold, 0) == PIECE_DRAW_DRAWN)
            drawn = TRUE;
    }
    // Must pair with SetSpriteBlend above. The earlier returns happen before blending is switched
    // on.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    return drawn;
}

BOOL DrawCellContentsWithAmbient(CMapView* view, int x, int y)
{
    CellPass pass;
    if (!BeginCellPass(view, x, y, &pass))
        return FALSE;
    IDirect3DDevice9* dev = pass.dev;
    const int mx = pass.mx, my = pass.my, ground = pass.ground, viewLevel = pass.viewLevel;
    const bool cut = pass.cut, follow = pass.follow;
    const PieceDrawServices& services = GetPieceDrawServices();
    auto hasAmbient = [&](int level) { return services.cellHasAmbient && services.cellHasAmbient(level, mx, my); };

    // This pass covers levels 0 to 2, and a cut at level 0 or 1 stops it there unless level-follow
    // mode is on.
    int last = 2;
    if (cut && !follow && (viewLevel == 0 || viewLevel == 1))
        last = viewLevel;
    int lowest = -1, highest = -1;
    for (int level = 0; level <= last; ++level) {
        const int code = ResolvedCode(level, mx, my);
        // In level-follow mode stations and rail are drawn where they lie
        // but do not widen the range.
        bool counts = code != 0 && !(follow && (code == CELL_STATION || code == CELL_RAIL));
        // An empty level counts when it holds ambient objects, so that they are drawn even where
        // nothing stands.
        if (!counts && code == 0 && !follow)
            counts = hasAmbient(level);
        if (!counts)
            continue;
        if (lowest < 0)
            lowest = level;
        highest = level;
    }
    if (lowest < 0) {
        g_IsoView->m_iPieceResult = PIECE_DRAW_EMPTY;
        return FALSE;
    }
    SetSpriteBlend(dev);
    const int threshold = PassThreshold(view);
    BOOL drawn = FALSE;
    for (int level = lowest; level <= highest; ++level) {
        const BYTE* cell = CellAt(level, mx, my);
        if (cell && cell[0] != CELL_EMPTY) {
            if (DrawCellPiece(view, mx, my, level, ground, threshold, 0) == PIECE_DRAW_DRAWN)
                drawn = TRUE;
        } else if (cut && level == viewLevel) {
            DrawCellCarNodes(level, mx, my);
        }
        // Drawn after the level's piece and before the next level, so ambient objects lie over
        // what they stand on and under what is above.
        if (hasAmbient(level))
            DrawCellAmbient(view, level, mx, my);
    }
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    return drawn;
}

BOOL DrawCellAtLevel(CMapView* view, int x, int y, int level)
{
    // The coordinates are already map cells here and are passed on without being turned.
    IDirect3DDevice9* dev = GetIsoSpriteDevice();
    if (!view || !dev || !OnMap(x, y) || level < 0 || level >= kLevels)
        return FALSE;
    SetSpriteBlend(dev);
    const int result = DrawCellPiece(view, x, y, level, GroundLevelAt(view, x, y), level, 1);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    return result == PIECE_DRAW_DRAWN;
}

BOOL DrawCellAtLevelRaised(CMapView* view, int x, int y, int level)
{
    IDirect3DDevice9* dev = GetIsoSpriteDevice();
    if (!view || !dev || !OnMap(x, y) || level < 0 || level >= kLevels)
        return FALSE;
    SetSpriteBlend(dev);
    const int result = DrawCellPiece(view, x, y, level, GroundLevelAt(view, x, y), level + 5, 1);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    return result == PIECE_DRAW_DRAWN;
}

int DrawCellPiece(CMapView* view, int x, int y, int level, int ground, int threshold, int clipMode)
{
    CIsoView* iso = g_IsoView;
    CPieceTypeTable* types = g_PieceTypeTable;
    BYTE* cell = CellAt(level, x, y);
    if (!view || !iso || !types || !cell || cell[0] == CELL_EMPTY) {
        if (iso)
            iso->m_iPieceResult = PIECE_DRAW_EMPTY;
        return PIECE_DRAW_EMPTY;
    }
    // Returns the result and also keeps it in the isometric view, where it can be read after the
    // call.
    auto finish = [iso](int result) {
        iso->m_iPieceResult = result;
        return result;
    };

    // 1. The anchor and the cell's offsets from it.
    int ax = x, ay = y, l = 0, m = 0;
    BYTE* anchor = cell;
    // A continuation cell holds its distance to the anchor in bytes 4 and 5: a cell at (18, 30)
    // with 2 and 0 belongs to the anchor at (20, 30). The same distances choose the slice further
    // down.
    if (cell[0] == CELL_CONTINUATION) {
        l = cell[4];
        m = cell[5];
        ax = x + l;
        ay = y + m;
        if (!OnMap(ax, ay))
            return finish(PIECE_DRAW_EMPTY);
        anchor = g_pCellMap->Cell(level, ax, ay);
        // The anchor must be a real piece. Following another continuation would give offsets that
        // do not belong to this cell.
        if (anchor[0] == CELL_EMPTY || anchor[0] == CELL_CONTINUATION)
            return finish(PIECE_DRAW_EMPTY);
    }
    const int code = anchor[0];
    const int subtype = anchor[1];
    const int orientation = anchor[2] & 3;

    // 2. Clipping by the view's clip lines.
    const bool sectionExempt = clipMode && (IsStationPart(code, subtype) || code == CELL_RAIL);
    bool levelRules = true;
    if (clipMode && !sectionExempt) {
        int vx = 0, vy = 0;
        // The clip lines lie in view coordinates, so the map cell is turned back before the
        // comparison.
        g_RotateViewCoord[view->m_iRotation & 3](x, y, &vx, &vy);
        if ((view->m_bCrossSectionX && vx > view->m_pRange->clipX) ||
            (view->m_bCrossSectionY && vy > view->m_pRange->clipY))
            return iso->m_iPieceResult;
        // Clip mode uses the cross-section test in place of the level rules.
        levelRules = false;
    }
    if (!sectionExempt && MarkCellClipped(g_pCellMap, level, y, x))
        return finish(PIECE_DRAW_HIDDEN);

    // 3. Tints.
    SetCellTints(level, x, y);

    // 4. Sizes.
    // A station track without its record is drawn as a country station with
    // short platforms.
    int stationStyle = 0, stationLength = 5;
    const bool station = IsStationPart(code, subtype);
    if (station && g_StationTable) {
        // Station records are found by the anchor's position, not by that of the cell being drawn.
        if (const StationRecord* record = FindStation(g_StationTable, ax, ay, level)) {
            stationStyle = record->style;
            stationLength = record->state.platformLength;
        }
    }
    int a = 1, b = 1;
    PieceSizes(types, code, subtype, orientation, stationLength, &a, &b);
    const int height = GetPieceHeightClass(types, code, subtype);

    // 5. Level rules.
    if (levelRules && !(clipMode && sectionExempt) && HiddenByLevel(code, subtype, height, level, ground, threshold))
        return finish(PIECE_DRAW_HIDDEN);

    // 6., 7. Slice offsets and position.
    PieceContext pc;
    pc.view = view;
    pc.rotation = view->m_iRotation & 3;
    pc.zoom = iso->GetZoom();
    pc.x = x;
    pc.y = y;
    pc.ax = ax;
    pc.ay = ay;
    pc.level = level;
    pc.ground = ground;
    pc.orientation = orientation;
    pc.a = a;
    pc.b = b;
    // The side of the object that faces the viewer: rotation 3 with orientation 2 gives 5 & 3 = 1.
    pc.variant = (pc.rotation + orientation) & 3;
    pc.stationStyle = stationStyle;
    pc.stationLength = stationLength;
    // Slice (0, 0) also decides which cell draws a slope's cars and the office building's light
    // points, so a change here moves those too.
    GetSliceOffsets(pc.rotation, l, m, a, b, &pc.s1, &pc.s2);
    pc.sx = iso->ProjectX(pc.rotation, float(x), float(y)) - iso->m_iScrollX;
    pc.sy = iso->ProjectY(pc.rotation, float(x), float(y)) - int(float(level) * pc.zoom * 33.0f) - iso->m_iScrollY;
    const bool waterShade =
        ground < 2 && level < 2 && view->m_pLand && IsMapCellMarked(pc.rotation, x, y, &view->m_pLand->m_Grid);
    pc.tint = waterShade ? PIECE_TINT_WATER : PIECE_TINT_DAY;

    // 8. Evening lights.
    PieceLightRecord* light = AdvancedLightRecord(code, subtype, ax, ay);

    // 9., 10. The category drawers, or the generic slice.
    int piece = subtype;
    const bool crossing = code == CELL_RAIL && subtype >= kCrossingRaised && subtype <= kCrossingLowered;
    // A crossing with a train in it (or marked by the trains in byte 4).
    const bool train = crossing && (iso->HasDrawNodes(level, y, x) || cell[4] != 0);
    bool generic = false;
    if (station) {
        // Station parts are drawn in two steps, 0 before the cars and 1 after them, so that trains
        // stand between the back and the front.
        DrawStationPart(pc, anchor, 0);
    } else if (code == 19 || code == 20) {
        DrawHighRiseBuilding(pc, code, subtype, light);
    } else if (code == CELL_AIRPORT && subtype <= 3) {
        DrawAirportPart(pc, light);
    } else if ((code == CELL_FACTORY && subtype >= 3) || (code == CELL_PORT && subtype >= 1 && subtype <= 13) ||
               code == CELL_MATERIAL_YARD) {
        DrawMaterialPiles(pc, code, subtype);
    } else if (code == CELL_RAIL && subtype == kTunnel) {
        DrawTunnelPortal(pc);
    } else if (code == CELL_RAIL && subtype >= TRACK_PIECE_SLOPE_TOP && subtype <= kSlopeLast) {
        // Off the ground level no slice is drawn, but the cell still goes on to its cars and
        // extras.
        if (level == ground)
            DrawPieceSlice(pc, code, subtype, pc.variant, pc.s1, pc.s2, 0);
    } else {
        generic = true;
    }
    if (generic) {
        int variant = pc.variant;
        if (crossing) {
            // The changed number is also given to the road traffic below, which therefore gets 54
            // while a train is in the cell.
            piece = CrossingBasePiece(subtype, train);
        } else if (code == CELL_RAIL && subtype >= kLeftPointFirst && subtype <= kLeftPointLast) {
            piece = RotatePieceCode(subtype, pc.rotation);
            variant = 0;
        } else if ((code == CELL_BULLET_TRAIN || code == CELL_MAGLEV) && subtype <= 5 &&
                   ((orientation == 0 && (pc.rotation == 1 || pc.rotation == 2)) ||
                    (orientation == 1 && (pc.rotation == 2 || pc.rotation == 3)))) {
            // Swaps the pairs 0 and 1, 2 and 3, 4 and 5. With orientation 0, subtype 2 is drawn as
            // 3 in rotations 1 and 2 and as 2 in rotations 0 and 3.
            piece = subtype ^ 1;
        }
        DrawPieceSlice(pc, code, piece, variant, pc.s1, pc.s2, 0);
        // 11. The evening-light overlay of the slice (station parts and
        // airports light their own records).
        if (code != CELL_STATION && code != CELL_AIRPORT)
            DrawLightOverlay(pc, code, piece, variant, pc.s1, pc.s2, 0, light, 0);
    }

    // 12. Further track pieces.
    if (code == CELL_RAIL)
        DrawFurtherTrackPieces(pc, anchor);
    // 13. Road traffic.
    if (code == CELL_ROAD)
        DrawRoadTraffic(pc, 0);
    else if (crossing)
        DrawRoadTraffic(pc, piece);
    // 14. Train cars. A slope's slice at the view's front (the last of its
    // cells drawn) draws the cars of all four cells over the whole slope;
    // its other slices leave theirs to it, so no car is drawn twice (their
    // translucent edges would show doubled). A slope cell drawn by itself
    // draws its own.
    const bool slope = code == CELL_RAIL && subtype == TRACK_PIECE_SLOPE;
    // The order matters: this test must come first, or the front slice drawn in clip mode would
    // show only its own cars.
    if (slope && pc.s1 == 0 && pc.s2 == 0)
        DrawSlopeCarNodes(pc);
    else if (!slope || clipMode)
        DrawCellCarNodes(level, x, y);
    // 15. Light points of the large office building.
    if (code == CELL_GROUND_AND_OFFICES && subtype == 3 && pc.s1 == 0 && pc.s2 == 0 &&
        g_OptionBlock[kOptionTimeOfDay].value != 0)
        DrawStructureNightLights(orientation, float(pc.sx), float(pc.sy), pc.zoom);
    // 16. Extras in front of the cars.
    if (station)
        DrawStationPart(pc, anchor, 1);
    else if (code == CELL_RAIL)
        DrawTrackExtras(pc, cell, subtype, train);
    return finish(PIECE_DRAW_DRAWN);
}
