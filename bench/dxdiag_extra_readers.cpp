/*
 * Fills the further diagnostic records from the provider's container tree. A reader opens a
 * container by its dotted name from the root, reads its properties by a field table, then reads
 * its child lists; small templates turn a table into the callback run for each child. Each step
 * waits for the one before to succeed, so a failure passes straight up to the caller. Driver files
 * share one record reader, and device trees are read by recursion. The caller keeps ownership of
 * the root, while containers opened here are held in a ScopedRef for one block.
 */
#include "bench/dxdiag_extra_readers.h"

#include <cwchar>

namespace {

// Record cannot be deduced from the table, so the caller names it; it has to be the struct that
// the table's rows were written for.
template <class Record>
auto TableReader(const DxDiagFieldTable& table)
{
    return DxDiagTableReader<Record>(table.fields, table.count);
}

// The fields of a named (dotted) container of the root.
HRESULT ReadNamedFields(IDxDiagContainer* root, const wchar_t* name, const DxDiagFieldTable& table, void* record)
{
    ScopedRef<IDxDiagContainer> container;
    const HRESULT hr = OpenDxDiagChild(root, name, container.Out());
    if (FAILED(hr))
        return hr;
    // The record arrives as an untyped pointer, so the compiler cannot catch a wrong pairing:
    // callers pass the address of their fields member, not of the whole info struct.
    return ReadDxDiagFields(container.Get(), table.fields, table.count, record);
}

// A record with its own fields and a driver-file list.
template <class Record>
auto WithDrivers(const DxDiagFieldTable& table)
{
    // The table is captured by reference and the lambda outlives this call, so pass only a table
    // with static storage, such as the g_DxDiag tables.
    return [&table](IDxDiagContainer* child, Record* record) {
        const HRESULT hr = ReadDxDiagFields(child, table.fields, table.count, &record->fields);
        return FAILED(hr) ? hr : ReadDxDiagDriverFiles(child, record->drivers);
    };
}

// Every child of a device-tree container as a tree.
HRESULT ReadDeviceTrees(IDxDiagContainer* root, const wchar_t* name, DxDiagList<DxDiagDeviceNode>& trees)
{
    // A lambda is needed because a function pointer carries no default argument; each child starts
    // its own tree at depth 0.
    return ReadDxDiagNamedChildren(root, name, trees, [](IDxDiagContainer* child, DxDiagDeviceNode* node) {
        return ReadDxDiagDeviceNode(child, node, 0);
    });
}

}  // namespace

HRESULT ReadDxDiagFileRecord(IDxDiagContainer* file, DxDiagFileRecord* record)
{
    return ReadDxDiagFields(file, g_DxDiagFileFields.fields, g_DxDiagFileFields.count, record);
}

HRESULT ReadDxDiagFileList(IDxDiagContainer* container, DxDiagList<DxDiagFileRecord>& files)
{
    return ReadDxDiagChildren(container, files, &ReadDxDiagFileRecord);
}

HRESULT ReadDxDiagDriverFiles(IDxDiagContainer* container, DxDiagList<DxDiagFileRecord>& files)
{
    return ReadDxDiagNamedChildren(container, L"Drivers", files, &ReadDxDiagFileRecord);
}

HRESULT ReadDxDiagDeviceNode(IDxDiagContainer* node, DxDiagDeviceNode* record, int depth)
{
    // Depths 0 to 31 are read and 32 fails. The parent has already appended this record, so it
    // stays in the tree without data, and the error ends the levels above as well.
    if (depth >= DXDIAG_MAX_DEVICE_DEPTH)
        return E_FAIL;
    HRESULT hr = ReadDxDiagFields(node, g_DxDiagDeviceNodeFields.fields, g_DxDiagDeviceNodeFields.count,
                                  &record->fields);
    if (FAILED(hr))
        return hr;
    {
        // The inner block releases the Drivers container before the recursion, so a level holds
        // just its current child container while deeper ones are read.
        ScopedRef<IDxDiagContainer> drivers;
        hr = OpenDxDiagChild(node, L"Drivers", drivers.Out());
        if (FAILED(hr))
            return hr;
        hr = ReadDxDiagFileList(drivers.Get(), record->drivers);
    }
    if (FAILED(hr))
        return hr;
    // Every other child is a node of the tree below this one.
    DWORD count = 0;
    hr = node->GetNumberOfChildContainers(&count);
    for (DWORD i = 0; i < count && SUCCEEDED(hr); ++i) {
        wchar_t name[256];
        hr = node->EnumChildContainerNames(i, name, 256);
        // On a failure, continue goes to the loop test, which sees hr and stops. Drivers was read
        // above and must not become a child node too.
        if (FAILED(hr) || std::wcscmp(name, L"Drivers") == 0)
            continue;
        ScopedRef<IDxDiagContainer> child;
        hr = OpenDxDiagChild(node, name, child.Out());
        if (FAILED(hr))
            break;
        // The node joins the list before it is read, so a partly read one is kept. A null pointer
        // here means that no record could be made.
        DxDiagDeviceNode* below = AppendDxDiagRecord(record->children);
        hr = below ? ReadDxDiagDeviceNode(child.Get(), below, depth + 1) : E_OUTOFMEMORY;
    }
    return hr;
}

HRESULT ReadDxDiagDirectShowFilters(IDxDiagContainer* root, DxDiagList<DxDiagDirectShowFilter>& filters)
{
    return ReadDxDiagNamedChildren(root, L"DxDiag_DirectShowFilters", filters,
                                   TableReader<DxDiagDirectShowFilter>(g_DxDiagDirectShowFilterFields));
}

HRESULT ReadDxDiagDirectPlay(IDxDiagContainer* root, DxDiagDirectPlayInfo* info)
{
    // The dotted names below start again at the root, so they do not need the container that
    // ReadNamedFields has already released. If the adapters fail, say, apps and serviceProviders
    // stay filled and voiceCodecs is not touched.
    HRESULT hr = ReadNamedFields(root, L"DxDiag_DirectPlay", g_DxDiagDirectPlayFields, &info->fields);
    if (SUCCEEDED(hr))
        hr = ReadDxDiagNamedChildren(root, L"DxDiag_DirectPlay.DxDiag_DirectPlayApps", info->apps,
                                     TableReader<DxDiagDirectPlayApp>(g_DxDiagDirectPlayAppFields));
    if (SUCCEEDED(hr))
        hr = ReadDxDiagNamedChildren(root, L"DxDiag_DirectPlay.DxDiag_DirectPlaySPs", info->serviceProviders,
                                     TableReader<DxDiagDirectPlaySP>(g_DxDiagDirectPlaySPFields));
    if (SUCCEEDED(hr))
        hr = ReadDxDiagNamedChildren(root, L"DxDiag_DirectPlay.DxDiag_DirectPlayAdapters", info->adapters,
                                     TableReader<DxDiagDirectPlayAdapter>(g_DxDiagDirectPlayAdapterFields));
    if (SUCCEEDED(hr))
        hr = ReadDxDiagNamedChildren(root, L"DxDiag_DirectPlay.DxDiag_DirectPlayVoiceCodecs", info->voiceCodecs,
                                     TableReader<DxDiagDirectPlayVoiceCodec>(g_DxDiagDirectPlayVoiceCodecFields));
    return hr;
}

HRESULT ReadDxDiagDirectMusic(IDxDiagContainer* root, DxDiagDirectMusicInfo* info)
{
    const HRESULT hr = ReadNamedFields(root, L"DxDiag_DirectMusic", g_DxDiagDirectMusicFields, &info->fields);
    if (FAILED(hr))
        return hr;
    return ReadDxDiagNamedChildren(root, L"DxDiag_DirectMusic.DxDiag_DirectMusicPorts", info->ports,
                                   TableReader<DxDiagDirectMusicPort>(g_DxDiagDirectMusicPortFields));
}

HRESULT ReadDxDiagDirectXFiles(IDxDiagContainer* root, DxDiagDirectXFilesInfo* info)
{
    ScopedRef<IDxDiagContainer> container;
    HRESULT hr = OpenDxDiagChild(root, L"DxDiag_DirectXFiles", container.Out());
    if (FAILED(hr))
        return hr;
    // The container stays open after this because its direct children are the file records.
    hr = ReadDxDiagFields(container.Get(), g_DxDiagDirectXFilesFields.fields, g_DxDiagDirectXFilesFields.count,
                          &info->fields);
    if (SUCCEEDED(hr))
        hr = ReadDxDiagFileList(container.Get(), info->files);
    return hr;
}

HRESULT ReadDxDiagLogicalDisks(IDxDiagContainer* root, DxDiagList<DxDiagLogicalDisk>& disks)
{
    return ReadDxDiagNamedChildren(root, L"DxDiag_LogicalDisks", disks,
                                   WithDrivers<DxDiagLogicalDisk>(g_DxDiagLogicalDiskFields));
}

HRESULT ReadDxDiagSystemDevices(IDxDiagContainer* root, DxDiagList<DxDiagSystemDevice>& devices)
{
    return ReadDxDiagNamedChildren(root, L"DxDiag_SystemDevices", devices,
                                   WithDrivers<DxDiagSystemDevice>(g_DxDiagSystemDeviceFields));
}

HRESULT ReadDxDiagDirectInput(IDxDiagContainer* root, DxDiagDirectInputInfo* info)
{
    // The order decides what survives a failure: if the game port trees cannot be read, neither
    // the USB nor the PS/2 trees are tried.
    HRESULT hr = ReadNamedFields(root, L"DxDiag_DirectInput", g_DxDiagDirectInputFields, &info->fields);
    if (SUCCEEDED(hr))
        hr = ReadDxDiagNamedChildren(root, L"DxDiag_DirectInput.DxDiag_DirectInputDevices", info->devices,
                                     TableReader<DxDiagDirectInputDevice>(g_DxDiagDirectInputDeviceFields));
    if (SUCCEEDED(hr))
        hr = ReadDeviceTrees(root, L"DxDiag_DirectInput.DxDiag_DirectInputGameports", info->gameports);
    if (SUCCEEDED(hr))
        hr = ReadDeviceTrees(root, L"DxDiag_DirectInput.DxDiag_DirectInputUSBRoot", info->usbRoot);
    if (SUCCEEDED(hr))
        hr = ReadDeviceTrees(root, L"DxDiag_DirectInput.DxDiag_DirectInputPS2Devices", info->ps2Devices);
    return hr;
}
