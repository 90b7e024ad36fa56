/*
 * Turns cp932 bytes into Unicode code points, and those into UTF-8, one character at a time. ASCII
 * bytes pass straight through; the rest go through a single iconv converter that is opened on
 * first need, kept for later calls and shared under a lock.
 */
#include "platform/gdi_cp932.h"

#include <iconv.h>

#include <mutex>

namespace {

std::mutex g_convLock;
iconv_t g_conv = reinterpret_cast<iconv_t>(-1);

bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The caller must hold g_convLock. A failed open leaves g_conv at -1, so the next non-ASCII
// character tries again.
uint32_t DecodeOne(const char* p, size_t n)
{
    if (g_conv == reinterpret_cast<iconv_t>(-1)) {
        g_conv = iconv_open("UTF-32LE", "CP932");
        if (g_conv == reinterpret_cast<iconv_t>(-1))
            return '?';
    }
    // Clears any state left by an earlier character that failed to convert.
    iconv(g_conv, nullptr, nullptr, nullptr, nullptr);
    char in[2] = {p[0], n > 1 ? p[1] : '\0'};
    unsigned char out[8] = {};
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = n, ol = sizeof out;
    // One code point fills exactly 4 of the 8 output bytes; any other count is treated as a
    // failure.
    if (iconv(g_conv, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || ol != 4)
        return '?';
    return static_cast<uint32_t>(out[0]) | (static_cast<uint32_t>(out[1]) << 8) |
           (static_cast<uint32_t>(out[2]) << 16) | (static_cast<uint32_t>(out[3]) << 24);
}

void AppendUtf8(std::string& s, uint32_t c)
{
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::vector<uint32_t> GdiDecodeCp932(const char* text, int length)
{
    std::vector<uint32_t> codes;
    if (!text || length <= 0)
        return codes;
    codes.reserve(static_cast<size_t>(length));
    std::lock_guard<std::mutex> lock(g_convLock);
    for (int i = 0; i < length;) {
        const uint8_t b = static_cast<uint8_t>(text[i]);
        if (b < 0x80) {
            codes.push_back(b);
            ++i;
        } else if (IsLeadByte(b) && i + 1 < length) {
            // Both bytes are consumed even when the pair yields '?'. For example 0x82 0xA0 gives
            // U+3042, which AppendUtf8 writes as E3 81 82.
            codes.push_back(DecodeOne(text + i, 2));
            i += 2;
        } else {
            // A lead byte at the very end also lands here; iconv rejects it as incomplete, so it
            // becomes '?'.
            codes.push_back(DecodeOne(text + i, 1));
            ++i;
        }
    }
    return codes;
}

std::string GdiCp932ToUtf8(const char* text, int length)
{
    std::string s;
    for (uint32_t c : GdiDecodeCp932(text, length))
        AppendUtf8(s, c);
    return s;
}
