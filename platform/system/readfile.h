// Reads a whole file named by a Windows path into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/wintypes.h"

enum class ReadFileResult { Ok, NotFound, TooLarge, ReadError };

// Files larger than `maxBytes` are refused (TooLarge) before anything is
// allocated, so a huge file cannot exhaust memory.
ReadFileResult ReadWholeFile(LPCSTR path, std::vector<uint8_t>& out, size_t maxBytes = 256u << 20);
