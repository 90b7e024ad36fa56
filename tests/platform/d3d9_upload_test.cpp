// Managed textures of the Direct3D 9 stand-in: one copy of the pixels once
// OpenGL holds them, read back when locked, and the upload queue through
// which textures made on a loader thread reach OpenGL at the presents.
#include <atomic>
#include <functional>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "d3d9_test_util.h"
#include "platform/com_object.h"
#include "platform/d3d9/d3d9_loading.h"

namespace {

class D3D9Upload : public D3D9Fixture {
protected:
    // Draws the texture over the whole back buffer and reads the texel
    // under pixel (x, y): the back buffer's pixels map one to one onto the
    // first level's texels when the texture has the back buffer's size.
    DWORD DrawnTexel(IDirect3DTexture9* tex, UINT x, UINT y)
    {
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        dev->SetTexture(0, tex);
        Quad(0, 0, static_cast<float>(kW), static_cast<float>(kH), 0xFFFFFFFF);
        dev->SetTexture(0, nullptr);
        return At(ReadBackBuffer(), x, y);
    }

    // Loses the device with `queued` textures waiting for upload, checks
    // that a lost device keeps them waiting, resets it and presents until
    // every one has gone up.
    void LoseResetAndUploadQueue(size_t queued)
    {
        D3D9TestSetLossState(dev, D3D9TestLossState::Lost);
        EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
        EXPECT_EQ(D3D9TestQueuedUploads(dev), queued);
        D3D9TestSetLossState(dev, D3D9TestLossState::NotReset);
        D3DPRESENT_PARAMETERS pp = PresentParameters();
        ASSERT_EQ(dev->Reset(&pp), D3D_OK);
        StartStates();
        while (D3D9TestQueuedUploads(dev) > 0)
            ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
};

// A texel value of every 16-bit format that fills all of its bits.
WORD Texel16(UINT level, UINT x, UINT y) { return static_cast<WORD>(level * 0x1357u + x * 0x0101u + y * 0x2311u); }

// A managed texture of `format` whose every level holds Texel16 (32-bit:
// the value twice).
IDirect3DTexture9* PatternTexture(IDirect3DDevice9* dev, UINT w, UINT h, UINT levels, D3DFORMAT format)
{
    const bool wide = TexelBytes(format) == 4;
    return FormatTexture(dev, w, h, levels, format, [wide](UINT level, UINT x, UINT y) {
        const WORD t = Texel16(level, x, y);
        return wide ? (DWORD{t} << 16) | t : DWORD{t};
    });
}

// Every texel of every level equals the pattern, read through LockRect.
void ExpectPattern(IDirect3DTexture9* tex, D3DFORMAT format, const char* what)
{
    const UINT bpp = format == D3DFMT_A8R8G8B8 ? 4 : 2;
    for (UINT level = 0; level < tex->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc{};
        tex->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT lr{};
        ASSERT_EQ(tex->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK) << what;
        int wrong = 0;
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x) {
                const WORD t = Texel16(level, x, y);
                const DWORD want = bpp == 4 ? (DWORD{t} << 16) | t : t;
                DWORD got = 0;
                std::memcpy(&got, static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * bpp, bpp);
                wrong += got != want;
            }
        tex->UnlockRect(level);
        EXPECT_EQ(wrong, 0) << what << " level " << level;
    }
}

// The number of bytes of a texture's levels, read through LockRect, that
// are not zero.
size_t NonZeroBytes(IDirect3DTexture9* tex)
{
    size_t nonZero = 0;
    for (UINT level = 0; level < tex->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc{};
        tex->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT lr{};
        EXPECT_EQ(tex->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        if (!lr.pBits)
            return static_cast<size_t>(-1);
        for (UINT y = 0; y < desc.Height; ++y) {
            const BYTE* row = static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch;
            for (UINT b = 0; b < desc.Width * 4; ++b)
                nonZero += row[b] != 0;
        }
        tex->UnlockRect(level);
    }
    return nonZero;
}

// A fresh managed texture reads back as zeros, large (its first level
// several megabytes) and small, also when it is made right where one full
// of texels was released.
TEST_F(D3D9Upload, AFreshTextureReadsZerosAlsoWhereAReleasedOneWas)
{
    struct Case {
        UINT w, h;
        const char* what;
    };
    const Case cases[] = {{2048, 1024, "large"}, {1024, 256, "1 MB"}, {32, 16, "small"}};
    for (const Case& c : cases) {
        IDirect3DTexture9* fresh = nullptr;
        ASSERT_EQ(dev->CreateTexture(c.w, c.h, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &fresh, nullptr), D3D_OK);
        EXPECT_EQ(NonZeroBytes(fresh), 0u) << c.what;
        fresh->Release();
        for (int round = 0; round < 3; ++round) {
            IDirect3DTexture9* full = ArgbTexture(dev, c.w, c.h, 0, [](UINT, UINT, UINT) { return 0xA5C3E7F1u; });
            ASSERT_NE(full, nullptr) << c.what;
            full->Release();
            IDirect3DTexture9* again = nullptr;
            ASSERT_EQ(dev->CreateTexture(c.w, c.h, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &again, nullptr), D3D_OK);
            EXPECT_EQ(NonZeroBytes(again), 0u) << c.what << " round " << round;
            again->Release();
        }
    }
}

// Once drawn, a managed texture of each format that reads back exactly
// keeps no CPU copy, in an array layer as in a texture of its own (too
// large for an array); a read lock gives back every texel of every level
// as written, and leaves no copy behind.
TEST_F(D3D9Upload, LockAfterTheCopyWentReturnsTheUploadedTexels)
{
    struct Case {
        D3DFORMAT format;
        UINT w, h, levels;
        const char* what;
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 64, 32, 0, "A8R8G8B8 layer"},
        {D3DFMT_A4R4G4B4, 64, 32, 0, "A4R4G4B4 layer"},
        {D3DFMT_A1R5G5B5, 32, 64, 0, "A1R5G5B5 layer"},
        {D3DFMT_R5G6B5, 16, 16, 0, "R5G6B5 layer"},
        {D3DFMT_A4R4G4B4, 8192, 4096, 2, "A4R4G4B4 own texture"},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* tex = PatternTexture(dev, c.w, c.h, c.levels, c.format);
        ASSERT_NE(tex, nullptr) << c.what;
        EXPECT_TRUE(D3D9TestHasCpuCopy(tex)) << c.what;
        DrawnTexel(tex, 0, 0);
        EXPECT_FALSE(D3D9TestHasCpuCopy(tex)) << c.what;
        const uint64_t readbacks = D3D9TestGetStats(dev).readbacks;
        ExpectPattern(tex, c.format, c.what);
        EXPECT_GT(D3D9TestGetStats(dev).readbacks, readbacks) << c.what;
        EXPECT_FALSE(D3D9TestHasCpuCopy(tex)) << c.what;
        tex->Release();
    }
}

// A texture written after its copy went draws the new texels, and keeps
// its copy from then on (its owner changes it); the texels it did not
// write are the uploaded ones.
TEST_F(D3D9Upload, AWriteAfterTheCopyWentDrawsAndKeepsTheCopy)
{
    IDirect3DTexture9* tex =
        ArgbTexture(dev, kW, kH, 1, [](UINT, UINT x, UINT y) { return 0xFF000000u | (x << 16) | (y << 8); });
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(DrawnTexel(tex, 5, 6), 0x050600u);
    ASSERT_FALSE(D3D9TestHasCpuCopy(tex));
    D3DLOCKED_RECT lr{};
    RECT one{5, 6, 6, 7};
    ASSERT_EQ(tex->LockRect(0, &lr, &one, 0), D3D_OK);
    *static_cast<DWORD*>(lr.pBits) = 0xFF0000FFu;
    tex->UnlockRect(0);
    std::vector<DWORD> px;
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTexture(0, tex);
    Quad(0, 0, static_cast<float>(kW), static_cast<float>(kH), 0xFFFFFFFF);
    dev->SetTexture(0, nullptr);
    px = ReadBackBuffer();
    EXPECT_EQ(At(px, 5, 6), 0x0000FFu);
    EXPECT_EQ(At(px, 7, 9), 0x070900u);
    EXPECT_TRUE(D3D9TestHasCpuCopy(tex));
    tex->Release();
}

// Textures made and handed to OpenGL (PreLoad) on a loader thread wait in
// the upload queue; the presents upload them in the order they came while
// the loader still adds: at every moment the textures uploaded are the
// first ones queued. Each then draws its own pixels.
TEST_F(D3D9Upload, TheQueueUploadsInOrderWhileTheLoaderAdds)
{
    constexpr int kCount = 24;
    IDirect3DTexture9* made[kCount] = {};
    std::atomic<int> queued{0};
    std::thread loader([&] {
        for (int i = 0; i < kCount; ++i) {
            made[i] = ArgbTexture(dev, 16, 16, 0, [i](UINT, UINT, UINT) { return 0xFF000000u | static_cast<DWORD>(i * 0x0A0B0C); });
            if (!made[i])
                break;
            made[i]->PreLoad();
            queued.store(i + 1);
        }
    });
    int seen = 0;
    bool inOrder = true;
    const bool allSeen = StepUntil([&] { return seen >= kCount; }, [&] {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        dev->Present(nullptr, nullptr, nullptr, nullptr);
        const int n = queued.load();
        // Uploaded ones (no CPU copy) come before any still waiting.
        bool waiting = false;
        for (int i = 0; i < n; ++i) {
            const bool uploaded = !D3D9TestHasCpuCopy(made[i]);
            inOrder = inOrder && !(uploaded && waiting);
            waiting = waiting || !uploaded;
        }
        if (!waiting)
            seen = n;
    });
    loader.join();
    EXPECT_TRUE(allSeen) << seen << " of " << kCount << " textures uploaded";
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(D3D9TestQueuedUploads(dev), 0u);
    EXPECT_EQ(D3D9TestGetStats(dev).queuedUploads, static_cast<uint64_t>(kCount));
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    D3D9TestResetStats(dev);
    for (int i = 0; i < kCount; ++i) {
        dev->SetTexture(0, made[i]);
        Quad(static_cast<float>(i % 8) * 8, static_cast<float>(i / 8) * 8, 8, 8, 0xFFFFFFFF);
    }
    dev->SetTexture(0, nullptr);
    const std::vector<DWORD> px = ReadBackBuffer();
    EXPECT_EQ(D3D9TestGetStats(dev).uploads, 0u) << "all went up at the presents";
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(At(px, static_cast<UINT>(i % 8) * 8 + 3, static_cast<UINT>(i / 8) * 8 + 3),
                  static_cast<DWORD>(i * 0x0A0B0C)) << i;
    for (IDirect3DTexture9* t : made)
        t->Release();
}

// A present making a new array's storage for the first queued texture lets
// the device go meanwhile: a loader thread takes it then, makes and queues
// another texture and releases the one the storage is for. The presents
// then upload the others, and each draws its own pixels.
TEST_F(D3D9Upload, TheLoaderTakesTheDeviceWhileAPresentMakesArrayStorage)
{
    // A size no array has yet, so the first upload needs storage.
    constexpr UINT kSide = 24;
    auto solid = [this](DWORD rgb) {
        return ArgbTexture(dev, kSide, kSide, 1, [rgb](UINT, UINT, UINT) { return 0xFF000000u | rgb; });
    };
    IDirect3DTexture9* first = nullptr;
    IDirect3DTexture9* second = nullptr;
    std::thread([&] {
        first = solid(0x102030);
        second = solid(0x405060);
        first->PreLoad();
        second->PreLoad();
    }).join();
    ASSERT_EQ(D3D9TestQueuedUploads(dev), 2u);
    struct Loader {
        std::function<IDirect3DTexture9*()> make;
        IDirect3DTexture9** first;
        IDirect3DTexture9* added = nullptr;
        std::future<void> done{};
        int calls = 0;
        bool tookDevice = false;
    } loader{[&] { return solid(0x708090); }, &first};
    D3D9TestOnStorageMade(dev, [](void* arg) {
        auto* l = static_cast<Loader*>(arg);
        if (l->calls++ > 0)
            return;
        l->done = std::async(std::launch::async, [l] {
            l->added = l->make();
            l->added->PreLoad();
            (*l->first)->Release();
            *l->first = nullptr;
        });
        // Held by the present, the device would keep the loader waiting.
        l->tookDevice = l->done.wait_for(kDeadlockLimit) == std::future_status::ready;
    }, &loader);
    dev->Present(nullptr, nullptr, nullptr, nullptr);
    D3D9TestOnStorageMade(dev, nullptr, nullptr);
    loader.done.wait();
    EXPECT_EQ(loader.calls, 1);
    EXPECT_TRUE(loader.tookDevice);
    ASSERT_NE(loader.added, nullptr);
    while (D3D9TestQueuedUploads(dev) > 0)
        ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(D3D9TestGetStats(dev).queuedUploads, 2u);
    EXPECT_FALSE(D3D9TestHasCpuCopy(second));
    EXPECT_FALSE(D3D9TestHasCpuCopy(loader.added));
    EXPECT_EQ(DrawnTexel(second, 1, 1), 0x405060u);
    EXPECT_EQ(DrawnTexel(loader.added, 1, 1), 0x708090u);
    second->Release();
    loader.added->Release();
}

// A texture released while it waits in the queue leaves it: the present
// uploads the others and never touches it.
TEST_F(D3D9Upload, ATextureReleasedBeforeItsUploadLeavesTheQueue)
{
    IDirect3DTexture9* kept = nullptr;
    std::thread([&] {
        IDirect3DTexture9* gone = ArgbTexture(dev, 16, 16, 1, [](UINT, UINT, UINT) { return 0xFF102030u; });
        kept = ArgbTexture(dev, 16, 16, 1, [](UINT, UINT, UINT) { return 0xFF405060u; });
        gone->PreLoad();
        kept->PreLoad();
        EXPECT_EQ(D3D9TestQueuedUploads(dev), 2u);
        gone->Release();
    }).join();
    EXPECT_EQ(D3D9TestQueuedUploads(dev), 1u);
    dev->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(D3D9TestQueuedUploads(dev), 0u);
    EXPECT_EQ(D3D9TestGetStats(dev).queuedUploads, 1u);
    EXPECT_FALSE(D3D9TestHasCpuCopy(kept));
    EXPECT_EQ(DrawnTexel(kept, 1, 1), 0x405060u);
    kept->Release();
}

// An eviction (the program's, once a world has loaded) places the textures
// still waiting in the queue before it remakes the arrays, so that none of
// them grows an array after it; a present finds nothing left.
TEST_F(D3D9Upload, AnEvictionPlacesTheQueuedTexturesBeforeItRepacks)
{
    constexpr UINT kSide = 256, kMade = 9;
    std::vector<IDirect3DTexture9*> made(kMade, nullptr);
    std::thread([&] {
        for (UINT i = 0; i < kMade; ++i) {
            made[i] = ArgbTexture(dev, kSide, kSide, 1, [i](UINT, UINT, UINT) { return 0xFF000000u | (i + 1) << 16; });
            made[i]->PreLoad();
        }
    }).join();
    ASSERT_EQ(D3D9TestQueuedUploads(dev), kMade);
    ASSERT_EQ(dev->EvictManagedResources(), D3D_OK);
    EXPECT_EQ(D3D9TestQueuedUploads(dev), 0u);
    const D3D9TestArrayStats stats = D3D9TestGetArrayStats(dev);
    EXPECT_EQ(stats.usedBytes, kMade * kSide * kSide * 4);
    EXPECT_LT(stats.storageBytes - stats.usedBytes, size_t{1} << 20) << "the arrays were not made tight";
    for (UINT i = 0; i < kMade; ++i)
        EXPECT_FALSE(D3D9TestHasCpuCopy(made[i])) << i;
    dev->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(D3D9TestGetStats(dev).queuedUploads, kMade) << "each went through the queue once";
    for (UINT i = 0; i < kMade; ++i)
        EXPECT_EQ(DrawnTexel(made[i], 1, 1), (i + 1) << 16) << i;
    for (IDirect3DTexture9* t : made)
        t->Release();
}

// The program uploads what is still queued when loading ends with a PreLoad
// on the device's thread: those textures leave the queue then, so the first
// frame's present finds none of them waiting.
TEST_F(D3D9Upload, APreLoadOnTheDeviceThreadTakesTheTextureOutOfTheQueue)
{
    IDirect3DTexture9* first = nullptr;
    IDirect3DTexture9* second = nullptr;
    std::thread([&] {
        first = ArgbTexture(dev, 16, 16, 1, [](UINT, UINT, UINT) { return 0xFF102030u; });
        second = ArgbTexture(dev, 16, 16, 1, [](UINT, UINT, UINT) { return 0xFF405060u; });
        first->PreLoad();
        second->PreLoad();
    }).join();
    ASSERT_EQ(D3D9TestQueuedUploads(dev), 2u);
    second->PreLoad();
    EXPECT_EQ(D3D9TestQueuedUploads(dev), 1u);
    EXPECT_FALSE(D3D9TestHasCpuCopy(second));
    first->PreLoad();
    EXPECT_EQ(D3D9TestQueuedUploads(dev), 0u);
    dev->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(D3D9TestGetStats(dev).queuedUploads, 0u);
    EXPECT_EQ(DrawnTexel(first, 1, 1), 0x102030u);
    EXPECT_EQ(DrawnTexel(second, 1, 1), 0x405060u);
    first->Release();
    second->Release();
}

// A lock on a loader thread of a texture whose copy went waits for the
// device's thread to read it back, and sees the uploaded texels.
TEST_F(D3D9Upload, ALockOnTheLoaderThreadReadsBackThroughTheDeviceThread)
{
    IDirect3DTexture9* tex = PatternTexture(dev, 32, 32, 0, D3DFMT_A4R4G4B4);
    ASSERT_NE(tex, nullptr);
    DrawnTexel(tex, 0, 0);
    ASSERT_FALSE(D3D9TestHasCpuCopy(tex));
    std::atomic<bool> done{false};
    std::thread loader([&] {
        ExpectPattern(tex, D3DFMT_A4R4G4B4, "on the loader thread");
        done = true;
    });
    // The device's thread goes on drawing frames, taking the device.
    const bool finished = StepUntil([&] { return done.load(); }, [&] {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        dev->Present(nullptr, nullptr, nullptr, nullptr);
    });
    EXPECT_TRUE(finished) << "the read-back on the loader thread never ended";
    loader.join();
    tex->Release();
}

// A device lost and reset while textures wait in the queue: a lost device
// presents nothing and uploads nothing; after the reset the presents
// upload the waiting textures, which draw their pixels.
TEST_F(D3D9Upload, ADeviceResetInTheMiddleOfLoadingKeepsTheQueue)
{
    constexpr int kCount = 4;
    IDirect3DTexture9* made[kCount] = {};
    std::thread([&] {
        for (int i = 0; i < kCount; ++i) {
            made[i] = ArgbTexture(dev, kW, kH, 1, [i](UINT, UINT, UINT) { return 0xFF000000u | static_cast<DWORD>(0x203040 + i); });
            made[i]->PreLoad();
        }
    }).join();
    ASSERT_NO_FATAL_FAILURE(LoseResetAndUploadQueue(static_cast<size_t>(kCount)));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_FALSE(D3D9TestHasCpuCopy(made[i])) << i;
        EXPECT_EQ(DrawnTexel(made[i], 2, 2), static_cast<DWORD>(0x203040 + i)) << i;
        made[i]->Release();
    }
}

// Textures the device was told of ahead, queued one by one by a loader
// thread and each uploaded by a present before the next comes: the first
// to take a layer makes its kind's storage for all of them (and, as for
// any new array, free layers under a megabyte), which none of the others
// grows. Kinds of small layers (which would start at four and double) and
// of large ones (which would start at one and grow one by one), and a
// count past an array's budget (64 MB), whose last texture makes a second
// array. Another texture of the kind placed among them takes no layer kept
// for them. Told of textures that are never made, then told to forget
// them, the device makes the next array of their kind by the usual rule.
TEST_F(D3D9Upload, TexturesToldOfAheadTakeOneStorageMadeForAllOfThem)
{
    struct Case {
        UINT side, count;
        D3DFORMAT format;
        size_t arrays;
    };
    const Case cases[] = {{32, 11, D3DFMT_A8R8G8B8, 1}, {512, 3, D3DFMT_A4R4G4B4, 1}, {1024, 17, D3DFMT_A8R8G8B8, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        const size_t layer = static_cast<size_t>(c.side) * c.side * TexelBytes(c.format);
        const D3D9TestArrayStats before = D3D9TestGetArrayStats(dev);
        const std::vector<D3D9TextureLayout> layouts(c.count, D3D9TextureLayout{c.side, c.side, 1, c.format});
        D3D9ExpectTextures(dev, layouts.data(), layouts.size());
        std::vector<IDirect3DTexture9*> made;
        std::vector<size_t> storage;
        for (UINT i = 0; i < c.count; ++i) {
            std::thread([&] {
                made.push_back(FormatTexture(dev, c.side, c.side, 1, c.format, [i](UINT, UINT, UINT) { return 0xF000u | i; }));
                D3D9PreLoadExpected(made.back());
            }).join();
            ASSERT_EQ(D3D9TestQueuedUploads(dev), 1u);
            ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            ASSERT_FALSE(D3D9TestHasCpuCopy(made.back())) << i;
            storage.push_back(D3D9TestGetArrayStats(dev).storageBytes - before.storageBytes);
        }
        const size_t inFirst = std::min<size_t>(c.count, (size_t{64} << 20) / layer);
        EXPECT_GE(storage[0], inFirst * layer);
        EXPECT_LT(storage[0], inFirst * layer + (size_t{1} << 20));
        for (size_t i = 1; i < inFirst; ++i)
            EXPECT_EQ(storage[i], storage[0]) << i;
        EXPECT_EQ(storage.back(), storage[0] + (c.count - inFirst) * layer);
        const D3D9TestArrayStats after = D3D9TestGetArrayStats(dev);
        EXPECT_EQ(after.arrays - before.arrays, c.arrays);
        EXPECT_EQ(after.usedBytes - before.usedBytes, c.count * layer);
        D3D9ForgetExpectedTextures(dev);
        for (IDirect3DTexture9* t : made)
            t->Release();
        D3D9TestFlush(dev);
    }
    // Another texture of the kind placed among them leaves the layers kept
    // for them: it takes an array of its own, which none of them grows.
    {
        constexpr UINT kCount = 6;
        const size_t layer = 48 * 48 * 4;
        const D3D9TestArrayStats before = D3D9TestGetArrayStats(dev);
        const std::vector<D3D9TextureLayout> layouts(kCount, D3D9TextureLayout{48, 48, 1, D3DFMT_A8R8G8B8});
        D3D9ExpectTextures(dev, layouts.data(), layouts.size());
        std::vector<IDirect3DTexture9*> made;
        for (UINT i = 0; i < kCount; ++i) {
            made.push_back(ArgbTexture(dev, 48, 48, 1, [i](UINT, UINT, UINT) { return 0xFF000000u | (i + 1); }));
            D3D9PreLoadExpected(made.back());
            if (i == 0) {
                made.push_back(ArgbTexture(dev, 48, 48, 1, [](UINT, UINT, UINT) { return 0xFF00FF00u; }));
                made.back()->PreLoad();
            }
        }
        D3D9ForgetExpectedTextures(dev);
        const D3D9TestArrayStats after = D3D9TestGetArrayStats(dev);
        EXPECT_EQ(after.arrays - before.arrays, 2u);
        EXPECT_EQ(after.storageBytes - before.storageBytes, (kCount + 4) * layer) << "its own first four layers";
        EXPECT_EQ(DrawnTexel(made[1], 1, 1), 0x00FF00u);
        EXPECT_EQ(DrawnTexel(made[kCount], 1, 1), static_cast<DWORD>(kCount));
        for (IDirect3DTexture9* t : made)
            t->Release();
        D3D9TestFlush(dev);
    }
    const size_t before = D3D9TestGetArrayStats(dev).storageBytes;
    const std::vector<D3D9TextureLayout> never(40, D3D9TextureLayout{64, 64, 1, D3DFMT_A8R8G8B8});
    D3D9ExpectTextures(dev, never.data(), never.size());
    D3D9ForgetExpectedTextures(dev);
    IDirect3DTexture9* one = ArgbTexture(dev, 64, 64, 1, [](UINT, UINT, UINT) { return 0xFF123456u; });
    one->PreLoad();
    EXPECT_EQ(D3D9TestGetArrayStats(dev).storageBytes - before, 4u * 64 * 64 * 4) << "the usual first four layers";
    EXPECT_EQ(DrawnTexel(one, 1, 1), 0x123456u);
    one->Release();
}

// A loader thread that waits for upload room after each texture it hands
// over never finds more waiting than it allows, while the device's thread
// presents only once two wait: each CPU copy goes as its upload ends, the
// others still being made. Released, a texture leaves the queue and makes
// room too; uploaded, every texture draws its own pixels.
TEST_F(D3D9Upload, ALoaderWaitingForRoomKeepsFewCopiesWhileThePresentsUpload)
{
    constexpr int kCount = 16;
    constexpr size_t kMost = 1;
    std::vector<IDirect3DTexture9*> made(kCount, nullptr);
    std::atomic<int> handed{0};
    std::atomic<size_t> mostQueued{0}, mostCopies{0};
    std::atomic<bool> allRoom{true};
    auto loader = std::async(std::launch::async, [&] {
        for (int i = 0; i < kCount; ++i) {
            made[i] = ArgbTexture(dev, 16, 16, 1, [i](UINT, UINT, UINT) { return 0xFF000000u | static_cast<DWORD>(0x030201 * (i + 1)); });
            made[i]->PreLoad();
            handed.store(i + 1);
            allRoom = D3D9AwaitUploadRoom(dev, kMost) && allRoom;
            mostQueued = std::max(mostQueued.load(), D3D9TestQueuedUploads(dev));
            size_t copies = 0;
            for (int k = 0; k <= i; ++k)
                copies += D3D9TestHasCpuCopy(made[k]) ? 1 : 0;
            mostCopies = std::max(mostCopies.load(), copies);
        }
    });
    HRESULT presented = D3D_OK;
    const bool loaded = StepUntil(
        [&] { return presented != D3D_OK || loader.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        [&] {
            if (D3D9TestQueuedUploads(dev) > kMost)
                presented = dev->Present(nullptr, nullptr, nullptr, nullptr);
            else
                std::this_thread::yield();
        });
    ASSERT_EQ(presented, D3D_OK);
    ASSERT_TRUE(loaded) << "the loader never finished";
    loader.get();
    EXPECT_TRUE(allRoom.load());
    EXPECT_LE(mostQueued.load(), kMost);
    EXPECT_LE(mostCopies.load(), kMost);
    EXPECT_EQ(handed.load(), kCount);
    // A released texture makes room: the waiter goes on without a present.
    IDirect3DTexture9* first = ArgbTexture(dev, 16, 16, 1, [](UINT, UINT, UINT) { return 0xFF0000FFu; });
    IDirect3DTexture9* second = ArgbTexture(dev, 16, 16, 1, [](UINT, UINT, UINT) { return 0xFF00FF00u; });
    std::thread([&] {
        first->PreLoad();
        second->PreLoad();
    }).join();
    auto waiter = std::async(std::launch::async, [&] { return D3D9AwaitUploadRoom(dev, kMost); });
    first->Release();
    ASSERT_EQ(waiter.wait_for(kDeadlockLimit), std::future_status::ready);
    EXPECT_TRUE(waiter.get());
    while (D3D9TestQueuedUploads(dev) > 0)
        ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(DrawnTexel(made[i], 1, 1), static_cast<DWORD>(0x030201 * (i + 1))) << i;
        made[i]->Release();
    }
    EXPECT_EQ(DrawnTexel(second, 1, 1), 0x00FF00u);
    second->Release();
}

// A loader waiting for room while the device is lost goes on (the presents
// that would upload fail until the reset): its textures stay queued, and
// once the device is reset the presents upload them all. Textures expected
// by the device's own thread (which uploads them itself as they come) keep
// no helper thread waiting.
TEST_F(D3D9Upload, ALoaderWaitingForRoomGoesOnWhenTheDeviceIsLostOrUploadsItself)
{
    auto queueTwo = [this](DWORD rgb, std::vector<IDirect3DTexture9*>& made) {
        std::thread([&] {
            for (int i = 0; i < 2; ++i) {
                made.push_back(ArgbTexture(dev, 16, 16, 1, [rgb, i](UINT, UINT, UINT) { return 0xFF000000u | (rgb + i); }));
                made.back()->PreLoad();
            }
        }).join();
    };
    std::vector<IDirect3DTexture9*> made;
    queueTwo(0x102030, made);
    auto waiter = std::async(std::launch::async, [&] { return D3D9AwaitUploadRoom(dev, 1); });
    D3D9TestSetLossState(dev, D3D9TestLossState::Lost);
    ASSERT_EQ(waiter.wait_for(kDeadlockLimit), std::future_status::ready);
    EXPECT_TRUE(waiter.get());
    ASSERT_NO_FATAL_FAILURE(LoseResetAndUploadQueue(2u));

    const D3D9TextureLayout layout{16, 16, 1, D3DFMT_A8R8G8B8};
    D3D9ExpectTextures(dev, &layout, 1);
    queueTwo(0x405060, made);
    auto helper = std::async(std::launch::async, [&] { return D3D9AwaitUploadRoom(dev, 1); });
    ASSERT_EQ(helper.wait_for(kDeadlockLimit), std::future_status::ready);
    EXPECT_TRUE(helper.get());
    D3D9UploadQueued(dev);
    D3D9ForgetExpectedTextures(dev);
    EXPECT_EQ(D3D9TestQueuedUploads(dev), 0u);
    const DWORD want[] = {0x102030, 0x102031, 0x405060, 0x405061};
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_FALSE(D3D9TestHasCpuCopy(made[i])) << i;
        EXPECT_EQ(DrawnTexel(made[i], 1, 1), want[i]) << i;
        made[i]->Release();
    }
}

// An array that grows past its storage keeps the layers whose copies went
// (the old storage's layers are copied over).
TEST_F(D3D9Upload, AGrowingArrayKeepsTheLayersOfTexturesWithoutCopies)
{
    std::vector<IDirect3DTexture9*> made;
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    for (int i = 0; i < 12; ++i) {
        made.push_back(ArgbTexture(dev, 8, 8, 1, [i](UINT, UINT, UINT) { return 0xFF000000u | static_cast<DWORD>(0x010203 * (i + 1)); }));
        dev->SetTexture(0, made.back());
        Quad(static_cast<float>(i) * 4, 0, 4, 4, 0xFFFFFFFF);
        D3D9TestFlush(dev);
    }
    for (IDirect3DTexture9* t : made)
        EXPECT_FALSE(D3D9TestHasCpuCopy(t));
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    for (int i = 0; i < 12; ++i) {
        dev->SetTexture(0, made[static_cast<size_t>(i)]);
        Quad(static_cast<float>(i) * 4, 8, 4, 4, 0xFFFFFFFF);
    }
    dev->SetTexture(0, nullptr);
    const std::vector<DWORD> px = ReadBackBuffer();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(At(px, static_cast<UINT>(i) * 4 + 1, 9), static_cast<DWORD>(0x010203 * (i + 1))) << i;
    for (IDirect3DTexture9* t : made)
        t->Release();
}

// Remaking the arrays at their members' size once loading is over: an
// array of large layers with holes where textures went is remade, one of
// small layers with a layer free is left; the members keep every texel of
// every level and draw the same pixels, a texture placed afterwards grows
// the array again, and neither presents nor another thread remake anything.
TEST_F(D3D9Upload, RepackedArraysKeepTheirTexelsAndDrawTheSame)
{
    constexpr UINT kSide = 256, kMade = 12;
    // Texels that differ between textures, levels and places.
    auto texel = [](UINT i) {
        return [i](UINT level, UINT x, UINT y) {
            return 0xFF000000u | ((i * 0x1F3D5Bu + level * 0x0F0F0Fu + x * 0x010300u + y * 0x000107u) & 0xFFFFFFu);
        };
    };
    auto expectTexels = [&](IDirect3DTexture9* tex, UINT i, const char* when) {
        const auto want = texel(i);
        for (UINT level = 0; level < tex->GetLevelCount(); ++level) {
            D3DSURFACE_DESC desc{};
            tex->GetLevelDesc(level, &desc);
            D3DLOCKED_RECT lr{};
            ASSERT_EQ(tex->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
            int wrong = 0;
            for (UINT y = 0; y < desc.Height; ++y)
                for (UINT x = 0; x < desc.Width; ++x)
                    wrong += reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch)[x] !=
                             want(level, x, y);
            tex->UnlockRect(level);
            EXPECT_EQ(wrong, 0) << when << ": texture " << i << " level " << level;
        }
    };
    std::vector<IDirect3DTexture9*> made(kMade + 1, nullptr);
    // Each texture over a cell of its own, the small ones in the last row.
    auto drawAll = [&]() {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        for (UINT i = 0; i < made.size(); ++i)
            if (made[i]) {
                dev->SetTexture(0, made[i]);
                Quad(static_cast<float>(i % 6) * 10, static_cast<float>(i / 6) * 12, 10, 12, 0xFFFFFFFF);
            }
        dev->SetTexture(0, nullptr);
        return ReadBackBuffer();
    };
    for (UINT i = 0; i < kMade; ++i) {
        made[i] = ArgbTexture(dev, kSide, kSide, 2, texel(i));
        drawAll();
        D3D9TestFlush(dev);
    }
    std::vector<IDirect3DTexture9*> small;
    for (UINT i = 0; i < 3; ++i)
        small.push_back(ArgbTexture(dev, 8, 8, 1, texel(100 + i)));
    made.insert(made.end(), small.begin(), small.end());
    drawAll();
    for (UINT gone : {2u, 5u, 6u, 11u})
        SafeRelease(made[gone]);
    const D3D9TestArrayStats grown = D3D9TestGetArrayStats(dev);
    const size_t largeLayer = kSide * kSide * 4 + (kSide / 2) * (kSide / 2) * 4, smallLayer = 8 * 8 * 4;
    ASSERT_EQ(grown.usedBytes, 8 * largeLayer + 3 * smallLayer);
    ASSERT_GE(grown.storageBytes - grown.usedBytes, 4 * largeLayer) << "the large array has layers to give back";
    const std::vector<DWORD> before = drawAll();

    // Presents, and an eviction asked for on another thread, leave the
    // storage as it is.
    dev->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(std::async(std::launch::async, [&] { return dev->EvictManagedResources(); }).get(), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3D9TestGetArrayStats(dev).storageBytes, grown.storageBytes);

    ASSERT_EQ(dev->EvictManagedResources(), D3D_OK);
    const D3D9TestArrayStats repacked = D3D9TestGetArrayStats(dev);
    EXPECT_EQ(repacked.arrays, grown.arrays);
    EXPECT_EQ(repacked.usedBytes, grown.usedBytes);
    EXPECT_EQ(repacked.storageBytes - repacked.usedBytes, smallLayer) << "only the small array keeps a free layer";
    EXPECT_EQ(drawAll(), before);
    for (UINT i = 0; i < made.size(); ++i)
        if (made[i])
            expectTexels(made[i], i < kMade ? i : 100 + (i - kMade - 1), "repacked");

    // A texture placed after the repack takes a layer of a grown array;
    // the others stay where they draw from.
    made[kMade] = ArgbTexture(dev, kSide, kSide, 2, texel(kMade));
    drawAll();
    EXPECT_EQ(D3D9TestGetArrayStats(dev).usedBytes, repacked.usedBytes + largeLayer);
    for (UINT i = 0; i < made.size(); ++i)
        if (made[i])
            expectTexels(made[i], i <= kMade ? i : 100 + (i - kMade - 1), "placed after");
    for (IDirect3DTexture9*& t : made)
        SafeRelease(t);
}

// A new array takes a few layers ahead only while they stay under a
// megabyte; a second texture of the kind grows it and both keep their
// texels.
TEST_F(D3D9Upload, ANewArrayTakesNoLargeLayersAhead)
{
    struct Case {
        UINT w, h;
        UINT firstLayers;
    };
    const Case cases[] = {
        {64, 64, 4},     // 16 KB layers: the usual first four
        {256, 512, 2},   // 512 KB: one ahead
        {1024, 256, 1},  // 1 MB: none ahead
        {1024, 512, 1},  // 2 MB
    };
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    for (const Case& c : cases) {
        const size_t layer = static_cast<size_t>(c.w) * c.h * 4;
        const size_t before = D3D9TestGetArrayStats(dev).storageBytes;
        IDirect3DTexture9* first = ArgbTexture(dev, c.w, c.h, 1, [](UINT, UINT, UINT) { return 0xFF123456u; });
        dev->SetTexture(0, first);
        Quad(0, 0, 2, 2, 0xFFFFFFFF);
        D3D9TestFlush(dev);
        EXPECT_EQ(D3D9TestGetArrayStats(dev).storageBytes - before, c.firstLayers * layer) << c.w << "x" << c.h;
        IDirect3DTexture9* second = ArgbTexture(dev, c.w, c.h, 1, [](UINT, UINT, UINT) { return 0xFF654321u; });
        dev->SetTexture(0, second);
        Quad(0, 0, 2, 2, 0xFFFFFFFF);
        D3D9TestFlush(dev);
        EXPECT_EQ(D3D9TestGetArrayStats(dev).usedBytes, 2 * layer);
        EXPECT_EQ(DrawnTexel(first, 1, 1), 0x123456u) << c.w << "x" << c.h;
        EXPECT_EQ(DrawnTexel(second, 1, 1), 0x654321u) << c.w << "x" << c.h;
        first->Release();
        second->Release();
        D3D9TestFlush(dev);
    }
}

}  // namespace
