/*
 * Holds the running scenario's number, new-game flag and texts as globals, and puts them back to
 * their starting values on request.
 */
#include "world/scenario_identity.h"

#include <cstring>

int32_t g_nScenarioNumber = 0;
int32_t g_bNewGame = 0;
char g_szScenarioName[SCENARIO_NAME_BYTES] = "\x97\xD5\x8A\x43\x93\x73\x8E\x73";  // 臨海都市
char g_szCityName[SCENARIO_NAME_BYTES] = "\x93\x8C\x8B\x9E";                      // 東京
char g_szCompanyName[SCENARIO_NAME_BYTES] = "\x82\x70\x82\x79";                   // ＱＺ
char g_szScenarioText[SCENARIO_TEXT_BYTES] = "";

void ResetScenarioIdentity()
{
    g_nScenarioNumber = 0;
    g_bNewGame = 0;
    // Each buffer is cleared whole because the save chunk stores it at full size; strcpy alone
    // would leave old bytes behind the terminator.
    std::memset(g_szScenarioName, 0, sizeof g_szScenarioName);
    std::memset(g_szCityName, 0, sizeof g_szCityName);
    std::memset(g_szCompanyName, 0, sizeof g_szCompanyName);
    std::memset(g_szScenarioText, 0, sizeof g_szScenarioText);
    std::strcpy(g_szScenarioName, "\x97\xD5\x8A\x43\x93\x73\x8E\x73");
    std::strcpy(g_szCityName, "\x93\x8C\x8B\x9E");
    std::strcpy(g_szCompanyName, "\x82\x70\x82\x79");
}
