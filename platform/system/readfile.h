// Reads a whole file named by a Windows path into memory, or its start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/wintypes.h"

enum class ReadFileResult { Ok, NotFound, TooLarge, ReadError };

// The largest file read unless a caller says otherwise.
constexpr size_t READ_FILE_MAX_BYTES = 256u << 20;

// Files larger than `maxBytes` are refused (TooLarge) before anything is
// allocated, so a huge file cannot exhaust memory.
ReadFileResult ReadWholeFile(LPCSTR path, std::vector<uint8_t>& out, size_t maxBytes = READ_FILE_MAX_BYTES);

// Reads the first min(count, file size) bytes of a file into `out` and
// tells the whole file's size, found and refused as ReadWholeFile finds
// and refuses the file: a header read answers as the whole read would.
ReadFileResult ReadFileStart(LPCSTR path, size_t count, std::vector<uint8_t>& out, size_t& fileSize,
                             size_t maxBytes = READ_FILE_MAX_BYTES);
