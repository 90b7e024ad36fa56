// The diagnostic provider's tree of this machine: which containers and
// properties exist (the same for every machine) and the facts that fill
// them, read from the system. A fact the system does not give stays an
// empty text or 0.
#include <SDL.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <string>

#include "platform/system/cpu.h"
#include "platform/diagnostics/dxdiag.h"
#include "platform/d3d9/renderer_info.h"
#include "platform/window/sdl_internal.h"
#include "platform/system/sysinfo.h"
#include "platform/window/window.h"

namespace {

// ---- Which properties each container holds, in the provider's order --------
// The type follows the name's prefix: dw and i unsigned, n and l signed, b
// BOOL, every other (sz, ull, Clsid) a text.

const wchar_t* const kSystemProps[] = {
    L"dwOSMajorVersion", L"dwOSMinorVersion", L"dwOSBuildNumber", L"dwOSPlatformID",
    L"dwDirectXVersionMajor", L"dwDirectXVersionMinor", L"szDirectXVersionLetter", L"bDebug", L"bNECPC98",
    L"ullPhysicalMemory", L"ullUsedPageFile", L"ullAvailPageFile", L"bNetMeetingRunning",
    L"bIsD3D8DebugRuntimeAvailable", L"bIsD3DDebugRuntime", L"bIsDInput8DebugRuntimeAvailable",
    L"bIsDInput8DebugRuntime", L"bIsDMusicDebugRuntimeAvailable", L"bIsDMusicDebugRuntime",
    L"bIsDDrawDebugRuntime", L"bIsDPlayDebugRuntime", L"bIsDSoundDebugRuntime", L"nD3DDebugLevel",
    L"nDDrawDebugLevel", L"nDIDebugLevel", L"nDMusicDebugLevel", L"nDPlayDebugLevel", L"nDSoundDebugLevel",
    L"nDShowDebugLevel", L"szWindowsDir", L"szBuildLab", L"szDxDiagVersion", L"szSetupParamEnglish",
    L"szProcessorEnglish", L"szSystemManufacturerEnglish", L"szSystemModelEnglish", L"szBIOSEnglish",
    L"szPhysicalMemoryEnglish", L"szCSDVersion", L"szDirectXVersionEnglish", L"szDirectXVersionLongEnglish",
    L"szMachineNameLocalized", L"szOSLocalized", L"szOSExLocalized", L"szOSExLongLocalized",
    L"szLanguagesLocalized", L"szPageFileLocalized", L"szTimeLocalized", L"szMachineNameEnglish",
    L"szOSEnglish", L"szOSExEnglish", L"szOSExLongEnglish", L"szLanguagesEnglish", L"szPageFileEnglish",
    L"szTimeEnglish",
};

// The order here is the order in which callers enumerate the properties, because Fill adds them
// from first to last. DisplayFacts supplies values for some of these names; the others still
// appear, with 0, false or an empty text.
const wchar_t* const kDisplayProps[] = {
    L"szDeviceName", L"szDescription", L"szKeyDeviceID", L"szKeyDeviceKey", L"szManufacturer", L"szChipType",
    L"szDACType", L"szRevision", L"szDisplayMemoryLocalized", L"szDisplayMemoryEnglish",
    L"szDisplayModeLocalized", L"szDisplayModeEnglish", L"dwWidth", L"dwHeight", L"dwBpp", L"dwRefreshRate",
    L"szMonitorName", L"szMonitorMaxRes", L"szDriverName", L"szDriverVersion", L"szDriverAttributes",
    L"szDriverLanguageEnglish", L"szDriverLanguageLocalized", L"szDriverDateEnglish", L"szDriverDateLocalized",
    L"lDriverSize", L"szMiniVdd", L"szMiniVddDateLocalized", L"szMiniVddDateEnglish", L"lMiniVddSize", L"szVdd",
    L"bCanRenderWindow", L"bDriverBeta", L"bDriverDebug", L"bDriverSigned", L"bDriverSignedValid",
    L"szDeviceIdentifier", L"szDriverSignDate", L"dwDDIVersion", L"szDDIVersionEnglish",
    L"szDDIVersionLocalized", L"iAdapter", L"szVendorId", L"szDeviceId", L"szSubSysId", L"szRevisionId",
    L"dwWHQLLevel", L"bNoHardware", L"bDDAccelerationEnabled", L"b3DAccelerationExists",
    L"b3DAccelerationEnabled", L"bAGPEnabled", L"bAGPExists", L"bAGPExistenceValid", L"szDXVAModes",
    L"szDDStatusLocalized", L"szDDStatusEnglish", L"szD3DStatusLocalized", L"szD3DStatusEnglish",
    L"szAGPStatusLocalized", L"szAGPStatusEnglish", L"szNotesLocalized", L"szNotesEnglish", L"szRegHelpText",
    L"szTestResultDDLocalized", L"szTestResultDDEnglish", L"szTestResultD3D7Localized",
    L"szTestResultD3D7English", L"szTestResultD3D8Localized", L"szTestResultD3D8English",
    L"szTestResultD3D9Localized", L"szTestResultD3D9English",
};

// Used for each playback device. AddAudioDevices supplies only the description, the driver name
// and the default playback flag, so every other entry takes its type's empty value.
const wchar_t* const kSoundProps[] = {
    L"dwDevnode", L"szGuidDeviceID", L"szHardwareID", L"szRegKey", L"szManufacturerID", L"szProductID",
    L"szDescription", L"szDriverName", L"szDriverPath", L"szDriverVersion", L"szDriverLanguageEnglish",
    L"szDriverLanguageLocalized", L"szDriverAttributes", L"szDriverDateEnglish", L"szDriverDateLocalized",
    L"szOtherDrivers", L"szProvider", L"szType", L"lNumBytes", L"bDriverBeta", L"bDriverDebug",
    L"bDriverSigned", L"bDriverSignedValid", L"lAccelerationLevel", L"bDefaultSoundPlayback",
    L"bDefaultVoicePlayback", L"bVoiceManager", L"bEAX20Listener", L"bEAX20Source", L"bI3DL2Listener",
    L"bI3DL2Source", L"bZoomFX", L"dwFlags", L"dwMinSecondarySampleRate", L"dwMaxSecondarySampleRate",
    L"dwPrimaryBuffers", L"dwMaxHwMixingAllBuffers", L"dwMaxHwMixingStaticBuffers",
    L"dwMaxHwMixingStreamingBuffers", L"dwFreeHwMixingAllBuffers", L"dwFreeHwMixingStaticBuffers",
    L"dwFreeHwMixingStreamingBuffers", L"dwMaxHw3DAllBuffers", L"dwMaxHw3DStaticBuffers",
    L"dwMaxHw3DStreamingBuffers", L"dwFreeHw3DAllBuffers", L"dwFreeHw3DStaticBuffers",
    L"dwFreeHw3DStreamingBuffers", L"dwTotalHwMemBytes", L"dwFreeHwMemBytes", L"dwMaxContigFreeHwMemBytes",
    L"dwUnlockTransferRateHwBuffers", L"dwPlayCpuOverheadSwBuffers", L"szNotesLocalized", L"szNotesEnglish",
    L"szRegHelpText", L"szTestResultLocalized", L"szTestResultEnglish",
};

// The capture counterpart of kSoundProps. The default flag has a different name here,
// bDefaultSoundRecording, and AddAudioDevices must use the matching one.
const wchar_t* const kCaptureProps[] = {
    L"szDescription", L"szGuidDeviceID", L"szDriverName", L"szDriverPath", L"szDriverVersion",
    L"szDriverLanguageEnglish", L"szDriverLanguageLocalized", L"szDriverAttributes", L"szDriverDateEnglish",
    L"szDriverDateLocalized", L"lNumBytes", L"bDriverBeta", L"bDriverDebug", L"bDefaultSoundRecording",
    L"bDefaultVoiceRecording", L"dwFlags", L"dwFormats",
};

// The facts of one container by property name: texts and numbers.
struct Facts {
    // Fill looks up only the names in its list, so a fact under a misspelt or unlisted name is
    // dropped without notice. A text name must be stored here and a numeric one in the map below;
    // an entry in the wrong map is not seen.
    std::map<std::wstring, std::string> text;
    // Signed values are held as their bits, and a BOOL is any nonzero number.
    std::map<std::wstring, uint32_t> number;
};

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const std::wstring& s, const wchar_t* prefix) { return s.rfind(prefix, 0) == 0; }

// Every property of the list, each with its fact or the empty value of its
// type.
void Fill(CDxDiagNode* node, const wchar_t* const* names, size_t count, const Facts& facts)
{
    for (size_t i = 0; i < count; ++i) {
        const std::wstring name = names[i];
        const auto number = facts.number.find(name);
        const uint32_t value = number == facts.number.end() ? 0 : number->second;
        // The prefix alone picks the setter and so the variant type a caller receives: "dwWidth"
        // becomes VT_UI4, "lDriverSize" VT_I4, "bDebug" VT_BOOL, and "ullPhysicalMemory" falls
        // through to a text. A new name must not start with one of these letters by accident.
        if (StartsWith(name, L"dw") || StartsWith(name, L"i"))
            node->SetDword(name.c_str(), value);
        else if (StartsWith(name, L"n") || StartsWith(name, L"l"))
            node->SetInt(name.c_str(), static_cast<int32_t>(value));
        else if (StartsWith(name, L"b"))
            node->SetBool(name.c_str(), value != 0);
        else {
            const auto text = facts.text.find(name);
            node->SetText(name.c_str(), text == facts.text.end() ? std::wstring() : DxDiagWide(text->second));
        }
    }
}

// ---- Reading the system ---------------------------------------------------------

// The first line of a small file, without its line end; empty when the
// file cannot be read.
std::string FirstLine(const char* path)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return std::string();
    // Reads at most 511 characters; a longer line is cut there.
    char line[512] = {};
    const bool read = std::fgets(line, sizeof(line), f) != nullptr;
    std::fclose(f);
    if (!read)
        return std::string();
    std::string text(line);
    // Trailing blanks go as well as the line end, so Join does not produce double spaces from
    // these values.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The value of KEY= in os-release, quotes removed.
std::string OsReleaseValue(const char* key)
{
    // The second path is tried only when the first cannot be opened. Once a file opens its answer
    // is final, even if the key is not in it and the result is empty.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        FILE* f = std::fopen(path, "rb");
        if (!f)
            continue;
        char line[512];
        std::string found;
        const size_t keyLength = std::strlen(key);
        while (std::fgets(line, sizeof(line), f)) {
            // The '=' check stops a key from matching a longer one: "NAME" does not match
            // "NAME_X=...". Indexing is within the text because strncmp has just found keyLength
            // matching characters.
            if (std::strncmp(line, key, keyLength) != 0 || line[keyLength] != '=')
                continue;
            found = line + keyLength + 1;
            while (!found.empty() && (found.back() == '\n' || found.back() == '\r'))
                found.pop_back();
            // Quotes are removed only as a matching pair. The size check keeps a value that is a
            // single quote character from being taken for both ends of a pair.
            if (found.size() >= 2 && (found.front() == '"' || found.front() == '\'') && found.back() == found.front())
                found = found.substr(1, found.size() - 2);
            break;
        }
        std::fclose(f);
        return found;
    }
    return std::string();
}

std::string Join(std::initializer_list<std::string> parts, const char* separator)
{
    std::string out;
    for (const std::string& part : parts) {
        // Empty parts bring no separator with them: "a", "" and "c" joined by a space give "a c".
        if (part.empty())
            continue;
        if (!out.empty())
            out += separator;
        out += part;
    }
    return out;
}

// The brand text and /proc/cpuinfo text a test hands in (DxDiagTestSet-
// ProcessorSource) in place of this processor's.
struct ProcessorSource {
    // Kept apart from the texts because a test may hand in empty ones, which must still replace
    // the real processor's.
    bool set = false;
    std::string brand, cpuinfo;
};
// One instance for the whole process, made on first use. No lock guards it, so a test should set
// it before other threads build a tree.
ProcessorSource& TestProcessorSource()
{
    static ProcessorSource source;
    return source;
}

// "<name> (N CPUs), MMX, SSE, SSE2, ~2.6GHz": the brand text, the
// instruction sets cpuid reports and the clock /proc/cpuinfo gives.
std::string ProcessorText()
{
    // The test source replaces only the name and the clock. The processor count and the
    // instruction sets below still come from the running machine.
    const ProcessorSource& test = TestProcessorSource();
    const std::string cpuinfo = test.set ? test.cpuinfo : ReadCpuInfo();
    std::string name = ProcessorName(test.set ? test.brand : CpuBrandString(), cpuinfo);
    // Without a name the whole text stays empty, so a count or feature list does not stand alone.
    if (name.empty())
        return std::string();
    // sysconf gives -1 when the count is unknown; that and a single processor both leave the count
    // out.
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    if (count > 1)
        name += " (" + std::to_string(count) + " CPUs)";
    // Leaf 1 reports MMX, SSE and SSE2 in bits 23, 25 and 26 of edx. 3DNow is an extended feature,
    // found in bit 31 of edx in leaf 0x80000001.
    const CpuidRegisters basic = ReadCpuid(1);
    const CpuidRegisters extended = ReadCpuid(0x80000001u);
    if (basic.edx & (1u << 23))
        name += ", MMX";
    if (extended.edx & (1u << 31))
        name += ", 3DNow";
    if (basic.edx & (1u << 25))
        name += ", SSE";
    if (basic.edx & (1u << 26))
        name += ", SSE2";
    const std::string mhz = CpuInfoValue(cpuinfo, "cpu MHz");
    if (!mhz.empty()) {
        // atof gives 0 for text that is not a number, and the clock is then left out. A value of
        // 2592.000 MHz is printed as "~2.6GHz".
        const double value = std::atof(mhz.c_str());
        if (value > 0) {
            char speed[32];
            std::snprintf(speed, sizeof(speed), ", ~%.1fGHz", value / 1000.0);
            name += speed;
        }
    }
    return name;
}

// Shifting by 20 turns bytes into units of 1048576, rounding down: 8589934592 bytes give 8192.
// Both amounts are always passed, and a pattern with one %llu ignores the second. The pattern must
// use only %llu, to match the casts.
std::string MegabytesText(const char* pattern, ULONGLONG a, ULONGLONG b = 0)
{
    char text[96];
    std::snprintf(text, sizeof(text), pattern, static_cast<unsigned long long>(a >> 20),
                  static_cast<unsigned long long>(b >> 20));
    return text;
}

std::string LanguageText()
{
    // The order follows the POSIX precedence for message language: LC_ALL overrides LC_MESSAGES,
    // which overrides LANG. A variable set to an empty text counts as unset.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return std::string();
}

// Collects the system container's facts. Each source is checked by itself, so one that fails
// leaves its own properties empty and does not hold up the rest.
void SystemFacts(Facts* facts)
{
    auto& t = facts->text;
    auto& n = facts->number;
    // Zeroed first, so that the name, release and machine texts used further down are empty if
    // uname fails.
    struct utsname uts {};
    if (uname(&uts) == 0) {
        unsigned major = 0, minor = 0, build = 0;
        // Takes the leading numbers of the release: "6.8.0-45-generic" gives 6, 8 and 0. Parts
        // that do not parse keep their 0.
        std::sscanf(uts.release, "%u.%u.%u", &major, &minor, &build);
        n[L"dwOSMajorVersion"] = major;
        n[L"dwOSMinorVersion"] = minor;
        n[L"dwOSBuildNumber"] = build;
        t[L"szBuildLab"] = uts.version;
    }
    const std::string pretty = OsReleaseValue("PRETTY_NAME");
    const std::string os = pretty.empty() ? std::string(uts.sysname) : pretty;
    // With no PRETTY_NAME, a system "Linux" of release "6.8.0" gives "Linux (6.8.0)" here and
    // "Linux (Linux 6.8.0 x86_64)" for the long form. The checks on the first character avoid
    // empty brackets.
    const std::string osEx = Join({os, uts.release[0] ? "(" + std::string(uts.release) + ")" : ""}, " ");
    const std::string osExLong =
        Join({os, uts.sysname[0] ? "(" + Join({uts.sysname, uts.release, uts.machine}, " ") + ")" : ""}, " ");
    // There is no separate translation, so the localized and the English property get the same
    // text.
    for (const wchar_t* suffix : {L"Localized", L"English"}) {
        t[std::wstring(L"szOS") + suffix] = os;
        t[std::wstring(L"szOSEx") + suffix] = osEx;
        t[std::wstring(L"szOSExLong") + suffix] = osExLong;
    }

    // The Direct3D interface of this program is version 9.0c; the OpenGL
    // version under it is the driver's.
    n[L"dwDirectXVersionMajor"] = 9;
    n[L"dwDirectXVersionMinor"] = 0;
    t[L"szDirectXVersionLetter"] = "c";
    t[L"szDirectXVersionEnglish"] = "DirectX 9.0c";
    const RendererInfo renderer = GetRendererInfo();
    t[L"szDirectXVersionLongEnglish"] =
        renderer.version.empty() ? "DirectX 9.0c" : "DirectX 9.0c (OpenGL " + renderer.version + ")";

    MEMORYSTATUSEX memory{};
    // The structure's size must be filled in before the call, as the Win32 function of this name
    // requires.
    memory.dwLength = sizeof(memory);
    if (GlobalMemoryStatusEx(&memory)) {
        const ULONGLONG used = memory.ullTotalPageFile - memory.ullAvailPageFile;
        // Byte counts go out as decimal texts, since a VT_UI4 property holds no more than 32 bits.
        t[L"ullPhysicalMemory"] = std::to_string(memory.ullTotalPhys);
        t[L"ullUsedPageFile"] = std::to_string(used);
        t[L"ullAvailPageFile"] = std::to_string(memory.ullAvailPageFile);
        t[L"szPhysicalMemoryEnglish"] = MegabytesText("%lluMB RAM", memory.ullTotalPhys);
        const std::string pageFile = MegabytesText("%lluMB used, %lluMB available", used, memory.ullAvailPageFile);
        t[L"szPageFileLocalized"] = pageFile;
        t[L"szPageFileEnglish"] = pageFile;
    }

    t[L"szProcessorEnglish"] = ProcessorText();
    t[L"szSystemManufacturerEnglish"] = FirstLine("/sys/class/dmi/id/sys_vendor");
    t[L"szSystemModelEnglish"] = FirstLine("/sys/class/dmi/id/product_name");
    // BIOS vendor, version and date in one line; a file that cannot be read simply drops out.
    t[L"szBIOSEnglish"] = Join({FirstLine("/sys/class/dmi/id/bios_vendor"),
                                FirstLine("/sys/class/dmi/id/bios_version"),
                                FirstLine("/sys/class/dmi/id/bios_date")},
                               " ");

    char host[256] = {};
    // One byte is held back so the zeroed buffer keeps its terminator, because gethostname need
    // not write one when it cuts a long name.
    if (gethostname(host, sizeof(host) - 1) == 0) {
        t[L"szMachineNameLocalized"] = host;
        t[L"szMachineNameEnglish"] = host;
    }
    const std::string language = LanguageText();
    t[L"szLanguagesLocalized"] = language;
    t[L"szLanguagesEnglish"] = language;

    const time_t now = std::time(nullptr);
    struct tm local {};
    char when[96] = {};
    // strftime returns 0 when the result does not fit, and the buffer's contents are then not
    // used.
    if (localtime_r(&now, &local) && std::strftime(when, sizeof(when), "%A, %B %d, %Y, %H:%M:%S", &local) > 0) {
        t[L"szTimeLocalized"] = when;
        t[L"szTimeEnglish"] = when;
    }
}

// Adds 64 numbers, four registers for each of 16 extended cpuid leaves from 0x80000009 to
// 0x80000018. They are generated instead of listed in kSystemProps, and since this runs after Fill
// they come last in the enumeration.
void AddExtendedCpuMasks(CDxDiagNode* node)
{
    static const wchar_t* const kParts[4] = {L"0_31", L"32_63", L"64_95", L"96_127"};
    for (uint32_t k = 0; k < 16; ++k) {
        const CpuidRegisters r = ReadCpuid(0x80000009u + k);
        const uint32_t words[4] = {r.eax, r.ebx, r.ecx, r.edx};
        wchar_t base[64];
        // The leaf's last two hex digits come from k + 9: k = 0 gives "09" and k = 15 gives "18".
        // With the register's part added, the first name is
        // "ExtendedCPUFunctionBitmasks_0x80000009_bits0_31".
        std::swprintf(base, 64, L"ExtendedCPUFunctionBitmasks_0x800000%0.2x_bits", k + 9);
        for (int part = 0; part < 4; ++part)
            node->SetDword((std::wstring(base) + kParts[part]).c_str(), words[part]);
    }
}

// Collects the facts of the one display container. Renderer facts come first because they do not
// need SDL's video layer; the mode and monitor follow only when that layer is running.
void DisplayFacts(Facts* facts)
{
    auto& t = facts->text;
    auto& n = facts->number;
    const RendererInfo renderer = GetRendererInfo();
    t[L"szDeviceName"] = "\\\\.\\DISPLAY1";
    t[L"szDescription"] = renderer.renderer;
    t[L"szManufacturer"] = renderer.vendor;
    // The chip is the renderer's own name, without the details in brackets.
    t[L"szChipType"] = renderer.renderer.substr(0, renderer.renderer.find(" ("));
    t[L"szDriverVersion"] = renderer.version;
    // A negative size means unknown and leaves both texts empty, while 0 is written as "0.0 MB".
    if (renderer.memoryMb >= 0) {
        const std::string memory = std::to_string(renderer.memoryMb) + ".0 MB";
        t[L"szDisplayMemoryLocalized"] = memory;
        t[L"szDisplayMemoryEnglish"] = memory;
    }
    char id[16];
    // An id of 0 counts as unknown and is left out. Others are padded to four hex digits: 0x8A
    // becomes "0x008A".
    if (renderer.vendorId) {
        std::snprintf(id, sizeof(id), "0x%04X", renderer.vendorId);
        t[L"szVendorId"] = id;
    }
    if (renderer.deviceId) {
        std::snprintf(id, sizeof(id), "0x%04X", renderer.deviceId);
        t[L"szDeviceId"] = id;
    }
    // Until the renderer's data has been captured these flags stay false. The accelerated field is
    // compared with both 0 and 1, so any other value claims neither missing hardware nor
    // acceleration.
    if (renderer.captured) {
        n[L"bCanRenderWindow"] = 1;
        n[L"bNoHardware"] = renderer.accelerated == 0 ? 1 : 0;
        const uint32_t hardware = renderer.accelerated == 1 ? 1 : 0;
        n[L"bDDAccelerationEnabled"] = hardware;
        n[L"b3DAccelerationExists"] = hardware;
        n[L"b3DAccelerationEnabled"] = hardware;
    }

    // The mode and the monitor come from the video layer when it runs; the
    // offscreen driver has no monitor.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        // Storage size is used, not colour depth: a format with 24 colour bits kept in 4 bytes is
        // reported as 32 bit. An unknown format gives 0.
        const int bits = mode.format ? static_cast<int>(SDL_BYTESPERPIXEL(mode.format)) * 8 : 0;
        char text[96];
        // SDL reports a refresh rate of 0 when it is not specified, and the text then leaves out
        // the "Hz" part.
        if (mode.refresh_rate > 0)
            std::snprintf(text, sizeof(text), "%d x %d (%d bit) (%dHz)", mode.w, mode.h, bits, mode.refresh_rate);
        else
            std::snprintf(text, sizeof(text), "%d x %d (%d bit)", mode.w, mode.h, bits);
        t[L"szDisplayModeLocalized"] = text;
        t[L"szDisplayModeEnglish"] = text;
        n[L"dwWidth"] = static_cast<uint32_t>(mode.w);
        n[L"dwHeight"] = static_cast<uint32_t>(mode.h);
        n[L"dwBpp"] = static_cast<uint32_t>(bits);
        n[L"dwRefreshRate"] = static_cast<uint32_t>(mode.refresh_rate);
    }
    // SDL can report a desktop mode with no real monitor behind it, so the monitor's name and
    // largest mode have this further condition.
    if (PlatformHasDisplay()) {
        if (const char* name = SDL_GetDisplayName(0))
            t[L"szMonitorName"] = name;
        SDL_DisplayMode largest{};
        // SDL sorts a display's modes from the largest down, so mode 0 is the largest. The text
        // has the form "1920,1080".
        if (SDL_GetDisplayMode(0, 0, &largest) == 0) {
            char text[48];
            std::snprintf(text, sizeof(text), "%d,%d", largest.w, largest.h);
            t[L"szMonitorMaxRes"] = text;
        }
    }
}

// One child per audio device SDL lists (output or capture); the first is the
// default one.
void AddAudioDevices(CDxDiagNode* list, bool capture, const char* driver)
{
    // SDL returns -1 when it cannot list the devices explicitly; the loop then does not run and
    // the list stays empty.
    const int count = SDL_GetNumAudioDevices(capture ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, capture ? 1 : 0);
        Facts facts;
        // SDL may return null for a name, and a std::string must not be built from null. The
        // device is still listed, with an empty description.
        facts.text[L"szDescription"] = name ? name : "";
        facts.text[L"szDriverName"] = driver ? driver : "";
        facts.number[capture ? L"bDefaultSoundRecording" : L"bDefaultSoundPlayback"] = i == 0 ? 1 : 0;
        // Children are named by their index, so the first playback device is reached as
        // "DxDiag_DirectSound.DxDiag_SoundDevices.0".
        CDxDiagNode* device = list->AddChild(std::to_wstring(i).c_str());
        if (capture)
            Fill(device, kCaptureProps, std::size(kCaptureProps), facts);
        else
            Fill(device, kSoundProps, std::size(kSoundProps), facts);
    }
}

}  // namespace

void DxDiagTestSetProcessorSource(const char* brand, const char* cpuinfo)
{
    ProcessorSource& source = TestProcessorSource();
    // One text is enough to switch the test source on. Two nulls switch it off, and ProcessorText
    // reads the machine again.
    source.set = brand || cpuinfo;
    source.brand = brand ? brand : "";
    source.cpuinfo = cpuinfo ? cpuinfo : "";
}

// Builds the complete tree in one pass, so the values are a snapshot that does not change
// afterwards. The child pointers used on the way are borrowed: each child belongs to its parent,
// and only the root goes to the caller.
CDxDiagNode* BuildMachineDxDiagTree(bool /*allowWhqlChecks: no driver signatures to check here*/)
{
    auto* root = new CDxDiagNode();

    Facts system;
    SystemFacts(&system);
    CDxDiagNode* systemNode = root->AddChild(L"DxDiag_SystemInfo");
    Fill(systemNode, kSystemProps, std::size(kSystemProps), system);
    AddExtendedCpuMasks(systemNode);

    Facts display;
    DisplayFacts(&display);
    CDxDiagNode* displays = root->AddChild(L"DxDiag_DisplayDevices");
    // There is a single display entry, "0", and it is added whether or not a monitor was found.
    Fill(displays->AddChild(L"0"), kDisplayProps, std::size(kDisplayProps), display);

    CDxDiagNode* sound = root->AddChild(L"DxDiag_DirectSound");
    // Both lists are made before audio is tried, so a caller finds them, without children, even
    // when the audio layer cannot start.
    CDxDiagNode* playback = sound->AddChild(L"DxDiag_SoundDevices");
    CDxDiagNode* recording = sound->AddChild(L"DxDiag_SoundCaptureDevices");
    // The audio layer is started only for the listing (it counts its users,
    // so a running sound engine keeps it).
    if (PlatformSdlInit(SDL_INIT_AUDIO)) {
        // The driver is known only once the audio layer runs. Its name and the device names are
        // copied into the tree before the layer is given back below.
        const char* driver = SDL_GetCurrentAudioDriver();
        AddAudioDevices(playback, false, driver);
        AddAudioDevices(recording, true, driver);
        // Balances the successful PlatformSdlInit above. It must stay inside this branch, or a
        // failed start would take away a count that belongs to another user.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    return root;
}
