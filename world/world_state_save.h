// The world model's fields of the save file's chunks 2 and 3 (table in
// world_state_save.cpp).
#pragma once

struct ChunkFieldTable;

const ChunkFieldTable& GetWorldStateChunkFields();
