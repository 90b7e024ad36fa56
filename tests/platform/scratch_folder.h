// A fresh folder under the system's temporary folder for file-system tests,
// removed with everything in it when the test ends.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tbtest-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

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
