// Message formatting with numbered inserts: %1 .. %99, each optionally with a
// printf conversion written between exclamation marks (%2!d!, %1!5.2f!).
//
//   %n      line break ("\n")        %r  carriage return   %t  tab
//   %%      percent sign             %!  exclamation mark  %.  full stop
//   %space  space                    %0  ends the output here
//
// Inserts are taken by their number, not by their place in the pattern. A
// number without a value inserts nothing; an unknown escape or a malformed
// conversion is kept as it is written.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/wintypes.h"

// One insert value: text, a whole number or a floating-point number.
struct FormatInsert {
    enum class Kind { None, Text, Int, Real };

    Kind kind = Kind::None;
    std::string text;
    int64_t integer = 0;
    double real = 0.0;

    FormatInsert() = default;
    FormatInsert(const char* s) : kind(s ? Kind::Text : Kind::None), text(s ? s : "") {}
    FormatInsert(std::string s) : kind(Kind::Text), text(std::move(s)) {}
    FormatInsert(std::string_view s) : kind(Kind::Text), text(s) {}
    template <typename T>
        requires std::is_integral_v<T>
    FormatInsert(T v) : kind(Kind::Int), integer(static_cast<int64_t>(v))
    {
    }
    template <typename T>
        requires std::is_floating_point_v<T>
    FormatInsert(T v) : kind(Kind::Real), real(static_cast<double>(v))
    {
    }
};

// Formats the pattern with the inserts (insert %1 is inserts[0]).
std::string FormatMessageText(std::string_view pattern, std::span<const FormatInsert> inserts);

template <typename... Args>
std::string FormatMessageArgs(std::string_view pattern, const Args&... args)
{
    const FormatInsert inserts[] = {FormatInsert(), FormatInsert(args)...};
    return FormatMessageText(pattern, std::span<const FormatInsert>(inserts + 1, sizeof...(Args)));
}

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;
constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x000000FF;

// The system call's shape, for patterns given as a string
// (FORMAT_MESSAGE_FROM_STRING; message tables do not exist here).
// - arguments: a va_list* of the caller's variable arguments, read in number
//   order with the types their conversions name (text when none), or with
//   FORMAT_MESSAGE_ARGUMENT_ARRAY a DWORD_PTR array cast to va_list*. A
//   va_list received as a function parameter must first be va_copy'd into a
//   local one: on this platform the parameter is a pointer, not a va_list.
// - FORMAT_MESSAGE_ALLOCATE_BUFFER: buffer is really an LPSTR* that receives
//   a LocalAlloc block (free it with LocalFree); size is the least size.
// - otherwise the text and its terminator are copied into buffer of size
//   bytes; a buffer that is too small fails with ERROR_INSUFFICIENT_BUFFER.
// Returns the number of characters stored without the terminator, or 0 on
// failure (GetLastError tells why) and for an empty result. Line width
// limits are not applied.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                     DWORD size, va_list* arguments);
