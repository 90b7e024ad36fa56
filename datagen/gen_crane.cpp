#include "datagen/gen_crane.h"

#include "datagen/gen_models.h"
#include "world/crane_targets.h"

namespace {

constexpr float kYellow[4] = {0.96f, 0.74f, 0.08f, 1.0f};
constexpr float kDarkYellow[4] = {0.78f, 0.56f, 0.05f, 1.0f};
constexpr float kConcrete[4] = {0.62f, 0.62f, 0.60f, 1.0f};
constexpr float kCab[4] = {0.92f, 0.94f, 0.96f, 1.0f};
constexpr float kGlass[4] = {0.22f, 0.36f, 0.50f, 1.0f};
constexpr float kWeight[4] = {0.35f, 0.35f, 0.38f, 1.0f};
constexpr float kCable[4] = {0.12f, 0.12f, 0.12f, 1.0f};
constexpr float kHook[4] = {0.85f, 0.20f, 0.12f, 1.0f};

ModelBox Box(float x0, float y0, float z0, float x1, float y1, float z1, const float (&c)[4])
{
    return {x0, y0, z0, x1, y1, z1, {c[0], c[1], c[2], c[3]}};
}

// The tower stands below the slewing point (the origin): a concrete foot, a
// mast of four corner posts braced by rings every unit, and the operator's
// cab beside its top.
std::vector<ModelBox> TowerBoxes()
{
    std::vector<ModelBox> b;
    b.push_back(Box(-1.4f, -12.0f, -1.4f, 1.4f, -11.2f, 1.4f, kConcrete));
    const float p = 0.55f, t = 0.16f;
    for (float sx : {-p, p - t})
        for (float sz : {-p, p - t}) b.push_back(Box(sx, -11.2f, sz, sx + t, 0.0f, sz + t, kYellow));
    for (float y = -10.8f; y < 0.0f; y += 1.0f) {
        b.push_back(Box(-p, y, -p, p, y + 0.12f, -p + t, kDarkYellow));
        b.push_back(Box(-p, y, p - t, p, y + 0.12f, p, kDarkYellow));
        b.push_back(Box(-p, y + 0.5f, -p, -p + t, y + 0.62f, p, kDarkYellow));
        b.push_back(Box(p - t, y + 0.5f, -p, p, y + 0.62f, p, kDarkYellow));
    }
    b.push_back(Box(0.55f, -1.6f, -0.55f, 1.55f, -0.2f, 0.55f, kCab));
    b.push_back(Box(1.5f, -1.2f, -0.45f, 1.6f, -0.5f, 0.45f, kGlass));
    b.push_back(Box(-0.7f, -0.2f, -0.7f, 0.7f, 0.25f, 0.7f, kDarkYellow));
    return b;
}

// The jib runs along -z (raised by a positive elevation), the counter-jib
// with its weights along +z; the hoist rope hangs near the jib's tip.
std::vector<ModelBox> ArmBoxes()
{
    std::vector<ModelBox> b;
    b.push_back(Box(-0.35f, -0.3f, -10.5f, 0.35f, 0.3f, 0.0f, kYellow));
    b.push_back(Box(-0.12f, 0.3f, -9.5f, 0.12f, 0.5f, 0.0f, kDarkYellow));
    b.push_back(Box(-0.3f, -0.25f, 0.0f, 0.3f, 0.25f, 3.6f, kYellow));
    b.push_back(Box(-0.75f, -1.3f, 2.4f, 0.75f, -0.25f, 3.6f, kWeight));
    b.push_back(Box(-0.18f, 0.25f, -0.3f, 0.18f, 2.2f, 0.3f, kDarkYellow));
    b.push_back(Box(-0.05f, -3.8f, -8.05f, 0.05f, -0.3f, -7.95f, kCable));
    b.push_back(Box(-0.25f, -4.4f, -8.25f, 0.25f, -3.8f, -7.75f, kHook));
    return b;
}

}  // namespace

bool WriteCraneModels(const DataTree& tree)
{
    return WriteModelPair(tree, g_CraneModels[0].name, BoxesModelText("CraneTower", TowerBoxes())) &&
           WriteModelPair(tree, g_CraneModels[1].name, BoxesModelText("CraneArm", ArmBoxes()));
}
