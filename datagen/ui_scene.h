// The in-game windows of a running benchmark over a map frame, for the
// window tests and the window benchmark program: the text renderers, the UI
// tables and pictures, a fixed game date, funds and memory figures, and the
// HUD, the frame-rate monitor, the overview map and an advisor message open
// and settled at their places. Works over a CTestMapScene (which installs
// the map view and the land) on the caller's device wrapper.
#pragma once

#include "datagen/map_scene.h"
#include "platform/wintypes.h"

class CTextRendererSet;

class CTestUiScene {
public:
    CTestUiScene() = default;
    ~CTestUiScene();
    CTestUiScene(const CTestUiScene&) = delete;
    CTestUiScene& operator=(const CTestUiScene&) = delete;

    // Text renderers, tables, pictures and the frame layout for a screen of
    // width x height; FALSE when the renderers cannot be made. With
    // `fixedFigures` the date, funds and frame figures are set to the same
    // values every run; without, a loaded scenario keeps its own.
    BOOL Create(int width, int height, bool fixedFigures = true);
    void Release();

    // Which windows are open (the screen layer always is).
    struct Windows {
        bool hud = true;
        bool monitor = true;
        bool overview = true;
        bool advisor = true;
        int advisorRow = 7;
        int advisorColumn = 10;
    };
    // Opens the chosen windows and runs them through their opening
    // animation until they stand still.
    void OpenWindows(const Windows& windows);
    // One pass of every window in draw order, in its own scene, with point
    // sampling as the frame's UI step has it.
    void DrawWindows();
    // The map frame, then the windows, not presented.
    void DrawFrame(CTestMapScene& map);

private:
    CTextRendererSet* m_pRenderers = nullptr;
    CTextRendererSet* m_pSavedRenderers = nullptr;
    bool m_bInstalled = false;
};
