/*
 * Holds the authored train roster as code and turns it into the fixed-size records of the train
 * data table. BuildTypes fills one AuthoredTrainType per train: Make sets the plain fields,
 * Positions spreads values over the cars, and MakeMultipleUnit or MakeHauled adds the model rows
 * and the formation tables. GetAuthoredTrainTypes builds that list once, sorts it by id and shares
 * it; MakeTrainDataRecords then places each converted type at the index of its id. Model names
 * derive from the folder name, so the folder has to be set before the rows are made.
 */
#include "datagen/train_types.h"

#include <algorithm>
#include <cstring>

#include "platform/system/text.h"

namespace {

using PerCar = std::array<int32_t, TRAIN_MAX_CARS>;

// Values of the car positions: the first car, the middle cars and the last
// car (position maxCars - 1).
PerCar Positions(int maxCars, int32_t first, int32_t middle, int32_t last)
{
    // Positions from maxCars on stay zero. Six cars with 120, 140, 120 give 120, 140, 140, 140,
    // 140, 120, 0. maxCars must not exceed TRAIN_MAX_CARS, as the index is not checked.
    PerCar v{};
    // The first car is tested before the last, so a one-car train takes the value of the first.
    for (int p = 0; p < maxCars; ++p)
        v[p] = p == 0 ? first : p == maxCars - 1 ? last : middle;
    return v;
}

// Folder "ec01" and part "head" give "ec01_head".
std::string ModelName(const std::string& folder, const char* part)
{
    return folder + "_" + part;
}

// Rows 0 (leading cab), 1 (middle car), 2 (trailing cab); the last car of
// every formation of two or more cars is row 0 turned round.
void MakeMultipleUnit(AuthoredTrainType& t, TrainCarShape cab, TrainCarShape middle)
{
    const std::string& f = t.folder;
    // The number in each row is its mirrorRow: the two cab rows name each other and the middle car
    // names itself. Both cab rows share the body and lit models and differ only in the third one,
    // headx against tailx.
    t.rows = {
        {cab, 2, ModelName(f, "head"), ModelName(f, "headl"), ModelName(f, "headx")},
        {middle, 1, ModelName(f, "mid"), ModelName(f, "midl"), ""},
        {cab, 0, ModelName(f, "head"), ModelName(f, "headl"), ModelName(f, "tailx")},
    };
    // The mirror table has to be cleared here because the loop below only ever writes ones into
    // it.
    std::memset(t.formation, 0, sizeof t.formation);
    std::memset(t.mirror, 0, sizeof t.mirror);
    // Index n - 1 holds the train of n cars. Four cars give rows 0, 1, 1, 0 with only the fourth
    // car mirrored. Row 2 is never written to the table; it is named only as the mirrorRow of row
    // 0.
    for (int n = 1; n <= TRAIN_MAX_CARS; ++n) {
        for (int m = 0; m < TRAIN_MAX_CARS; ++m) {
            if (n == 1 || m == 0) {
                t.formation[n - 1][m] = 0;  // a single car is the cab alone
            } else if (m >= n - 1) {
                // Covers the last car and also the unused positions behind it, which repeat the
                // turned cab.
                t.formation[n - 1][m] = 0;
                t.mirror[n - 1][m] = 1;
            } else {
                t.formation[n - 1][m] = 1;
            }
        }
    }
}

// A locomotive (row 0) with its own lamps, optionally a tender (row 1),
// then the hauled cars; nothing is turned round.
void MakeHauled(AuthoredTrainType& t, TrainCarShape loco, bool tender, TrainCarShape car, bool litCar)
{
    const std::string& f = t.folder;
    t.rows.clear();
    // Each row of a hauled train is its own mirrorRow, in keeping with a mirror table that stays
    // all zero.
    t.rows.push_back({loco, 0, ModelName(f, "loco"), ModelName(f, "locol"), ModelName(f, "locox")});
    if (tender)
        t.rows.push_back({TrainCarShape::Tender, 1, ModelName(f, "tender"), "", ""});
    // Taken before the push, the size is the index the car row is about to get: 2 behind a tender,
    // 1 without one.
    const uint8_t carRow = static_cast<uint8_t>(t.rows.size());
    t.rows.push_back({car, carRow, ModelName(f, "car"), litCar ? ModelName(f, "carl") : "", ""});
    std::memset(t.formation, 0, sizeof t.formation);
    std::memset(t.mirror, 0, sizeof t.mirror);
    for (int n = 1; n <= TRAIN_MAX_CARS; ++n) {
        uint8_t last = 0;
        for (int m = 0; m < TRAIN_MAX_CARS; ++m) {
            uint8_t row = m == 0 ? 0 : (tender && m == 1) ? 1 : carRow;
            // Positions behind the train repeat its last real car. With a tender, four cars give
            // 0, 1, 2, 2 and then 2 to the end, while two cars give 0, 1 and then 1.
            if (m >= n)
                row = last;
            t.formation[n - 1][m] = row;
            last = row;
        }
    }
}

// The horn a train of a look sounds (the kinds of the horn sounds).
int32_t HornOfLook(TrainLook look)
{
    // Looks not listed here fall to the default, so a new look sounds the electric horn until it
    // gets a case of its own.
    switch (look) {
    case TrainLook::Express:
    case TrainLook::LimitedExpress:
    case TrainLook::HighSpeed: return 1;  // air horn
    case TrainLook::Steam: return 2;      // whistle
    case TrainLook::DieselRailcar:
    case TrainLook::TankTrain:
    case TrainLook::HopperTrain: return 3;  // diesel
    default: return 0;                      // electric two-tone
    }
}

// Filled by position from brace lists, so the field order must not change without every list in
// BuildTypes. {0, 1, 0, 0, 1, 0, 2, 7, 6, 110, 180000} reads as id 0, defined 1, category 0,
// company 0, order key 1, sound set 0, 2 to 7 cars with 6 as standard, top speed 110 and upkeep
// 180000. Category and company are indices into the lists of GetAuthoredCategories and
// GetAuthoredCompanies.
struct Base {
    int32_t typeId, defined, category, company, orderKey, soundSet, minCars, maxCars, stdCars, topSpeed, upkeep;
};

AuthoredTrainType Make(const Base& b, AuthoredName name, AuthoredName description, const char* folder, TrainLook look,
                       uint32_t body, uint32_t stripe, uint32_t window, uint32_t roof)
{
    // Value-initialised, so capacity, running cost, price, rows and formations start out empty or
    // zero; the caller fills them afterwards. The horn is the one field worked out here, from the
    // look.
    AuthoredTrainType t{};
    t.typeId = b.typeId;
    t.defined = b.defined;
    t.category = b.category;
    t.company = b.company;
    t.orderKey = b.orderKey;
    t.soundSet = b.soundSet;
    t.hornType = HornOfLook(look);
    t.minCars = b.minCars;
    t.maxCars = b.maxCars;
    t.stdCars = b.stdCars;
    t.topSpeed = b.topSpeed;
    t.upkeepBase = b.upkeep;
    t.name = name;
    t.description = description;
    t.folder = folder;
    t.look = look;
    t.bodyColour = body;
    t.stripeColour = stripe;
    t.windowColour = window;
    t.roofColour = roof;
    return t;
}

// Passenger multiple unit: cab cars at both ends carry fewer people.
AuthoredTrainType PassengerUnit(const Base& b, AuthoredName name, AuthoredName description, const char* folder,
                                TrainLook look, TrainCarShape cab, TrainCarShape middle, int32_t cabSeats,
                                int32_t midSeats, int32_t runCost, int32_t cabPrice, int32_t midPrice, uint32_t body,
                                uint32_t stripe, uint32_t window, uint32_t roof)
{
    AuthoredTrainType t = Make(b, name, description, folder, look, body, stripe, window, roof);
    // The tables are laid out once, for a train of maxCars; shorter trains get no table of their
    // own here.
    t.capacity = Positions(b.maxCars, cabSeats, midSeats, cabSeats);
    // The same cost for every car still goes through Positions, so that positions past maxCars
    // stay zero.
    t.runCost = Positions(b.maxCars, runCost, runCost, runCost);
    t.price = Positions(b.maxCars, cabPrice, midPrice, cabPrice);
    MakeMultipleUnit(t, cab, middle);
    return t;
}

// Shared window and roof colours as 0xAARRGGBB, all with alpha 0xFF.
constexpr uint32_t kDarkGlass = 0xFF26323C;
constexpr uint32_t kBlueGlass = 0xFF2C4660;
constexpr uint32_t kGreyRoof = 0xFF8C9298;
constexpr uint32_t kDarkRoof = 0xFF4A4E52;

std::vector<AuthoredTrainType> BuildTypes()
{
    using S = TrainCarShape;
    using L = TrainLook;
    // The first sixteen types must be pushed in id order without gaps: the through-running copies
    // at the end find their source by position in this vector, not by searching for its id.
    std::vector<AuthoredTrainType> types;

    // Types for sale, ids 0..15.
    types.push_back(PassengerUnit({0, 1, 0, 0, 1, 0, 2, 7, 6, 110, 180000},
                                  {"東都急行 3000系", "Toto Series 3000"},
                                  {"ステンレス通勤電車", "Stainless commuter EMU"}, "ec01", L::Commuter, S::Cab,
                                  S::Middle, 130, 150, 300, 28000000, 25000000, 0xFFC9CED3, 0xFFD0262E, kDarkGlass,
                                  kGreyRoof));
    // At most six cars, so the capacities come out as 120, 140, 140, 140, 140, 120 and a zero in
    // the seventh place.
    types.push_back(PassengerUnit({1, 1, 0, 1, 1, 0, 2, 6, 4, 100, 150000},
                                  {"港北電鉄 1000系", "Kohoku Series 1000"},
                                  {"緑の通勤電車", "Green commuter EMU"}, "ec02", L::Commuter, S::Cab, S::Middle,
                                  120, 140, 260, 24000000, 22000000, 0xFF3A8A4E, 0xFFF0E4BE, kDarkGlass, kGreyRoof));
    types.push_back(PassengerUnit({2, 1, 0, 3, 1, 0, 3, 7, 7, 120, 200000},
                                  {"瑞穂 通勤形 E20系", "Mizuho Commuter E20"},
                                  {"幹線の通勤電車", "Main line commuter EMU"}, "ec03", L::Commuter, S::Cab,
                                  S::Middle, 136, 160, 320, 30000000, 27000000, 0xFFD4D8DC, 0xFF8DC63F, kDarkGlass,
                                  kGreyRoof));
    types.push_back(PassengerUnit({3, 1, 2, 1, 2, 0, 2, 6, 6, 120, 210000},
                                  {"港北電鉄 5000系 急行", "Kohoku Express 5000"},
                                  {"座席の多い急行電車", "Express EMU with more seats"}, "ec04", L::Express, S::Cab,
                                  S::Middle, 110, 128, 340, 32000000, 29000000, 0xFF2A5CAA, 0xFFF4F4F0, kBlueGlass,
                                  kGreyRoof));
    types.push_back(PassengerUnit({4, 1, 5, 2, 1, 1, 4, 6, 6, 80, 160000},
                                  {"青葉市地下鉄 1000形", "Aoba Subway 1000"},
                                  {"地下鉄直通の電車", "Subway through-service EMU"}, "sub01", L::Subway, S::Cab,
                                  S::Middle, 125, 140, 280, 26000000, 24000000, 0xFFE2E5E8, 0xFFF07E1E, kDarkGlass,
                                  kDarkRoof));
    // Defined is 2 here, the value the through-running copies get as well; the other types of ids
    // 0..15 have 1.
    types.push_back(PassengerUnit({5, 2, 5, 2, 2, 1, 2, 4, 4, 65, 90000},
                                  {"青葉市地下鉄 100形", "Aoba Subway 100"},
                                  {"引退した初代車両", "Retired first-generation car"}, "sub02", L::Subway, S::Cab,
                                  S::Middle, 100, 110, 240, 18000000, 16000000, 0xFFF0C232, 0xFF7A4A22, kDarkGlass,
                                  kDarkRoof));
    types.push_back(PassengerUnit({6, 1, 3, 0, 2, 0, 4, 7, 7, 130, 320000},
                                  {"東都特急 7000系", "Toto Ltd. Exp. 7000"},
                                  {"展望席つき特急", "Limited express with view seats"}, "ltd01", L::LimitedExpress,
                                  S::StreamlinedCab, S::Middle, 56, 68, 520, 48000000, 42000000, 0xFFF5F4EE,
                                  0xFFE2581E, kBlueGlass, 0xFFB8BCC0));
    types.push_back(PassengerUnit({7, 1, 3, 3, 2, 0, 3, 7, 5, 160, 360000},
                                  {"瑞穂 特急 R300系", "Mizuho Ltd. Exp. R300"},
                                  {"振子式の特急電車", "Tilting limited express"}, "ltd02", L::LimitedExpress,
                                  S::StreamlinedCab, S::Middle, 52, 64, 600, 56000000, 50000000, 0xFFF2F3F5,
                                  0xFF1E4FA0, kBlueGlass, 0xFFA8AEB4));
    types.push_back(PassengerUnit({8, 1, 2, 3, 3, 2, 2, 6, 4, 110, 220000},
                                  {"瑞穂 急行形 K50系", "Mizuho Express K50"},
                                  {"クリームと赤の急行", "Cream and red express"}, "exp01", L::Express, S::Cab,
                                  S::Middle, 72, 88, 420, 34000000, 30000000, 0xFFEADDB2, 0xFFAE2230, kBlueGlass,
                                  kGreyRoof));
    // At its full seven cars this train seats 64 + 5 x 100 + 64 = 628.
    types.push_back(PassengerUnit({9, 1, 4, 3, 4, 4, 4, 7, 7, 300, 900000},
                                  {"瑞穂高速 H1系", "Mizuho High-speed H1"},
                                  {"時速300kmの高速列車", "300 km/h high-speed train"}, "hs01", L::HighSpeed,
                                  S::NoseCab, S::Middle, 64, 100, 1500, 260000000, 240000000, 0xFFF6F6F2, 0xFF1838A0,
                                  kBlueGlass, 0xFFE8E8E6));
    // The minimum is one car, so the one-car formation is within range here: a cab alone, not
    // mirrored.
    types.push_back(PassengerUnit({10, 1, 1, 5, 1, 2, 1, 3, 2, 95, 70000},
                                  {"高原鉄道 DC30形", "Kogen Railcar DC30"},
                                  {"山あいの気動車", "Diesel railcar of the hills"}, "dc01", L::DieselRailcar, S::Cab,
                                  S::Middle, 110, 120, 380, 22000000, 20000000, 0xFFECE2C2, 0xFF8C2232, kDarkGlass,
                                  kDarkRoof));

    {
        AuthoredTrainType t = Make({11, 1, 8, 5, 2, 3, 3, 5, 5, 65, 260000},
                                   {"SL高原号", "Kogen Steam Special"},
                                   {"蒸気機関車の観光列車", "Steam-hauled excursion train"}, "sl01", L::Steam,
                                   0xFF1E1E20, 0xFF6C3A22, 0xFF2A2018, 0xFF3A3A3C);
        // Written out by hand because Positions has a single value for all middle cars, while the
        // tender differs from the coaches behind it. Engine and tender carry nobody, so five cars
        // seat 240. The last two places lie past the maximum of five and stay zero.
        t.capacity = {0, 0, 80, 80, 80, 0, 0};
        t.runCost = {900, 200, 250, 250, 250, 0, 0};
        t.price = {120000000, 20000000, 15000000, 15000000, 15000000, 0, 0};
        MakeHauled(t, S::SteamLocomotive, true, S::Coach, true);
        types.push_back(t);
    }
    // The one passenger unit whose end cars hold more than the middle car: 70, 60, 70 at its full
    // three cars.
    types.push_back(PassengerUnit({12, 1, 8, 6, 1, 1, 1, 3, 2, 40, 50000},
                                  {"湾岸LRT 100形", "Bayside LRV 100"},
                                  {"低床の路面電車", "Low-floor light rail car"}, "lrt01", L::LightRail, S::TramCab,
                                  S::Middle, 70, 60, 150, 25000000, 20000000, 0xFFF4F6F4, 0xFF2EA05E, kBlueGlass,
                                  kGreyRoof));
    {
        // Every car carries containers; a first car value of 1 selects the
        // formation table for the sums and marks container cars.
        AuthoredTrainType t = Make({13, 1, 6, 4, 1, 0, 4, 7, 7, 120, 300000},
                                   {"瑞穂貨物 M300形", "Mizuho Container EMU M300"},
                                   {"コンテナ電車", "Container multiple unit"}, "fc01", L::ContainerEmu, 0xFF1F3A78,
                                   0xFFC0C6CC, kDarkGlass, kDarkRoof);
        t.capacity = {1, 1, 1, 1, 1, 1, 1};
        t.runCost = {380, 300, 300, 300, 300, 300, 380};
        t.price = {42000000, 30000000, 30000000, 30000000, 30000000, 30000000, 42000000};
        // Called directly, as the tables above were filled by hand and PassengerUnit was not used;
        // Make has already set the folder the model names need.
        MakeMultipleUnit(t, S::ContainerCab, S::ContainerMiddle);
        types.push_back(t);
    }
    {
        AuthoredTrainType t = Make({14, 1, 7, 4, 2, 2, 3, 7, 7, 95, 240000},
                                   {"タンク貨物列車", "Mizuho Tank Freight"},
                                   {"石油を運ぶタンク車", "Tank cars for oil"}, "ft01", L::TankTrain, 0xFFB02A2A,
                                   0xFF38393C, kDarkGlass, kDarkRoof);
        // The 7 repeats maxCars from the Make call and has to change with it. The locomotive
        // carries nothing, so seven cars hold 6 x 45 = 270.
        t.capacity = Positions(7, 0, 45, 45);
        t.runCost = Positions(7, 700, 120, 120);
        t.price = Positions(7, 90000000, 8000000, 8000000);
        MakeHauled(t, S::Locomotive, false, S::TankWagon, false);
        types.push_back(t);
    }
    {
        AuthoredTrainType t = Make({15, 1, 7, 4, 3, 2, 3, 6, 6, 75, 200000},
                                   {"ホッパ貨物列車", "Mizuho Hopper Freight"},
                                   {"石灰石を運ぶホッパ車", "Hopper cars for limestone"}, "fh01", L::HopperTrain,
                                   0xFF2A50A0, 0xFFB6B2A6, kDarkGlass, kDarkRoof);
        // Six cars at most: a locomotive and five wagons of 35, together 175, with the seventh
        // place left at zero.
        t.capacity = Positions(6, 0, 35, 35);
        t.runCost = Positions(6, 650, 100, 100);
        t.price = Positions(6, 85000000, 6000000, 6000000);
        MakeHauled(t, S::Locomotive, false, S::HopperWagon, false);
        types.push_back(t);
    }

    // Through-running trains of the map-edge lines: copies of a type for
    // sale at the ids the lines name, out of the roster.
    struct Through {
        int32_t id;
        // Position in the types vector, which equals the id for the sixteen types above.
        int32_t source;
        AuthoredName name;
    };
    // {32, 7, ...} puts a copy of type 7 at id 32. It keeps the folder ltd02, the limit of 3 to 7
    // cars and the top speed of 160, and changes only id, defined, name and description.
    const Through through[] = {
        {32, 7, {"直通特急 R300系", "Through Ltd. Exp. R300"}},
        {33, 9, {"直通高速 H1系 16両", "Through High-speed H1"}},
        {34, 8, {"直通急行 K50系", "Through Express K50"}},
        {37, 2, {"直通 E20系 12両", "Through Commuter E20"}},
        {41, 0, {"直通 3000系 12両", "Through Series 3000"}},
        {42, 6, {"直通特急 7000系", "Through Ltd. Exp. 7000"}},
        {43, 1, {"直通 1000系 12両", "Through Series 1000"}},
        {44, 4, {"直通 地下鉄1000形", "Through Subway 1000"}},
        {50, 3, {"直通急行 5000系", "Through Express 5000"}},
        {52, 10, {"直通 DC30形", "Through Railcar DC30"}},
        {66, 13, {"直通コンテナ M300形", "Through Container M300"}},
        {69, 15, {"直通ホッパ貨物", "Through Hopper Freight"}},
        {99, 14, {"直通タンク貨物", "Through Tank Freight"}},
    };
    for (const Through& th : through) {
        // A copy by value, not a reference: the push_back below may reallocate the vector and
        // would leave a reference dangling.
        AuthoredTrainType t = types[static_cast<size_t>(th.source)];
        t.typeId = th.id;
        t.defined = 2;
        t.name = th.name;
        t.description = {"境界線を走る列車", "Train of the map-edge line"};
        types.push_back(t);
    }
    return types;
}

// Cuts the text to size - 1 bytes and zeroes the rest of the field, so the result is always
// terminated. The size must be at least 1, because size - 1 would wrap round at zero.
void CopyText(char* dst, size_t size, const std::string& text)
{
    std::memset(dst, 0, size);
    std::memcpy(dst, text.data(), std::min(text.size(), size - 1));
}

// Taking the array by reference keeps its length in the type, so sizeof gives 24 rather than the
// size of a pointer. Names longer than 23 bytes are cut.
void CopyModelName(char (&dst)[24], const std::string& name)
{
    CopyText(dst, sizeof dst, name);
}

}  // namespace

// The position in this list is the company number used in the Base lists, for example 2 for the
// subway types. Inserting or reordering entries would give existing trains another company. The
// list is built on the first call and the reference stays valid until the program ends.
const std::vector<AuthoredName>& GetAuthoredCompanies()
{
    static const std::vector<AuthoredName> companies = {
        {"東都急行電鉄", "Toto Express Railway"},
        {"港北電気鉄道", "Kohoku Electric Railway"},
        {"青葉市交通局", "Aoba City Transit Bureau"},
        {"瑞穂旅客鉄道", "Mizuho Passenger Railway"},
        {"瑞穂貨物鉄道", "Mizuho Freight Railway"},
        {"山手高原鉄道", "Yamate Kogen Railway"},
        {"湾岸ライトレール", "Bayside Light Rail"},
    };
    return companies;
}

// Ordered like the companies: the position is the category number of a type, for example 5 for the
// subway trains and 7 for tank and hopper freight.
const std::vector<AuthoredName>& GetAuthoredCategories()
{
    static const std::vector<AuthoredName> categories = {
        {"通勤形", "Commuter"},
        {"近郊形", "Suburban"},
        {"急行形", "Express"},
        {"特急形", "Limited Express"},
        {"高速鉄道", "High-speed"},
        {"地下鉄", "Subway"},
        {"コンテナ貨物", "Container Freight"},
        {"貨物", "Bulk Freight"},
        {"その他", "Special"},
    };
    return categories;
}

const std::vector<AuthoredTrainType>& GetAuthoredTrainTypes()
{
    static const std::vector<AuthoredTrainType> types = [] {
        std::vector<AuthoredTrainType> v = BuildTypes();
        // After sorting, position and id still agree only for ids 0 to 15; id 32 follows at
        // position 16. Find a type by its typeId, not by indexing this list.
        std::stable_sort(v.begin(), v.end(),
                         [](const AuthoredTrainType& a, const AuthoredTrainType& b) { return a.typeId < b.typeId; });
        return v;
    }();
    return types;
}

TrainTypeRecord MakeTrainTypeRecord(const AuthoredTrainType& type)
{
    TrainTypeRecord r;
    // Zeroing first leaves unused model rows and whatever else is not set below at zero.
    std::memset(&r, 0, sizeof r);
    r.m_iDefined = type.defined;
    r.m_iCategory = type.category;
    r.m_iCompany = type.company;
    r.m_iOrderKey = type.orderKey;
    r.m_iSoundSet = type.soundSet;
    r.m_iHornType = type.hornType;
    r.m_iMinCars = type.minCars;
    r.m_iMaxCars = type.maxCars;
    r.m_iStdCars = type.stdCars;
    r.m_iTopSpeed = type.topSpeed;
    r.m_iUpkeepBase = type.upkeepBase;
    for (int p = 0; p < TRAIN_MAX_CARS; ++p) {
        r.m_aiCarCapacity[p] = type.capacity[p];
        r.m_aiCarRunCost[p] = type.runCost[p];
        r.m_aiCarPrice[p] = type.price[p];
    }
    // Slot 0 of each text pair holds the Japanese text, converted from UTF-8 by Utf8ToCp932, and
    // slot 1 the English text as it stands.
    CopyText(r.m_szName[0], sizeof r.m_szName[0], Utf8ToCp932(type.name.japanese));
    CopyText(r.m_szName[1], sizeof r.m_szName[1], type.name.english);
    CopyText(r.m_szShortText[0], sizeof r.m_szShortText[0], Utf8ToCp932(type.description.japanese));
    CopyText(r.m_szShortText[1], sizeof r.m_szShortText[1], type.description.english);
    CopyText(r.m_szFolder, sizeof r.m_szFolder, type.folder);
    // The count is capped at the rows the record has room for, and the row loop below runs to this
    // capped count, so it cannot pass the end of either array.
    r.m_iModelCount = static_cast<int32_t>(std::min<size_t>(type.rows.size(), TRAIN_MODEL_ROWS));
    for (int n = 0; n < TRAIN_MAX_CARS; ++n) {
        // Index n describes the train of n + 1 cars on both sides, so the rows are copied without
        // a shift.
        std::memcpy(r.m_aFormation[n].m_abCarModel, type.formation[n], TRAIN_MAX_CARS);
        std::memcpy(r.m_aFormation[n].m_abMirror, type.mirror[n], TRAIN_MAX_CARS);
    }
    for (int k = 0; k < r.m_iModelCount; ++k) {
        const AuthoredModelRow& row = type.rows[static_cast<size_t>(k)];
        r.m_aModelRow[k].m_byMirrorRow = row.mirrorRow;
        CopyModelName(r.m_aModelRow[k].m_aszModel[0], row.body);
        CopyModelName(r.m_aModelRow[k].m_aszModel[1], row.lit);
        // An empty name, such as the third model of a middle car, becomes a field of zeros.
        CopyModelName(r.m_aModelRow[k].m_aszModel[2], row.extra);
    }
    return r;
}

std::vector<TrainTypeRecord> MakeTrainDataRecords()
{
    std::vector<TrainTypeRecord> records(TRAIN_DATA_RECORDS);
    for (TrainTypeRecord& r : records)
        std::memset(&r, 0, sizeof r);
    // The id is the index into the table. Ids that no type uses, such as 16 to 31, keep a zeroed
    // record with m_iDefined 0, and a type whose id lies outside the table is skipped without an
    // error.
    for (const AuthoredTrainType& t : GetAuthoredTrainTypes())
        if (t.typeId >= 0 && t.typeId < TRAIN_DATA_RECORDS)
            records[static_cast<size_t>(t.typeId)] = MakeTrainTypeRecord(t);
    return records;
}

// Lists each model once, in order of first use, and leaves out empty names. A multiple unit has
// nine name slots but gives six names, as its two cab rows share head and headl and the middle car
// has no third model. A through-running copy returns the same names as its source, because it
// keeps the rows.
std::vector<std::string> GetTrainModelNames(const AuthoredTrainType& type)
{
    std::vector<std::string> names;
    for (const AuthoredModelRow& row : type.rows)
        for (const std::string* n : {&row.body, &row.lit, &row.extra})
            if (!n->empty() && std::find(names.begin(), names.end(), *n) == names.end())
                names.push_back(*n);
    return names;
}

bool IsElectricLook(TrainLook look)
{
    // Names only the looks that are not electric, so a look added later counts as electric unless
    // it is listed here.
    return look != TrainLook::DieselRailcar && look != TrainLook::Steam;
}

// Alpha passes through unchanged. Colour values are clamped to 0..255 and their fractions cut off:
// 0xFF8C9298 at 0.5 gives 0xFF46494C, and at 2.0 all three channels stop at 255.
uint32_t ScaleColour(uint32_t argb, float f)
{
    uint32_t out = argb & 0xFF000000u;
    // Shifts 0, 8 and 16 visit blue, green and red; stopping before 24 keeps the loop off the
    // alpha byte.
    for (int shift = 0; shift < 24; shift += 8) {
        const float v = static_cast<float>((argb >> shift) & 0xFF) * f;
        out |= static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f)) << shift;
    }
    return out;
}
