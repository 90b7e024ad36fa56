// The diagnostic provider of the stand-in: containers, properties, the COM
// creation, and the tree it builds of this machine.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/diagnostics/dxdiag.h"
#include "platform/d3d9/renderer_info.h"
#include "tests/platform/d3d9_test_util.h"

namespace {

// A property of a container as a UTF-8 text ("" when it is no text).
std::wstring TextProp(IDxDiagContainer* c, const wchar_t* name)
{
    VARIANT v;
    VariantInit(&v);
    if (FAILED(c->GetProp(name, &v)) || v.vt != VT_BSTR)
        return L"<none>";
    // Copies the characters before VariantClear frees the string they are in.
    std::wstring text = v.bstrVal;
    VariantClear(&v);
    return text;
}

// Keeps the low byte of each character, which equals the UTF-8 form for ASCII alone. Texts
// compared through it have to stay in that range.
std::string Narrow(const std::wstring& w)
{
    std::string s;
    for (wchar_t c : w)
        s.push_back(static_cast<char>(c));
    return s;
}

}  // namespace

TEST(DxDiagContainer, PropertiesChildrenAndDottedNames)
{
    // Builds a chain three levels deep below the root. Nodes returned by AddChild are not released
    // here; just the root and the containers obtained from GetChildContainer are.
    auto* root = new CDxDiagNode();
    CDxDiagNode* sound = root->AddChild(L"DxDiag_DirectSound");
    CDxDiagNode* devices = sound->AddChild(L"DxDiag_SoundDevices");
    devices->AddChild(L"0")->SetText(L"szDescription", L"Speakers");
    root->SetDword(L"dwCount", 7);
    root->SetInt(L"lSize", -3);
    root->SetBool(L"bOn", true);
    root->SetText(L"szName", L"box");

    struct Case {
        const wchar_t* name;
        VARTYPE type;
        int64_t number;
    } cases[] = {{L"dwCount", VT_UI4, 7}, {L"lSize", VT_I4, -3}, {L"bOn", VT_BOOL, VARIANT_TRUE}};
    for (const Case& c : cases) {
        VARIANT v;
        VariantInit(&v);
        ASSERT_EQ(root->GetProp(c.name, &v), S_OK);
        EXPECT_EQ(v.vt, c.type);
        // Reads the union member that belongs to the type, widened to 64 bits. VARIANT_TRUE is -1,
        // not 1, so a boolean stored as 1 would fail.
        EXPECT_EQ(c.type == VT_UI4 ? static_cast<int64_t>(v.ulVal) : c.type == VT_I4 ? v.lVal : v.boolVal, c.number);
    }
    EXPECT_EQ(TextProp(root, L"szName"), L"box");
    VARIANT v;
    VariantInit(&v);
    // A missing name is an error and leaves the variant empty, so there is nothing to clear.
    EXPECT_EQ(root->GetProp(L"szMissing", &v), E_INVALIDARG);
    EXPECT_EQ(v.vt, VT_EMPTY);

    // Children by index and by (dotted) name.
    DWORD count = 0;
    ASSERT_EQ(root->GetNumberOfChildContainers(&count), S_OK);
    // Direct children are counted, not the two levels underneath.
    EXPECT_EQ(count, 1u);
    wchar_t name[256];
    ASSERT_EQ(root->EnumChildContainerNames(0, name, 256), S_OK);
    EXPECT_STREQ(name, L"DxDiag_DirectSound");
    wchar_t tiny[4];
    // The name has 18 characters and needs 19 with its terminator, so 4 must be reported as too
    // small.
    EXPECT_EQ(root->EnumChildContainerNames(0, tiny, 4), DXDIAG_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(root->EnumChildContainerNames(1, name, 256), E_INVALIDARG);
    IDxDiagContainer* list = nullptr;
    // The dot separates levels, so one call goes down two of them. The container returned carries
    // a reference that the caller releases.
    ASSERT_EQ(root->GetChildContainer(L"DxDiag_DirectSound.DxDiag_SoundDevices", &list), S_OK);
    IDxDiagContainer* first = nullptr;
    ASSERT_EQ(list->GetChildContainer(L"0", &first), S_OK);
    EXPECT_EQ(TextProp(first, L"szDescription"), L"Speakers");
    first->Release();
    list->Release();
    // Starts as a non-null pointer that is not a container, so the null check below proves that a
    // failed lookup clears the output. The first part of the path exists; a miss at the last part
    // fails the whole call.
    IDxDiagContainer* none = reinterpret_cast<IDxDiagContainer*>(&count);
    EXPECT_EQ(root->GetChildContainer(L"DxDiag_DirectSound.DxDiag_Nothing", &none), E_INVALIDARG);
    EXPECT_EQ(none, nullptr);
    root->Release();
}

TEST(DxDiagProvider, CreationAndInitialisation)
{
    void* object = nullptr;
    const GUID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_INPROC_SERVER, IID_IDxDiagProvider, &object),
              REGDB_E_CLASSNOTREG);
    // Serves first as the outer object of a refused aggregation and later as the root of the test
    // tree.
    auto* outer = new CDxDiagNode();
    EXPECT_EQ(CoCreateInstance(CLSID_DxDiagProvider, outer, CLSCTX_INPROC_SERVER, IID_IDxDiagProvider, &object),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(CLSID_DxDiagProvider, nullptr, CLSCTX_INPROC_SERVER, IID_IDxDiagContainer, &object),
              E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    // A test tree instead of the machine's.
    outer->SetText(L"szMark", L"test tree");
    DxDiagTestSetRoot(outer);
    IDxDiagProvider* provider = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_DxDiagProvider, nullptr, CLSCTX_INPROC_SERVER, IID_IDxDiagProvider,
                               reinterpret_cast<void**>(&provider)),
              S_OK);
    IDxDiagContainer* root = nullptr;
    // Initialize has to come first. This refusal does not spoil the provider, which is initialised
    // further down.
    EXPECT_EQ(provider->GetRootContainer(&root), CO_E_NOTINITIALIZED);
    DXDIAG_INIT_PARAMS params{sizeof(DXDIAG_INIT_PARAMS), DXDIAG_DX9_SDK_VERSION, TRUE, nullptr};
    // Differs from the accepted parameters in its version alone. Neither failed attempt counts as
    // initialisation: the valid call after them returns S_OK, and just the one after that reports
    // CO_E_ALREADYINITIALIZED.
    DXDIAG_INIT_PARAMS wrong = params;
    wrong.dwDxDiagHeaderVersion = 110;
    EXPECT_EQ(provider->Initialize(&wrong), E_INVALIDARG);
    EXPECT_EQ(provider->Initialize(nullptr), E_INVALIDARG);
    ASSERT_EQ(provider->Initialize(&params), S_OK);
    EXPECT_EQ(provider->Initialize(&params), CO_E_ALREADYINITIALIZED);
    ASSERT_EQ(provider->GetRootContainer(&root), S_OK);
    EXPECT_EQ(TextProp(root, L"szMark"), L"test tree");
    root->Release();
    provider->Release();
    // The root is a global setting, so it is cleared before the test gives up its node; otherwise
    // it would outlast the node it points to.
    DxDiagTestSetRoot(nullptr);
    outer->Release();

    // Makes the class look unregistered even to a request that succeeded above. The setting is
    // global and must be switched back for whatever creates a provider next.
    DxDiagTestSetUnregistered(true);
    EXPECT_EQ(CoCreateInstance(CLSID_DxDiagProvider, nullptr, CLSCTX_INPROC_SERVER, IID_IDxDiagProvider, &object),
              REGDB_E_CLASSNOTREG);
    DxDiagTestSetUnregistered(false);
}

TEST(DxDiagProvider, FactsAreStoredAsWideTexts)
{
    // C3 A9 decodes to U+00E9 and E7 94 BB to U+753B. Bytes that form no character become U+FFFD
    // one by one: a lone FF gives one, and a three-byte sequence cut after E7 94 gives two. The
    // text around them is kept.
    struct Case {
        const char* utf8;
        std::wstring wide;
    } cases[] = {
        {"plain", L"plain"},
        {"caf\xC3\xA9", L"caf\u00E9"},
        {"\xE7\x94\xBB\xE9\x9D\xA2", L"\u753B\u9762"},
        {"bad\xFFtail", L"bad\uFFFDtail"},
        {"cut\xE7\x94", L"cut\uFFFD\uFFFD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DxDiagWide(c.utf8), c.wide) << c.utf8;
}

// Adds nothing to the fixture; it gives the test a suite name of its own.
class DxDiagMachine : public D3D9Fixture {};

// With a device made, the display device is the OpenGL renderer that draws
// and the memory is the one the renderer reports.
TEST_F(DxDiagMachine, TreeDescribesTheRendererThatDraws)
{
    // glGetString needs a current context, which the fixture's device supplies.
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    const RendererInfo info = GetRendererInfo();
    // The remaining checks compare against this record, so there is no point in going on without
    // it.
    ASSERT_TRUE(info.captured);
    EXPECT_EQ(info.renderer, renderer);

    CDxDiagNode* root = BuildMachineDxDiagTree(true);
    ASSERT_NE(root, nullptr);
    IDxDiagContainer* display = nullptr;
    ASSERT_EQ(root->GetChildContainer(L"DxDiag_DisplayDevices.0", &display), S_OK);
    EXPECT_EQ(Narrow(TextProp(display, L"szDescription")), renderer);
    EXPECT_EQ(Narrow(TextProp(display, L"szManufacturer")), vendor);
    const std::string memory = Narrow(TextProp(display, L"szDisplayMemoryLocalized"));
    // A negative size means unknown, and the tree then holds an empty text, not a missing
    // property. A known size of 8192 reads "8192.0 MB".
    if (info.memoryMb >= 0)
        EXPECT_EQ(memory, std::to_string(info.memoryMb) + ".0 MB");
    else
        EXPECT_EQ(memory, "");
    // rfind with position 0 tests for a prefix, as the full name continues with version details.
    if (renderer.rfind("llvmpipe", 0) == 0) {
        // Mesa gives its software renderer the machine's memory.
        EXPECT_GT(info.memoryMb, 64);
        EXPECT_EQ(info.accelerated, 0);
    }
    display->Release();

    // The system container holds the extended processor masks after its
    // other properties.
    IDxDiagContainer* system = nullptr;
    ASSERT_EQ(root->GetChildContainer(L"DxDiag_SystemInfo", &system), S_OK);
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(system->GetProp(L"ExtendedCPUFunctionBitmasks_0x80000018_bits96_127", &v), S_OK);
    EXPECT_EQ(v.vt, VT_UI4);
    // The masks end with function 0x80000018, so the next one up must not exist.
    EXPECT_EQ(system->GetProp(L"ExtendedCPUFunctionBitmasks_0x80000019_bits0_31", &v), E_INVALIDARG);
    system->Release();
    root->Release();
}

TEST(RendererInfo, SoftwareRenderersMayUseAllPhysicalMemory)
{
    struct Case {
        const char* renderer;
        uint64_t physical;
        int64_t megabytes;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", 8ull << 30, 8192},
        {"softpipe", 512ull << 20, 512},
        {"swrast", 3ull << 30, 3072},
        {"AMD Radeon RX 580", 8ull << 30, -1},
        {"llvmpipe", 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoftwareRendererMemoryMb(c.renderer, c.physical), c.megabytes) << c.renderer;
}
