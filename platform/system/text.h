// Text encodings. Every text of the program is held as cp932 (Shift-JIS)
// bytes; conversion to UTF-8 happens only where text meets the font engine or
// the desktop (window titles, message boxes).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/wintypes.h"

// First byte of a two-byte cp932 character: 0x81..0x9F and 0xE0..0xFC.
constexpr bool IsCp932LeadByte(BYTE b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
// Second byte of a two-byte character: 0x40..0x7E and 0x80..0xFC.
constexpr bool IsCp932TrailByte(BYTE b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}
// The system call of the same meaning, for code that asks the desktop's name.
inline BOOL IsDBCSLeadByte(BYTE b) { return IsCp932LeadByte(b) ? TRUE : FALSE; }

// Length in bytes (1 or 2) of the character that starts at text[pos]; a lead
// byte at the very end counts as a one-byte character. 0 when pos is at or
// beyond the end.
size_t Cp932CharLength(std::string_view text, size_t pos);
// Position of the character after the one at pos (never beyond the end).
inline size_t Cp932Next(std::string_view text, size_t pos)
{
    return pos + Cp932CharLength(text, pos);
}
// Start of the character that ends just before pos, walking from the start
// of the text as cp932 demands (a trail byte can look like a lead byte).
size_t Cp932Prev(std::string_view text, size_t pos);
// Number of characters (not bytes) in the text.
size_t Cp932CharCount(std::string_view text);

// Conversions. Bytes that the source encoding does not define, and
// characters that the target encoding cannot hold, each become one '?'.
// The conversion never fails and never stops early.
std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);

// Decodes the cp932 text to Unicode code points (the font boundary); an
// undefined character gives '?'.
std::u32string Cp932ToUtf32(std::string_view cp932);
