// The scenario identity's chunk 1 (904 bytes):
//
//   0 scenario number, 4 new-game flag, 8 game name, 136 city name,
//   264 company name (128 bytes each), 392 description (512 bytes).
//
// A text is taken from the file always terminated; a scenario number
// outside the built-in table is refused.
#include <cstring>

#include "core/chunk_fields.h"
#include "world/scenario_identity.h"

namespace {

template <char* Text, size_t Size>
void TakeText(const BYTE* src)
{
    std::memcpy(Text, src, Size);
    Text[Size - 1] = '\0';
}

const ChunkField kFields[] = {
    {1, 0, 4, &g_nScenarioNumber, CHUNK_FIELD_SAVED, "g_nScenarioNumber"},
    {1, 4, 4, &g_bNewGame, CHUNK_FIELD_SAVED, "g_bNewGame"},
    {1, 8, SCENARIO_NAME_BYTES, g_szScenarioName, CHUNK_FIELD_SAVED, "g_szScenarioName", nullptr,
     TakeText<g_szScenarioName, SCENARIO_NAME_BYTES>},
    {1, 136, SCENARIO_NAME_BYTES, g_szCityName, CHUNK_FIELD_SAVED, "g_szCityName", nullptr,
     TakeText<g_szCityName, SCENARIO_NAME_BYTES>},
    {1, 264, SCENARIO_NAME_BYTES, g_szCompanyName, CHUNK_FIELD_SAVED, "g_szCompanyName", nullptr,
     TakeText<g_szCompanyName, SCENARIO_NAME_BYTES>},
    {1, 392, SCENARIO_TEXT_BYTES, g_szScenarioText, CHUNK_FIELD_SAVED, "g_szScenarioText", nullptr,
     TakeText<g_szScenarioText, SCENARIO_TEXT_BYTES>},
};

// The scenario number indexes the built-in scenario tables.
BOOL Check(int chunk, const BYTE* s)
{
    if (chunk != 1) return TRUE;
    int32_t number = 0;
    std::memcpy(&number, s, 4);
    return number >= 0 && number <= 3;
}

}  // namespace

const ChunkFieldTable& GetScenarioIdentityChunkFields()
{
    static const ChunkFieldTable table = MakeChunkFieldTable("scenario identity", kFields, Check);
    return table;
}
