#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "datagen/train_types.h"
#include "graphics/graphics_test_util.h"
#include "sim/train_catalogue.h"

namespace {

using TrainTypeIcons = GraphicsFixture;

// The icons of the generated tree load through the catalogue in the
// device's texture format, one file per size.
TEST_F(TrainTypeIcons, LoadFromTheTypeFolderBySize)
{
    CTrainCatalogue catalogue;
    ASSERT_GT(catalogue.GetSystemCount(), 0);
    struct Size {
        int size;
        UINT width, height;
    };
    const Size sizes[] = {{0, 32, 32}, {1, 256, 32}, {2, 256, 256}};
    // A type for sale, a freight type and a through-running type that shares
    // its folder.
    for (int id : {0, 13, 33}) {
        for (const Size& s : sizes) {
            IDirect3DTexture9* icon = catalogue.LoadTypeIcon(id, s.size);
            ASSERT_NE(icon, nullptr) << id << "/" << s.size;
            D3DSURFACE_DESC desc{};
            ASSERT_EQ(icon->GetLevelDesc(0, &desc), D3D_OK);
            EXPECT_EQ(desc.Width, s.width);
            EXPECT_EQ(desc.Height, s.height);
            EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
            icon->Release();
        }
    }
    // Another size, an empty record and an id that names no type give none.
    EXPECT_EQ(catalogue.LoadTypeIcon(0, 3), nullptr);
    EXPECT_EQ(catalogue.LoadTypeIcon(0, -1), nullptr);
    EXPECT_EQ(catalogue.LoadTypeIcon(16, 0), nullptr);
    EXPECT_EQ(catalogue.LoadTypeIcon(TRAIN_DATA_RECORDS, 0), nullptr);
    EXPECT_EQ(catalogue.LoadTypeIcon(1000, 2), nullptr);
}

// A type's folder is one folder below "train": a record whose folder name
// climbs out of it or names a path loads no icon, even where the file it
// points at exists.
TEST_F(TrainTypeIcons, FolderNamesThatLeaveTheTrainFolderLoadNothing)
{
    CTrainCatalogue catalogue;
    ASSERT_GT(catalogue.GetSystemCount(), 0);
    const std::string own = catalogue.GetTypeRecord(0)->m_szFolder;
    ASSERT_FALSE(own.empty());
    char* field = catalogue.m_pSystemTypes[0].m_szFolder;
    for (const std::string& folder : {"..\\train\\" + own, "../train/" + own, own + "\\..\\" + own}) {
        ASSERT_LT(folder.size(), sizeof catalogue.m_pSystemTypes[0].m_szFolder);
        std::memset(field, 0, sizeof catalogue.m_pSystemTypes[0].m_szFolder);
        std::memcpy(field, folder.data(), folder.size());
        EXPECT_EQ(catalogue.LoadTypeIcon(0, 0), nullptr) << folder;
    }
    std::memset(field, 0, sizeof catalogue.m_pSystemTypes[0].m_szFolder);
    std::memcpy(field, own.data(), own.size());
    IDirect3DTexture9* icon = catalogue.LoadTypeIcon(0, 0);
    ASSERT_NE(icon, nullptr) << "the plain folder name";
    icon->Release();
}

}  // namespace
