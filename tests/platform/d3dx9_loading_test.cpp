#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/d3d9_test_util.h"
#include "platform/d3dx9/d3dx9mesh.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "support/scratch_dir.h"

namespace {

std::vector<uint32_t> ReadLevel(IDirect3DTexture9* tex, UINT level)
{
    D3DSURFACE_DESC d{};
    tex->GetLevelDesc(level, &d);
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(tex->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<uint32_t> px(static_cast<size_t>(d.Width) * d.Height);
    const UINT bpp = D3D9FormatBytesPerPixel(d.Format);
    for (UINT y = 0; y < d.Height; ++y)
        for (UINT x = 0; x < d.Width; ++x) {
            uint32_t v = 0;
            std::memcpy(&v, static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * bpp, bpp);
            px[y * d.Width + x] = v;
        }
    tex->UnlockRect(level);
    return px;
}

class D3DXLoading : public D3D9Fixture {};

}  // namespace

TEST_F(D3DXLoading, TextureSizesMipChainsAndImageInfo)
{
    // 6 x 2: left half red, right half green, one texel blue.
    std::vector<uint32_t> pic(12, 0xFFFF0000u);
    for (int y = 0; y < 2; ++y)
        for (int x = 3; x < 6; ++x)
            pic[y * 6 + x] = 0xFF00FF00u;
    pic[5] = 0xFF0000FFu;
    std::vector<uint8_t> file = Tga32(6, 2, pic);

    struct Case {
        UINT w, h, mips;
        UINT expectW, expectH, expectLevels;
    } cases[] = {
        {D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 8, 2, 4},        // rounded up to powers of two, full chain
        {D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 0, 6, 2, 3},   // the file's size, full chain
        {D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, 6, 2, 1},
        {4, 4, 2, 4, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " " + std::to_string(c.mips));
        IDirect3DTexture9* tex = nullptr;
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, file.data(), static_cast<UINT>(file.size()), c.w, c.h,
                                                      c.mips, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                      D3DX_DEFAULT, 0, &info, nullptr, &tex),
                  D3D_OK);
        D3DSURFACE_DESC d{};
        tex->GetLevelDesc(0, &d);
        EXPECT_EQ(d.Width, c.expectW);
        EXPECT_EQ(d.Height, c.expectH);
        EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
        EXPECT_EQ(tex->GetLevelCount(), c.expectLevels);
        EXPECT_EQ(info.Width, 6u);
        EXPECT_EQ(info.Height, 2u);
        EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
        EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);
        tex->Release();
    }

    // At the file's size, level 1 is the box average of each 2 x 2 block.
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, file.data(), static_cast<UINT>(file.size()),
                                                  D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 0, 0, D3DFMT_UNKNOWN,
                                                  D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr,
                                                  nullptr, &tex),
              D3D_OK);
    std::vector<uint32_t> l0 = ReadLevel(tex, 0);
    EXPECT_EQ(l0, pic);
    std::vector<uint32_t> l1 = ReadLevel(tex, 1);
    ASSERT_EQ(l1.size(), 3u);
    EXPECT_EQ(l1[0], 0xFFFF0000u);
    EXPECT_EQ(l1[1], 0xFF808000u);  // two red, two green texels
    EXPECT_EQ(l1[2], 0xFF00BF40u);  // three green, one blue
    tex->Release();
}

namespace {

// A DDS file's 128-byte header for a `w` x `h` top level of DXT5 blocks
// (`fourCC`) or 32-bit texels with alpha (0).
std::vector<uint8_t> DdsHeader(uint32_t w, uint32_t h, uint32_t fourCC)
{
    std::vector<uint8_t> b(128, 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    std::memcpy(b.data(), "DDS ", 4);
    put(4, 124);
    put(8, 0x1007);
    put(12, h);
    put(16, w);
    put(28, 1);
    put(76, 32);
    if (fourCC != 0) {
        put(80, 0x4);
        put(84, fourCC);
    } else {
        put(80, 0x41);
        put(88, 32);
        put(92, 0xFF0000);
        put(96, 0xFF00);
        put(100, 0xFF);
        put(104, 0xFF000000u);
    }
    return b;
}

}  // namespace

// The layout is told from a file's first bytes: for files longer than
// their header it is still what the load makes, and a file the load
// refuses (missing, too large to read, cut short, a header it does not
// take) is refused with the load's own answer.
TEST_F(D3DXLoading, TheLayoutOfAFileIsToldFromItsStartAndRefusedAsItsLoadIsRefused)
{
    ScratchDir dir;
    std::vector<uint32_t> texels(40 * 20);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u);
    const std::vector<uint8_t> tga = Tga32(40, 20, texels);
    std::vector<uint8_t> dds = DdsHeader(40, 20, 0);
    for (uint32_t t : texels)
        for (int k = 0; k < 4; ++k)
            dds.push_back(static_cast<uint8_t>(t >> (8 * k)));
    std::vector<uint8_t> dxt5 = DdsHeader(16, 8, 0x35545844u);  // 'DXT5'
    dxt5.resize(dxt5.size() + 8 * 16, 0x6C);
    std::vector<uint8_t> badType = tga;
    badType[2] = 7;
    const std::vector<uint8_t> cutTga(tga.begin(), tga.end() - 1);
    const std::vector<uint8_t> cutDds(dds.begin(), dds.begin() + 128 + 40 * 4 * 19);
    const std::vector<uint8_t> shortHeader(tga.begin(), tga.begin() + 10);
    const std::vector<uint8_t> ddsHeaderOnly(dds.begin(), dds.begin() + 100);
    struct File {
        const char* name;
        std::vector<uint8_t> bytes;
    } files[] = {
        {"picture.tga", tga},       {"picture.dds", dds},         {"blocks.dds", dxt5},
        {"bad-type.tga", badType},  {"cut.tga", cutTga},          {"cut.dds", cutDds},
        {"short.tga", shortHeader}, {"header-cut.dds", ddsHeaderOnly}, {"empty.tga", {}},
    };
    for (const File& f : files)
        ScratchDir::WriteAll(dir / f.name, f.bytes);
    {
        // Larger than any picture file is read: refused before a byte is read.
        std::ofstream(dir / "huge.tga", std::ios::binary).write(reinterpret_cast<const char*>(tga.data()), 18);
        std::filesystem::resize_file(dir / "huge.tga", (256u << 20) + 1);
    }
    struct Case {
        const char* file;
        D3DFORMAT format;
        HRESULT result;
    } cases[] = {
        {"picture.tga", D3DFMT_UNKNOWN, D3D_OK},
        {"picture.tga", D3DFMT_R5G6B5, D3D_OK},
        {"picture.dds", D3DFMT_UNKNOWN, D3D_OK},
        {"blocks.dds", D3DFMT_DXT5, D3D_OK},
        {"bad-type.tga", D3DFMT_UNKNOWN, D3DXERR_INVALIDDATA},
        {"cut.tga", D3DFMT_UNKNOWN, D3DXERR_INVALIDDATA},
        {"cut.dds", D3DFMT_UNKNOWN, D3DXERR_INVALIDDATA},
        {"short.tga", D3DFMT_UNKNOWN, D3DXERR_INVALIDDATA},
        {"header-cut.dds", D3DFMT_UNKNOWN, D3DXERR_INVALIDDATA},
        {"empty.tga", D3DFMT_UNKNOWN, D3DXERR_INVALIDDATA},
        {"missing.tga", D3DFMT_UNKNOWN, D3DERR_INVALIDCALL},
        {"huge.tga", D3DFMT_UNKNOWN, E_OUTOFMEMORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.format));
        const std::string path = dir / c.file;
        D3D9TextureLayout told{};
        EXPECT_EQ(D3DXGetTextureLayoutFromFileExA(dev, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 0, 0, c.format,
                                                  D3DPOOL_MANAGED, 0, &told),
                  c.result);
        IDirect3DTexture9* tex = nullptr;
        EXPECT_EQ(D3DXCreateTextureFromFileExA(dev, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 0, 0, c.format,
                                               D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &tex),
                  c.result);
        if (c.result != D3D_OK) {
            EXPECT_EQ(tex, nullptr);
            continue;
        }
        ASSERT_NE(tex, nullptr);
        D3DSURFACE_DESC d{};
        tex->GetLevelDesc(0, &d);
        EXPECT_EQ(told, (D3D9TextureLayout{d.Width, d.Height, D3D9TestGlLevels(tex), d.Format}));
        EXPECT_EQ(told.width, c.file == std::string("blocks.dds") ? 16u : 64u);
        tex->Release();
    }
}

// A thread that keeps its decoding memory keeps what its loads decoded and
// resampled into for its next load, each part let go when a load leaves it
// over 16 MB, and all of it when it stops keeping it; a thread that does
// not keep it gives it back after each load.
TEST_F(D3DXLoading, DecodingMemoryIsKeptForTheNextLoadAndLetGoPastItsBound)
{
    D3DXReleaseLoadScratch();
    EXPECT_EQ(D3DXLoadScratchBytes(), 0u);
    auto load = [&](UINT fileW, UINT fileH, UINT w, UINT h) {
        const std::vector<uint8_t> file = Tga32(fileW, fileH, std::vector<uint32_t>(size_t(fileW) * fileH, 0xFF204080u));
        IDirect3DTexture9* tex = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, file.data(), static_cast<UINT>(file.size()), w, h, 1, 0,
                                                      D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                      nullptr, nullptr, &tex),
                  D3D_OK);
        D3DSURFACE_DESC d{};
        tex->GetLevelDesc(0, &d);
        EXPECT_EQ(d.Width, w == D3DX_DEFAULT_NONPOW2 ? fileW : w);
        tex->Release();
    };
    load(70, 70, 64, 64);
    EXPECT_EQ(D3DXLoadScratchBytes(), 0u) << "a thread that does not keep it kept it";
    size_t small = 0;
    {
        D3DXLoadScratchKept kept;
        // A small picture made smaller: its picture and working rows are kept,
        // and a second such load reuses them.
        load(70, 70, 64, 64);
        small = D3DXLoadScratchBytes();
        EXPECT_GE(small, 70u * 70 * 4 + 64u * 64 * 16);
        {
            D3DXLoadScratchKept inner;
            load(70, 70, 64, 64);
        }
        EXPECT_EQ(D3DXLoadScratchBytes(), small) << "an inner keeper let it go";
        // Working rows past the bound go (the picture, under it, stays).
        load(1100, 1000, 1024, 1024);
        EXPECT_GE(D3DXLoadScratchBytes(), 1100u * 1000 * 4);
        EXPECT_LT(D3DXLoadScratchBytes(), 1100u * 1000 * 4 + (1u << 20));
        // A picture past the bound goes too.
        load(2100, 2048, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2);
        EXPECT_EQ(D3DXLoadScratchBytes(), 0u);
        load(70, 70, 64, 64);
        EXPECT_EQ(D3DXLoadScratchBytes(), small);
    }
    EXPECT_EQ(D3DXLoadScratchBytes(), 0u) << "the last keeper did not give it back";
    {
        D3DXLoadScratchKept kept;
        load(70, 70, 64, 64);
        EXPECT_EQ(D3DXLoadScratchBytes(), small);
        D3DXReleaseLoadScratch();
        EXPECT_EQ(D3DXLoadScratchBytes(), 0u);
    }
}

// Rounding one edge up to a power of two resamples along that edge only:
// each row (or column) of the other keeps its colour.
// What a file's header says a load would make is what the load makes: the
// size by the size rules, the format from the file or as asked (with alpha
// for a colour key), and the levels OpenGL holds (the first alone for a
// managed texture of more than one, whose others come from the file).
TEST_F(D3DXLoading, TheLayoutToldFromAFileIsTheTextureItsLoadMakes)
{
    ScratchDir dir;
    std::vector<uint8_t> opaque = Tga32(6, 2, std::vector<uint32_t>(12, 0xFF336699u));
    opaque[16] = 24;  // the same header over three bytes a texel
    opaque[17] = 0x20;
    opaque.resize(18 + 12 * 3);
    ScratchDir::WriteAll(dir / "alpha.tga", Tga32(6, 2, std::vector<uint32_t>(12, 0x80336699u)));
    ScratchDir::WriteAll(dir / "opaque.tga", opaque);
    struct Case {
        const char* file;
        UINT w, h, mips;
        D3DFORMAT format;
        D3DPOOL pool;
        D3DCOLOR key;
        D3D9TextureLayout want;
    } cases[] = {
        {"alpha.tga", D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, 0, {8, 2, 1, D3DFMT_A4R4G4B4}},
        {"alpha.tga", D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 0,
         {6, 2, 1, D3DFMT_A8R8G8B8}},
        {"alpha.tga", 4, 4, 2, D3DFMT_A1R5G5B5, D3DPOOL_SYSTEMMEM, 0, {4, 4, 2, D3DFMT_A1R5G5B5}},
        {"opaque.tga", D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 0,
         {8, 2, 1, D3DFMT_X8R8G8B8}},
        {"opaque.tga", D3DX_DEFAULT_NONPOW2, 16, 1, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 0xFF336699u,
         {6, 16, 1, D3DFMT_A8R8G8B8}},
        {"opaque.tga", D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, 0xFF000000u,
         {8, 2, 1, D3DFMT_A1R5G5B5}},
    };
    for (const Case& c : cases) {
        const std::string path = dir / c.file;
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.w) + " " + std::to_string(c.format));
        D3D9TextureLayout told;
        ASSERT_EQ(D3DXGetTextureLayoutFromFileExA(dev, path.c_str(), c.w, c.h, c.mips, 0, c.format, c.pool, c.key,
                                                  &told),
                  D3D_OK);
        EXPECT_EQ(told, c.want);
        IDirect3DTexture9* tex = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileExA(dev, path.c_str(), c.w, c.h, c.mips, 0, c.format, c.pool, D3DX_DEFAULT,
                                               D3DX_DEFAULT, c.key, nullptr, nullptr, &tex),
                  D3D_OK);
        D3DSURFACE_DESC d{};
        tex->GetLevelDesc(0, &d);
        EXPECT_EQ(told, (D3D9TextureLayout{d.Width, d.Height, D3D9TestGlLevels(tex), d.Format}));
        tex->Release();
    }
    D3D9TextureLayout told;
    EXPECT_NE(D3DXGetTextureLayoutFromFileExA(dev, (dir / "missing.tga").c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 0, 0,
                                              D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 0, &told),
              D3D_OK);
}

TEST_F(D3DXLoading, ResizingOneEdgeLeavesTheOtherAlone)
{
    struct Case {
        UINT w, h;
        bool rowsDiffer;  // else the columns differ
    } cases[] = {{3, 2, true}, {2, 3, false}, {6, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::vector<uint32_t> pic(c.w * c.h);
        const uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0x800000FFu, 0xFFFFFFFFu};
        for (UINT y = 0; y < c.h; ++y)
            for (UINT x = 0; x < c.w; ++x)
                pic[y * c.w + x] = colours[(c.rowsDiffer ? y : x) % 4];
        std::vector<uint8_t> file = Tga32(c.w, c.h, pic);
        IDirect3DTexture9* tex = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, file.data(), static_cast<UINT>(file.size()), D3DX_DEFAULT,
                                                      D3DX_DEFAULT, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                      D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &tex),
                  D3D_OK);
        D3DSURFACE_DESC d{};
        tex->GetLevelDesc(0, &d);
        ASSERT_EQ(c.rowsDiffer ? d.Height : d.Width, c.rowsDiffer ? c.h : c.w);
        std::vector<uint32_t> px = ReadLevel(tex, 0);
        for (UINT y = 0; y < d.Height; ++y)
            for (UINT x = 0; x < d.Width; ++x)
                EXPECT_EQ(px[y * d.Width + x], colours[(c.rowsDiffer ? y : x) % 4]) << x << "," << y;
        tex->Release();
    }
}

// Loads one after another (large, small, large again) each give their own
// picture and mip chain, whatever the load before them left behind.
TEST_F(D3DXLoading, SuccessiveLoadsGiveEachTheirOwnPicture)
{
    auto picture = [](UINT w, UINT h, uint32_t seed) {
        std::vector<uint32_t> pic(w * h);
        for (UINT i = 0; i < w * h; ++i)
            pic[i] = 0xFF000000u | ((i * 2654435761u + seed) & 0xFFFFFFu);
        return pic;
    };
    const struct {
        UINT w, h;
        uint32_t seed;
    } loads[] = {{64, 32, 1}, {4, 4, 2}, {16, 64, 3}, {2, 2, 4}};
    for (const auto& l : loads) {
        SCOPED_TRACE(std::to_string(l.w) + "x" + std::to_string(l.h));
        std::vector<uint32_t> pic = picture(l.w, l.h, l.seed);
        std::vector<uint8_t> file = Tga32(l.w, l.h, pic);
        IDirect3DTexture9* tex = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, file.data(), static_cast<UINT>(file.size()), D3DX_DEFAULT,
                                                      D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_A8R8G8B8,
                                                      D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_POINT, 0,
                                                      nullptr, nullptr, &tex),
                  D3D_OK);
        EXPECT_EQ(ReadLevel(tex, 0), pic);
        // Point-filtered levels take each block's first texel.
        const UINT last = tex->GetLevelCount() - 1;
        D3DSURFACE_DESC d{};
        tex->GetLevelDesc(last, &d);
        EXPECT_EQ(d.Width * d.Height, 1u);
        EXPECT_EQ(ReadLevel(tex, last)[0], pic[0]);
        tex->Release();
    }
}

TEST_F(D3DXLoading, ColourKeyFormatsAndBadData)
{
    std::vector<uint32_t> pic = {0xFFFF00FFu, 0xFF102030u, 0x80FFFFFFu, 0xFF000000u};
    std::vector<uint8_t> file = Tga32(2, 2, pic);
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, file.data(), static_cast<UINT>(file.size()), 0, 0, 1, 0,
                                                  D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT,
                                                  0xFFFF00FFu, nullptr, nullptr, &tex),
              D3D_OK);
    std::vector<uint32_t> px = ReadLevel(tex, 0);
    EXPECT_EQ(px[0], 0x00000000u);  // the key became transparent black
    EXPECT_EQ(px[1], 0xFF102030u);
    tex->Release();

    struct Fmt {
        D3DFORMAT format;
        uint32_t texel2;  // 0x80FFFFFF stored
    } fmts[] = {
        {D3DFMT_A4R4G4B4, 0x8FFF},
        {D3DFMT_A1R5G5B5, 0xFFFF},
        {D3DFMT_X8R8G8B8, 0xFFFFFFFF},
        {D3DFMT_R5G6B5, 0xFFFF},
    };
    for (const Fmt& f : fmts) {
        SCOPED_TRACE(f.format);
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, file.data(), static_cast<UINT>(file.size()), 0, 0, 1, 0,
                                                      f.format, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                      nullptr, nullptr, &tex),
                  D3D_OK);
        D3DSURFACE_DESC d{};
        tex->GetLevelDesc(0, &d);
        EXPECT_EQ(d.Format, f.format);
        EXPECT_EQ(ReadLevel(tex, 0)[2], f.texel2);
        tex->Release();
    }
    // A block-compressed request the device cannot hold still loads, as 32-bit.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, file.data(), static_cast<UINT>(file.size()), 0, 0, 0, 0,
                                                  D3DFMT_DXT5, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                  nullptr, &tex),
              D3D_OK);
    tex->Release();

    std::vector<uint8_t> cut(file.begin(), file.end() - 1);
    tex = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(dev, cut.data(), static_cast<UINT>(cut.size()), &tex),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(tex, nullptr);
    D3DXIMAGE_INFO info{};
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(cut.data(), static_cast<UINT>(cut.size()), &info),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(D3DXCreateTextureFromFileA(dev, "Graphics\\no such file.tga", &tex), D3DERR_INVALIDCALL);
}

namespace {

// A quad and a triangle (two materials, the second textured), under a frame
// moved by (10, 0, 0); the quad's corner 0 appears with two normals.
const char* kTwoMaterials = R"(xof 0303txt 0032
Frame F {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
 Mesh M {
  5;
  0;0;0;, 0;1;0;, 1;1;0;, 1;0;0;, 0;0;-1;;
  2;
  4;0,1,2,3;,
  3;0,4,1;;
  MeshNormals {
   2; 0;0;-1;, -1;0;0;;
   2; 4;0,0,0,0;, 3;1,1,1;;
  }
  MeshTextureCoords { 5; 0;1;, 0;0;, 1;0;, 1;1;, 0.5;0.5;; }
  MeshMaterialList {
   2; 2; 1, 0;;
   Material { 1;0;0;1;; 5; 0.1;0.2;0.3;; 0;0;0;; }
   Material { 0;1;0;0.5;; 9; 0;0;0;; 0;0;0;; TextureFilename { "leaf.tga"; } }
  }
 }
}
)";

}  // namespace

TEST_F(D3DXLoading, MeshFromXTextTriangulatesSplitsAndKeepsMaterials)
{
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* adj = nullptr;
    ID3DXBuffer* mats = nullptr;
    DWORD count = 0;
    ASSERT_EQ(D3DXLoadMeshFromXInMemory(kTwoMaterials, static_cast<DWORD>(std::strlen(kTwoMaterials)),
                                        D3DXMESH_MANAGED, dev, &adj, &mats, nullptr, &count, &mesh),
              D3D_OK);
    EXPECT_EQ(mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), 32u);
    EXPECT_EQ(mesh->GetNumFaces(), 3u);     // the quad as two triangles, then the triangle
    EXPECT_EQ(mesh->GetNumVertices(), 7u);  // 5 positions, corners 0 and 1 again with the second normal
    ASSERT_EQ(count, 2u);
    ASSERT_EQ(adj->GetBufferSize(), 3u * 3 * sizeof(DWORD));
    auto* m = static_cast<D3DXMATERIAL*>(mats->GetBufferPointer());
    EXPECT_FLOAT_EQ(m[0].MatD3D.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(m[0].MatD3D.Power, 5.0f);
    EXPECT_FLOAT_EQ(m[0].MatD3D.Specular.b, 0.3f);
    EXPECT_EQ(m[0].pTextureFilename, nullptr);
    ASSERT_NE(m[1].pTextureFilename, nullptr);
    EXPECT_STREQ(m[1].pTextureFilename, "leaf.tga");
    EXPECT_FLOAT_EQ(m[1].MatD3D.Diffuse.a, 0.5f);

    DWORD* attr = nullptr;
    ASSERT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attr), D3D_OK);
    EXPECT_EQ(attr[0], 1u);
    EXPECT_EQ(attr[1], 1u);
    EXPECT_EQ(attr[2], 0u);
    mesh->UnlockAttributeBuffer();

    struct V {
        float p[3], n[3], t[2];
    };
    V* v = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(0, reinterpret_cast<LPVOID*>(&v)), D3D_OK);
    EXPECT_FLOAT_EQ(v[2].p[0], 11.0f);  // moved by the frame
    EXPECT_FLOAT_EQ(v[2].t[0], 1.0f);
    EXPECT_FLOAT_EQ(v[0].n[2], -1.0f);
    EXPECT_FLOAT_EQ(v[5].n[0], -1.0f);  // the copy of corner 0 with the side normal
    EXPECT_FLOAT_EQ(v[5].p[0], 10.0f);
    mesh->UnlockVertexBuffer();

    // Attribute sort: faces by material, with a table of ranges.
    ID3DXMesh* opt = nullptr;
    ASSERT_EQ(mesh->Optimize(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr, &opt), D3D_OK);
    D3DXATTRIBUTERANGE table[4];
    DWORD n = 0;
    ASSERT_EQ(opt->GetAttributeTable(table, &n), D3D_OK);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(table[0].AttribId, 0u);
    EXPECT_EQ(table[0].FaceStart, 0u);
    EXPECT_EQ(table[0].FaceCount, 1u);
    EXPECT_EQ(table[1].AttribId, 1u);
    EXPECT_EQ(table[1].FaceStart, 1u);
    EXPECT_EQ(table[1].FaceCount, 2u);
    EXPECT_EQ(table[1].VertexStart, 0u);
    EXPECT_EQ(table[1].VertexCount, 4u);

    // A clone to another format keeps positions and texture coordinates.
    ID3DXMesh* clone = nullptr;
    ASSERT_EQ(opt->CloneMeshFVF(D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_TEX1, dev, &clone), D3D_OK);
    EXPECT_EQ(clone->GetNumBytesPerVertex(), 20u);
    float* cv = nullptr;
    ASSERT_EQ(clone->LockVertexBuffer(0, reinterpret_cast<LPVOID*>(&cv)), D3D_OK);
    EXPECT_FLOAT_EQ(cv[2 * 5 + 0], 11.0f);
    EXPECT_FLOAT_EQ(cv[2 * 5 + 3], 1.0f);
    clone->UnlockVertexBuffer();
    DWORD cn = 0;
    clone->GetAttributeTable(nullptr, &cn);
    EXPECT_EQ(cn, 2u);

    clone->Release();
    opt->Release();
    adj->Release();
    mats->Release();
    EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(D3DXLoading, MeshLoaderRefusesBadTextAndComputesOutwardNormals)
{
    ID3DXMesh* mesh = nullptr;
    const char* empty = "xof 0303txt 0032\nFrame F { }\n";
    EXPECT_EQ(D3DXLoadMeshFromXInMemory(empty, static_cast<DWORD>(std::strlen(empty)), 0, dev, nullptr, nullptr,
                                        nullptr, nullptr, &mesh),
              D3DXERR_INVALIDDATA);
    const char* bad = "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }\n";
    EXPECT_EQ(D3DXLoadMeshFromXInMemory(bad, static_cast<DWORD>(std::strlen(bad)), 0, dev, nullptr, nullptr, nullptr,
                                        nullptr, &mesh),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(mesh, nullptr);

    // A unit cube drawn clockwise from outside: computed normals point out.
    const char* cube = R"(xof 0303txt 0032
Mesh {
 8; 0;0;0;, 0;1;0;, 1;1;0;, 1;0;0;, 0;0;1;, 0;1;1;, 1;1;1;, 1;0;1;;
 6; 4;0,1,2,3;, 4;7,6,5,4;, 4;4,5,1,0;, 4;3,2,6,7;, 4;1,5,6,2;, 4;4,0,3,7;;
}
)";
    ASSERT_EQ(D3DXLoadMeshFromXInMemory(cube, static_cast<DWORD>(std::strlen(cube)), 0, dev, nullptr, nullptr, nullptr,
                                        nullptr, &mesh),
              D3D_OK);
    EXPECT_EQ(mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ));
    EXPECT_EQ(D3DXComputeNormals(mesh, nullptr), D3DERR_INVALIDCALL);  // no normals in the format
    ID3DXMesh* withNormals = nullptr;
    ASSERT_EQ(mesh->CloneMeshFVF(0, D3DFVF_XYZ | D3DFVF_NORMAL, dev, &withNormals), D3D_OK);
    ASSERT_EQ(D3DXComputeNormals(withNormals, nullptr), D3D_OK);
    float* v = nullptr;
    withNormals->LockVertexBuffer(0, reinterpret_cast<LPVOID*>(&v));
    for (int i = 0; i < 8; ++i) {
        const float* p = v + i * 6;
        const float* nrm = p + 3;
        // Each corner's normal points away from the cube's centre.
        float dot = (p[0] - 0.5f) * nrm[0] + (p[1] - 0.5f) * nrm[1] + (p[2] - 0.5f) * nrm[2];
        EXPECT_GT(dot, 0.8f) << i;
        EXPECT_NEAR(std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]), 1.0f, 1e-5f);
    }
    withNormals->UnlockVertexBuffer();
    withNormals->Release();
    mesh->Release();
}

TEST_F(D3DXLoading, MeshFromXGivesVertexColoursAsTheDiffuseColour)
{
    // Colours for corners 0 and 2; corner 1 has none and comes out white.
    const char* text = R"(xof 0303txt 0032
Mesh {
 3; 0;0;0;, 1;0;0;, 0;1;0;;
 1; 3;0,1,2;;
 MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; }
 MeshVertexColors { 2; 0; 1.0;0.0;0.0;1.0;;, 2; 0.0;1.0;0.0;0.5;;; }
}
)";
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXLoadMeshFromXInMemory(text, static_cast<DWORD>(std::strlen(text)), D3DXMESH_MANAGED, dev, nullptr,
                                        nullptr, nullptr, nullptr, &mesh),
              D3D_OK);
    EXPECT_EQ(mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE));
    ASSERT_EQ(mesh->GetNumBytesPerVertex(), 28u);
    struct V {
        float p[3], n[3];
        DWORD diffuse;
    };
    V* v = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<LPVOID*>(&v)), D3D_OK);
    EXPECT_EQ(v[0].diffuse, 0xFFFF0000u);
    EXPECT_EQ(v[1].diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(v[2].diffuse, 0x8000FF00u);
    EXPECT_FLOAT_EQ(v[2].p[1], 1.0f);
    EXPECT_FLOAT_EQ(v[2].n[2], 1.0f);
    mesh->UnlockVertexBuffer();
    mesh->Release();
}

TEST_F(D3DXLoading, DrawSubsetDrawsOnlyItsMaterialsFaces)
{
    // Two quads side by side in view space, material 0 on the left, 1 on the right.
    const char* text = R"(xof 0303txt 0032
Mesh {
 8; -1;-1;0;, -1;1;0;, 0;1;0;, 0;-1;0;, 0;-1;0;, 0;1;0;, 1;1;0;, 1;-1;0;;
 2; 4;0,1,2,3;, 4;4,5,6,7;;
 MeshMaterialList { 2; 2; 0, 1;;
  Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }
  Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }
 }
}
)";
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXLoadMeshFromXInMemory(text, static_cast<DWORD>(std::strlen(text)), D3DXMESH_MANAGED, dev, nullptr,
                                        nullptr, nullptr, nullptr, &mesh),
              D3D_OK);
    ID3DXMesh* opt = nullptr;
    ASSERT_EQ(mesh->Optimize(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr, &opt), D3D_OK);
    D3DMATRIX id{};
    for (int i = 0; i < 4; ++i)
        id.m[i][i] = 1.0f;
    dev->SetTransform(D3DTS_WORLD, &id);
    dev->SetTransform(D3DTS_VIEW, &id);
    dev->SetTransform(D3DTS_PROJECTION, &id);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetTexture(0, nullptr);
    for (ID3DXMesh* m : {mesh, opt}) {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        dev->BeginScene();
        ASSERT_EQ(m->DrawSubset(1), D3D_OK);
        dev->EndScene();
        std::vector<DWORD> px = ReadBackBuffer();
        EXPECT_EQ(At(px, kW / 4, kH / 2), 0x000000u) << "left half stays clear";
        EXPECT_EQ(At(px, kW * 3 / 4, kH / 2), 0xFFFFFFu) << "right half drawn";
    }
    opt->Release();
    mesh->Release();
}

// A vertex's size is the sum of the parts its format names, with each
// texture set's own coordinate count; an unknown position or more than eight
// texture sets is no format at all.
TEST(D3DXVertexFormat, VertexSizesFollowTheFormatsParts)
{
    struct Case {
        DWORD fvf;
        UINT size;
    } cases[] = {
        {D3DFVF_XYZ, 12},
        {D3DFVF_XYZ | D3DFVF_NORMAL, 24},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 24},
        {D3DFVF_XYZB2 | D3DFVF_NORMAL | D3DFVF_TEX1, 40},
        {D3DFVF_XYZB5 | D3DFVF_LASTBETA_UBYTE4, 32},
        {D3DFVF_XYZW | D3DFVF_PSIZE | D3DFVF_SPECULAR, 24},
        {D3DFVF_XYZ | D3DFVF_TEX2 | 0x00030000 | 0x00040000, 28},  // one float, then three
        {D3DFVF_XYZ | D3DFVF_TEX8 | 0xAAAA0000, 12 + 8 * 16},      // eight sets of four floats
        {D3DFVF_DIFFUSE, 4},                                        // a mesh may have no position
        {D3DFVF_XYZ | 0x900, 0},                                    // nine texture sets
        {0x4004, 0},                                                // no such position
    };
    for (const Case& c : cases)
        EXPECT_EQ(D3DXGetFVFVertexSize(c.fvf), c.size) << std::hex << c.fvf;
}
