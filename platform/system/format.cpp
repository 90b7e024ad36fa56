/*
 * Expands message patterns with numbered inserts such as %1 or %2!5d!. Walk is the only scanner
 * and hands the references it meets to a callback. For caller-supplied arguments it runs twice:
 * once to learn each number's conversion, because an argument can only be fetched with its right
 * type, and once to build the text. FormatInsert values carry the arguments between the passes,
 * and AppendInsert converts them to what a conversion asks for. FormatMessageA adds the Win32
 * flags, buffers and error codes, while FormatMessageText works from ready values.
 */
#include "platform/system/format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/system/lasterror.h"
#include "platform/system/localheap.h"

namespace {

// Walk reads at most two digits, so no larger number can come up.
constexpr int kMaxInsert = 99;
// Widths and precisions beyond this are refused as malformed, so that a
// pattern cannot ask for an enormous output.
constexpr long kMaxFieldWidth = 4096;

// A printf conversion of an insert, taken apart.
struct Conversion {
    std::string fieldSpec; // flags, width and precision as written
    bool wide64 = false;   // an explicit 64-bit length (I64, ll, j, z, t)
    char type = 's';
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// strchr also finds the terminating zero of the set, so '\0' has to be excluded first.
bool InSet(const char* set, char c) { return c != '\0' && std::strchr(set, c) != nullptr; }

// Parses the text between the exclamation marks; false when it is not a
// conversion this formatter carries out.
bool ParseConversion(std::string_view spec, Conversion& conv)
{
    size_t i = 0;
    while (i < spec.size() && InSet("-+ #0", spec[i]))
        ++i;
    auto readNumber = [&](long& value) {
        value = 0;
        while (i < spec.size() && IsDigit(spec[i])) {
            value = value * 10 + (spec[i] - '0');
            // Tested after each digit, so value never gets beyond 40969 and cannot overflow
            // however long the digit run is.
            if (value > kMaxFieldWidth)
                return false;
            ++i;
        }
        return true;
    };
    long width = 0;
    if (!readNumber(width))
        return false;
    if (i < spec.size() && spec[i] == '.') {
        ++i;
        long precision = 0;
        if (!readNumber(precision))
            return false;
    }
    conv.fieldSpec = std::string(spec.substr(0, i));
    // Length modifiers.
    std::string_view rest = spec.substr(i);
    conv.wide64 = false;
    // Longer modifiers are tried before their first letter alone. If "l" came first, "lld" would
    // leave "ld" and be refused below.
    if (rest.starts_with("I64")) {
        conv.wide64 = true;
        rest.remove_prefix(3);
    } else if (rest.starts_with("I32")) {
        rest.remove_prefix(3);
    } else if (rest.starts_with("ll")) {
        conv.wide64 = true;
        rest.remove_prefix(2);
    } else if (rest.starts_with("hh")) {
        rest.remove_prefix(2);
    } else if (!rest.empty() && InSet("jzt", rest[0])) {
        conv.wide64 = true;
        rest.remove_prefix(1);
    } else if (!rest.empty() && InSet("hlLwI", rest[0])) {
        rest.remove_prefix(1);
    }
    // Exactly one type letter may remain. A '*' for width or precision is not consumed above, so
    // "*d" leaves two characters and is refused; no extra argument is ever read for it.
    if (rest.size() != 1 || !InSet("diouxXcCsSeEfFgGaAp", rest[0]))
        return false;
    conv.type = rest[0];
    if (conv.type == 'S')
        conv.type = 's';
    if (conv.type == 'C')
        conv.type = 'c';
    return true;
}

bool IsIntegerType(char t) { return InSet("diouxXcp", t); }
bool IsRealType(char t) { return InSet("eEfFgGaA", t); }

int64_t AsInteger(const FormatInsert& v)
{
    switch (v.kind) {
    case FormatInsert::Kind::Int: return v.integer;
    case FormatInsert::Kind::Real: return static_cast<int64_t>(v.real);
    // Takes the number at the start of the text: "12abc" gives 12, and text without one gives 0.
    case FormatInsert::Kind::Text: return std::strtoll(v.text.c_str(), nullptr, 10);
    default: return 0;
    }
}

double AsReal(const FormatInsert& v)
{
    switch (v.kind) {
    case FormatInsert::Kind::Int: return static_cast<double>(v.integer);
    case FormatInsert::Kind::Real: return v.real;
    case FormatInsert::Kind::Text: return std::strtod(v.text.c_str(), nullptr);
    default: return 0.0;
    }
}

std::string AsText(const FormatInsert& v)
{
    char buffer[64];
    switch (v.kind) {
    case FormatInsert::Kind::Text: return v.text;
    case FormatInsert::Kind::Int:
        std::snprintf(buffer, sizeof(buffer), "%lld", static_cast<long long>(v.integer));
        return buffer;
    case FormatInsert::Kind::Real: std::snprintf(buffer, sizeof(buffer), "%g", v.real); return buffer;
    default: return std::string();
    }
}

// Prints one value: the first snprintf call measures, the second writes. The format must hold
// exactly one conversion, and that must match T, which is why AppendInsert builds it itself and
// casts each value. An empty result and a formatting error both append nothing.
template <typename T>
void AppendPrintf(std::string& out, const std::string& format, T value)
{
    int needed = std::snprintf(nullptr, 0, format.c_str(), value);
    if (needed <= 0)
        return;
    std::string piece(static_cast<size_t>(needed) + 1, '\0');
    std::snprintf(piece.data(), piece.size(), format.c_str(), value);
    piece.resize(static_cast<size_t>(needed));
    out += piece;
}

void AppendInsert(std::string& out, const Conversion& conv, const FormatInsert& value)
{
    const std::string head = "%" + conv.fieldSpec;
    const char t = conv.type;
    if (t == 's') {
        const std::string text = AsText(value);
        AppendPrintf(out, head + "s", text.c_str());
    } else if (t == 'c') {
        // Only the low byte counts: 321 prints as character 65, "A".
        AppendPrintf(out, head + "c", static_cast<int>(static_cast<unsigned char>(AsInteger(value))));
    } else if (t == 'd' || t == 'i') {
        int64_t v = AsInteger(value);
        // Without a 64-bit length the value is cut to 32 bits and its sign taken from there. An
        // array slot holding 4294967295 therefore prints as -1 with %1!d!. The "lld" below is
        // right for both widths, since the value is widened again.
        if (!conv.wide64)
            v = static_cast<int32_t>(static_cast<uint32_t>(v));
        AppendPrintf(out, head + "lld", static_cast<long long>(v));
    } else if (t == 'p') {
        // Pointers come out as 16 upper-case hex digits; flags, width and precision from the
        // pattern are ignored.
        AppendPrintf(out, "%016llX", static_cast<unsigned long long>(AsInteger(value)));
    } else if (IsIntegerType(t)) {
        uint64_t v = static_cast<uint64_t>(AsInteger(value));
        // Keeps a negative 32-bit value from showing its sign extension: -1 prints as 4294967295
        // with %1!u!.
        if (!conv.wide64)
            v = static_cast<uint32_t>(v);
        AppendPrintf(out, head + "ll" + t, static_cast<unsigned long long>(v));
    } else if (IsRealType(t)) {
        AppendPrintf(out, head + t, AsReal(value));
    }
}

// Walks the pattern. For every insert reference, calls onInsert(number,
// conversion, written text) which appends the insert (or, when the reference
// is not carried out, nothing). Returns the output.
template <typename OnInsert>
std::string Walk(std::string_view p, OnInsert&& onInsert)
{
    std::string out;
    out.reserve(p.size() + 16);
    size_t i = 0;
    while (i < p.size()) {
        const char c = p[i];
        if (c != '%') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 >= p.size()) {
            out.push_back('%');
            break;
        }
        const char d = p[i + 1];
        if (d >= '1' && d <= '9') {
            int number = d - '0';
            size_t j = i + 2;
            // A second digit belongs to the number, a third does not: "%123" is insert 12 followed
            // by the character "3".
            if (j < p.size() && IsDigit(p[j])) {
                number = number * 10 + (p[j] - '0');
                ++j;
            }
            Conversion conv;
            if (j < p.size() && p[j] == '!') {
                size_t close = p.find('!', j + 1);
                // Parsed into a separate object because ParseConversion may fill some fields
                // before it fails. In that case conv stays a plain string conversion and j stays
                // on the '!', so "%1!q!" gives the insert followed by the literal "!q!".
                Conversion parsed;
                if (close != std::string_view::npos && ParseConversion(p.substr(j + 1, close - j - 1), parsed)) {
                    conv = parsed;
                    j = close + 1;
                }
            }
            onInsert(number, conv, out);
            i = j;
            continue;
        }
        switch (d) {
        // %0 ends the message here; the rest of the pattern is neither output nor scanned for
        // inserts.
        case '0': return out;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case ' ': out.push_back(' '); break;
        case '.': out.push_back('.'); break;
        case '!': out.push_back('!'); break;
        case '%': out.push_back('%'); break;
        // An unknown escape is kept together with its percent sign.
        default:
            out.push_back('%');
            out.push_back(d);
            break;
        }
        i += 2;
    }
    return out;
}

// The conversion each insert number is first used with, and the highest
// number used.
std::map<int, Conversion> CollectConversions(std::string_view pattern, int& highest)
{
    std::map<int, Conversion> found;
    highest = 0;
    Walk(pattern, [&](int number, const Conversion& conv, std::string&) {
        // emplace keeps the first conversion of a number. In "%1!d! %1!s!" the argument is read
        // once as an int, and the second reference prints that integer as text.
        found.emplace(number, conv);
        if (number > highest)
            highest = number;
    });
    return found;
}

// Reads the caller's arguments 1..highest into insert values, each with the
// type that its conversion names.
std::vector<FormatInsert> ReadArguments(std::string_view pattern, bool isArray, va_list* arguments)
{
    int highest = 0;
    const std::map<int, Conversion> convs = CollectConversions(pattern, highest);
    std::vector<FormatInsert> values;
    // With no values, the references in the pattern later expand to nothing.
    if (!arguments || highest == 0)
        return values;
    values.resize(static_cast<size_t>(highest));
    if (isArray) {
        // In array mode the pointer is not a va_list but the address of pointer-sized slots. Slots
        // 1 to highest are read, even those the pattern does not name, so the array must be that
        // long.
        const auto* array = reinterpret_cast<const DWORD_PTR*>(arguments);
        for (int n = 1; n <= highest; ++n) {
            auto it = convs.find(n);
            const DWORD_PTR raw = array[n - 1];
            if (it == convs.end())
                continue;
            const char t = it->second.type;
            if (t == 's')
                values[n - 1] = FormatInsert(reinterpret_cast<const char*>(raw));
            else if (IsRealType(t))
                values[n - 1] = FormatInsert(static_cast<double>(raw));
            else
                values[n - 1] = FormatInsert(static_cast<int64_t>(raw));
        }
        return values;
    }
    va_list ap;
    // Reads from a copy, so the caller's own list is not advanced.
    va_copy(ap, *arguments);
    // Variable arguments can only be taken in sequence, so the numbers are visited in ascending
    // order whatever their order in the pattern. A pattern with only %3 still steps over two
    // arguments.
    for (int n = 1; n <= highest; ++n) {
        auto it = convs.find(n);
        if (it == convs.end()) {
            // A number the pattern never names still takes its slot.
            (void)va_arg(ap, void*);
            continue;
        }
        const Conversion& conv = it->second;
        const char t = conv.type;
        if (t == 's') {
            values[n - 1] = FormatInsert(va_arg(ap, const char*));
        } else if (IsRealType(t)) {
            values[n - 1] = FormatInsert(va_arg(ap, double));
        } else if (t == 'p') {
            values[n - 1] = FormatInsert(reinterpret_cast<intptr_t>(va_arg(ap, void*)));
        } else if (conv.wide64) {
            values[n - 1] = FormatInsert(va_arg(ap, long long));
        } else if (t == 'd' || t == 'i' || t == 'c') {
            // Types shorter than int are promoted when passed, so characters and the h and hh
            // lengths are fetched as int too.
            values[n - 1] = FormatInsert(va_arg(ap, int));
        } else {
            values[n - 1] = FormatInsert(va_arg(ap, unsigned int));
        }
    }
    va_end(ap);
    return values;
}

} // namespace

std::string FormatMessageText(std::string_view pattern, std::span<const FormatInsert> inserts)
{
    return Walk(pattern, [&](int number, const Conversion& conv, std::string& out) {
        // A reference without a matching insert disappears silently: %5 with three inserts adds
        // nothing.
        if (number < 1 || number > kMaxInsert || static_cast<size_t>(number) > inserts.size())
            return;
        const FormatInsert& value = inserts[static_cast<size_t>(number) - 1];
        // An insert of kind None adds nothing either, not even the padding its width asks for.
        if (value.kind == FormatInsert::Kind::None)
            return;
        AppendInsert(out, conv, value);
    });
}

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                     DWORD size, va_list* arguments)
{
    (void)messageId;
    (void)languageId;
    if (!(flags & FORMAT_MESSAGE_FROM_STRING)) {
        // Only string patterns exist: there are no message tables.
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!source || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The source must be zero-terminated, since its length is found by scanning.
    const std::string_view pattern(static_cast<const char*>(source));
    std::string text;
    if (flags & FORMAT_MESSAGE_IGNORE_INSERTS) {
        text = std::string(pattern);
    } else {
        const std::vector<FormatInsert> values =
            ReadArguments(pattern, (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0, arguments);
        text = FormatMessageText(pattern, values);
    }

    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // With this flag, buffer is really the address of the caller's pointer. It is cleared
        // first, so that an empty text or a failed allocation leaves it null.
        auto* out = reinterpret_cast<LPSTR*>(buffer);
        *out = nullptr;
        if (text.empty()) {
            // The result 0 alone could also mean failure; the cleared last error tells an empty
            // text apart.
            SetLastError(ERROR_SUCCESS);
            return 0;
        }
        size_t bytes = text.size() + 1;
        // size is a minimum here: five characters need 6 bytes, but a size of 100 allocates 100.
        if (bytes < size)
            bytes = size;
        // LPTR zero-fills the block, which supplies the terminator that the copy below leaves out.
        // The block passes to the caller, who has to free it.
        auto* block = static_cast<char*>(LocalAlloc(LPTR, bytes));
        if (!block) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::memcpy(block, text.data(), text.size());
        *out = block;
        return static_cast<DWORD>(text.size());
    }
    // The terminator needs room too: ten characters fit only from size 11. A text that does not
    // fit is not delivered in part; the buffer is emptied if it has any room.
    if (text.size() + 1 > size) {
        if (size > 0)
            buffer[0] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    if (text.empty())
        SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(text.size());
}
