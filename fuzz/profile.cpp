// The private-profile (.ini) functions over a file of any content: every
// section and key listed and read as text and number, then a value written
// into the first section must read back as written.
#include "support/fuzz_support.h"

#include "platform/system/profile.h"

fuzz::Seeds FuzzSeeds()
{
    fuzz::Seeds s;
    s.dataFiles = {"*.ini", "Train/*.ini"};
    s.made = [](const fuzz::fs::path&) {
        const char* text = "; comment\r\n[ Window ]\r\nPosX = 120\r\nQuoted=\"  spaced  \"\r\n\r\n[a]\r\nx=0x1F\r\n";
        return std::vector<fuzz::Bytes>{fuzz::Bytes(text, text + std::strlen(text))};
    };
    return s;
}

namespace {

// The names of a double-zero-terminated list.
std::vector<std::string> Names(const std::vector<char>& list, DWORD length)
{
    std::vector<std::string> names;
    for (DWORD at = 0; at < length && names.size() < 16;) {
        names.emplace_back(list.data() + at);
        at += static_cast<DWORD>(names.back().size()) + 1;
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PutFile("in.ini", data, size);
    std::vector<char> buffer(4096);
    const DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buffer.data(), 4096, "in.ini");
    const std::vector<std::string> sections = Names(buffer, n);
    for (const std::string& section : sections) {
        const DWORD k = GetPrivateProfileStringA(section.c_str(), nullptr, "", buffer.data(), 4096, "in.ini");
        for (const std::string& key : Names(buffer, k)) {
            char value[64];
            GetPrivateProfileStringA(section.c_str(), key.c_str(), "none", value, sizeof value, "in.ini");
            GetPrivateProfileIntA(section.c_str(), key.c_str(), 7, "in.ini");
        }
    }
    if (!sections.empty() &&
        WritePrivateProfileStringA(sections[0].c_str(), "FuzzKey", "written", "in.ini")) {
        char back[16];
        GetPrivateProfileStringA(sections[0].c_str(), "FuzzKey", "", back, sizeof back, "in.ini");
        if (std::strcmp(back, "written") != 0)
            std::abort();  // a written value must read back
    }
    return 0;
}
