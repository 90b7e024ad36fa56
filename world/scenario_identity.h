// The identity of the running scenario: its built-in number, whether the
// world came from a new-game file, and its four texts (game name, city
// name, railway company name, description), cp932. Scenario start sets them,
// the save file stores them (its first game-state chunk and the header
// block's info record) and the title card shows them.
#pragma once

#include <cstdint>

struct ChunkFieldTable;

constexpr int SCENARIO_NAME_BYTES = 128;
constexpr int SCENARIO_TEXT_BYTES = 512;

extern int32_t g_nScenarioNumber;
extern int32_t g_bNewGame;
extern char g_szScenarioName[SCENARIO_NAME_BYTES];
extern char g_szCityName[SCENARIO_NAME_BYTES];
extern char g_szCompanyName[SCENARIO_NAME_BYTES];
extern char g_szScenarioText[SCENARIO_TEXT_BYTES];

// The texts before any scenario: "臨海都市", "東京", "ＱＺ" and no description.
void ResetScenarioIdentity();

// The identity's fields of the save file's chunk 1 (table in
// scenario_identity_save.cpp).
const ChunkFieldTable& GetScenarioIdentityChunkFields();
