// The window layer's shared tables: the in-game window records and the UI
// part records. The window code owns their contents; the drawing layer and
// the UI pictures read and write the fields named here while drawing.
#pragma once

#include "platform/wintypes.h"

constexpr int WINDOW_COUNT = 111;
constexpr int UI_PART_COUNT = 1343;

struct WindowRecord {
    int32_t m_iFlags;
    int32_t m_iOpen;
    int32_t m_iSelected;
    int32_t m_iFrameStyle;
    int32_t m_iX;
    int32_t m_iY;
    int32_t m_iSlideX;  // window 1's is the UI x offset
    int32_t m_iSlideY;
    int32_t m_iAlpha;
    float m_fScale;
    int32_t m_iWidth;
    int32_t m_iHeight;
    int32_t m_iMinWidth;
    int32_t m_iMinHeight;
    int32_t m_iMaxWidth;
    int32_t m_iMaxHeight;
    int32_t m_iSpare;
    int32_t m_iOpenDelayMs;
    int32_t m_iAutoCloseMs;
    int32_t m_iClosing;
    int32_t m_iFirstPart;
    int32_t m_iLastPart;
};
static_assert(sizeof(WindowRecord) == 88);

struct UiPart {
    uint8_t m_cFlags;    // bit 0: image always drawn; bits 1, 2: keeps its screen rectangle
    int8_t m_cWindow;    // owning window id; window 1 takes no UI x offset
    uint8_t m_cGroup;
    uint8_t m_cInset;    // 1: the kept rectangle is inset 5, 3, 5, 7 pixels
    int8_t m_cLabel;
    uint8_t m_cStyle;
    int8_t m_cState;
    uint8_t m_cTexture;  // row of the UI picture table
    uint8_t m_cLookA;
    uint8_t m_cLookB;
    int32_t m_iScroll;
    uint8_t m_cExtraKind;
    int32_t m_iExtraId;
    int32_t m_iX;
    int32_t m_iY;
    int32_t m_iWidth;
    int32_t m_iHeight;
    int32_t m_iImageX;
    int32_t m_iImageY;
    int32_t m_iSpare1;
    int32_t m_iSpare2;
    int32_t m_iLeft;  // screen rectangle of the last draw, right and bottom inclusive
    int32_t m_iTop;
    int32_t m_iRight;
    int32_t m_iBottom;
    uint8_t m_cDrawn;
    uint8_t m_cExtraFlag;
};
static_assert(sizeof(UiPart) == 76);

extern WindowRecord g_WindowTable[WINDOW_COUNT];
extern UiPart g_UiParts[UI_PART_COUNT];

// The slide offset x of window 1 (the HUD), added by the window-layer
// primitives so that what they draw slides with the HUD.
int GetUiOffsetX();
