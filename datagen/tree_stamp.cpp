/*
 * Decides whether a data tree on disk can be kept, by holding it against the text stamp in its
 * root. GeneratorIdentity hashes the running executable into an id. TreeStaleReason parses the
 * stamp and then compares format, id and files in that order, and the first mismatch becomes the
 * reason. Files are judged by presence and size alone, not by content. ListTreeFiles makes a list
 * in the form that WriteTreeStamp stores and ReadStamp reads back, so the writer and the parser
 * must change together.
 */
#include "datagen/tree_stamp.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr char kHeader[] = "TessaronBench data tree";
// A stamp lists about a thousand files; one far larger is not ours.
constexpr uintmax_t kMaxStampBytes = 4u << 20;

// FNV-1a over 64-bit words (the tail byte by byte): quick enough for an
// executable of tens of megabytes at every start, and any changed byte
// changes it.
class Hash64 {
public:
    // Words are counted from the start of each call, so where the data is split matters: 11 bytes
    // mix as one word and three single bytes. Chunks of one stream must be multiples of 8 long
    // except the last, as the 1 MiB buffer in GeneratorIdentity is.
    void Add(const unsigned char* p, size_t n)
    {
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t w = 0;
            // Built by shifts, lowest byte first, so p needs no alignment and the value does not
            // depend on the host's byte order.
            for (int b = 0; b < 8; ++b)
                w |= uint64_t(p[i + b]) << (8 * b);
            Mix(w);
        }
        for (; i < n; ++i)
            Mix(p[i]);
    }
    uint64_t Value() const { return m_h; }

private:
    // Both steps can be undone modulo 2^64 (the multiplier is odd), so two inputs of equal length
    // that differ in a single word cannot end in the same value.
    void Mix(uint64_t v)
    {
        m_h ^= v;
        m_h *= 0x100000001b3ull;
    }
    uint64_t m_h = 0xcbf29ce484222325ull;
};

// A path from a stamp: relative, '/'-separated, no step that leaves the root.
bool IsTreePath(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    // The <= gives a trailing slash one more round: for "a/" start becomes 2, equal to the size,
    // and the empty last step is refused.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string step = path.substr(start, end - start);
        if (step.empty() || step == "." || step == "..")
            return false;
        start = end + 1;
    }
    return true;
}

struct Stamp {
    // Stays -1 until a format line is read; ReadStamp refuses a stamp that reaches its end line
    // without one.
    int format = -1;
    std::string generator;
    std::vector<TreeFile> files;
};

// Reads a stamp; false (with the reason) when it is missing or damaged.
bool ReadStamp(const fs::path& file, Stamp* stamp, std::string* why)
{
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        *why = "it has no stamp";
        return false;
    }
    const uintmax_t bytes = fs::file_size(file, ec);
    if (ec || bytes > kMaxStampBytes) {
        *why = "its stamp is damaged";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::string line;
    // Read in binary, so a carriage return stays in the line and a stamp with converted line ends
    // fails here.
    if (!std::getline(in, line) || line != kHeader) {
        *why = "its stamp is damaged";
        return false;
    }
    // Between the header and "end" the lines may come in any order, and nothing after "end" is
    // read. A blank line or an unknown key counts as damage.
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "format") {
            words >> stamp->format;
        } else if (key == "generator") {
            words >> stamp->generator;
        } else if (key == "file") {
            // The size, one space, then the path, which may hold spaces itself.
            TreeFile f{};
            if (!(words >> f.size) || words.get() != ' ' || !std::getline(words, f.path) || !IsTreePath(f.path)) {
                *why = "its stamp is damaged";
                return false;
            }
            stamp->files.push_back(std::move(f));
        } else if (key == "end") {
            if (stamp->format < 0 || stamp->generator.empty()) {
                *why = "its stamp is damaged";
                return false;
            }
            return true;
        } else {
            *why = "its stamp is damaged";
            return false;
        }
    }
    // No closing line: the stamp was cut short.
    *why = "its stamp is damaged";
    return false;
}

}  // namespace

std::string GeneratorIdentity()
{
    std::ifstream in("/proc/self/exe", std::ios::binary);
    if (!in)
        return {};
    Hash64 hash;
    std::vector<unsigned char> buffer(1u << 20);
    // The last read comes up short and sets the fail state, but gcount still tells how many bytes
    // arrived, so they are hashed before the loop ends.
    while (in) {
        in.read(reinterpret_cast<char*>(buffer.data()), std::streamsize(buffer.size()));
        hash.Add(buffer.data(), size_t(in.gcount()));
    }
    // Reaching the end of the file is the normal way out; only bad() marks a real read error.
    if (in.bad())
        return {};
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash.Value());
    return text;
}

std::string TreeStaleReason(const fs::path& root, const std::string& generator)
{
    if (generator.empty())
        return "the generator's identity is unknown";
    Stamp stamp;
    std::string why;
    if (!ReadStamp(root / DATA_TREE_STAMP, &stamp, &why))
        return why;
    if (stamp.format != DATA_TREE_FORMAT)
        return "it was written in another format";
    if (stamp.generator != generator)
        return "it was written by another generator";
    for (const TreeFile& f : stamp.files) {
        std::error_code ec;
        const fs::path p = root / f.path;
        if (!fs::is_regular_file(p, ec))
            return f.path + " is missing";
        // A failed query returns the largest uintmax_t and sets ec, so testing ec as well covers a
        // stamp line holding that very number.
        if (fs::file_size(p, ec) != f.size || ec)
            return f.path + " has changed";
    }
    return {};
}

std::vector<TreeFile> ListTreeFiles(const fs::path& folder)
{
    std::vector<TreeFile> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const uintmax_t size = it->file_size(ec);
        if (ec)
            break;
        files.push_back({fs::relative(it->path(), folder, ec).generic_string(), uint64_t(size)});
    }
    // Directory iteration has no fixed order; sorting gives equal trees equal lists.
    std::sort(files.begin(), files.end(), [](const TreeFile& a, const TreeFile& b) { return a.path < b.path; });
    return files;
}

bool WriteTreeStamp(const fs::path& root, const std::string& generator, const std::vector<TreeFile>& files)
{
    const fs::path stamp = root / DATA_TREE_STAMP;
    // Kept in the same folder as the stamp, so the rename stays within one file system.
    const fs::path temp = root / (std::string(DATA_TREE_STAMP) + ".new");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << kHeader << '\n' << "format " << DATA_TREE_FORMAT << '\n' << "generator " << generator << '\n';
        for (const TreeFile& f : files)
            out << "file " << f.size << ' ' << f.path << '\n';
        out << "end\n";
        // Flushed before the test so that a failed write of buffered text is seen; the closing
        // brace then closes the file before it is renamed.
        out.flush();
        if (!out)
            return false;
    }
    std::error_code ec;
    fs::rename(temp, stamp, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}
