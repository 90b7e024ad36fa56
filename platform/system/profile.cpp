/*
 * Reads and writes settings kept as lines of text in .ini files, and answers registry calls with
 * fixed status codes. Every profile call loads the whole file afresh into a local IniFile and
 * classifies its lines; readers then search that copy, with the mutex held just for loading. A
 * writer holds the mutex from its checks to the end, edits the lines in memory and hands the
 * joined text to ReplaceFile, which swaps a finished temporary file into place. Lines that aren't
 * edited keep their text, so comments and unknown lines survive. The registry functions store
 * nothing and look only at the key handle.
 */
#include "platform/system/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/path.h"

namespace {

// Serialises every read-modify-write of a profile file within the process.
std::mutex g_profileMutex;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Returns a view into the caller's text, so that text must outlive the result. A carriage return
// counts as blank here, though IsBlank alone does not accept it.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Changes a to z only, whatever the locale; bytes above 127 pass unchanged, so accented letters in
// names must match exactly.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}

// One .ini file as lines, with what each line means.
struct IniFile {
    // Other covers blank lines, comments and text without "="; such lines are skipped by searches
    // but written back.
    enum Kind { Other, Section, Entry };
    struct Line {
        // The line as read, without its line ending; Serialise writes this and not name or value,
        // so an edit must rebuild the text.
        std::string text;
        Kind kind = Other;
        std::string name; // section name or key, trimmed
        std::string value; // entry value, trimmed
    };
    std::vector<Line> lines;
    // Stays true for a missing file, so a newly made file gets CRLF line endings.
    bool crlf = true;
    // Tells ReplaceFile whether there are old permission bits and a hidden attribute to carry
    // over.
    bool exists = false;

    // Works out the kind from the first character after trimming, then from the first "=". For
    // example " Size = 3=4 " becomes an entry with name "Size" and value "3=4", while the text
    // keeps its blanks.
    static Line Classify(std::string text)
    {
        Line line;
        line.text = std::move(text);
        // The view points into line.text, so the text has to be moved there first; name and value
        // are copied out as strings of their own.
        std::string_view body = Trim(line.text);
        if (body.empty() || body.front() == ';')
            return line;
        if (body.front() == '[') {
            body.remove_prefix(1);
            // Text after the bracket is ignored, and a header without a closing bracket takes the
            // rest of the line as its name.
            size_t close = body.find(']');
            line.kind = Section;
            line.name = std::string(Trim(close == std::string_view::npos ? body : body.substr(0, close)));
            return line;
        }
        size_t equals = body.find('=');
        if (equals == std::string_view::npos)
            return line;
        line.kind = Entry;
        line.name = std::string(Trim(body.substr(0, equals)));
        line.value = std::string(Trim(body.substr(equals + 1)));
        return line;
    }

    // Reads the file; a missing file gives an empty one. FALSE when the file
    // exists but cannot be read.
    bool Load(const std::string& realPath)
    {
        lines.clear();
        std::ifstream in(realPath, std::ios::binary);
        if (!in) {
            struct stat st;
            // Opening failed, so stat tells a file that is absent (an empty profile, success) from
            // one that is there but unreadable (failure).
            exists = stat(realPath.c_str(), &st) == 0;
            return !exists;
        }
        exists = true;
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A single CRLF anywhere makes the whole file CRLF when it is written back, so mixed line
        // endings become uniform.
        crlf = all.empty() || all.find("\r\n") != std::string::npos;
        size_t start = 0;
        // A newline at the very end adds no empty last line: "a\nb\n" and "a\nb" both give two
        // lines, and Serialise ends both with a line break.
        while (start < all.size()) {
            size_t end = all.find('\n', start);
            if (end == std::string::npos)
                end = all.size();
            std::string text = all.substr(start, end - start);
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            lines.push_back(Classify(std::move(text)));
            start = end + 1;
        }
        return true;
    }

    std::string Serialise() const
    {
        std::string out;
        for (const Line& line : lines) {
            out += line.text;
            out += crlf ? "\r\n" : "\n";
        }
        return out;
    }

    // Index of the first header of the section, or none. The caller's name
    // is trimmed like the names read from the file.
    std::optional<size_t> FindSection(std::string_view section) const
    {
        section = Trim(section);
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].kind == Section && EqualNoCase(lines[i].name, section))
                return i;
        return std::nullopt;
    }

    // One past the last line of the section whose header is at index.
    size_t SectionEnd(size_t header) const
    {
        // The header itself is skipped, so an empty section ends at header + 1; the last section
        // ends at lines.size().
        size_t i = header + 1;
        while (i < lines.size() && lines[i].kind != Section)
            ++i;
        return i;
    }

    // Looks only in the first section of that name and returns the first matching key; entries
    // under a repeated header further down are not found.
    std::optional<size_t> FindEntry(std::string_view section, std::string_view key) const
    {
        std::optional<size_t> header = FindSection(section);
        if (!header)
            return std::nullopt;
        key = Trim(key);
        for (size_t i = *header + 1, end = SectionEnd(*header); i < end; ++i)
            if (lines[i].kind == Entry && EqualNoCase(lines[i].name, key))
                return i;
        return std::nullopt;
    }
};

// Callers rule out a null name first, because a string_view cannot be built from a null pointer.
std::string ProfilePath(LPCSTR fileName) { return ResolvePath(fileName); }

// Copies a double-zero-terminated list of names with the Windows rules.
DWORD CopyNameList(const std::vector<std::string>& names, LPSTR buffer, DWORD size)
{
    std::string list;
    for (const std::string& name : names) {
        list += name;
        list += '\0';
    }
    // Two terminating zeros don't fit here. Size is at least 1, as the caller has turned away 0,
    // so buffer[0] can be written.
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    // The list already ends each name with a zero, so one more closes it. "ab" and "cd" take 6
    // bytes and need size 7; the result is 6.
    if (list.size() + 1 <= size) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        // An empty list has no name to supply the first zero, so both are written here.
        if (list.empty() && size >= 2)
            buffer[1] = '\0';
        return static_cast<DWORD>(list.size());
    }
    // Cuts the list, possibly inside a name, and still ends it with two zeros. With "ab", "cd" and
    // size 5, three bytes are copied and 3 is returned.
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

// Size must not be 0, or size - 1 would wrap to a huge count. The result leaves out the
// terminator: "hello" with size 4 gives "hel" and 3.
DWORD CopyText(std::string_view text, LPSTR buffer, DWORD size)
{
    size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<DWORD>(count);
}

// Removes one pair of equal quotes, single or double; a lone quote or a mismatched pair stays.
// Blanks inside the quotes survive, which is how a value can begin or end with them.
std::string_view Unquote(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// umask() can be read only by setting it, which would briefly affect files made by other threads,
// so the value is taken from /proc. It is octal there, and 022 serves when the line is not found.
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

BOOL Fail(DWORD code)
{
    SetLastError(code);
    return FALSE;
}

// Writes the text next to the file and renames it into place, keeping the
// old file's permission bits and hidden attribute.
BOOL ReplaceFile(const std::string& realPath, const std::string& text, bool existed)
{
    struct stat old;
    bool hadOld = existed && stat(realPath.c_str(), &old) == 0;
    bool hidden = hadOld && (GetRealPathAttributes(realPath) & FILE_ATTRIBUTE_HIDDEN) != 0;

    // The temporary file lies in the same folder, hence normally on the same file system, which
    // rename needs to replace the target in one step.
    std::string temp = realPath + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return Fail(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
    // mkstemp creates the file with mode 0600, so the mode has to be set by hand. A new file gets
    // what an ordinary create would give: with umask 022, 0666 becomes 0644.
    mode_t mode = hadOld ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
    bool ok = fchmod(fd, mode) == 0;
    for (size_t done = 0; ok && done < text.size();) {
        // write may take only part of the text, so the loop goes on from done; an interrupted call
        // is simply repeated.
        ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            ok = false;
        else
            done += static_cast<size_t>(put);
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    ok = ok && fsync(fd) == 0;
    // Kept now because close and unlink below may overwrite errno.
    int savedErrno = errno;
    if (close(fd) != 0)
        ok = false;
    if (ok && rename(temp.c_str(), realPath.c_str()) != 0) {
        savedErrno = errno;
        ok = false;
    }
    if (!ok) {
        unlink(temp.c_str());
        return Fail(savedErrno == ENOSPC ? ERROR_DISK_FULL : Win32ErrorFromErrno(savedErrno));
    }
    // The path now names a different file, so any record for the old one is dropped and the hidden
    // attribute is set again on the new one.
    ForgetHiddenRecord(realPath);
    if (hidden)
        SetRealPathAttributes(realPath, FILE_ATTRIBUTE_HIDDEN);
    // Flushing the folder makes the rename itself durable. The new file is already in place, so a
    // failure here does not change the result.
    size_t slash = realPath.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : realPath.substr(0, slash);
    int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return TRUE;
}

bool HasLineBreak(LPCSTR text) { return text != nullptr && std::strpbrk(text, "\r\n") != nullptr; }

} // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName)
{
    if (buffer == nullptr || size == 0)
        return 0;
    IniFile ini;
    if (fileName != nullptr && *fileName != '\0') {
        std::lock_guard lock(g_profileMutex);
        // The result is ignored on purpose of the lookup: an unreadable file leaves no lines, so
        // the caller gets the default or an empty list.
        ini.Load(ProfilePath(fileName));
    }

    if (section == nullptr) {
        std::vector<std::string> names;
        // A section name that occurs several times is listed once, in its first spelling.
        for (const auto& line : ini.lines)
            if (line.kind == IniFile::Section &&
                std::none_of(names.begin(), names.end(), [&](const std::string& n) { return EqualNoCase(n, line.name); }))
                names.push_back(line.name);
        return CopyNameList(names, buffer, size);
    }
    if (key == nullptr) {
        std::vector<std::string> names;
        if (auto header = ini.FindSection(section))
            for (size_t i = *header + 1, end = ini.SectionEnd(*header); i < end; ++i)
                if (ini.lines[i].kind == IniFile::Entry)
                    names.push_back(ini.lines[i].name);
        return CopyNameList(names, buffer, size);
    }
    // A key that is present with an empty value gives an empty string here, not the default.
    if (auto entry = ini.FindEntry(section, key))
        return CopyText(Unquote(ini.lines[*entry].value), buffer, size);

    std::string_view fallback = defaultValue ? defaultValue : "";
    // Only trailing spaces go; tabs, leading blanks and quotes in the default are kept.
    while (!fallback.empty() && fallback.back() == ' ')
        fallback.remove_suffix(1);
    return CopyText(fallback, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    if (section == nullptr || key == nullptr)
        return static_cast<UINT>(defaultValue);
    std::string value;
    {
        IniFile ini;
        if (fileName != nullptr && *fileName != '\0') {
            std::lock_guard lock(g_profileMutex);
            ini.Load(ProfilePath(fileName));
        }
        auto entry = ini.FindEntry(section, key);
        if (!entry)
            return static_cast<UINT>(defaultValue);
        value = std::string(Unquote(ini.lines[*entry].value));
    }
    // Unlike the string call, an empty value counts as missing and yields the default.
    if (value.empty())
        return static_cast<UINT>(defaultValue);

    size_t i = 0;
    while (i < value.size() && IsBlank(value[i]))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+'))
        negative = value[i++] == '-';
    // Unsigned arithmetic wraps modulo 2^32 on overflow. Reading stops at the first character that
    // is no digit, so "12abc" gives 12 and "abc" gives 0, not the default.
    uint32_t result = 0;
    // "0x1F" gives 1 * 16 + 15 = 31, also after a sign; a leading zero alone does not mean octal.
    if (i + 1 < value.size() && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X')) {
        for (i += 2; i < value.size(); ++i) {
            char c = UpperAscii(value[i]);
            uint32_t digit;
            if (c >= '0' && c <= '9')
                digit = static_cast<uint32_t>(c - '0');
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<uint32_t>(c - 'A' + 10);
            else
                break;
            result = result * 16 + digit;
        }
    } else {
        for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
            result = result * 10 + static_cast<uint32_t>(value[i] - '0');
    }
    // Negative values come back in two's complement: "-12" gives 4294967284, which is -12 again
    // when cast to INT.
    return negative ? 0u - result : result;
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (section == nullptr && key == nullptr && value == nullptr)
        return TRUE; // nothing is cached, so there is nothing to flush
    if (section == nullptr || fileName == nullptr || *fileName == '\0')
        return Fail(ERROR_INVALID_PARAMETER);
    // A line break or a misplaced bracket or "=" would change other entries.
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) || std::strchr(section, ']') ||
        (key != nullptr && (std::strchr(key, '=') || Trim(key).empty() || Trim(key).front() == '[' ||
                            Trim(key).front() == ';')))
        return Fail(ERROR_INVALID_PARAMETER);

    // Held until the new file is in place, so two threads cannot both load the old text and lose
    // one of the changes. Other processes are not held back.
    std::lock_guard lock(g_profileMutex);
    const std::string real = ProfilePath(fileName);
    struct stat st;
    if (stat(real.c_str(), &st) == 0) {
        DWORD attributes = GetRealPathAttributes(real);
        // The read-only bit must be tested here, since rename asks for write permission on the
        // folder, not on the file it replaces.
        if (S_ISDIR(st.st_mode) || (attributes & FILE_ATTRIBUTE_READONLY))
            return Fail(ERROR_ACCESS_DENIED);
    }
    IniFile ini;
    // Going on with an empty IniFile would replace the unreadable file with just the new entry.
    if (!ini.Load(real))
        return Fail(ERROR_ACCESS_DENIED);

    bool changed = false;
    if (key == nullptr) {
        // Each pass removes the first section of that name with all its lines, comments included,
        // until no repeated header is left.
        while (auto header = ini.FindSection(section)) {
            ini.lines.erase(ini.lines.begin() + static_cast<ptrdiff_t>(*header),
                            ini.lines.begin() + static_cast<ptrdiff_t>(ini.SectionEnd(*header)));
            changed = true;
        }
    } else if (value == nullptr) {
        // Removes duplicates of the key too, but only within the first section of that name.
        while (auto entry = ini.FindEntry(section, key)) {
            ini.lines.erase(ini.lines.begin() + static_cast<ptrdiff_t>(*entry));
            changed = true;
        }
    } else {
        const std::string keyText(Trim(key));
        if (auto entry = ini.FindEntry(section, keyText)) {
            IniFile::Line& line = ini.lines[*entry];
            // Keeps the file's spelling of the key and rebuilds the line, so indentation and
            // blanks around "=" are dropped.
            line = IniFile::Classify(line.name + "=" + value);
        } else if (auto header = ini.FindSection(section)) {
            size_t at = ini.SectionEnd(*header);
            // Steps back over blank lines so that the gap before the next header stays. For "[A]",
            // "x=1", "", "[B]" the section ends at 3 and the entry goes in at 2.
            while (at > *header + 1 && Trim(ini.lines[at - 1].text).empty())
                --at;
            ini.lines.insert(ini.lines.begin() + static_cast<ptrdiff_t>(at),
                             IniFile::Classify(keyText + "=" + value));
        } else {
            ini.lines.push_back(IniFile::Classify("[" + std::string(Trim(section)) + "]"));
            ini.lines.push_back(IniFile::Classify(keyText + "=" + value));
        }
        changed = true;
    }
    // Deleting something that is not there succeeds without touching the disk, so no empty file is
    // created.
    if (!changed)
        return TRUE;
    return ReplaceFile(real, ini.Serialise(), ini.exists);
}

// --- Registry ---------------------------------------------------------------

namespace {

// Both ends of the range count, which makes seven accepted handles. RegOpenKeyExA and
// RegCreateKeyExA hand out no others.
bool IsPredefinedKey(HKEY key)
{
    auto value = reinterpret_cast<uintptr_t>(key);
    return value >= 0x80000000u && value <= 0x80000006u;
}

} // namespace

// The result is cleared before the handle check, so the caller holds null on either error. Errors
// come back as the status; the last error is not set.
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR /*subKey*/, DWORD /*options*/, REGSAM /*access*/, PHKEY result)
{
    if (result)
        *result = nullptr;
    if (!IsPredefinedKey(key))
        return static_cast<LSTATUS>(ERROR_INVALID_HANDLE);
    return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
}

// Creation is refused, with disposition 0 because no key was either created or opened.
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR /*subKey*/, DWORD /*reserved*/, LPSTR /*keyClass*/, DWORD /*options*/,
                        REGSAM /*access*/, void* /*securityAttributes*/, PHKEY result, DWORD* disposition)
{
    if (result)
        *result = nullptr;
    if (disposition)
        *disposition = 0;
    if (!IsPredefinedKey(key))
        return static_cast<LSTATUS>(ERROR_INVALID_HANDLE);
    return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
}

// Type, data and size are left as the caller set them, so they mean nothing after this call.
LSTATUS RegQueryValueExA(HKEY key, LPCSTR /*valueName*/, DWORD* /*reserved*/, DWORD* /*type*/, BYTE* /*data*/,
                         DWORD* /*dataSize*/)
{
    return static_cast<LSTATUS>(IsPredefinedKey(key) ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_HANDLE);
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR /*valueName*/, DWORD /*reserved*/, DWORD /*type*/, const BYTE* /*data*/,
                       DWORD /*dataSize*/)
{
    return static_cast<LSTATUS>(IsPredefinedKey(key) ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
}

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR /*subKey*/)
{
    return static_cast<LSTATUS>(IsPredefinedKey(key) ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_HANDLE);
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR /*valueName*/)
{
    return static_cast<LSTATUS>(IsPredefinedKey(key) ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_HANDLE);
}

// A predefined key holds no resources, so closing it succeeds and it can be used again.
LSTATUS RegCloseKey(HKEY key)
{
    return static_cast<LSTATUS>(IsPredefinedKey(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
}
