// The readers of the further diagnostic containers, on test trees.
#include <gtest/gtest.h>

#include <string>

#include "bench/dxdiag_extra_readers.h"
#include "tests/bench/dxdiag_tree.h"

namespace {

// Builds one driver file record under `parent`. The node belongs to the parent's tree, so callers
// use the returned pointer only to overwrite further properties, as the d3d9.dll case does with
// lNumBytes, and release just the root.
CDxDiagNode* FileNode(CDxDiagNode* parent, const wchar_t* name, const wchar_t* fileName)
{
    CDxDiagNode* file = parent->AddChild(name);
    // FillAll goes first because it writes an empty text into szName as well; run after SetText,
    // it would wipe the file name.
    FillAll(file, g_DxDiagFileFields.fields, g_DxDiagFileFields.count);
    file->SetText(L"szName", fileName);
    return file;
}

// A device node with `files` driver files.
CDxDiagNode* DeviceNode(CDxDiagNode* parent, const wchar_t* name, const wchar_t* description, int files)
{
    CDxDiagNode* node = parent->AddChild(name);
    FillAll(node, g_DxDiagDeviceNodeFields.fields, g_DxDiagDeviceNodeFields.count);
    node->SetText(L"szDescription", description);
    // The list is created even when `files` is 0, because a node without a "Drivers" container
    // makes the reader return E_INVALIDARG, while an empty one reads as no drivers.
    CDxDiagNode* drivers = node->AddChild(L"Drivers");
    // The containers are named "0", "1" and so on, but the files share one szName: both files of
    // L"Root Hub" carry "Root Hub.sys".
    for (int i = 0; i < files; ++i)
        FileNode(drivers, std::to_wstring(i).c_str(), (std::wstring(description) + L".sys").c_str());
    return node;
}

}  // namespace

// Sends a complete DirectInput container through its reader: a flat device list, an empty list and
// a nested tree. The properties checked are set to something other than the zero or empty text
// FillAll leaves, so a skipped one would show.
TEST(DxDiagExtraReaders, DirectInputWithItsDeviceTrees)
{
    auto* root = new CDxDiagNode();
    CDxDiagNode* input = root->AddChild(L"DxDiag_DirectInput");
    FillAll(input, g_DxDiagDirectInputFields.fields, g_DxDiagDirectInputFields.count);
    input->SetBool(L"bPollFlags", true);
    CDxDiagNode* devices = input->AddChild(L"DxDiag_DirectInputDevices");
    // The reader keeps the order in which children were added, so Keyboard becomes index 0 and
    // Mouse index 1, the record checked below.
    for (const wchar_t* name : {L"Keyboard", L"Mouse"}) {
        CDxDiagNode* d = devices->AddChild(name);
        FillAll(d, g_DxDiagDirectInputDeviceFields.fields, g_DxDiagDirectInputDeviceFields.count);
        d->SetText(L"szInstanceName", name);
        d->SetDword(L"dwVendorID", 0x046D);
    }
    // Present but without children, so the reader has to succeed and return an empty list.
    input->AddChild(L"DxDiag_DirectInputGameports");
    // USB root -> hub (2 driver files) -> mouse (1 file).
    CDxDiagNode* usb = input->AddChild(L"DxDiag_DirectInputUSBRoot");
    CDxDiagNode* hub = DeviceNode(usb, L"0", L"Root Hub", 2);
    // The mouse goes in beside the hub's "Drivers" container, so the reader must tell the driver
    // list from a nested device.
    DeviceNode(hub, L"0", L"USB Mouse", 1);
    input->AddChild(L"DxDiag_DirectInputPS2Devices");

    DxDiagDirectInputInfo info;
    ASSERT_EQ(ReadDxDiagDirectInput(root, &info), S_OK);
    EXPECT_EQ(info.fields.bPollFlags, 1);
    // ASSERT rather than EXPECT, since the next lines index the list; a short list must end the
    // test before they run.
    ASSERT_EQ(info.devices.size(), 2u);
    EXPECT_STREQ(info.devices[1]->szInstanceName, "Mouse");
    EXPECT_EQ(info.devices[1]->dwVendorID, 0x046Du);
    EXPECT_TRUE(info.gameports.empty());
    ASSERT_EQ(info.usbRoot.size(), 1u);
    const DxDiagDeviceNode& top = *info.usbRoot[0];
    EXPECT_STREQ(top.fields.szDescription, "Root Hub");
    ASSERT_EQ(top.drivers.size(), 2u);
    EXPECT_STREQ(top.drivers[0]->szName, "Root Hub.sys");
    ASSERT_EQ(top.children.size(), 1u);  // "Drivers" is not a child node
    EXPECT_STREQ(top.children[0]->fields.szDescription, "USB Mouse");
    EXPECT_EQ(top.children[0]->drivers.size(), 1u);
    EXPECT_TRUE(top.children[0]->children.empty());
    root->Release();
}

TEST(DxDiagExtraReaders, DeviceTreesEndAtAMissingDriverListOrTooDeep)
{
    // A node without its "Drivers" ends the reader; its fields were read.
    auto* bare = new CDxDiagNode();
    FillAll(bare, g_DxDiagDeviceNodeFields.fields, g_DxDiagDeviceNodeFields.count);
    bare->SetText(L"szService", L"hidusb");
    DxDiagDeviceNode node{};
    EXPECT_EQ(ReadDxDiagDeviceNode(bare, &node), E_INVALIDARG);
    EXPECT_STREQ(node.fields.szService, "hidusb");
    bare->Release();

    // A chain deeper than the limit is refused instead of followed.
    auto* holder = new CDxDiagNode();
    CDxDiagNode* at = DeviceNode(holder, L"0", L"level", 0);
    // `top` stays on the first node while `at` moves down, because the reader has to start at the
    // head of the chain.
    CDxDiagNode* top = at;
    // With a limit of N the loop adds N nodes below the first, N + 1 in all, so the last one sits
    // at depth N, just past what the reader follows.
    for (int depth = 1; depth <= DXDIAG_MAX_DEVICE_DEPTH; ++depth)
        at = DeviceNode(at, L"0", L"level", 0);
    DxDiagDeviceNode deep{};
    EXPECT_EQ(ReadDxDiagDeviceNode(top, &deep), E_FAIL);
    int levels = 0;
    // Counts the steps from a parent to its first child. The expected N steps mean that the
    // refused node still has an entry in its parent's list, and that the levels above it are kept
    // although the read failed.
    for (const DxDiagDeviceNode* n = &deep; n && !n->children.empty(); n = n->children[0].get())
        ++levels;
    EXPECT_EQ(levels, DXDIAG_MAX_DEVICE_DEPTH);
    holder->Release();
}

// One root carries six containers, and each reader finds its own by name. The system devices and
// the filters are built to fail at their second record, which shows what a list holds after a
// failure.
TEST(DxDiagExtraReaders, DirectPlayMusicFilesDisksDevicesAndFilters)
{
    auto* root = new CDxDiagNode();
    CDxDiagNode* play = root->AddChild(L"DxDiag_DirectPlay");
    FillAll(play, g_DxDiagDirectPlayFields.fields, g_DxDiagDirectPlayFields.count);
    play->SetText(L"szVoiceWizardMicTestEnglish", L"Passed");
    struct Sub {
        const wchar_t* name;
        const DxDiagFieldTable& table;
    } subs[] = {
        {L"DxDiag_DirectPlayApps", g_DxDiagDirectPlayAppFields},
        {L"DxDiag_DirectPlaySPs", g_DxDiagDirectPlaySPFields},
        {L"DxDiag_DirectPlayAdapters", g_DxDiagDirectPlayAdapterFields},
        {L"DxDiag_DirectPlayVoiceCodecs", g_DxDiagDirectPlayVoiceCodecFields},
    };
    // Each container gets a single child, "0", filled from its own field table, so each of the
    // four DirectPlay lists must end up with one record.
    for (const Sub& s : subs)
        FillAll(play->AddChild(s.name)->AddChild(L"0"), s.table.fields, s.table.count);

    CDxDiagNode* music = root->AddChild(L"DxDiag_DirectMusic");
    FillAll(music, g_DxDiagDirectMusicFields.fields, g_DxDiagDirectMusicFields.count);
    CDxDiagNode* port = music->AddChild(L"DxDiag_DirectMusicPorts")->AddChild(L"0");
    FillAll(port, g_DxDiagDirectMusicPortFields.fields, g_DxDiagDirectMusicPortFields.count);
    port->SetText(L"szDescription", L"Software Synth");
    port->SetDword(L"dwMaxAudioChannels", 1000);

    CDxDiagNode* files = root->AddChild(L"DxDiag_DirectXFiles");
    FillAll(files, g_DxDiagDirectXFilesFields.fields, g_DxDiagDirectXFilesFields.count);
    // These file records hang directly under the container, whereas a disk keeps its files in a
    // "Drivers" child. The size is set as a signed integer because lNumBytes is read as one and a
    // property of another type is refused.
    FileNode(files, L"0", L"d3d9.dll")->SetInt(L"lNumBytes", 1689088);
    FileNode(files, L"1", L"dsound.dll");

    CDxDiagNode* disks = root->AddChild(L"DxDiag_LogicalDisks");
    CDxDiagNode* disk = disks->AddChild(L"0");
    FillAll(disk, g_DxDiagLogicalDiskFields.fields, g_DxDiagLogicalDiskFields.count);
    disk->SetText(L"szDriveLetter", L"C:");
    FileNode(disk->AddChild(L"Drivers"), L"0", L"disk.sys");

    CDxDiagNode* sysDevices = root->AddChild(L"DxDiag_SystemDevices");
    CDxDiagNode* dev = sysDevices->AddChild(L"0");
    FillAll(dev, g_DxDiagSystemDeviceFields.fields, g_DxDiagSystemDeviceFields.count);
    dev->SetText(L"szDescription", L"PCI bus");
    // The second device lacks its driver list: the reader stops there.
    FillAll(sysDevices->AddChild(L"1"), g_DxDiagSystemDeviceFields.fields, g_DxDiagSystemDeviceFields.count);
    // An empty list is enough for device 0 to be read through. Adding it after device 1 exists
    // makes no difference, as the readers run later.
    dev->AddChild(L"Drivers");

    CDxDiagNode* filters = root->AddChild(L"DxDiag_DirectShowFilters");
    CDxDiagNode* filter = filters->AddChild(L"0");
    FillAll(filter, g_DxDiagDirectShowFilterFields.fields, g_DxDiagDirectShowFilterFields.count);
    filter->SetText(L"ClsidFilter", L"{E436EBB5-524F-11CE-9F53-0020AF0BA770}");
    filter->SetDword(L"dwMerit", 0x00600000);
    // A filter whose merit is a text: that record ends the reader.
    CDxDiagNode* broken = filters->AddChild(L"1");
    FillAll(broken, g_DxDiagDirectShowFilterFields.fields, g_DxDiagDirectShowFilterFields.count);
    // The name lets the test show that a property read before the bad one is kept.
    broken->SetText(L"szName", L"Broken");
    broken->SetText(L"dwMerit", L"high");

    DxDiagDirectPlayInfo playInfo;
    ASSERT_EQ(ReadDxDiagDirectPlay(root, &playInfo), S_OK);
    EXPECT_STREQ(playInfo.fields.szVoiceWizardMicTestEnglish, "Passed");
    EXPECT_EQ(playInfo.apps.size(), 1u);
    EXPECT_EQ(playInfo.serviceProviders.size(), 1u);
    EXPECT_EQ(playInfo.adapters.size(), 1u);
    EXPECT_EQ(playInfo.voiceCodecs.size(), 1u);

    DxDiagDirectMusicInfo musicInfo;
    ASSERT_EQ(ReadDxDiagDirectMusic(root, &musicInfo), S_OK);
    ASSERT_EQ(musicInfo.ports.size(), 1u);
    EXPECT_STREQ(musicInfo.ports[0]->szDescription, "Software Synth");
    EXPECT_EQ(musicInfo.ports[0]->dwMaxAudioChannels, 1000u);

    DxDiagDirectXFilesInfo fileInfo;
    ASSERT_EQ(ReadDxDiagDirectXFiles(root, &fileInfo), S_OK);
    ASSERT_EQ(fileInfo.files.size(), 2u);
    EXPECT_STREQ(fileInfo.files[0]->szName, "d3d9.dll");
    EXPECT_EQ(fileInfo.files[0]->lNumBytes, 1689088);

    DxDiagList<DxDiagLogicalDisk> diskList;
    ASSERT_EQ(ReadDxDiagLogicalDisks(root, diskList), S_OK);
    ASSERT_EQ(diskList.size(), 1u);
    EXPECT_STREQ(diskList[0]->fields.szDriveLetter, "C:");
    ASSERT_EQ(diskList[0]->drivers.size(), 1u);
    EXPECT_STREQ(diskList[0]->drivers[0]->szName, "disk.sys");

    DxDiagList<DxDiagSystemDevice> deviceList;
    EXPECT_EQ(ReadDxDiagSystemDevices(root, deviceList), E_INVALIDARG);
    // Both records are in the list although the read failed, so a record is added before its
    // driver list is looked for. A caller that sees the failure can still find a partly filled
    // last record.
    ASSERT_EQ(deviceList.size(), 2u);
    EXPECT_STREQ(deviceList[0]->fields.szDescription, "PCI bus");

    DxDiagList<DxDiagDirectShowFilter> filterList;
    EXPECT_EQ(ReadDxDiagDirectShowFilters(root, filterList), E_INVALIDARG);
    ASSERT_EQ(filterList.size(), 2u);
    EXPECT_STREQ(filterList[0]->ClsidFilter, "{E436EBB5-524F-11CE-9F53-0020AF0BA770}");
    EXPECT_EQ(filterList[0]->dwMerit, 0x00600000u);
    EXPECT_STREQ(filterList[1]->szName, "Broken");
    // The mismatched text is not converted, so the merit keeps the 0 it started with.
    EXPECT_EQ(filterList[1]->dwMerit, 0u);

    // A provider without these containers: each reader ends at once.
    auto* empty = new CDxDiagNode();
    DxDiagDirectInputInfo inputInfo;
    EXPECT_EQ(ReadDxDiagDirectInput(empty, &inputInfo), E_INVALIDARG);
    // musicInfo was already filled by the earlier read, so only the result code is checked here.
    EXPECT_EQ(ReadDxDiagDirectMusic(empty, &musicInfo), E_INVALIDARG);
    empty->Release();
    root->Release();
}
