// Effect descriptions: parameters keep what callers set; malformed
// descriptions are refused with a reason.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "d3d9_test_util.h"
#include "platform/d3dx9/d3dx9effect.h"

namespace {

// The first line holds the magic and the version. Text from '#' on is a remark. A number after a
// parameter's name is its array count, and the one after a technique is its pass count: Skin2
// declares 2, which Begin reports below.
const char* kDescription = R"(TBFX 1
# light and camera
float4 lhtDir
float4x4 mViewProj
float4x3 mWorldMatrixArray 26   # bone palette
int CurNumBones
float Fade
technique Skin1 1
technique Skin2 2
)";

// Passes the length explicitly, so the text may hold binary bytes. The message is copied out
// before the error buffer is released; without a buffer, reason keeps what it had, which lets a
// test see that no message came.
HRESULT Create(IDirect3DDevice9* dev, const std::string& text, ID3DXEffect** fx, std::string* reason = nullptr)
{
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = D3DXCreateEffect(dev, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, nullptr, fx,
                                  &errors);
    if (errors) {
        if (reason)
            *reason = static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    return hr;
}

}  // namespace

TEST_F(D3D9Fixture, EffectKeepsParameterValuesByNameOrHandle)
{
    ID3DXEffect* fx = nullptr;
    ASSERT_EQ(Create(dev, kDescription, &fx), D3D_OK);
    EXPECT_EQ(fx->OnResetDevice(), D3D_OK);

    const D3DXVECTOR4 light(-0.5f, -0.5f, 1.0f, 0.0f);
    // Set by name and read by handle; the matrix below goes the other way, so both routes must
    // reach the same stored value.
    ASSERT_EQ(fx->SetVector("lhtDir", &light), D3D_OK);
    D3DXVECTOR4 back;
    ASSERT_EQ(fx->GetVector(fx->GetParameterByName(nullptr, "lhtDir"), &back), D3D_OK);
    EXPECT_FLOAT_EQ(back.z, 1.0f);

    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 1, 2, 3);
    D3DXHANDLE viewProj = fx->GetParameterByName(nullptr, "mViewProj");
    ASSERT_NE(viewProj, nullptr);
    ASSERT_EQ(fx->SetMatrix(viewProj, &m), D3D_OK);
    D3DXMATRIX got;
    ASSERT_EQ(fx->GetMatrix("mViewProj", &got), D3D_OK);
    EXPECT_TRUE(got == m);

    // A 4x3 palette keeps three columns of each matrix.
    D3DXMATRIX palette[26];
    for (int i = 0; i < 26; ++i)
        D3DXMatrixTranslation(&palette[i], static_cast<float>(i), 0, 0);
    EXPECT_EQ(fx->SetMatrixArray("mWorldMatrixArray", palette, 26), D3D_OK);
    // The array was declared with 26 elements, so 27 is refused rather than cut short.
    EXPECT_EQ(fx->SetMatrixArray("mWorldMatrixArray", palette, 27), D3DERR_INVALIDCALL);
    D3DXMATRIX out[26];
    ASSERT_EQ(fx->GetMatrixArray("mWorldMatrixArray", out, 26), D3D_OK);
    // The last matrix moves by 25 along x. _41 is in the first column, one of the three that a 4x3
    // parameter keeps.
    EXPECT_FLOAT_EQ(out[25]._41, 25.0f);

    EXPECT_EQ(fx->SetInt("CurNumBones", 3), D3D_OK);
    INT bones = 0;
    EXPECT_EQ(fx->GetInt("CurNumBones", &bones), D3D_OK);
    EXPECT_EQ(bones, 3);
    EXPECT_EQ(fx->SetFloat("Missing", 1.0f), D3DERR_INVALIDCALL);
    EXPECT_EQ(fx->GetParameterByName(nullptr, "Missing"), nullptr);

    // Techniques and passes.
    EXPECT_STREQ(fx->GetCurrentTechnique(), "Skin1");
    ASSERT_EQ(fx->SetTechnique(fx->GetTechniqueByName("Skin2")), D3D_OK);
    UINT passes = 0;
    ASSERT_EQ(fx->Begin(&passes, 0), D3D_OK);
    EXPECT_EQ(passes, 2u);
    // Skin2 has passes 0 and 1, so 2 is the first index out of range. The refusal opens no pass:
    // BeginPass(1) still succeeds.
    EXPECT_EQ(fx->BeginPass(2), D3DERR_INVALIDCALL);
    EXPECT_EQ(fx->BeginPass(1), D3D_OK);
    EXPECT_EQ(fx->End(), D3DERR_INVALIDCALL);  // a pass is still open
    EXPECT_EQ(fx->EndPass(), D3D_OK);
    EXPECT_EQ(fx->End(), D3D_OK);
    fx->Release();
}

TEST_F(D3D9Fixture, EffectDescriptionsThatBreakTheFormatAreRefused)
{
    // Each text breaks one rule. The binary case gives its length, 7 bytes of header line and 3
    // more. The last one is 70007 bytes, nearly all of it a '#' remark, so its size is what gets
    // it refused.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"no magic", "float4 lhtDir\n"},
        {"other version", "TBFX 2\nfloat4 lhtDir\n"},
        {"unknown type", "TBFX 1\nfloat3 lhtDir\n"},
        {"zero count", "TBFX 1\nfloat4 a 0\n"},
        {"count too large", "TBFX 1\nfloat4 a 257\n"},
        {"declared twice", "TBFX 1\nfloat4 a\nint a\n"},
        {"bad name", "TBFX 1\nfloat4 a-b\n"},
        {"technique without passes", "TBFX 1\ntechnique t\n"},
        {"binary bytes", std::string("TBFX 1\n\x01\x02\xff", 10)},
        {"too large", "TBFX 1\n" + std::string(70000, '#')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ID3DXEffect* fx = nullptr;
        std::string reason;
        EXPECT_EQ(Create(dev, c.text, &fx, &reason), D3DXERR_INVALIDDATA);
        EXPECT_EQ(fx, nullptr);
        EXPECT_FALSE(reason.empty());
    }
    ID3DXEffect* fx = nullptr;
    // Null text is a bad call, not bad data, hence the other error code.
    EXPECT_EQ(D3DXCreateEffect(dev, nullptr, 4, nullptr, nullptr, 0, nullptr, &fx, nullptr), D3DERR_INVALIDCALL);
}
