// The sound table: every sound of the program by sound id (0..172) with its
// WAV file, whether it is streamed, whether it loops, its volume and its
// default fade times; and the engine's id lookup over it. The data generator
// writes the sound bank from the same table.
#pragma once

#include <map>

#include "platform/wintypes.h"

struct SoundTableRow {
    int32_t id;            // equal to the row index; -1 ends the table
    const char* path;      // the WAV file relative to the current directory
    uint8_t stream;        // 1: streamed, not preloaded
    uint8_t loop;          // handed to the voice every time the sound starts
    uint16_t volume;       // percent; only the low byte counts; 0 counts as 1
    int32_t reserved;      // 0 in every row
    uint16_t fadeInMs;     // default fade-in of a start
    uint16_t fadeOutMs;    // default fade-out of a stop: 100, 50 or 500
};

constexpr int SOUND_TABLE_ROWS = 173;
// The rows followed by the terminator row (id -1, empty path).
extern const SoundTableRow g_SoundTable[SOUND_TABLE_ROWS + 1];

// Sound ids the players name.
constexpr int SOUND_ID_FIRST_TUNE = 159;  // the music, streamed: 159..172
constexpr int SOUND_ID_LAST_TUNE = 172;
constexpr int SOUND_ID_WINDOW_OPEN = 158;

class CSoundTableMap {
public:
    CSoundTableMap() { Reset(); }

    // Clears the map and refills it from g_SoundTable: the first row always,
    // then every row up to the one before a row with id -1; a later row with
    // an id already present replaces the earlier one.
    void Reset();

    bool HasRow(int id) const { return Find(id) != nullptr; }
    const char* GetPath(int id) const;
    uint8_t GetStreamFlag(int id) const;
    uint8_t GetLoopFlag(int id) const;
    // Low byte of the volume x 0.01; 0.01 for a byte of 0 or an id without a row.
    float GetVolumeFactor(int id) const;
    uint16_t GetFadeInMs(int id) const;
    uint16_t GetFadeOutMs(int id) const;
    int32_t GetReserved(int id) const;
    // Id of the table row at `index`, -1 past the row count.
    int GetIdAt(int index) const;
    int GetCount() const { return m_nCount; }

    const SoundTableRow* Find(int id) const;

private:
    std::map<int, const SoundTableRow*> m_Rows;
    int m_nCount = 0;
};

// Clears and refills the map; false without a map.
bool ResetSoundTableMap(CSoundTableMap* map);
