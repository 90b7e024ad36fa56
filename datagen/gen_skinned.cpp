/*
 * Makes two demo models as text X files, along with the reed's texture and an effect description.
 * The model functions fill a MeshOut with vertices and triangles and turn it into text; the reed
 * also has bones, each listing the vertices it moves. The bone offsets, the frame matrices and the
 * animation's position keys all rest on the same pose and must agree. WriteSkinnedSamples writes
 * the texture first, then ball, reed and effect text, and stops at the first failure.
 */
#include "datagen/gen_skinned.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

#include "datagen/tga_writer.h"
#include "datagen/xfile_text.h"

using namespace xfile;

std::string BallModelText()
{
    constexpr int kRings = 8, kSegments = 16;
    const float r = SAMPLE_BALL_RADIUS;
    MeshOut m;
    for (int i = 0; i <= kRings; ++i) {
        const float lat = 3.14159265f * static_cast<float>(i) / kRings;
        for (int j = 0; j < kSegments; ++j) {
            const float lon = 2.0f * 3.14159265f * static_cast<float>(j) / kSegments;
            const Vec3 n{std::sin(lat) * std::cos(lon), std::cos(lat), std::sin(lat) * std::sin(lon)};
            m.positions.push_back({n[0] * r, n[1] * r, n[2] * r});
            m.normals.push_back(n);
        }
    }
    // The last segment wraps to the ring's first vertex instead of doubling the seam, which works
    // because the ball has no texture coordinates.
    auto at = [&](int i, int j) { return static_cast<uint32_t>(i * kSegments + (j % kSegments)); };
    for (int i = 0; i < kRings; ++i)
        for (int j = 0; j < kSegments; ++j) {
            const uint32_t a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
            // On a sphere around the origin the middle of a quad also gives its outward direction.
            Vec3 centre{0, 0, 0};
            for (uint32_t v : {a, b, c, d})
                for (int k = 0; k < 3; ++k)
                    centre[k] += m.positions[v][k] / 4.0f;
            // In the top ring a and b are both the pole, in the bottom ring c and d are, so one
            // triangle of each quad there has no area and is left out.
            if (i > 0)
                AddTriangle(m, a, b, c, centre);
            if (i + 1 < kRings)
                AddTriangle(m, a, c, d, centre);
        }
    const float grey[4] = {0.85f, 0.85f, 0.85f, 1.0f};
    float identity[16];
    Translation(identity, 0, 0, 0);
    return std::string(kXFileHeader) + "Frame Ball {\n FrameTransformMatrix {\n  " + MatrixText(identity) + "\n }\n" +
           MeshText("BallMesh", m, grey, nullptr, {}) + "}\n";
}

std::string ReedModelText()
{
    const float L = SAMPLE_REED_HALF_LENGTH, w = SAMPLE_REED_HALF_WIDTH;
    const float segment = 2.0f * L / 3.0f;
    MeshOut m;
    // The offsets undo the bones' rest positions: with segments of 16 the bones start at y = -24,
    // -8 and 8, so the offsets are 24, 8 and -8.
    std::vector<Bone> bones(3);
    bones[0].name = "Bone1";
    bones[1].name = "Bone2";
    bones[2].name = "Bone3";
    for (int b = 0; b < 3; ++b)
        Translation(bones[b].offset, 0, L - segment * static_cast<float>(b), 0);
    // Weights of the four rings: ring k lies at y = -L + k * segment.
    const std::vector<std::vector<std::pair<int, float>>> ringWeights = {
        {{0, 1.0f}}, {{0, 0.5f}, {1, 0.5f}}, {{1, 0.5f}, {2, 0.5f}}, {{2, 1.0f}}};
    // Adds one vertex and enters it, with its weight, in the list of each bone that moves it; the
    // weights of a ring must sum to 1. u runs from 0 at corner (-w, -w) to 1 at (w, w), v from 0
    // at the top to 1 at the bottom.
    auto addVertex = [&](const Vec3& p, const Vec3& n, int ring) {
        const uint32_t v = static_cast<uint32_t>(m.positions.size());
        m.positions.push_back(p);
        m.normals.push_back(n);
        // The texture's bands run across the reed, bottom to top.
        m.texCoords.push_back({(p[0] + p[2]) / (4.0f * w) + 0.5f, (L - p[1]) / (2.0f * L)});
        for (const auto& [bone, weight] : ringWeights[ring]) {
            bones[bone].vertices.push_back(v);
            bones[bone].weights.push_back(weight);
        }
        return v;
    };
    // Four sides, each with its own vertices and normal.
    const Vec3 corners[4] = {{-w, 0, -w}, {w, 0, -w}, {w, 0, w}, {-w, 0, w}};
    for (int side = 0; side < 4; ++side) {
        const Vec3& c0 = corners[side];
        const Vec3& c1 = corners[(side + 1) % 4];
        // Side 0 joins (-5, -5) and (5, -5), which gives (0, 0, -1), already of unit length.
        const Vec3 n{(c0[0] + c1[0]) / (2 * w), 0, (c0[2] + c1[2]) / (2 * w)};
        uint32_t prev0 = 0, prev1 = 0;
        for (int ring = 0; ring < 4; ++ring) {
            const float y = -L + segment * static_cast<float>(ring);
            const uint32_t v0 = addVertex({c0[0], y, c0[2]}, n, ring);
            const uint32_t v1 = addVertex({c1[0], y, c1[2]}, n, ring);
            if (ring > 0) {
                AddTriangle(m, prev0, prev1, v1, n);
                AddTriangle(m, prev0, v1, v0, n);
            }
            prev0 = v0;
            prev1 = v1;
        }
    }
    // Bottom and top caps.
    for (int cap = 0; cap < 2; ++cap) {
        const float y = cap == 0 ? -L : L;
        const Vec3 n{0, cap == 0 ? -1.0f : 1.0f, 0};
        uint32_t v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = addVertex({corners[k][0], y, corners[k][2]}, n, cap == 0 ? 0 : 3);
        AddTriangle(m, v[0], v[1], v[2], n);
        AddTriangle(m, v[0], v[2], v[3], n);
    }
    const float orange[4] = {1.0f, 0.7f, 0.3f, 1.0f};
    float identity[16], t1[16], t2[16];
    Translation(identity, 0, 0, 0);
    Translation(t1, 0, -L, 0);
    // Serves both Bone2 and Bone3, as each sits one segment above its parent.
    Translation(t2, 0, segment, 0);

    std::string s = std::string(kXFileHeader) + "AnimTicksPerSecond {\n 30;\n}\n";
    s += "Frame Scene {\n FrameTransformMatrix {\n  " + MatrixText(identity) + "\n }\n";
    s += MeshText("ReedMesh", m, orange, SAMPLE_REED_TEXTURE_FILE, bones);
    s += " Frame Bone1 {\n  FrameTransformMatrix {\n   " + MatrixText(t1) + "\n  }\n";
    s += "  Frame Bone2 {\n   FrameTransformMatrix {\n    " + MatrixText(t2) + "\n   }\n";
    s += "   Frame Bone3 {\n    FrameTransformMatrix {\n     " + MatrixText(t2) + "\n    }\n   }\n  }\n }\n}\n";

    // 60 ticks at the 30 per second declared above, so the middle key falls one second in.
    const int end = static_cast<int>(SAMPLE_REED_PERIOD_S * 30.0);
    s += "AnimationSet Bend {\n";
    s += " Animation {\n  { Bone1 }\n" + KeyBlock(1, {VectorKey(0, 1, 1, 1), VectorKey(end, 1, 1, 1)}) +
         KeyBlock(2, {VectorKey(0, 0, -L, 0), VectorKey(end, 0, -L, 0)}) + "  AnimationOptions {\n   1;\n   0;\n  }\n }\n";
    // The first and last keys are equal, so a repeat shows no jump. Bone3 hangs on Bone2, so their
    // turns add up to 80 degrees at the middle key. The position keys repeat the rest distance of
    // 16, which keeps the joints together while they turn.
    for (const char* bone : {"Bone2", "Bone3"}) {
        s += std::string(" Animation {\n  { ") + bone + " }\n" +
             KeyBlock(0, {ZRotationKey(0, 0), ZRotationKey(end / 2, SAMPLE_REED_BEND_DEGREES), ZRotationKey(end, 0)}) +
             KeyBlock(2, {VectorKey(0, 0, segment, 0), VectorKey(end, 0, segment, 0)}) + " }\n";
    }
    return s + "}\n";
}

// A fixed text with one declaration to a line. The reed itself needs at most two influences, at
// its inner rings.
std::string SkinMeshEffectText()
{
    return "TBFX 1\n"
           "# Parameters of the skinned-mesh drawing roads.\n"
           "float4 lhtDir\n"
           "float4x4 mViewProj\n"
           "float4x3 mWorldMatrixArray 26\n"
           "float4 MaterialDiffuse\n"
           "float4 MaterialAmbient\n"
           "int CurNumBones\n"
           "# One technique per number of influences.\n"
           "technique Skinning1 1\n"
           "technique Skinning2 1\n"
           "technique Skinning3 1\n"
           "technique Skinning4 1\n";
}

std::vector<uint32_t> ReedTexturePixels()
{
    // Rows 0, 4, 8 and 12 are dark; in the others the grey falls from 240 to 212 over each eight
    // pixels.
    std::vector<uint32_t> px(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Light bands with a darker node every four rows.
            const uint32_t v = (y % 4 == 0) ? 0x90 : 0xF0 - 4 * static_cast<uint32_t>(x % 8);
            px[y * 16 + x] = 0xFF000000u | (v << 16) | (v << 8) | v;
        }
    return px;
}

bool WriteSkinnedSamples(const DataTree& tree)
{
    // Takes the folder part of the reed's path, since the model names its texture without a
    // folder: Model\sample\reed.tga.
    const std::string texture = std::string(SAMPLE_REED_MODEL).substr(0, std::string(SAMPLE_REED_MODEL).rfind('\\') + 1) +
                                SAMPLE_REED_TEXTURE_FILE;
    std::error_code ec;
    // The two X files go into this folder as well. If it cannot be made, the texture write below
    // fails and reports it.
    std::filesystem::create_directories(tree.Path(texture).parent_path(), ec);
    if (!WriteTgaTrueColour(tree.Path(texture).string(), 16, 16, ReedTexturePixels(), 32)) {
        std::fprintf(stderr, "datagen: cannot write %s\n", tree.Path(texture).string().c_str());
        return false;
    }
    return WriteText(tree.Path(std::string(SAMPLE_BALL_MODEL) + ".x"), BallModelText()) &&
           WriteText(tree.Path(std::string(SAMPLE_REED_MODEL) + ".x"), ReedModelText()) &&
           WriteText(tree.Path("Data\\skinmesh.bin"), SkinMeshEffectText());
}
