// The pictures of the in-game windows, the title card, the result panel,
// the event cards, the staff roll, the secretary faces and the loading
// screen.
#pragma once

#include <string>

// Writes every row of the UI picture table, the 32 staff faces and the nine
// loading-screen pictures under the data root.
bool GenerateUiPictures(const std::string& root);
