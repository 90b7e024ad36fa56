// Speed of the path resolver and the directory search over a folder of
// 2,000 files: exact names, names written in another case, and listings.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "perf/command_line.h"
#include "platform/system/path.h"

namespace {

// Calls the body with 0 to count - 1 and returns calls per second over the whole loop, including
// whatever the body does to build its path.
template <typename F>
double PerSecond(int count, F&& body)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        body(i);
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return count / spent.count();
}

} // namespace

int main(int argc, char** argv)
{
    PerfCommandLine(
        "Times the path resolver and the directory search over a folder of 2,000 files.")
        .ReadOrExit(argc, argv);
    std::string root = (std::filesystem::temp_directory_path() / "tbperf-XXXXXX").string();
    // mkdtemp replaces the X's in place, so from here on root holds the real folder name.
    if (mkdtemp(root.data()) == nullptr)
        return 1;
    const int files = 2000;
    std::filesystem::create_directories(root + "/Graphics/Land");
    // The temporary stream closes at the end of the statement, so no file stays open.
    for (int i = 0; i < files; ++i)
        std::ofstream(root + "/Graphics/Land/tex" + std::to_string(i) + ".tga") << "x";
    const std::string win = ToWindowsPath(root);

    // Gathers a result from the timed calls so that their work is used; it also decides the exit
    // code.
    size_t sink = 0;
    // 20,000 calls over 2,000 files ask for each name ten times.
    double exact = PerSecond(20000, [&](int i) {
        sink += ResolvePath(win + "\\Graphics\\Land\\tex" + std::to_string(i % files) + ".tga").size();
    });
    // Must run before the pause below, while the folder has only just been written. Only the part
    // below the root is in another case.
    double mixedFresh = PerSecond(200, [&](int i) {
        sink += ResolvePath(win + "\\GRAPHICS\\LAND\\TEX" + std::to_string(i % files) + ".TGA").size();
    });
    // Folders unchanged for a few seconds keep their names in memory.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    double mixed = PerSecond(20000, [&](int i) {
        sink += ResolvePath(win + "\\GRAPHICS\\LAND\\TEX" + std::to_string(i % files) + ".TGA").size();
    });
    double listings = PerSecond(50, [&](int) {
        WIN32_FIND_DATAA data;
        HANDLE search = FindFirstFileA((win + "\\Graphics\\Land\\*.tga").c_str(), &data);
        if (search == INVALID_HANDLE_VALUE)
            return;
        // FindFirstFileA has already delivered the first entry, so the sink grows by 1,999 for a
        // listing of 2,000 files.
        while (FindNextFileA(search, &data))
            ++sink;
        FindClose(search);
    });
    std::filesystem::remove_all(root);

    std::printf("resolve_exact_per_s: %.0f\n", exact);
    std::printf("resolve_other_case_fresh_folder_per_s: %.0f\n", mixedFresh);
    std::printf("resolve_other_case_per_s: %.0f\n", mixed);
    std::printf("list_2000_files_per_s: %.1f\n", listings);
    return sink == 0 ? 1 : 0;
}
