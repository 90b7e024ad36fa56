/*
 * Loads, caches, releases and draws the pictures of the 2D interface: menu parts, staff faces and
 * train type icons. Paths are filled in during static initialisation, LoadUiResources then loads
 * the main set, and the remaining rows load in groups or when a part that needs them is drawn. A
 * row width of 0 means "not loaded" and is what LoadUiTexture tests, so texture and size have to
 * change together. Drawing ends in DrawQuad or DrawQuadRotated. Game data comes through the
 * callbacks in g_UiPictureServices, which have to be set before LoadUiResources for icons and the
 * new game list to be filled; an unset callback is skipped.
 */
#include "graphics/ui_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/parallel_jobs.h"
#include "graphics/d3d_device.h"
#include "graphics/draw2d.h"
#include "graphics/texture_cache.h"
#include "platform/d3d9/d3d9_loading.h"

UiPictureRow g_UiTextureTable[UI_PICTURE_COUNT] = {};
IDirect3DTexture9* g_pUiTextures[UI_PICTURE_COUNT] = {};
UiQuad g_UiQuads[UI_PICTURE_COUNT] = {};
StaffFaceRecord g_StaffFaces[STAFF_FACE_COUNT] = {};
IDirect3DTexture9* g_pStaffFaceTextures[STAFF_FACE_COUNT] = {};
UiQuad g_StaffFaceQuads[STAFF_FACE_COUNT] = {};
IDirect3DTexture9* g_pTrainTypeTextures[TRAIN_TYPE_PICTURE_COUNT] = {};
UiQuad g_TrainTypeQuads[TRAIN_TYPE_PICTURE_COUNT] = {};
IconCacheSlot g_LargeIconCache[ICON_CACHE_SLOTS] = {};
IconCacheSlot g_MediumIconCache[ICON_CACHE_SLOTS] = {};
UiQuad g_LargeIconQuads[TRAIN_TYPE_PICTURE_COUNT] = {};
UiQuad g_MediumIconQuads[TRAIN_TYPE_PICTURE_COUNT] = {};
IDirect3DTexture9* g_pUiExtraTexture = nullptr;
UiPictureServices g_UiPictureServices;

namespace {

// Corners in strip order: top left, top right, bottom left, bottom right. The texture coordinates
// cover the whole picture; the 64 x 64 size is a placeholder that the draw functions overwrite.
const UiQuad kQuadTemplate = {{
    {0.0f, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f},
    {64.0f, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 1.0f, 0.0f},
    {0.0f, 64.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 1.0f},
    {64.0f, 64.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 1.0f, 1.0f},
}};

// The row and face paths come from the one picture table.
struct TablePaths {
    TablePaths()
    {
        for (int i = 0; i < UI_PICTURE_COUNT; ++i)
            g_UiTextureTable[i].m_pszPath = UiPicturePath(i);
        for (int i = 0; i < STAFF_FACE_COUNT; ++i) {
            g_StaffFaces[i].m_bEnabled = 1;
            g_StaffFaces[i].m_pszPath = StaffFacePath(i);
        }
        // Type 0 is a valid key, so a zeroed slot would pass for a cached type 0 with no texture.
        // -1 marks a slot as empty.
        for (IconCacheSlot* cache : {g_LargeIconCache, g_MediumIconCache})
            for (int i = 0; i < ICON_CACHE_SLOTS; ++i)
                cache[i] = IconCacheSlot{-1, nullptr};
    }
};
// Defined below the tables because its constructor writes to them, and globals of one source file
// are initialised from top to bottom.
const TablePaths g_tablePaths;

// Takes the pointer by reference and clears it, so a second release of the same variable does
// nothing.
void ReleaseTexture(IDirect3DTexture9*& t)
{
    if (t) {
        t->Release();
        t = nullptr;
    }
}

D3DFORMAT DefaultFormat() { return g_pD3DDevice ? g_pD3DDevice->m_DefaultTextureFormat : D3DFMT_A8R8G8B8; }

IDirect3DDevice9* Device() { return Draw2DDevice(); }

// Clamps alpha and puts it in the top byte: 128 gives 0x80FFFFFF, 300 gives 0xFFFFFFFF. The cast
// comes before the shift because a signed int would overflow from 128 up.
D3DCOLOR White(int alpha) { return (static_cast<DWORD>(std::clamp(alpha, 0, 255)) << 24) | 0xFFFFFF; }

// The array bound is tested before the callbacks are called, and trainTypeInUse is asked only
// about a type below the current count. With either callback unset, no type exists.
bool TrainTypeExists(int type)
{
    const UiPictureServices& s = g_UiPictureServices;
    if (type < 0 || type >= TRAIN_TYPE_PICTURE_COUNT || !s.trainTypeCount || !s.trainTypeInUse)
        return false;
    return type < s.trainTypeCount() && s.trainTypeInUse(type);
}

// size is 0 for the pictures of LoadTrainTypePicture, 1 for the medium cache and 2 for the large
// one. Returns null for a type that does not exist; the caller owns the texture and releases it.
IDirect3DTexture9* LoadIcon(int type, int size)
{
    if (!TrainTypeExists(type) || !g_UiPictureServices.loadTrainTypeIcon)
        return nullptr;
    IDirect3DTexture9* texture = g_UiPictureServices.loadTrainTypeIcon(type, size);
    // Loaded with the game data on the loader thread: to OpenGL by the
    // loading screen's presents, not in the first frame that draws it.
    if (texture)
        texture->PreLoad();
    return texture;
}

// Fills a quad with a rectangle (corners in strip order) and draws it.
void DrawQuad(UiQuad& q, IDirect3DBaseTexture9* texture, float x0, float y0, float x1, float y1, D3DCOLOR colour)
{
    IDirect3DDevice9* device = Device();
    if (!device)
        return;
    // Starting from the template restores the texture coordinates at each draw, so the stored quad
    // carries nothing over. Since they belong to the vertices, passing x0 greater than x1 mirrors
    // the picture.
    q = kQuadTemplate;
    q.v[0].x = x0;
    q.v[0].y = y0;
    q.v[1].x = x1;
    q.v[1].y = y0;
    q.v[2].x = x0;
    q.v[2].y = y1;
    q.v[3].x = x1;
    q.v[3].y = y1;
    for (auto& v : q.v)
        v.colour = colour;
    BeginTexturedDraw(device, texture);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q.v, sizeof(TexturedVertex2D));
    EndDraw(device);
}

// Turns the rectangle by angle (radians) about (cx, cy). With y running down, a positive angle
// turns clockwise: for a 64 x 64 picture at (0, 0) about (32, 32), a quarter turn takes the top
// left corner to (64, 0), stored as (63.5, -0.5) after the half pixel shift that lines texels up
// with pixel centres in Direct3D 9.
void DrawQuadRotated(UiQuad& q, IDirect3DBaseTexture9* texture, float x, float y, float w, float h, float cx,
                     float cy, float angle, D3DCOLOR colour)
{
    IDirect3DDevice9* device = Device();
    if (!device)
        return;
    q = kQuadTemplate;
    const float c = std::cos(angle), s = std::sin(angle);
    const float px[4] = {x, x + w, x, x + w};
    const float py[4] = {y, y, y + h, y + h};
    for (int i = 0; i < 4; ++i) {
        const float dx = px[i] - cx, dy = py[i] - cy;
        q.v[i].x = cx + dx * c - dy * s - 0.5f;
        q.v[i].y = cy + dx * s + dy * c - 0.5f;
        q.v[i].colour = colour;
    }
    BeginTexturedDraw(device, texture);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q.v, sizeof(TexturedVertex2D));
    EndDraw(device);
}

// A viewport over the clip rectangle for the life of the object, the
// previous one put back after. The rectangle is first cut to the current
// viewport: a viewport reaching past the target is refused by the device,
// which would leave the drawing unclipped. Empty when nothing of the
// rectangle is on the screen; the caller then draws nothing.
class ClipViewport {
public:
    ClipViewport(IDirect3DDevice9* device, const RECT& clip) : m_device(device)
    {
        if (!m_device)
            return;
        m_device->GetViewport(&m_saved);
        // With a viewport from 0 to 800, a clip from 750 to 900 becomes left 750 and right 800, a
        // width of 50. A clip starting at 820 gives right <= left, so the viewport is not touched
        // and Empty() is true.
        const LONG left = std::max<LONG>(clip.left, static_cast<LONG>(m_saved.X));
        const LONG top = std::max<LONG>(clip.top, static_cast<LONG>(m_saved.Y));
        const LONG right = std::min<LONG>(clip.right, static_cast<LONG>(m_saved.X + m_saved.Width));
        const LONG bottom = std::min<LONG>(clip.bottom, static_cast<LONG>(m_saved.Y + m_saved.Height));
        if (right <= left || bottom <= top)
            return;
        const D3DVIEWPORT9 vp{static_cast<DWORD>(left), static_cast<DWORD>(top), static_cast<DWORD>(right - left),
                              static_cast<DWORD>(bottom - top), 0.0f, 1.0f};
        // Set only when the device took the new viewport. The destructor then restores the old one
        // only if it was really replaced, and a refused viewport counts as empty.
        m_set = SUCCEEDED(m_device->SetViewport(&vp));
    }
    ~ClipViewport()
    {
        if (m_set)
            m_device->SetViewport(&m_saved);
    }
    bool Empty() const { return !m_set; }

private:
    IDirect3DDevice9* m_device;
    D3DVIEWPORT9 m_saved{};
    bool m_set = false;
};

// Returns the slot holding the type, loading it if needed, or -1 for a type out of range. A miss
// takes the first slot whose type is not on screen, so icons in view are not evicted while another
// slot is free. An icon that gives no texture is still cached under its key with a null pointer,
// so it is not asked for again at each draw.
int FindOrLoadIcon(IconCacheSlot* cache, UiQuad* quads, int size, int type)
{
    if (type < 0 || type >= TRAIN_TYPE_PICTURE_COUNT)
        return -1;
    for (int i = 0; i < ICON_CACHE_SLOTS; ++i)
        if (cache[i].m_iKey == type)
            return i;
    int visible[ICON_CACHE_SLOTS];
    for (int& v : visible)
        v = -1;
    if (g_UiPictureServices.visibleTrainTypes)
        g_UiPictureServices.visibleTrainTypes(visible);
    int slot = 0;
    for (int i = 0; i < ICON_CACHE_SLOTS; ++i) {
        bool shown = false;
        // The v >= 0 test keeps the -1 padding of visible from matching the -1 key of an empty
        // slot, which would make empty slots look occupied.
        for (int v : visible)
            shown = shown || (cache[i].m_iKey == v && v >= 0);
        if (!shown) {
            slot = i;
            break;
        }
    }
    // Reached with slot 0 when all slots are on screen; that icon is then replaced.
    ReleaseTexture(cache[slot].m_pTexture);
    cache[slot].m_pTexture = LoadIcon(type, size);
    quads[type] = kQuadTemplate;
    cache[slot].m_iKey = type;
    return slot;
}

// Clears the keys but leaves the textures in their slots, where FindOrLoadIcon releases each one
// as it reuses the slot. The visible types are then loaded again: with 7 and 3 visible, 7 takes
// slot 0 and 3 takes slot 1, because slot 0 already shows a visible type by then.
void ResetIconCache(IconCacheSlot* cache, int (*findOrLoad)(int))
{
    for (int i = 0; i < ICON_CACHE_SLOTS; ++i)
        cache[i].m_iKey = -1;
    int visible[ICON_CACHE_SLOTS];
    for (int& v : visible)
        v = -1;
    if (g_UiPictureServices.visibleTrainTypes)
        g_UiPictureServices.visibleTrainTypes(visible);
    for (int v : visible)
        if (v >= 0)
            findOrLoad(v);
}

void ReleaseIconCache(IconCacheSlot* cache)
{
    for (int i = 0; i < ICON_CACHE_SLOTS; ++i) {
        if (cache[i].m_iKey != -1)
            ReleaseTexture(cache[i].m_pTexture);
        cache[i].m_iKey = -1;
    }
}

void DrawTrainTexture(IDirect3DTexture9* texture, UiQuad& quad, float x, float y, float w, float h, int alpha,
                      const RECT& clip)
{
    // Has to stay a named local: its destructor restores the old viewport after DrawQuad has run.
    // The clip is in screen coordinates, so unlike x it does not get the UI offset.
    ClipViewport viewport(Device(), clip);
    if (viewport.Empty())
        return;
    const float dx = static_cast<float>(GetUiOffsetX());
    DrawQuad(quad, texture, x + dx, y, x + dx + w, y + h, White(alpha));
}

UiPart* PartAt(int part) { return (part >= 0 && part < UI_PART_COUNT) ? &g_UiParts[part] : nullptr; }

// The picture of a part, loaded on demand; its row or -1.
int PartPicture(const UiPart& p)
{
    // A picture that fails to load still gives its row, with size 0 and a null texture, and the
    // load is tried again at the next call because its width is still 0.
    const int row = p.m_cTexture;
    if (row >= UI_PICTURE_COUNT)
        return -1;
    LoadUiTexture(row);
    return row;
}

// Rows 0 and 1 are drawn only when bit 0 of the flags is set; a part with a higher row draws its
// picture regardless.
bool PartDrawsPicture(const UiPart& p) { return (p.m_cFlags & 1) != 0 || p.m_cTexture > 1; }

}  // namespace

// ---------------------------------------------------------------------------
// Loading and release

void LoadUiTexture(int row)
{
    // A row with a width is already loaded, which makes the call cheap enough for each draw. Only
    // entries of this row are written, so different rows can load on different threads at once,
    // but one row must not be loaded by two threads.
    if (row < 0 || row >= UI_PICTURE_COUNT || g_UiTextureTable[row].m_iWidth != 0)
        return;
    ReleaseTexture(g_pUiTextures[row]);
    // A 16-bit default with alpha is raised to 32 bits for these rows. The staff faces keep the
    // default as it is.
    D3DFORMAT format = DefaultFormat();
    if (format == D3DFMT_A4R4G4B4 || format == D3DFMT_A1R5G5B5)
        format = D3DFMT_A8R8G8B8;
    D3DXIMAGE_INFO info{};
    IDirect3DTexture9* texture = nullptr;
    if (SUCCEEDED(LoadTexture(g_UiTextureTable[row].m_pszPath, format, &texture, &info, nullptr)) && texture) {
        // To OpenGL now (from the loader thread: by the next presents), not
        // in the first frame that draws it.
        texture->PreLoad();
        g_pUiTextures[row] = texture;
        g_UiTextureTable[row].m_iWidth = static_cast<int32_t>(info.Width);
        g_UiTextureTable[row].m_iHeight = static_cast<int32_t>(info.Height);
    }
    g_UiQuads[row] = kQuadTemplate;
}

void LoadTitleTextures()
{
    for (int row = UI_ROW_TITLE_FIRST; row <= UI_ROW_TITLE_LAST; ++row)
        LoadUiTexture(row);
}

void LoadEventTextures()
{
    for (int row = UI_ROW_EVENT_FIRST; row <= UI_ROW_EVENT_LAST; ++row)
        LoadUiTexture(row);
}

void LoadStaffTextures()
{
    for (int row = UI_ROW_STAFF_FIRST; row <= UI_ROW_STAFF_LAST; ++row)
        LoadUiTexture(row);
}

// Zeroing the size is what allows LoadUiTexture to load the row again; with the old width left in
// place it would return early and the texture would stay null.
void ReleaseUiTexture(int row)
{
    if (row < 0 || row >= UI_PICTURE_COUNT)
        return;
    ReleaseTexture(g_pUiTextures[row]);
    g_UiTextureTable[row].m_iWidth = 0;
    g_UiTextureTable[row].m_iHeight = 0;
}

void ReleaseStaffTextures()
{
    for (int row = UI_ROW_STAFF_FIRST; row <= UI_ROW_STAFF_LAST; ++row)
        ReleaseUiTexture(row);
}

void ReleaseEventTextures()
{
    for (int row = UI_ROW_EVENT_FIRST; row <= UI_ROW_EVENT_LAST; ++row)
        ReleaseUiTexture(row);
}

// Has no "already loaded" test: each call releases the old texture and reads the file again. On
// failure the size becomes 0, so DrawUiImage gets a rectangle with no area.
void LoadFaceImage(int slot)
{
    if (slot < 0 || slot >= STAFF_FACE_COUNT)
        return;
    StaffFaceRecord& f = g_StaffFaces[slot];
    ReleaseTexture(g_pStaffFaceTextures[slot]);
    D3DXIMAGE_INFO info{};
    IDirect3DTexture9* texture = nullptr;
    if (SUCCEEDED(LoadTexture(f.m_pszPath, DefaultFormat(), &texture, &info, nullptr)) && texture) {
        g_pStaffFaceTextures[slot] = texture;
        f.m_iWidth = static_cast<int32_t>(info.Width);
        f.m_iHeight = static_cast<int32_t>(info.Height);
    } else {
        f.m_iWidth = f.m_iHeight = 0;
    }
    g_StaffFaceQuads[slot] = kQuadTemplate;
}

void LoadTrainTypePicture(int type)
{
    if (type < 0 || type >= TRAIN_TYPE_PICTURE_COUNT)
        return;
    ReleaseTexture(g_pTrainTypeTextures[type]);
    g_pTrainTypeTextures[type] = LoadIcon(type, 0);
    g_TrainTypeQuads[type] = kQuadTemplate;
}

int FindOrLoadLargeIcon(int type) { return FindOrLoadIcon(g_LargeIconCache, g_LargeIconQuads, 2, type); }
int FindOrLoadMediumIcon(int type) { return FindOrLoadIcon(g_MediumIconCache, g_MediumIconQuads, 1, type); }
void ResetLargeIconCache() { ResetIconCache(g_LargeIconCache, FindOrLoadLargeIcon); }
void ResetMediumIconCache() { ResetIconCache(g_MediumIconCache, FindOrLoadMediumIcon); }
void ReleaseLargeIconCache() { ReleaseIconCache(g_LargeIconCache); }
void ReleaseMediumIconCache() { ReleaseIconCache(g_MediumIconCache); }

int32_t g_iNewGameListRows = 4;
int32_t g_nNewGameListHeight = 4 * NEW_GAME_LIST_ROW_HEIGHT;

void RefreshNewGameList()
{
    if (!g_UiPictureServices.refreshNewGameList)
        return;
    // The list keeps room for four rows however few games there are.
    g_iNewGameListRows = std::max(g_UiPictureServices.refreshNewGameList(), 4);
    g_nNewGameListHeight = g_iNewGameListRows * NEW_GAME_LIST_ROW_HEIGHT;
}

void LoadUiResources()
{
    // Without this, rows still marked as loaded would be skipped. It has to be finished before the
    // jobs start, since each job reads the width of its row.
    for (UiPictureRow& row : g_UiTextureTable)
        row.m_iWidth = row.m_iHeight = 0;
    // Each row is its own picture: they load side by side. On the device's
    // thread the pictures made on the others go to OpenGL here, as the
    // rows' own PreLoad does there.
    RunJobsInParallel(187, [](int row) { LoadUiTexture(row); });
    if (D3D9OnDeviceThread(GetLoaderDevice()))
        for (int row = 0; row <= 186; ++row)
            if (g_pUiTextures[row])
                g_pUiTextures[row]->PreLoad();
    for (int type = 0; type < TRAIN_TYPE_PICTURE_COUNT; ++type)
        if (TrainTypeExists(type))
            LoadTrainTypePicture(type);
    ResetLargeIconCache();
    ResetMediumIconCache();
    for (int slot = 0; slot < STAFF_FACE_COUNT; ++slot)
        if (g_StaffFaces[slot].m_bEnabled)
            LoadFaceImage(slot);
    if (g_UiPictureServices.initAdvisorQueues)
        g_UiPictureServices.initAdvisorQueues();
    RefreshNewGameList();
}

void ReleaseUiTextures()
{
    for (int row = 0; row < UI_PICTURE_COUNT; ++row)
        ReleaseUiTexture(row);
    for (IDirect3DTexture9*& t : g_pTrainTypeTextures)
        ReleaseTexture(t);
    for (IconCacheSlot* cache : {g_LargeIconCache, g_MediumIconCache})
        for (int i = 0; i < ICON_CACHE_SLOTS; ++i) {
            // Released whatever the key says, because ResetIconCache can leave a texture in a slot
            // whose key is -1.
            ReleaseTexture(cache[i].m_pTexture);
            cache[i].m_iKey = -1;
        }
    for (IDirect3DTexture9*& t : g_pStaffFaceTextures)
        ReleaseTexture(t);
    ReleaseTexture(g_pUiExtraTexture);
    if (g_UiPictureServices.releaseNewGameList)
        g_UiPictureServices.releaseNewGameList();
}

BOOL NewGameEntryHasHeader(int index)
{
    // Only a negative index is refused here; the upper bound is left to the callback.
    if (index < 0 || !g_UiPictureServices.newGameEntryHeaderCheck)
        return FALSE;
    return g_UiPictureServices.newGameEntryHeaderCheck(index);
}

// ---------------------------------------------------------------------------
// Drawing

void DrawUiImage(int expression, int face, int alpha, float x, float y)
{
    if (expression < 0 || expression > 3 || face < 0 || face > 7)
        return;
    // The same order as the path table: face 2 with expression 3 is slot 11. Both numbers count
    // from 0 here, while the file names count faces from 1.
    const int slot = face * 4 + expression;
    const StaffFaceRecord& f = g_StaffFaces[slot];
    if (!f.m_bEnabled)
        return;
    const float dx = static_cast<float>(GetUiOffsetX());
    DrawQuad(g_StaffFaceQuads[slot], g_pStaffFaceTextures[slot], x + dx, y, x + dx + f.m_iWidth, y + f.m_iHeight,
             White(alpha));
}

void DrawTrainTypeIcon(int type, float x, float y, float scale, int alpha, const RECT& clip)
{
    if (type < 0 || type >= TRAIN_TYPE_PICTURE_COUNT)
        return;
    // Drawn 32 x 32 at scale 1, so scale 1.5 gives 48 x 48. Nothing is loaded here; the texture is
    // the one LoadTrainTypePicture left.
    DrawTrainTexture(g_pTrainTypeTextures[type], g_TrainTypeQuads[type], x, y, 32 * scale, 32 * scale, alpha, clip);
}

void DrawTrainTypeImage(int type, float x, float y, float scale, int alpha, const RECT& clip)
{
    // May load a texture in the middle of drawing and evict another type. The slot is therefore
    // looked up again for each draw and must not be kept by callers.
    const int slot = FindOrLoadLargeIcon(type);
    if (slot < 0)
        return;
    DrawTrainTexture(g_LargeIconCache[slot].m_pTexture, g_LargeIconQuads[type], x, y, 256 * scale, 256 * scale,
                     alpha, clip);
}

void DrawTrainTypeBanner(int type, float x, float y, float scale, int alpha, const RECT& clip)
{
    const int slot = FindOrLoadMediumIcon(type);
    if (slot < 0)
        return;
    DrawTrainTexture(g_MediumIconCache[slot].m_pTexture, g_MediumIconQuads[type], x, y, 256 * scale, 32 * scale,
                     alpha, clip);
}

// The picture's top left corner lies at (x, y), but it turns about the centre of the given box,
// not its own. A 64 x 64 picture with a 100 x 100 box at scale 1 turns about (x + 50, y + 50). The
// alpha byte of colour is replaced by alpha, and no UI offset is added.
void DrawUiSpriteRotated(int part, int alpha, float x, float y, float boxWidth, float boxHeight, D3DCOLOR colour,
                         float scale, float angle)
{
    UiPart* p = PartAt(part);
    if (!p)
        return;
    const int row = PartPicture(*p);
    if (row < 0)
        return;
    const float w = g_UiTextureTable[row].m_iWidth * scale;
    const float h = g_UiTextureTable[row].m_iHeight * scale;
    const D3DCOLOR c = (colour & 0xFFFFFF) | (static_cast<DWORD>(std::clamp(alpha, 0, 255)) << 24);
    DrawQuadRotated(g_UiQuads[row], g_pUiTextures[row], x, y, w, h, x + scale * boxWidth / 2,
                    y + scale * boxHeight / 2, angle, c);
}

void DrawUiSpriteClipped(int part, int alpha, float x, float y, float boxWidth, float boxHeight, D3DCOLOR colour,
                         float scale, float angle, const RECT& clip)
{
    // A clip rectangle outside the screen draws nothing.
    ClipViewport viewport(Device(), clip);
    if (viewport.Empty())
        return;
    DrawUiSpriteRotated(part, alpha, x, y, boxWidth, boxHeight, colour, scale, angle);
}

void DrawUiElementSprite(int part, float originX, float originY, float windowWidth, float windowHeight, int alpha,
                         float scale)
{
    UiPart* p = PartAt(part);
    if (!p)
        return;
    const int row = PartPicture(*p);
    const float cx = originX + windowWidth / 2, cy = originY + windowHeight / 2;
    // Scales the part's position about the centre of the window. With origin 100, window width
    // 200, part x 20 and scale 0.5, the centre is 200 and the part lands at 200 + (120 - 200) *
    // 0.5 = 160.
    const float x = cx + (originX + p->m_iX - cx) * scale;
    const float y = cy + (originY + p->m_iY - cy) * scale;
    // The part's screen rectangle is stored before the picture test below, so a part without a
    // picture gets one too. Right and bottom are inclusive: x 160, width 80 and scale 0.5 give a
    // right edge of 199.
    if (p->m_cFlags & 2) {
        int left = static_cast<int>(x), top = static_cast<int>(y);
        int right = static_cast<int>(x + p->m_iWidth * scale - 1), bottom = static_cast<int>(y + p->m_iHeight * scale - 1);
        if (p->m_cWindow != 1 && p->m_cInset == 1) {
            left += 5;
            top += 3;
            right -= 5;
            bottom -= 7;
        }
        p->m_iLeft = left;
        p->m_iTop = top;
        p->m_iRight = right;
        p->m_iBottom = bottom;
    }
    if (row < 0 || !PartDrawsPicture(*p))
        return;
    const float w = g_UiTextureTable[row].m_iWidth * scale, h = g_UiTextureTable[row].m_iHeight * scale;
    DrawQuad(g_UiQuads[row], g_pUiTextures[row], x - 0.5f, y - 0.5f, x + w - 0.5f, y + h - 0.5f, White(alpha));
}

void DrawUiPictureRect(int part, float originX, float originY, float, float, int x, int y, int alpha, float hScale,
                       float vScale)
{
    UiPart* p = PartAt(part);
    if (!p)
        return;
    const int row = PartPicture(*p);
    // Parts of window 1 keep their position; the others are moved by the UI offset. The part's own
    // window decides this, even when DrawUiPartInWindow places it in another one.
    if (p->m_cWindow != 1)
        originX += static_cast<float>(GetUiOffsetX());
    const float X = originX + x, Y = originY + y;
    const float pw = row >= 0 ? static_cast<float>(g_UiTextureTable[row].m_iWidth) : 0.0f;
    const float ph = row >= 0 ? static_cast<float>(g_UiTextureTable[row].m_iHeight) : 0.0f;
    const bool mirrorX = hScale < 0, mirrorY = vScale < 0;
    const float hs = std::fabs(hScale), vs = std::fabs(vScale);
    float x0 = X, x1 = X + pw * hs, y0 = Y, y1 = Y + ph * vs;
    // A mirrored axis stays aligned to the part's own size.
    if (mirrorX) {
        x0 = X + pw * hs - pw + p->m_iWidth;
        x1 = X - pw + p->m_iWidth - 1;
    }
    if (mirrorY) {
        y0 = Y + ph * vs - ph + p->m_iHeight;
        y1 = Y - ph + p->m_iHeight - 1;
    }
    if (mirrorX || mirrorY || hs != 1.0f || vs != 1.0f) {
        x0 -= 0.5f;
        x1 -= 0.5f;
        y0 -= 0.5f;
        y1 -= 0.5f;
    }
    // The rectangle uses the part's own size and the absolute scale, so mirroring does not change
    // it. The edges are stored before ClipWindowRect is called for the part.
    if (p->m_cFlags & 6) {
        p->m_iLeft = static_cast<int>(X);
        p->m_iTop = static_cast<int>(Y);
        p->m_iRight = static_cast<int>(X + p->m_iWidth * hs - 1);
        p->m_iBottom = static_cast<int>(Y + p->m_iHeight * vs - 1);
        ClipWindowRect(part);
    }
    // Set even when no picture follows, so it does not prove that anything was visible.
    p->m_cDrawn = 1;
    if (row < 0 || !PartDrawsPicture(*p))
        return;
    DrawQuad(g_UiQuads[row], g_pUiTextures[row], x0, y0, x1, y1, White(alpha));
}

void DrawUiPartInWindow(int part, int window, int dx, int dy, int alpha, float hScale, float vScale)
{
    const UiPart* p = PartAt(part);
    if (!p || window < 0 || window >= WINDOW_COUNT)
        return;
    const WindowRecord& w = g_WindowTable[window];
    // The origin includes the window's slide, so parts move along with a sliding window. The
    // window size is passed on, but DrawUiPictureRect ignores it.
    DrawUiPictureRect(part, static_cast<float>(w.m_iX + w.m_iSlideX), static_cast<float>(w.m_iY + w.m_iSlideY),
                      static_cast<float>(w.m_iWidth), static_cast<float>(w.m_iHeight), p->m_iX + dx, p->m_iY + dy,
                      alpha, hScale, vScale);
}

void DrawUiPartOffset(int part, int dx, int dy, int alpha, float hScale, float vScale)
{
    const UiPart* p = PartAt(part);
    if (!p)
        return;
    DrawUiPartInWindow(part, p->m_cWindow, dx, dy, alpha, hScale, vScale);
}

void DrawUiPartAtElement(int part, int alpha, float hScale, float vScale)
{
    DrawUiPartOffset(part, 0, 0, alpha, hScale, vScale);
}

// cornerFlags picks the corner pictures: 1 top left, 2 top right, 4 bottom right, 8 bottom left.
// The right corners reuse the left pictures with a horizontal scale of -1. window supplies only
// the size arguments, which DrawUiPictureRect does not use.
void DrawWindowPanelFrame(const WindowRecord& window, int x, int y, int width, int height, int alpha,
                          int cornerFlags)
{
    static const DWORD kSwatches[6] = {0x63C30F, 0x7F32B6, 0xCED900, 0x234FC6, 0xEA8F00, 0xDB0E1D};
    const float fw = static_cast<float>(window.m_iWidth), fh = static_cast<float>(window.m_iHeight);
    DrawLineUi(x + 2, y + 2, x + width - 2, y + 2, 0x48769C, alpha);
    DrawLineUi(x + 2, y + height - 3, x + width - 2, y + height - 3, 0x48769C, alpha);
    DrawLineUi(x + 2, y + 2, x + 2, y + height - 2, 0x48769C, alpha);
    DrawLineUi(x + width - 3, y + 2, x + width - 3, y + height - 2, 0x48769C, alpha);
    DrawFilledRectUi(x + 3, y + 3, x + width - 4, y + height - 4, 0xFFFFFF, alpha);
    const UiPart& top = g_UiParts[UI_CORNER_PART_TOP];
    const UiPart& bottom = g_UiParts[UI_CORNER_PART_BOTTOM];
    // DrawUiPictureRect adds the UI x offset to the origin itself.
    const float ox = static_cast<float>(x), oy = static_cast<float>(y);
    if (cornerFlags & 1)
        DrawUiPictureRect(UI_CORNER_PART_TOP, ox, oy, fw, fh, 0, 0, alpha, 1.0f, 1.0f);
    if (cornerFlags & 2)
        DrawUiPictureRect(UI_CORNER_PART_TOP, ox, oy, fw, fh, width - top.m_iWidth, 0, alpha, -1.0f, 1.0f);
    if (cornerFlags & 8)
        DrawUiPictureRect(UI_CORNER_PART_BOTTOM, ox, oy, fw, fh, 0, height - bottom.m_iHeight, alpha, 1.0f, 1.0f);
    if (cornerFlags & 4)
        DrawUiPictureRect(UI_CORNER_PART_BOTTOM, ox, oy, fw, fh, width - bottom.m_iWidth, height - bottom.m_iHeight,
                          alpha, -1.0f, 1.0f);
    // Six colour squares at fixed offsets from the panel's top, 17 apart. The first starts at y +
    // 201 and the last runs from y + 286 to y + 297, whatever the height, so the panel has to be
    // taller than that to hold them.
    for (int k = 0; k < 6; ++k) {
        const int sy = y + 201 + 17 * k;
        DrawFilledRectUi(x + 9, sy, x + 9 + 11, sy + 11, kSwatches[k], alpha);
    }
}
