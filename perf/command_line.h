// The command line of a benchmark program, read in one place: the program
// names the switches it takes, each with its value and one line of help,
// then reads its arguments before it sets anything up. "--help" (or "-h")
// anywhere on the line prints the usage to stdout and ends the program with status 0; a switch
// the program does not take, a switch without its value or a value it
// refuses prints one line naming it (and where to find the usage) to stderr
// and ends the program with status 2.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/system/heap_pages.h"

class PerfCommandLine {
public:
    // `about`: one line or more on what the program measures.
    explicit PerfCommandLine(const char* about) : m_about(about) {}

    // A switch with a value (`value` names it in the usage, e.g. "<folder>")
    // or, with `value` nullptr, without one; `take` receives the value (""
    // for a switch without one) and returns false to refuse it.
    PerfCommandLine& Add(const char* name, const char* value, const char* help,
                         std::function<bool(const char*)> take)
    {
        m_switches.push_back(Switch{name, value, help, std::move(take)});
        return *this;
    }

    PerfCommandLine& Flag(const char* name, const char* help, bool& on)
    {
        return Add(name, nullptr, help, [&on](const char*) { return on = true; });
    }

    PerfCommandLine& Text(const char* name, const char* value, const char* help, std::string& out)
    {
        return Add(name, value, help, [&out](const char* v) {
            out = v;
            return !out.empty();
        });
    }

    // A whole number in lo..hi.
    PerfCommandLine& Int(const char* name, const char* value, const char* help, int& out, int lo, int hi)
    {
        return Add(name, value, help, [&out, lo, hi](const char* v) {
            char* end = nullptr;
            errno = 0;
            const long n = std::strtol(v, &end, 10);
            if (end == v || *end != '\0' || errno == ERANGE || n < lo || n > hi)
                return false;
            out = static_cast<int>(n);
            return true;
        });
    }

    // A number in lo..hi.
    PerfCommandLine& Number(const char* name, const char* value, const char* help, float& out, float lo, float hi)
    {
        return Add(name, value, help, [&out, lo, hi](const char* v) {
            char* end = nullptr;
            const float n = std::strtof(v, &end);
            if (end == v || *end != '\0' || !(n >= lo && n <= hi))
                return false;
            out = n;
            return true;
        });
    }

    // A map cell written "x,y", both in 0..size-1, that `valid` (when given)
    // accepts.
    PerfCommandLine& Cell(const char* name, const char* help, int& x, int& y, int size,
                          std::function<bool(int, int)> valid = {})
    {
        return Add(name, "<x,y>", help, [&x, &y, size, valid](const char* v) {
            int cx = -1, cy = -1;
            char tail = 0;
            if (std::sscanf(v, "%d,%d%c", &cx, &cy, &tail) != 2 || cx < 0 || cx >= size || cy < 0 || cy >= size ||
                (valid && !valid(cx, cy)))
                return false;
            x = cx;
            y = cy;
            return true;
        });
    }

    // A folder for pictures, made when it does not exist yet.
    PerfCommandLine& Folder(const char* name, const char* help, std::string& out)
    {
        return Add(name, "<folder>", help, [&out](const char* v) {
            out = v;
            std::error_code ec;
            std::filesystem::create_directories(out, ec);
            return !out.empty() && !ec;
        });
    }

    // Reads argv[1..]. Returns -1 when the program goes on, otherwise the
    // status it ends with: 0 after printing the usage to `out`, 2 after
    // printing the refusal to `err`.
    int Read(int argc, char** argv, std::FILE* out, std::FILE* err) const
    {
        const std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
                PrintUsage(program, out);
                return 0;
            }
        for (int i = 1; i < argc; ++i) {
            const char* arg = argv[i];
            const auto s = std::find_if(m_switches.begin(), m_switches.end(),
                                        [&](const Switch& w) { return std::strcmp(w.name, arg) == 0; });
            if (s == m_switches.end()) {
                std::fprintf(err, "%s: unknown %s '%s' (see %s --help)\n", program.c_str(),
                             arg[0] == '-' ? "switch" : "argument", arg, program.c_str());
                return 2;
            }
            if (s->value && i + 1 >= argc) {
                std::fprintf(err, "%s: %s needs a value %s (see %s --help)\n", program.c_str(), arg, s->value,
                             program.c_str());
                return 2;
            }
            const char* value = s->value ? argv[++i] : "";
            if (!s->take(value)) {
                std::fprintf(err, "%s: %s %s: '%s' is not a value it takes (see %s --help)\n", program.c_str(),
                             arg, s->value, value, program.c_str());
                return 2;
            }
        }
        return -1;
    }

    // Read, on stdout and stderr; ends the process when the program ends.
    // A program that goes on runs with the heap the program itself has
    // (huge pages for large blocks), so that it measures the same.
    void ReadOrExit(int argc, char** argv) const
    {
        const int status = Read(argc, argv, stdout, stderr);
        if (status >= 0) {
            std::fflush(stdout);
            std::exit(status);
        }
        std::fflush(stdout);
        PlatformUseHugePagesForLargeBlocks(argv);
    }

private:
    struct Switch {
        const char* name;
        const char* value;
        const char* help;
        std::function<bool(const char*)> take;
    };

    static std::string ProgramName(const char* path)
    {
        if (!path || !*path)
            return "perf";
        const char* slash = std::strrchr(path, '/');
        return slash ? slash + 1 : path;
    }

    void PrintUsage(const std::string& program, std::FILE* out) const
    {
        std::fprintf(out, "usage: %s%s\n\n%s\n", program.c_str(), m_switches.empty() ? "" : " [switches]", m_about);
        size_t width = std::strlen("--help");
        for (const Switch& s : m_switches)
            width = std::max(width, std::strlen(s.name) + (s.value ? std::strlen(s.value) + 1 : 0));
        std::fprintf(out, "\n");
        for (const Switch& s : m_switches) {
            std::string left = s.name;
            if (s.value)
                left += std::string(" ") + s.value;
            std::fprintf(out, "  %-*s  %s\n", static_cast<int>(width), left.c_str(), s.help);
        }
        std::fprintf(out, "  %-*s  %s\n", static_cast<int>(width), "--help", "prints this text");
    }

    const char* m_about;
    std::vector<Switch> m_switches;
};
