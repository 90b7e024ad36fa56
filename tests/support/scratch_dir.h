// A fresh folder under the system's temporary folder for one test, removed
// with everything in it when the test ends, and a guard that puts the
// current directory back.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/window/afx.h"

// A POSIX path in the backslash form that the program's path calls return.
inline CString Win(const std::string& posix)
{
    CString s(posix);
    s.Replace('/', '\\');
    return s;
}

class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tbtest-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return Real(name); }
    // Real path of a name inside the folder ("a/b" form).
    std::string Real(const std::string& name = "") const { return name.empty() ? m_path : m_path + "/" + name; }
    // The same path in backslash form, as the program writes paths.
    std::string Win(const std::string& name = "") const
    {
        std::string out = Real(name);
        for (char& c : out)
            if (c == '/')
                c = '\\';
        return out;
    }

    void Write(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(Real(name)).parent_path());
        std::ofstream(Real(name), std::ios::binary) << bytes;
    }
    void MakeFolder(const std::string& name) const { std::filesystem::create_directories(Real(name)); }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Real(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& name) const
    {
        struct stat st;
        return lstat(Real(name).c_str(), &st) == 0;
    }

    static std::vector<unsigned char> ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void WriteAll(const std::string& path, const std::vector<unsigned char>& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::string m_path;
};

// Restores the current directory when it goes out of scope.
class CurrentDirectoryGuard {
public:
    CurrentDirectoryGuard() : m_saved(std::filesystem::current_path()) {}
    ~CurrentDirectoryGuard()
    {
        std::error_code ignored;
        std::filesystem::current_path(m_saved, ignored);
    }

private:
    std::filesystem::path m_saved;
};
