// Reading the diagnostic provider's properties into the collector's
// records: one getter per property type, and the table-driven reader that
// fills a record's fields from a container in the table's order. Texts are
// stored as 8-bit texts: a wide character up to 255 becomes that byte, the
// first character above 255 ends the text, and a text is cut at its
// field's capacity - 1 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "platform/com_object.h"
#include "platform/diagnostics/dxdiag.h"

// Each initialises a VARIANT, asks the container, returns its failure
// unchanged, E_INVALIDARG when the property has another type, else stores
// the value and answers S_OK.
HRESULT GetDxDiagPropDword(IDxDiagContainer* container, const wchar_t* name, uint32_t* value);  // VT_UI4
HRESULT GetDxDiagPropInt(IDxDiagContainer* container, const wchar_t* name, int32_t* value);     // VT_I4
HRESULT GetDxDiagPropBool(IDxDiagContainer* container, const wchar_t* name, BOOL* value);       // VT_BOOL: 0/1
// VT_BSTR read as a signed decimal number (leading blanks and a sign
// allowed, reading stops at the first non-digit, saturating at the int64
// limits).
HRESULT GetDxDiagPropInt64(IDxDiagContainer* container, const wchar_t* name, int64_t* value);
// VT_BSTR into `text` of `capacity` characters (capacity >= 1).
HRESULT GetDxDiagPropString(IDxDiagContainer* container, const wchar_t* name, char* text, size_t capacity);

// The 8-bit form of a wide text as the getters store it.
void NarrowDxDiagText(const wchar_t* wide, char* text, size_t capacity);
// A decimal number in a wide text, as GetDxDiagPropInt64 reads it.
int64_t ParseDxDiagInt64(const wchar_t* text);

// One field of a record: the property's name, its type and where it goes.
enum class DxDiagKind : uint8_t { Dword, Int, Bool, Int64, Text };
struct DxDiagField {
    const wchar_t* name;
    DxDiagKind kind;
    uint32_t offset;    // in the record
    uint32_t capacity;  // texts: characters, terminator included
};

// Table rows named after the record's field, which carries the property's
// name.
#define DXDIAG_FIELD(Record, field, kind) \
    DxDiagField { L## #field, kind, static_cast<uint32_t>(offsetof(Record, field)), sizeof(Record::field) }
#define DXDIAG_DWORD(Record, field) DXDIAG_FIELD(Record, field, DxDiagKind::Dword)
#define DXDIAG_INT(Record, field) DXDIAG_FIELD(Record, field, DxDiagKind::Int)
#define DXDIAG_BOOL(Record, field) DXDIAG_FIELD(Record, field, DxDiagKind::Bool)
#define DXDIAG_INT64(Record, field) DXDIAG_FIELD(Record, field, DxDiagKind::Int64)
#define DXDIAG_TEXT(Record, field) DXDIAG_FIELD(Record, field, DxDiagKind::Text)

// Reads the table's properties in order into `record`; the first property
// that is missing or of another type ends the reading with its result,
// what was read so far staying in the record.
HRESULT ReadDxDiagFields(IDxDiagContainer* container, const DxDiagField* fields, size_t count, void* record);

// The container's child containers, in index order: `visit` is called with
// each child (released afterwards) and ends the walk with its first
// failure; a failing enumeration ends it with that failure.
template <class Visit>
HRESULT ForEachDxDiagChild(IDxDiagContainer* container, Visit visit)
{
    DWORD count = 0;
    HRESULT hr = container->GetNumberOfChildContainers(&count);
    if (FAILED(hr))
        return hr;
    for (DWORD i = 0; i < count; ++i) {
        wchar_t name[256];
        hr = container->EnumChildContainerNames(i, name, 256);
        if (FAILED(hr))
            return hr;
        ScopedRef<IDxDiagContainer> child;
        hr = container->GetChildContainer(name, child.Out());
        if (FAILED(hr))
            return hr;
        if (!child)
            return E_FAIL;
        hr = visit(child.Get());
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Opens a named (dotted) child container; E_FAIL when the container answers
// success without one.
HRESULT OpenDxDiagChild(IDxDiagContainer* parent, const wchar_t* name, IDxDiagContainer** child);

// A record with every byte zero (padding included); null when it cannot be
// made.
template <class Record>
std::unique_ptr<Record> MakeZeroedDxDiagRecord()
{
    std::unique_ptr<Record> record(new (std::nothrow) Record{});
    if constexpr (std::is_trivially_copyable_v<Record>) {
        if (record)
            std::memset(static_cast<void*>(record.get()), 0, sizeof(Record));
    }
    return record;
}

// A zero-filled record appended to a list before it is read; null when it
// cannot be made.
template <class Record>
Record* AppendDxDiagRecord(std::vector<std::unique_ptr<Record>>& list)
{
    std::unique_ptr<Record> record = MakeZeroedDxDiagRecord<Record>();
    if (!record)
        return nullptr;
    list.push_back(std::move(record));
    return list.back().get();
}

// Each child of `container` into a new record of the list: `read` fills
// it from the child and ends the walk with its first failure;
// E_OUTOFMEMORY when a record cannot be made.
template <class Record, class Read>
HRESULT ReadDxDiagChildren(IDxDiagContainer* container, std::vector<std::unique_ptr<Record>>& list, Read read)
{
    return ForEachDxDiagChild(container, [&](IDxDiagContainer* child) -> HRESULT {
        Record* record = AppendDxDiagRecord(list);
        return record ? read(child, record) : E_OUTOFMEMORY;
    });
}

// The same for the children of the named (dotted) child of `parent`.
template <class Record, class Read>
HRESULT ReadDxDiagNamedChildren(IDxDiagContainer* parent, const wchar_t* name,
                                std::vector<std::unique_ptr<Record>>& list, Read read)
{
    ScopedRef<IDxDiagContainer> container;
    const HRESULT hr = OpenDxDiagChild(parent, name, container.Out());
    if (FAILED(hr))
        return hr;
    return ReadDxDiagChildren(container.Get(), list, read);
}

// A reader of a flat record by its field table.
template <class Record>
auto DxDiagTableReader(const DxDiagField* fields, size_t count)
{
    return [fields, count](IDxDiagContainer* c, Record* r) { return ReadDxDiagFields(c, fields, count, r); };
}
