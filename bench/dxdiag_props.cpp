/*
 * Turns properties of a diagnostic container into plain fields of a record. GetTyped fetches a
 * VARIANT and insists on its exact type, GetAndStore hands the value to a small store function and
 * clears the variant, and the public getters differ in the type they ask for and in how they
 * convert it. ReadDxDiagFields drives those getters from a table, writing through byte offsets.
 */
#include "bench/dxdiag_props.h"

#include <climits>

namespace {

// Asks for one property and checks its type; the caller clears the
// variant.
HRESULT GetTyped(IDxDiagContainer* container, const wchar_t* name, VARTYPE type, VARIANT* value)
{
    // Done before the argument check, so a refused call still leaves the caller an empty variant.
    VariantInit(value);
    if (!container || !name)
        return E_INVALIDARG;
    const HRESULT hr = container->GetProp(name, value);
    if (FAILED(hr))
        return hr;
    // No conversion between types: a VT_I4 property asked for as VT_UI4 is refused. The clear
    // frees a string the caller will not get to see.
    if (value->vt != type) {
        VariantClear(value);
        return E_INVALIDARG;
    }
    return S_OK;
}

}  // namespace

void NarrowDxDiagText(const wchar_t* wide, char* text, size_t capacity)
{
    if (!text || capacity == 0)
        return;
    size_t n = 0;
    if (wide)
        for (; n + 1 < capacity && wide[n] != 0 && static_cast<uint32_t>(wide[n]) <= 255; ++n)
            text[n] = static_cast<char>(static_cast<unsigned char>(wide[n]));
    // With a capacity of 4, "abcdef" leaves the loop at n = 3 and becomes "abc". Bytes between
    // this terminator and the last one keep what they held.
    text[n] = '\0';
    text[capacity - 1] = '\0';
}

int64_t ParseDxDiagInt64(const wchar_t* text)
{
    if (!text)
        return 0;
    while (*text == L' ' || *text == L'\t' || *text == L'\n' || *text == L'\r')
        ++text;
    bool negative = false;
    if (*text == L'-' || *text == L'+')
        negative = *text++ == L'-';
    uint64_t magnitude = 0;
    // A negative number may reach one further than a positive one, since INT64_MIN has no positive
    // counterpart.
    const uint64_t limit = negative ? static_cast<uint64_t>(INT64_MAX) + 1 : static_cast<uint64_t>(INT64_MAX);
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        const uint64_t digit = static_cast<uint64_t>(*text - L'0');
        // Tested before multiplying, so the product cannot wrap. At magnitude 922337203685477580 a
        // positive number still takes the digit 7, but 8 lowers the quotient to 922337203685477579
        // and the result saturates.
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    // The magnitude of INT64_MIN does not fit in int64_t, so it is answered directly and not
    // negated.
    if (negative)
        return magnitude == static_cast<uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(magnitude);
    return static_cast<int64_t>(magnitude);
}

namespace {

// One typed property through `store`, which takes the variant's value.
template <class Store>
HRESULT GetAndStore(IDxDiagContainer* container, const wchar_t* name, VARTYPE type, Store store)
{
    VARIANT v;
    const HRESULT hr = GetTyped(container, name, type, &v);
    if (FAILED(hr))
        return hr;
    // The store must copy what it needs: the clear that follows frees the BSTR.
    store(v);
    VariantClear(&v);
    return S_OK;
}

}  // namespace

HRESULT GetDxDiagPropDword(IDxDiagContainer* container, const wchar_t* name, uint32_t* value)
{
    return GetAndStore(container, name, VT_UI4, [&](const VARIANT& v) { *value = v.ulVal; });
}

HRESULT GetDxDiagPropInt(IDxDiagContainer* container, const wchar_t* name, int32_t* value)
{
    return GetAndStore(container, name, VT_I4, [&](const VARIANT& v) { *value = v.lVal; });
}

HRESULT GetDxDiagPropBool(IDxDiagContainer* container, const wchar_t* name, BOOL* value)
{
    // VARIANT_TRUE is -1, hence the reduction to 1.
    return GetAndStore(container, name, VT_BOOL, [&](const VARIANT& v) { *value = v.boolVal != 0 ? 1 : 0; });
}

HRESULT GetDxDiagPropInt64(IDxDiagContainer* container, const wchar_t* name, int64_t* value)
{
    return GetAndStore(container, name, VT_BSTR, [&](const VARIANT& v) { *value = ParseDxDiagInt64(v.bstrVal); });
}

HRESULT GetDxDiagPropString(IDxDiagContainer* container, const wchar_t* name, char* text, size_t capacity)
{
    return GetAndStore(container, name, VT_BSTR,
                       [&](const VARIANT& v) { NarrowDxDiagText(v.bstrVal, text, capacity); });
}

HRESULT ReadDxDiagFields(IDxDiagContainer* container, const DxDiagField* fields, size_t count, void* record)
{
    auto* base = static_cast<unsigned char*>(record);
    for (size_t i = 0; i < count; ++i) {
        const DxDiagField& f = fields[i];
        void* at = base + f.offset;
        // Stays the result if the kind matches no case, which ends the reading like a wrong type
        // does.
        HRESULT hr = E_INVALIDARG;
        switch (f.kind) {
        case DxDiagKind::Dword: hr = GetDxDiagPropDword(container, f.name, static_cast<uint32_t*>(at)); break;
        case DxDiagKind::Int: hr = GetDxDiagPropInt(container, f.name, static_cast<int32_t*>(at)); break;
        case DxDiagKind::Bool: hr = GetDxDiagPropBool(container, f.name, static_cast<BOOL*>(at)); break;
        case DxDiagKind::Int64: hr = GetDxDiagPropInt64(container, f.name, static_cast<int64_t*>(at)); break;
        case DxDiagKind::Text: hr = GetDxDiagPropString(container, f.name, static_cast<char*>(at), f.capacity); break;
        }
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT OpenDxDiagChild(IDxDiagContainer* parent, const wchar_t* name, IDxDiagContainer** child)
{
    *child = nullptr;
    const HRESULT hr = parent->GetChildContainer(name, child);
    if (FAILED(hr))
        return hr;
    return *child ? S_OK : E_FAIL;
}
