#include "datagen/gen_fireworks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <vector>

#include "datagen/tga_writer.h"
#include "datagen/xfile_text.h"
#include "mapview/fireworks.h"

using namespace xfile;

namespace {

constexpr float kPi = 3.14159265f;

// Where the fireworks' camera looks from, in model space: pitched down by
// 52 degrees, and the model turned half round about y before it is drawn.
const Vec3 kEye{0.0f, 0.78801075f, 0.61566148f};

Vec3 Scale(const Vec3& v, float s) { return {v[0] * s, v[1] * s, v[2] * s}; }
Vec3 Add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 Normalise(const Vec3& v)
{
    const float l = std::sqrt(Dot(v, v));
    return l > 1e-6f ? Scale(v, 1.0f / l) : Vec3{1.0f, 0.0f, 0.0f};
}

// Evenly spread directions over the sphere, turned by `twist` so that two
// shells do not line up.
std::vector<Vec3> SphereDirections(int count, float twist)
{
    std::vector<Vec3> out;
    const float golden = kPi * (3.0f - std::sqrt(5.0f));
    for (int i = 0; i < count; ++i) {
        const float y = 1.0f - 2.0f * (float(i) + 0.5f) / float(count);
        const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
        const float a = golden * float(i) + twist;
        out.push_back({r * std::cos(a), y, r * std::sin(a)});
    }
    return out;
}

// A quad of four new vertices on one bone; corners in the order tail-left,
// tail-right, head-left, head-right with their texture pairs.
void AddQuad(MeshOut& m, Bone& bone, const Vec3 (&p)[4], const float (&uv)[4][2])
{
    const uint32_t base = uint32_t(m.positions.size());
    for (int k = 0; k < 4; ++k) {
        m.positions.push_back(p[k]);
        m.normals.push_back(kEye);
        m.texCoords.push_back({uv[k][0], uv[k][1]});
        bone.vertices.push_back(base + uint32_t(k));
        bone.weights.push_back(1.0f);
    }
    AddTriangle(m, base, base + 1, base + 3, kEye);
    AddTriangle(m, base, base + 3, base + 2, kEye);
}

// A streak along `dir` from radius `radius - length` to `radius`, facing
// the camera.
void AddStreak(MeshOut& m, Bone& bone, const Vec3& dir, float radius, float length, float halfWidth)
{
    Vec3 side = Cross(dir, kEye);
    if (Dot(side, side) < 1e-4f)
        side = Cross(Vec3{1.0f, 0.0f, 0.0f}, kEye);
    side = Scale(Normalise(side), halfWidth);
    const Vec3 tail = Scale(dir, radius - length), head = Scale(dir, radius);
    const Vec3 p[4] = {Add(tail, Scale(side, -1)), Add(tail, side), Add(head, Scale(side, -1)), Add(head, side)};
    const float uv[4][2] = {{0.02f, 0.03f}, {0.02f, 0.47f}, {0.98f, 0.03f}, {0.98f, 0.47f}};
    AddQuad(m, bone, p, uv);
}

// A round dot at `centre` facing the camera.
void AddDot(MeshOut& m, Bone& bone, const Vec3& centre, float half)
{
    const Vec3 right = Scale(Normalise(Cross(Vec3{0.0f, 1.0f, 0.0f}, kEye)), half);
    const Vec3 up = Scale(Normalise(Cross(kEye, right)), half);
    const Vec3 p[4] = {Add(centre, Add(Scale(right, -1), Scale(up, -1))), Add(centre, Add(right, Scale(up, -1))),
                       Add(centre, Add(Scale(right, -1), up)), Add(centre, Add(right, up))};
    const float uv[4][2] = {{0.0f, 1.0f}, {0.25f, 1.0f}, {0.0f, 0.5f}, {0.25f, 0.5f}};
    AddQuad(m, bone, p, uv);
}

// One bone's keys: (tick, scale) to throw its sparks out and (tick, drop)
// to let them fall.
struct ShellKeys {
    const char* bone;
    std::vector<std::pair<int, float>> scale;
    std::vector<std::pair<int, float>> drop;
};

const ShellKeys kShells[] = {
    {"Outer",
     {{0, 0.05f}, {3, 0.45f}, {6, 0.7f}, {9, 0.84f}, {15, 0.95f}, {24, 1.0f}, {45, 1.05f}, {60, 1.06f}},
     {{0, 0.0f}, {9, 0.0f}, {15, -0.6f}, {24, -2.0f}, {36, -4.5f}, {45, -7.0f}, {60, -9.0f}}},
    {"Inner",
     {{0, 0.05f}, {3, 0.3f}, {9, 0.75f}, {24, 1.0f}, {45, 1.05f}, {60, 1.06f}},
     {{0, 0.0f}, {12, 0.0f}, {24, -1.5f}, {36, -3.5f}, {45, -5.5f}, {60, -7.0f}}},
    {"Glitter",
     {{0, 0.01f}, {12, 0.02f}, {16, 0.6f}, {21, 1.0f}, {45, 1.1f}, {60, 1.12f}},
     {{0, 0.0f}, {16, 0.0f}, {30, -2.0f}, {45, -5.0f}, {60, -6.0f}}},
};

std::string ShellAnimation(const ShellKeys& shell)
{
    std::vector<std::string> scale, position;
    for (const auto& [tick, s] : shell.scale)
        scale.push_back(VectorKey(tick, s, s, s));
    for (const auto& [tick, y] : shell.drop)
        position.push_back(VectorKey(tick, 0.0f, y, 0.0f));
    return std::string(" Animation {\n  { ") + shell.bone + " }\n" + KeyBlock(1, scale) + KeyBlock(2, position) +
           " }\n";
}

}  // namespace

std::string FireworkModelText()
{
    const float R = FIREWORK_MODEL_RADIUS;
    MeshOut m;
    std::vector<Bone> bones(3);
    for (size_t b = 0; b < bones.size(); ++b) {
        bones[b].name = kShells[b].bone;
        Translation(bones[b].offset, 0, 0, 0);
    }
    for (const Vec3& d : SphereDirections(120, 0.0f))
        AddStreak(m, bones[0], d, R, 0.4f * R, 0.75f);
    for (const Vec3& d : SphereDirections(48, 0.7f))
        AddStreak(m, bones[1], d, 0.6f * R, 0.3f * R, 0.65f);
    // The glitter: dots on a ring and a few inside, at fixed pseudo-random
    // radii so the build always writes the same bytes.
    const std::vector<Vec3> glitter = SphereDirections(36, 1.9f);
    for (size_t i = 0; i < glitter.size(); ++i) {
        const float r = R * (0.55f + 0.4f * float((i * 7) % 10) / 10.0f);
        AddDot(m, bones[2], Scale(glitter[i], r), 1.1f);
    }

    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float identity[16];
    Translation(identity, 0, 0, 0);
    std::string s = std::string(kXFileHeader) + "AnimTicksPerSecond {\n " + std::to_string(FIREWORK_MODEL_TICKS) +
                    ";\n}\n";
    s += "Frame Burst {\n FrameTransformMatrix {\n  " + MatrixText(identity) + "\n }\n";
    s += MeshText("BurstMesh", m, white, FIREWORK_SPARK_TEXTURE_FILE, bones);
    for (const ShellKeys& shell : kShells)
        s += std::string(" Frame ") + shell.bone + " {\n  FrameTransformMatrix {\n   " + MatrixText(identity) +
             "\n  }\n }\n";
    s += "}\n";
    s += "AnimationSet Burst {\n";
    for (const ShellKeys& shell : kShells)
        s += ShellAnimation(shell);
    return s + "}\n";
}

std::vector<uint32_t> FireworkSparkPixels()
{
    const int W = FIREWORK_SPARK_TEXTURE_WIDTH, H = FIREWORK_SPARK_TEXTURE_HEIGHT;
    std::vector<uint32_t> px(size_t(W * H), 0u);
    auto put = [&](int x, int y, float r, float g, float b, float a) {
        auto c = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        px[size_t(y * W + x)] = (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
    };
    // The streak: brightness rises from the tail to the head; the tail glows
    // gold, the head white.
    for (int y = 0; y < 16; ++y) {
        const float across = (float(y) + 0.5f - 8.0f) / 8.0f;
        const float core = std::clamp(std::exp(-across * across * 3.0f) * 1.3f, 0.0f, 1.0f);
        for (int x = 0; x < W; ++x) {
            const float along = (float(x) + 0.5f) / float(W);
            const float head = std::exp(-std::pow((along - 0.88f) / 0.1f, 2.0f));
            const float a = std::clamp(core * (std::sqrt(along) * 1.1f + head * 0.8f) - 0.05f, 0.0f, 1.0f);
            const float white = std::clamp(head + along * 0.3f, 0.0f, 1.0f);
            put(x, y, 1.0f, 0.78f + 0.22f * white, 0.45f + 0.55f * white, a);
        }
    }
    // The glitter dot: a white core with a soft halo.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const float dx = (float(x) + 0.5f - 8.0f) / 8.0f, dy = (float(y) + 0.5f - 8.0f) / 8.0f;
            const float d2 = dx * dx + dy * dy;
            const float a = std::clamp(std::exp(-d2 * 4.0f) * 1.2f - 0.02f, 0.0f, 1.0f);
            put(x, 16 + y, 1.0f, 0.95f, 0.85f + 0.15f * std::exp(-d2 * 10.0f), a);
        }
    return px;
}

bool WriteFireworkModel(const DataTree& tree)
{
    const std::string model = FIREWORK_MODEL;
    const std::string texture = model.substr(0, model.rfind('\\') + 1) + FIREWORK_SPARK_TEXTURE_FILE;
    std::error_code ec;
    std::filesystem::create_directories(tree.Path(texture).parent_path(), ec);
    if (!WriteTgaTrueColour(tree.Path(texture).string(), FIREWORK_SPARK_TEXTURE_WIDTH,
                            FIREWORK_SPARK_TEXTURE_HEIGHT, FireworkSparkPixels(), 32)) {
        std::fprintf(stderr, "datagen: cannot write %s\n", tree.Path(texture).string().c_str());
        return false;
    }
    return WriteText(tree.Path(model + ".x"), FireworkModelText());
}
