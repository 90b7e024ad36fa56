// Readers of the diagnostic provider's further containers. Nothing in the
// benchmark asks for these; they follow the collector's rules: a missing
// container or a failing call ends a reader with that result, properties
// are read in their record's order and the first missing or mistyped one
// ends the whole reader, child containers are read in index order, and what
// was read so far stays in the records.
#pragma once

#include "bench/dxdiag_extra_records.h"

// "DxDiag_DirectShowFilters", one record per child.
HRESULT ReadDxDiagDirectShowFilters(IDxDiagContainer* root, DxDiagList<DxDiagDirectShowFilter>& filters);
// "DxDiag_DirectPlay" and its applications, service providers, adapters
// and voice codecs.
HRESULT ReadDxDiagDirectPlay(IDxDiagContainer* root, DxDiagDirectPlayInfo* info);
// "DxDiag_DirectMusic" and its ports.
HRESULT ReadDxDiagDirectMusic(IDxDiagContainer* root, DxDiagDirectMusicInfo* info);
// "DxDiag_DirectXFiles": its notes, then one file record per child.
HRESULT ReadDxDiagDirectXFiles(IDxDiagContainer* root, DxDiagDirectXFilesInfo* info);
// "DxDiag_LogicalDisks", each disk with its "Drivers".
HRESULT ReadDxDiagLogicalDisks(IDxDiagContainer* root, DxDiagList<DxDiagLogicalDisk>& disks);
// "DxDiag_SystemDevices", each device with its "Drivers".
HRESULT ReadDxDiagSystemDevices(IDxDiagContainer* root, DxDiagList<DxDiagSystemDevice>& devices);
// "DxDiag_DirectInput", its devices and the device trees of its game
// ports, USB root and PS/2 devices.
HRESULT ReadDxDiagDirectInput(IDxDiagContainer* root, DxDiagDirectInputInfo* info);

// Deepest device tree read; a deeper one ends the reader with E_FAIL.
constexpr int DXDIAG_MAX_DEVICE_DEPTH = 32;
// One device-tree node: its fields, its "Drivers" and, recursively, every
// other child as a child node.
HRESULT ReadDxDiagDeviceNode(IDxDiagContainer* node, DxDiagDeviceNode* record, int depth = 0);
// The file records of the child "Drivers" of a container.
HRESULT ReadDxDiagDriverFiles(IDxDiagContainer* container, DxDiagList<DxDiagFileRecord>& files);
// One file record per child of a container.
HRESULT ReadDxDiagFileList(IDxDiagContainer* container, DxDiagList<DxDiagFileRecord>& files);
HRESULT ReadDxDiagFileRecord(IDxDiagContainer* file, DxDiagFileRecord* record);
