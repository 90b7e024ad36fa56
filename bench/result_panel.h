// The benchmark result panel: between two runs the title card shows the
// figures of the run that has just ended (average, highest and lowest frame
// rate, the highest and lowest of the zoom phase as telephoto and wide
// angle), the machine's processor and graphics card, and a grade 0 (best)
// to 5 with up to four lines of advice. The game-data set-up makes the panel
// on every world build and keeps it in the result-panel holder; the per-frame
// UI step stores the results at every run end; the title card draws it while
// it fades it in and out; the controller's release destroys it.
#pragma once

#include "core/engine.h"
#include "platform/d3d9/d3d9.h"
#include "platform/wintypes.h"

constexpr int BENCH_GRADE_COUNT = 6;
constexpr int BENCH_GRADE_LINES = 4;
constexpr int BENCH_PANEL_ROWS = 18;
// Below this much display memory (megabytes) the grade is 5.
constexpr int BENCH_MIN_DISPLAY_MEMORY_MB = 64;

// Advice lines of each grade, cp932; lines without words are empty texts.
extern const char* const g_BenchRatingTexts[BENCH_GRADE_COUNT][BENCH_GRADE_LINES];
// Offsets (dx, dy) of the panel's rows from its anchor: rows 0..15 carry the
// grid lines, 16 and 17 the two bars.
extern const float g_BenchPanelRowOffsets[BENCH_PANEL_ROWS][2];
// The three header pictures.
extern const char* const g_BenchPanelImages[3];

class CBenchResultPanel {
public:
    // Takes the device, loads the header pictures (their result is not
    // tested), clears the figures and points at the controller's record.
    CBenchResultPanel();
    virtual ~CBenchResultPanel();
    CBenchResultPanel(const CBenchResultPanel&) = delete;
    CBenchResultPanel& operator=(const CBenchResultPanel&) = delete;

    virtual void Init();
    virtual void Release();

    // The three pictures in order; at the first that does not load every
    // slot is released and emptied, and FALSE returned.
    BOOL LoadTextures();
    void ReleaseTextures();
    // Stores the five figures and grades them.
    void SetResult(float average, float highest, float lowest, float telephoto, float wideAngle);
    // Draws the panel centred in the main window's client area at opacity
    // alpha (0..1); the sampler states and the viewport are restored.
    // Virtual so that a stand-in panel can take the draws.
    virtual void Draw(float alpha);
    // The same with the client size given (the main window's when drawn).
    void DrawInClient(float alpha, float clientWidth, float clientHeight);

    IDirect3DDevice9* m_pDevice = nullptr;
    IDirect3DTexture9* m_pImages[3] = {};
    int32_t m_iGrade = 0;
    float m_fAverage = 0.0f;
    float m_fHighest = 0.0f;
    float m_fLowest = 0.0f;
    float m_fTelephoto = 0.0f;
    float m_fWideAngle = 0.0f;
    float m_fClientWidth = 0.0f;
    float m_fClientHeight = 0.0f;
    const BenchSystemRecord* m_pRecord = nullptr;
};

// The grade of an average frame rate with the display memory: 4 at or
// below 5 fps, 3 at or below 20, 2 at or below 30, 1 at or below 40, else
// 0; a run without a measured rate (not a number) gets 4, never better; 5
// whenever the display memory is below 64 MB.
int GradeBenchResult(float average, int displayMemoryMb);
// The panel's anchor in a client area: centred, 293 above the middle, not
// above the top.
void GetResultPanelAnchor(float clientWidth, float clientHeight, float* x, float* y);
// The viewport that clips the panel's texts; FALSE when none is set (empty,
// or a left edge off the client area).
BOOL GetResultPanelClip(float x, float y, float clientWidth, float clientHeight, D3DVIEWPORT9* viewport);
// Releases the UI textures, destroys the holder's result panel and clears
// the holder; nothing for a null holder.
struct BenchResultPanelHolder;
void ReleaseResultPanel(BenchResultPanelHolder* holder);
// Draws the panel's contents at the anchor.
void DrawResultPanel(CBenchResultPanel* panel, float x, float y, float alpha);
// Truncates toward zero and moves an odd whole number up by one.
float SnapToEvenPixel(float v);
