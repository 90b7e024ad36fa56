// The windows' fields of the save file's game-state chunks 2 and 3 (table
// in window_save.cpp), and their connection to the save code.
#pragma once

struct ChunkFieldTable;

const ChunkFieldTable& GetWindowChunkFields();
// Hands the table to the save code; the world creation calls it.
void ConnectWindowSaveFields();
