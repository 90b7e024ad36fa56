/*
 * Implements the diagnostic provider, its tree of named containers and the small part of VARIANT,
 * BSTR and COM creation they rest on. CoCreateInstance makes a provider, Initialize gives it a
 * root (the test tree if one is set, otherwise a freshly built machine tree), and GetRootContainer
 * hands that root out. Callers then walk the tree by name or index and copy properties out as
 * variants. Containers own one reference to each child, so releasing the last reference to a root
 * releases its subtree as well. The test settings are shared by all providers and guarded by one
 * lock.
 */
#include "platform/diagnostics/dxdiag.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

const GUID CLSID_DxDiagProvider = {0xA65B8071, 0x3BFE, 0x4213, {0x9A, 0x5B, 0x49, 0x1D, 0xA4, 0x46, 0x1C, 0xA7}};
const GUID IID_IDxDiagProvider = {0x9C6B4CB0, 0x23F8, 0x49CC, {0xA3, 0xED, 0x45, 0xA5, 0x50, 0x00, 0xA6, 0xD2}};
const GUID IID_IDxDiagContainer = {0x7D0F462F, 0x4064, 0x4862, {0xBC, 0x7F, 0x93, 0x3E, 0x50, 0x58, 0xC1, 0x0F}};

// ---- VARIANT and BSTR ---------------------------------------------------------

BSTR SysAllocString(const wchar_t* text)
{
    if (!text)
        return nullptr;
    const size_t length = std::wcslen(text);
    auto* copy = new (std::nothrow) wchar_t[length + 1];
    // The length + 1 characters include the terminator. A failed allocation returns null, which
    // GetProp reports as E_OUTOFMEMORY.
    if (copy)
        std::wmemcpy(copy, text, length + 1);
    return copy;
}

void SysFreeString(BSTR text) { delete[] text; }

void VariantInit(VARIANT* v)
{
    if (!v)
        return;
    v->vt = VT_EMPTY;
    v->bstrVal = nullptr;
}

HRESULT VariantClear(VARIANT* v)
{
    if (!v)
        return E_INVALIDARG;
    // Only VT_BSTR owns heap memory. The type field must already be valid here, because it decides
    // whether the union is read as a pointer and freed.
    if (v->vt == VT_BSTR)
        SysFreeString(v->bstrVal);
    VariantInit(v);
    return S_OK;
}

std::wstring DxDiagWide(const std::string& utf8)
{
    std::wstring out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte's high bits give the number of bytes that follow: 0xxxxxxx none, 110xxxxx
        // one, 1110xxxx two, 11110xxx three. Anything else, such as a stray continuation byte,
        // gives -1 and is rejected below.
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        uint32_t code = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
        // The last byte of the sequence must lie inside the text, so a sequence cut off at the end
        // is refused before the loop reads it.
        bool good = extra >= 0 && i + static_cast<size_t>(extra) < utf8.size();
        for (int k = 1; good && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
            good = (next & 0xC0) == 0x80;
            // Each continuation byte adds six bits. For C3 A9 the lead leaves 0x03, and (0x03 <<
            // 6) | 0x29 gives 0xE9.
            code = (code << 6) | (next & 0x3F);
        }
        // A bad sequence costs one replacement character and one byte only, so decoding picks up
        // again at the next byte that can start a character.
        if (!good) {
            out.push_back(L'\xFFFD');
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(code));
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// ---- Containers -----------------------------------------------------------------

namespace {

HRESULT CopyName(const std::wstring& name, LPWSTR out, DWORD capacity)
{
    if (!out || capacity == 0)
        return E_INVALIDARG;
    // The capacity counts the terminator: a name of 5 characters needs room for 6. Nothing is
    // written when it does not fit.
    if (name.size() + 1 > capacity)
        return DXDIAG_E_INSUFFICIENT_BUFFER;
    std::wmemcpy(out, name.c_str(), name.size() + 1);
    return S_OK;
}

}  // namespace

CDxDiagNode::~CDxDiagNode()
{
    for (auto& child : m_children)
        child.second->Release();
}

// Finds the property of this name or appends an empty one, so setting a name twice replaces the
// value and keeps its place in the enumeration. The old text is cleared in case the new value is a
// number. The reference is good only until the next append, which may move the vector's elements.
CDxDiagNode::Property& CDxDiagNode::Slot(const wchar_t* name)
{
    for (Property& p : m_props)
        if (p.name == name) {
            p.text.clear();
            return p;
        }
    m_props.push_back(Property{name, VT_EMPTY, 0, std::wstring()});
    return m_props.back();
}

void CDxDiagNode::SetDword(const wchar_t* name, uint32_t value)
{
    Property& p = Slot(name);
    p.type = VT_UI4;
    p.number = value;
}

void CDxDiagNode::SetInt(const wchar_t* name, int32_t value)
{
    Property& p = Slot(name);
    p.type = VT_I4;
    // The sign survives as bits: -1 is stored as 0xFFFFFFFF, and GetProp casts it back to -1.
    p.number = static_cast<uint32_t>(value);
}

void CDxDiagNode::SetBool(const wchar_t* name, bool value)
{
    Property& p = Slot(name);
    p.type = VT_BOOL;
    p.number = value ? 1 : 0;
}

void CDxDiagNode::SetText(const wchar_t* name, const std::wstring& text)
{
    Property& p = Slot(name);
    p.type = VT_BSTR;
    p.number = 0;
    p.text = text;
}

CDxDiagNode* CDxDiagNode::AddChild(const wchar_t* name)
{
    auto* child = new CDxDiagNode();
    // The reference the child is created with passes to this list and is given back in the
    // destructor; the returned pointer is borrowed.
    m_children.emplace_back(name, child);
    return child;
}

void CDxDiagNode::AdoptChild(const wchar_t* name, CDxDiagNode* child)
{
    if (child)
        m_children.emplace_back(name, child);
}

HRESULT CDxDiagNode::QueryInterface(const GUID& iid, void** ppv)
{
    return AnswerQuery(iid, ppv, {&IID_IUnknown, &IID_IDxDiagContainer});
}

HRESULT CDxDiagNode::GetNumberOfChildContainers(DWORD* count)
{
    if (!count)
        return E_INVALIDARG;
    *count = static_cast<DWORD>(m_children.size());
    return S_OK;
}

HRESULT CDxDiagNode::EnumChildContainerNames(DWORD index, LPWSTR name, DWORD capacity)
{
    return index < m_children.size() ? CopyName(m_children[index].first, name, capacity) : E_INVALIDARG;
}

// Resolves a dotted path one level at a time. For "A.B" it looks for "A" here and passes "B" to
// that child, whose result is returned as it is. The first child with a matching name decides, and
// the comparison is case-sensitive.
HRESULT CDxDiagNode::GetChildContainer(LPCWSTR name, IDxDiagContainer** child)
{
    if (!name || !child)
        return E_INVALIDARG;
    *child = nullptr;
    const wchar_t* dot = std::wcschr(name, L'.');
    const std::wstring first = dot ? std::wstring(name, static_cast<size_t>(dot - name)) : std::wstring(name);
    for (auto& entry : m_children) {
        if (entry.first != first)
            continue;
        if (dot)
            return entry.second->GetChildContainer(dot + 1, child);
        // The caller gets its own reference, separate from the one this container holds.
        entry.second->AddRef();
        *child = entry.second;
        return S_OK;
    }
    return E_INVALIDARG;
}

HRESULT CDxDiagNode::GetNumberOfProps(DWORD* count)
{
    if (!count)
        return E_INVALIDARG;
    *count = static_cast<DWORD>(m_props.size());
    return S_OK;
}

HRESULT CDxDiagNode::EnumPropNames(DWORD index, LPWSTR name, DWORD capacity)
{
    return index < m_props.size() ? CopyName(m_props[index].name, name, capacity) : E_INVALIDARG;
}

HRESULT CDxDiagNode::GetProp(LPCWSTR name, VARIANT* value)
{
    if (!name || !value)
        return E_INVALIDARG;
    for (const Property& p : m_props) {
        if (p.name != name)
            continue;
        // Frees whatever the caller's variant held and leaves it VT_EMPTY. The type is set only
        // after the value is in place, so a failed text copy still leaves a variant that can be
        // cleared.
        VariantClear(value);
        switch (p.type) {
        case VT_UI4: value->ulVal = p.number; break;
        case VT_I4: value->lVal = static_cast<int32_t>(p.number); break;
        case VT_BOOL: value->boolVal = p.number ? VARIANT_TRUE : VARIANT_FALSE; break;
        case VT_BSTR:
            value->bstrVal = SysAllocString(p.text.c_str());
            if (!value->bstrVal)
                return E_OUTOFMEMORY;
            break;
        default: return E_INVALIDARG;
        }
        value->vt = p.type;
        return S_OK;
    }
    return E_INVALIDARG;
}

// ---- The provider ---------------------------------------------------------------

namespace {

// Guards the two test settings below, which providers on other threads may read while a test
// changes them.
std::mutex g_testLock;
CDxDiagNode* g_testRoot = nullptr;
bool g_unregistered = false;

class DxDiagProvider : public RefCountedObject<IDxDiagProvider> {
public:
    ~DxDiagProvider() override { SafeRelease(m_root); }

    HRESULT QueryInterface(const GUID& iid, void** ppv) override
    {
        return AnswerQuery(iid, ppv, {&IID_IUnknown, &IID_IDxDiagProvider});
    }

    HRESULT Initialize(DXDIAG_INIT_PARAMS* params) override
    {
        if (!params || params->dwSize != sizeof(DXDIAG_INIT_PARAMS) ||
            params->dwDxDiagHeaderVersion != DXDIAG_DX9_SDK_VERSION || params->pReserved)
            return E_INVALIDARG;
        if (m_root)
            return CO_E_ALREADYINITIALIZED;
        {
            // The test tree is shared, not copied. Its reference is taken under the lock, so
            // DxDiagTestSetRoot cannot release the tree between the check and the AddRef.
            std::lock_guard<std::mutex> lock(g_testLock);
            if (g_testRoot) {
                g_testRoot->AddRef();
                m_root = g_testRoot;
                return S_OK;
            }
        }
        // Running out of memory becomes an error code, so that exception does not cross the COM
        // interface. m_root stays null then, and Initialize may be called again.
        try {
            m_root = BuildMachineDxDiagTree(params->bAllowWHQLChecks != 0);
        } catch (const std::bad_alloc&) {
            m_root = nullptr;
        }
        return m_root ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT GetRootContainer(IDxDiagContainer** root) override
    {
        if (!root)
            return E_POINTER;
        *root = nullptr;
        if (!m_root)
            return CO_E_NOTINITIALIZED;
        m_root->AddRef();
        *root = m_root;
        return S_OK;
    }

private:
    CDxDiagNode* m_root = nullptr;
};

}  // namespace

HRESULT CoCreateInstance(const GUID& clsid, IUnknown* outer, DWORD context, const GUID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    {
        std::lock_guard<std::mutex> lock(g_testLock);
        if (g_unregistered || std::memcmp(&clsid, &CLSID_DxDiagProvider, sizeof(GUID)) != 0 ||
            !(context & CLSCTX_INPROC_SERVER))
            return REGDB_E_CLASSNOTREG;
    }
    auto* provider = new (std::nothrow) DxDiagProvider();
    if (!provider)
        return E_OUTOFMEMORY;
    // QueryInterface takes the caller's reference and Release drops the creation one. If the
    // interface is not supported, that Release destroys the provider and only the error code is
    // left.
    const HRESULT hr = provider->QueryInterface(iid, object);
    provider->Release();
    return hr;
}

void DxDiagTestSetRoot(CDxDiagNode* root)
{
    std::lock_guard<std::mutex> lock(g_testLock);
    // The new root is referenced before the old one is released, so setting the same tree again
    // cannot destroy it in between.
    if (root)
        root->AddRef();
    if (g_testRoot)
        g_testRoot->Release();
    g_testRoot = root;
}

void DxDiagTestSetUnregistered(bool unregistered)
{
    std::lock_guard<std::mutex> lock(g_testLock);
    g_unregistered = unregistered;
}
