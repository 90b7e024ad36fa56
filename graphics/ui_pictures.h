// UI pictures and their texture caches: the 216 pictures of the window
// layer loaded on demand, the staff faces, one small picture per train type
// and two small caches of larger train pictures, drawn as screen quads.
#pragma once

#include "graphics/text_renderer.h"
#include "graphics/ui_picture_table.h"
#include "graphics/ui_tables.h"
#include "platform/d3d9/d3d9.h"
#include "platform/wintypes.h"

constexpr int TRAIN_TYPE_PICTURE_COUNT = 220;
constexpr int ICON_CACHE_SLOTS = 11;
constexpr int UI_CORNER_PART_TOP = 1217;
constexpr int UI_CORNER_PART_BOTTOM = 1229;

struct UiPictureRow {
    int32_t m_iWidth;   // 0 while not loaded
    int32_t m_iHeight;
    const char* m_pszPath;
};

struct StaffFaceRecord {
    int32_t m_bEnabled;
    int32_t m_iWidth;
    int32_t m_iHeight;
    const char* m_pszPath;
};

struct IconCacheSlot {
    int32_t m_iKey;  // train type, -1 = empty
    IDirect3DTexture9* m_pTexture;
};

// One picture's quad: four vertices in strip order.
struct UiQuad {
    TexturedVertex2D v[4];
};
static_assert(sizeof(UiQuad) == 112);

extern UiPictureRow g_UiTextureTable[UI_PICTURE_COUNT];
extern IDirect3DTexture9* g_pUiTextures[UI_PICTURE_COUNT];
extern UiQuad g_UiQuads[UI_PICTURE_COUNT];
extern StaffFaceRecord g_StaffFaces[STAFF_FACE_COUNT];
extern IDirect3DTexture9* g_pStaffFaceTextures[STAFF_FACE_COUNT];
extern UiQuad g_StaffFaceQuads[STAFF_FACE_COUNT];
extern IDirect3DTexture9* g_pTrainTypeTextures[TRAIN_TYPE_PICTURE_COUNT];
extern UiQuad g_TrainTypeQuads[TRAIN_TYPE_PICTURE_COUNT];
extern IconCacheSlot g_LargeIconCache[ICON_CACHE_SLOTS];
extern IconCacheSlot g_MediumIconCache[ICON_CACHE_SLOTS];
extern UiQuad g_LargeIconQuads[TRAIN_TYPE_PICTURE_COUNT];
extern UiQuad g_MediumIconQuads[TRAIN_TYPE_PICTURE_COUNT];
extern IDirect3DTexture9* g_pUiExtraTexture;

// What the pictures need of the train catalogue, the train-type window, the
// advisor queues and the new-game list; their owners fill these in.
struct UiPictureServices {
    // Number of system train types in the catalogue, and whether a type's
    // record is in use.
    int (*trainTypeCount)() = nullptr;
    BOOL (*trainTypeInUse)(int type) = nullptr;
    // The type's icon: size 0 small, 1 medium, 2 large; null when missing.
    IDirect3DTexture9* (*loadTrainTypeIcon)(int type, int size) = nullptr;
    // The 11 train types of the visible part of the train-type list.
    void (*visibleTrainTypes)(int types[ICON_CACHE_SLOTS]) = nullptr;
    // Clears the advisor and notice queues.
    void (*initAdvisorQueues)() = nullptr;
    // Rebuilds the new-game list and answers its row count; empties it.
    int (*refreshNewGameList)() = nullptr;
    void (*releaseNewGameList)() = nullptr;
    BOOL (*newGameEntryHeaderCheck)(int index) = nullptr;
};
extern UiPictureServices g_UiPictureServices;

// Rows of the new-game list and its scroll height in pixels (128 a row);
// four rows until the list is first built.
constexpr int NEW_GAME_LIST_ROW_HEIGHT = 128;
extern int32_t g_iNewGameListRows;
extern int32_t g_nNewGameListHeight;

void LoadUiTexture(int row);
void LoadTitleTextures();
void LoadEventTextures();
void LoadStaffTextures();
void ReleaseUiTexture(int row);
void ReleaseStaffTextures();
void ReleaseEventTextures();
void LoadUiResources();
// Rebuilds the new-game list and sets its row count and scroll height.
void RefreshNewGameList();
void ReleaseUiTextures();
void LoadFaceImage(int slot);
void LoadTrainTypePicture(int type);
void ResetLargeIconCache();
void ResetMediumIconCache();
int FindOrLoadLargeIcon(int type);
int FindOrLoadMediumIcon(int type);
void ReleaseLargeIconCache();
void ReleaseMediumIconCache();
BOOL NewGameEntryHasHeader(int index);

void DrawUiImage(int expression, int face, int alpha, float x, float y);
void DrawTrainTypeIcon(int type, float x, float y, float scale, int alpha, const RECT& clip);
void DrawTrainTypeImage(int type, float x, float y, float scale, int alpha, const RECT& clip);
void DrawTrainTypeBanner(int type, float x, float y, float scale, int alpha, const RECT& clip);
void DrawUiSpriteRotated(int part, int alpha, float x, float y, float boxWidth, float boxHeight, D3DCOLOR colour,
                         float scale, float angle);
void DrawUiSpriteClipped(int part, int alpha, float x, float y, float boxWidth, float boxHeight, D3DCOLOR colour,
                         float scale, float angle, const RECT& clip);
void DrawUiElementSprite(int part, float originX, float originY, float windowWidth, float windowHeight, int alpha,
                         float scale);
void DrawUiPictureRect(int part, float originX, float originY, float windowWidth, float windowHeight, int x, int y,
                       int alpha, float hScale, float vScale);
void DrawUiPartInWindow(int part, int window, int dx, int dy, int alpha, float hScale, float vScale);
void DrawUiPartOffset(int part, int dx, int dy, int alpha, float hScale, float vScale);
void DrawUiPartAtElement(int part, int alpha, float hScale, float vScale);
void DrawWindowPanelFrame(const WindowRecord& window, int x, int y, int width, int height, int alpha,
                          int cornerFlags);
