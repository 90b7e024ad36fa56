// Connects the windows' fields of the save file's game-state chunks.
#pragma once

void ConnectWindowSaveFields();
