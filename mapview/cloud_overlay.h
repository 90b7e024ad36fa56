// The drifting cloud shadows drawn over the main view: one translucent
// quad per cloud of the land, lying in the isometric plane, turned about
// its centre, moved along its path and scrolled with parallax.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/wintypes.h"

struct LandEffectRecord;

// Pre-transformed textured vertex: XYZRHW | DIFFUSE | TEX1, stride 28.
struct CloudVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
static_assert(sizeof(CloudVertex) == 28, "cloud vertex stride");
constexpr DWORD CLOUD_VERTEX_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// What a cloud quad depends on in the view.
struct CloudViewState {
    int rotation;        // 0..3
    float zoom;
    int viewportX, viewportY;
    int scrollX, scrollY;  // zoomed page pixels
    D3DCOLOR key;        // time-of-day key
};

// Fade of the clouds by zoom: 1 / (zoom * 0.8) kept inside 0.2..1.0.
float CloudFadeFactor(float zoom);

// The four screen vertices of one cloud, in strip order; FALSE for a cloud
// whose footprint has no area (nothing to draw).
BOOL BuildCloudQuad(const LandEffectRecord& cloud, const CloudViewState& view, CloudVertex out[4]);
