// The device wrapper: creation with its fallbacks and format choices (on a
// Direct3D object whose answers the tests choose), default states, loss and
// reset with the state snapshot.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "graphics/d3d_device.h"
#include "graphics/device_state_snapshot.h"
#include "platform/d3d9/d3d9_test.h"
#include "platform/window/window.h"
#include "platform/window/winmsg.h"

namespace {

// A Direct3D object over the real one whose capabilities, accepted formats
// and device creation results the test decides.
struct FakeConfig {
    // High enough for the wrapper to try hardware vertex processing first; tests lower it to see
    // the other path.
    DWORD vertexShaderVersion = D3DVS_VERSION(1, 1);
    std::set<D3DFORMAT> refused;             // CheckDeviceFormat answers NOTAVAILABLE
    std::set<D3DFORMAT> accepted;            // ... answers OK even when the real one refuses
    std::set<std::pair<DWORD, DWORD>> fail;  // (device type, flags) that fail
    // Every CreateDevice call in order, including those that fail, so the fallback sequence can be
    // compared as a whole.
    std::vector<std::pair<DWORD, DWORD>> attempts;
    std::vector<D3DFORMAT> depthFormatsAsked;
    int created = 0;
};
// The creation hook is a plain function pointer without a context argument, so the fake object
// finds its settings here. It must be set for as long as a FakeD3D can be asked anything.
FakeConfig* g_fake = nullptr;

// Passes calls on to a real Direct3D object and steps in where a test needs a say: format checks,
// the shader version and device creation. It has its own reference count, starting at one for the
// creator, and holds one reference to the real object until that count reaches zero.
class FakeD3D final : public IDirect3D9 {
public:
    FakeD3D() : m_real(Direct3DCreate9(D3D_SDK_VERSION)) {}
    HRESULT QueryInterface(const GUID& iid, void** ppv) override { return m_real->QueryInterface(iid, ppv); }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // The count is copied first because the member is gone after delete this.
        ULONG n = --m_refs;
        if (n == 0) {
            m_real->Release();
            delete this;
        }
        return n;
    }
    UINT GetAdapterCount() override { return 1; }
    HRESULT GetAdapterIdentifier(UINT a, DWORD f, D3DADAPTER_IDENTIFIER9* id) override
    {
        return m_real->GetAdapterIdentifier(a, f, id);
    }
    HRESULT GetAdapterDisplayMode(UINT a, D3DDISPLAYMODE* m) override { return m_real->GetAdapterDisplayMode(a, m); }
    HRESULT CheckDeviceType(UINT a, D3DDEVTYPE t, D3DFORMAT af, D3DFORMAT bf, BOOL w) override
    {
        return m_real->CheckDeviceType(a, t, af, bf, w);
    }
    HRESULT CheckDeviceFormat(UINT a, D3DDEVTYPE t, D3DFORMAT af, DWORD usage, D3DRESOURCETYPE rt,
                              D3DFORMAT f) override
    {
        // Noted before any answer is given, so refused formats are listed too. Texture queries
        // carry no depth usage and stay out of the list.
        if (usage & D3DUSAGE_DEPTHSTENCIL)
            g_fake->depthFormatsAsked.push_back(f);
        // Refusal is looked up first, so a format in both sets is refused.
        if (g_fake->refused.count(f))
            return D3DERR_NOTAVAILABLE;
        if (g_fake->accepted.count(f))
            return D3D_OK;
        return m_real->CheckDeviceFormat(a, t, af, usage, rt, f);
    }
    HRESULT CheckDepthStencilMatch(UINT a, D3DDEVTYPE t, D3DFORMAT af, D3DFORMAT rf, D3DFORMAT df) override
    {
        // Answers from the same two sets as CheckDeviceFormat, so a format cannot pass one
        // question and fail the other because of the test's settings.
        if (g_fake->refused.count(df))
            return D3DERR_NOTAVAILABLE;
        if (g_fake->accepted.count(df))
            return D3D_OK;
        return m_real->CheckDepthStencilMatch(a, t, af, rf, df);
    }
    HRESULT GetDeviceCaps(UINT a, D3DDEVTYPE t, D3DCAPS9* caps) override
    {
        HRESULT hr = m_real->GetDeviceCaps(a, t, caps);
        // Must come after the real call, which fills the whole structure and would overwrite the
        // version.
        caps->VertexShaderVersion = g_fake->vertexShaderVersion;
        return hr;
    }
    HRESULT CreateDevice(UINT a, D3DDEVTYPE t, HWND w, DWORD flags, D3DPRESENT_PARAMETERS* pp,
                         IDirect3DDevice9** dev) override
    {
        g_fake->attempts.emplace_back(t, flags);
        if (g_fake->fail.count({t, flags}))
            return D3DERR_NOTAVAILABLE;
        // The real device does not know the depth formats the test invents.
        D3DPRESENT_PARAMETERS real = *pp;
        // Only the copy is changed. The caller's parameters keep the format the wrapper chose,
        // which the depth format test reads back from m_PresentParams.
        real.AutoDepthStencilFormat = D3DFMT_D16;
        HRESULT hr = m_real->CreateDevice(a, t, w, flags, &real, dev);
        if (SUCCEEDED(hr))
            ++g_fake->created;
        return hr;
    }

private:
    IDirect3D9* m_real;
    ULONG m_refs = 1;
};

// A wrapper that asks for another SDK version gets null, as from a failed creation.
IDirect3D9* CreateFake(UINT sdk) { return sdk == D3D_SDK_VERSION ? new FakeD3D : nullptr; }

int g_desktopBits = 32;
int FakeDesktopBits(HWND) { return g_desktopBits; }

// Holds copies of the strings, so a test can look at them after the caller's buffers are gone.
struct BoxCall {
    std::string text, caption;
    UINT type;
};
std::vector<BoxCall> g_boxes;
// Records the call and returns at once, so no real box waits for a click during the test.
int FakeMessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    g_boxes.push_back({text ? text : "", caption ? caption : "", type});
    return 1;
}

}  // namespace

// Gives each test a small window and a wrapper whose three static hooks lead to the fakes above.
// The hooks belong to the class, not to one wrapper, so they also apply to wrappers a test creates
// itself and have to be restored afterwards.
class D3DDeviceWrapper : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PlatformVideoInit());
        hwnd = PlatformCreateWindow("wrapper test", 80, 60, FALSE);
        ASSERT_NE(hwnd, nullptr);
        g_fake = &fake;
        g_desktopBits = 32;
        g_boxes.clear();
        savedCreate = CD3DDevice::s_pfnCreateDirect3D;
        savedBits = CD3DDevice::s_pfnDesktopBitsPerPixel;
        savedBox = CD3DDevice::s_pfnMessageBox;
        CD3DDevice::s_pfnCreateDirect3D = CreateFake;
        CD3DDevice::s_pfnDesktopBitsPerPixel = FakeDesktopBits;
        CD3DDevice::s_pfnMessageBox = FakeMessageBox;
    }
    void TearDown() override
    {
        // The wrapper goes first, while its window and the fake's settings still exist. Left to
        // its destructor, it would outlive both, since members are destroyed after TearDown.
        wrapper.Release();
        CD3DDevice::s_pfnCreateDirect3D = savedCreate;
        CD3DDevice::s_pfnDesktopBitsPerPixel = savedBits;
        CD3DDevice::s_pfnMessageBox = savedBox;
        g_fake = nullptr;
        PlatformDestroyWindow(hwnd);
    }

    HWND hwnd = nullptr;
    FakeConfig fake;
    CD3DDevice wrapper;
    IDirect3D9* (*savedCreate)(UINT) = nullptr;
    int (*savedBits)(HWND) = nullptr;
    int (*savedBox)(HWND, LPCSTR, LPCSTR, UINT) = nullptr;
};

TEST_F(D3DDeviceWrapper, CreateFillsTheDeviceSurfacesAndPresentParameters)
{
    // The size passed in differs from the 80 x 60 window on purpose: m_iScreenWidth must take the
    // former and the back buffer the latter.
    ASSERT_TRUE(wrapper.Create(hwnd, nullptr, 1024, 768, TRUE));
    EXPECT_NE(wrapper.m_pD3D, nullptr);
    EXPECT_NE(wrapper.m_pDevice, nullptr);
    EXPECT_NE(wrapper.m_pBackBuffer, nullptr);
    EXPECT_NE(wrapper.m_pDepthSurface, nullptr);
    EXPECT_NE(wrapper.m_pSprite, nullptr);
    ASSERT_NE(wrapper.m_pFont, nullptr);
    EXPECT_EQ(wrapper.m_iScreenWidth, 1024);
    EXPECT_EQ(wrapper.m_iDesktopBits, 32);
    const D3DPRESENT_PARAMETERS& pp = wrapper.m_PresentParams;
    EXPECT_TRUE(pp.Windowed);
    EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(pp.Flags, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
    EXPECT_TRUE(pp.EnableAutoDepthStencil);
    EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(pp.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
    // The back buffer takes the window's client size.
    D3DSURFACE_DESC desc{};
    wrapper.m_pBackBuffer->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 80u);
    EXPECT_EQ(desc.Height, 60u);
    D3DXFONT_DESCA font{};
    wrapper.m_pFont->GetDescA(&font);
    EXPECT_EQ(font.Height, 24);
    EXPECT_EQ(font.Weight, 900u);
    EXPECT_EQ(font.CharSet, 128);
    // The literal is split before the b because b is a hex digit and would otherwise be read as
    // part of the \x83 escape.
    EXPECT_EQ(std::string(font.FaceName), "\x82l\x82r \x83S\x83V\x83" "b\x83N");

    // The default states of the wrapper over the device's own.
    IDirect3DDevice9* d = wrapper.m_pDevice;
    struct RS {
        DWORD state, value;
    } rs[] = {{D3DRS_AMBIENT, 0x00202020}, {D3DRS_LIGHTING, FALSE},        {D3DRS_SPECULARENABLE, TRUE},
              {D3DRS_CULLMODE, D3DCULL_CCW}, {D3DRS_ZENABLE, FALSE},       {D3DRS_ZWRITEENABLE, FALSE},
              {D3DRS_DITHERENABLE, TRUE},  {D3DRS_ALPHAFUNC, D3DCMP_GREATER}, {D3DRS_ALPHAREF, 0}};
    for (const RS& r : rs) {
        // A value that no table entry expects, so a read that leaves the variable alone cannot
        // pass by chance.
        DWORD v = 0xDEAD;
        d->GetRenderState(r.state, &v);
        EXPECT_EQ(v, r.value) << "render state " << r.state;
    }
    struct TS {
        DWORD stage, type, value;
    } ts[] = {{0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},   {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
              {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},  {1, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
              {1, D3DTSS_TEXCOORDINDEX, 1},          {1, D3DTSS_COLOROP, D3DTOP_DISABLE}};
    for (const TS& t : ts) {
        DWORD v = 0xDEAD;
        d->GetTextureStageState(t.stage, t.type, &v);
        EXPECT_EQ(v, t.value) << "stage " << t.stage << " state " << t.type;
    }
    DWORD v = 0;
    d->GetSamplerState(0, D3DSAMP_MINFILTER, &v);
    EXPECT_EQ(v, D3DTEXF_LINEAR);
    d->GetSamplerState(0, D3DSAMP_ADDRESSV, &v);
    EXPECT_EQ(v, D3DTADDRESS_CLAMP);
}

TEST_F(D3DDeviceWrapper, DeviceCreationFallsBackInOrder)
{
    // Each pair is a device type and the creation flags passed with it. The first three use the
    // hardware device type; the last is the reference device.
    const std::pair<DWORD, DWORD> hw44{D3DDEVTYPE_HAL, 0x44}, hw84{D3DDEVTYPE_HAL, 0x84},
        sw24{D3DDEVTYPE_HAL, 0x24}, ref24{D3DDEVTYPE_REF, 0x24};
    struct Case {
        DWORD vsVersion;
        BOOL tryHardware;
        std::set<std::pair<DWORD, DWORD>> fail;
        // With vertex shader version 1.1 the order is hw44, sw24, ref24, each tried only after the
        // one before fails. Version 0.0 starts with hw84 instead, and without tryHardware the
        // reference device is the first and only attempt.
        std::vector<std::pair<DWORD, DWORD>> attempts;
        bool created;
    } cases[] = {
        {D3DVS_VERSION(1, 1), TRUE, {}, {hw44}, true},
        {D3DVS_VERSION(0, 0), TRUE, {}, {hw84}, true},
        {D3DVS_VERSION(1, 1), TRUE, {hw44}, {hw44, sw24}, true},
        {D3DVS_VERSION(1, 1), TRUE, {hw44, sw24}, {hw44, sw24, ref24}, true},
        {D3DVS_VERSION(1, 1), FALSE, {}, {ref24}, true},
        {D3DVS_VERSION(1, 1), TRUE, {hw44, sw24, ref24}, {hw44, sw24, ref24}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vs " << std::hex << c.vsVersion << " try " << c.tryHardware
                                        << " failing " << c.fail.size());
        // Assigning in place keeps the address that g_fake points to and empties the attempts left
        // by the last case.
        fake = FakeConfig{};
        fake.vertexShaderVersion = c.vsVersion;
        fake.fail = c.fail;
        CD3DDevice w;
        EXPECT_EQ(w.Create(hwnd, nullptr, 800, 600, c.tryHardware), c.created ? TRUE : FALSE);
        EXPECT_EQ(fake.attempts, c.attempts);
        // When all the attempts fail, the wrapper must not keep a device pointer.
        EXPECT_EQ(w.m_pDevice != nullptr, c.created);
        w.Release();
    }
}

TEST_F(D3DDeviceWrapper, DepthFormatIsTheFirstAcceptedOrD16)
{
    // The third and fourth cases differ only in whether D24X4S4 is accepted; without that the
    // choice moves on to D24S8. In the last case all six formats are refused and D16 is used all
    // the same.
    struct Case {
        std::set<D3DFORMAT> refused, accepted;
        D3DFORMAT expect;
    } cases[] = {
        {{}, {}, D3DFMT_D16},
        {{D3DFMT_D16}, {}, D3DFMT_D32},
        {{D3DFMT_D16, D3DFMT_D32}, {D3DFMT_D24X4S4}, D3DFMT_D24X4S4},
        {{D3DFMT_D16, D3DFMT_D32}, {}, D3DFMT_D24S8},
        {{D3DFMT_D16, D3DFMT_D32, D3DFMT_D24X4S4, D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D15S1}, {}, D3DFMT_D16},
    };
    for (const Case& c : cases) {
        fake = FakeConfig{};
        fake.refused = c.refused;
        fake.accepted = c.accepted;
        CD3DDevice w;
        ASSERT_TRUE(w.Create(hwnd, nullptr, 800, 600, TRUE));
        EXPECT_EQ(w.m_PresentParams.AutoDepthStencilFormat, c.expect);
        w.Release();
    }
    // The order of the questions is the documented one.
    const std::vector<D3DFORMAT> order = {D3DFMT_D16,   D3DFMT_D32,   D3DFMT_D24X4S4,
                                          D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D15S1};
    // The settings are reset for each case, so the list holds the questions of the last one. That
    // case refuses everything, which is why all six formats appear, each once.
    EXPECT_EQ(fake.depthFormatsAsked, order);
}

TEST_F(D3DDeviceWrapper, TextureFormatChoice)
{
    // The table shows two separate choices. The alpha format is 16-bit when the memory text reads
    // as 64 or 0 or when option 12 is set, and 32-bit for 256 without it; a refused A4R4G4B4 gives
    // way to A1R5G5B5, then A8R8G8B8. The default format prefers DXT5, then DXT3, and otherwise
    // equals the alpha format.
    struct Case {
        const char* memory;
        int option12;
        std::set<D3DFORMAT> refused, accepted;
        D3DFORMAT alpha, def;
    } cases[] = {
        {"64", 0, {}, {}, D3DFMT_A4R4G4B4, D3DFMT_A4R4G4B4},
        {"256", 1, {}, {}, D3DFMT_A4R4G4B4, D3DFMT_A4R4G4B4},
        {"256", 0, {}, {}, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
        {"", 0, {}, {}, D3DFMT_A4R4G4B4, D3DFMT_A4R4G4B4},  // an empty field reads as 0
        {nullptr, 1, {}, {}, D3DFMT_A4R4G4B4, D3DFMT_A4R4G4B4},
        {"64", 0, {D3DFMT_A4R4G4B4}, {}, D3DFMT_A1R5G5B5, D3DFMT_A1R5G5B5},
        {"64", 0, {D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5}, {}, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
        {"256", 0, {}, {D3DFMT_DXT5, D3DFMT_DXT3}, D3DFMT_A8R8G8B8, D3DFMT_DXT5},
        {"64", 1, {}, {D3DFMT_DXT3}, D3DFMT_A4R4G4B4, D3DFMT_DXT3},
    };
    // One device serves all the cases, because the formats are asked for again on each
    // ChooseTextureFormats call. It is created before any format is refused, so its own setup is
    // not affected.
    ASSERT_TRUE(wrapper.Create(hwnd, nullptr, 800, 600, TRUE));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.memory ? c.memory : "null") << " MB, option 12 = " << c.option12);
        fake.refused = c.refused;
        fake.accepted = c.accepted;
        wrapper.ChooseTextureFormats(c.memory, c.option12);
        EXPECT_EQ(wrapper.m_AlphaTextureFormat, c.alpha);
        EXPECT_EQ(wrapper.m_DefaultTextureFormat, c.def);
    }
}

// Hardware or mixed vertex processing needs the adapter's vertex shader
// version to reach the one asked for; software processing needs nothing.
TEST_F(D3DDeviceWrapper, ConfirmDeviceAsksForShadersOnlyForHardwareProcessing)
{
    constexpr DWORD hw = D3DCREATE_HARDWARE_VERTEXPROCESSING, mixed = D3DCREATE_MIXED_VERTEXPROCESSING,
                    sw = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    CD3DDevice bare;  // no Direct3D object to ask
    // Even version 0.0 is not confirmed here, because there is no adapter to ask. Software
    // processing passes on the next line without asking.
    EXPECT_FALSE(bare.ConfirmDevice(hw, D3DVS_VERSION(0, 0)));
    EXPECT_TRUE(bare.ConfirmDevice(sw, D3DVS_VERSION(3, 0)));
    ASSERT_TRUE(wrapper.Create(hwnd, nullptr, 800, 600, TRUE));
    struct Case {
        DWORD flags, adapter, wanted;
        BOOL confirmed;
    } cases[] = {
        {hw, D3DVS_VERSION(1, 1), D3DVS_VERSION(1, 1), TRUE},
        {hw, D3DVS_VERSION(1, 1), D3DVS_VERSION(2, 0), FALSE},
        {hw | D3DCREATE_PUREDEVICE, D3DVS_VERSION(1, 0), D3DVS_VERSION(1, 1), FALSE},
        {mixed, D3DVS_VERSION(2, 0), D3DVS_VERSION(1, 1), TRUE},
        {mixed, D3DVS_VERSION(0, 0), D3DVS_VERSION(1, 1), FALSE},
        {sw, D3DVS_VERSION(0, 0), D3DVS_VERSION(3, 0), TRUE},
    };
    for (const Case& c : cases) {
        // Changed after Create, so the results also show that the adapter's version is read on
        // each call and not remembered from creation.
        fake.vertexShaderVersion = c.adapter;
        EXPECT_EQ(wrapper.ConfirmDevice(c.flags, c.wanted), c.confirmed)
            << std::hex << c.flags << " " << c.adapter << " " << c.wanted;
    }
}

TEST_F(D3DDeviceWrapper, LowColourDesktopWarnsAndFails)
{
    // Both depths are below the 16 bits that pass at the end of this test.
    for (int bits : {8, 4}) {
        g_boxes.clear();
        g_desktopBits = bits;
        CD3DDevice w;
        EXPECT_FALSE(w.Create(hwnd, nullptr, 800, 600, TRUE));
        // Asserted because the next lines index the first entry.
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0].type, MB_ICONWARNING);
        // Split before the e for the same reason as the font name: e is a hex digit and would
        // extend the escape.
        EXPECT_EQ(g_boxes[0].caption, "\x83V\x83X\x83" "e\x83\x80\x83G\x83\x89\x81[");
        EXPECT_NE(g_boxes[0].text.find('\n'), std::string::npos);  // two lines
        // The desktop check comes before anything else: no Direct3D object is kept and no device
        // creation is attempted.
        EXPECT_EQ(w.m_pD3D, nullptr);
        EXPECT_TRUE(fake.attempts.empty());
    }
    g_boxes.clear();
    g_desktopBits = 16;
    EXPECT_TRUE(wrapper.Create(hwnd, nullptr, 800, 600, TRUE));
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(D3DDeviceWrapper, DeactivateAndReactivateRestoresTheSavedStates)
{
    ASSERT_TRUE(wrapper.Create(hwnd, nullptr, 800, 600, TRUE));
    g_pD3DDevice = &wrapper;
    CDeviceStateSnapshot snapshot;
    // The test hands the snapshot over through this global alone, so it has to be set before the
    // device is lost.
    g_pDeviceStateSnapshot = &snapshot;
    IDirect3DDevice9* d = wrapper.m_pDevice;

    // The states set from here on differ from those a fresh device has, so getting the defaults
    // back would not pass. Stage 1, for example, starts with its colour operation disabled.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_NONE);
    D3DMATRIX view{};
    view._11 = view._22 = view._33 = view._44 = 2.0f;
    d->SetTransform(D3DTS_VIEW, &view);
    D3DMATRIX world = view;
    // The offset makes the world matrix differ from both the view matrix and the identity, so the
    // check after the reset can tell which of them came back.
    world._41 = 5.0f;
    d->SetTransform(D3DTS_WORLD, &world);
    D3DVIEWPORT9 vp = {4, 6, 20, 10, 0.25f, 0.75f};
    d->SetViewport(&vp);
    d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);

    // Nothing happens while the device is fine.
    wrapper.ReleaseIfLost();
    EXPECT_NE(wrapper.m_pBackBuffer, nullptr);

    D3D9TestSetLossState(d, D3D9TestLossState::Lost);
    // A Direct3D 9 device cannot be reset while references to its back buffer or other
    // default-pool resources are held, so these are let go as soon as the loss is seen. The device
    // and the font object stay.
    wrapper.ReleaseIfLost();
    EXPECT_EQ(wrapper.m_pBackBuffer, nullptr);
    EXPECT_EQ(wrapper.m_pDepthSurface, nullptr);
    EXPECT_EQ(wrapper.m_pSprite, nullptr);
    EXPECT_NE(wrapper.m_pFont, nullptr);
    EXPECT_NE(wrapper.m_pDevice, nullptr);

    wrapper.ResetIfNeeded();  // still lost: nothing to do
    EXPECT_EQ(d->TestCooperativeLevel(), D3DERR_DEVICELOST);
    // A lost device passes through this state before it can be reset; a reset attempted earlier
    // fails. The test moves it on by hand.
    D3D9TestSetLossState(d, D3D9TestLossState::NotReset);
    // One call has to reset the device, fetch the surfaces again and put the saved states back.
    wrapper.HandleDeviceLoss(TRUE);
    EXPECT_EQ(d->TestCooperativeLevel(), D3D_OK);
    EXPECT_NE(wrapper.m_pBackBuffer, nullptr);
    EXPECT_NE(wrapper.m_pDepthSurface, nullptr);

    DWORD v = 0;
    d->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
    EXPECT_EQ(v, TRUE);
    // The test never set this one. It is the wrapper's own default, which a reset alone would not
    // bring back, as Direct3D starts with 0.
    d->GetRenderState(D3DRS_AMBIENT, &v);
    EXPECT_EQ(v, 0x00202020u);
    d->GetTextureStageState(1, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, D3DTOP_MODULATE2X);
    d->GetSamplerState(0, D3DSAMP_MAGFILTER, &v);
    EXPECT_EQ(v, D3DTEXF_NONE);
    D3DMATRIX m{};
    d->GetTransform(D3DTS_VIEW, &m);
    // Compared byte for byte, so the matrix must return exactly and not just closely.
    EXPECT_EQ(std::memcmp(&m, &view, sizeof(m)), 0);
    d->GetTransform(D3DTS_WORLD, &m);  // not kept: back to the identity
    EXPECT_EQ(m._41, 0.0f);
    EXPECT_EQ(m._11, 1.0f);
    D3DVIEWPORT9 got{};
    d->GetViewport(&got);
    EXPECT_EQ(std::memcmp(&got, &vp, sizeof(vp)), 0);
    d->GetFVF(&v);
    EXPECT_EQ(v, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    // Starts as TRUE, so the FALSE expected below has to come from the device.
    BOOL enabled = TRUE;
    d->GetLightEnable(0, &enabled);
    EXPECT_FALSE(enabled);  // light 0 was off and stays off

    // Both globals point to objects that end with this test, so they are cleared before a later
    // test could follow them.
    g_pD3DDevice = nullptr;
    g_pDeviceStateSnapshot = nullptr;
}
