// cp932 decoding for the GDI stand-in's text boundary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Unicode code points of cp932 bytes, one per character; bytes that form
// no character come out as '?'.
std::vector<uint32_t> GdiDecodeCp932(const char* text, int length);
std::string GdiCp932ToUtf8(const char* text, int length);
