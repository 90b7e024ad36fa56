/*
 * Draws the benchmark result panel: logo images, ruled rows with labels and measured values, and a
 * rating text. SetResult stores the frame rates and derives the grade from the average and the
 * record's display memory. Draw takes the client size and passes it to DrawInClient, which saves
 * device state, places the panel and calls DrawResultPanel before restoring that state. The panel
 * borrows the device and the system record but owns references to its three textures.
 */
#include "bench/result_panel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bench/system_record.h"
#include "core/bench_holder.h"
#include "graphics/d3d_device.h"
#include "graphics/draw2d.h"
#include "graphics/text_renderer.h"
#include "graphics/texture_cache.h"
#include "graphics/ui_pictures.h"
#include "platform/window/afxwin.h"

// Indexed by the grade from GradeBenchResult, then by text line. The bytes are Shift-JIS, and
// literals are split after some escapes because a hex escape takes in every hex digit that
// follows: "\x81" "B" written as one literal would be read as the single escape \x81B.
const char* const g_BenchRatingTexts[BENCH_GRADE_COUNT][BENCH_GRADE_LINES] = {
    {"\x82p\x81\x9E\x82y\x82\xF0\x8D\xC5\x8D\x82\x8A\xC2\x8B\xAB\x82\xC5\x89\xF5\x93K\x82\xC9\x93\xAE\x8D\xEC\x82\xB3\x82\xB9\x82\xE9\x8E\x96\x82\xAA\x8Fo\x97\x88\x82\xE9\x83}\x83V\x83\x93\x82\xBE\x82\xC6\x97\x5C\x91z\x82\xB3\x82\xEA\x82\xDC\x82\xB7\x81" "B", "Ultra eXtended Graphics Array\x81iUXGA\x81j\x82\xC9\x82\xE6\x82\xE9\x83v\x83\x8C\x83" "C\x82\xF0\x82\xA8\x8A\xA9\x82\xDF\x82\xA2\x82\xBD\x82\xB5\x82\xDC\x82\xB7\x81" "B", "", ""},  // 0: Ｑ◇Ｚを最高環境で快適に動作させる事
    {"\x82p\x81\x9E\x82y\x82\xF0\x89\xF5\x93K\x82\xC9\x93\xAE\x8D\xEC\x82\xB3\x82\xB9\x82\xE9\x8E\x96\x82\xAA\x8Fo\x97\x88\x82\xE9\x83}\x83V\x83\x93\x82\xBE\x82\xC6\x97\x5C\x91z\x82\xB3\x82\xEA\x82\xDC\x82\xB7\x81" "B", "\x8D\x82\x89\xF0\x91\x9C\x93x\x83\x82\x81[\x83h\x82\xC9\x82\xE6\x82\xE9\x83v\x83\x8C\x83" "C\x82\xE2\x82R\x82Q\x83r\x83" "b\x83g\x83" "e\x83N\x83X\x83`\x83\x83\x82\xCC\x95\x5C\x8E\xA6\x90\xDD\x92\xE8\x82\xF0\x83I\x83\x93\x82\xC9", "\x82\xB5\x82\xC4\x82\xE0\x83X\x83g\x83\x8C\x83X\x96\xB3\x82\xAD\x93\xAE\x8D\xEC\x82\xB7\x82\xE9\x89\xC2\x94\x5C\x90\xAB\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81" "B", ""},  // 1: Ｑ◇Ｚを快適に動作させる事が出来るマ
    {"\x82p\x81\x9E\x82y\x82\xF0\x83" "f\x83t\x83H\x83\x8B\x83g\x8F\xF3\x91\xD4\x82\xC5\x83X\x83g\x83\x8C\x83X\x96\xB3\x82\xAD\x93\xAE\x8D\xEC\x82\xB3\x82\xB9\x82\xE9\x8E\x96\x82\xAA\x8Fo\x97\x88\x82\xE9\x83}\x83V\x83\x93\x82\xBE\x82\xC6", "\x97\x5C\x91z\x82\xB3\x82\xEA\x82\xDC\x82\xB7\x81" "B", "\x83}\x83\x8B\x83`\x83" "e\x83N\x83X\x83`\x83\x83\x82\xCC\x90\xDD\x92\xE8\x81" "A\x93V\x8C\xF3\x82\xC8\x82\xC7\x82\xCC\x83G\x83t\x83" "F\x83N\x83g\x95\x5C\x8E\xA6\x82\xF0\x83I\x83\x93\x82\xC9\x82\xB5\x82\xC4\x82\xE0\x81" "A", "\x96\xE2\x91\xE8\x82\xC8\x82\xAD\x93\xAE\x8D\xEC\x82\xB7\x82\xE9\x89\xC2\x94\x5C\x90\xAB\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81" "B"},  // 2: Ｑ◇Ｚをデフォルト状態でストレス無く
    {"\x82p\x81\x9E\x82y\x82\xF0\x93\xAE\x8D\xEC\x82\xB3\x82\xB9\x82\xE9\x82\xB1\x82\xC6\x82\xCC\x8Fo\x97\x88\x82\xE9\x83}\x83V\x83\x93\x82\xBE\x82\xC6\x97\x5C\x91z\x82\xB3\x82\xEA\x82\xDC\x82\xB7\x81" "B", "\x83" "f\x83X\x83N\x83g\x83" "b\x83v\x82\xCC\x89\xF0\x91\x9C\x93x\x81" "A\x83I\x83v\x83V\x83\x87\x83\x93\x82\xCC\x90\xDD\x92\xE8(\x83" "e\x83N\x83X\x83`\x83\x83\x82\xCC\x90\xDD\x92\xE8\x82\xC8\x82\xC7)\x82\xF0\x92\xB2\x90\xAE\x82\xB5\x81" "A", "\x82\xC5\x82\xAB\x82\xE9\x82\xBE\x82\xAF\x8Cy\x82\xAD\x82\xB5\x82\xBD\x95\xFB\x82\xAA\x97\xC7\x82\xA2\x82\xC6\x8Ev\x82\xED\x82\xEA\x82\xDC\x82\xB7\x81" "B", ""},  // 3: Ｑ◇Ｚを動作させることの出来るマシン
    {"\x82p\x81\x9E\x82y\x82\xF0\x93\xAE\x8D\xEC\x82\xB3\x82\xB9\x82\xE9\x82\xC9\x82\xCD\x81" "A\x83X\x83y\x83" "b\x83N\x82\xC9\x96\xE2\x91\xE8\x82\xAA\x82\xA0\x82\xE9\x83}\x83V\x83\x93\x82\xBE\x82\xC6\x97\x5C\x91z\x82\xB3\x82\xEA\x82\xDC\x82\xB7\x81" "B", "\x95K\x90{\x8A\xC2\x8B\xAB\x82\xF0\x96\x9E\x82\xBD\x82\xB5\x82\xC4\x82\xA2\x82\xC8\x82\xA2\x8F\xEA\x8D\x87\x82\xCD\x81" "A\x83p\x81[\x83" "c\x82\xCC\x8C\xF0\x8A\xB7\x82\xC8\x82\xC7\x82\xF0\x82\xB2\x8C\x9F\x93\xA2\x82\xB5\x82\xC4\x82\xDD\x82\xC4", "\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B", ""},  // 4: Ｑ◇Ｚを動作させるには、スペックに問
    {"\x82p\x81\x9E\x82y\x82\xF0\x93\xAE\x8D\xEC\x82\xB3\x82\xB9\x82\xE9\x82\xC9\x82\xCD\x81" "A\x82u\x82q\x82`\x82l\x97" "e\x97\xCA\x82\xAA\x82U\x82S\x82l\x82" "a\x88\xC8\x8F\xE3\x95K\x97v\x82\xC6\x82\xC8\x82\xE8\x82\xDC\x82\xB7\x81" "B", "\x83p\x81[\x83" "c\x82\xCC\x8C\xF0\x8A\xB7\x82\xC8\x82\xC7\x82\xF0\x82\xB2\x8C\x9F\x93\xA2\x82\xB5\x82\xC4\x82\xDD\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B", "", ""},  // 5: Ｑ◇Ｚを動作させるには、ＶＲＡＭ容量
};

// Offsets from the panel's anchor, which is near its horizontal middle and at its top. Rows 0 to
// 15 are 21 pixels apart, so row 3 is at 218 + 3 * 21 = 281. Rows 16 and 17 are the thick rules
// above and below them and break the sequence.
const float g_BenchPanelRowOffsets[BENCH_PANEL_ROWS][2] = {
    {-273, 218}, {-273, 239}, {-273, 260}, {-273, 281}, {-273, 302}, {-273, 323},
    {-273, 344}, {-273, 365}, {-273, 386}, {-273, 407}, {-273, 428}, {-273, 449},
    {-273, 470}, {-273, 491}, {-273, 512}, {-273, 533}, {-273, 186}, {-273, 561},
};

// The order matters: DrawResultPanel gives each index its own place and size.
const char* const g_BenchPanelImages[3] = {
    "Graphics\\opening\\logo_b01.tga",
    "Graphics\\opening\\logo_b02.tga",
    "Graphics\\opening\\logo_b03.tga",
};

namespace {

constexpr int kLabelFont = 2;   // GDI text renderer
constexpr int kValueFont = 3;   // bitmap font
constexpr float kPanelWidth = 550.0f;
constexpr float kPanelHeight = 586.0f;
constexpr float kRuleLength = 548.0f;

// The seven result rows: panel row, label and how the value is written.
enum class RowValue { Processor, Card, Average, Highest, Lowest, Telephoto, WideAngle };
// The row is an index into g_BenchPanelRowOffsets, not a running number; rows 2 and 6 are skipped
// to leave gaps between the groups.
struct ResultRow {
    int row;
    const char* label;
    RowValue value;
};
const char* const kLabels[7] = {
    "\x82\xB1\x82\xCC\x83}\x83V\x83\x93\x82\xCC\x82" "b\x82o\x82t",  // このマシンのＣＰＵ
    "\x82\xB1\x82\xCC\x83}\x83V\x83\x93\x82\xCC\x83O\x83\x89\x83t\x83" "B\x83" "b\x83N\x83J\x81[\x83h",  // このマシンのグラフィックカード
    "\x95\xBD\x8B\xCF\x83t\x83\x8C\x81[\x83\x80\x83\x8C\x81[\x83g",  // 平均フレームレート
    "\x8D\xC5\x8D\x82\x83t\x83\x8C\x81[\x83\x80\x83\x8C\x81[\x83g",  // 最高フレームレート
    "\x8D\xC5\x92\xE1\x83t\x83\x8C\x81[\x83\x80\x83\x8C\x81[\x83g",  // 最低フレームレート
    "\x96]\x89\x93\x8E\x9E",  // 望遠時
    "\x8DL\x8Ap\x8E\x9E",  // 広角時
};
const ResultRow kRows[7] = {
    {0, kLabels[0], RowValue::Processor}, {1, kLabels[1], RowValue::Card},
    {3, kLabels[2], RowValue::Average},   {4, kLabels[3], RowValue::Highest},
    {5, kLabels[4], RowValue::Lowest},    {7, kLabels[5], RowValue::Telephoto},
    {8, kLabels[6], RowValue::WideAngle},
};

// Null when no hook is installed or the hook has no record; users of the pointer have to allow for
// that.
const BenchSystemRecord* ControllerRecord()
{
    const auto hook = GetEngineHooks().systemRecord;
    return hook ? hook() : nullptr;
}

// A text field of the record, read within its width.
void RecordText(const BenchSystemRecord* record, BenchSystemField field, char* out, size_t size)
{
    out[0] = '\0';
    if (!record) return;
    const BenchSystemFieldInfo& f = g_BenchSystemFields[field];
    size_t n = 0;
    // Stops at the buffer's end, the field's width or a zero byte, whichever comes first, so a
    // field that fills its whole width without a terminator does not run into the next one.
    while (n + 1 < size && n < size_t(f.width) && record->text[f.offset + n]) {
        out[n] = record->text[f.offset + n];
        ++n;
    }
    out[n] = '\0';
}

}  // namespace

// Drops the fraction, then moves an odd number up by one: 5.9 becomes 5 and then 6, 6.9 becomes 6,
// and -3.5 becomes -3 and then -2.
float SnapToEvenPixel(float v)
{
    const long long whole = static_cast<long long>(v);
    return static_cast<float>((whole & 1) ? whole + 1 : whole);
}

// Lower is better from 0 to 4, and each limit belongs to the worse grade: 30.0 gives 2, 30.5 gives
// 1. Grade 5 is not a rate at all; too little display memory overrides whatever the average
// earned.
int GradeBenchResult(float average, int displayMemoryMb)
{
    int grade = 4;
    if (average <= 5.0f)
        grade = 4;
    else if (average <= 20.0f)
        grade = 3;
    else if (average <= 30.0f)
        grade = 2;
    else if (average <= 40.0f)
        grade = 1;
    else if (average > 40.0f)
        grade = 0;
    // A not-a-number average passes none of the tests above and keeps the
    // worst rate grade: a run that measured nothing is never graded best.
    if (displayMemoryMb < BENCH_MIN_DISPLAY_MEMORY_MB) grade = 5;
    return grade;
}

// Half the panel's height of 586 is 293, which centres it vertically. A client area of 1024 by 768
// gives x = 508 and y = 91; at 640 by 480 y would be -53 and is held at 0, so the panel loses its
// bottom and not its top.
void GetResultPanelAnchor(float clientWidth, float clientHeight, float* x, float* y)
{
    *x = clientWidth * 0.5f - 4.0f;
    *y = clientHeight * 0.5f - 293.0f;
    if (*y < 0.0f) *y = 0.0f;
}

// Works out the visible part of the panel, 550 by 586 from x - 280. For 1024 by 768 the anchor
// (508, 91) gives a corner of (228, 91) and the full size. At a client width of 500 the left edge
// is -34, which becomes a huge unsigned number, is held at 500 and leaves no width. On FALSE the
// caller's viewport is untouched.
BOOL GetResultPanelClip(float x, float y, float clientWidth, float clientHeight, D3DVIEWPORT9* viewport)
{
    // The corner is taken as an unsigned number: a left edge off the
    // client area lies beyond the right edge and no clip is set.
    const DWORD left = static_cast<DWORD>(static_cast<int>(x - 280.0f));
    const DWORD top = static_cast<DWORD>(static_cast<int>(y));
    const DWORD cw = static_cast<DWORD>(clientWidth), ch = static_cast<DWORD>(clientHeight);
    D3DVIEWPORT9 v{};
    v.X = left < cw ? left : cw;
    v.Y = top < ch ? top : ch;
    v.Width = static_cast<DWORD>(kPanelWidth);
    v.Height = static_cast<DWORD>(kPanelHeight);
    // The corner was already held within the client area, so these subtractions cannot wrap below
    // zero.
    if (v.X + v.Width > cw) v.Width = cw - v.X;
    if (v.Y + v.Height > ch) v.Height = ch - v.Y;
    v.MinZ = 0.0f;
    v.MaxZ = 1.0f;
    if (v.Width == 0 || v.Height == 0) return FALSE;
    *viewport = v;
    return TRUE;
}

CBenchResultPanel::CBenchResultPanel()
{
    // Taken once, here; Init does not fetch it again. A panel made before the device exists keeps
    // null and DrawInClient draws nothing.
    m_pDevice = g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
    LoadTextures();
    m_pRecord = ControllerRecord();
}

CBenchResultPanel::~CBenchResultPanel() { ReleaseTextures(); }

// Also clears the results and sets grade 0, the best one, so SetResult has to come after it for
// the panel to show a real rating.
void CBenchResultPanel::Init()
{
    LoadTextures();
    m_iGrade = 0;
    m_fAverage = m_fHighest = m_fLowest = m_fTelephoto = m_fWideAngle = 0.0f;
    m_fClientWidth = m_fClientHeight = 0.0f;
    m_pRecord = ControllerRecord();
}

void CBenchResultPanel::Release() { ReleaseTextures(); }

// All or nothing: when one image fails, those already loaded are released and all three pointers
// end up null.
BOOL CBenchResultPanel::LoadTextures()
{
    const D3DFORMAT format = g_pD3DDevice ? g_pD3DDevice->m_DefaultTextureFormat : D3DFMT_A8R8G8B8;
    for (int i = 0; i < 3; ++i) {
        if (FAILED(LoadTexture(g_BenchPanelImages[i], format, &m_pImages[i], nullptr, nullptr))) {
            ReleaseTextures();
            return FALSE;
        }
    }
    return TRUE;
}

void CBenchResultPanel::ReleaseTextures()
{
    for (IDirect3DTexture9*& image : m_pImages) {
        if (image) image->Release();
        // Nulling the pointer lets the destructor follow an explicit Release without releasing a
        // texture twice.
        image = nullptr;
    }
}

void CBenchResultPanel::SetResult(float average, float highest, float lowest, float telephoto, float wideAngle)
{
    m_fAverage = average;
    m_fHighest = highest;
    m_fLowest = lowest;
    m_fTelephoto = telephoto;
    m_fWideAngle = wideAngle;
    // The grade is fixed at this moment, from the record held now; a later change to the record
    // does not alter it. Without a record the display memory counts as 0 MB.
    m_iGrade = GradeBenchResult(average, m_pRecord ? BenchDisplayMemoryMb(*m_pRecord) : 0);
}

void CBenchResultPanel::Draw(float alpha)
{
    // Without a main window the size of the previous draw is used, which is 0 by 0 if nothing was
    // drawn since Init.
    float width = m_fClientWidth, height = m_fClientHeight;
    if (CWnd* main = AfxGetMainWnd()) {
        RECT rc{};
        main->GetClientRect(&rc);
        width = static_cast<float>(rc.right - rc.left);
        height = static_cast<float>(rc.bottom - rc.top);
    }
    DrawInClient(alpha, width, height);
}

void CBenchResultPanel::DrawInClient(float alpha, float clientWidth, float clientHeight)
{
    IDirect3DDevice9* dev = m_pDevice;
    if (!dev) return;
    constexpr D3DSAMPLERSTATETYPE kStates[4] = {D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_ADDRESSU,
                                                D3DSAMP_ADDRESSV};
    // Sampler states and viewport are device-wide, so what is changed for the panel is put back at
    // the end for whatever is drawn next.
    DWORD saved[4] = {};
    for (int i = 0; i < 4; ++i) dev->GetSamplerState(0, kStates[i], &saved[i]);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    dev->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    D3DVIEWPORT9 viewport{};
    dev->GetViewport(&viewport);
    // Must be set before DrawResultPanel, which reads both fields to work out its clip.
    m_fClientWidth = clientWidth;
    m_fClientHeight = clientHeight;
    float x = 0.0f, y = 0.0f;
    GetResultPanelAnchor(clientWidth, clientHeight, &x, &y);
    DrawResultPanel(this, x, y, alpha);
    // DrawResultPanel leaves its clip viewport in place, so the full one returns here.
    dev->SetViewport(&viewport);
    for (int i = 0; i < 4; ++i) dev->SetSamplerState(0, kStates[i], saved[i]);
}

// Draws back to front: images, rules and lines first, then the clip, then the rows and the rating
// text. It changes the viewport and does not restore it; DrawInClient does that.
void DrawResultPanel(CBenchResultPanel* panel, float x, float y, float alpha)
{
    if (!panel) return;
    // Expects alpha from 0 to 1, as the mask keeps just the low eight bits. 0.5 gives 127, so
    // white becomes 0x7FFFFFFF.
    const DWORD a = static_cast<DWORD>(static_cast<int>(alpha * 255.0f)) & 0xFF;
    const D3DCOLOR white = (a << 24) | 0x00FFFFFFu;
    const D3DCOLOR grey = (a << 24) | 0x00808080u;

    DrawTexturedRect2D(x - 128.0f, y, 0.0f, 256.0f, 128.0f, white, panel->m_pImages[0]);
    // This image and the next form one strip: 512 pixels from x - 280 end at x + 232, where the
    // 64-pixel piece continues to x + 296.
    DrawTexturedRect2D(x - 280.0f, y + 101.0f, 0.0f, 512.0f, 128.0f, white, panel->m_pImages[1]);
    DrawTexturedRect2D(x + 232.0f, y + 101.0f, 0.0f, 64.0f, 128.0f, white, panel->m_pImages[2]);
    for (int r = 16; r < 18; ++r)
        DrawFilledRect2D(x + g_BenchPanelRowOffsets[r][0], y + g_BenchPanelRowOffsets[r][1], 0.0f, kRuleLength, 5.0f,
                         white);
    for (int r = 0; r < 16; ++r) {
        const float lx = x + g_BenchPanelRowOffsets[r][0], ly = y + g_BenchPanelRowOffsets[r][1];
        DrawLine2D(lx, ly, 0.0f, lx + kRuleLength, ly, 0.0f, grey);
    }

    // Set after the images and rules because they reach further right than the clip does: it ends
    // at x + 270, the image strip at x + 296 and the rules at x + 275. Set earlier, it would cut
    // them off.
    D3DVIEWPORT9 clip{};
    if (panel->m_pDevice &&
        GetResultPanelClip(x, y, panel->m_fClientWidth, panel->m_fClientHeight, &clip))
        panel->m_pDevice->SetViewport(&clip);

    // Either renderer may be null; its texts are then left out while the rest of the panel is
    // still drawn.
    CGdiTextRenderer* labels = g_pTextRenderers ? g_pTextRenderers->Slot(kLabelFont) : nullptr;
    CGdiTextRenderer* values = g_pTextRenderers ? g_pTextRenderers->Slot(kValueFont) : nullptr;
    char value[512];
    for (const ResultRow& row : kRows) {
        // With the anchor at (508, 91), row 3 has its marker at (240, 376), its label at (258,
        // 376) and its value at 483, which snaps to 484.
        const float dx = g_BenchPanelRowOffsets[row.row][0], dy = g_BenchPanelRowOffsets[row.row][1];
        DrawFilledRect2D(x + dx + 5.0f, y + dy + 4.0f, 0.0f, 12.0f, 12.0f, white);
        if (labels)
            DrawCachedText(labels, row.label, SnapToEvenPixel(x + dx + 23.0f), SnapToEvenPixel(y + dy + 4.0f), white,
                           1.0f);
        // At most 255 characters, so with the ": " in front the text fits the 512 bytes of value
        // uncut.
        char text[256];
        switch (row.value) {
        case RowValue::Processor:
            RecordText(panel->m_pRecord, SYSTEM_PROCESSOR, text, sizeof text);
            std::snprintf(value, sizeof value, ": %s", text);
            break;
        case RowValue::Card:
            RecordText(panel->m_pRecord, SYSTEM_CARD_NAME, text, sizeof text);
            std::snprintf(value, sizeof value, ": %s", text);
            break;
        case RowValue::Average: std::snprintf(value, sizeof value, ": %.2ffps", double(panel->m_fAverage)); break;
        case RowValue::Highest: std::snprintf(value, sizeof value, ": %.2ffps", double(panel->m_fHighest)); break;
        case RowValue::Lowest: std::snprintf(value, sizeof value, ": %.2ffps", double(panel->m_fLowest)); break;
        case RowValue::Telephoto: std::snprintf(value, sizeof value, ": %.2ffps", double(panel->m_fTelephoto)); break;
        case RowValue::WideAngle: std::snprintf(value, sizeof value, ": %.2ffps", double(panel->m_fWideAngle)); break;
        }
        if (values && values->m_pAtlasTexture)
            DrawTextQuads(values, white, SnapToEvenPixel(x + dx + 248.0f), SnapToEvenPixel(y + dy + 4.0f), value, 1.0f);
    }
    // The grade indexes the text table, so a value outside it falls back to 4, the lowest rate
    // grade.
    const int grade = panel->m_iGrade >= 0 && panel->m_iGrade < BENCH_GRADE_COUNT ? panel->m_iGrade : 4;
    if (labels)
        for (int k = 0; k < BENCH_GRADE_LINES; ++k) {
            // The rating lines share the ruled rows from row 10 on, below the last value in row 8
            // with one row left free.
            const float dx = g_BenchPanelRowOffsets[10 + k][0], dy = g_BenchPanelRowOffsets[10 + k][1];
            DrawCachedText(labels, g_BenchRatingTexts[grade][k], SnapToEvenPixel(x + dx + 9.0f),
                           SnapToEvenPixel(y + dy + 4.0f), white, 1.0f);
        }
}

// Frees the shared interface textures along with the panel, even if the holder has no panel. The
// holder itself stays with the caller, and the nulled pointer makes a repeated call delete
// nothing.
void ReleaseResultPanel(BenchResultPanelHolder* holder)
{
    if (!holder)
        return;
    ReleaseUiTextures();
    delete holder->m_pPanel;
    holder->m_pPanel = nullptr;
}
