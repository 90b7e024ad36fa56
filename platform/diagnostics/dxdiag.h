// The DirectX diagnostic provider of the stand-in: a COM object
// (CLSID_DxDiagProvider) whose root container holds named child containers
// and typed properties (VARIANTs of VT_UI4, VT_I4, VT_BOOL and VT_BSTR)
// describing this machine. The provider is made through CoCreateInstance,
// initialised once, and hands out its root; child containers are reached by
// name, a dotted name reaching down several levels
// ("DxDiag_DirectSound.DxDiag_SoundDevices").
//
// The machine's facts come from the system itself (cpuid and
// /proc/cpuinfo, /proc/meminfo, os-release and the kernel, /sys/class/dmi,
// the OpenGL renderer that draws, SDL's display and audio devices); a fact
// that cannot be read is an empty text or 0, never made up. Which
// containers and properties exist is in dxdiag_machine.cpp.
#pragma once

#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "platform/com_object.h"
#include "platform/wintypes.h"

// ---- VARIANT and BSTR -------------------------------------------------------

using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using BSTR = wchar_t*;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_UI4 = 19;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct VARIANT {
    VARTYPE vt;
    union {
        uint32_t ulVal;
        int32_t lVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
    };
};

// A copy of the text on the heap (null for a null text); freed with
// SysFreeString.
BSTR SysAllocString(const wchar_t* text);
void SysFreeString(BSTR text);
void VariantInit(VARIANT* v);
// Frees a text the variant owns and leaves it VT_EMPTY.
HRESULT VariantClear(VARIANT* v);

// ---- COM creation -----------------------------------------------------------

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);

extern const GUID CLSID_DxDiagProvider;
extern const GUID IID_IDxDiagProvider;
extern const GUID IID_IDxDiagContainer;

// The stand-in knows one class, the diagnostic provider; any other is
// REGDB_E_CLASSNOTREG. An outer object is refused (no aggregation).
HRESULT CoCreateInstance(const GUID& clsid, IUnknown* outer, DWORD context, const GUID& iid, void** object);

// ---- The provider's interfaces ----------------------------------------------

constexpr DWORD DXDIAG_DX9_SDK_VERSION = 111;
constexpr HRESULT DXDIAG_E_INSUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007Au);

struct DXDIAG_INIT_PARAMS {
    DWORD dwSize;                 // sizeof(DXDIAG_INIT_PARAMS)
    DWORD dwDxDiagHeaderVersion;  // DXDIAG_DX9_SDK_VERSION
    BOOL bAllowWHQLChecks;
    void* pReserved;  // null
};

struct IDxDiagContainer : IUnknown {
    virtual HRESULT GetNumberOfChildContainers(DWORD* count) = 0;
    // The name of child `index` into `name` (room for `capacity` wide
    // characters, terminator included).
    virtual HRESULT EnumChildContainerNames(DWORD index, LPWSTR name, DWORD capacity) = 0;
    // E_INVALIDARG when no child of that (dotted) name exists.
    virtual HRESULT GetChildContainer(LPCWSTR name, IDxDiagContainer** child) = 0;
    virtual HRESULT GetNumberOfProps(DWORD* count) = 0;
    virtual HRESULT EnumPropNames(DWORD index, LPWSTR name, DWORD capacity) = 0;
    // A copy of the property into an initialised variant; E_INVALIDARG when
    // the container has no property of that name.
    virtual HRESULT GetProp(LPCWSTR name, VARIANT* value) = 0;
};

struct IDxDiagProvider : IUnknown {
    // Collects the machine's data; E_INVALIDARG for bad parameters,
    // CO_E_ALREADYINITIALIZED the second time.
    virtual HRESULT Initialize(DXDIAG_INIT_PARAMS* params) = 0;
    // CO_E_NOTINITIALIZED before Initialize.
    virtual HRESULT GetRootContainer(IDxDiagContainer** root) = 0;
};

// ---- Containers ---------------------------------------------------------------

// One container: its properties and child containers in the order they
// were added. The provider builds its tree from these; tests build their
// own.
class CDxDiagNode : public RefCountedObject<IDxDiagContainer> {
public:
    CDxDiagNode() = default;
    ~CDxDiagNode() override;

    void SetDword(const wchar_t* name, uint32_t value);
    void SetInt(const wchar_t* name, int32_t value);
    void SetBool(const wchar_t* name, bool value);
    void SetText(const wchar_t* name, const std::wstring& text);
    // A new child under `name`, owned by this container.
    CDxDiagNode* AddChild(const wchar_t* name);
    // Takes over one reference of a child made elsewhere.
    void AdoptChild(const wchar_t* name, CDxDiagNode* child);

    HRESULT QueryInterface(const GUID& iid, void** ppv) override;
    HRESULT GetNumberOfChildContainers(DWORD* count) override;
    HRESULT EnumChildContainerNames(DWORD index, LPWSTR name, DWORD capacity) override;
    HRESULT GetChildContainer(LPCWSTR name, IDxDiagContainer** child) override;
    HRESULT GetNumberOfProps(DWORD* count) override;
    HRESULT EnumPropNames(DWORD index, LPWSTR name, DWORD capacity) override;
    HRESULT GetProp(LPCWSTR name, VARIANT* value) override;

private:
    struct Property {
        std::wstring name;
        VARTYPE type;
        uint32_t number;     // VT_UI4, VT_I4 (as bits) and VT_BOOL (0 or 1)
        std::wstring text;   // VT_BSTR
    };
    Property& Slot(const wchar_t* name);

    std::vector<Property> m_props;
    std::vector<std::pair<std::wstring, CDxDiagNode*>> m_children;
};

// The text of a UTF-8 fact as the provider stores it (wide characters).
std::wstring DxDiagWide(const std::string& utf8);

// Builds the machine's tree (the root container, one reference for the
// caller). Used by the provider's Initialize.
CDxDiagNode* BuildMachineDxDiagTree(bool allowWhqlChecks);

// Test hooks: a tree handed out by every provider initialised afterwards
// instead of the machine's (null: the machine's again; the hook keeps its
// own reference), and a provider class that is not registered.
void DxDiagTestSetRoot(CDxDiagNode* root);
void DxDiagTestSetUnregistered(bool unregistered);
// Test hook: the brand text and /proc/cpuinfo text the machine's tree names
// the processor from, in place of this processor's (both null: its own
// again; a null one stands for an empty text).
void DxDiagTestSetProcessorSource(const char* brand, const char* cpuinfo);
