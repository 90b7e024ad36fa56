/*
 * Checks how the result panel grades a benchmark run, where it stands in the window, how it is
 * drawn and how it is destroyed. A panel takes its system record through an engine hook when it is
 * constructed; SetResult then sets the grade from the measured rates and the display memory in
 * that record. The layout test derives an anchor from the client size and a clip rectangle from
 * the anchor, and the drawing test samples pixels around that same anchor. The hooks and the text
 * renderers are process-wide, so a test that replaces them has to put them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "bench/result_panel.h"
#include "bench/system_record.h"
#include "core/bench_holder.h"
#include "graphics/graphics_test_util.h"
#include "graphics/picture_file.h"
#include "graphics/text_renderer.h"

namespace {

// Each threshold belongs to the slower grade: 5.0 fps is still 4 and 5.01 is 3, 40.0 is 1 and
// 40.01 is 0. Memory overrides the rate, so 32 MB gives 5 at 100 fps as well as at 3 fps, while 64
// MB is enough.
TEST(ResultPanelGrade, ThresholdsNotANumberAndDisplayMemory)
{
    struct Case {
        float average;
        int memoryMb;
        int grade;
    } const cases[] = {
        {0.0f, 128, 4},     {5.0f, 128, 4},    {5.01f, 128, 3},  {20.0f, 128, 3}, {20.01f, 128, 2},
        {30.0f, 128, 2},    {40.0f, 128, 1},   {40.01f, 128, 0}, {100.0f, 128, 0}, {100.0f, 64, 0},
        {100.0f, 32, 5},    {100.0f, 0, 5},    {3.0f, 32, 5},
        {std::nanf(""), 128, 4},  // a run that measured nothing is never graded best
    };
    for (const Case& c : cases)
        EXPECT_EQ(GradeBenchResult(c.average, c.memoryMb), c.grade) << c.average << " fps, " << c.memoryMb << " MB";
}

TEST(ResultPanelGrade, SetResultReadsTheControllersRecord)
{
    // Static, so that the lambda in the hook can name it without a capture.
    static BenchSystemRecord record{};
    const EngineHooks saved = GetEngineHooks();
    GetEngineHooks().systemRecord = [] { return static_cast<const BenchSystemRecord*>(&record); };
    struct Case {
        const char* memory;
        int grade;
    } const cases[] = {{"32.0 MB", 5}, {"64.0 MB", 0}, {"128 MB", 0}, {"", 5}};
    for (const Case& c : cases) {
        std::memset(record.text, 0, sizeof record.text);
        std::strcpy(record.text + g_BenchSystemFields[SYSTEM_DISPLAY_MEMORY].offset, c.memory);
        // Built anew for each case, since the constructor fetches the record. The grade starts at
        // 0, which is also the best grade, so it is the cases expecting 5 that prove SetResult
        // works it out.
        CBenchResultPanel panel;
        EXPECT_EQ(panel.m_iGrade, 0);
        EXPECT_EQ(panel.m_pRecord, &record);
        // All five rates lie above 40, so the display memory alone decides the grade.
        panel.SetResult(100.0f, 120.0f, 80.0f, 110.0f, 90.0f);
        EXPECT_EQ(panel.m_iGrade, c.grade) << c.memory;
        EXPECT_FLOAT_EQ(panel.m_fWideAngle, 90.0f);
    }
    // Reached even after a failed check, because this test uses only EXPECT macros, which do not
    // return early.
    GetEngineHooks() = saved;
}

TEST(ResultPanelRelease, DestroysThePanelAndClearsTheHolder)
{
    struct WatchedPanel : CBenchResultPanel {
        explicit WatchedPanel(int* count) : destroyed(count) {}
        ~WatchedPanel() override { ++*destroyed; }
        int* destroyed;
    };
    int destroyed = 0;
    BenchResultPanelHolder holder;
    // The holder takes ownership: ReleaseResultPanel deletes the panel through its base pointer,
    // and the virtual destructor does the counting.
    holder.m_pPanel = new WatchedPanel(&destroyed);
    ReleaseResultPanel(&holder);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(holder.m_pPanel, nullptr);
    ReleaseResultPanel(&holder);  // twice: nothing more to destroy
    EXPECT_EQ(destroyed, 1);
    ReleaseResultPanel(nullptr);
}

// At 1024 x 768 the anchor is 1024 / 2 - 4 = 508 and (768 - 586) / 2 = 91, and the clip starts 280
// to its left, at 228. At 480 high the panel does not fit, so y stops at 0 and the clip height is
// cut to 480. At 500 wide the left edge would be 246 - 280 = -34.
TEST(ResultPanelLayout, AnchorClipAndEvenPixels)
{
    struct Case {
        float w, h, x, y;
        BOOL clipped;
        DWORD cx, cy, cw, ch;
    } const cases[] = {
        {1024, 768, 508, 91, TRUE, 228, 91, 550, 586},
        {800, 600, 396, 7, TRUE, 116, 7, 550, 586},
        {640, 480, 316, 0, TRUE, 36, 0, 550, 480},
        {500, 400, 246, 0, FALSE, 0, 0, 0, 0},  // left edge off the client area: no clip
    };
    for (const Case& c : cases) {
        float x = 0, y = 0;
        GetResultPanelAnchor(c.w, c.h, &x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        D3DVIEWPORT9 v{};
        ASSERT_EQ(GetResultPanelClip(x, y, c.w, c.h, &v), c.clipped) << c.w;
        if (!c.clipped) continue;
        EXPECT_EQ(v.X, c.cx);
        EXPECT_EQ(v.Y, c.cy);
        EXPECT_EQ(v.Width, c.cw);
        EXPECT_EQ(v.Height, c.ch);
    }
    EXPECT_EQ(SnapToEvenPixel(101.7f), 102.0f);
    EXPECT_EQ(SnapToEvenPixel(100.2f), 100.0f);
    // Goes up to -250 although -252 is nearer, so rounding to the nearest even number would not
    // pass.
    EXPECT_EQ(SnapToEvenPixel(-251.5f), -250.0f);
    // Every grade has four lines; the ones without words are empty.
    for (int g = 0; g < BENCH_GRADE_COUNT; ++g)
        for (int k = 0; k < BENCH_GRADE_LINES; ++k) EXPECT_NE(g_BenchRatingTexts[g][k], nullptr);
    EXPECT_STREQ(g_BenchRatingTexts[0][2], "");
}

class ResultPanelDraw : public GraphicsFixture {};

TEST_F(ResultPanelDraw, DrawsCentredAndPutsTheDeviceStatesBack)
{
    CTextRendererSet fonts(dev);
    fonts.CreateRenderers();
    // The fonts go back even when an assertion ends the test early.
    struct KeepFonts {
        // Saved when keepFonts is declared, before the global is replaced. Being declared after
        // `fonts`, it is destroyed first, so the global never points at destroyed renderers.
        CTextRendererSet* saved = g_pTextRenderers;
        ~KeepFonts() { g_pTextRenderers = saved; }
    } keepFonts;
    g_pTextRenderers = &fonts;
    CBenchResultPanel panel;
    EXPECT_NE(panel.m_pImages[0], nullptr) << "the generated header pictures load";
    panel.SetResult(43.25f, 61.0f, 22.5f, 58.0f, 31.75f);

    // A window-sized target.
    constexpr UINT W = 1024, H = 768;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(dev->CreateRenderTarget(W, H, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr), D3D_OK);
    IDirect3DSurface9* depth = nullptr;
    // Both getters add a reference, which the Release calls at the end give back.
    dev->GetRenderTarget(0, &backBuffer);
    dev->GetDepthStencilSurface(&depth);
    dev->SetRenderTarget(0, target);
    dev->SetDepthStencilSurface(nullptr);  // the fixture's depth surface is smaller than the target
    // Known sampler values, set just before drawing, so that any change the panel leaves behind
    // shows up in the comparison.
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    D3DVIEWPORT9 before{0, 0, W, H, 0.0f, 1.0f};
    dev->SetViewport(&before);
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0), D3D_OK);
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    panel.DrawInClient(1.0f, float(W), float(H));
    dev->EndScene();
    DWORD mag = 0, address = 0;
    dev->GetSamplerState(0, D3DSAMP_MAGFILTER, &mag);
    dev->GetSamplerState(0, D3DSAMP_ADDRESSU, &address);
    EXPECT_EQ(mag, DWORD(D3DTEXF_POINT));
    EXPECT_EQ(address, DWORD(D3DTADDRESS_WRAP));
    D3DVIEWPORT9 after{};
    dev->GetViewport(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

    const std::vector<DWORD> px = ReadTarget(target);
    SavePictureForViewing("result_panel", std::vector<uint32_t>(px.begin(), px.end()), W, H);
    // Anchor (508, 91): the bars of rows 16 and 17 are white across the
    // panel, the background outside it untouched.
    EXPECT_EQ(At(px, 508, 91 + 186 + 2, W), 0xFFFFFFu);
    EXPECT_EQ(At(px, 300, 91 + 561 + 2, W), 0xFFFFFFu);
    // This point is left of the clip edge at 228 and below its bottom at 91 + 586 = 677, so the
    // clear colour must remain, compared without its alpha byte.
    EXPECT_EQ(At(px, 10, 700, W), 0x203040u);
    // The back buffer returns before the depth surface, which is too small for the test's target.
    dev->SetRenderTarget(0, backBuffer);
    dev->SetDepthStencilSurface(depth);
    if (depth) depth->Release();
    backBuffer->Release();
    target->Release();
}

}  // namespace
