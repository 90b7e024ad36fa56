// The cloud layer of the land: timed sprites drifting along straight paths.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/engine.h"
#include "core/game_clock.h"
#include "core/options.h"
#include "graphics/texture_cache.h"
#include "graphics/weather_state.h"
#include "platform/rand.h"
#include "world/land.h"

// Moves a list of clouds along straight paths, fades and removes them, and adds new ones on
// request or at random intervals. StepLandEffects gathers the clock, option, wind and weather
// values into one input structure and hands it to the land. CCloudLayer::Step first advances the
// existing clouds through Update, then serves a request, then considers a random cloud; both kinds
// are built by Add. The list can be written as a count followed by raw records, and LoadSection
// replaces it only when the whole stored section passes its checks.
int32_t g_iCloudRequest = 0;
// While this is nonzero, Step makes no random clouds; requested ones still appear.
int32_t g_bOpeningClouds = 0;


namespace {

const char* const kCloudImages[3] = {
    "Graphics\\land\\cloud01a.tga",
    "Graphics\\land\\cloud01b.tga",
    "Graphics\\land\\cloud01c.tga",
};

}  // namespace

CCloudLayer::~CCloudLayer()
{
    ReleaseImages();
}

void CCloudLayer::LoadImages()
{
    for (int i = 0; i < 3; ++i) {
        // Slots already filled are kept, so a repeated call retries only the images that failed
        // before.
        if (m_pTexture[i])
            continue;
        IDirect3DTexture9* tex = nullptr;
        if (SUCCEEDED(LoadTexture(kCloudImages[i], D3DFMT_A8R8G8B8, &tex, &m_Info[i], nullptr)))
            m_pTexture[i] = tex;
    }
}

void CCloudLayer::ReleaseImages()
{
    for (auto& tex : m_pTexture)
        if (tex) {
            tex->Release();
            // Clearing the pointer makes a second release harmless and lets LoadImages fill the
            // slot again.
            tex = nullptr;
        }
}

void CCloudLayer::Add(int32_t image, int32_t width, int32_t height, int32_t sx, int32_t sy, int32_t ex, int32_t ey,
                      int64_t endHours, int64_t fadeHours, float scale, float rate, float startAngle,
                      float endAngle, uint8_t opacity)
{
    auto rec = std::make_unique<LandEffectRecord>();
    // Clears the record as a whole, any padding included; WriteSection later copies it out byte
    // for byte.
    std::memset(rec.get(), 0, sizeof(LandEffectRecord));
    if (scale < 1.0f)
        scale = 1.0f;
    const float inv = 1.0f / scale;
    rec->image = image;
    rec->width = width;
    rec->height = height;
    // Path ends are stored divided by the scale and cut to whole numbers: 101 at scale 2 becomes
    // 50.
    rec->startX = static_cast<int32_t>(float(sx) * inv);
    rec->startY = static_cast<int32_t>(float(sy) * inv);
    rec->endX = static_cast<int32_t>(float(ex) * inv);
    rec->endY = static_cast<int32_t>(float(ey) * inv);
    rec->scale = scale;
    rec->progress = 0.0f;
    const float dx = float(rec->endX - rec->startX);
    // The length is in the units of progress, not in cells. From (50, 50) to (60, 50) dx is 10, so
    // a = 380, b = 190 and the length is about 425.
    const float a = 38.0f * dx + 25.0f * float(rec->startY - rec->endY);
    const float b = 19.0f * dx + 25.0f * float(rec->endY - rec->startY);
    rec->pathLength = std::sqrt(a * a + b * b);
    // The path was shortened by the scale too, so dividing the rate keeps the travel time about
    // the same at any scale.
    rec->rate = rate / scale;
    rec->startAngle = startAngle;
    rec->endAngle = endAngle;
    rec->startTime = 0;
    // This is still a duration; Update turns it into a point in game time on the cloud's first
    // step. -1 means no time limit.
    rec->endTime = endHours == -1 ? -1 : endHours * GAME_MS_PER_HOUR;
    rec->accumulated = 0;
    rec->fadeDuration = fadeHours == -1 ? -1 : fadeHours * GAME_MS_PER_HOUR;
    rec->fadeAlpha = 255;
    rec->opacity = opacity;
    m_Effects.push_back(std::move(rec));
}

void CCloudLayer::AddRequested(int32_t request, int32_t viewCentreX, int32_t viewCentreY)
{
    // The fixed paths below are offsets from this point, so requested clouds follow the view: a
    // centre x of 8530 gives (8530 - 8150) / 38 = 10.
    const int32_t bx = (viewCentreX - 8150) / 38;
    const int32_t by = (viewCentreY - 6048) / 38;
    struct Fixed {
        int32_t bit, image, size, sx, sy, ex, ey;
        float rate, a0, a1;
    };
    static const Fixed kFixed[4] = {
        {1, 1, 50, 105, 110, 105, 0, 14.0f, 0.1f, -0.3f},
        {2, 2, 55, 125, 100, 125, 0, 10.0f, -0.1f, 0.2f},
        {4, 1, 60, 110, 130, 110, 0, 27.0f, -0.1f, -0.4f},
        {8, 0, 55, 97, 260, 97, 0, 80.0f, -1.7f, -1.9f},
    };
    // Each bit of the request picks one row, so a request of 5 adds the first and the third cloud.
    for (const Fixed& f : kFixed)
        if (request & f.bit)
            Add(f.image, f.size, f.size, bx + f.sx, by + f.sy, bx + f.ex, by + f.ey, 48, 8, 1.4f, f.rate, f.a0, f.a1,
                255);
}

void CCloudLayer::Update(const CloudStepInputs& in)
{
    // Records that end are let go of in the pass and taken out of the list
    // after it; the list itself is not reallocated every frame.
    bool anyRemoved = false;
    for (std::unique_ptr<LandEffectRecord>& slot : m_Effects) {
        LandEffectRecord& r = *slot;
        // A start time of 0 marks a cloud that has not been stepped yet. If game time is itself 0
        // the mark stays, and adding 0 to the end time changes nothing.
        if (r.startTime == 0) {
            r.startTime = in.gameTime;
            if (r.endTime != -1)
                r.endTime += in.gameTime;
        }
        r.accumulated += in.step;
        // Movement runs in whole units of 1000 and the rest is carried over: 400 held plus a step
        // of 1700 gives 2 rounds and leaves 100.
        const int64_t n = r.accumulated / 1000;
        if (n == 0)
            continue;
        bool removed = false;
        for (int64_t k = 0; k < n && !removed; ++k) {
            if (r.endTime != -1) {
                if (r.endTime <= in.gameTime) {
                    removed = true;
                    break;
                }
                const int64_t remaining = r.endTime - in.gameTime;
                // Testing for a positive duration skips the fade for -1 and avoids dividing by 0.
                // With a fade of 8 hours and 2 remaining, the alpha is 255 - 6 * 255 / 8 = 64.
                if (r.fadeDuration > 0 && remaining <= r.fadeDuration)
                    r.fadeAlpha = uint8_t(255 - (r.fadeDuration - remaining) * 255 / r.fadeDuration);
                if (r.fadeAlpha == 0) {
                    removed = true;
                    break;
                }
            }
            // A cloud with rate 0 stands still and can end only by time. With halfSpeed 1 and rate
            // 18 each round adds 2 * 18 / 180 = 0.2.
            if (r.rate != 0.0f) {
                r.progress += float(in.halfSpeed + 1) * r.rate / 180.0f;
                if (r.progress > r.pathLength)
                    removed = true;
            }
        }
        // This must come before the reset below, which destroys the record that r refers to.
        r.accumulated %= 1000;
        if (removed) {
            slot.reset();
            anyRemoved = true;
        }
    }
    if (anyRemoved)
        m_Effects.erase(std::remove(m_Effects.begin(), m_Effects.end(), nullptr), m_Effects.end());
}

void CCloudLayer::Step(const CloudStepInputs& in, int32_t& request)
{
    // The phase is drawn once per run and shared by all layers; it turns the wind direction by 0
    // to about 0.16 radians.
    static bool s_bPhaseSet = false;
    static float s_fPhase = 0.0f;
    if (!s_bPhaseSet) {
        s_bPhaseSet = true;
        s_fPhase = float(Rand() % 314) * 0.0005f;
    }
    Update(in);
    // Four clouds hold back random ones only; a request is served however many there are.
    if (m_Effects.size() >= 4 && request == 0)
        return;
    // Without a previous spawn the waiting time starts now, so the first random cloud does not
    // appear at once.
    if (m_nLastSpawn == 0 && in.gameTime > 0)
        m_nLastSpawn = in.gameTime;
    if (request != 0) {
        // Asking for all four fixed clouds replaces the current list; other requests add to it.
        if (request == 15)
            Clear();
        AddRequested(request, in.viewCentreX, in.viewCentreY);
        m_nLastSpawn = in.gameTime;
        // The caller's variable is cleared so that the request is served once.
        request = 0;
    }
    // 82800000 ms is 23 hours of game time since the last spawn, requested clouds included.
    if (in.openingClouds == 0 && in.weatherForecast != 0 && in.gameTime - m_nLastSpawn > 82800000) {
        const int32_t image = Rand() % 3;
        const int32_t base = Rand() % 30 + 40;
        const int32_t width = base + Rand() % 5;
        const int32_t height = base + Rand() % 5;
        const float theta = in.windAngle + s_fPhase;
        const int32_t sx = 90 + Rand() % 70;
        const int32_t sy = 225;
        // The end lies 200 cells from the start along the angle: at angle 0 a start of (100, 225)
        // leads to (300, 225).
        const int32_t ex = sx + static_cast<int32_t>(200.0f * std::cos(theta));
        const int32_t ey = 225 + static_cast<int32_t>(200.0f * std::sin(theta));
        // Gives scales from 2.0 to 4.9; Add then divides path and rate by them.
        const float scale = float(Rand() % 30 + 20) * 0.1f;
        const float rate = float(Rand() % 600) * 0.01f + 6.0f;
        const float a = (float(Rand() % 628) * 0.01f - 3.14f) * 0.125f;
        const float b = float(Rand() % 10) * 0.01f + a;
        Add(image, width, height, sx, sy, ex, ey, 48, 2, scale, rate, a, b, 238);
        m_nLastSpawn = in.gameTime;
    }
}

void StepLandEffects(CLand* land, int64_t step, int32_t viewCentreX, int32_t viewCentreY)
{
    if (!land)
        return;
    CloudStepInputs in;
    in.gameTime = g_nGameTimeMs;
    in.step = step;
    in.halfSpeed = g_OptionBlock[19].value;
    in.weatherForecast = g_WeatherForecast;
    in.viewCentreX = viewCentreX;
    in.viewCentreY = viewCentreY;
    in.windAngle = g_fWindAngle;
    in.openingClouds = g_bOpeningClouds;
    land->StepLandEffects(in);
}

void CCloudLayer::WriteSection(std::vector<uint8_t>& out) const
{
    out.clear();
    out.reserve(SectionSize());
    const int32_t count = static_cast<int32_t>(m_Effects.size());
    // The count goes out lowest byte first, so 3 is written as 3, 0, 0, 0, matching how
    // LoadSection puts it together.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(uint32_t(count) >> (8 * i)));
    for (const auto& r : m_Effects) {
        const auto* p = reinterpret_cast<const uint8_t*>(r.get());
        out.insert(out.end(), p, p + sizeof(LandEffectRecord));
    }
}

namespace {

// Bounds of a stored cloud, each wide of what the layer itself makes (images
// 0..2, edges of 40..73, scales of 1 to 5, path ends a few hundred cells
// from the view, times of a couple of days) yet narrow enough that the step
// and the drawing never overflow: times times 255 stay inside 64 bits, path
// ends times the scale inside the cell arithmetic's int.
constexpr int32_t CLOUD_MAX_EDGE = 1024;
// At the largest scale the product is 65536 * 64 = 4194304.
constexpr int32_t CLOUD_MAX_COORD = 65536;
constexpr float CLOUD_MAX_SCALE = 64.0f;
constexpr float CLOUD_MAX_PATH = 1.0e8f;
constexpr float CLOUD_MAX_RATE = 1.0e4f;
constexpr float CLOUD_MAX_ANGLE = 64.0f;
constexpr int64_t CLOUD_MAX_TIME = int64_t(1) << 48;  // game ms, about 8,900 years

bool InRange(float v, float lo, float hi) { return v >= lo && v <= hi; }  // false for NaN
bool TimeOrNone(int64_t t) { return t == -1 || (t >= 0 && t <= CLOUD_MAX_TIME); }

// A record read from a file, checked field by field against what the layer
// can hold.
bool StoredCloudIsSound(const LandEffectRecord& r)
{
    // Negative coordinates are accepted, since a path may start or end outside the map.
    const int32_t coords[4] = {r.startX, r.startY, r.endX, r.endY};
    for (int32_t c : coords)
        if (c < -CLOUD_MAX_COORD || c > CLOUD_MAX_COORD)
            return false;
    // The drawing picks the sprite by the image number; the time not yet
    // stepped is always below one second after a step, and a larger one
    // would make the next step loop over every second it holds.
    return r.image >= 0 && r.image <= 2 && r.width >= 1 && r.width <= CLOUD_MAX_EDGE && r.height >= 1 &&
           r.height <= CLOUD_MAX_EDGE && InRange(r.scale, 1.0f, CLOUD_MAX_SCALE) &&
           InRange(r.pathLength, 0.0f, CLOUD_MAX_PATH) && InRange(r.progress, 0.0f, r.pathLength) &&
           InRange(r.rate, 0.0f, CLOUD_MAX_RATE) && InRange(r.startAngle, -CLOUD_MAX_ANGLE, CLOUD_MAX_ANGLE) &&
           InRange(r.endAngle, -CLOUD_MAX_ANGLE, CLOUD_MAX_ANGLE) && r.startTime >= 0 &&
           r.startTime <= CLOUD_MAX_TIME && TimeOrNone(r.endTime) && TimeOrNone(r.fadeDuration) &&
           r.accumulated >= 0 && r.accumulated < 1000;
}

}  // namespace

BOOL CCloudLayer::LoadSection(const uint8_t* data, size_t size)
{
    if (!data || size < 4)
        return FALSE;
    const int32_t count = int32_t(uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                                  uint32_t(data[3]) << 24);
    // The count is bounded before it is multiplied, and the size must match exactly, so neither a
    // short section nor one with extra bytes is accepted.
    if (count < 0 || count > LAND_EFFECTS_MAX || size != 4 + size_t(count) * sizeof(LandEffectRecord))
        return FALSE;
    std::vector<std::unique_ptr<LandEffectRecord>> records;
    records.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        auto rec = std::make_unique<LandEffectRecord>();
        // Records follow a 4-byte count and may be unaligned, so they are copied out and not read
        // in place.
        std::memcpy(rec.get(), data + 4 + size_t(i) * sizeof(LandEffectRecord), sizeof(LandEffectRecord));
        if (!StoredCloudIsSound(*rec))
            return FALSE;
        records.push_back(std::move(rec));
    }
    // Reached only when every record passed; until then the layer keeps its old clouds.
    m_Effects = std::move(records);
    return TRUE;
}
