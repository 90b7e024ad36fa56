// Shared parts of the fuzz targets in fuzz/. Each target is one source file
// that includes this header once and defines
//
//   fuzz::Seeds FuzzSeeds();                       where its seeds come from
//   extern "C" int LLVMFuzzerTestOneInput(...);    one run of its reader
//
// The header supplies the fuzzer's start-up hook: it makes a private working
// folder and enters it, so the readers' relative Windows paths ("data\x.dat")
// land there and never in the data tree. Run with TB_FUZZ_SEEDS_OUT=<folder>
// and TB_FUZZ_DATA=<generated data tree>, a target instead writes its seeds
// (the tree's files its patterns name, and the inputs it makes with the
// project's own writers) into that folder and ends. scripts/fuzz.sh drives
// both steps, and gives TB_FUZZ_DATA to the fuzzing step too, for targets
// whose reader needs what the tree holds (DataRoot).
#pragma once

#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/system/path.h"
#include "platform/window/window.h"

namespace fuzz {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct Seeds {
    // Patterns of data-tree files, relative to the tree, with "*" and "?"
    // (letters compared without case). Each pattern gives its first
    // `perPattern` files of at most `maxBytes` bytes, in name order.
    std::vector<std::string> dataFiles;
    // Inputs made in code, in the target's working folder; the argument is
    // the data tree (empty when none was given).
    std::function<std::vector<Bytes>(const fs::path& dataRoot)> made;
    size_t perPattern = 8;
    size_t maxBytes = 128 * 1024;
    // Run once before the first input when fuzzing (not when writing
    // seeds): set-up too slow for the fuzzer's time limit of one input,
    // such as a whole world.
    std::function<void()> prepare;
};

inline std::string& WorkFolderName()
{
    static std::string name;
    return name;
}

// The generated data tree TB_FUZZ_DATA named, as an absolute path; empty
// when none was given.
inline std::string& DataRoot()
{
    static std::string root;
    return root;
}

// Makes a fresh folder under TMPDIR (or /tmp) and enters it.
inline void EnterWorkFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/tb_fuzz_XXXXXX";
    if (!mkdtemp(templ.data()) || chdir(templ.c_str()) != 0) {
        std::perror("fuzz work folder");
        std::exit(2);
    }
    WorkFolderName() = templ;
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(WorkFolderName(), ec);
    });
}

// Writes `data` as the file `name` (a relative Windows path; its folders
// are made) of the working folder.
inline void PutFile(const std::string& name, const uint8_t* data, size_t size)
{
    const fs::path real = ResolvePath(name);
    if (real.has_parent_path())
        fs::create_directories(real.parent_path());
    std::ofstream out(real, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline Bytes ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A fixed-size image changed by the input, read as patch records: a 32-bit
// little-endian offset (taken modulo the image size), a length byte, then
// that many bytes (cut at the image's end). Lets a short input reach any
// part of an image of megabytes.
inline void ApplyPatches(Bytes& image, const uint8_t* data, size_t size)
{
    if (image.empty())
        return;
    size_t pos = 0;
    while (size - pos >= 5) {
        const uint32_t at = uint32_t(data[pos]) | uint32_t(data[pos + 1]) << 8 | uint32_t(data[pos + 2]) << 16 |
                            uint32_t(data[pos + 3]) << 24;
        size_t n = data[pos + 4];
        pos += 5;
        n = std::min({n, size - pos, image.size() - at % image.size()});
        std::memcpy(image.data() + at % image.size(), data + pos, n);
        pos += n;
    }
}

// The patch record that writes `bytes` at `offset`, for made seeds.
inline Bytes Patch(uint32_t offset, const Bytes& bytes)
{
    Bytes p = {uint8_t(offset), uint8_t(offset >> 8), uint8_t(offset >> 16), uint8_t(offset >> 24),
               uint8_t(std::min<size_t>(bytes.size(), 255))};
    p.insert(p.end(), bytes.begin(), bytes.begin() + std::min<ptrdiff_t>(ptrdiff_t(bytes.size()), 255));
    return p;
}

// A hidden window with a 64 x 64 device on it, made on first use and kept
// for the life of the process (offscreen video, software GL).
inline IDirect3DDevice9* Device()
{
    static IDirect3DDevice9* device = [] {
        if (!PlatformVideoInit())
            return static_cast<IDirect3DDevice9*>(nullptr);
        HWND hwnd = PlatformCreateWindow("fuzz", 64, 64, FALSE);
        IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
        if (!hwnd || !d3d)
            return static_cast<IDirect3DDevice9*>(nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        IDirect3DDevice9* dev = nullptr;
        if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &pp, &dev)))
            dev = nullptr;
        return dev;
    }();
    if (!device) {
        std::fprintf(stderr, "fuzz: no device\n");
        std::abort();
    }
    return device;
}

// The data tree's files under `root` (a build folder the data tree was
// generated into), relative and sorted. The build's own folders are left
// out: other targets write and remove their seeds and corpora under fuzz/
// while this walk runs, and an entry that goes away under the walk is
// skipped rather than thrown over.
inline std::vector<std::string> DataTreeFiles(const fs::path& root)
{
    static const char* const kBuildFolders[] = {"fuzz", "CMakeFiles", "Testing", "tests", "scratch", "perf"};
    std::vector<std::string> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kindError;
        if (it.depth() == 0 && it->is_directory(kindError) &&
            std::find(std::begin(kBuildFolders), std::end(kBuildFolders), name) != std::end(kBuildFolders)) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(kindError))
            files.push_back(fs::relative(it->path(), root, kindError).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Writes the seeds of `seeds` into `out`, named by their source.
inline int ExportSeeds(const Seeds& seeds, const fs::path& out, const char* dataRoot)
{
    fs::create_directories(out);
    int written = 0;
    auto put = [&](const std::string& name, const Bytes& bytes) {
        std::ofstream f(out / name, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ++written;
    };
    if (dataRoot && *dataRoot) {
        const fs::path root = fs::absolute(dataRoot);
        const std::vector<std::string> files = DataTreeFiles(root);
        for (const std::string& pattern : seeds.dataFiles) {
            size_t taken = 0;
            for (const std::string& f : files) {
                if (taken >= seeds.perPattern)
                    break;
                std::error_code sizeError;
                if (fnmatch(pattern.c_str(), f.c_str(), FNM_CASEFOLD) != 0 ||
                    fs::file_size(root / f, sizeError) > seeds.maxBytes || sizeError)
                    continue;
                std::string name = "tree_" + f;
                std::replace(name.begin(), name.end(), '/', '_');
                put(name, ReadWhole(root / f));
                ++taken;
            }
        }
    }
    if (seeds.made) {
        int n = 0;
        for (const Bytes& b : seeds.made(dataRoot && *dataRoot ? fs::path(dataRoot) : fs::path()))
            put("made_" + std::to_string(n++), b);
    }
    std::fprintf(stderr, "fuzz: %d seeds in %s\n", written, out.c_str());
    return written > 0 ? 0 : 1;
}

}  // namespace fuzz

fuzz::Seeds FuzzSeeds();

// The fuzzer's start-up hook (this header is included by exactly one source
// file of each target program).
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Both folders are taken before the working folder is entered.
    const char* seedsOut = std::getenv("TB_FUZZ_SEEDS_OUT");
    const char* data = std::getenv("TB_FUZZ_DATA");
    const std::filesystem::path out = seedsOut && *seedsOut ? std::filesystem::absolute(seedsOut) : "";
    const std::string dataRoot = data && *data ? std::filesystem::absolute(data).string() : "";
    fuzz::DataRoot() = dataRoot;
    fuzz::EnterWorkFolder();
    const fuzz::Seeds seeds = FuzzSeeds();
    if (!out.empty())
        std::exit(fuzz::ExportSeeds(seeds, out, dataRoot.c_str()));
    if (seeds.prepare)
        seeds.prepare();
    return 0;
}
