/*
 * Holds the sound files as constant data and answers lookups by sound id over them. Reset walks
 * the array once and stores under each id a pointer to its row; the column getters go through Find
 * and give a neutral answer for an id that has no row. The rows stay in the array, so the map
 * copies no row and a row pointer stays good after another Reset. GetIdAt goes by array position
 * instead, bounded by the count Reset left. The walk ends at the terminator, so a new row goes
 * before it and SOUND_TABLE_ROWS grows along with it.
 */
#include "sound/sound_table.h"

// Columns: id, path, stream, loop, volume percent, reserved, fade-in ms,
// fade-out ms.
const SoundTableRow g_SoundTable[SOUND_TABLE_ROWS + 1] = {
    {0, "SoundData\\se_s\\se_s01.wav", 0, 0, 100, 0, 0, 100},
    {1, "SoundData\\se_s\\se_s02.wav", 0, 0, 100, 0, 0, 100},
    {2, "SoundData\\se_s\\se_s03.wav", 0, 0, 100, 0, 0, 100},
    {3, "SoundData\\se_s\\se_s04.wav", 0, 0, 100, 0, 0, 100},
    {4, "SoundData\\se_s\\se_s05.wav", 0, 0, 100, 0, 0, 100},
    {5, "SoundData\\se_s\\se_s06.wav", 0, 0, 100, 0, 0, 100},
    {6, "SoundData\\se_s\\se_s07.wav", 0, 0, 100, 0, 0, 100},
    {7, "SoundData\\se_s\\se_s12.wav", 0, 0, 100, 0, 0, 100},
    {8, "SoundData\\se_s\\se_s13.wav", 0, 0, 100, 0, 0, 100},
    {9, "SoundData\\se_s\\se_s14.wav", 0, 0, 100, 0, 0, 100},
    {10, "SoundData\\se_s\\se_s15.wav", 0, 0, 100, 0, 0, 100},
    {11, "SoundData\\se_c\\se_c01.wav", 0, 1, 100, 0, 0, 100},
    {12, "SoundData\\se_c\\se_c02.wav", 0, 1, 100, 0, 0, 100},
    {13, "SoundData\\se_c\\se_c11.wav", 0, 0, 100, 0, 0, 100},
    {14, "SoundData\\se_c\\se_c12.wav", 0, 0, 100, 0, 0, 100},
    {15, "SoundData\\se_c\\se_c13.wav", 0, 0, 100, 0, 0, 100},
    {16, "SoundData\\se_c\\se_c14.wav", 0, 0, 100, 0, 0, 100},
    {17, "SoundData\\se_c\\se_c15.wav", 0, 0, 100, 0, 0, 100},
    {18, "SoundData\\se_c\\se_c16.wav", 0, 0, 100, 0, 0, 100},
    {19, "SoundData\\se_c\\se_c17.wav", 0, 0, 100, 0, 0, 100},
    {20, "SoundData\\se_c\\se_c18.wav", 0, 0, 100, 0, 0, 100},
    {21, "SoundData\\se_c\\se_c19.wav", 0, 0, 100, 0, 0, 100},
    {22, "SoundData\\se_c\\se_c20.wav", 0, 0, 100, 0, 0, 100},
    {23, "SoundData\\se_c\\se_c22.wav", 0, 0, 100, 0, 0, 100},
    {24, "SoundData\\se_c\\se_c23.wav", 0, 0, 100, 0, 0, 100},
    {25, "SoundData\\se_t\\se_t01.wav", 0, 0, 100, 0, 0, 100},
    {26, "SoundData\\se_t\\se_t01b.wav", 0, 0, 100, 0, 0, 100},
    {27, "SoundData\\se_t\\se_t01c.wav", 0, 0, 100, 0, 0, 100},
    {28, "SoundData\\se_t\\se_t02.wav", 0, 1, 100, 0, 0, 100},
    {29, "SoundData\\se_t\\se_t02b.wav", 0, 1, 100, 0, 0, 100},
    {30, "SoundData\\se_t\\se_t02c.wav", 0, 1, 100, 0, 0, 100},
    {31, "SoundData\\se_t\\se_t03.wav", 0, 0, 100, 0, 0, 100},
    {32, "SoundData\\se_t\\se_t03b.wav", 0, 0, 100, 0, 0, 100},
    {33, "SoundData\\se_t\\se_t03c.wav", 0, 0, 100, 0, 0, 100},
    {34, "SoundData\\se_t\\se_t07.wav", 0, 0, 100, 0, 0, 100},
    {35, "SoundData\\se_t\\se_t07b.wav", 0, 0, 100, 0, 0, 100},
    {36, "SoundData\\se_t\\se_t07c.wav", 0, 0, 100, 0, 0, 100},
    {37, "SoundData\\se_t\\se_t08.wav", 0, 1, 100, 0, 0, 100},
    {38, "SoundData\\se_t\\se_t08b.wav", 0, 1, 100, 0, 0, 100},
    {39, "SoundData\\se_t\\se_t08c.wav", 0, 1, 100, 0, 0, 100},
    {40, "SoundData\\se_t\\se_t09.wav", 0, 0, 100, 0, 0, 100},
    {41, "SoundData\\se_t\\se_t09b.wav", 0, 0, 100, 0, 0, 100},
    {42, "SoundData\\se_t\\se_t09c.wav", 0, 0, 100, 0, 0, 100},
    {43, "SoundData\\se_t\\se_t21.wav", 0, 0, 100, 0, 0, 100},
    {44, "SoundData\\se_t\\se_t21b.wav", 0, 0, 100, 0, 0, 100},
    {45, "SoundData\\se_t\\se_t21c.wav", 0, 0, 100, 0, 0, 100},
    {46, "SoundData\\se_t\\se_t22.wav", 0, 1, 100, 0, 0, 100},
    {47, "SoundData\\se_t\\se_t22b.wav", 0, 1, 100, 0, 0, 100},
    {48, "SoundData\\se_t\\se_t22c.wav", 0, 1, 100, 0, 0, 100},
    {49, "SoundData\\se_t\\se_t23.wav", 0, 0, 100, 0, 0, 100},
    {50, "SoundData\\se_t\\se_t23b.wav", 0, 0, 100, 0, 0, 100},
    {51, "SoundData\\se_t\\se_t23c.wav", 0, 0, 100, 0, 0, 100},
    {52, "SoundData\\se_t\\se_t41.wav", 0, 0, 80, 0, 0, 100},
    {53, "SoundData\\se_t\\se_t41b.wav", 0, 0, 90, 0, 0, 100},
    {54, "SoundData\\se_t\\se_t41c.wav", 0, 0, 100, 0, 0, 100},
    {55, "SoundData\\se_t\\se_t42.wav", 0, 1, 80, 0, 0, 100},
    {56, "SoundData\\se_t\\se_t42b.wav", 0, 1, 90, 0, 0, 100},
    {57, "SoundData\\se_t\\se_t42c.wav", 0, 1, 100, 0, 0, 100},
    {58, "SoundData\\se_t\\se_t43.wav", 0, 0, 80, 0, 0, 100},
    {59, "SoundData\\se_t\\se_t43b.wav", 0, 0, 90, 0, 0, 100},
    {60, "SoundData\\se_t\\se_t43c.wav", 0, 0, 100, 0, 0, 100},
    {61, "SoundData\\se_t\\se_t44.wav", 0, 0, 70, 0, 0, 100},
    {62, "SoundData\\se_t\\se_t44b.wav", 0, 0, 50, 0, 0, 100},
    {63, "SoundData\\se_t\\se_t44c.wav", 0, 0, 80, 0, 0, 100},
    {64, "SoundData\\se_t\\se_t45.wav", 0, 1, 70, 0, 0, 100},
    {65, "SoundData\\se_t\\se_t45b.wav", 0, 1, 50, 0, 0, 100},
    {66, "SoundData\\se_t\\se_t45c.wav", 0, 1, 80, 0, 0, 100},
    {67, "SoundData\\se_t\\se_t46.wav", 0, 0, 70, 0, 0, 100},
    {68, "SoundData\\se_t\\se_t46b.wav", 0, 0, 50, 0, 0, 100},
    {69, "SoundData\\se_t\\se_t46c.wav", 0, 0, 80, 0, 0, 100},
    {70, "SoundData\\se_t\\se_t71.wav", 0, 1, 100, 0, 0, 100},
    {71, "SoundData\\se_t\\se_th01.wav", 0, 0, 100, 0, 0, 100},
    {72, "SoundData\\se_t\\se_th02.wav", 0, 0, 100, 0, 0, 100},
    {73, "SoundData\\se_t\\se_th03.wav", 0, 0, 100, 0, 0, 100},
    {74, "SoundData\\se_t\\se_th04.wav", 0, 0, 100, 0, 0, 100},
    {75, "SoundData\\se_t\\se_ts01.wav", 0, 1, 100, 0, 0, 100},
    {76, "SoundData\\se_t\\se_ts01b.wav", 0, 1, 100, 0, 0, 100},
    {77, "SoundData\\se_t\\se_ts01c.wav", 0, 1, 100, 0, 0, 100},
    {78, "SoundData\\se_t\\se_ts02.wav", 0, 0, 100, 0, 0, 100},
    {79, "SoundData\\se_t\\se_ts03.wav", 0, 0, 100, 0, 0, 100},
    {80, "SoundData\\se_t\\se_ts04.wav", 0, 0, 100, 0, 0, 100},
    {81, "SoundData\\se_t\\se_ts05.wav", 0, 0, 100, 0, 0, 100},
    {82, "SoundData\\se_t\\se_ts06.wav", 0, 0, 100, 0, 0, 100},
    {83, "SoundData\\se_t\\se_t01p.wav", 0, 0, 100, 0, 0, 50},
    {84, "SoundData\\se_t\\se_t01bp.wav", 0, 0, 100, 0, 0, 50},
    {85, "SoundData\\se_t\\se_t01cp.wav", 0, 0, 100, 0, 0, 50},
    {86, "SoundData\\se_t\\se_t02p.wav", 0, 1, 100, 0, 0, 50},
    {87, "SoundData\\se_t\\se_t02bp.wav", 0, 1, 100, 0, 0, 50},
    {88, "SoundData\\se_t\\se_t02cp.wav", 0, 1, 100, 0, 0, 50},
    {89, "SoundData\\se_t\\se_t03p.wav", 0, 0, 100, 0, 0, 50},
    {90, "SoundData\\se_t\\se_t03bp.wav", 0, 0, 100, 0, 0, 50},
    {91, "SoundData\\se_t\\se_t03cp.wav", 0, 0, 100, 0, 0, 50},
    {92, "SoundData\\se_t\\se_t07p.wav", 0, 0, 100, 0, 0, 50},
    {93, "SoundData\\se_t\\se_t07bp.wav", 0, 0, 100, 0, 0, 50},
    {94, "SoundData\\se_t\\se_t07cp.wav", 0, 0, 100, 0, 0, 50},
    {95, "SoundData\\se_t\\se_t08p.wav", 0, 1, 100, 0, 0, 50},
    {96, "SoundData\\se_t\\se_t08bp.wav", 0, 1, 100, 0, 0, 50},
    {97, "SoundData\\se_t\\se_t08cp.wav", 0, 1, 100, 0, 0, 50},
    {98, "SoundData\\se_t\\se_t09p.wav", 0, 0, 100, 0, 0, 50},
    {99, "SoundData\\se_t\\se_t09bp.wav", 0, 0, 100, 0, 0, 50},
    {100, "SoundData\\se_t\\se_t09cp.wav", 0, 0, 100, 0, 0, 50},
    {101, "SoundData\\se_t\\se_t21p.wav", 0, 0, 100, 0, 0, 50},
    {102, "SoundData\\se_t\\se_t21bp.wav", 0, 0, 100, 0, 0, 50},
    {103, "SoundData\\se_t\\se_t21cp.wav", 0, 0, 100, 0, 0, 50},
    {104, "SoundData\\se_t\\se_t22p.wav", 0, 1, 100, 0, 0, 50},
    {105, "SoundData\\se_t\\se_t22bp.wav", 0, 1, 100, 0, 0, 50},
    {106, "SoundData\\se_t\\se_t22cp.wav", 0, 1, 100, 0, 0, 50},
    {107, "SoundData\\se_t\\se_t23p.wav", 0, 0, 100, 0, 0, 50},
    {108, "SoundData\\se_t\\se_t23bp.wav", 0, 0, 100, 0, 0, 50},
    {109, "SoundData\\se_t\\se_t23cp.wav", 0, 0, 100, 0, 0, 50},
    {110, "SoundData\\se_t\\se_t41p.wav", 0, 0, 80, 0, 0, 50},
    {111, "SoundData\\se_t\\se_t41bp.wav", 0, 0, 90, 0, 0, 50},
    {112, "SoundData\\se_t\\se_t41cp.wav", 0, 0, 100, 0, 0, 50},
    {113, "SoundData\\se_t\\se_t42p.wav", 0, 1, 80, 0, 0, 50},
    {114, "SoundData\\se_t\\se_t42bp.wav", 0, 1, 90, 0, 0, 50},
    {115, "SoundData\\se_t\\se_t42cp.wav", 0, 1, 100, 0, 0, 50},
    {116, "SoundData\\se_t\\se_t43p.wav", 0, 0, 80, 0, 0, 50},
    {117, "SoundData\\se_t\\se_t43bp.wav", 0, 0, 90, 0, 0, 50},
    {118, "SoundData\\se_t\\se_t43cp.wav", 0, 0, 100, 0, 0, 50},
    {119, "SoundData\\se_t\\se_t44p.wav", 0, 0, 70, 0, 0, 50},
    {120, "SoundData\\se_t\\se_t44bp.wav", 0, 0, 50, 0, 0, 50},
    {121, "SoundData\\se_t\\se_t44cp.wav", 0, 0, 80, 0, 0, 50},
    {122, "SoundData\\se_t\\se_t45p.wav", 0, 1, 70, 0, 0, 50},
    {123, "SoundData\\se_t\\se_t45bp.wav", 0, 1, 50, 0, 0, 50},
    {124, "SoundData\\se_t\\se_t45cp.wav", 0, 1, 80, 0, 0, 50},
    {125, "SoundData\\se_t\\se_t46p.wav", 0, 0, 70, 0, 0, 50},
    {126, "SoundData\\se_t\\se_t46bp.wav", 0, 0, 50, 0, 0, 50},
    {127, "SoundData\\se_t\\se_t46cp.wav", 0, 0, 80, 0, 0, 50},
    {128, "SoundData\\se_t\\se_t71p.wav", 0, 1, 100, 0, 0, 50},
    {129, "SoundData\\se_t\\se_th01p.wav", 0, 0, 100, 0, 0, 50},
    {130, "SoundData\\se_t\\se_th02p.wav", 0, 0, 100, 0, 0, 50},
    {131, "SoundData\\se_t\\se_th03p.wav", 0, 0, 100, 0, 0, 50},
    {132, "SoundData\\se_t\\se_th04p.wav", 0, 0, 100, 0, 0, 50},
    {133, "SoundData\\se_t\\se_ts01p.wav", 0, 1, 100, 0, 0, 50},
    {134, "SoundData\\se_t\\se_ts01bp.wav", 0, 1, 100, 0, 0, 50},
    {135, "SoundData\\se_t\\se_ts01cp.wav", 0, 1, 100, 0, 0, 50},
    {136, "SoundData\\se_t\\se_ts02p.wav", 0, 0, 100, 0, 0, 50},
    {137, "SoundData\\se_t\\se_ts03p.wav", 0, 0, 100, 0, 0, 50},
    {138, "SoundData\\se_t\\se_ts04p.wav", 0, 0, 100, 0, 0, 50},
    {139, "SoundData\\se_t\\se_ts05p.wav", 0, 0, 100, 0, 0, 50},
    {140, "SoundData\\se_t\\se_ts06p.wav", 0, 0, 100, 0, 0, 50},
    {141, "SoundData\\se_z\\se_z01.wav", 0, 0, 100, 0, 0, 100},
    {142, "SoundData\\se_z\\se_z02.wav", 0, 1, 100, 0, 0, 100},
    {143, "SoundData\\se_z\\se_z04.wav", 0, 0, 100, 0, 0, 100},
    {144, "SoundData\\se_z\\se_z05.wav", 0, 0, 100, 0, 0, 100},
    {145, "SoundData\\se_z\\se_z06.wav", 0, 0, 100, 0, 0, 100},
    {146, "SoundData\\se_z\\se_z07.wav", 0, 0, 100, 0, 0, 100},
    {147, "SoundData\\se_z\\se_z08.wav", 0, 0, 100, 0, 0, 100},
    {148, "SoundData\\se_z\\se_z09.wav", 0, 1, 100, 0, 0, 100},
    {149, "SoundData\\se_z\\se_z10.wav", 0, 1, 100, 0, 0, 100},
    {150, "SoundData\\se_z\\se_z11.wav", 0, 1, 100, 0, 0, 100},
    {151, "SoundData\\se_z\\se_z12.wav", 0, 0, 100, 0, 0, 100},
    {152, "SoundData\\se_z\\se_z13.wav", 0, 0, 100, 0, 0, 100},
    {153, "SoundData\\se_z\\se_z14.wav", 0, 1, 100, 0, 0, 100},
    {154, "SoundData\\se_z\\se_z15.wav", 0, 1, 100, 0, 0, 100},
    {155, "SoundData\\se_z\\se_z16.wav", 0, 0, 100, 0, 0, 100},
    {156, "SoundData\\se_z\\se_z17.wav", 0, 0, 100, 0, 0, 100},
    {157, "SoundData\\se_z\\se_z18.wav", 0, 0, 100, 0, 0, 100},
    {158, "SoundData\\Whip 06b.wav", 0, 0, 100, 0, 0, 100},
    {159, "SoundData\\bgm\\bgm00.wav", 1, 0, 100, 0, 0, 500},
    {160, "SoundData\\bgm\\bgm01.wav", 1, 0, 100, 0, 0, 500},
    {161, "SoundData\\bgm\\bgm02.wav", 1, 0, 100, 0, 0, 500},
    {162, "SoundData\\bgm\\bgm03.wav", 1, 0, 100, 0, 0, 500},
    {163, "SoundData\\bgm\\bgm04.wav", 1, 0, 100, 0, 0, 500},
    {164, "SoundData\\bgm\\bgm05.wav", 1, 0, 100, 0, 0, 500},
    {165, "SoundData\\bgm\\bgm06.wav", 1, 0, 100, 0, 0, 500},
    {166, "SoundData\\bgm\\bgm07.wav", 1, 0, 100, 0, 0, 500},
    {167, "SoundData\\bgm\\bgm08.wav", 1, 0, 100, 0, 0, 500},
    {168, "SoundData\\bgm\\bgm09.wav", 1, 0, 100, 0, 0, 500},
    {169, "SoundData\\bgm\\bgm10.wav", 1, 0, 100, 0, 0, 500},
    {170, "SoundData\\bgm\\bgm11.wav", 1, 0, 100, 0, 0, 500},
    {171, "SoundData\\bgm\\bgm12.wav", 1, 0, 100, 0, 0, 500},
    {172, "SoundData\\bgm\\bgm13.wav", 1, 0, 100, 0, 0, 500},
    {-1, "", 0, 0, 0, 0, 0, 0},
};

// Rebuilds the map from nothing, so calling it again gives the same content and not a doubled
// count. The array is initialised from constants and is therefore ready before any constructor
// runs, which lets even a global map object call this from its constructor. No lock is taken here:
// a lookup on another thread must not overlap the refill, since it could find the map half empty.
void CSoundTableMap::Reset()
{
    m_Rows.clear();
    // The count has to restart along with the map, because GetIdAt takes it as its upper bound;
    // carried over from an earlier fill it would let an index run past the array.
    m_nCount = 0;
    // The first row is always taken; the walk stops at the row before the
    // terminator.
    for (int i = 0;; ++i) {
        // Assigning through the index operator, rather than inserting, is what lets a later row
        // win over an earlier one with the same id.
        m_Rows[g_SoundTable[i].id] = &g_SoundTable[i];
        // Counts rows walked, not distinct ids. With a repeated id the count would be larger than
        // the map, which is what GetIdAt needs, as it indexes the array. For the present table
        // both are 173.
        ++m_nCount;
        // Looks one row ahead, so the terminator itself is never stored and an id of -1 finds
        // nothing. At i = 172 the next row is the terminator and the walk ends with 173 rows
        // counted.
        if (g_SoundTable[i + 1].id == -1)
            break;
    }
}

// The single lookup behind HasRow and the column getters. It uses find and not the index operator,
// which would add a null entry for each unknown id and could not be used in a const method. The
// result points into the constant array: the caller does not own it and need not copy it.
const SoundTableRow* CSoundTableMap::Find(int id) const
{
    auto it = m_Rows.find(id);
    return it == m_Rows.end() ? nullptr : it->second;
}

// Gives the literal from the table, which lives as long as the program and must not be freed. An
// id without a row gives null, so a caller has to test the result before using it as a string.
const char* CSoundTableMap::GetPath(int id) const
{
    const SoundTableRow* r = Find(id);
    return r ? r->path : nullptr;
}

// An unknown id answers 0, the same as a row that is not streamed; HasRow tells the two apart. In
// the table the ids 159 to 172 carry a 1.
uint8_t CSoundTableMap::GetStreamFlag(int id) const
{
    const SoundTableRow* r = Find(id);
    return r ? r->stream : 0;
}

// Ids 11 and 12 give 1, id 13 gives 0. The streamed rows 159 to 172 also give 0, so nothing in the
// table makes a tune repeat. An id without a row reads as not looping.
uint8_t CSoundTableMap::GetLoopFlag(int id) const
{
    const SoundTableRow* r = Find(id);
    return r ? r->loop : 0;
}

// Turns the percent column into a gain factor: id 52 has 80 and gives 0.8, and its partner row 110
// has the same 80, so both variants are equally loud.
float CSoundTableMap::GetVolumeFactor(int id) const
{
    const SoundTableRow* r = Find(id);
    // The mask drops the high byte, so a percent above 255 wraps: 300 would count as 44 and give
    // 0.44, and 256 would count as 0. An id without a row joins the zero case below.
    const int percent = r ? (r->volume & 0xFF) : 0;
    // The result never reaches 0. A percent of 0 gives the same 0.01 as a percent of 1, so a row
    // cannot be silenced through its volume column.
    return percent == 0 ? 0.01f : static_cast<float>(percent) * 0.01f;
}

// Every row now holds 0, which is also the answer for an unknown id, so a sound starts without a
// fade unless a row is given a time here.
uint16_t CSoundTableMap::GetFadeInMs(int id) const
{
    const SoundTableRow* r = Find(id);
    return r ? r->fadeInMs : 0;
}

// The variants differ here: id 25 gives 100 ms, its partner 83 gives 50 ms, and a tune such as 159
// gives 500 ms. An unknown id gives 0, a value that no sound row has.
uint16_t CSoundTableMap::GetFadeOutMs(int id) const
{
    const SoundTableRow* r = Find(id);
    return r ? r->fadeOutMs : 0;
}

// The column is 0 throughout, so a known and an unknown id cannot be told apart by this answer.
int32_t CSoundTableMap::GetReserved(int id) const
{
    const SoundTableRow* r = Find(id);
    return r ? r->reserved : 0;
}

// Reads the array directly and not the map, so walking the indexes from 0 to GetCount() - 1 visits
// the rows in table order, with a repeated id showing up once for each of its rows.
int CSoundTableMap::GetIdAt(int index) const
{
    // Index 172 gives id 172; index 173 is the terminator's place and is refused by the count, as
    // is a negative index. The -1 returned then is not a usable id, because Reset stores no row
    // under it.
    return index >= 0 && index < m_nCount ? g_SoundTable[index].id : -1;
}

// A form of Reset for callers that hold a pointer which may be null. The constructor has already
// filled the map, so this is needed for a rebuild and not before first use.
bool ResetSoundTableMap(CSoundTableMap* map)
{
    if (!map)
        return false;
    map->Reset();
    return true;
}
