// Shared set-up of the Direct3D 9 stand-in tests: a hidden window, a device
// on it and the read-back of a render target as 32-bit pixels.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_test.h"
#include "platform/window/window.h"

struct TlVertex {  // XYZRHW | DIFFUSE | TEX1
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};
static_assert(sizeof(TlVertex) == 28);
constexpr DWORD kTlFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// How long a test lets another thread take before it calls the wait a
// deadlock: far beyond what any machine or sanitizer build needs.
constexpr std::chrono::seconds kDeadlockLimit{30};

// Runs `step` (a frame of the device's thread, say) until `done` answers
// true; answers false when the deadlock limit passes first.
template <class Done, class Step>
bool StepUntil(Done done, Step step)
{
    const auto deadline = std::chrono::steady_clock::now() + kDeadlockLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        step();
    }
    return true;
}

// The bytes of one texel of `format`: 2 for the 16-bit formats, else 4.
inline UINT TexelBytes(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        return 2;
    default:
        return 4;
    }
}

// A managed texture of `format` of w x h (`levels` levels, 0: all) whose
// texel (x, y) of level `level` is texel(level, x, y) (its low 16 bits in
// a 16-bit format).
template <class Texel>
IDirect3DTexture9* FormatTexture(IDirect3DDevice9* dev, UINT w, UINT h, UINT levels, D3DFORMAT format, Texel texel)
{
    IDirect3DTexture9* tex = nullptr;
    EXPECT_EQ(dev->CreateTexture(w, h, levels, 0, format, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    if (!tex)
        return nullptr;
    const UINT bytes = TexelBytes(format);
    for (UINT level = 0; level < tex->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc{};
        tex->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT lr{};
        EXPECT_EQ(tex->LockRect(level, &lr, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x) {
                const DWORD value = texel(level, x, y);
                std::memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * bytes, &value, bytes);
            }
        tex->UnlockRect(level);
    }
    return tex;
}

// A managed A8R8G8B8 texture of w x h (`levels` levels, 0: all) whose
// texel (x, y) of level `level` is texel(level, x, y).
template <class Texel>
IDirect3DTexture9* ArgbTexture(IDirect3DDevice9* dev, UINT w, UINT h, UINT levels, Texel texel)
{
    return FormatTexture(dev, w, h, levels, D3DFMT_A8R8G8B8, texel);
}

// A 32-bit true-colour TGA file's bytes, top row first.
inline std::vector<uint8_t> Tga32(uint32_t w, uint32_t h, const std::vector<uint32_t>& argb)
{
    std::vector<uint8_t> b(18, 0);
    b[2] = 2;
    b[12] = static_cast<uint8_t>(w);
    b[13] = static_cast<uint8_t>(w >> 8);
    b[14] = static_cast<uint8_t>(h);
    b[15] = static_cast<uint8_t>(h >> 8);
    b[16] = 32;
    b[17] = 0x28;
    b.reserve(b.size() + argb.size() * 4);
    for (uint32_t c : argb)
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(c >> (8 * i)));
    return b;
}

class D3D9Fixture : public ::testing::Test {
protected:
    static constexpr UINT kW = 64, kH = 48;

    void SetUp() override
    {
        // The states drawn ahead come of this test's drawing, not of the
        // tests run before it in the same process.
        D3D9TestForgetDrawStatesMet();
        ASSERT_TRUE(PlatformVideoInit());
        hwnd = PlatformCreateWindow("d3d9 test", static_cast<int>(kW), static_cast<int>(kH), FALSE);
        ASSERT_NE(hwnd, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp = PresentParameters();
        ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd,
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &pp, &dev),
                  D3D_OK);
        ASSERT_NE(dev, nullptr);
        StartStates();
    }

    // What the device is made with: a windowed kW x kH X8R8G8B8 back buffer
    // with a 16-bit depth buffer, presented at once.
    static D3DPRESENT_PARAMETERS PresentParameters()
    {
        D3DPRESENT_PARAMETERS pp{};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferWidth = kW;
        pp.BackBufferHeight = kH;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D16;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return pp;
    }

    // The states every test starts from: no lighting, no depth test, no
    // culling.
    void StartStates()
    {
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
        dev->SetRenderState(D3DRS_ZENABLE, FALSE);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }

    void TearDown() override
    {
        if (dev) {
            EXPECT_EQ(dev->Release(), 0u);
        }
        if (d3d)
            d3d->Release();
        PlatformDestroyWindow(hwnd);
        // The next test, of this fixture or another, starts from a fresh
        // video layer with no windows or messages left from this one.
        PlatformVideoQuit();
    }

    // The pixels of a render target, top row first, as A8R8G8B8.
    std::vector<DWORD> ReadTarget(IDirect3DSurface9* target)
    {
        D3DSURFACE_DESC desc{};
        target->GetDesc(&desc);
        IDirect3DSurface9* sys = nullptr;
        EXPECT_EQ(dev->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys,
                                                   nullptr),
                  D3D_OK);
        EXPECT_EQ(dev->GetRenderTargetData(target, sys), D3D_OK);
        D3DLOCKED_RECT lr{};
        EXPECT_EQ(sys->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::vector<DWORD> px(static_cast<size_t>(desc.Width) * desc.Height);
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(&px[y * desc.Width], static_cast<BYTE*>(lr.pBits) + y * lr.Pitch, desc.Width * 4);
        sys->UnlockRect();
        sys->Release();
        return px;
    }

    std::vector<DWORD> ReadBackBuffer()
    {
        IDirect3DSurface9* bb = nullptr;
        EXPECT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
        std::vector<DWORD> px = ReadTarget(bb);
        bb->Release();
        return px;
    }

    static DWORD At(const std::vector<DWORD>& px, UINT x, UINT y, UINT w = kW) { return px[y * w + x] & 0xFFFFFF; }

    // A quad over the pixels [x, x + w) x [y, y + h) as a triangle strip,
    // placed the Direct3D 9 way (-0.5).
    void Quad(float x, float y, float w, float h, DWORD color, float u0 = 0, float v0 = 0, float u1 = 1,
              float v1 = 1)
    {
        TlVertex v[4] = {{x - 0.5f, y - 0.5f, 0, 1, color, u0, v0},
                         {x + w - 0.5f, y - 0.5f, 0, 1, color, u1, v0},
                         {x - 0.5f, y + h - 0.5f, 0, 1, color, u0, v1},
                         {x + w - 0.5f, y + h - 0.5f, 0, 1, color, u1, v1}};
        dev->SetFVF(kTlFvf);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TlVertex)), D3D_OK);
    }

    // A render-target texture of w x h (X8R8G8B8) filled with one colour.
    IDirect3DTexture9* FilledTarget(UINT w, UINT h, DWORD argb)
    {
        IDirect3DTexture9* target = nullptr;
        EXPECT_EQ(dev->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
                  D3D_OK);
        if (!target)
            return nullptr;
        IDirect3DSurface9* surface = nullptr;
        target->GetSurfaceLevel(0, &surface);
        EXPECT_EQ(dev->ColorFill(surface, nullptr, argb), D3D_OK);
        surface->Release();
        return target;
    }

    HWND hwnd = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* dev = nullptr;
};

inline int Channel(DWORD c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }
