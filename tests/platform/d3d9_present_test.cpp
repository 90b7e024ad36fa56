// Presents that leave their picture to be shown while the next frame is
// made show every frame as it was drawn: scripts of clears of the whole
// back buffer, of part of it and of nothing, draws, fills, copies and
// read-backs between presents, each shown picture compared with the one a
// present showing at once gives; a reset with a picture waiting. Draws
// that sample a render-target texture (from a copy made after it was
// drawn into) see each write into it in order: draws, clears, fills, copies
// and locks, within a frame and across presents. Pictures drawn into
// render-target textures in the middle of the back buffer's drawing, whose
// recorded batches wait meanwhile, give the frame drawn in order.
#include <array>
#include <string>

#include "tests/platform/d3d9_test_util.h"

namespace {

// One step of a frame script.
struct Op {
    enum Kind { ClearAll, ClearViewport, ClearRect, ClearRects, ClearDepth, Draw, Fill, CopyIn, Read, Present } kind;
    int x = 0, y = 0, w = 0, h = 0;
    DWORD color = 0;
};

struct Script {
    const char* name;
    std::vector<Op> ops;
    bool switches;  // some present's picture waits while the next frame is drawn into other storage
};

const Script kScripts[] = {
    {"whole_clears",
     {{Op::ClearAll, 0, 0, 0, 0, 0xFF2040},
      {Op::Draw, 4, 4, 20, 10, 0x10E020},
      {Op::Present},
      {Op::ClearAll, 0, 0, 0, 0, 0x3030F0},
      {Op::Draw, 30, 20, 20, 20, 0xF0F000},
      {Op::Present},
      {Op::ClearAll, 0, 0, 0, 0, 0x000000},
      {Op::Present}},
     true},
    // The map's frames clear the viewport alone: the rest keeps the
    // picture before.
    {"viewport_clears_keep_the_rest",
     {{Op::ClearAll, 0, 0, 0, 0, 0x2060A0},
      {Op::Draw, 0, 36, 64, 12, 0xE0E0E0},
      {Op::Draw, 52, 0, 12, 48, 0x806020},
      {Op::Present},
      {Op::ClearViewport, 4, 2, 40, 30, 0x30A030},
      {Op::Draw, 10, 10, 50, 8, 0xC02020},
      {Op::Present},
      {Op::ClearViewport, 4, 2, 40, 30, 0x101010},
      {Op::Draw, 20, 5, 8, 40, 0x2020C0},
      {Op::Present}},
     true},
    {"one_rectangle_cleared",
     {{Op::ClearAll, 0, 0, 0, 0, 0x808080},
      {Op::Draw, 2, 2, 60, 44, 0x40C0C0},
      {Op::Present},
      {Op::ClearRect, 16, 8, 24, 24, 0xA000A0},
      {Op::Draw, 0, 20, 64, 4, 0xFFFFFF},
      {Op::Present}},
     true},
    // Nothing cleared: the next frame draws over the picture presented.
    {"drawn_over_without_a_clear",
     {{Op::ClearAll, 0, 0, 0, 0, 0x204020},
      {Op::Draw, 8, 8, 16, 16, 0xE02020},
      {Op::Present},
      {Op::Draw, 16, 16, 16, 16, 0x2020E0},
      {Op::Present},
      {Op::Draw, 24, 0, 4, 48, 0xE0E020},
      {Op::Present}},
     false},
    {"several_rectangles_or_depth_alone",
     {{Op::ClearAll, 0, 0, 0, 0, 0x603010},
      {Op::Present},
      {Op::ClearRects, 0, 0, 0, 0, 0x10A0F0},
      {Op::Draw, 30, 30, 10, 10, 0xF01010},
      {Op::Present},
      {Op::ClearDepth},
      {Op::Draw, 0, 0, 10, 48, 0x10F010},
      {Op::Present}},
     false},
    // Read-backs and writes other than draws between presents.
    {"reads_fills_and_copies_between",
     {{Op::ClearAll, 0, 0, 0, 0, 0x405060},
      {Op::Draw, 6, 6, 30, 30, 0xD0A040},
      {Op::Present},
      {Op::Read},
      {Op::Fill, 40, 10, 10, 30, 0x00FF80},
      {Op::Present},
      {Op::ClearAll, 0, 0, 0, 0, 0x000040},
      {Op::Read},
      {Op::CopyIn, 0, 0, 32, 24, 0xC0C0C0},
      {Op::Draw, 20, 20, 30, 4, 0xFF00FF},
      {Op::Present},
      {Op::ClearViewport, 8, 8, 30, 30, 0x808000},
      {Op::CopyIn, 32, 24, 32, 24, 0x00C0C0},
      {Op::Present},
      {Op::Present},
      {Op::Read}},
     true},
};

}  // namespace

class D3D9Present : public D3D9Fixture {
protected:
    void TearDown() override
    {
        D3D9TestShowPresentsLater(true);
        D3D9TestKeepShownPictures(false);
        D3D9Fixture::TearDown();
    }

    void WholeViewport()
    {
        D3DVIEWPORT9 vp{0, 0, kW, kH, 0.0f, 1.0f};
        dev->SetViewport(&vp);
    }

    // Runs the script with presents showing at once or later: the
    // pictures shown, then those read back, in order.
    std::vector<std::vector<DWORD>> Run(const Script& script, bool later, uint64_t* shownLater)
    {
        D3D9TestShowPresentsLater(later);
        D3D9TestKeepShownPictures(true);
        D3D9TestTakeShownPictures(dev);
        D3D9TestResetStats(dev);
        IDirect3DSurface9* back = nullptr;
        dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        IDirect3DSurface9* source = nullptr;
        dev->CreateRenderTarget(kW, kH, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &source, nullptr);
        std::vector<std::vector<DWORD>> reads;
        for (const Op& op : script.ops) {
            const RECT r{op.x, op.y, op.x + op.w, op.y + op.h};
            switch (op.kind) {
            case Op::ClearAll:
                dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u | op.color, 1.0f, 0);
                break;
            case Op::ClearViewport: {
                D3DVIEWPORT9 vp{DWORD(op.x), DWORD(op.y), DWORD(op.w), DWORD(op.h), 0.0f, 1.0f};
                dev->SetViewport(&vp);
                dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u | op.color, 1.0f, 0);
                WholeViewport();
                break;
            }
            case Op::ClearRect: {
                const D3DRECT one{op.x, op.y, op.x + op.w, op.y + op.h};
                dev->Clear(1, &one, D3DCLEAR_TARGET, 0xFF000000u | op.color, 1.0f, 0);
                break;
            }
            case Op::ClearRects: {
                const D3DRECT two[2] = {{0, 0, 20, 20}, {40, 24, 64, 48}};
                dev->Clear(2, two, D3DCLEAR_TARGET, 0xFF000000u | op.color, 1.0f, 0);
                break;
            }
            case Op::ClearDepth:
                dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
                break;
            case Op::Draw:
                dev->BeginScene();
                Quad(float(op.x), float(op.y), float(op.w), float(op.h), 0xFF000000u | op.color);
                dev->EndScene();
                break;
            case Op::Fill:
                EXPECT_EQ(dev->ColorFill(back, &r, 0xFF000000u | op.color), D3D_OK);
                break;
            case Op::CopyIn:
                EXPECT_EQ(dev->ColorFill(source, nullptr, 0xFF000000u | op.color), D3D_OK);
                EXPECT_EQ(dev->StretchRect(source, nullptr, back, &r, D3DTEXF_NONE), D3D_OK);
                break;
            case Op::Read:
                reads.push_back(ReadTarget(back));
                break;
            case Op::Present:
                EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
                break;
            }
        }
        D3D9TestFinish(dev);  // shows the last picture
        *shownLater = D3D9TestGetStats(dev).presentsShownLater;
        std::vector<std::vector<DWORD>> pictures = D3D9TestTakeShownPictures(dev);
        pictures.insert(pictures.end(), reads.begin(), reads.end());
        source->Release();
        back->Release();
        return pictures;
    }
};

TEST_F(D3D9Present, PicturesShownLaterAreThePicturesPresented)
{
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    for (const Script& script : kScripts) {
        SCOPED_TRACE(script.name);
        uint64_t shownLater[2] = {};
        const auto atOnce = Run(script, false, &shownLater[0]);
        const auto later = Run(script, true, &shownLater[1]);
        EXPECT_EQ(shownLater[0], 0u);
        EXPECT_EQ(shownLater[1] > 0, script.switches);
        ASSERT_EQ(atOnce.size(), later.size());
        size_t presents = 0;
        for (const Op& op : script.ops)
            presents += op.kind == Op::Present;
        EXPECT_GE(atOnce.size(), presents);
        for (size_t i = 0; i < atOnce.size(); ++i) {
            ASSERT_EQ(atOnce[i].size(), size_t{kW} * kH);
            ASSERT_EQ(later[i].size(), atOnce[i].size());
            int differing = 0;
            for (size_t p = 0; p < atOnce[i].size(); ++p)
                differing += (atOnce[i][p] & 0xFFFFFF) != (later[i][p] & 0xFFFFFF);
            EXPECT_EQ(differing, 0) << "picture " << i;
        }
    }
}

// A reset while a picture waits to be shown: the frames after it show at
// the new size.
TEST_F(D3D9Present, AResetWithAPictureWaiting)
{
    D3D9TestKeepShownPictures(true);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0);
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF405060u, 1.0f, 0);  // into the other storage
    D3DPRESENT_PARAMETERS pp = PresentParameters();
    pp.BackBufferWidth = 32;
    pp.BackBufferHeight = 16;
    ASSERT_EQ(dev->Reset(&pp), D3D_OK);
    StartStates();
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    for (DWORD color : {0xFF00FF00u, 0xFFFF0000u}) {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0);
        dev->BeginScene();
        Quad(0, 0, 8, 8, 0xFF0000FFu);
        dev->EndScene();
        ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    D3D9TestFinish(dev);
    const auto shown = D3D9TestTakeShownPictures(dev);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].size(), size_t{kW} * kH);
    EXPECT_EQ(shown[0][kW * kH - 1] & 0xFFFFFF, 0x102030u);
    for (size_t i = 1; i < 3; ++i) {
        ASSERT_EQ(shown[i].size(), 32u * 16u);
        EXPECT_EQ(shown[i][0] & 0xFFFFFF, 0x0000FFu);
        EXPECT_EQ(shown[i][32 * 16 - 1] & 0xFFFFFF, i == 1 ? 0x00FF00u : 0xFF0000u);
    }
}

// Each way of writing a render-target texture, done twice with other
// colours between two draws that sample it: each draw shows what the
// texture held when it was made, in the same frame and after a present.
TEST_F(D3D9Present, DrawsSampleRenderTargetsAsTheyWereWhenDrawn)
{
    enum Way { DrawInto, ClearInto, FillInto, CopyInto, LockInto };
    const struct {
        const char* name;
        Way way;
    } kWays[] = {{"draw", DrawInto}, {"clear", ClearInto}, {"fill", FillInto}, {"copy", CopyInto}, {"lock", LockInto}};
    IDirect3DSurface9* back = nullptr;
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    IDirect3DSurface9* source = nullptr;
    ASSERT_EQ(dev->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &source, nullptr), D3D_OK);
    dev->SetDepthStencilSurface(nullptr);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // The first stages' textures travel with the batch's vertices; the
    // later ones are bound as the draw is made.
    for (const DWORD stage : {0u, 2u})
    for (const auto& w : kWays) {
        SCOPED_TRACE(std::string(w.name) + " at stage " + std::to_string(stage));
        IDirect3DTexture9* picture = nullptr;
        ASSERT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &picture,
                                     nullptr),
                  D3D_OK);
        IDirect3DSurface9* level = nullptr;
        picture->GetSurfaceLevel(0, &level);
        auto write = [&](DWORD color) {
            switch (w.way) {
            case DrawInto:
                dev->SetRenderTarget(0, level);
                dev->SetTexture(0, nullptr);
                dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
                dev->BeginScene();
                Quad(0, 0, 16, 16, color);
                dev->EndScene();
                dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
                dev->SetRenderTarget(0, back);
                break;
            case ClearInto:
                dev->SetRenderTarget(0, level);
                dev->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0);
                dev->SetRenderTarget(0, back);
                break;
            case FillInto:
                EXPECT_EQ(dev->ColorFill(level, nullptr, color), D3D_OK);
                break;
            case CopyInto:
                EXPECT_EQ(dev->ColorFill(source, nullptr, color), D3D_OK);
                EXPECT_EQ(dev->StretchRect(source, nullptr, level, nullptr, D3DTEXF_NONE), D3D_OK);
                break;
            case LockInto: {
                D3DLOCKED_RECT lr{};
                ASSERT_EQ(level->LockRect(&lr, nullptr, 0), D3D_OK);
                for (UINT y = 0; y < 16; ++y)
                    for (UINT x = 0; x < 16; ++x)
                        std::memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * 4, &color, 4);
                level->UnlockRect();
                break;
            }
            }
        };
        // Sampled in the middle of the texture, away from its edges.
        auto sample = [&](float x, float y) {
            if (stage != 0) {
                // The stages before pass the diffuse colour on.
                for (DWORD s = 0; s < stage; ++s)
                    dev->SetTextureStageState(s, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
                dev->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
                dev->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
                dev->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 0);
            }
            dev->SetTexture(stage, picture);
            dev->BeginScene();
            Quad(x, y, 8, 8, 0xFFFFFFFFu, 0.25f, 0.25f, 0.75f, 0.75f);
            dev->EndScene();
            dev->SetTexture(stage, nullptr);
            if (stage != 0) {
                for (DWORD s = 1; s <= stage; ++s)
                    dev->SetTextureStageState(s, D3DTSS_COLOROP, D3DTOP_DISABLE);
                dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            }
        };
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        write(0xFFFF0000u);
        sample(0, 0);
        write(0xFF00FF00u);
        sample(16, 0);
        write(0xFF0000FFu);
        ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        sample(32, 0);  // over the picture presented: nothing cleared
        sample(48, 0);  // nothing written since
        write(0xFFFFFF00u);
        sample(0, 16);
        const std::vector<DWORD> px = ReadBackBuffer();
        EXPECT_EQ(At(px, 4, 4), 0xFF0000u);
        EXPECT_EQ(At(px, 20, 4), 0x00FF00u);
        EXPECT_EQ(At(px, 36, 4), 0x0000FFu);
        EXPECT_EQ(At(px, 52, 4), 0x0000FFu);
        EXPECT_EQ(At(px, 4, 20), 0xFFFF00u);
        level->Release();
        picture->Release();
    }
    source->Release();
    back->Release();
}


namespace {

// One step of a frame that draws pictures into render-target textures in
// the middle of drawing the back buffer, all in one scene.
struct FrameStep {
    enum Kind {
        Map,          // a quad of colour `color` into the back buffer at (x, y), w x h
        Sample,       // picture `picture` sampled by a quad into the back buffer at (x, y), w x h
        DrawMesh,     // picture `picture` cleared to black, then a transformed quad of `color` over it
                      // (of picture `from` sampled, when that is not -1)
        DrawSprite,   // picture `picture` cleared to black, then a pre-transformed quad of `color` over it
        ClearOnly,    // picture `picture` cleared to `color`
        SharedDepth,  // DrawMesh with the back buffer's depth surface bound (as the map's is)
    } kind;
    int picture = 0;
    DWORD color = 0;
    float x = 0, y = 0, w = 0, h = 0;
    int from = -1;
};

struct FrameScript {
    const char* name;
    std::vector<FrameStep> steps;
    // Probes of the back buffer after the frame: (x, y) and the colour.
    std::vector<std::array<DWORD, 3>> probes;
};

const FrameScript kFrameScripts[] = {
    {"drawn_then_sampled",
     {{FrameStep::Map, 0, 0xFF203040, 0, 0, 64, 48},
      {FrameStep::DrawMesh, 0, 0xFFE02020},
      {FrameStep::Sample, 0, 0, 8, 8, 16, 16},
      {FrameStep::Map, 0, 0xFF20E020, 16, 16, 8, 8}},
     {{{12, 12, 0xE02020}}, {{4, 4, 0x203040}}, {{18, 18, 0x20E020}}, {{40, 40, 0x203040}}}},
    // The second picture of the same texture is drawn after the back
    // buffer sampled the first: each sample shows the picture of its time.
    {"sampled_then_drawn_again",
     {{FrameStep::Map, 0, 0xFF101010, 0, 0, 64, 48},
      {FrameStep::DrawMesh, 0, 0xFFE02020},
      {FrameStep::Sample, 0, 0, 0, 0, 16, 16},
      {FrameStep::DrawMesh, 0, 0xFF2020E0},
      {FrameStep::Sample, 0, 0, 16, 0, 16, 16},
      {FrameStep::ClearOnly, 0, 0xFF20E0E0},
      {FrameStep::Sample, 0, 0, 32, 0, 16, 16}},
     {{{8, 8, 0xE02020}}, {{24, 8, 0x2020E0}}, {{40, 8, 0x20E0E0}}, {{8, 30, 0x101010}}}},
    // Two pictures drawn in turn, each sampled between, the map drawn over
    // part of one sample.
    {"two_pictures_in_turn",
     {{FrameStep::Map, 0, 0xFF404040, 0, 0, 64, 48},
      {FrameStep::DrawMesh, 0, 0xFFE0E020},
      {FrameStep::DrawMesh, 1, 0xFF20E020},
      {FrameStep::Sample, 1, 0, 0, 24, 16, 16},
      {FrameStep::Sample, 0, 0, 16, 24, 16, 16},
      {FrameStep::Map, 0, 0xFFE020E0, 24, 24, 16, 8},
      {FrameStep::ClearOnly, 1, 0xFF808080},
      {FrameStep::Sample, 1, 0, 40, 24, 16, 16}},
     {{{4, 28, 0x20E020}}, {{18, 36, 0xE0E020}}, {{26, 26, 0xE020E0}}, {{36, 26, 0xE020E0}}, {{44, 36, 0x808080}}}},
    // A picture drawn from another while the back buffer's batches that
    // sample that other wait.
    {"picture_drawn_from_another",
     {{FrameStep::Map, 0, 0xFF302010, 0, 0, 64, 48},
      {FrameStep::DrawMesh, 0, 0xFFE04020},
      {FrameStep::Sample, 0, 0, 0, 0, 16, 16},
      {FrameStep::DrawMesh, 1, 0xFFFFFFFF, 0, 0, 0, 0, 0},
      {FrameStep::Sample, 1, 0, 16, 0, 16, 16},
      {FrameStep::Map, 0, 0xFF2040E0, 0, 32, 64, 16}},
     {{{4, 4, 0xE04020}}, {{20, 4, 0xE04020}}, {{40, 8, 0x302010}}, {{4, 40, 0x2040E0}}}},
    // A picture drawn from pre-transformed vertices, or with the back
    // buffer's depth surface: the back buffer's batches are drawn first.
    {"pre_transformed_picture",
     {{FrameStep::Map, 0, 0xFF602020, 0, 0, 64, 48},
      {FrameStep::DrawSprite, 0, 0xFF20A0E0},
      {FrameStep::Sample, 0, 0, 40, 8, 16, 16},
      {FrameStep::Map, 0, 0xFF20E020, 0, 40, 64, 8}},
     {{{44, 12, 0x20A0E0}}, {{4, 4, 0x602020}}, {{4, 44, 0x20E020}}}},
    {"depth_surface_shared",
     {{FrameStep::Map, 0, 0xFF206020, 0, 0, 64, 48},
      {FrameStep::SharedDepth, 0, 0xFFE08020},
      {FrameStep::Sample, 0, 0, 24, 24, 16, 16}},
     {{{28, 28, 0xE08020}}, {{4, 4, 0x206020}}}},
};

}  // namespace

class D3D9TargetsAside : public D3D9Fixture {
protected:
    void TearDown() override
    {
        D3D9TestKeepSpanAside(true);
        D3D9Fixture::TearDown();
    }

    // Runs the frame with the back buffer's batches waiting while pictures
    // are drawn, or not: the back buffer read back, and the changes of
    // target that left them waiting.
    std::vector<DWORD> Run(const FrameScript& script, bool aside, uint64_t* keptAside)
    {
        D3D9TestKeepSpanAside(aside);
        IDirect3DSurface9* back = nullptr;
        IDirect3DSurface9* backDepth = nullptr;
        dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        dev->GetDepthStencilSurface(&backDepth);
        IDirect3DSurface9* ownDepth = nullptr;
        EXPECT_EQ(dev->CreateDepthStencilSurface(16, 16, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE, &ownDepth, nullptr),
                  D3D_OK);
        IDirect3DTexture9* pictures[2] = {FilledTarget(16, 16, 0xFF000000u), FilledTarget(16, 16, 0xFF000000u)};
        IDirect3DSurface9* levels[2] = {};
        for (int i = 0; i < 2; ++i)
            pictures[i]->GetSurfaceLevel(0, &levels[i]);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        dev->SetTexture(0, nullptr);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        D3D9TestResetStats(dev);
        dev->BeginScene();
        for (const FrameStep& s : script.steps) {
            switch (s.kind) {
            case FrameStep::Map:
                Quad(s.x, s.y, s.w, s.h, s.color);
                break;
            case FrameStep::Sample:
                dev->SetTexture(0, pictures[s.picture]);
                dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
                // Sampled in the middle of the texture, away from its edges.
                Quad(s.x, s.y, s.w, s.h, 0xFFFFFFFFu, 0.25f, 0.25f, 0.75f, 0.75f);
                dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
                dev->SetTexture(0, nullptr);
                break;
            case FrameStep::ClearOnly:
                dev->SetRenderTarget(0, levels[s.picture]);
                dev->Clear(0, nullptr, D3DCLEAR_TARGET, s.color, 1.0f, 0);
                dev->SetRenderTarget(0, back);
                break;
            case FrameStep::DrawMesh:
            case FrameStep::DrawSprite:
            case FrameStep::SharedDepth: {
                const bool shared = s.kind == FrameStep::SharedDepth;
                dev->SetRenderTarget(0, levels[s.picture]);
                dev->SetDepthStencilSurface(shared ? backDepth : ownDepth);
                dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
                if (s.kind == FrameStep::DrawSprite) {
                    // Without texture coordinates: a vertex layout of its own.
                    const struct {
                        float x, y, z, rhw;
                        DWORD color;
                    } v[4] = {{1.5f, 1.5f, 0, 1, s.color},
                              {13.5f, 1.5f, 0, 1, s.color},
                              {1.5f, 13.5f, 0, 1, s.color},
                              {13.5f, 13.5f, 0, 1, s.color}};
                    dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
                    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(v[0])), D3D_OK);
                } else {
                    // Identity transforms: the quad's corners in clip space,
                    // the middle of the picture it samples, if any.
                    const struct {
                        float x, y, z;
                        DWORD color;
                        float u, v;
                    } v[4] = {{-0.75f, 0.75f, 0.5f, s.color, 0.25f, 0.25f},
                              {0.75f, 0.75f, 0.5f, s.color, 0.75f, 0.25f},
                              {-0.75f, -0.75f, 0.5f, s.color, 0.25f, 0.75f},
                              {0.75f, -0.75f, 0.5f, s.color, 0.75f, 0.75f}};
                    if (s.from >= 0) {
                        dev->SetTexture(0, pictures[s.from]);
                        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
                    }
                    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
                    dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
                    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(v[0])), D3D_OK);
                    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
                    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
                    dev->SetTexture(0, nullptr);
                }
                dev->SetRenderTarget(0, back);
                dev->SetDepthStencilSurface(backDepth);
                break;
            }
            }
        }
        dev->EndScene();
        *keptAside = D3D9TestGetStats(dev).spansKeptAside;
        std::vector<DWORD> px = ReadBackBuffer();
        for (int i = 0; i < 2; ++i) {
            levels[i]->Release();
            pictures[i]->Release();
        }
        ownDepth->Release();
        backDepth->Release();
        back->Release();
        return px;
    }
};

TEST_F(D3D9TargetsAside, PicturesDrawnMidFrameGiveTheFrameDrawnInOrder)
{
    for (const FrameScript& script : kFrameScripts) {
        SCOPED_TRACE(script.name);
        uint64_t keptAside[2] = {};
        const std::vector<DWORD> inOrder = Run(script, false, &keptAside[0]);
        const std::vector<DWORD> aside = Run(script, true, &keptAside[1]);
        EXPECT_EQ(keptAside[0], 0u);
        EXPECT_GT(keptAside[1], 0u);
        ASSERT_EQ(inOrder.size(), size_t{kW} * kH);
        ASSERT_EQ(aside.size(), inOrder.size());
        for (const auto& p : script.probes) {
            EXPECT_EQ(At(inOrder, p[0], p[1]), p[2]) << "in order at " << p[0] << ", " << p[1];
            EXPECT_EQ(At(aside, p[0], p[1]), p[2]) << "aside at " << p[0] << ", " << p[1];
        }
        int differing = 0;
        for (size_t i = 0; i < inOrder.size(); ++i)
            differing += (inOrder[i] & 0xFFFFFF) != (aside[i] & 0xFFFFFF);
        EXPECT_EQ(differing, 0);
    }
}
