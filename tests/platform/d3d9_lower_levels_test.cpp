// Textures loaded from picture files keep their first level alone, in
// OpenGL and in memory, and make the levels below it when a lock, a write
// or a draw with a mip filter needs them: every level reads, draws and
// keeps what the same picture loaded with every level stored gives.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "d3d9_test_util.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "support/scratch_dir.h"

namespace {

// Texels of every value, alpha included: a 16-bit format drops bits of
// them, so levels made from the stored first level would not be the ones
// made from the picture.
std::vector<uint32_t> NoisePicture(UINT w, UINT h, uint32_t seed)
{
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    uint32_t s = seed;
    for (uint32_t& p : px) {
        s = s * 1664525u + 1013904223u;
        p = s ^ (s >> 15);
    }
    return px;
}

// The bytes of a level as LockRect gives them, rows packed.
std::vector<uint8_t> LevelBytes(IDirect3DTexture9* tex, UINT level)
{
    D3DSURFACE_DESC d{};
    EXPECT_EQ(tex->GetLevelDesc(level, &d), D3D_OK);
    D3DLOCKED_RECT lr{};
    if (tex->LockRect(level, &lr, nullptr, D3DLOCK_READONLY) != D3D_OK) {
        ADD_FAILURE() << "level " << level << " does not lock";
        return {};
    }
    const size_t row = static_cast<size_t>(d.Width) * TexelBytes(d.Format);
    std::vector<uint8_t> out(row * d.Height);
    for (UINT y = 0; y < d.Height; ++y)
        std::memcpy(out.data() + y * row, static_cast<const uint8_t*>(lr.pBits) + static_cast<size_t>(y) * lr.Pitch, row);
    tex->UnlockRect(level);
    return out;
}

// Every level of `tex` reads as the same level of `stored`, and has its
// size and format.
void ExpectSameLevels(IDirect3DTexture9* tex, IDirect3DTexture9* stored, const std::string& what)
{
    ASSERT_EQ(tex->GetLevelCount(), stored->GetLevelCount()) << what;
    for (UINT level = 0; level < stored->GetLevelCount(); ++level) {
        D3DSURFACE_DESC a{}, b{};
        tex->GetLevelDesc(level, &a);
        stored->GetLevelDesc(level, &b);
        EXPECT_EQ(a.Width, b.Width) << what << " level " << level;
        EXPECT_EQ(a.Height, b.Height) << what << " level " << level;
        EXPECT_EQ(a.Format, b.Format) << what << " level " << level;
        EXPECT_TRUE(LevelBytes(tex, level) == LevelBytes(stored, level)) << what << " level " << level;
    }
}

// How a picture is loaded: the format asked for, the picture's size, the
// texture's size asked for (D3DX_DEFAULT: rounded up to powers of two) and
// the colour key.
struct Load {
    D3DFORMAT format;
    UINT w, h;
    UINT size;
    D3DCOLOR colorKey;
    const char* what;
};

class D3D9LowerLevels : public D3D9Fixture {
protected:
    // The picture written to a file and loaded from it as the texture
    // cache loads (every level, managed), and the same bytes loaded from
    // memory, which stores every level.
    void LoadBoth(const Load& c, const std::vector<uint32_t>& picture, IDirect3DTexture9** fromFile,
                  IDirect3DTexture9** stored)
    {
        const std::vector<uint8_t> bytes = Tga32(c.w, c.h, picture);
        ScratchDir::WriteAll(dir / "picture.tga", bytes);
        path = dir.Win("picture.tga");
        ASSERT_EQ(D3DXCreateTextureFromFileExA(dev, path.c_str(), c.size, c.size, 0, 0, c.format, D3DPOOL_MANAGED,
                                              D3DX_DEFAULT, D3DX_DEFAULT, c.colorKey, nullptr, nullptr, fromFile),
                  D3D_OK)
            << c.what;
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, bytes.data(), static_cast<UINT>(bytes.size()), c.size,
                                                      c.size, 0, 0, c.format, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                      D3DX_DEFAULT, c.colorKey, nullptr, nullptr, stored),
                  D3D_OK)
            << c.what;
    }

    // Draws the texture once over a corner without a mip filter: it goes
    // to OpenGL and its CPU copy goes.
    void DrawOnce(IDirect3DTexture9* tex)
    {
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        dev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        dev->SetTexture(0, tex);
        Quad(0, 0, 4, 4, 0xFFFFFFFF);
        dev->SetTexture(0, nullptr);
        D3D9TestFlush(dev);
    }

    // The pixels of the texture drawn into w x h pixels at the top left
    // with the mip filter given (minified: the levels below are sampled).
    std::vector<DWORD> DrawnSmall(IDirect3DTexture9* tex, float w, float h, DWORD mipFilter)
    {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        dev->SetSamplerState(0, D3DSAMP_MIPFILTER, mipFilter);
        dev->SetTexture(0, tex);
        Quad(0, 0, w, h, 0xFFFFFFFF);
        dev->SetTexture(0, nullptr);
        dev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        std::vector<DWORD> px = ReadBackBuffer();
        std::vector<DWORD> part;
        for (UINT y = 0; y < static_cast<UINT>(h); ++y)
            for (UINT x = 0; x < static_cast<UINT>(w); ++x)
                part.push_back(At(px, x, y));
        return part;
    }

    ScratchDir dir;
    std::string path;
};

// Each level reads as the stored chain's: before the texture is in
// OpenGL, once it is there and its CPU copy went (read back on the
// device's thread, and on a loader thread while the device's thread
// draws); all the while OpenGL holds the first level alone, and the
// levels are made from the picture file, not from the stored first level.
TEST_F(D3D9LowerLevels, EveryLevelReadsAsTheStoredChainGivesIt)
{
    const Load cases[] = {
        {D3DFMT_A4R4G4B4, 64, 32, D3DX_DEFAULT, 0, "A4R4G4B4"},
        {D3DFMT_A1R5G5B5, 48, 20, D3DX_DEFAULT, 0, "A1R5G5B5 resampled to 64 x 32"},
        {D3DFMT_R5G6B5, 16, 64, D3DX_DEFAULT, 0, "R5G6B5"},
        {D3DFMT_A8R8G8B8, 37, 16, D3DX_DEFAULT_NONPOW2, 0, "A8R8G8B8 of the picture's size"},
        {D3DFMT_A4R4G4B4, 32, 32, D3DX_DEFAULT, 0xFF00FF00u, "A4R4G4B4 with a colour key"},
    };
    for (const Load& c : cases) {
        std::vector<uint32_t> picture = NoisePicture(c.w, c.h, 7);
        if (c.colorKey)
            for (size_t i = 0; i < picture.size(); i += 3)
                picture[i] = c.colorKey;
        IDirect3DTexture9* fromFile = nullptr;
        IDirect3DTexture9* stored = nullptr;
        LoadBoth(c, picture, &fromFile, &stored);
        ASSERT_TRUE(fromFile && stored) << c.what;
        ASSERT_GT(stored->GetLevelCount(), 2u) << c.what;
        EXPECT_EQ(D3D9TestGlLevels(fromFile), 1u) << c.what;
        EXPECT_EQ(D3D9TestGlLevels(stored), stored->GetLevelCount()) << c.what;
        const D3D9TestArrayStats before = D3D9TestGetArrayStats(dev);

        ExpectSameLevels(fromFile, stored, std::string(c.what) + ", before the upload");
        DrawOnce(fromFile);
        DrawOnce(stored);
        EXPECT_FALSE(D3D9TestHasCpuCopy(fromFile)) << c.what;
        ExpectSameLevels(fromFile, stored, std::string(c.what) + ", read back");
        ASSERT_FALSE(D3D9TestHasCpuCopy(fromFile)) << c.what;
        std::vector<std::vector<uint8_t>> want, got;
        for (UINT level = 0; level < stored->GetLevelCount(); ++level)
            want.push_back(LevelBytes(stored, level));
        std::atomic<bool> done{false};
        std::thread loader([&] {
            for (UINT level = 0; level < fromFile->GetLevelCount(); ++level)
                got.push_back(LevelBytes(fromFile, level));
            done = true;
        });
        const bool finished = StepUntil([&] { return done.load(); }, [&] {
            dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            dev->Present(nullptr, nullptr, nullptr, nullptr);
            std::this_thread::yield();
        });
        EXPECT_TRUE(finished) << c.what << ", the read-back on the loader thread never ended";
        loader.join();
        EXPECT_TRUE(got == want) << c.what << ", read back on a loader thread";

        const D3D9TestArrayStats after = D3D9TestGetArrayStats(dev);
        EXPECT_EQ(D3D9TestGlLevels(fromFile), 1u) << c.what;
        EXPECT_GE(after.lowerLevelsMade, before.lowerLevelsMade + 3) << c.what;
        EXPECT_EQ(after.lowerLevelsFromFirst, before.lowerLevelsFromFirst) << c.what;
        EXPECT_EQ(after.lowerLevelsKept, before.lowerLevelsKept) << c.what;
        // OpenGL holds the first level of one and every level of the other.
        D3DSURFACE_DESC first{};
        fromFile->GetLevelDesc(0, &first);
        size_t chain = 0;
        for (UINT level = 0; level < stored->GetLevelCount(); ++level) {
            D3DSURFACE_DESC d{};
            stored->GetLevelDesc(level, &d);
            chain += static_cast<size_t>(d.Width) * d.Height * TexelBytes(d.Format);
        }
        EXPECT_EQ(after.usedBytes, static_cast<size_t>(first.Width) * first.Height * TexelBytes(first.Format) + chain)
            << c.what;
        fromFile->Release();
        stored->Release();
    }
}

// A write keeps the levels below as they were: a texture that made them
// when needed makes them first from the picture, keeps them (the file may
// go) and gives OpenGL every level from then on; what each level reads,
// before and after it is drawn again, is what the stored chain reads after
// the same write.
TEST_F(D3D9LowerLevels, AWriteKeepsTheLevelsBelowAsTheyWere)
{
    struct Case {
        Load load;
        UINT level;  // written
        bool drawnFirst;
    };
    const Case cases[] = {
        {{D3DFMT_A4R4G4B4, 64, 32, D3DX_DEFAULT, 0, "first level, before the upload"}, 0, false},
        {{D3DFMT_A4R4G4B4, 64, 32, D3DX_DEFAULT, 0, "first level, after the copy went"}, 0, true},
        {{D3DFMT_A1R5G5B5, 64, 64, D3DX_DEFAULT, 0, "third level, after the copy went"}, 2, true},
        // Larger than an array takes: a texture of its own.
        {{D3DFMT_A8R8G8B8, 4100, 4100, D3DX_DEFAULT_NONPOW2, 0, "first level of a texture of its own"}, 0, true},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> picture = NoisePicture(c.load.w, c.load.h, 11);
        IDirect3DTexture9* fromFile = nullptr;
        IDirect3DTexture9* stored = nullptr;
        LoadBoth(c.load, picture, &fromFile, &stored);
        ASSERT_TRUE(fromFile && stored) << c.load.what;
        if (c.drawnFirst) {
            DrawOnce(fromFile);
            DrawOnce(stored);
            ASSERT_FALSE(D3D9TestHasCpuCopy(fromFile)) << c.load.what;
        }
        for (IDirect3DTexture9* tex : {fromFile, stored}) {
            D3DLOCKED_RECT lr{};
            const RECT part{1, 1, 3, 2};
            ASSERT_EQ(tex->LockRect(c.level, &lr, &part, 0), D3D_OK) << c.load.what;
            std::memset(lr.pBits, 0x5A, 2 * TexelBytes(c.load.format));
            tex->UnlockRect(c.level);
        }
        // Kept: nothing is made from the file (or the new first level) again.
        std::filesystem::remove(dir / "picture.tga");
        EXPECT_EQ(D3D9TestGlLevels(fromFile), fromFile->GetLevelCount()) << c.load.what;
        ExpectSameLevels(fromFile, stored, std::string(c.load.what) + ", written");
        DrawOnce(fromFile);
        DrawOnce(stored);
        ExpectSameLevels(fromFile, stored, std::string(c.load.what) + ", written and drawn");
        fromFile->Release();
        stored->Release();
    }
}

// A draw that samples with a mip filter reaches the levels below: the
// texture keeps them first, and draws the pixels the stored chain draws;
// without a mip filter it keeps its first level alone.
TEST_F(D3D9LowerLevels, ADrawWithAMipFilterSamplesTheLevelsBelow)
{
    const Load load{D3DFMT_A4R4G4B4, 64, 32, D3DX_DEFAULT, 0, "A4R4G4B4"};
    IDirect3DTexture9* fromFile = nullptr;
    IDirect3DTexture9* stored = nullptr;
    LoadBoth(load, NoisePicture(64, 32, 3), &fromFile, &stored);
    ASSERT_TRUE(fromFile && stored);
    // A quarter of the size each way: the third level.
    const std::vector<DWORD> flat = DrawnSmall(stored, 16, 8, D3DTEXF_NONE);
    EXPECT_EQ(DrawnSmall(fromFile, 16, 8, D3DTEXF_NONE), flat);
    EXPECT_EQ(D3D9TestGlLevels(fromFile), 1u);
    for (DWORD mip : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
        const std::vector<DWORD> want = DrawnSmall(stored, 16, 8, mip);
        EXPECT_NE(want, flat) << mip;
        EXPECT_EQ(DrawnSmall(fromFile, 16, 8, mip), want) << mip;
        EXPECT_EQ(D3D9TestGlLevels(fromFile), fromFile->GetLevelCount()) << mip;
    }
    ExpectSameLevels(fromFile, stored, "after the draws");
    fromFile->Release();
    stored->Release();
}

// When the picture file no longer holds the picture (written over, or
// gone), the levels below are made from the first level as it is, with
// the same filter: those of a picture that is that first level.
TEST_F(D3D9LowerLevels, WithoutItsPictureATextureMakesTheLevelsFromItsFirst)
{
    struct Case {
        bool removed;
        const char* what;
    };
    for (const Case& c : {Case{false, "written over"}, Case{true, "removed"}}) {
        const Load load{D3DFMT_A4R4G4B4, 32, 16, D3DX_DEFAULT, 0, c.what};
        IDirect3DTexture9* fromFile = nullptr;
        IDirect3DTexture9* stored = nullptr;
        LoadBoth(load, NoisePicture(32, 16, 5), &fromFile, &stored);
        ASSERT_TRUE(fromFile && stored) << c.what;
        stored->Release();
        if (c.removed)
            std::filesystem::remove(dir / "picture.tga");
        else
            ScratchDir::WriteAll(dir / "picture.tga", Tga32(32, 16, NoisePicture(32, 16, 6)));
        // The first level as a picture: each 4-bit channel widened to 8 bits.
        const std::vector<uint8_t> first = LevelBytes(fromFile, 0);
        std::vector<uint32_t> widened(32 * 16);
        for (size_t i = 0; i < widened.size(); ++i) {
            const uint32_t t = first[2 * i] | (uint32_t{first[2 * i + 1]} << 8);
            for (int n = 0; n < 4; ++n)
                widened[i] |= ((t >> (4 * n)) & 15u) * 17u << (8 * n);
        }
        const std::vector<uint8_t> bytes = Tga32(32, 16, widened);
        IDirect3DTexture9* fromFirst = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, bytes.data(), static_cast<UINT>(bytes.size()), D3DX_DEFAULT,
                                                      D3DX_DEFAULT, 0, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED,
                                                      D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &fromFirst),
                  D3D_OK);
        const uint64_t made = D3D9TestGetArrayStats(dev).lowerLevelsFromFirst;
        ExpectSameLevels(fromFile, fromFirst, c.what);
        EXPECT_EQ(D3D9TestGetArrayStats(dev).lowerLevelsFromFirst, made + 1) << c.what;
        fromFile->Release();
        fromFirst->Release();
    }
}

}  // namespace
