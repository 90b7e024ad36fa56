/*
 * Writes the train data of the demo tree: a names file for each of two languages, the binary type
 * records, and three icon pictures per type folder. WriteTrainData drives the work and stops at
 * the first failure, leaving what was already written in place. The icons come from one side-view
 * drawing. DrawTrainIcon picks a size and car count, a backdrop is painted, then DrawTrainSideView
 * lays cars from right to left, with a fresh SidePainter for each. The painter works in car units,
 * and its X and Y turn them into pixels, which is also where a turned-round car is mirrored.
 */
#include "datagen/gen_trains.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "datagen/canvas.h"
#include "datagen/train_types.h"
#include "platform/system/profile.h"
#include "platform/system/text.h"

namespace {

// Writes the list's length under `countKey`, then one numbered key per name. The numbered keys
// look the same in both lists, so each list needs its own section.
bool WriteNames(const std::string& path, const char* section, const char* countKey,
                const std::vector<AuthoredName>& names, int language)
{
    if (!WritePrivateProfileStringA(section, countKey, std::to_string(names.size()).c_str(), path.c_str()))
        return false;
    for (size_t i = 0; i < names.size(); ++i) {
        char key[16];
        // The index is zero-padded to four digits, so entry 7 becomes "#0007". The list position
        // is the key, so reordering the names renumbers them.
        std::snprintf(key, sizeof key, "#%04d", static_cast<int>(i));
        // Language 0 is stored in code page 932, converted from the UTF-8 source; the English
        // names go out unchanged.
        const std::string value = language == 0 ? Utf8ToCp932(names[i].japanese) : names[i].english;
        if (!WritePrivateProfileStringA(section, key, value.c_str(), path.c_str()))
            return false;
    }
    return true;
}

}  // namespace

// Lays out the header and then the records back to back, as raw copies of their memory. The layout
// of TrainTypeRecord is therefore the file format, and a changed field changes the file. An empty
// list gives a header alone with a count of 0.
std::vector<uint8_t> BuildTrainDataFile(const std::vector<TrainTypeRecord>& records)
{
    TrainDataHeader header{TRAIN_DATA_MAGIC, 0, static_cast<int32_t>(records.size())};
    std::vector<uint8_t> bytes(sizeof header + records.size() * sizeof(TrainTypeRecord));
    std::memcpy(bytes.data(), &header, sizeof header);
    // The data pointer of an empty vector may be null, which memcpy does not allow even for zero
    // bytes.
    if (!records.empty())
        std::memcpy(bytes.data() + sizeof header, records.data(), records.size() * sizeof(TrainTypeRecord));
    return bytes;
}

bool WriteTrainIni(const std::string& path, int language)
{
    std::error_code ec;
    // Profile writes merge into an existing file, so without the removal the keys of a longer,
    // older list would survive. The error code is ignored because the file may simply not exist
    // yet.
    std::filesystem::remove(path, ec);
    return WriteNames(path, TRAIN_INI_COMPANY_SECTION, "SYSTEM", GetAuthoredCompanies(), language) &&
           WritePrivateProfileStringA(TRAIN_INI_COMPANY_SECTION, "USER", "0", path.c_str()) &&
           WriteNames(path, TRAIN_INI_CATEGORY_SECTION, "DATA", GetAuthoredCategories(), language);
}

// ---- Type icons -----------------------------------------------------------------------

namespace {

// Blends two colours one byte at a time, alpha included: t = 0 gives `a`, t = 1 gives `b`.
// Fractions are cut off, so halfway from 0x00 to 0xFF is 127.5 and becomes 127.
uint32_t Mix(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float va = static_cast<float>((a >> shift) & 0xFF), vb = static_cast<float>((b >> shift) & 0xFF);
        out |= static_cast<uint32_t>(std::clamp(va + (vb - va) * t, 0.0f, 255.0f)) << shift;
    }
    return out;
}

constexpr uint32_t kUnderframe = 0xFF2A2C30;
constexpr uint32_t kWheel = 0xFF1C1C1E;
constexpr uint32_t kWheelHub = 0xFF7C8088;
constexpr uint32_t kHeadlight = 0xFFFFF4C0;
constexpr uint32_t kTailLamp = 0xFFE02020;
constexpr uint32_t kContainerColours[] = {0xFF2F6DB5, 0xFF3C8F4A, 0xFF9A4A2A, 0xFF8A9096, 0xFFC8A030};

// Draws one car in side view. Units: 1 unit = s pixels; u runs from the
// car's rear (0) to its front (length), v up from the rail top.
class SidePainter {
public:
    // `x0` is the left pixel edge of the car whichever way it faces, and `rail` is the pixel row
    // of the rail top. The canvas and the type are held by reference and must outlive the painter.
    SidePainter(Canvas& canvas, const AuthoredTrainType& type, float x0, float rail, float s, float length,
                bool frontRight)
        : c_(canvas), t_(type), x0_(x0), rail_(rail), s_(s), length_(length), frontRight_(frontRight)
    {
    }

    // Mirroring happens here, so the drawing methods can treat the front as high u. With x0 = 10,
    // s = 2 and length 100, u = 100 lands on pixel 210 when the front is right and on 10 when it
    // is left.
    float X(float u) const { return frontRight_ ? x0_ + u * s_ : x0_ + (length_ - u) * s_; }
    // Pixel rows grow downward while v grows upward, hence the subtraction.
    float Y(float v) const { return rail_ - v * s_; }

    // Callers pass v0 as the lower and v1 as the upper edge; only the horizontal edges may arrive
    // swapped.
    void Rect(float u0, float v0, float u1, float v1, uint32_t colour, float radius = 0.0f)
    {
        // On a mirrored car X(u0) lies right of X(u1), which would give a negative width without
        // the swap.
        float xa = X(u0), xb = X(u1);
        if (xa > xb)
            std::swap(xa, xb);
        c_.RoundRect(xa, Y(v1), xb - xa, Y(v0) - Y(v1), radius * s_, colour);
    }
    void Poly(std::initializer_list<std::pair<float, float>> uv, uint32_t colour)
    {
        std::vector<std::pair<float, float>> pts;
        for (const auto& p : uv)
            pts.emplace_back(X(p.first), Y(p.second));
        c_.Polygon(pts, colour);
    }
    void Disc(float u, float v, float r, uint32_t colour) { c_.Disc(X(u), Y(v), r * s_, colour); }
    void Line(float u0, float v0, float u1, float v1, float width, uint32_t colour)
    {
        // The lower limit keeps thin lines visible on the small icons: a width of 0.35 at scale
        // 0.9 would be 0.315 pixels and is raised to 0.6.
        c_.Line(X(u0), Y(v0), X(u1), Y(v1), std::max(0.6f, width * s_), colour);
    }

    // The centre sits at height r, so the wheel touches the rail top at v = 0 for any radius.
    void Wheel(float u, float r)
    {
        Disc(u, r, r, kWheel);
        Disc(u, r, r * 0.45f, kWheelHub);
    }
    void Bogie(float u)
    {
        Rect(u - 6.0f, 2.0f, u + 6.0f, 5.0f, kUnderframe, 1.0f);
        Wheel(u - 3.5f, 2.6f);
        Wheel(u + 3.5f, 2.6f);
    }
    // `roof` is the height the arms rise from; they start half a unit above it and meet under the
    // contact bar 5 units up.
    void Pantograph(float u, float roof)
    {
        const uint32_t metal = 0xFF50545A;
        Line(u - 4.0f, roof + 0.5f, u, roof + 5.0f, 0.6f, metal);
        Line(u + 4.0f, roof + 0.5f, u, roof + 5.0f, 0.6f, metal);
        Line(u - 4.5f, roof + 5.0f, u + 4.5f, roof + 5.0f, 0.7f, metal);
    }
    // A lamp at the front end: headlight when the front leads, red when it
    // is the rear of the train.
    void Lamp(float u, float v, bool leading) { Disc(u, v, 1.1f, leading ? kHeadlight : kTailLamp); }

    // The passenger car family: body, windows, doors, stripe, roof, bogies.
    void PassengerCar(TrainCarShape shape, bool leading)
    {
        // The parts are painted over one another, so their order matters: running gear, nose,
        // body, roof, stripes, panes, then doors, which cover the stripe where they cross it.
        const TrainLook look = t_.look;
        const bool high = look == TrainLook::HighSpeed;
        // A light-rail middle car counts as a tram too, so it gets the same low floor and single
        // wheels as its cab cars.
        const bool tram = shape == TrainCarShape::TramCab || look == TrainLook::LightRail;
        const float bottom = tram ? 3.0f : 5.0f;
        const float top = high ? 21.0f : 24.0f;
        // The body leaves one unit free at both ends, which shows as a gap of two units between
        // coupled passenger cars.
        const float end = length_ - 1.0f;
        const uint32_t body = t_.bodyColour;
        const uint32_t door = ScaleColour(body, 0.86f);
        const uint32_t glass = t_.windowColour;

        Rect(16.0f, bottom - 2.0f, length_ - 16.0f, bottom, kUnderframe);  // equipment under the floor
        if (!tram) {
            Bogie(13.0f);
            Bogie(length_ - 13.0f);
        } else {
            Wheel(10.0f, 2.4f);
            Wheel(length_ - 10.0f, 2.4f);
        }

        // Body outline by cab shape; the front end at u = end.
        float bodyEnd = end;
        // `bodyEnd` is where the straight body stops and the nose begins. Roof, stripes, doors and
        // panes are placed by it, so they stay off the nose. At length 100 it is 99 for a flat
        // cab, 90 for a streamlined cab and 77 for a long nose.
        switch (shape) {
        case TrainCarShape::StreamlinedCab:
            bodyEnd = end - 9.0f;
            Poly({{bodyEnd, bottom}, {end, bottom}, {end, bottom + 6.0f}, {end - 4.0f, top - 5.0f}, {bodyEnd, top}},
                 body);
            Poly({{bodyEnd + 1.0f, top - 2.0f}, {end - 4.5f, top - 5.5f}, {end - 2.0f, bottom + 9.5f},
                  {bodyEnd + 1.0f, bottom + 9.5f}},
                 glass);
            break;
        case TrainCarShape::NoseCab: {
            // A long nose falling from the roof line to the coupler.
            bodyEnd = end - 22.0f;
            // Eleven points follow a parabola from the roof line down to 2 units above the floor,
            // and two floor corners close the shape. With top 21 and bottom 5 the drop is 14, so
            // halfway along (k = 0.5) the nose has fallen 3.5, to 17.5. The points are already in
            // pixels, so they go straight to the canvas and not through Poly.
            std::vector<std::pair<float, float>> pts;
            for (int i = 0; i <= 10; ++i) {
                const float k = static_cast<float>(i) / 10.0f;
                pts.emplace_back(X(bodyEnd + 22.0f * k), Y(top - (top - bottom - 2.0f) * k * k));
            }
            pts.emplace_back(X(end), Y(bottom));
            pts.emplace_back(X(bodyEnd), Y(bottom));
            c_.Polygon(pts, body);
            Poly({{bodyEnd + 2.0f, top - 0.6f}, {bodyEnd + 9.0f, top - 1.6f}, {bodyEnd + 9.0f, top - 4.2f},
                  {bodyEnd + 2.0f, top - 4.2f}},
                 glass);
            break;
        }
        default:
            break;
        }
        Rect(1.0f, bottom, bodyEnd, top, body, shape == TrainCarShape::TramCab ? 3.0f : 1.2f);
        if (shape == TrainCarShape::TramCab)
            Rect(bodyEnd - 4.0f, bottom, end, top, body, 3.0f);

        // Roof and stripe.
        Rect(1.5f, top - 1.6f, bodyEnd - 0.5f, top + 0.6f, t_.roofColour, 0.8f);
        const float stripeLow = high ? bottom + 4.0f : bottom + 5.0f;
        Rect(1.0f, stripeLow, bodyEnd, stripeLow + (high ? 1.6f : 2.2f), t_.stripeColour);
        if (look == TrainLook::Commuter || look == TrainLook::Subway)
            Rect(1.0f, top - 3.2f, bodyEnd, top - 2.4f, t_.stripeColour);

        // Doors and windows.
        int doors = 2;
        if (look == TrainLook::Commuter)
            doors = 4;
        else if (look == TrainLook::Subway)
            doors = 3;
        else if (tram)
            doors = 2;
        // The window band is measured up from the stripe and down from the roof, so moving either
        // one moves the panes, the door glass and the flat cab's windscreen together.
        const float winLow = stripeLow + (high ? 2.6f : 3.6f);
        const float winHigh = top - (high ? 4.0f : 4.4f);
        std::vector<float> doorAt;
        // Long-distance looks have their two doors 5 units from the ends of the body; the others
        // spread them evenly. Four doors on a body from 1 to 99 are centred at 13.25, 37.75, 62.25
        // and 86.75.
        if (doors == 2 && (look == TrainLook::LimitedExpress || look == TrainLook::Express || high)) {
            doorAt = {5.0f, bodyEnd - 5.0f};
        } else {
            for (int d = 0; d < doors; ++d)
                doorAt.push_back(1.0f + (bodyEnd - 1.0f) * (d + 0.5f) / doors);
        }
        // Window panes between the doors.
        const float paneGap = 1.2f;
        // There is one stretch of wall more than there are doors. Each stops 3.5 units from a
        // door's centre, which leaves 0.9 beside the door's half width of 2.6.
        for (size_t d = 0; d <= doorAt.size(); ++d) {
            const float from = d == 0 ? 3.0f : doorAt[d - 1] + 3.5f;
            const float to = d == doorAt.size() ? bodyEnd - 3.0f : doorAt[d] - 3.5f;
            // Drops stretches too short for a pane, including negative ones: with a door centred
            // at 5 the first stretch would run from 3 to 1.5.
            if (to - from < 3.0f)
                continue;
            // The pane count comes from a target width, and the panes are then stretched to fill
            // the wall. Between doors at 13.25 and 37.75 there are 17.5 units, so 2 panes of 8.15
            // with a gap of 1.2.
            const int panes = std::max(1, static_cast<int>((to - from) / (high ? 4.0f : 7.0f)));
            const float w = (to - from - paneGap * (panes - 1)) / panes;
            for (int p = 0; p < panes; ++p) {
                const float u = from + p * (w + paneGap);
                Rect(u, winLow, u + w, winHigh, glass, 0.5f);
            }
        }
        for (float u : doorAt) {
            Rect(u - 2.6f, bottom + 0.6f, u + 2.6f, top - 2.6f, door, 0.4f);
            Rect(u - 1.9f, winLow, u + 1.9f, winHigh, glass, 0.3f);
        }

        // The cab end.
        const bool cab = shape != TrainCarShape::Middle;
        if (cab) {
            // The streamlined and long noses got their windscreen together with the nose above.
            if (shape == TrainCarShape::Cab || shape == TrainCarShape::TramCab)
                Rect(end - 3.2f, winLow, end - 0.4f, winHigh + 0.8f, glass, 0.5f);
            Lamp(end - 1.4f, stripeLow + 1.0f, leading);
        } else if (IsElectricLook(look) && look != TrainLook::Subway) {
            Pantograph(length_ * 0.3f, top + 0.6f);
        }
        if (tram && cab)
            Pantograph(length_ * 0.5f, top + 0.6f);
        if (look == TrainLook::DieselRailcar)
            Rect(length_ * 0.45f, top + 0.4f, length_ * 0.45f + 2.0f, top + 2.4f, kUnderframe);
    }

    void Containers(float from, float to, int seed)
    {
        // Places as many boxes of fixed size as fit, 20 units apart. Behind a cab the space runs
        // from 2 to 81, and the fourth box ends exactly at 81; the small slack keeps rounding from
        // dropping it.
        const float box = 19.0f;
        int n = 0;
        for (float u = from; u + box <= to + 0.01f; u += box + 1.0f, ++n) {
            // Stepping by 3 through five colours gives neighbouring boxes different ones: seed 0
            // yields entries 0, 3, 1, 4.
            const uint32_t colour = kContainerColours[(seed + n * 3) % std::size(kContainerColours)];
            Rect(u, 8.0f, u + box, 20.0f, colour, 0.3f);
            for (float r = u + 2.0f; r < u + box - 1.0f; r += 2.5f)
                Line(r, 8.6f, r, 19.4f, 0.35f, ScaleColour(colour, 0.8f));
        }
    }

    void ContainerCar(bool cabCar, bool leading, int seed)
    {
        const float end = length_ - 1.0f;
        Bogie(13.0f);
        Bogie(length_ - 13.0f);
        Rect(1.0f, 5.0f, end, 8.0f, ScaleColour(t_.bodyColour, 0.7f));  // deck
        float deckEnd = end;
        if (cabCar) {
            // The cab takes the front 17 units, and the boxes are limited to the deck that remains
            // behind it.
            deckEnd = end - 17.0f;
            Rect(deckEnd + 1.0f, 5.0f, end, 24.0f, t_.bodyColour, 1.2f);
            Rect(deckEnd + 1.0f, 22.4f, end, 24.6f, t_.roofColour, 0.8f);
            Rect(deckEnd + 1.0f, 10.0f, end, 12.0f, t_.stripeColour);
            Rect(end - 3.2f, 14.5f, end - 0.4f, 20.0f, t_.windowColour, 0.5f);
            Rect(deckEnd + 4.0f, 14.5f, deckEnd + 8.0f, 20.0f, t_.windowColour, 0.5f);
            Lamp(end - 1.4f, 11.0f, leading);
        } else {
            // The base height of 21 clears the box tops at 20.
            Pantograph(length_ * 0.5f, 21.0f);
        }
        Containers(2.0f, deckEnd - 1.0f, seed);
    }

    void Locomotive(bool leading)
    {
        const float end = length_ - 1.0f;
        Bogie(14.0f);
        Bogie(length_ - 14.0f);
        Rect(1.0f, 5.0f, end, 24.0f, t_.bodyColour, 1.5f);
        Rect(1.5f, 22.6f, end - 0.5f, 24.8f, t_.roofColour, 0.8f);
        // The stripe has a fixed light colour because the type's stripe colour serves as the body
        // colour of the hauled coaches.
        Rect(1.0f, 9.0f, end, 11.0f, 0xFFE8E8E8);
        for (float u = 18.0f; u < length_ - 18.0f; u += 2.2f)
            Line(u, 13.0f, u, 20.0f, 0.5f, ScaleColour(t_.bodyColour, 0.7f));
        for (float u : {2.0f, end - 6.0f})
            Rect(u, 15.0f, u + 4.0f, 20.5f, t_.windowColour, 0.5f);
        Lamp(end - 1.4f, 12.5f, leading);
        Pantograph(length_ * 0.25f, 24.8f);
        Pantograph(length_ * 0.75f, 24.8f);
    }

    void SteamLocomotive(bool leading)
    {
        // The boiler, smokebox and front parts are placed from the car's length, but the cab and
        // driving wheels have fixed distances from the rear. They fit the 74 units CarLength
        // gives; another length would shift one group against the other.
        const uint32_t black = t_.bodyColour;
        const uint32_t rim = 0xFFD8D8D8;
        Rect(1.0f, 4.0f, length_ - 2.0f, 8.0f, kUnderframe);
        Rect(14.0f, 9.0f, length_ - 10.0f, 21.0f, black, 5.0f);                   // boiler
        Rect(length_ - 18.0f, 8.0f, length_ - 8.0f, 21.5f, ScaleColour(black, 1.4f), 2.0f);  // smokebox
        Rect(length_ - 16.0f, 20.0f, length_ - 12.0f, 27.0f, black, 0.5f);        // chimney
        Disc(length_ * 0.5f, 21.0f, 2.6f, black);                                 // dome
        Rect(1.0f, 7.0f, 15.0f, 26.0f, black, 0.8f);                              // cab
        Rect(0.0f, 25.0f, 16.0f, 27.0f, ScaleColour(black, 1.3f), 0.6f);
        Rect(4.0f, 17.0f, 11.0f, 23.0f, t_.windowColour, 0.5f);
        Rect(length_ - 3.0f, 4.5f, length_ - 0.5f, 8.5f, 0xFFB02020);              // buffer beam
        // Wheels of radius 6.2 set 13 apart leave 0.6 between their rims. Ring is called on the
        // canvas itself, so its radius and width are scaled here.
        for (float u : {22.0f, 35.0f, 48.0f}) {
            Disc(u, 6.2f, 6.2f, kWheel);
            c_.Ring(X(u), Y(6.2f), 6.2f * s_, std::max(0.6f, 0.8f * s_), rim);
            Disc(u, 6.2f, 1.2f, kWheelHub);
        }
        Line(22.0f, 6.2f, 48.0f, 6.2f, 0.9f, 0xFFB8B8B8);  // side rod
        Wheel(length_ - 12.0f, 3.0f);
        Disc(length_ - 13.0f, 23.0f, 1.4f, leading ? kHeadlight : kTailLamp);
    }

    void Tender()
    {
        Wheel(8.0f, 3.0f);
        Wheel(15.0f, 3.0f);
        Wheel(length_ - 15.0f, 3.0f);
        Wheel(length_ - 8.0f, 3.0f);
        Rect(1.0f, 6.0f, length_ - 1.0f, 21.0f, t_.bodyColour, 1.0f);
        Rect(3.0f, 21.0f, length_ - 3.0f, 23.5f, 0xFF3C3A38, 1.2f);  // coal
    }

    void Coach()
    {
        const uint32_t body = t_.stripeColour;
        Bogie(12.0f);
        Bogie(length_ - 12.0f);
        Rect(1.0f, 5.0f, length_ - 1.0f, 22.0f, body, 1.0f);
        Rect(1.0f, 21.0f, length_ - 1.0f, 24.5f, t_.roofColour, 2.5f);
        // At 86 units this gives 12 windows, the last from 74 to 78, just short of the door that
        // starts at 80.
        for (float u = 8.0f; u + 4.0f < length_ - 7.0f; u += 6.0f)
            Rect(u, 13.0f, u + 4.0f, 18.5f, t_.windowColour, 0.4f);
        for (float u : {3.0f, length_ - 6.0f})
            Rect(u, 6.0f, u + 3.0f, 19.0f, ScaleColour(body, 0.8f), 0.3f);
        Rect(1.0f, 9.0f, length_ - 1.0f, 9.8f, 0xFFD8C080);
    }

    void TankWagon()
    {
        Bogie(10.0f);
        Bogie(length_ - 10.0f);
        Rect(1.0f, 5.0f, length_ - 1.0f, 7.5f, kUnderframe);
        Rect(2.5f, 7.0f, length_ - 2.5f, 19.0f, t_.stripeColour, 6.0f);
        Rect(length_ * 0.5f - 3.0f, 18.0f, length_ * 0.5f + 3.0f, 21.0f, t_.stripeColour, 1.0f);
        Line(4.0f, 15.5f, length_ - 4.0f, 15.5f, 0.5f, ScaleColour(t_.stripeColour, 1.6f));
    }

    void HopperWagon()
    {
        const uint32_t colour = t_.stripeColour;
        Bogie(10.0f);
        Bogie(length_ - 10.0f);
        // The outline narrows from the full width at the top to a 10-unit chute at the bottom. It
        // is painted after the bogies and so covers what it overlaps of them.
        Poly({{2.0f, 21.0f}, {length_ - 2.0f, 21.0f}, {length_ - 6.0f, 9.0f}, {length_ * 0.5f + 5.0f, 5.0f},
              {length_ * 0.5f - 5.0f, 5.0f}, {6.0f, 9.0f}},
             colour);
        for (float u = 8.0f; u < length_ - 7.0f; u += 6.0f)
            Line(u, 10.0f, u, 20.5f, 0.6f, ScaleColour(colour, 0.78f));
        Rect(2.0f, 20.0f, length_ - 2.0f, 21.5f, ScaleColour(colour, 0.7f));
    }

private:
    Canvas& c_;
    const AuthoredTrainType& t_;
    float x0_, rail_, s_, length_;
    bool frontRight_;
};

// Car lengths in the painter's units, which set both the space a car takes in the train and the
// `length_` its parts are placed by.
float CarLength(TrainCarShape shape)
{
    switch (shape) {
    case TrainCarShape::TramCab:
        return 60.0f;
    case TrainCarShape::Locomotive:
        return 72.0f;
    case TrainCarShape::SteamLocomotive:
        return 74.0f;
    case TrainCarShape::Tender:
        return 42.0f;
    case TrainCarShape::Coach:
        return 86.0f;
    case TrainCarShape::TankWagon:
        return 56.0f;
    case TrainCarShape::HopperWagon:
        return 50.0f;
    default:
        return 100.0f;
    }
}

}  // namespace

// `frontX` is the right edge of the leading car, and the rest follow to its left. Drawing stops
// once a car would start at or beyond the canvas's left edge, so a long train is simply cut off
// there.
void DrawTrainSideView(Canvas& canvas, const AuthoredTrainType& type, int cars, float frontX, float rail,
                       float scale)
{
    // Formations are stored per train length, with the row for n cars at index n - 1; the clamp
    // keeps that index in range.
    cars = std::clamp(cars, 1, TRAIN_MAX_CARS);
    float right = frontX;
    for (int m = 0; m < cars && right > 0.0f; ++m) {
        const uint8_t rowIndex = type.formation[cars - 1][m];
        // A row index the type does not have ends the train early.
        if (rowIndex >= type.rows.size())
            break;
        const TrainCarShape shape = type.rows[rowIndex].shape;
        const bool mirrored = type.mirror[cars - 1][m] != 0;
        const float length = CarLength(shape);
        const float left = right - length * scale;
        SidePainter p(canvas, type, left, rail, scale, length, !mirrored);
        // Any cab behind the first car shows the red lamp, whichever way it faces.
        const bool leading = m == 0;
        switch (shape) {
        case TrainCarShape::ContainerCab:
        case TrainCarShape::ContainerMiddle:
            // Adding the car's position shifts the container colours by one from car to car, so
            // the cars of a train do not look alike.
            p.ContainerCar(shape == TrainCarShape::ContainerCab, leading, type.typeId + m);
            break;
        case TrainCarShape::Locomotive:
            p.Locomotive(leading);
            break;
        case TrainCarShape::SteamLocomotive:
            p.SteamLocomotive(leading);
            break;
        case TrainCarShape::Tender:
            p.Tender();
            break;
        case TrainCarShape::Coach:
            p.Coach();
            break;
        case TrainCarShape::TankWagon:
            p.TankWagon();
            break;
        case TrainCarShape::HopperWagon:
            p.HopperWagon();
            break;
        default:
            p.PassengerCar(shape, leading);
            break;
        }
        right = left;
    }
}

namespace {

// Rails and sleepers under a side view.
void DrawTrack(Canvas& c, float rail, float scale, bool ballast)
{
    const float s = scale;
    if (ballast) {
        c.Polygon({{0.0f, rail + 1.0f * s}, {static_cast<float>(c.width), rail + 1.0f * s},
                   {static_cast<float>(c.width), rail + 6.0f * s}, {0.0f, rail + 6.0f * s}},
                  0xFF8C8276);
        for (float x = 1.0f; x < c.width; x += 5.0f * s)
            c.RoundRect(x, rail + 0.6f * s, 3.0f * s, 1.4f * s, 0.3f * s, 0xFF5A4634);
    }
    // The rail is painted after the sleepers so that it lies over them, and it is at least one
    // pixel thick: 0.9 units at scale 0.9 would be 0.81.
    c.RoundRect(0.0f, rail - 0.2f * s, static_cast<float>(c.width), std::max(1.0f, 0.9f * s), 0.0f, 0xFF6E7074);
}

Canvas DrawLargeIcon(const AuthoredTrainType& type, int cars)
{
    Canvas c(TRAIN_ICON_LARGE_SIZE, TRAIN_ICON_LARGE_SIZE, 0xFFFFFFFF);
    const int w = c.width, h = c.height;
    c.GradientRect(0, 0, w, h * 5 / 8, 0xFF6FA8DC, 0xFFDCEAF4);
    // Far hills and the ground.
    c.Polygon({{0.0f, h * 0.52f}, {w * 0.2f, h * 0.40f}, {w * 0.45f, h * 0.49f}, {w * 0.7f, h * 0.36f},
               {static_cast<float>(w), h * 0.47f}, {static_cast<float>(w), h * 0.63f}, {0.0f, h * 0.63f}},
              0xFF9DB8A8);
    // The ground starts at 5/8 of the height (0.625), slightly above the hills' lower edge at
    // 0.63, so it covers that edge and leaves no gap.
    c.GradientRect(0, h * 5 / 8, w, h - h * 5 / 8, 0xFF7FA35C, 0xFF5E7F42);
    // A soft band in the type's colours behind the train.
    c.HGradientRect(0, h * 5 / 8 - 4, w, 4, Mix(type.stripeColour, 0xFFFFFFFF, 0.3f),
                    Mix(type.bodyColour, 0xFFFFFFFF, 0.5f));
    const float scale = 2.6f;
    const float rail = h * 0.82f;
    DrawTrack(c, rail, scale, true);
    DrawTrainSideView(c, type, cars, w - 6.0f, rail, scale);
    return c;
}

Canvas DrawBanner(const AuthoredTrainType& type, int cars)
{
    Canvas c(TRAIN_ICON_MEDIUM_WIDTH, TRAIN_ICON_MEDIUM_HEIGHT, 0);
    // The backdrop fades in from transparent at the left. Mix blends alpha as well, so the OR
    // makes the right end opaque whatever alpha the body colour carries.
    c.HGradientRect(0, 0, c.width, c.height, 0x00FFFFFF, Mix(type.bodyColour, 0xFFFFFFFF, 0.65f) | 0xFF000000u);
    c.FillRect(0, c.height - 2, c.width, 2, type.stripeColour);
    const float scale = 0.95f;
    const float rail = c.height - 3.0f;
    DrawTrack(c, rail, scale, false);
    DrawTrainSideView(c, type, cars, c.width - 3.0f, rail, scale);
    return c;
}

Canvas DrawSmallIcon(const AuthoredTrainType& type, int cars)
{
    Canvas c(TRAIN_ICON_SMALL_SIZE, TRAIN_ICON_SMALL_SIZE, 0);
    const float scale = 0.9f;
    const float rail = c.height - 4.0f;
    DrawTrack(c, rail, scale, false);
    DrawTrainSideView(c, type, cars, c.width - 1.0f, rail, scale);
    return c;
}

}  // namespace

Canvas DrawTrainIcon(const AuthoredTrainType& type, int size)
{
    // Shows the standard length, but at least three cars where the type allows it: standard 2 of
    // at most 8 gives 3, standard 2 of at most 2 stays 2. `maxCars` must be at least 1, or the
    // clamp's limits cross.
    const int cars = std::clamp(std::max(type.stdCars, std::min(3, type.maxCars)), 1, type.maxCars);
    // `size` matches the index into TRAIN_ICON_FILES used by WriteTrainData; a value other than 0
    // or 1 gives the large icon.
    switch (size) {
    case 0:
        return DrawSmallIcon(type, cars);
    case 1:
        return DrawBanner(type, cars);
    default:
        return DrawLargeIcon(type, cars);
    }
}

bool WriteTrainData(const DataTree& tree)
{
    for (int lang = 0; lang < 2; ++lang)
        if (!WriteTrainIni(tree.Path(TRAIN_INI_FILES[lang]).string(), lang))
            return false;
    const std::vector<uint8_t> file = BuildTrainDataFile(MakeTrainDataRecords());
    // Binary mode matters on Windows, where text mode would expand each 0x0A byte of the records
    // to two bytes.
    std::ofstream out(tree.Path(TRAIN_DATA_FILE), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // A failed open is caught here too, since writing to a stream that did not open leaves it in
    // the failed state.
    if (!out)
        return false;
    // The icons, once per folder (the through-running types share theirs).
    std::vector<std::string> folders;
    for (const AuthoredTrainType& t : GetAuthoredTrainTypes()) {
        // The first type that names a folder decides its icons; later types with the same folder
        // are skipped and do not overwrite them.
        if (std::find(folders.begin(), folders.end(), t.folder) != folders.end())
            continue;
        folders.push_back(t.folder);
        for (int size = 0; size < 3; ++size) {
            const std::string path =
                tree.Path(std::string("Train\\") + t.folder + "\\" + TRAIN_ICON_FILES[size]).string();
            if (!DrawTrainIcon(t, size).SaveTga(path))
                return false;
        }
    }
    return true;
}
