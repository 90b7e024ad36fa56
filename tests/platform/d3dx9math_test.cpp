// D3DX math: the camera and projection helpers map known points where the
// documented left-handed, row-vector formulas put them.
#include <gtest/gtest.h>

#include "platform/d3dx9/d3dx9math.h"

namespace {

void ExpectVec(const D3DXVECTOR3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

D3DXVECTOR3 Apply(const D3DXMATRIX& m, D3DXVECTOR3 v)
{
    D3DXVec3TransformCoord(&v, &v, &m);
    return v;
}

}  // namespace

TEST(D3DXMath, RotationsTurnAxesLeftHanded)
{
    D3DXMATRIX m;
    struct Case {
        D3DXMATRIX* (*rot)(D3DXMATRIX*, float);
        D3DXVECTOR3 in, out;
    } cases[] = {
        {D3DXMatrixRotationY, {1, 0, 0}, {0, 0, -1}},
        {D3DXMatrixRotationY, {0, 0, 1}, {1, 0, 0}},
        {D3DXMatrixRotationX, {0, 1, 0}, {0, 0, 1}},
        {D3DXMatrixRotationX, {0, 0, 1}, {0, -1, 0}},
        {D3DXMatrixRotationZ, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        c.rot(&m, D3DX_PI / 2);
        D3DXVECTOR3 r = Apply(m, c.in);
        ExpectVec(r, c.out.x, c.out.y, c.out.z);
    }
}

TEST(D3DXMath, MultiplyAppliesLeftMatrixFirst)
{
    D3DXMATRIX t, r, tr, rt;
    D3DXMatrixTranslation(&t, 10, 0, 0);
    D3DXMatrixRotationZ(&r, D3DX_PI / 2);
    D3DXMatrixMultiply(&tr, &t, &r);  // translate, then rotate
    rt = r * t;                       // rotate, then translate
    ExpectVec(Apply(tr, {1, 0, 0}), 0, 11, 0);
    ExpectVec(Apply(rt, {1, 0, 0}), 10, 1, 0);
    D3DXMatrixMultiply(&t, &t, &r);  // the output may alias an input
    EXPECT_TRUE(t == tr);
    D3DXMATRIX tt;
    D3DXMatrixTranspose(&tt, &tr);
    EXPECT_EQ(tt._14, tr._41);
    EXPECT_EQ(tt._41, tr._14);
}

TEST(D3DXMath, LookAtAndPerspectiveMapTheViewFrustum)
{
    D3DXVECTOR3 eye(0, 5, -10), at(0, 5, 0), up(0, 1, 0);
    D3DXMATRIX view, proj, vp;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 2, 2.0f, 1.0f, 101.0f);
    vp = view * proj;
    // On the axis: centre; at the near plane depth 0, at the far plane 1.
    ExpectVec(Apply(vp, {0, 5, -9}), 0, 0, 0);
    ExpectVec(Apply(vp, {0, 5, 91}), 0, 0, 1);
    // 90 degrees vertical field at distance 10: y = +-10 is the edge; the
    // aspect ratio 2 widens x to +-20. +x is right and +y up.
    D3DXVECTOR3 edge = Apply(vp, {20, 15, 0});
    EXPECT_NEAR(edge.x, 1.0f, 1e-5f);
    EXPECT_NEAR(edge.y, 1.0f, 1e-5f);
}

TEST(D3DXMath, OrthoMapsTheBoxToClipSpace)
{
    D3DXMATRIX o;
    D3DXMatrixOrthoLH(&o, 64, 32, 1, 1001);
    ExpectVec(Apply(o, {32, -16, 1}), 1, -1, 0);
    ExpectVec(Apply(o, {-32, 16, 1001}), -1, 1, 1);
    ExpectVec(Apply(o, {0, 0, 501}), 0, 0, 0.5f);
}

TEST(D3DXMath, InverseAndNormalizeEdgeCases)
{
    D3DXMATRIX m, inv, prod, ident;
    D3DXMatrixRotationY(&m, 0.7f);
    m._41 = 3;
    m._42 = -2;
    float det = 0;
    ASSERT_NE(D3DXMatrixInverse(&inv, &det, &m), nullptr);
    EXPECT_NEAR(det, 1.0f, 1e-5f);
    prod = m * inv;
    D3DXMatrixIdentity(&ident);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(prod.m[i][j], ident.m[i][j], 1e-5f);
    D3DXMATRIX singular;
    D3DXMatrixScaling(&singular, 1, 0, 1);
    EXPECT_EQ(D3DXMatrixInverse(&inv, &det, &singular), nullptr);

    D3DXVECTOR3 zero(0, 0, 0), n;
    D3DXVec3Normalize(&n, &zero);
    ExpectVec(n, 0, 0, 0);
    D3DXVECTOR3 v(3, 0, 4);
    D3DXVec3Normalize(&n, &v);
    ExpectVec(n, 0.6f, 0, 0.8f);
}
