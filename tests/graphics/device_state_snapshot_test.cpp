// The device-state snapshot brings back every listed state after a reset.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/d3d_device.h"
#include "graphics/device_state_snapshot.h"
#include "platform/d3d9/d3d9_test.h"
#include "platform/window/window.h"

// Fixture that opens a 64 by 64 window and creates the device through CD3DDevice. dev is borrowed
// from the wrapper, so it must not be used once TearDown has released the wrapper.
class DeviceStateSnapshot : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion ends SetUp and skips the test body, but TearDown still runs with
        // whatever members were set by then.
        ASSERT_TRUE(PlatformVideoInit());
        hwnd = PlatformCreateWindow("snapshot test", 64, 64, FALSE);
        ASSERT_NE(hwnd, nullptr);
        ASSERT_TRUE(wrapper.Create(hwnd, nullptr, 64, 64, TRUE));
        // The tests hand no device to CDeviceStateSnapshot, so the global is set before any test
        // body runs.
        g_pD3DDevice = &wrapper;
        dev = wrapper.m_pDevice;
    }
    void TearDown() override
    {
        // Teardown goes backwards: the global is cleared before the wrapper it points to is
        // released, and the window outlives the device created on it.
        g_pD3DDevice = nullptr;
        wrapper.Release();
        PlatformDestroyWindow(hwnd);
    }
    void Reset()
    {
        D3D9TestSetLossState(dev, D3D9TestLossState::NotReset);
        // Reset takes a non-const pointer and may write to the structure, so it gets a copy and
        // the wrapper's own parameters stay as they were.
        D3DPRESENT_PARAMETERS pp = wrapper.m_PresentParams;
        // A failure here returns only from this helper; the calling test carries on.
        ASSERT_EQ(dev->Reset(&pp), D3D_OK);
    }

    HWND hwnd = nullptr;
    CD3DDevice wrapper;
    IDirect3DDevice9* dev = nullptr;
};

TEST_F(DeviceStateSnapshot, RoundTripRestoresEveryListedState)
{
    using S = CDeviceStateSnapshot;
    // A value per state that no default has.
    auto rsValue = [](int i) { return 0x5A000000u + static_cast<DWORD>(i); };
    // The stage takes steps of 64, so values stay distinct while a list has at most 64 entries:
    // stage 2, entry 3 gives 0x6B000000 + 131 = 0x6B000083. The top byte differs between render,
    // stage and sampler values, so a mix-up between the kinds shows too.
    auto tsValue = [](DWORD s, int i) { return 0x6B000000u + s * 64 + static_cast<DWORD>(i); };
    auto spValue = [](DWORD s, int i) { return 0x7C000000u + s * 64 + static_cast<DWORD>(i); };
    for (int i = 0; i < S::kRenderStates; ++i)
        dev->SetRenderState(S::s_RenderStateList[i], rsValue(i));
    for (DWORD s = 0; s < 8; ++s) {
        for (int i = 0; i < S::kStageStates; ++i)
            dev->SetTextureStageState(s, S::s_StageStateList[i], tsValue(s, i));
        for (int i = 0; i < S::kSamplerStates; ++i)
            dev->SetSamplerState(s, S::s_SamplerStateList[i], spValue(s, i));
    }
    D3DMATRIX mats[S::kTransforms];
    for (int t = 0; t < S::kTransforms; ++t) {
        // Each element of each matrix is different, so swapped matrices or transposed elements are
        // caught: t = 1, k = 5 puts 21 in m[1][1].
        for (int k = 0; k < 16; ++k)
            mats[t].m[k / 4][k % 4] = static_cast<float>(t * 16 + k);
        dev->SetTransform(S::s_TransformList[t], &mats[t]);
    }
    // The rectangle ends at 33 and 45, inside the 64 by 64 target, and no two fields are equal.
    D3DVIEWPORT9 vp = {3, 5, 30, 40, 0.1f, 0.9f};
    dev->SetViewport(&vp);
    // Zeroed first because the whole structure is compared by memcmp later, including fields not
    // set here.
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
    light.Direction = {0.0f, -1.0f, 0.5f};
    dev->SetLight(0, &light);
    dev->LightEnable(0, TRUE);
    const DWORD fvf = D3DFVF_XYZB2 | D3DFVF_NORMAL | D3DFVF_TEX1;
    dev->SetFVF(fvf);

    CDeviceStateSnapshot snap;
    snap.Save();
    Reset();
    // The reset really put the states back to their defaults.
    DWORD v = 0;
    dev->GetRenderState(S::s_RenderStateList[0], &v);
    // Without this check the test would also pass if Reset kept the states and Restore did
    // nothing.
    EXPECT_NE(v, rsValue(0));
    snap.Restore();

    int wrong = 0;
    for (int i = 0; i < S::kRenderStates; ++i) {
        dev->GetRenderState(S::s_RenderStateList[i], &v);
        // The counter moves only on a mismatch and is shared by the three kinds of state. Twelve
        // mismatches give five messages, while wrong still ends at 12 and fails the check below.
        if (v != rsValue(i) && wrong++ < 5)
            ADD_FAILURE() << "render state " << S::s_RenderStateList[i];
    }
    for (DWORD s = 0; s < 8; ++s) {
        for (int i = 0; i < S::kStageStates; ++i) {
            dev->GetTextureStageState(s, S::s_StageStateList[i], &v);
            if (v != tsValue(s, i) && wrong++ < 5)
                ADD_FAILURE() << "stage " << s << " state " << S::s_StageStateList[i];
        }
        for (int i = 0; i < S::kSamplerStates; ++i) {
            dev->GetSamplerState(s, S::s_SamplerStateList[i], &v);
            if (v != spValue(s, i) && wrong++ < 5)
                ADD_FAILURE() << "sampler " << s << " state " << S::s_SamplerStateList[i];
        }
    }
    EXPECT_EQ(wrong, 0);
    for (int t = 0; t < S::kTransforms; ++t) {
        D3DMATRIX m{};
        dev->GetTransform(S::s_TransformList[t], &m);
        EXPECT_EQ(std::memcmp(&m, &mats[t], sizeof(m)), 0) << "transform " << S::s_TransformList[t];
    }
    D3DVIEWPORT9 gotVp{};
    dev->GetViewport(&gotVp);
    EXPECT_EQ(std::memcmp(&gotVp, &vp, sizeof(vp)), 0);
    // Starts as the opposite of the expected answer, so a call that writes nothing cannot pass.
    BOOL enabled = FALSE;
    dev->GetLightEnable(0, &enabled);
    EXPECT_TRUE(enabled);
    D3DLIGHT9 gotLight{};
    dev->GetLight(0, &gotLight);
    EXPECT_EQ(std::memcmp(&gotLight, &light, sizeof(light)), 0);
    dev->GetFVF(&v);
    EXPECT_EQ(v, fvf);
}

TEST_F(DeviceStateSnapshot, ListsHoldTheDocumentedStates)
{
    using S = CDeviceStateSnapshot;
    // Render states ascend from ZENABLE to DESTBLENDALPHA, BLENDOPALPHA left out.
    EXPECT_EQ(S::s_RenderStateList[0], D3DRS_ZENABLE);
    EXPECT_EQ(S::s_RenderStateList[S::kRenderStates - 1], D3DRS_DESTBLENDALPHA);
    // The strict comparison also rules out duplicates.
    for (int i = 1; i < S::kRenderStates; ++i)
        EXPECT_LT(S::s_RenderStateList[i - 1], S::s_RenderStateList[i]);
    // Every render state the device knows by name in that range is listed.
    for (DWORD rs : {D3DRS_LIGHTING, D3DRS_AMBIENT, D3DRS_VERTEXBLEND, D3DRS_COLORWRITEENABLE, D3DRS_BLENDOP,
                     D3DRS_SCISSORTESTENABLE, D3DRS_SRGBWRITEENABLE, D3DRS_WRAP15, D3DRS_TEXTUREFACTOR})
        EXPECT_NE(std::find(std::begin(S::s_RenderStateList), std::end(S::s_RenderStateList), rs),
                  std::end(S::s_RenderStateList))
            << rs;
}

TEST_F(DeviceStateSnapshot, DisabledLightZeroStaysDisabledAndUnset)
{
    // Light 0 is neither set nor enabled beforehand, so Save has to record it as off and Restore
    // must not switch it on.
    CDeviceStateSnapshot snap;
    snap.Save();
    EXPECT_FALSE(snap.m_bLight0Enabled);
    Reset();
    snap.Restore();
    BOOL enabled = TRUE;
    dev->GetLightEnable(0, &enabled);
    EXPECT_FALSE(enabled);
}
