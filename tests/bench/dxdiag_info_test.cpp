// The diagnostic collector and the system record: reading a provider's
// containers (test trees and this machine's own), the property getters,
// the copy into BenchSystemRecord and the monitor's ReadDxDiag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "bench/dxdiag_info.h"
#include "bench/system_monitor.h"
#include "platform/d3d9/renderer_info.h"
#include "platform/diagnostics/dxdiag.h"
#include "support/put_back.h"
#include "tests/bench/dxdiag_tree.h"
#include "tests/platform/d3d9_test_util.h"

namespace {

void AddMasks(CDxDiagNode* node)
{
    for (int k = 0; k < 16; ++k)
        for (const wchar_t* part : {L"0_31", L"32_63", L"64_95", L"96_127"}) {
            wchar_t name[96];
            std::swprintf(name, 96, L"ExtendedCPUFunctionBitmasks_0x800000%0.2x_bits%ls", k + 9, part);
            node->SetDword(name, static_cast<uint32_t>(k));
        }
}

// A provider tree with one system container, the given display devices,
// sound devices and capture devices, every property present.
struct Tree {
    CDxDiagNode* root = new CDxDiagNode();
    CDxDiagNode* system = nullptr;
    CDxDiagNode* displays = nullptr;
    CDxDiagNode* sounds = nullptr;
    CDxDiagNode* captures = nullptr;

    Tree(int displayCount, int soundCount, bool masks = true)
    {
        system = root->AddChild(L"DxDiag_SystemInfo");
        FillAll(system, g_DxDiagSystemFields, g_DxDiagSystemFieldCount);
        if (masks)
            AddMasks(system);
        displays = root->AddChild(L"DxDiag_DisplayDevices");
        for (int i = 0; i < displayCount; ++i)
            FillAll(displays->AddChild(std::to_wstring(i).c_str()), g_DxDiagDisplayFields, g_DxDiagDisplayFieldCount);
        CDxDiagNode* sound = root->AddChild(L"DxDiag_DirectSound");
        sounds = sound->AddChild(L"DxDiag_SoundDevices");
        for (int i = 0; i < soundCount; ++i)
            FillAll(sounds->AddChild(std::to_wstring(i).c_str()), g_DxDiagSoundFields, g_DxDiagSoundFieldCount);
        captures = sound->AddChild(L"DxDiag_SoundCaptureDevices");
    }
    ~Tree() { root->Release(); }
    CDxDiagNode* Display(int i)
    {
        IDxDiagContainer* c = nullptr;
        displays->GetChildContainer(std::to_wstring(i).c_str(), &c);
        c->Release();  // the tree keeps its own reference
        return static_cast<CDxDiagNode*>(c);
    }
    CDxDiagNode* Sound(int i)
    {
        IDxDiagContainer* c = nullptr;
        sounds->GetChildContainer(std::to_wstring(i).c_str(), &c);
        c->Release();
        return static_cast<CDxDiagNode*>(c);
    }
};

// Runs a monitor's ReadDxDiag on a test tree and copies the result the way
// the engine controller does; answers ReadDxDiag's result.
BOOL ReadThroughMonitor(CDxDiagNode* root, BenchSystemRecord* record)
{
    DxDiagTestSetRoot(root);
    CSystemMonitor monitor;
    const BOOL read = monitor.ReadDxDiag();
    if (read) {
        std::memset(record->text, 0, sizeof(record->text));
        CopyDxDiagResult(&monitor, record);
    }
    EXPECT_EQ(monitor.ReadDxDiag(), FALSE);  // once per monitor
    DxDiagTestSetRoot(nullptr);
    return read;
}

std::string Field(BenchSystemRecord& r, BenchSystemField f) { return BenchSystemText(r, f); }

}  // namespace

TEST(DxDiagProps, GettersCheckTheTypeAndConvert)
{
    auto* node = new CDxDiagNode();
    node->SetDword(L"dwA", 0xFFFFFFFEu);
    node->SetInt(L"lB", -5);
    node->SetBool(L"bC", true);
    node->SetText(L"ullD", L"  -9000000000xyz");
    node->SetText(L"szE", L"abc\u00E9\u753Bdef");
    uint32_t dw = 0;
    int32_t l = 0;
    BOOL b = 0;
    int64_t ll = 0;
    char text[8];
    EXPECT_EQ(GetDxDiagPropDword(node, L"dwA", &dw), S_OK);
    EXPECT_EQ(dw, 0xFFFFFFFEu);
    EXPECT_EQ(GetDxDiagPropInt(node, L"lB", &l), S_OK);
    EXPECT_EQ(l, -5);
    EXPECT_EQ(GetDxDiagPropBool(node, L"bC", &b), S_OK);
    EXPECT_EQ(b, 1);  // VARIANT_TRUE reads as 1
    EXPECT_EQ(GetDxDiagPropInt64(node, L"ullD", &ll), S_OK);
    EXPECT_EQ(ll, -9000000000ll);
    // A character above 255 ends the text; those before it stay.
    EXPECT_EQ(GetDxDiagPropString(node, L"szE", text, sizeof(text)), S_OK);
    EXPECT_STREQ(text, "abc\xE9");
    // Wrong types and missing names.
    EXPECT_EQ(GetDxDiagPropInt(node, L"dwA", &l), E_INVALIDARG);
    EXPECT_EQ(GetDxDiagPropDword(node, L"szE", &dw), E_INVALIDARG);
    EXPECT_EQ(GetDxDiagPropString(node, L"bC", text, sizeof(text)), E_INVALIDARG);
    EXPECT_EQ(GetDxDiagPropBool(node, L"bMissing", &b), E_INVALIDARG);
    node->Release();

    // A text is cut at its capacity - 1 characters.
    struct Cut {
        const wchar_t* wide;
        size_t capacity;
        const char* text;
    } cuts[] = {{L"abcdef", 4, "abc"}, {L"abc", 4, "abc"}, {L"ab", 1, ""}, {L"\u0100bc", 8, ""}, {L"x\u00FFy", 8, "x\xFFy"}};
    for (const Cut& c : cuts) {
        char out[8];
        std::memset(out, 'Q', sizeof(out));
        NarrowDxDiagText(c.wide, out, c.capacity);
        EXPECT_STREQ(out, c.text);
    }
    struct Number {
        const wchar_t* text;
        int64_t value;
    } numbers[] = {
        {L"8589934592", 8589934592ll}, {L"+12", 12}, {L"  7 MB", 7}, {L"MB", 0}, {L"", 0},
        {L"99999999999999999999", INT64_MAX}, {L"-99999999999999999999", INT64_MIN},
        {L"-9223372036854775808", INT64_MIN},
    };
    for (const Number& n : numbers)
        EXPECT_EQ(ParseDxDiagInt64(n.text), n.value) << n.text;
}

TEST(DxDiagCollector, FillsTheSystemRecordFromTheFirstDevices)
{
    Tree tree(2, 2);
    tree.system->SetText(L"szMachineNameLocalized", L"HOST-A");
    tree.system->SetText(L"szMachineNameEnglish", L"not this");
    tree.system->SetText(L"szOSExLongEnglish", L"Debian GNU/Linux 12 (bookworm) (Linux 6.1.0 x86_64)");
    tree.system->SetText(L"szSystemManufacturerEnglish", L"Maker");
    tree.system->SetText(L"szSystemModelEnglish", L"Model 7");
    tree.system->SetText(L"szBIOSEnglish", L"BIOS 1.2");
    tree.system->SetText(L"szProcessorEnglish", L"AMD EPYC (8 CPUs), MMX, SSE, SSE2, ~2.6GHz");
    tree.system->SetText(L"szPhysicalMemoryEnglish", L"24103MB RAM");
    tree.system->SetText(L"szPageFileEnglish", L"4000MB used, 20000MB available");
    tree.system->SetText(L"szDirectXVersionLongEnglish", L"DirectX 9.0c (OpenGL 4.5)");
    tree.system->SetText(L"ullPhysicalMemory", L"25273516032");
    CDxDiagNode* first = tree.Display(0);
    first->SetText(L"szDescription", L"llvmpipe (LLVM 15.0.6, 256 bits)");
    first->SetText(L"szManufacturer", L"Mesa/X.org");
    first->SetText(L"szChipType", L"llvmpipe");
    first->SetText(L"szDACType", L"Internal");
    first->SetText(L"szDisplayMemoryLocalized", L"24103.0 MB");
    first->SetText(L"szDisplayMemoryEnglish", L"1 MB");
    first->SetText(L"szDisplayModeLocalized", L"1024 x 768 (32 bit) (60Hz)");
    first->SetText(L"szMonitorName", L"Plug and Play Monitor");
    tree.Display(1)->SetText(L"szDescription", L"Second card");
    // A description of 150 characters keeps its first 99.
    tree.Sound(0)->SetText(L"szDescription", std::wstring(150, L's'));
    tree.Sound(1)->SetText(L"szDescription", L"Second sound");

    BenchSystemRecord record;
    std::memset(record.text, 0x55, sizeof(record.text));
    ASSERT_EQ(ReadThroughMonitor(tree.root, &record), TRUE);
    struct Case {
        BenchSystemField field;
        std::string text;
    } cases[] = {
        {SYSTEM_MACHINE_NAME, "HOST-A"},
        {SYSTEM_OPERATING_SYSTEM, "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0 x86_64)"},
        {SYSTEM_MANUFACTURER, "Maker"},
        {SYSTEM_MODEL, "Model 7"},
        {SYSTEM_BIOS, "BIOS 1.2"},
        {SYSTEM_PROCESSOR, "AMD EPYC (8 CPUs), MMX, SSE, SSE2, ~2.6GHz"},
        {SYSTEM_MEMORY, "24103MB RAM"},
        {SYSTEM_PAGE_FILE, "4000MB used, 20000MB available"},
        {SYSTEM_DIRECTX_VERSION, "DirectX 9.0c (OpenGL 4.5)"},
        {SYSTEM_CARD_NAME, "llvmpipe (LLVM 15.0.6, 256 bits)"},
        {SYSTEM_CARD_MANUFACTURER, "Mesa/X.org"},
        {SYSTEM_CHIP_TYPE, "llvmpipe"},
        {SYSTEM_DAC_TYPE, "Internal"},
        {SYSTEM_DISPLAY_MEMORY, "24103.0 MB"},
        {SYSTEM_DISPLAY_MODE, "1024 x 768 (32 bit) (60Hz)"},
        {SYSTEM_MONITOR, "Plug and Play Monitor"},
        {SYSTEM_SOUND_CARD, std::string(99, 's')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Field(record, c.field), c.text) << g_BenchSystemFields[c.field].offset;
    EXPECT_EQ(BenchDisplayMemoryMb(record), 24103);
    // The whole record was cleared first: the bytes after each text are 0.
    EXPECT_EQ(record.text[6], '\0');
    EXPECT_EQ(record.text[199], '\0');
    EXPECT_EQ(record.text[2599], '\0');
}

TEST(DxDiagCollector, MonitorNamesInBracketsAndMissingDevicesLeaveFieldsEmpty)
{
    struct Case {
        const wchar_t* monitor;
        const char* field;
    } cases[] = {{L"(unknown)", ""}, {L"(", ""}, {L"Generic (DDC)", "Generic (DDC)"}, {L"", ""}};
    for (const Case& c : cases) {
        Tree tree(1, 0);
        tree.Display(0)->SetText(L"szMonitorName", c.monitor);
        BenchSystemRecord record{};
        ASSERT_EQ(ReadThroughMonitor(tree.root, &record), TRUE);
        EXPECT_EQ(Field(record, SYSTEM_MONITOR), c.field);
        EXPECT_EQ(Field(record, SYSTEM_SOUND_CARD), "");  // no sound device
    }
    // No display device: fields 10 to 16 stay empty and the grade's memory
    // reads 0.
    Tree none(0, 1);
    none.system->SetText(L"szProcessorEnglish", L"CPU");
    BenchSystemRecord record{};
    ASSERT_EQ(ReadThroughMonitor(none.root, &record), TRUE);
    EXPECT_EQ(Field(record, SYSTEM_PROCESSOR), "CPU");
    EXPECT_EQ(Field(record, SYSTEM_CARD_NAME), "");
    EXPECT_EQ(BenchDisplayMemoryMb(record), 0);
}

TEST(DxDiagCollector, AReadingCutShortKeepsWhatCameBefore)
{
    // Without the processor masks the nine system fields are all there.
    {
        Tree tree(1, 1, false);
        tree.system->SetText(L"szMachineNameLocalized", L"HOST");
        tree.system->SetText(L"szTimeEnglish", L"last text");
        CDxDiagInfo info;
        info.m_pProvider = reinterpret_cast<IDxDiagProvider*>(1);  // present; never called by the readers
        info.m_pRoot = tree.root;
        EXPECT_EQ(ReadDxDiagSystemInfo(&info), E_INVALIDARG);
        EXPECT_STREQ(info.m_pSystemInfo->szMachineNameLocalized, "HOST");
        EXPECT_STREQ(info.m_pSystemInfo->szTimeEnglish, "last text");
        info.m_pSystemInfo.reset();
        // The collection still succeeds, the other readers having read all.
        EXPECT_EQ(CollectDxDiagInfo(&info), S_FALSE);
        EXPECT_EQ(info.m_DisplayDevices.size(), 1u);
        EXPECT_EQ(info.m_SoundDevices.size(), 1u);
        info.m_pProvider = nullptr;
        info.m_pRoot = nullptr;
    }
    // A display device whose property of the wrong type ends the reader:
    // the fields before it are kept, those after it stay empty.
    {
        Tree tree(2, 0);
        tree.Display(0)->SetText(L"szDescription", L"Card");
        tree.Display(0)->SetText(L"szDisplayMemoryLocalized", L"256.0 MB");
        tree.Display(0)->SetText(L"dwWidth", L"1024");  // a text where a number belongs
        tree.Display(0)->SetText(L"szMonitorName", L"Monitor");
        BenchSystemRecord record{};
        ASSERT_EQ(ReadThroughMonitor(tree.root, &record), TRUE);
        EXPECT_EQ(Field(record, SYSTEM_CARD_NAME), "Card");
        EXPECT_EQ(Field(record, SYSTEM_DISPLAY_MEMORY), "256.0 MB");
        EXPECT_EQ(Field(record, SYSTEM_MONITOR), "");
    }
    // A Japanese display-memory text is cut before its first character
    // above 255: no digits are left and the memory reads 0.
    {
        Tree tree(1, 0);
        tree.Display(0)->SetText(L"szDisplayMemoryLocalized", L"\u7D04 256 MB");
        BenchSystemRecord record{};
        ASSERT_EQ(ReadThroughMonitor(tree.root, &record), TRUE);
        EXPECT_EQ(BenchDisplayMemoryMb(record), 0);
    }
}

TEST(DxDiagCollector, AFailedCollectionLeavesTheRecordAndReportsFailure)
{
    BenchSystemRecord record;
    std::memset(record.text, 0, sizeof(record.text));
    std::strcpy(record.text + 1100, "earlier");
    // A provider without any of the containers: nothing is read.
    auto* empty = new CDxDiagNode();
    EXPECT_EQ(ReadThroughMonitor(empty, &record), FALSE);
    empty->Release();
    EXPECT_EQ(Field(record, SYSTEM_PROCESSOR), "earlier");
    // No provider at all.
    DxDiagTestSetUnregistered(true);
    {
        CSystemMonitor monitor;
        EXPECT_EQ(monitor.ReadDxDiag(), FALSE);
        EXPECT_NE(monitor.m_pDxDiag, nullptr);  // the collector stays until cleanup
        EXPECT_EQ(CopyDxDiagResult(&monitor, &record), TRUE);  // copies what it has: nothing
        EXPECT_EQ(Field(record, SYSTEM_PROCESSOR), "");
    }
    DxDiagTestSetUnregistered(false);
    // Without a provider the collection refuses; without a collector the
    // copy does.
    CDxDiagInfo info;
    EXPECT_EQ(CollectDxDiagInfo(&info), E_INVALIDARG);
    EXPECT_EQ(CollectDxDiagInfo(nullptr), E_INVALIDARG);
    std::strcpy(record.text + 1100, "kept");
    CSystemMonitor bare;
    EXPECT_EQ(CopyDxDiagResult(&bare, &record), FALSE);
    EXPECT_EQ(Field(record, SYSTEM_PROCESSOR), "kept");
}

namespace {

// A container whose properties cannot be read because reading throws.
class ThrowingNode : public CDxDiagNode {
public:
    explicit ThrowingNode(bool outOfMemory) : m_outOfMemory(outOfMemory) {}
    HRESULT GetProp(LPCWSTR, VARIANT*) override
    {
        if (m_outOfMemory)
            throw std::bad_alloc();
        throw 42;
    }

private:
    bool m_outOfMemory;
};

}  // namespace

// An exception inside the readers is a failure of the collection, never a
// success.
TEST(DxDiagCollector, AnExceptionInAReaderIsReportedAsFailure)
{
    for (bool outOfMemory : {true, false}) {
        auto* root = new CDxDiagNode();
        root->AdoptChild(L"DxDiag_SystemInfo", new ThrowingNode(outOfMemory));
        BenchSystemRecord record{};
        std::strcpy(record.text + 1100, "before");
        DxDiagTestSetRoot(root);
        {
            CSystemMonitor monitor;
            if (monitor.ReadDxDiag())
                CopyDxDiagResult(&monitor, &record);
            CDxDiagInfo info;
            ASSERT_EQ(info.Init(TRUE), S_OK);
            EXPECT_EQ(CollectDxDiagInfo(&info), outOfMemory ? E_OUTOFMEMORY : E_UNEXPECTED);
        }
        DxDiagTestSetRoot(nullptr);
        EXPECT_STREQ(BenchSystemText(record, SYSTEM_PROCESSOR), "before");
        root->Release();
    }
}

class MachineRecord : public D3D9Fixture {};

// The processor as the record names it, from a brand text and a
// /proc/cpuinfo text handed to the machine's tree: the brand when the
// processor has one, else the kernel's "model name", then the clock the
// kernel gives, in GHz.
TEST_F(MachineRecord, NamesTheProcessorFromItsBrandElseTheKernelsName)
{
    const PutBack source([] { DxDiagTestSetProcessorSource(nullptr, nullptr); });
    constexpr const char* kCpuInfo = "processor\t: 0\nmodel name\t: AMD EPYC\ncpu MHz\t\t: 2595.124\n";
    struct Case {
        const char* brand;
        const char* cpuinfo;
        const char* startsWith;
        bool clock;  // ", ~2.6GHz" follows
    } const cases[] = {
        {"Oxide Virtual Turin-like Processor", kCpuInfo, "Oxide Virtual Turin-like Processor", true},
        {"", kCpuInfo, "AMD EPYC", true},
        {"", "model name : Plain Chip\n", "Plain Chip", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startsWith);
        DxDiagTestSetProcessorSource(c.brand, c.cpuinfo);
        BenchSystemRecord record{};
        CSystemMonitor monitor;
        ASSERT_EQ(monitor.ReadDxDiag(), TRUE);
        ASSERT_EQ(CopyDxDiagResult(&monitor, &record), TRUE);
        const std::string processor = Field(record, SYSTEM_PROCESSOR);
        EXPECT_EQ(processor.rfind(c.startsWith, 0), 0u) << processor;
        EXPECT_EQ(processor.find("AMD EPYC") != std::string::npos, std::strcmp(c.startsWith, "AMD EPYC") == 0)
            << "the kernel's name only without a brand: " << processor;
        const std::string clock = ", ~2.6GHz";
        EXPECT_EQ(processor.size() >= clock.size() &&
                      processor.compare(processor.size() - clock.size(), clock.size(), clock) == 0,
                  c.clock)
            << processor;
    }
}

// On this machine: a processor is named, the memory is /proc/meminfo's
// total, the graphics card is the OpenGL renderer that draws, and the
// display memory is above the 64 MB the grade asks for.
TEST_F(MachineRecord, DescribesThisMachine)
{
    BenchSystemRecord record{};
    {
        CSystemMonitor monitor;
        ASSERT_EQ(monitor.ReadDxDiag(), TRUE);
        ASSERT_EQ(CopyDxDiagResult(&monitor, &record), TRUE);
    }
    char line[512];
    unsigned long long memTotalKb = 0;
    FILE* f = std::fopen("/proc/meminfo", "rb");
    ASSERT_NE(f, nullptr);
    while (std::fgets(line, sizeof(line), f))
        if (std::sscanf(line, "MemTotal: %llu kB", &memTotalKb) == 1)
            break;
    std::fclose(f);

    EXPECT_FALSE(Field(record, SYSTEM_PROCESSOR).empty());
    EXPECT_EQ(Field(record, SYSTEM_MEMORY), std::to_string(memTotalKb >> 10) + "MB RAM");
    const RendererInfo renderer = GetRendererInfo();
    EXPECT_EQ(Field(record, SYSTEM_CARD_NAME), renderer.renderer.substr(0, 199));
    EXPECT_EQ(Field(record, SYSTEM_CARD_MANUFACTURER), renderer.vendor.substr(0, 199));
    EXPECT_FALSE(Field(record, SYSTEM_CARD_NAME).empty());
    EXPECT_GT(BenchDisplayMemoryMb(record), 64);
    EXPECT_EQ(Field(record, SYSTEM_DIRECTX_VERSION).rfind("DirectX 9.0c", 0), 0u);
    char host[256] = {};
    gethostname(host, sizeof(host) - 1);
    EXPECT_EQ(Field(record, SYSTEM_MACHINE_NAME), host);
}
