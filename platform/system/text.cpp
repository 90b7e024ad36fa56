/*
 * Walks cp932 text by character and converts it to and from Unicode. The conversions copy ASCII
 * themselves and pass other characters one at a time to a per-thread iconv descriptor, so a
 * rejected character costs one '?' and the rest of the text goes on. The UTF-32 form is decoded
 * from the UTF-8 result and therefore shares its replacements. Character boundaries in cp932
 * depend on what came before, so positions handed to the walking functions should be character
 * starts.
 */
#include "platform/system/text.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace {

// One converter pair per thread: an iconv descriptor keeps shift state and
// must not be shared between threads.
class Converter {
public:
    Converter(const char* to, const char* from)
    {
        cd_ = iconv_open(to, from);
    }
    ~Converter()
    {
        if (cd_ != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd_);
    }
    // The descriptor has one owner; a copy would close it a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts one complete character; false when the converter rejects it.
    bool ConvertOne(const char* in, size_t inLen, std::string& out)
    {
        if (!Valid())
            return false;
        // Returns the descriptor to its initial state, so a character rejected earlier cannot
        // affect this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[16];
        char* src = const_cast<char*>(in);
        size_t srcLeft = inLen;
        char* dst = buffer;
        size_t dstLeft = sizeof(buffer);
        size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
        // Output reaches the caller's string only after this test, so a rejected character leaves
        // nothing behind. Leftover input counts as a rejection as well.
        if (r == static_cast<size_t>(-1) || srcLeft != 0)
            return false;
        out.append(buffer, static_cast<size_t>(dst - buffer));
        return true;
    }

private:
    iconv_t cd_;
};

// Prefers CP932 and takes SHIFT_JIS where iconv does not know that name. If neither opens,
// ConvertOne refuses everything and each non-ASCII character ends as '?'. The reference belongs to
// the calling thread.
Converter& ToUtf8()
{
    thread_local Converter primary("UTF-8", "CP932");
    thread_local Converter fallback("UTF-8", "SHIFT_JIS");
    return primary.Valid() ? primary : fallback;
}

Converter& FromUtf8()
{
    thread_local Converter primary("CP932", "UTF-8");
    thread_local Converter fallback("SHIFT_JIS", "UTF-8");
    return primary.Valid() ? primary : fallback;
}

// Length of the UTF-8 sequence that starts at s[pos]; 0 when the bytes there
// do not form a well-formed sequence.
size_t Utf8SequenceLength(std::string_view s, size_t pos)
{
    const auto b0 = static_cast<unsigned char>(s[pos]);
    size_t len;
    uint32_t minValue;
    uint32_t cp;
    if (b0 < 0x80)
        return 1;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        // The smallest value that needs this length; a lower result is an overlong form. C0 80
        // decodes to 0, below 0x80, and is refused.
        minValue = 0x80;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        minValue = 0x800;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        minValue = 0x10000;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (pos + len > s.size())
        return 0;
    for (size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E3 81 82 goes from 0x3 to 0xC1 to 0x3042.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Surrogate values and values above 0x10FFFF are not characters, however well the bytes are
    // formed.
    if (cp < minValue || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// Number of bytes to skip at an undefined cp932 character: a lead byte
// followed by a byte of the trail range forms one (undefined) character.
size_t Cp932BadLength(std::string_view s, size_t pos)
{
    const auto b0 = static_cast<BYTE>(s[pos]);
    if (IsCp932LeadByte(b0) && pos + 1 < s.size() && IsCp932TrailByte(static_cast<BYTE>(s[pos + 1])))
        return 2;
    return 1;
}

} // namespace

size_t Cp932CharLength(std::string_view text, size_t pos)
{
    if (pos >= text.size())
        return 0;
    // The second byte is not checked against the trail range here; Cp932BadLength does that once a
    // conversion has failed.
    if (IsCp932LeadByte(static_cast<BYTE>(text[pos])) && pos + 1 < text.size())
        return 2;
    return 1;
}

// A pos inside a character gives that character's start, and pos 0 gives 0. For 41 83 5C both 3
// and 2 give 1. The cost grows with pos, because each call walks from the start.
size_t Cp932Prev(std::string_view text, size_t pos)
{
    if (pos > text.size())
        pos = text.size();
    size_t at = 0;
    size_t prev = 0;
    while (at < pos) {
        prev = at;
        at = Cp932Next(text, at);
    }
    return prev;
}

size_t Cp932CharCount(std::string_view text)
{
    size_t count = 0;
    for (size_t pos = 0; pos < text.size(); pos = Cp932Next(text, pos))
        ++count;
    return count;
}

std::string Cp932ToUtf8(std::string_view cp932)
{
    std::string out;
    out.reserve(cp932.size() + cp932.size() / 2);
    Converter& conv = ToUtf8();
    size_t pos = 0;
    while (pos < cp932.size()) {
        const auto b = static_cast<BYTE>(cp932[pos]);
        if (b < 0x80) {
            // ASCII passes through unchanged (0x5C stays a backslash).
            out.push_back(static_cast<char>(b));
            ++pos;
            continue;
        }
        size_t len = Cp932CharLength(cp932, pos);
        if (conv.ConvertOne(cp932.data() + pos, len, out)) {
            pos += len;
        } else {
            out.push_back('?');
            // A lead byte without a proper trail byte is skipped alone, so 81 0A gives '?' and
            // keeps the line break.
            pos += Cp932BadLength(cp932, pos);
        }
    }
    return out;
}

std::string Utf8ToCp932(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    Converter& conv = FromUtf8();
    size_t pos = 0;
    while (pos < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[pos]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++pos;
            continue;
        }
        // The sequence is checked before conversion, because the skip differs: E3 81 41 is cut
        // short and gives "?A", while a sound character that cp932 lacks is skipped whole.
        size_t len = Utf8SequenceLength(utf8, pos);
        if (len == 0) {
            // Malformed: drop the lead byte and the continuation bytes that
            // follow it, as one replacement.
            out.push_back('?');
            ++pos;
            while (pos < utf8.size() && (static_cast<unsigned char>(utf8[pos]) & 0xC0) == 0x80)
                ++pos;
            continue;
        }
        if (!conv.ConvertOne(utf8.data() + pos, len, out))
            out.push_back('?');
        pos += len;
    }
    return out;
}

std::u32string Cp932ToUtf32(std::string_view cp932)
{
    const std::string utf8 = Cp932ToUtf8(cp932);
    std::u32string out;
    // An upper bound, since each code point takes at least one UTF-8 byte.
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        const auto b0 = static_cast<unsigned char>(utf8[pos]);
        size_t len = Utf8SequenceLength(utf8, pos);
        if (len == 0) {
            out.push_back(U'?');
            ++pos;
            continue;
        }
        char32_t cp;
        // The masks strip the length marker from the first byte, leaving its share of the value
        // bits.
        if (len == 1)
            cp = b0;
        else if (len == 2)
            cp = b0 & 0x1F;
        else if (len == 3)
            cp = b0 & 0x0F;
        else
            cp = b0 & 0x07;
        for (size_t i = 1; i < len; ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[pos + i]) & 0x3F);
        out.push_back(cp);
        pos += len;
    }
    return out;
}
