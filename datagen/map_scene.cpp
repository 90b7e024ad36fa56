/*
 * Sets up a window, a Direct3D device and a map view over generated test land, draws frames, and
 * reads and compares the resulting images. An open CInstalledSceneDevice puts its device into
 * g_pD3DDevice, which CTestMapScene::Create needs before it can build anything. Both classes
 * replace program globals and put the earlier values back when they end, so nested ones have to
 * end in reverse order, the scene before its device. DrawFrame leaves a picture in the back
 * buffer, ReadDeviceBackBuffer copies it out, and CompareImages measures it against another image,
 * such as one loaded by ReadPngImage.
 */
#include "datagen/map_scene.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/engine.h"
#include "datagen/test_land.h"
#include "graphics/d3d_device.h"
#include "graphics/time_of_day.h"
#include "mapview/iso_view.h"
#include "mapview/map_view.h"
#include "platform/window/window.h"
#include "world/cell_map.h"
#include "world/land.h"

CTestMapScene::~CTestMapScene() { Release(); }

BOOL CTestMapScene::Create(int width, int height)
{
    Release();
    if (!g_pD3DDevice || !g_pD3DDevice->m_pDevice)
        return FALSE;
    // The globals are saved and m_bInstalled set before anything is replaced, so Release can undo
    // a Create that stopped at any later point. A FALSE return from there on leaves the partly
    // built scene in place until Release runs.
    m_pSavedPalette = g_pTimeOfDayPalette;
    m_pSavedLand = g_Land;
    m_pSavedIso = g_IsoView;
    m_pSavedView = g_MapView;
    m_bInstalled = true;

    m_pPalette = new (std::nothrow) CTimeOfDayPalette(g_pD3DDevice->m_pDevice, D3DFMT_A8R8G8B8);
    g_pTimeOfDayPalette = m_pPalette;
    m_pLand = new (std::nothrow) CLand();
    m_pIso = new (std::nothrow) CIsoView();
    m_pView = new (std::nothrow) CMapView();
    // The short circuit calls Init only when all four allocations succeeded.
    if (!m_pPalette || !m_pLand || !m_pIso || !m_pView || !m_pIso->Init())
        return FALSE;
    g_Land = m_pLand;
    g_IsoView = m_pIso;
    m_pLand->LoadTextures();
    GenerateTestLand(m_pLand->m_Grid);
    AddTestClouds(m_pLand->m_Clouds);
    m_pView->Init(m_pLand);
    g_MapView = m_pView;
    m_pView->SetViewport(0, 0, width, height);
    return m_pLand->m_pLandTexture != nullptr;
}

void CTestMapScene::Release()
{
    // The view goes first because it was initialised with the land, which therefore has to outlive
    // it.
    delete m_pView;
    m_pView = nullptr;
    if (m_pIso)
        m_pIso->Release();
    delete m_pIso;
    m_pIso = nullptr;
    if (m_pLand)
        m_pLand->Release();
    delete m_pLand;
    m_pLand = nullptr;
    delete m_pPalette;
    m_pPalette = nullptr;
    // The flag makes a second Release harmless to the globals: it cannot write old saved pointers
    // over values set since.
    if (m_bInstalled) {
        g_pTimeOfDayPalette = m_pSavedPalette;
        g_Land = m_pSavedLand;
        g_IsoView = m_pSavedIso;
        g_MapView = m_pSavedView;
        m_bInstalled = false;
    }
}

void CTestMapScene::SetCamera(int rotation, float zoom, int mapX, int mapY, int level)
{
    if (!m_pView)
        return;
    m_pView->SetZoom(zoom);
    m_pView->SetRotation(rotation);
    int vx = mapX, vy = mapY;
    // The cell is given in map coordinates but centred in those of the turned view. The mask wraps
    // the table index, so 5 picks entry 1 and -1 entry 3.
    g_RotateViewCoord[rotation & 3](mapX, mapY, &vx, &vy);
    m_pView->CenterOnCell(level, vx, vy);
}

void CTestMapScene::SetCutAway(int level)
{
    if (!m_pView)
        return;
    m_pView->m_bCut = 1;
    m_pView->m_bExtendedHiClip = 1;
    m_pView->SetViewLevel(level, TRUE);
    m_pView->m_bCrossSectionX = 1;
    m_pView->m_bCrossSectionY = 1;
    // Both updates come last, after every cut field has been written directly.
    m_pView->UpdateLayerFlags();
    m_pView->UpdateVisibleArea();
}

// For reading a frame back, pass present as false: the swap effect is DISCARD, so the back
// buffer's contents are undefined after Present. Without a view the frame is just the background.
void CTestMapScene::DrawFrame(D3DCOLOR background, bool present)
{
    IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;
    dev->BeginScene();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, background, 1.0f, 0);
    if (m_pView)
        m_pView->Draw();
    dev->EndScene();
    if (present)
        dev->Present(nullptr, nullptr, nullptr, nullptr);
}

ArgbImage CTestMapScene::ReadBackBuffer() const { return ReadDeviceBackBuffer(); }

// Returns the image as constructed when there is no device or a step before the copy fails, so
// callers have to check its size.
ArgbImage ReadDeviceBackBuffer()
{
    ArgbImage image;
    IDirect3DDevice9* dev = g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
    IDirect3DSurface9* back = nullptr;
    if (!dev || FAILED(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back)
        return image;
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    IDirect3DSurface9* sys = nullptr;
    if (SUCCEEDED(dev->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys,
                                                   nullptr)) &&
        SUCCEEDED(dev->GetRenderTargetData(back, sys))) {
        D3DLOCKED_RECT lr{};
        if (SUCCEEDED(sys->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
            image.Resize(int(desc.Width), int(desc.Height));
            // Copies row by row because the surface's pitch may be larger than the width times 4.
            for (UINT y = 0; y < desc.Height; ++y)
                std::memcpy(&image.pixels[size_t(y) * desc.Width], static_cast<BYTE*>(lr.pBits) + y * lr.Pitch,
                            desc.Width * 4);
            // Makes every pixel opaque, whatever the fourth byte of the back buffer held.
            for (uint32_t& p : image.pixels)
                p |= 0xFF000000u;
            sys->UnlockRect();
        }
    }
    if (sys)
        sys->Release();
    // GetBackBuffer added a reference; keeping it would hold the device alive.
    back->Release();
    return image;
}

bool CreateSceneDevice(int width, int height, SceneDevice& out)
{
    if (!PlatformVideoInit())
        return false;
    out.hwnd = PlatformCreateWindow("map scene", width, height, FALSE);
    out.d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!out.hwnd || !out.d3d)
        return false;
    // Zeroing leaves the automatic depth buffer off, which fits the disabled depth test below and
    // the colour-only Clear in DrawFrame.
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferWidth = UINT(width);
    pp.BackBufferHeight = UINT(height);
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (FAILED(out.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, out.hwnd,
                                     D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &pp, &out.device)) ||
        !out.device)
        return false;
    out.device->SetRenderState(D3DRS_LIGHTING, FALSE);
    out.device->SetRenderState(D3DRS_ZENABLE, FALSE);
    out.device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    out.device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    return true;
}

// Accepts a partly filled struct, as a failed CreateSceneDevice leaves it. The result is the
// device's remaining reference count; anything above 0 means something still holds the device.
ULONG ReleaseSceneDevice(SceneDevice& d)
{
    ULONG left = 0;
    if (d.device)
        left = d.device->Release();
    if (d.d3d)
        d.d3d->Release();
    if (d.hwnd)
        PlatformDestroyWindow(d.hwnd);
    // Clears the pointers so that a second call releases nothing and returns 0.
    d = SceneDevice{};
    return left;
}

bool ReadPngImage(const std::string& path, ArgbImage& image)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    png_byte sig[8] = {};
    if (std::fread(sig, 1, 8, f) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
        std::fclose(f);
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Without handlers of its own, libpng reports an error by jumping back to this setjmp, so a
    // failure in any later read is cleaned up here. The image may already be resized and partly
    // filled by then.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    // The signature check has consumed eight bytes, and libpng must know not to expect them again.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    const int depth = png_get_bit_depth(png, info), type = png_get_color_type(png, info);
    if (w == 0 || h == 0 || w > 4096 || h > 4096 || depth != 8 ||
        (type != PNG_COLOR_TYPE_RGB && type != PNG_COLOR_TYPE_RGBA)) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    // Adds an opaque fourth byte to RGB rows, so both accepted types fill the four-byte row buffer
    // and share the loop below.
    if (type == PNG_COLOR_TYPE_RGB)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    image.Resize(int(w), int(h));
    std::vector<png_byte> row(size_t(w) * 4);
    for (png_uint_32 y = 0; y < h; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (png_uint_32 x = 0; x < w; ++x) {
            const png_byte* p = &row[size_t(x) * 4];
            // Reorders the bytes: 10 20 30 FF in hex becomes 0xFF102030.
            image.pixels[size_t(y) * w + x] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

ImageDifference CompareImages(const ArgbImage& a, const ArgbImage& b)
{
    ImageDifference d;
    if (a.width != b.width || a.height != b.height || a.pixels.empty() || a.pixels.size() != b.pixels.size()) {
        // Images that cannot be compared get a huge difference, which fails any sensible limit.
        d.meanAbs = d.farShare = 1e9;
        return d;
    }
    double sum = 0;
    size_t far = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        int worst = 0;
        // Only blue, green and red are compared; alpha is ignored. If one of two pixels differs by
        // 60 in red alone, meanAbs is 60 / 6 = 10 and farShare 0.5, as 60 is above 32.
        for (int shift : {0, 8, 16}) {
            const int diff = std::abs(int((a.pixels[i] >> shift) & 0xFF) - int((b.pixels[i] >> shift) & 0xFF));
            sum += diff;
            worst = std::max(worst, diff);
        }
        far += worst > 32;
    }
    d.meanAbs = sum / (3.0 * double(a.pixels.size()));
    d.farShare = double(far) / double(a.pixels.size());
    return d;
}

CInstalledSceneDevice::~CInstalledSceneDevice()
{
    if (!m_pWrapper)
        return;
    g_pD3DDevice = m_pPrevious;
    // The device belongs to m_device, so the wrapper gives up its pointer before it is deleted and
    // ReleaseSceneDevice does the releasing.
    m_pWrapper->m_pDevice = nullptr;
    delete m_pWrapper;
    ReleaseSceneDevice(m_device);
    PlatformVideoQuit();
}

bool CInstalledSceneDevice::Open(int width, int height)
{
    // An object opens only once: a further call returns false and leaves the installed device as
    // it is.
    if (m_pWrapper || !CreateSceneDevice(width, height, m_device))
        return false;
    m_pWrapper = new CD3DDevice();
    m_pWrapper->m_pDevice = m_device.device;
    m_pPrevious = g_pD3DDevice;
    g_pD3DDevice = m_pWrapper;
    return true;
}
