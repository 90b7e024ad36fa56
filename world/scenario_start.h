// The built-in scenario table of a new game and the world-level steps of a
// scenario start: the structure records of a freshly built map and the file
// name of a new-game file.
#pragma once

#include <cstdint>
#include <string>

struct ScenarioRow {
    const char* title;        // cp932
    const char* city;
    const char* company;
    const char* description;  // lines separated by LF
    int32_t year, month, day, hour;
    int64_t funds;
    int8_t weatherKind;
};
constexpr int SCENARIO_ROWS = 4;
extern const ScenarioRow g_ScenarioTable[SCENARIO_ROWS];
// The row a scenario index sets up: above 2 is row 3, below 0 row 0.
int ScenarioRowOf(int index);

// "Data\NewGame\QZ-NewGame" + the index as two digits + ".qzd".
std::string BuildNewGameFileName(int index);
// Every map cell's structure record set up for a new game: factories and
// station squares belong to the company, yards keep their flag, others not.
void InitAllStructureRecords();
