// The program's version resource, laid out as:
//   "TBVR" | uint32 total size | VS_FIXEDFILEINFO | uint32 translation count |
//   translations (uint32 each) | strings: "llllcccc\Name\0Value\0" ... | "\0"
#include "platform/system/version.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/system/lasterror.h"
#include "platform/system/path.h"

namespace {

// The low word is the language and the high word the code page, so the stored bytes 11 04 A4 03
// read as two WORDs in that order.
constexpr DWORD kTranslation = 0x03A40411u;  // language 0x0411, code page 932
// The same pair as text, language first. It must agree with kTranslation, because callers build
// their string queries from the translation they read.
const char kTranslationKey[] = "041103a4";

// Name and value pairs, written in this order by BuildResource. The version texts are not derived
// from the kProductVersion constants, so a new version number has to be entered in both places.
const char* const kStrings[][2] = {
    {"CompanyName", "KESTRIL"},
    {"FileDescription", "Tessaron Bench Mark Test"},
    {"FileVersion", "1, 0, 0, 0"},
    {"InternalName", "TessaronBench"},
    {"LegalCopyright", "Copyright (C) KESTRIL"},
    {"OriginalFilename", "TessaronBench.exe"},
    {"ProductName", "Tessaron Bench Mark Test"},
    {"ProductVersion", "1, 0, 0, 0"},
};

// Writes the block that VerQueryValueA later walks; a change to the order or width of a part must
// be made in both.
std::vector<BYTE> BuildResource()
{
    std::vector<BYTE> out;
    auto put32 = [&](DWORD v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    out.insert(out.end(), {'T', 'B', 'V', 'R'});
    // Holds the place of the total size, which is known only once the strings are written and is
    // filled in at offset 4 below.
    put32(0);
    VS_FIXEDFILEINFO fi{};
    fi.dwSignature = VS_FFI_SIGNATURE;
    fi.dwStrucVersion = 0x00010000;
    // MAKELONG takes the low word first, so the major number lands in the high word: 2.3 would be
    // stored as 0x00020003.
    fi.dwFileVersionMS = fi.dwProductVersionMS = MAKELONG(kProductVersionMinor, kProductVersionMajor);
    fi.dwFileVersionLS = fi.dwProductVersionLS = MAKELONG(kProductVersionRevision, kProductVersionBuild);
    fi.dwFileFlagsMask = 0x3F;
    fi.dwFileOS = 0x00040004;  // NT, 32-bit Windows
    fi.dwFileType = 1;         // application
    const BYTE* p = reinterpret_cast<const BYTE*>(&fi);
    out.insert(out.end(), p, p + sizeof(fi));
    put32(1);
    put32(kTranslation);
    for (const auto& s : kStrings) {
        std::string entry = std::string(kTranslationKey) + "\\" + s[0];
        out.insert(out.end(), entry.begin(), entry.end());
        out.push_back(0);
        out.insert(out.end(), s[1], s[1] + std::strlen(s[1]));
        out.push_back(0);
    }
    // An empty name ends the list; the search in VerQueryValueA stops at this zero.
    out.push_back(0);
    DWORD size = static_cast<DWORD>(out.size());
    std::memcpy(out.data() + 4, &size, 4);
    return out;
}

// Built on first use and unchanged afterwards, so the size call and the copy call describe the
// same bytes.
const std::vector<BYTE>& Resource()
{
    static const std::vector<BYTE> res = BuildResource();
    return res;
}

// Version data exists for the running program alone. Both names go through ResolvePath, so
// different spellings of one path can still match.
bool IsOwnModule(LPCSTR fileName)
{
    if (!fileName || !*fileName)
        return false;
    char own[260];
    DWORD n = GetModuleFileNameA(nullptr, own, sizeof(own));
    // A result that fills the buffer may be a cut path and is not compared.
    if (n == 0 || n >= sizeof(own))
        return false;
    return ResolvePath(fileName) == ResolvePath(own);
}

bool EqualNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    // The loop ends at the shorter string, so equality needs both to be at their zero: "ab"
    // against "abc" fails here.
    return *a == *b;
}

}  // namespace

DWORD GetFileVersionInfoSizeA(LPCSTR fileName, DWORD* handle)
{
    if (handle)
        *handle = 0;
    if (!IsOwnModule(fileName)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    return static_cast<DWORD>(Resource().size());
}

// Copies at most size bytes, and fewer when the resource is smaller. A null data pointer is
// reported as a bad parameter whatever the file name is.
BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD, DWORD size, LPVOID data)
{
    if (!data || !IsOwnModule(fileName)) {
        SetLastError(data ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto& res = Resource();
    std::memcpy(data, res.data(), size < res.size() ? size : res.size());
    return TRUE;
}

// The results point into the caller's block and are valid only as long as it is. The block's
// length is not passed in: the bounds come from the total stored at offset 4, so the block must
// hold that many bytes.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length)
{
    if (!block || !subBlock || !buffer || !length)
        return FALSE;
    const BYTE* b = static_cast<const BYTE*>(block);
    if (std::memcmp(b, "TBVR", 4) != 0)
        return FALSE;
    DWORD total;
    // Copied rather than read through a pointer, since the block need not be aligned for a DWORD.
    std::memcpy(&total, b + 4, 4);
    const size_t fixedAt = 8, countAt = fixedAt + sizeof(VS_FIXEDFILEINFO);
    if (total < countAt + 4)
        return FALSE;
    DWORD count;
    std::memcpy(&count, b + countAt, 4);
    const size_t transAt = countAt + 4;
    // Dividing the space left avoids an overflow that count * 4 could have, and the test above
    // keeps the subtraction from going below zero.
    if (count > (total - transAt) / 4)
        return FALSE;
    if (std::strcmp(subBlock, "\\") == 0) {
        *buffer = const_cast<BYTE*>(b + fixedAt);
        *length = sizeof(VS_FIXEDFILEINFO);
        return TRUE;
    }
    if (EqualNoCase(subBlock, "\\VarFileInfo\\Translation")) {
        *buffer = const_cast<BYTE*>(b + transAt);
        *length = count * 4;
        return TRUE;
    }
    const char prefix[] = "\\StringFileInfo\\";
    // The prefix is compared with case, the remainder without: "041103A4\fileversion" after it
    // still finds the entry.
    if (std::strncmp(subBlock, prefix, sizeof(prefix) - 1) != 0)
        return FALSE;
    const char* key = subBlock + sizeof(prefix) - 1;
    size_t at = transAt + static_cast<size_t>(count) * 4;
    while (at < total && b[at] != 0) {
        const char* name = reinterpret_cast<const char*>(b + at);
        size_t nameLen = strnlen(name, total - at);
        // Without a zero inside the block strnlen returns all the space left, so this test also
        // catches an unterminated name.
        if (at + nameLen + 1 >= total)
            return FALSE;
        const char* value = name + nameLen + 1;
        size_t valueLen = strnlen(value, total - (at + nameLen + 1));
        if (at + nameLen + 1 + valueLen >= total)
            return FALSE;
        // The length handed back counts the closing zero: "1, 0, 0, 0" has 10 characters and gives
        // 11.
        if (EqualNoCase(name, key)) {
            *buffer = const_cast<char*>(value);
            *length = static_cast<UINT>(valueLen + 1);
            return TRUE;
        }
        // Steps over both strings and their zeros to the next name.
        at += nameLen + 1 + valueLen + 1;
    }
    return FALSE;
}
