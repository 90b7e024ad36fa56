#include "datagen/gen_train_models.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "datagen/gen_models.h"
#include "datagen/model_builder.h"
#include "datagen/tga_writer.h"
#include "datagen/train_types.h"
#include "sim/train_model_table.h"

namespace {

// The lamp textures of every type folder.
constexpr const char* kWindowTexture = "glow_w.tga";
constexpr const char* kLensTexture = "glow_l.tga";
constexpr const char* kHeadTexture = "glow_h.tga";
constexpr const char* kTailTexture = "glow_t.tga";
struct LampTexture {
    const char* file;
    uint32_t colour;
};
constexpr LampTexture kLampTextures[] = {
    {kWindowTexture, 0xFFFFE3A0u},
    {kLensTexture, 0xFF9A9890u},
    {kHeadTexture, 0xFFFFFBE8u},
    {kTailTexture, 0xFFFF3A22u},
};

constexpr uint32_t kUnderframe = 0xFF2E3034u;
constexpr uint32_t kBogie = 0xFF24262Au;
constexpr uint32_t kPantograph = 0xFF4C5056u;

// Width and height of every model against its length: a car of true
// proportions reads as a thin stick from the map's height, so the cross
// section is drawn larger.
constexpr float kCrossScale = 1.22f;

// ---- Car bodies ----

// A cross-section of a car body (x across, y up) with a colour per edge
// (edge i runs from point i to point i + 1).
struct Section {
    std::vector<V2> pts;
    std::vector<uint32_t> colours;
};

struct Paint {
    uint32_t body, stripe, roof;
};

struct BodyShape {
    float halfWidth = 1.7f;
    float floor = 1.15f;
    float stripe0 = 1.75f, stripe1 = 2.15f;
    float eave = 4.2f;
    float peak = 4.7f;
    float inset = 0.6f;
};

Section BodySection(const BodyShape& b, const Paint& p)
{
    const float w = b.halfWidth;
    Section s;
    s.pts = {{-w, b.floor},    {w, b.floor},      {w, b.stripe0},     {w, b.stripe1}, {w, b.eave},
             {w - b.inset, b.peak}, {-w + b.inset, b.peak}, {-w, b.eave}, {-w, b.stripe1}, {-w, b.stripe0}};
    // The chamfers are in the body colour, so that the car shows its colour
    // from above as well.
    s.colours = {kUnderframe, p.body, p.stripe, p.body, p.body, p.roof, p.body, p.body, p.stripe, p.body};
    return s;
}

// The section squeezed toward the car's centre line and its floor: width
// by `sx`, height above the floor by `sy`.
Section Squeezed(const Section& s, float sx, float sy, float floor)
{
    Section r = s;
    for (V2& p : r.pts)
        p = {p.x * sx, floor + (p.y - floor) * sy};
    return r;
}

V3 At(const Section& s, size_t i, float z) { return {s.pts[i].x, s.pts[i].y, z}; }

struct Loft {
    Section a, b;
    float za, zb;
    V3 Point(size_t edge, float s, float t) const
    {
        const size_t j = (edge + 1) % a.pts.size();
        return Lerp(Lerp(At(a, edge, za), At(a, j, za), s), Lerp(At(b, edge, zb), At(b, j, zb), s), t);
    }
    V3 Inside() const
    {
        V3 c{0, 0, 0};
        for (size_t i = 0; i < a.pts.size(); ++i)
            c = c + (At(a, i, za) + At(b, i, zb)) * (0.5f / static_cast<float>(a.pts.size()));
        return c;
    }
};

// The solid between two sections; a cap is drawn at each end whose colour
// is not 0.
void AddLoft(ModelBuilder& m, const Loft& l, uint32_t capA, uint32_t capB)
{
    const V3 in = l.Inside();
    const size_t n = l.a.pts.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        m.Face({At(l.a, i, l.za), At(l.a, j, l.za), At(l.b, j, l.zb), At(l.b, i, l.zb)}, l.a.colours[i], in);
    }
    std::vector<V3> ca, cb;
    for (size_t i = 0; i < n; ++i) {
        ca.push_back(At(l.a, i, l.za));
        cb.push_back(At(l.b, i, l.zb));
    }
    if (capA)
        m.Face(ca, capA, in);
    if (capB)
        m.Face(cb, capB, in);
}

// A panel on edge face `edge` of a loft, over the part s0..s1 across the
// edge and t0..t1 from section a to section b.
void LoftPanel(ModelBuilder& m, const Loft& l, size_t edge, float s0, float s1, float t0, float t1, const char* tex,
               uint32_t colour)
{
    m.Panel(l.Point(edge, s0, t0), l.Point(edge, s1, t0), l.Point(edge, s1, t1), l.Point(edge, s0, t1), l.Inside(),
            0.04f, tex, colour);
}

// Windows on both sides between z ranges, from y0 to y1.
void SideWindows(ModelBuilder& lit, float halfWidth, float y0, float y1, const std::vector<std::pair<float, float>>& zs)
{
    for (float side : {-1.0f, 1.0f})
        for (auto [z0, z1] : zs) {
            const float x = side * halfWidth;
            lit.Panel({x, y0, z0}, {x, y1, z0}, {x, y1, z1}, {x, y0, z1}, {0, (y0 + y1) * 0.5f, (z0 + z1) * 0.5f},
                      0.04f, kWindowTexture, 0xFFFFFFFFu);
        }
}

// `count` windows evenly over z0..z1 with gaps of `gap`.
std::vector<std::pair<float, float>> EvenWindows(float z0, float z1, int count, float gap)
{
    std::vector<std::pair<float, float>> r;
    const float step = (z1 - z0) / static_cast<float>(count);
    for (int i = 0; i < count; ++i)
        r.push_back({z0 + step * static_cast<float>(i) + gap * 0.5f, z0 + step * static_cast<float>(i + 1) - gap * 0.5f});
    return r;
}

void Bogies(ModelBuilder& m, float zFront, float zRear)
{
    for (float zc : {zFront, zRear})
        m.Box({-1.3f, 0.15f, zc - 1.5f}, {1.3f, 1.15f, zc + 1.5f}, kBogie);
    m.Box({-1.4f, 0.6f, zFront + 1.7f}, {1.4f, 1.15f, zRear - 1.7f}, kUnderframe);
}

void Pantograph(ModelBuilder& m, float roof, float zc)
{
    m.Box({-0.7f, roof, zc - 0.6f}, {0.7f, roof + 0.15f, zc + 0.6f}, kPantograph);
    const V3 foot{0, roof + 0.15f, zc - 0.6f}, knee{0, roof + 0.75f, zc + 0.35f}, top{0, roof + 1.25f, zc};
    m.Beam(foot, knee, 0.12f, kPantograph);
    m.Beam(knee, top, 0.12f, kPantograph);
    m.Box({-1.0f, roof + 1.2f, zc - 0.12f}, {1.0f, roof + 1.34f, zc + 0.12f}, kPantograph);
}

// Gangway bellows at an end of a passenger car.
void Gangway(ModelBuilder& m, const BodyShape& b, float zEnd, float dir)
{
    const float z0 = zEnd, z1 = zEnd + dir * 0.35f;
    m.Box({-0.6f, b.floor + 0.2f, std::min(z0, z1)}, {0.6f, b.eave - 0.3f, std::max(z0, z1)}, kUnderframe);
}

// Where the lamps of a cab front sit: the front plane's z, the lamps'
// height and their distance from the centre line.
struct Lamps {
    float z;
    float y;
    float headX;
    float tailX;
    float size;
};

// The glazing and lamp lenses of a front, and the glow of its lamps. The
// lenses are shared by both ends of a train and stay dim; the glow shows
// which lamps are lit.
void FrontLamps(ModelBuilder& lit, ModelBuilder* headGlow, ModelBuilder* tailGlow, const Lamps& l)
{
    const V3 behind{0, l.y, l.z + 1.0f};
    auto quad = [&](ModelBuilder& m, float x, float s, float lift, const char* tex) {
        m.Panel({x - s, l.y - s * 0.7f, l.z}, {x - s, l.y + s * 0.7f, l.z}, {x + s, l.y + s * 0.7f, l.z},
                {x + s, l.y - s * 0.7f, l.z}, behind, lift, tex, 0xFFFFFFFFu);
    };
    // One lamp on the centre line when headX is 0; no tail lamps when
    // tailX is negative.
    const std::vector<float> sides = l.headX > 0.0f ? std::vector<float>{-1.0f, 1.0f} : std::vector<float>{1.0f};
    for (float side : sides) {
        quad(lit, side * l.headX, l.size * 0.5f, 0.04f, kLensTexture);
        if (headGlow)
            quad(*headGlow, side * l.headX, l.size * 0.85f, 0.12f, kHeadTexture);
    }
    if (l.tailX < 0.0f)
        return;
    for (float side : {-1.0f, 1.0f}) {
        quad(lit, side * l.tailX, l.size * 0.4f, 0.06f, kLensTexture);
        if (tailGlow)
            quad(*tailGlow, side * l.tailX, l.size * 0.75f, 0.14f, kTailTexture);
    }
}

struct CarModels {
    ModelBuilder body, lit, headGlow, tailGlow;
};

// Side windows of a passenger car body by the train's look, between z0 and
// z1.
std::vector<std::pair<float, float>> PassengerWindows(TrainLook look, float z0, float z1)
{
    switch (look) {
    case TrainLook::Commuter:
    case TrainLook::Subway:
    case TrainLook::LightRail: {
        // Doors between groups of windows.
        std::vector<std::pair<float, float>> r;
        const int groups = look == TrainLook::LightRail ? 3 : 4;
        const float step = (z1 - z0) / static_cast<float>(groups);
        for (int g = 0; g < groups; ++g) {
            const float a = z0 + step * static_cast<float>(g) + 0.8f, b = z0 + step * static_cast<float>(g + 1) - 0.8f;
            for (auto w : EvenWindows(a, b, 2, 0.3f))
                r.push_back(w);
        }
        return r;
    }
    case TrainLook::LimitedExpress:
    case TrainLook::HighSpeed:
        return EvenWindows(z0, z1, 8, 0.25f);
    default:
        return EvenWindows(z0, z1, 7, 0.5f);
    }
}

// A passenger car with an optional cab at -z of the given kind.
void PassengerCar(CarModels& c, const AuthoredTrainType& t, TrainCarShape shape)
{
    const Paint paint{t.bodyColour, t.stripeColour, t.roofColour};
    BodyShape b;
    if (shape == TrainCarShape::TramCab) {
        b.floor = 0.7f;
        b.stripe0 = 1.1f;
        b.stripe1 = 1.5f;
        b.eave = 3.9f;
        b.peak = 4.3f;
    }
    if (t.look == TrainLook::HighSpeed) {
        b.halfWidth = 1.75f;
        b.stripe0 = 1.9f;
        b.stripe1 = 2.2f;
        b.eave = 3.9f;
        b.peak = 4.45f;
        b.inset = 0.7f;
    }
    const float h = TRAIN_CAR_HALF_LENGTH;
    const Section full = BodySection(b, paint);
    float noseLength = 0.0f;
    float sx = 1.0f, sy = 1.0f;
    switch (shape) {
    case TrainCarShape::Cab:
    case TrainCarShape::TramCab:
        noseLength = 0.5f, sx = 0.97f, sy = 0.94f;
        break;
    case TrainCarShape::StreamlinedCab:
        noseLength = 3.4f, sx = 0.8f, sy = 0.55f;
        break;
    case TrainCarShape::NoseCab:
        noseLength = 6.5f, sx = 0.22f, sy = 0.28f;
        break;
    default:
        break;
    }
    const bool cab = noseLength > 0.0f;
    const float zBodyFront = -h + noseLength;
    const Loft bodyLoft{full, full, zBodyFront, h};
    AddLoft(c.body, bodyLoft, cab ? 0 : t.bodyColour, t.bodyColour);
    if (cab) {
        const Loft nose{full, Squeezed(full, sx, sy, b.floor), zBodyFront, -h};
        AddLoft(c.body, nose, 0, t.bodyColour);
        // Windscreen: on the front face for a flat cab, on the sloping top
        // of a nose.
        if (shape == TrainCarShape::Cab || shape == TrainCarShape::TramCab) {
            const float y0 = b.eave - (shape == TrainCarShape::TramCab ? 2.1f : 1.25f), y1 = b.eave * sy + b.floor * (1 - sy) - 0.15f;
            const float x = b.halfWidth * sx - 0.3f;
            c.lit.Panel({-x, y0, -h}, {-x, y1, -h}, {x, y1, -h}, {x, y0, -h}, {0, y0, 0}, 0.04f, kWindowTexture,
                        0xFFFFFFFFu);
            FrontLamps(c.lit, &c.headGlow, &c.tailGlow, {-h, b.floor + 0.5f, b.halfWidth * sx - 0.45f, 0.55f, 0.5f});
        } else {
            const bool longNose = shape == TrainCarShape::NoseCab;
            const float t0 = longNose ? 0.06f : 0.3f, t1 = longNose ? 0.32f : 0.8f;
            LoftPanel(c.lit, nose, 5, 0.05f, 0.95f, t0, t1, kWindowTexture, 0xFFFFFFFFu);  // top
            LoftPanel(c.lit, nose, 4, 0.3f, 1.0f, t0, t1, kWindowTexture, 0xFFFFFFFFu);    // chamfers
            LoftPanel(c.lit, nose, 6, 0.0f, 0.7f, t0, t1, kWindowTexture, 0xFFFFFFFFu);
            const float fw = b.halfWidth * sx;
            FrontLamps(c.lit, &c.headGlow, &c.tailGlow,
                       {-h, b.floor + (b.stripe0 - b.floor) * sy, fw * 0.6f, fw * 0.25f, longNose ? 0.3f : 0.45f});
        }
    } else {
        Gangway(c.body, b, -h, -1.0f);
    }
    Gangway(c.body, b, h, 1.0f);
    const float wz0 = cab ? zBodyFront + (shape == TrainCarShape::NoseCab ? 0.5f : 1.0f) : -h + 0.8f;
    const float wy0 = b.stripe1 + 0.3f, wy1 = b.eave - 0.55f;
    SideWindows(c.lit, b.halfWidth, wy0, wy1, PassengerWindows(t.look, wz0, h - 0.8f));
    Bogies(c.body, -h + 3.0f, h - 3.0f);
    if (IsElectricLook(t.look) && (shape == TrainCarShape::Middle || shape == TrainCarShape::TramCab))
        Pantograph(c.body, b.peak, shape == TrainCarShape::TramCab ? 2.0f : -4.5f);
}

// A hauled coach: the passenger car without a cab, in the train's second
// colour with a dark roof.
void Coach(CarModels& c, const AuthoredTrainType& t)
{
    AuthoredTrainType coach = t;
    coach.bodyColour = t.stripeColour;
    coach.stripeColour = ScaleColour(t.stripeColour, 0.75f);
    coach.look = TrainLook::DieselRailcar;  // even windows, no pantograph
    PassengerCar(c, coach, TrainCarShape::Middle);
}

void Locomotive(CarModels& c, const AuthoredTrainType& t)
{
    const Paint paint{t.bodyColour, t.stripeColour, t.roofColour};
    BodyShape b;
    b.halfWidth = 1.6f;
    b.eave = 4.0f;
    b.peak = 4.45f;
    b.stripe0 = 1.55f;
    b.stripe1 = 1.85f;
    const float h = 8.6f;
    const Section full = BodySection(b, paint);
    const Loft body{full, full, -h + 0.6f, h - 0.6f};
    AddLoft(c.body, body, 0, 0);
    for (float dir : {-1.0f, 1.0f}) {
        const Loft end{full, Squeezed(full, 0.96f, 0.93f, b.floor), dir * (h - 0.6f), dir * h};
        AddLoft(c.body, end, 0, t.bodyColour);
        const float y0 = b.eave - 1.2f, y1 = b.eave * 0.93f + b.floor * 0.07f - 0.15f, x = 1.2f;
        const float z = dir * h;
        c.lit.Panel({-x, y0, z}, {-x, y1, z}, {x, y1, z}, {x, y0, z}, {0, y0, 0}, 0.04f, kWindowTexture, 0xFFFFFFFFu);
    }
    FrontLamps(c.lit, &c.headGlow, nullptr, {-h, b.floor + 0.45f, 1.05f, 0.6f, 0.5f});
    SideWindows(c.lit, b.halfWidth, 2.6f, 3.4f, {{-7.6f, -6.6f}, {6.6f, 7.6f}});
    // Louvres along the sides.
    for (float side : {-1.0f, 1.0f})
        for (auto [z0, z1] : EvenWindows(-5.5f, 5.5f, 5, 0.6f))
            c.body.Panel({side * b.halfWidth, 2.5f, z0}, {side * b.halfWidth, 3.5f, z0},
                         {side * b.halfWidth, 3.5f, z1}, {side * b.halfWidth, 2.5f, z1}, {0, 3, 0}, 0.03f, nullptr,
                         ScaleColour(t.bodyColour, 0.62f));
    Bogies(c.body, -5.2f, 5.2f);
    c.body.Box({-1.3f, 0.15f, -1.4f}, {1.3f, 1.15f, 1.4f}, kBogie);  // centre bogie
    if (IsElectricLook(t.look)) {
        Pantograph(c.body, b.peak, -4.6f);
        Pantograph(c.body, b.peak, 4.6f);
    }
}

// Octagonal section of radius r around (0, cy).
Section Round(float r, float cy, uint32_t colour)
{
    Section s;
    for (int i = 0; i < 8; ++i) {
        const float a = (static_cast<float>(i) + 0.5f) * 3.14159265f / 4.0f;
        s.pts.push_back({r * std::cos(a), cy + r * std::sin(a)});
        s.colours.push_back(colour);
    }
    return s;
}

void SteamLocomotive(CarModels& c, const AuthoredTrainType& t)
{
    const uint32_t black = t.bodyColour, red = 0xFF8A2A22u, metal = 0xFF5A5C60u;
    // Running board and frame.
    c.body.Box({-1.55f, 1.45f, -9.0f}, {1.55f, 1.7f, 8.6f}, ScaleColour(black, 1.4f));
    c.body.Box({-1.0f, 0.5f, -9.0f}, {1.0f, 1.45f, 8.6f}, black);
    // Boiler and smokebox.
    const Loft boiler{Round(1.25f, 3.0f, black), Round(1.25f, 3.0f, black), -6.8f, 3.0f};
    AddLoft(c.body, boiler, 0, 0);
    const Loft smokebox{Round(1.3f, 3.0f, metal), Round(1.3f, 3.0f, metal), -9.0f, -6.8f};
    AddLoft(c.body, smokebox, ScaleColour(metal, 0.8f), metal);
    c.body.Box({-0.35f, 4.1f, -8.3f}, {0.35f, 5.1f, -7.6f}, black);   // chimney
    c.body.Box({-0.45f, 4.1f, -3.2f}, {0.45f, 4.7f, -2.2f}, black);   // dome
    c.body.Box({-0.4f, 4.1f, -0.6f}, {0.4f, 4.55f, 0.4f}, black);     // sand dome
    // Cab.
    c.body.Box({-1.6f, 1.7f, 3.0f}, {1.6f, 4.5f, 8.2f}, black);
    c.body.Box({-1.75f, 4.5f, 2.8f}, {1.75f, 4.8f, 8.6f}, t.roofColour);
    SideWindows(c.lit, 1.6f, 3.2f, 4.1f, {{3.6f, 5.0f}, {5.6f, 7.2f}});
    // Driving wheels with their red rims, leading and trailing wheels.
    for (float z : {-4.2f, -1.6f, 1.0f})
        for (float side : {-1.0f, 1.0f})
            c.body.Box({side * 1.05f - 0.12f, 0.1f, z - 1.15f}, {side * 1.05f + 0.12f, 2.35f, z + 1.15f}, red);
    for (float z : {-7.4f, 6.0f})
        c.body.Box({-1.15f, 0.1f, z - 0.6f}, {1.15f, 1.3f, z + 0.6f}, kBogie);
    // Headlamp on the smokebox.
    FrontLamps(c.lit, &c.headGlow, nullptr, {-9.05f, 4.6f, 0.0f, -1.0f, 0.55f});
    c.body.Box({-0.35f, 4.25f, -8.95f}, {0.35f, 4.95f, -8.5f}, black);
}

void Tender(CarModels& c, const AuthoredTrainType& t)
{
    const uint32_t black = t.bodyColour;
    c.body.Box({-1.55f, 1.2f, -7.5f}, {1.55f, 3.9f, 7.5f}, black, 0xFF141416u);  // coal on top
    c.body.Box({-1.0f, 3.9f, -7.0f}, {1.0f, 4.3f, -2.0f}, 0xFF101012u);          // coal heap
    Bogies(c.body, -4.5f, 4.5f);
}

void TankWagon(CarModels& c, const AuthoredTrainType& t)
{
    const uint32_t tank = t.stripeColour;
    c.body.Box({-1.4f, 0.95f, -9.2f}, {1.4f, 1.3f, 9.2f}, kUnderframe);
    const Loft shell{Round(1.5f, 2.85f, tank), Round(1.5f, 2.85f, tank), -8.4f, 8.4f};
    AddLoft(c.body, shell, tank, tank);
    c.body.Box({-0.5f, 4.2f, -0.6f}, {0.5f, 4.6f, 0.6f}, tank);  // dome
    c.body.Box({-1.6f, 4.3f, -0.2f}, {1.6f, 4.4f, 0.2f}, ScaleColour(tank, 1.6f));  // walkway
    Bogies(c.body, -6.3f, 6.3f);
}

void HopperWagon(CarModels& c, const AuthoredTrainType& t)
{
    const uint32_t hopper = t.stripeColour;
    c.body.Box({-1.6f, 1.3f, -8.8f}, {1.6f, 3.9f, 8.8f}, hopper, 0xFF8E8A80);  // limestone load
    for (float z : {-5.0f, 0.0f, 5.0f})
        c.body.Box({-1.3f, 0.6f, z - 1.6f}, {1.3f, 1.3f, z + 1.6f}, ScaleColour(hopper, 0.75f));  // chutes
    for (float side : {-1.0f, 1.0f})
        for (float z : {-7.5f, -2.5f, 2.5f, 7.5f})
            c.body.Box({side * 1.6f - 0.08f, 1.3f, z - 0.2f}, {side * 1.6f + 0.08f, 3.95f, z + 0.2f},
                       ScaleColour(hopper, 0.55f));
    Bogies(c.body, -6.6f, 6.6f);
}

// Container flat car; with a short cab at -z for the driving car.
constexpr float kDeckTop = 1.6f;
constexpr float kContainerZ0 = -7.0f;
constexpr float kContainerZ1 = 8.6f;

void ContainerCar(CarModels& c, const AuthoredTrainType& t, bool cab)
{
    const float h = TRAIN_CAR_HALF_LENGTH;
    c.body.Box({-1.5f, 1.15f, -h}, {1.5f, kDeckTop, h}, t.bodyColour, ScaleColour(t.bodyColour, 0.8f));
    Bogies(c.body, -h + 3.0f, h - 3.0f);
    if (cab) {
        const Paint paint{t.bodyColour, t.stripeColour, t.roofColour};
        BodyShape b;
        b.eave = 4.2f;
        const Section full = BodySection(b, paint);
        const Loft body{full, full, -h + 0.9f, kContainerZ0 - 0.3f};
        AddLoft(c.body, body, 0, t.bodyColour);
        const Loft nose{full, Squeezed(full, 0.9f, 0.8f, b.floor), -h + 0.9f, -h};
        AddLoft(c.body, nose, 0, t.bodyColour);
        LoftPanel(c.lit, nose, 5, 0.05f, 0.95f, 0.1f, 0.9f, kWindowTexture, 0xFFFFFFFFu);
        SideWindows(c.lit, b.halfWidth, 2.9f, 3.7f, {{-h + 1.0f, -h + 1.9f}});
        FrontLamps(c.lit, &c.headGlow, &c.tailGlow, {-h, 1.65f, 1.0f, 0.5f, 0.5f});
        Pantograph(c.body, b.peak, -h + 1.9f);
    } else {
        // Marker lamps at the corners of the deck.
        for (float side : {-1.0f, 1.0f})
            for (float z : {-h + 0.6f, h - 0.6f})
                c.lit.Panel({side * 1.5f, 1.25f, z - 0.3f}, {side * 1.5f, 1.5f, z - 0.3f},
                            {side * 1.5f, 1.5f, z + 0.3f}, {side * 1.5f, 1.25f, z + 0.3f}, {0, 1.4f, z}, 0.04f,
                            kWindowTexture, 0xFFFFFFFFu);
    }
}

// ---- Containers ----

// Colours of the containers by colour group (the variant of a car); a
// group paints its boxes in turn.
constexpr uint32_t kContainerColours[TRAIN_CONTAINER_VARIANTS][3] = {
    {0xFF9C4A36u, 0xFF9C4A36u, 0xFF9C4A36u},  // red-brown
    {0xFF2F5FA8u, 0xFF2F5FA8u, 0xFF2F5FA8u},  // blue
    {0xFF3E8A4Eu, 0xFF3E8A4Eu, 0xFF3E8A4Eu},  // green
    {0xFFD6DADCu, 0xFFD6DADCu, 0xFFD6DADCu},  // white
    {0xFF9C4A36u, 0xFF3E8A4Eu, 0xFF2F5FA8u},  // mixed, for the container trains
};

// The boxes of each load kind, in deck order: two 20-foot boxes, one
// 40-foot box, three 12-foot boxes.
const std::vector<float> kContainerLengths[TRAIN_CONTAINER_LOADS] = {
    {7.6f, 7.6f},
    {15.2f},
    {5.0f, 5.0f, 5.0f},
};

// Boxes along the deck.
std::string ContainerText(int variant, int load)
{
    ModelBuilder m;
    const std::vector<float>& lengths = kContainerLengths[load];
    const float total = kContainerZ1 - kContainerZ0;
    float used = 0.0f;
    for (float l : lengths)
        used += l;
    const float gap = lengths.size() > 1 ? (total - used) / static_cast<float>(lengths.size() - 1) : 0.0f;
    float z = lengths.size() > 1 ? kContainerZ0 : kContainerZ0 + (total - used) * 0.5f;
    for (size_t i = 0; i < lengths.size(); ++i) {
        const uint32_t colour = kContainerColours[variant][i % 3];
        m.Box({-1.45f, kDeckTop, z}, {1.45f, kDeckTop + 2.55f, z + lengths[i]}, colour, ScaleColour(colour, 1.08f));
        // Ribs: darker bands on the sides.
        for (float side : {-1.0f, 1.0f})
            for (float rz = z + 0.9f; rz < z + lengths[i] - 0.5f; rz += 1.6f)
                m.Panel({side * 1.45f, kDeckTop + 0.15f, rz}, {side * 1.45f, kDeckTop + 2.4f, rz},
                        {side * 1.45f, kDeckTop + 2.4f, rz + 0.25f}, {side * 1.45f, kDeckTop + 0.15f, rz + 0.25f},
                        {0, 2.5f, rz}, 0.03f, nullptr, ScaleColour(colour, 0.7f));
        z += lengths[i] + gap;
    }
    return m.Text("Container", kCrossScale);
}

// ---- Types ----

// What one model row's models look like.
void BuildCar(CarModels& c, const AuthoredTrainType& t, TrainCarShape shape)
{
    switch (shape) {
    case TrainCarShape::Cab:
    case TrainCarShape::StreamlinedCab:
    case TrainCarShape::NoseCab:
    case TrainCarShape::TramCab:
    case TrainCarShape::Middle:
        PassengerCar(c, t, shape);
        break;
    case TrainCarShape::ContainerCab:
        ContainerCar(c, t, true);
        break;
    case TrainCarShape::ContainerMiddle:
        ContainerCar(c, t, false);
        break;
    case TrainCarShape::Locomotive:
        Locomotive(c, t);
        break;
    case TrainCarShape::SteamLocomotive:
        SteamLocomotive(c, t);
        break;
    case TrainCarShape::Tender:
        Tender(c, t);
        break;
    case TrainCarShape::Coach:
        Coach(c, t);
        break;
    case TrainCarShape::TankWagon:
        TankWagon(c, t);
        break;
    case TrainCarShape::HopperWagon:
        HopperWagon(c, t);
        break;
    }
}

// Rows drawn turned round (the mirror row of a car image whose mirror flag
// is set): their lamp glow is the red of tail lamps.
std::set<size_t> TrailingRows(const AuthoredTrainType& t)
{
    std::set<size_t> r;
    for (int n = 0; n < TRAIN_MAX_CARS; ++n)
        for (int m = 0; m < TRAIN_MAX_CARS; ++m)
            if (t.mirror[n][m] == 1 && t.formation[n][m] < t.rows.size())
                r.insert(t.rows[t.formation[n][m]].mirrorRow);
    return r;
}

// Every model of a type folder: name -> X text.
std::map<std::string, std::string> FolderModels(const AuthoredTrainType& t)
{
    std::map<std::string, std::string> models;
    for (size_t k = 0; k < t.rows.size(); ++k) {
        const AuthoredModelRow& row = t.rows[k];
        const TrainRowModels m = BuildTrainRowModels(t, k);
        if (!row.body.empty())
            models.emplace(row.body, m.body);
        if (!row.lit.empty())
            models.emplace(row.lit, m.lit);
        if (!row.extra.empty())
            models.emplace(row.extra, m.glow);
    }
    return models;
}

}  // namespace

TrainRowModels BuildTrainRowModels(const AuthoredTrainType& t, size_t row)
{
    TrainRowModels m;
    if (row >= t.rows.size())
        return m;
    CarModels c;
    BuildCar(c, t, t.rows[row].shape);
    m.body = c.body.Text("Body", kCrossScale);
    m.lit = c.lit.Text("Lights", kCrossScale);
    m.glow = (TrailingRows(t).count(row) ? c.tailGlow : c.headGlow).Text("Glow", kCrossScale);
    return m;
}

bool WriteTrainLampTextures(const DataTree& tree, const std::string& folder)
{
    for (const LampTexture& lamp : kLampTextures) {
        const std::filesystem::path path = tree.Path(folder + "\\" + lamp.file);
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (!WriteTgaTrueColour(path.string(), 8, 8, std::vector<uint32_t>(64, lamp.colour), 32))
            return false;
    }
    return true;
}

bool WriteTrainModels(const DataTree& tree)
{
    std::set<std::string> folders;
    for (const AuthoredTrainType& t : GetAuthoredTrainTypes()) {
        if (!folders.insert(t.folder).second)
            continue;  // a through-running copy shares its models
        for (const auto& [name, text] : FolderModels(t))
            if (!WriteModelPair(tree, "Train\\" + t.folder + "\\" + name, text))
                return false;
        if (!WriteTrainLampTextures(tree, "Train\\" + t.folder))
            return false;
    }
    for (int v = 0; v < TRAIN_CONTAINER_VARIANTS; ++v)
        for (int l = 0; l < TRAIN_CONTAINER_LOADS; ++l)
            if (const char* name = g_TrainContainerNames[v][l])
                if (!WriteModelPair(tree, std::string("Train\\share\\") + name, ContainerText(v, l)))
                    return false;
    return true;
}
