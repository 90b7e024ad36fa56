// Projection tables, projection with zoom and the per-cell draw lists.
#include "mapview/iso_view.h"

#include <bit>
#include <cstddef>

#include "platform/system/localheap.h"

// Filled by CIsoView::Init and zero until then. They hold zoom 1 positions, so a change of zoom,
// scroll or rotation does not require filling them again.
int32_t g_IsoScreenX[4][ISO_CELLS][ISO_CELLS];
int32_t g_IsoScreenY[4][ISO_CELLS][ISO_CELLS];
int32_t g_IsoLevelHeight[ISO_LEVELS];

IsoComplexAnchor g_PortAnchor = {0, 0, 100, 100, 0};
IsoComplexAnchor g_FactoryAnchor = {0, 0, 100, 100, 0};
IsoComplexAnchor g_AirportAnchor = {0, 0, 100, 100, 0};

namespace {

// Allocation, clearing and freeing of the heads must all use this same size.
constexpr size_t kHeadBytes = sizeof(CIsoDrawNode*) * size_t(ISO_HEAD_COUNT);

// Page position of (x, y) in a rotation, each term scaled by `s`.
float ProjectXf(int rotation, float x, float y, float s)
{
    // The constants shift the map so that its leftmost cell lands at about 0: in rotation 2, x =
    // 255 gives -9690 + 9690 = 0, and in rotation 0, y = 255 gives -6375 + 6374 = -1. They are
    // scaled like the other terms, so the whole page grows and shrinks from its origin.
    switch (rotation) {
    case 0: return 38.0f * s * x - 25.0f * s * y + 6374.0f * s;
    case 1: return 25.0f * s * x + 38.0f * s * y;
    case 2: return -38.0f * s * x + 25.0f * s * y + 9690.0f * s;
    case 3: return -25.0f * s * x - 38.0f * s * y + 16065.0f * s;
    default: return 0.0f;
    }
}

float ProjectYf(int rotation, float x, float y, float s)
{
    switch (rotation) {
    case 0: return 19.0f * s * x + 25.0f * s * y;
    case 1: return 19.0f * s * y - 25.0f * s * x + 6374.0f * s;
    case 2: return -25.0f * s * y - 19.0f * s * x + 11219.0f * s;
    case 3: return 25.0f * s * x - 19.0f * s * y + 4844.0f * s;
    default: return 0.0f;
    }
}

bool CellInRange(int level, int x, int y)
{
    return level >= 0 && level < ISO_LEVELS && x >= 0 && x < ISO_CELLS && y >= 0 && y < ISO_CELLS;
}

// x runs fastest, then y, then level: level 1, y 2, x 3 is (256 + 2) * 256 + 3 = 66051. There is
// no range check here, so CellInRange must pass first; note that it takes x before y.
size_t HeadIndex(int level, int y, int x)
{
    return (size_t(level) * ISO_CELLS + size_t(y)) * ISO_CELLS + size_t(x);
}

}  // namespace

CIsoDrawNode::CIsoDrawNode()
    : m_pPrev(nullptr), m_pNext(nullptr), m_fPosition(0.0f), m_fDepth(0.0f), m_pImage(nullptr),
      m_pNightImage(nullptr)
{
}

int CalcIsoScreenX(int rotation, float x, float y) { return static_cast<int>(ProjectXf(rotation, x, y, 1.0f)); }
int CalcIsoScreenY(int rotation, float x, float y) { return static_cast<int>(ProjectYf(rotation, x, y, 1.0f)); }

int GetIsoScreenX(int rotation, int y, int x)
{
    // The arguments come as y, x, matching the table's index order, while CalcIsoScreenX takes x,
    // y. A cell off the map reads as 0, which is also a valid position.
    if (rotation < 0 || rotation > 3 || x < 0 || x >= ISO_CELLS || y < 0 || y >= ISO_CELLS)
        return 0;
    return g_IsoScreenX[rotation][y][x];
}

int GetIsoScreenY(int rotation, int y, int x)
{
    if (rotation < 0 || rotation > 3 || x < 0 || x >= ISO_CELLS || y < 0 || y >= ISO_CELLS)
        return 0;
    return g_IsoScreenY[rotation][y][x];
}

// Levels beyond the table are computed like the negative ones.
int GetIsoLevelHeight(int level)
{
    if (level >= 0 && level < ISO_LEVELS)
        return g_IsoLevelHeight[level];
    return CalcLevelHeight(level);
}

int CalcLevelHeight(int level) { return level * ISO_LEVEL_PIXELS; }

CIsoView::CIsoView() = default;

CIsoView::~CIsoView() { Release(); }

BOOL CIsoView::Init()
{
    // Frees the heads of an earlier Init, which would otherwise leak when the pointer is
    // overwritten.
    Release();
    // Zero pages read as empty lists: only the pages of cells that ever
    // held a node take memory.
    m_ppHeads = static_cast<CIsoDrawNode**>(PlatformAllocZeroPages(kHeadBytes));
    if (m_ppHeads)
        m_nHeads = ISO_HEAD_COUNT;
    // The tables are filled even when the heads could not be allocated, so projection still works
    // while the list methods find no slot and do nothing.
    for (int r = 0; r < 4; ++r)
        for (int y = 0; y < ISO_CELLS; ++y)
            for (int x = 0; x < ISO_CELLS; ++x) {
                g_IsoScreenX[r][y][x] = CalcIsoScreenX(r, float(x), float(y));
                g_IsoScreenY[r][y][x] = CalcIsoScreenY(r, float(x), float(y));
            }
    for (int i = 0; i < ISO_LEVELS; ++i)
        g_IsoLevelHeight[i] = CalcLevelHeight(i);
    return m_ppHeads ? TRUE : FALSE;
}

void CIsoView::Release()
{
    PlatformFreeZeroPages(m_ppHeads, kHeadBytes);
    // With the pointer null, GetHeadSlot returns null and the list methods turn into no-ops. Nodes
    // are not touched and keep whatever links they had.
    m_ppHeads = nullptr;
    m_nHeads = 0;
}

int CIsoView::ProjectX(int rotation, float x, float y) const
{
    return static_cast<int>(ProjectXf(rotation, x, y, m_fZoom));
}

int CIsoView::ProjectY(int rotation, float x, float y) const
{
    return static_cast<int>(ProjectYf(rotation, x, y, m_fZoom));
}

int CIsoView::GetZoomedLevelHeight(int level) const
{
    // Multiplied as floats and cut once at the end: level 3 at zoom 0.5 is 49.5, returned as 49.
    return static_cast<int>(float(level) * m_fZoom * float(ISO_LEVEL_PIXELS));
}

void CIsoView::GetScroll(int* x, int* y) const
{
    *x = m_iScrollX;
    *y = m_iScrollY;
}

void CIsoView::SetScroll(int x, int y)
{
    m_iScrollX = x;
    m_iScrollY = y;
}

int CIsoView::GetRelativeRotation(int delta) const
{
    // The remainder keeps the sign of its left side, so rotation 0 with delta -1 gives -1, which
    // becomes 3.
    int r = (m_iRotation + delta) % 4;
    return r < 0 ? r + 4 : r;
}

CIsoDrawNode** CIsoView::GetHeadSlot(int level, int y, int x) const
{
    if (!m_ppHeads || !CellInRange(level, x, y))
        return nullptr;
    return &m_ppHeads[HeadIndex(level, y, x)];
}

CIsoDrawNode* CIsoView::GetHead(int level, int y, int x) const
{
    CIsoDrawNode** slot = GetHeadSlot(level, y, x);
    return slot ? *slot : nullptr;
}

int CIsoView::HasDrawNodes(int level, int y, int x) const { return GetHead(level, y, x) ? 1 : 0; }

// The node is not taken out of a list it is still filed in, so RemoveNode has to come first when
// it moves to another cell.
void CIsoView::InsertNode(int level, CIsoDrawNode* node, int x, int y)
{
    CIsoDrawNode** head = GetHeadSlot(level, y, x);
    if (!head || !node)
        return;
    // Both links are written here, so a node that still carries links from
    // an emptied list cannot drag that list along.
    if (!*head) {
        node->m_pPrev = nullptr;
        node->m_pNext = nullptr;
        *head = node;
        return;
    }
    CIsoDrawNode* cur = *head;
    // Passing equal depths keeps nodes of the same depth in insertion order: a new 2 in the list
    // 1, 2, 5 goes between 2 and 5. The test is written as a negation, so a depth that is not a
    // number runs to the end of the list.
    while (!(node->m_fDepth < cur->m_fDepth)) {
        if (!cur->m_pNext) {
            cur->m_pNext = node;
            node->m_pPrev = cur;
            node->m_pNext = nullptr;
            return;
        }
        cur = cur->m_pNext;
    }
    node->m_pNext = cur;
    // The node must take over the previous link before cur's own is overwritten below. A null link
    // means that cur was the first node, so the head slot has to change instead of a neighbour.
    node->m_pPrev = cur->m_pPrev;
    if (cur->m_pPrev)
        cur->m_pPrev->m_pNext = node;
    else
        *head = node;
    cur->m_pPrev = node;
}

// A node's list is found by walking its previous links to the first node and
// looking for the head slot that holds it. Links that do not agree with
// their neighbours are stale (the list was emptied under the node): then the
// node is in no list.
CIsoDrawNode** CIsoView::FindListOf(CIsoDrawNode* node) const
{
    if (!m_ppHeads || (!node->m_pPrev && !node->m_pNext))
        return nullptr;
    if (node->m_pNext && node->m_pNext->m_pPrev != node)
        return nullptr;
    CIsoDrawNode* first = node;
    // Each step checks that the neighbour points back. The step limit ends the walk if the links
    // form a ring, where those checks would pass for ever.
    for (int steps = 0; first->m_pPrev; ++steps) {
        if (first->m_pPrev->m_pNext != first || steps > ISO_HEAD_COUNT)
            return nullptr;
        first = first->m_pPrev;
    }
    // Up to 1,048,576 slots are compared, so this is the slow path, used when a node is not in the
    // list of the cell its caller named. No match means that the list was emptied and the links
    // are leftovers.
    for (int i = 0; i < m_nHeads; ++i)
        if (m_ppHeads[i] == first)
            return &m_ppHeads[i];
    return nullptr;
}

void CIsoView::RemoveNode(int level, int x, int y, CIsoDrawNode* node)
{
    CIsoDrawNode** head = GetHeadSlot(level, y, x);
    if (!head || !*head || !node)
        return;
    bool found = false;
    for (CIsoDrawNode* cur = *head; cur; cur = cur->m_pNext)
        if (cur == node) {
            found = true;
            break;
        }
    // The node may have been filed under another cell than the one given, so its real list is
    // looked up from its links.
    if (!found)
        head = FindListOf(node);
    if (head) {
        if (*head == node) {
            *head = node->m_pNext;
            if (node->m_pNext)
                node->m_pNext->m_pPrev = nullptr;
        } else {
            // The previous link cannot be null here: a node that is in the list without being its
            // head has a node before it.
            node->m_pPrev->m_pNext = node->m_pNext;
            if (node->m_pNext)
                node->m_pNext->m_pPrev = node->m_pPrev;
        }
    }
    node->m_pPrev = nullptr;
    node->m_pNext = nullptr;
}

void CIsoView::ClearDrawLists()
{
    // Only the heads are zeroed, so nodes that were filed keep stale links. InsertNode overwrites
    // them and FindListOf checks them against the neighbours, so neither relies on a node's links
    // being null after a clear.
    if (m_ppHeads)
        PlatformClearZeroPages(m_ppHeads, kHeadBytes);
}

void GetPieceSpriteOrigin(int rotation, int x, int y, int level, int sizeA, int sizeB, int spriteHeight,
                          float scale, int* sx, int* sy)
{
    // Odd rotations swap the footprint's sides. Each cell beyond the first moves the sprite 38
    // pixels left, and its top rises by the height - 64 + 19, all times the scale: size 2 and
    // height 128 at scale 1 give 38 left and 83 up.
    int size = (rotation & 1) ? sizeB : sizeA;
    int bx, by;
    float s = scale;
    const bool tables = scale >= 0.0f;
    if (tables) {
        // The tables cover cells 0 to 255 only and give 0 outside them; the projected branch
        // accepts cells off the map.
        bx = GetIsoScreenX(rotation, y, x);
        by = GetIsoScreenY(rotation, y, x);
    } else {
        s = g_IsoView ? g_IsoView->GetZoom() : 1.0f;
        bx = g_IsoView ? g_IsoView->ProjectX(rotation, float(x), float(y)) : CalcIsoScreenX(rotation, float(x), float(y));
        by = g_IsoView ? g_IsoView->ProjectY(rotation, float(x), float(y)) : CalcIsoScreenY(rotation, float(x), float(y));
    }
    *sx = bx + static_cast<int>(s * float(-38 * (size - 1)));
    *sy = by - static_cast<int>(s * float(static_cast<int>((float(spriteHeight) / 64.0f - 1.0f) * 64.0f + 19.0f)));
    // Table positions are at zoom 1, so the level height is taken unscaled as well, whatever
    // `scale` is; the projected branch scales it with the zoom.
    if (tables)
        *sy -= GetIsoLevelHeight(level);
    else
        *sy -= static_cast<int>(float(level) * s * float(ISO_LEVEL_PIXELS));
}

void GetComplexAnchorPair(const IsoComplexAnchor& anchor, int* x, int* y)
{
    *x = anchor.x;
    *y = anchor.y;
}

void SetComplexAnchorPair(IsoComplexAnchor& anchor, int x, int y)
{
    anchor.x = x;
    anchor.y = y;
}

void GetComplexAnchorTriple(const IsoComplexAnchor& anchor, int* a, int* b, int* c)
{
    *a = anchor.a;
    *b = anchor.b;
    *c = anchor.c;
}

void SetComplexAnchorTriple(IsoComplexAnchor& anchor, int a, int b, int c)
{
    anchor.a = a;
    anchor.b = b;
    anchor.c = c;
}

void SetComplexAnchorPreview(IsoComplexAnchor& anchor, int x, int y, int level, float scale)
{
    SetComplexAnchorTriple(anchor, x, y, level);
    // The bits are stored, not the rounded value: a scale of 1.0 is kept as 1065353216. For a
    // preview the pair must therefore be read through GetComplexAnchorScale and not as
    // coordinates.
    SetComplexAnchorPair(anchor, std::bit_cast<int32_t>(scale), 0);
}

float GetComplexAnchorScale(const IsoComplexAnchor& anchor) { return std::bit_cast<float>(anchor.x); }

// A size of 1 along an axis gives 0 for the rows that use it.
int RotatePartX(int rotation, int x, int y, int sizeX, int sizeY)
{
    // The mask also maps negative rotations, -1 to 3. In a 3 x 2 footprint, part (2, 0) goes to
    // (1, 2) in rotation 1, (0, 1) in rotation 2 and (0, 0) in rotation 3.
    switch (rotation & 3) {
    case 0: return x;
    case 1: return sizeY > 1 ? sizeY - 1 - y : 0;
    case 2: return sizeX > 1 ? sizeX - 1 - x : 0;
    default: return y;
    }
}

// Must stay paired with RotatePartX: both take the unrotated position and sizes, and for odd
// rotations the result lies in a footprint with its sides swapped.
int RotatePartY(int rotation, int x, int y, int sizeX, int sizeY)
{
    switch (rotation & 3) {
    case 0: return y;
    case 1: return x;
    case 2: return sizeY > 1 ? sizeY - 1 - y : 0;
    default: return sizeX > 1 ? sizeX - 1 - x : 0;
    }
}
