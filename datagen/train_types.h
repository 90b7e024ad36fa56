// The demo train roster: the railroad companies, train categories and train
// types of the generated data tree. The type file, both language .ini files,
// the type icons and the car models are all written from this one table.
//
// Car positions: the per-car arrays (capacity, running cost, price) hold
// car position 0 for the first car and position maxCars - 1 for the last car
// of every formation; positions 1 .. maxCars - 2 are the middle cars.
//
// Model rows: every row names three models (body, lit part, extra part),
// spelt "<folder>_<part>" with the lit part ending in "l" and the extra part
// (lamps, drawn only while the lights are on) ending in "x"; an empty name
// means no model. A multiple unit has rows 0 (leading cab), 1 (middle car)
// and 2 (the cab as the trailing end, with tail lamps); row 0 and row 2 are
// each other's mirror row. The last car of a formation is the leading cab
// turned round (mirror flag 1).
//
// The type file holds TRAIN_DATA_RECORDS records. The types for sale lie at
// ids 0.. ; the long trains of the map-edge lines are through-running
// versions of them at the ids the edge lines name (kept out of the roster,
// sharing the folder, models and icons of the type they copy); every other
// id is an empty record.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/train_catalogue.h"

// What a whole train looks like; chooses the icon drawing and the car
// shapes.
enum class TrainLook : uint8_t {
    Commuter,
    Subway,
    Express,
    LimitedExpress,
    HighSpeed,
    DieselRailcar,
    Steam,
    LightRail,
    ContainerEmu,
    TankTrain,
    HopperTrain,
};

// The shape of one car model.
enum class TrainCarShape : uint8_t {
    Cab,              // flat-fronted driving car
    StreamlinedCab,   // raked front of an express driving car
    NoseCab,          // long nose of the high-speed train
    TramCab,          // low-floor light rail section
    Middle,           // passenger car without a cab
    ContainerCab,     // driving car of the container multiple unit
    ContainerMiddle,  // container flat car with a motor
    Locomotive,       // electric or diesel locomotive
    SteamLocomotive,
    Tender,
    Coach,            // hauled passenger coach
    TankWagon,
    HopperWagon,
};

// A pair of names of one language-independent thing (UTF-8 in the table,
// stored as cp932 in the files).
struct AuthoredName {
    const char* japanese;  // UTF-8
    const char* english;
};

struct AuthoredModelRow {
    TrainCarShape shape;
    uint8_t mirrorRow;
    std::string body;
    std::string lit;    // "" none
    std::string extra;  // "" none
};

constexpr int TRAIN_DATA_RECORDS = 100;

struct AuthoredTrainType {
    int32_t typeId;   // position in the type file
    int32_t defined;  // 1 in the roster; 2 a type kept out of the roster
    int32_t category;
    int32_t company;
    int32_t orderKey;
    int32_t soundSet;
    int32_t hornType;  // 0 electric two-tone, 1 air horn, 2 steam whistle, 3 diesel
    int32_t minCars;
    int32_t maxCars;
    int32_t stdCars;
    int32_t topSpeed;  // km/h
    int32_t upkeepBase;
    std::array<int32_t, TRAIN_MAX_CARS> capacity;
    std::array<int32_t, TRAIN_MAX_CARS> runCost;
    std::array<int32_t, TRAIN_MAX_CARS> price;
    AuthoredName name;
    AuthoredName description;  // the short text of the record
    std::string folder;        // below "train"
    TrainLook look;
    // Colours of the pictures and models (0xAARRGGBB).
    uint32_t bodyColour;
    uint32_t stripeColour;
    uint32_t windowColour;
    uint32_t roofColour;
    std::vector<AuthoredModelRow> rows;
    // Formation row n - 1 for n cars: the model row and mirror flag of car
    // image 0..6. Images from n - 1 on repeat the last car, so that the
    // last car position (maxCars - 1) shows it too.
    uint8_t formation[TRAIN_MAX_CARS][TRAIN_MAX_CARS];
    uint8_t mirror[TRAIN_MAX_CARS][TRAIN_MAX_CARS];
};

// The system railroad companies (keys #0000..), the train categories (keys
// #0000.. of "Train Type"; 6 and 7 are the freight categories).
const std::vector<AuthoredName>& GetAuthoredCompanies();
const std::vector<AuthoredName>& GetAuthoredCategories();
// The train types in type-id order (empty ids left out).
const std::vector<AuthoredTrainType>& GetAuthoredTrainTypes();

// The record of the type file for one authored type (names in cp932).
TrainTypeRecord MakeTrainTypeRecord(const AuthoredTrainType& type);
// The records of the whole type file, empty ids zero-filled.
std::vector<TrainTypeRecord> MakeTrainDataRecords();
// Every distinct model name of a type (bodies, lit parts, extra parts), in
// row order.
std::vector<std::string> GetTrainModelNames(const AuthoredTrainType& type);

// Whether a train of this look runs under wires (pantographs, no exhaust).
bool IsElectricLook(TrainLook look);
// An ARGB colour with red, green and blue times f (kept within 0..255),
// alpha as it is; the shades of one paint in the pictures and models.
uint32_t ScaleColour(uint32_t argb, float f);
