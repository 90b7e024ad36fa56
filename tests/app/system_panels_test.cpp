// The loading screen's two text panels drawn into a target and read back:
// which rows carry a label and which a text, at the right places.
#include <cstring>

#include "app/game_main.h"
#include "graphics/loading_screen.h"
#include "graphics/text_renderer.h"
#include "tests/graphics/graphics_test_util.h"

namespace {

// The lowest row checked, row 10, ends at 10 + 11 * 14 = 164, inside the height of 200.
constexpr UINT kTargetW = 512, kTargetH = 200;
constexpr int kX = 8, kY = 10;

// Draws the panels of its own CGameMain into an offscreen target. The fonts reach the drawing code
// through the global g_pTextRenderers, which is swapped for the length of a test.
class SystemPanels : public GraphicsFixture {
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        fonts = new CTextRendererSet(dev);
        fonts->CreateRenderers();
        ASSERT_NE(fonts->Slot(3), nullptr);
        // Without the atlas picture the ink checks would fail for missing data, not for wrong
        // drawing, so SetUp stops here.
        ASSERT_NE(fonts->Slot(3)->m_pAtlasTexture, nullptr) << "the font pictures of the data tree";
        previousFonts = g_pTextRenderers;
        g_pTextRenderers = fonts;
        ASSERT_EQ(dev->CreateRenderTarget(kTargetW, kTargetH, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                          &target, nullptr),
                  D3D_OK);
        // Both getters add a reference to the surface they return, which TearDown gives back.
        ASSERT_EQ(dev->GetRenderTarget(0, &backBuffer), D3D_OK);
        ASSERT_EQ(dev->GetDepthStencilSurface(&depth), D3D_OK);
        // The target is larger than the window's depth surface: draw
        // without one.
        ASSERT_EQ(dev->SetRenderTarget(0, target), D3D_OK);
        ASSERT_EQ(dev->SetDepthStencilSurface(nullptr), D3D_OK);
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    }
    void TearDown() override
    {
        // The window's surfaces go back to the device before the target is released. Each pointer
        // is tested because a failed assertion in SetUp can leave it null.
        if (backBuffer) {
            dev->SetRenderTarget(0, backBuffer);
            backBuffer->Release();
        }
        if (depth) {
            dev->SetDepthStencilSurface(depth);
            depth->Release();
        }
        if (target)
            target->Release();
        // The global is restored before the delete, so it never points at a freed set.
        g_pTextRenderers = previousFonts;
        delete fonts;
        GraphicsFixture::TearDown();
    }

    // Draws one panel on white and returns the pixels.
    std::vector<DWORD> Draw(void (CGameMain::*panel)(float, float))
    {
        // A white ground makes the text the only dark thing that InkInRow can count.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
        dev->BeginScene();
        (main.*panel)(static_cast<float>(kX), static_cast<float>(kY));
        dev->EndScene();
        std::vector<DWORD> px = ReadTarget(target);
        return px;
    }

    // Dark pixels inside [x0, x1) x [y0, y0 + 14).
    static int InkInRow(const std::vector<DWORD>& px, int x0, int x1, int y0)
    {
        // Bits 8 to 15 hold green in X8R8G8B8. Below half brightness counts as ink, so faint
        // smoothed edges are left out. Only y is clipped to the target; the caller must keep x1
        // within kTargetW.
        int ink = 0;
        for (int y = y0; y < y0 + 14 && y < static_cast<int>(kTargetH); ++y)
            for (int x = x0; x < x1; ++x)
                ink += Channel(px[y * kTargetW + x], 8) < 0x80;
        return ink;
    }

    struct RowCheck {
        int row;  // 14 pixels a row from kY
        bool label;
        bool text;
    };
    // Splits each row at textX. With 144 the label is sought in x 8 to 147 and the text from 152
    // on; the 4 pixels between belong to neither. Row 8 starts at y = 10 + 8 * 14 = 122.
    void Expect(const std::vector<DWORD>& px, int textX, const std::vector<RowCheck>& rows)
    {
        for (const RowCheck& r : rows) {
            SCOPED_TRACE(testing::Message() << "row " << r.row);
            const int y = kY + r.row * 14;
            EXPECT_EQ(InkInRow(px, kX, kX + textX - 4, y) > 0, r.label);
            EXPECT_EQ(InkInRow(px, kX + textX, static_cast<int>(kTargetW), y) > 0, r.text);
        }
    }

    CTextRendererSet* fonts = nullptr;
    CTextRendererSet* previousFonts = nullptr;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* depth = nullptr;
    CGameMain main;
};

// The record is one character array with texts at fixed offsets. Nothing checks the length: the
// text and its closing zero must fit behind the offset.
void Put(BenchSystemRecord& record, int offset, const char* text) { std::strcpy(record.text + offset, text); }

}  // namespace

TEST_F(SystemPanels, SystemInfoShowsTheDisplayRowsAnEmptyRowAndTheSoundCard)
{
    // Three fields are filled, and three of the rows checked below show a text: 0, 4 and 8.
    Put(main.m_SystemRecord, 1600, "Mesa Adapter");
    Put(main.m_SystemRecord, 2200, "256");
    Put(main.m_SystemRecord, 2500, "Sound Device");
    const std::vector<DWORD> px = Draw(&CGameMain::DrawSystemInfo);
    // An empty record text still draws its label; row 7 stays empty.
    Expect(px, 144,
           {{0, true, true},
            {1, true, false},
            {4, true, true},
            {6, true, false},
            {7, false, false},
            {8, true, true},
            {9, false, false}});
}

TEST_F(SystemPanels, MemoryStatusShowsTimeMachineRowsPageFileAndDirectX)
{
    // Again three fields are filled, yet five of the checked rows show a text, so a row with text
    // need not have a field of its own set here.
    Put(main.m_SystemRecord, 0, "HOST");
    Put(main.m_SystemRecord, 1100, "CPU");
    Put(main.m_SystemRecord, 1500, "DirectX 9.0c");
    const std::vector<DWORD> px = Draw(&CGameMain::DrawMemoryStatus);
    Expect(px, 164,
           {{0, true, true},
            {1, true, true},
            {2, true, false},
            {6, true, true},
            {7, true, false},
            {8, true, true},
            {9, true, true},
            {10, false, false}});
}

TEST_F(SystemPanels, ARecordFilledToTheBrimIsCutAtItsEnd)
{
    // Leaves no closing zero anywhere, so a text read from any offset would run on past the array.
    std::memset(main.m_SystemRecord.text, 'M', sizeof(main.m_SystemRecord.text));
    const std::vector<DWORD> px = Draw(&CGameMain::DrawSystemInfo);
    // Drawing itself writes the zero into the last byte, so the panel changes the record it shows.
    EXPECT_EQ(main.m_SystemRecord.text[sizeof(main.m_SystemRecord.text) - 1], '\0');
    EXPECT_GT(InkInRow(px, kX + 144, static_cast<int>(kTargetW), kY + 8 * 14), 0);
}

TEST_F(SystemPanels, TheLoadingScreenDrawsThePanelsOfTheController)
{
    ConnectLoadingScreenPanels();
    ASSERT_NE(g_LoadingScreenPanels.drawSystemInfo, nullptr);
    ASSERT_NE(g_LoadingScreenPanels.drawMemoryStatus, nullptr);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    g_LoadingScreenPanels.drawSystemInfo(static_cast<float>(kX), static_cast<float>(kY));
    // No record text was set, so only the label part of row 0 is looked at.
    EXPECT_GT(InkInRow(ReadTarget(target), kX, kX + 140, kY), 0);
    // Emptied again so that no later test draws through these hooks.
    g_LoadingScreenPanels = LoadingScreenPanels{};
}
