/*
 * Builds two ships from hull bands, boxes and beams and writes them as model files, each with a
 * second model holding just its glowing windows and lamps. The painted model and the lights model
 * of a ship come from separate functions that place windows and lamps with the same figures, so a
 * change in one needs the same change in the other. The container stacks are models of their own,
 * set on the hull's hatch covers. WriteShipModels runs it all: glow textures first, then hulls,
 * lights and stacks, stopping at the first failure.
 */
#include "datagen/gen_ships.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "datagen/gen_models.h"
#include "datagen/model_builder.h"
#include "datagen/tga_writer.h"
#include "sim/ship_voyages.h"

namespace {

// Glow textures of the lights models, in each ship folder.
constexpr const char* kWindowGlow = "glow_w.tga";
constexpr const char* kRedGlow = "glow_r.tga";
constexpr const char* kGreenGlow = "glow_g.tga";
constexpr const char* kWhiteGlow = "glow_h.tga";
struct GlowTexture {
    const char* file;
    uint32_t colour;
};
// NavigationLights repeats the red, green and white values for the painted lamps; change them
// together.
constexpr GlowTexture kGlows[] = {
    {kWindowGlow, 0xFFFFDD8Cu},
    {kRedGlow, 0xFFFF3020u},
    {kGreenGlow, 0xFF40FF60u},
    {kWhiteGlow, 0xFFFFFBE8u},
};
// The lights models name their glow textures without a folder, so each ship's folder gets its own
// set. The container stacks use plain colours and need none.
constexpr const char* kShipFolders[] = {"Model\\ship", "Model\\ship2"};

// Colours.
constexpr uint32_t kAntifouling = 0xFFA8322Au;
constexpr uint32_t kNavyHull = 0xFF1F3A5Cu;
constexpr uint32_t kWhite = 0xFFF2F2EEu;
constexpr uint32_t kDeckGreen = 0xFF5E7A5Au;
constexpr uint32_t kDeckWood = 0xFFB08A5Au;
constexpr uint32_t kPaleDeck = 0xFFD8DAD4u;
constexpr uint32_t kGlass = 0xFF22384Cu;
constexpr uint32_t kFunnelRed = 0xFFC8322Au;
constexpr uint32_t kFunnelYellow = 0xFFE8B830u;
constexpr uint32_t kBlack = 0xFF222428u;
constexpr uint32_t kGrey = 0xFF8A9096u;
constexpr uint32_t kStripeBlue = 0xFF2D68B0u;
constexpr uint32_t kLifeboat = 0xFFF07020u;
constexpr uint32_t kContainerColours[] = {0xFFC0392Bu, 0xFF2E86C1u, 0xFF27AE60u, 0xFFE67E22u,
                                          0xFF8E44ADu, 0xFFD4AC0Du, 0xFF5D6D7Eu, 0xFF16A085u};

// The hull's outline at deck height, bow at -z: a pointed bow, straight
// sides and a rounded stern; convex, counter-clockwise seen from above.
std::vector<V2> HullOutline(float halfLength, float halfBeam, float bowLength)
{
    // For the container ship l = 26, b = 4.8 and bowLength = 9 give s = 17: the tip lies at z =
    // -26, the full beam runs from -10.2 to 20.8, and the stern edge at 26 is 4.8 wide.
    const float l = halfLength, b = halfBeam, s = l - bowLength;
    return {{0.0f, -l},          {b * 0.55f, -l + bowLength * 0.3f}, {b * 0.9f, -s * 0.95f}, {b, -s * 0.6f},
            {b, l * 0.8f},       {b * 0.85f, l * 0.95f},             {b * 0.5f, l},          {-b * 0.5f, l},
            {-b * 0.85f, l * 0.95f}, {-b, l * 0.8f},                 {-b, -s * 0.6f},        {-b * 0.9f, -s * 0.95f},
            {-b * 0.55f, -l + bowLength * 0.3f}};
}

// The hull from the water line (slightly narrower) to the deck: a red band
// at the water line, the hull colour above, a sheer stripe when `stripe`
// is not 0, and the deck.
void Hull(ModelBuilder& m, const std::vector<V2>& outline, float deckY, uint32_t hullColour, uint32_t stripe,
          uint32_t deck)
{
    const V3 inside{0.0f, deckY * 0.5f, 0.0f};
    // Without a stripe the last two heights are equal and the third band is skipped below. The
    // excursion ship, with its deck at 3.6, gets red to 0.9, white to 2.8 and blue to 3.6.
    const float bands[4] = {0.0f, 0.9f, stripe ? deckY - 0.8f : deckY, deckY};
    const uint32_t colours[3] = {kAntifouling, hullColour, stripe ? stripe : hullColour};
    const size_t n = outline.size();
    // The outline's y is the model's z. At the water line the hull keeps 86% of its width and 97%
    // of its length, at deckY all of both; deckY must not be 0.
    auto at = [&](size_t i, float y) {
        // The sides lean in toward the water line.
        const float t = 0.86f + 0.14f * (y / deckY);
        return V3{outline[i].x * t, y, outline[i].y * (0.97f + 0.03f * (y / deckY))};
    };
    for (int band = 0; band < 3; ++band) {
        if (bands[band + 1] <= bands[band])
            continue;
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            m.Face({at(i, bands[band]), at(j, bands[band]), at(j, bands[band + 1]), at(i, bands[band + 1])},
                   colours[band], inside);
        }
    }
    // The deck takes its corners from the same function as the sides, so the edges meet without a
    // gap. The hull gets no bottom face.
    std::vector<V3> top;
    for (size_t i = 0; i < n; ++i)
        top.push_back(at(i, deckY));
    m.Face(top, deck, V3{0.0f, -1.0f, 0.0f});
}

// A row of window panes on both sides of a deckhouse (x = +-halfWidth),
// between heights y0 and y1, along z0..z1; dark glass on the hull model,
// the glow texture on the lights model.
void WindowRow(ModelBuilder& m, float halfWidth, float y0, float y1, float z0, float z1, int count, bool lit)
{
    // Each pane fills the middle 64% of its step. Four panes from 15.9 to 21.1 make a step of 1.3,
    // with the first pane from 16.13 to 16.97.
    const float step = (z1 - z0) / float(count);
    for (int k = 0; k < count; ++k) {
        const float a = z0 + step * (float(k) + 0.18f), b = z0 + step * (float(k) + 0.82f);
        for (float side : {-1.0f, 1.0f}) {
            const float x = side * halfWidth;
            m.Panel({x, y0, a}, {x, y0, b}, {x, y1, b}, {x, y1, a}, {0.0f, (y0 + y1) * 0.5f, (a + b) * 0.5f},
                    lit ? 0.06f : 0.03f, lit ? kWindowGlow : nullptr, kGlass);
        }
    }
}

// Front windows of a bridge facing -z at z, across +-halfWidth.
void BridgeFront(ModelBuilder& m, float halfWidth, float y0, float y1, float z, bool lit)
{
    m.Panel({-halfWidth, y0, z}, {halfWidth, y0, z}, {halfWidth, y1, z}, {-halfWidth, y1, z}, {0.0f, y0, z + 1.0f},
            lit ? 0.06f : 0.03f, lit ? kWindowGlow : nullptr, kGlass);
}

// Navigation lights: red to port (-x), green to starboard, white on the mast.
void NavigationLights(ModelBuilder& m, float halfWidth, float y, float z, V3 mastTop)
{
    m.Box({-halfWidth - 0.5f, y, z - 0.5f}, {-halfWidth, y + 0.6f, z + 0.5f}, 0xFFFF3020u);
    m.Box({halfWidth, y, z - 0.5f}, {halfWidth + 0.5f, y + 0.6f, z + 0.5f}, 0xFF40FF60u);
    m.Box({mastTop.x - 0.35f, mastTop.y, mastTop.z - 0.35f}, {mastTop.x + 0.35f, mastTop.y + 0.7f, mastTop.z + 0.35f},
          0xFFFFFBE8u);
}

// Lights as glowing boxes: the same boxes with their glow texture.
void GlowBox(ModelBuilder& m, V3 lo, V3 hi, const char* texture)
{
    const V3 in = (lo + hi) * 0.5f;
    const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    // Four sides and the top; the underside is left out. The box's centre goes along with each
    // face as the point on its inner side.
    const std::vector<std::vector<V3>> faces = {
        {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}, {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},
        {{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}}, {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}},
        {{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}};
    for (const auto& f : faces)
        m.Face(f, 0xFFFFFFFFu, in, texture, true);
}

void GlowNavigationLights(ModelBuilder& m, float halfWidth, float y, float z, V3 mastTop)
{
    GlowBox(m, {-halfWidth - 0.6f, y, z - 0.6f}, {-halfWidth, y + 0.7f, z + 0.6f}, kRedGlow);
    GlowBox(m, {halfWidth, y, z - 0.6f}, {halfWidth + 0.6f, y + 0.7f, z + 0.6f}, kGreenGlow);
    GlowBox(m, {mastTop.x - 0.45f, mastTop.y, mastTop.z - 0.45f}, {mastTop.x + 0.45f, mastTop.y + 0.9f, mastTop.z + 0.45f},
            kWhiteGlow);
}

// ---- Container ship ----

constexpr float kCargoHalfLength = 26.0f;
constexpr float kCargoHalfBeam = 4.8f;
constexpr float kCargoDeck = 3.0f;
// The deckhouse at the stern.
constexpr float kHouseZ0 = 15.5f, kHouseZ1 = 21.5f, kHouseHalf = 3.9f, kHouseTop = 10.0f;
// Container bays fore of the deckhouse, the first nearest the bow.
constexpr int kBays = 4;
// Bays start every 8.5 units, at -18.5, -10, -1.5 and 7. The last ends at 14.6, one gap short of
// the deckhouse at 15.5, so more or longer bays would run into it.
constexpr float kBayZ0 = -18.5f, kBayLength = 7.6f, kBayGap = 0.9f;

std::string ContainerShipHull()
{
    ModelBuilder m;
    Hull(m, HullOutline(kCargoHalfLength, kCargoHalfBeam, 9.0f), kCargoDeck, kNavyHull, 0, kDeckGreen);
    // Hatch covers of the empty bays and the forecastle.
    for (int k = 0; k < kBays; ++k) {
        const float z0 = kBayZ0 + float(k) * (kBayLength + kBayGap);
        // ContainerStack sets its boxes on top of these covers, 0.5 above the deck; change both
        // together.
        m.Box({-kCargoHalfBeam + 0.8f, kCargoDeck, z0}, {kCargoHalfBeam - 0.8f, kCargoDeck + 0.5f, z0 + kBayLength},
              kGrey);
    }
    m.Box({-2.6f, kCargoDeck, -23.5f}, {2.6f, kCargoDeck + 1.2f, -20.5f}, kNavyHull, kDeckGreen);
    // Deckhouse in tiers, bridge wings, funnel, mast.
    m.Box({-kHouseHalf, kCargoDeck, kHouseZ0}, {kHouseHalf, kHouseTop - 2.4f, kHouseZ1}, kWhite);
    // The wings reach 3.9 + 0.9 = 4.8, the hull's half beam at the deck.
    m.Box({-kHouseHalf - 0.9f, kHouseTop - 2.4f, kHouseZ0}, {kHouseHalf + 0.9f, kHouseTop, kHouseZ0 + 3.0f}, kWhite);
    m.Box({-kHouseHalf + 0.4f, kHouseTop - 2.4f, kHouseZ0 + 3.0f}, {kHouseHalf - 0.4f, kHouseTop, kHouseZ1}, kWhite);
    WindowRow(m, kHouseHalf, kCargoDeck + 1.6f, kCargoDeck + 2.4f, kHouseZ0 + 0.4f, kHouseZ1 - 0.4f, 4, false);
    WindowRow(m, kHouseHalf, kCargoDeck + 3.4f, kCargoDeck + 4.2f, kHouseZ0 + 0.4f, kHouseZ1 - 0.4f, 4, false);
    BridgeFront(m, kHouseHalf + 0.6f, kHouseTop - 1.6f, kHouseTop - 0.6f, kHouseZ0, false);
    m.Box({-1.3f, kHouseTop, kHouseZ1 - 3.0f}, {1.3f, kHouseTop + 3.2f, kHouseZ1 - 0.4f}, kFunnelRed);
    // The black cap is 0.02 wider on each side and 0.1 taller than the funnel, so its faces do not
    // flicker against red ones in the same plane.
    m.Box({-1.32f, kHouseTop + 2.6f, kHouseZ1 - 3.02f}, {1.32f, kHouseTop + 3.3f, kHouseZ1 - 0.38f}, kBlack);
    m.Beam({0.0f, kHouseTop, kHouseZ0 + 1.5f}, {0.0f, kHouseTop + 4.5f, kHouseZ0 + 1.5f}, 0.3f, kGrey);
    // Fore mast. Its lamp is found only in the lights model, which repeats the height and z used
    // here.
    m.Beam({0.0f, kCargoDeck, -21.0f}, {0.0f, kCargoDeck + 6.0f, -21.0f}, 0.35f, kGrey);
    NavigationLights(m, kHouseHalf + 0.9f, kHouseTop - 0.6f, kHouseZ0 + 1.5f, {0.0f, kHouseTop + 4.5f, kHouseZ0 + 1.5f});
    return m.Text("ContainerShip");
}

std::string ContainerShipLights()
{
    ModelBuilder m;
    WindowRow(m, kHouseHalf, kCargoDeck + 1.6f, kCargoDeck + 2.4f, kHouseZ0 + 0.4f, kHouseZ1 - 0.4f, 4, true);
    WindowRow(m, kHouseHalf, kCargoDeck + 3.4f, kCargoDeck + 4.2f, kHouseZ0 + 0.4f, kHouseZ1 - 0.4f, 4, true);
    BridgeFront(m, kHouseHalf + 0.6f, kHouseTop - 1.6f, kHouseTop - 0.6f, kHouseZ0, true);
    GlowNavigationLights(m, kHouseHalf + 0.9f, kHouseTop - 0.6f, kHouseZ0 + 1.5f,
                         {0.0f, kHouseTop + 4.5f, kHouseZ0 + 1.5f});
    GlowBox(m, {-0.4f, kCargoDeck + 6.0f, -21.4f}, {0.4f, kCargoDeck + 6.8f, -20.6f}, kWhiteGlow);
    return m.Text("ContainerShipLights");
}

// `bays` bays full of containers, from the bridge forward: three rows
// across, two tiers, each box a container of its own colour.
std::string ContainerStack(int bays)
{
    ModelBuilder m;
    // The boxes stand on the hatch covers at 3.5. A row is (9.6 - 1.8) / 3 = 2.6 wide, so the rows
    // begin at x = -3.9, -1.3 and 1.3.
    const float base = kCargoDeck + 0.5f, tier = 2.1f, row = (2.0f * kCargoHalfBeam - 1.8f) / 3.0f;
    for (int b = 0; b < bays; ++b) {
        // Bays fill from the deckhouse toward the bow: b = 0 gives k = 3, b = 3 gives k = 0.
        // `bays` must not exceed kBays, or k turns negative and colour indices with it.
        const int k = kBays - 1 - b;
        const float z0 = kBayZ0 + float(k) * (kBayLength + kBayGap);
        for (int t = 0; t < 2; ++t)
            for (int r = 0; r < 3; ++r)
                for (int half = 0; half < 2; ++half) {
                    const float x0 = -kCargoHalfBeam + 0.9f + row * float(r);
                    // Two containers lie end to end, each 3.6 long: from 0.1 to 3.7 and from 3.9
                    // to 7.5 past the start of the bay.
                    const float za = z0 + 0.1f + float(half) * kBayLength * 0.5f;
                    // The colour depends on the place, not on `bays`, so a container looks the
                    // same in every longer stack. Bay 3, tier 1, row 2, half 0 gives 21 + 3 + 10 =
                    // 34, and 34 % 8 = 2 picks the green.
                    const uint32_t colour = kContainerColours[(k * 7 + t * 3 + r * 5 + half) % 8];
                    m.Box({x0 + 0.06f, base + tier * float(t), za},
                          {x0 + row - 0.06f, base + tier * float(t + 1) - 0.08f, za + kBayLength * 0.5f - 0.2f},
                          colour);
                }
    }
    return m.Text("Containers");
}

// ---- Excursion ship ----

constexpr float kTourHalfLength = 32.0f;
constexpr float kTourHalfBeam = 6.6f;
constexpr float kTourDeck = 3.6f;
// Each tier's box starts at the top of the one below, so changing one height also changes the tier
// above it.
constexpr float kDeck1Top = 6.6f, kDeck2Top = 9.4f, kBridgeTop = 12.0f;

std::string ExcursionShipHull()
{
    ModelBuilder m;
    Hull(m, HullOutline(kTourHalfLength, kTourHalfBeam, 12.0f), kTourDeck, kWhite, kStripeBlue, kPaleDeck);
    // Two decks of saloons, the bridge forward, a sun deck aft, the funnel.
    m.Box({-5.6f, kTourDeck, -17.0f}, {5.6f, kDeck1Top, 25.0f}, kWhite, kPaleDeck);
    m.Box({-4.8f, kDeck1Top, -13.0f}, {4.8f, kDeck2Top, 19.0f}, kWhite, kDeckWood);
    m.Box({-3.8f, kDeck2Top, -13.0f}, {3.8f, kBridgeTop, -7.0f}, kWhite, kStripeBlue);
    // Twelve panes over 40 units and nine over 30 both make a step of 3.33, which keeps the panes
    // of the two decks equally wide.
    WindowRow(m, 5.6f, kTourDeck + 0.9f, kDeck1Top - 0.8f, -16.0f, 24.0f, 12, false);
    WindowRow(m, 4.8f, kDeck1Top + 0.8f, kDeck2Top - 0.7f, -12.0f, 18.0f, 9, false);
    BridgeFront(m, 3.6f, kDeck2Top + 0.9f, kBridgeTop - 0.6f, -13.0f, false);
    m.Box({-1.6f, kDeck2Top, 9.0f}, {1.6f, kDeck2Top + 4.2f, 13.0f}, kFunnelYellow);
    m.Box({-1.62f, kDeck2Top + 3.4f, 8.98f}, {1.62f, kDeck2Top + 4.3f, 13.02f}, kBlack);
    // Lifeboats along the upper deck, rails around the sun deck.
    for (float z : {-4.0f, 4.0f, 12.0f})
        for (float side : {-1.0f, 1.0f})
            m.Box({side * 4.9f - 0.7f, kDeck1Top + 0.6f, z - 1.8f}, {side * 4.9f + 0.7f, kDeck1Top + 1.6f, z + 1.8f},
                  kLifeboat);
    m.Beam({-4.8f, kDeck2Top + 0.8f, 14.0f}, {4.8f, kDeck2Top + 0.8f, 14.0f}, 0.15f, kWhite);
    m.Beam({-4.8f, kDeck2Top + 0.8f, 14.0f}, {-4.8f, kDeck2Top + 0.8f, 19.0f}, 0.15f, kWhite);
    m.Beam({4.8f, kDeck2Top + 0.8f, 14.0f}, {4.8f, kDeck2Top + 0.8f, 19.0f}, 0.15f, kWhite);
    m.Beam({0.0f, kBridgeTop, -10.0f}, {0.0f, kBridgeTop + 4.0f, -10.0f}, 0.3f, kGrey);
    // ExcursionShipLights puts a lamp on this mast's tip and starts its string of lights there,
    // with the same figures.
    m.Beam({0.0f, kTourDeck, -27.0f}, {0.0f, kTourDeck + 5.0f, -27.0f}, 0.3f, kGrey);
    NavigationLights(m, 3.8f, kBridgeTop - 1.0f, -10.0f, {0.0f, kBridgeTop + 4.0f, -10.0f});
    return m.Text("ExcursionShip");
}

std::string ExcursionShipLights()
{
    ModelBuilder m;
    WindowRow(m, 5.6f, kTourDeck + 0.9f, kDeck1Top - 0.8f, -16.0f, 24.0f, 12, true);
    WindowRow(m, 4.8f, kDeck1Top + 0.8f, kDeck2Top - 0.7f, -12.0f, 18.0f, 9, true);
    BridgeFront(m, 3.6f, kDeck2Top + 0.9f, kBridgeTop - 0.6f, -13.0f, true);
    GlowNavigationLights(m, 3.8f, kBridgeTop - 1.0f, -10.0f, {0.0f, kBridgeTop + 4.0f, -10.0f});
    GlowBox(m, {-0.45f, kTourDeck + 5.0f, -27.45f}, {0.45f, kTourDeck + 5.9f, -26.55f}, kWhiteGlow);
    // A string of deck lights from the fore mast over the bridge to the funnel.
    for (int k = 0; k <= 8; ++k) {
        // Nine lights with both ends included: k = 0 is the fore mast's tip at height 8.6, k = 8
        // the middle of the funnel's top at 13.6.
        const float t = float(k) / 8.0f;
        const V3 p = Lerp(V3{0.0f, kTourDeck + 5.0f, -27.0f}, V3{0.0f, kDeck2Top + 4.2f, 11.0f}, t);
        GlowBox(m, {p.x - 0.25f, p.y - 0.25f, p.z - 0.25f}, {p.x + 0.25f, p.y + 0.25f, p.z + 0.25f}, kWindowGlow);
    }
    return m.Text("ExcursionShipLights");
}

bool WriteGlowTextures(const DataTree& tree, const char* folder)
{
    for (const GlowTexture& glow : kGlows) {
        const std::filesystem::path path = tree.Path(std::string(folder) + "\\" + glow.file);
        std::error_code ec;
        // The error is not looked at here: if the folder could not be made, the write below fails
        // and reports it.
        std::filesystem::create_directories(path.parent_path(), ec);
        if (!WriteTgaTrueColour(path.string(), 8, 8, std::vector<uint32_t>(64, glow.colour), 32))
            return false;
    }
    return true;
}

}  // namespace

// Returns false at the first file that cannot be written; the files already written stay.
bool WriteShipModels(const DataTree& tree)
{
    for (const char* folder : kShipFolders)
        if (!WriteGlowTextures(tree, folder))
            return false;
    const ShipModelSet& cargo = g_ContainerShipModels;
    const ShipModelSet& tour = g_ExcursionShipModels;
    bool ok = WriteModelPair(tree, cargo.models[0], ContainerShipHull()) &&
              WriteModelPair(tree, cargo.models[1], ContainerShipLights()) &&
              WriteModelPair(tree, tour.models[0], ExcursionShipHull()) &&
              WriteModelPair(tree, tour.models[1], ExcursionShipLights());
    // Stack n goes to models[1 + n], after the hull and the lights, so one container on board is
    // models[2]. SHIP_MAX_CONTAINERS must not exceed kBays.
    for (int stack = 1; ok && stack <= SHIP_MAX_CONTAINERS; ++stack)
        ok = WriteModelPair(tree, cargo.models[1 + stack], ContainerStack(stack));
    return ok;
}
