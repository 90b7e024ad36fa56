// The graphics test scenes: the train description reader on the generated
// trains and on damaged descriptions, the formation layout, the grid scene
// drawn and captured to TGA (read back by the program's own decoder), and
// the line test's band.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "datagen/gen_test_graphics.h"
#include "graphics/mesh_cache.h"
#include "graphics/test_scenes.h"
#include "graphics/texture_cache.h"
#include "graphics_test_util.h"
#include "picture_file.h"
#include "platform/d3dx9/d3dx9mesh.h"
#include "platform/d3dx9/image_decode.h"

namespace {

class TestScenesTest : public GraphicsFixture {
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        g_pMeshCache = &meshes;
        g_pTextureCache = &textures;
    }
    void TearDown() override
    {
        preview.Clear();
        for (const std::string& name : written)
            std::filesystem::remove_all(RealPath(TEST_TRAIN_FOLDER + ("\\" + name)));
        g_pMeshCache = nullptr;
        g_pTextureCache = nullptr;
        GraphicsFixture::TearDown();
    }

    // A description of this test's own under the test train folder; its
    // name is returned.
    std::string WriteTrain(const std::string& tag, const std::string& text)
    {
        const std::string name = "T" + std::to_string(getpid()) + "_" + tag;
        const std::filesystem::path path = RealPath(std::string(TEST_TRAIN_FOLDER) + "\\" + name + "\\" + TEST_TRAIN_INFO_FILE);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        written.push_back(name);
        return name;
    }

    std::vector<int> Counts() const
    {
        std::vector<int> c;
        for (int f = 0; f < TEST_TRAIN_FORMATIONS; ++f)
            c.push_back(preview.GetCarCount(f));
        return c;
    }

    CMeshCache meshes;
    CTextureCache textures;
    CTrainPreview preview;
    std::vector<std::string> written;
};

const std::string kPassenger = std::string(TEST_TRAIN_PASSENGER_KIND) + "\n";
const std::string kGoods = std::string(TEST_TRAIN_GOODS_KIND) + "\n";

TEST_F(TestScenesTest, GeneratedTrainsReadWithTheirFormationsAndModels)
{
    ASSERT_TRUE(preview.ReadTrain(TEST_TRAIN_PASSENGER));
    EXPECT_FALSE(preview.IsGoodsTrain());
    EXPECT_EQ(Counts(), (std::vector<int>{1, 3, 5, 7, 8}));
    EXPECT_EQ(preview.GetModelCount(), 2);
    // Cab, middle cars, the cab turned round at the end.
    EXPECT_EQ(preview.GetCar(2, 0)->model, 0);
    EXPECT_EQ(preview.GetCar(2, 0)->flip, 0);
    EXPECT_EQ(preview.GetCar(2, 2)->model, 1);
    EXPECT_EQ(preview.GetCar(2, 4)->model, 0);
    EXPECT_EQ(preview.GetCar(2, 4)->flip, 1);
    EXPECT_EQ(preview.GetCar(2, 5), nullptr);
    for (int m = 0; m < 2; ++m)
        EXPECT_NE(preview.GetMesh(m, 0), nullptr) << "body of model " << m;

    ASSERT_TRUE(preview.ReadTrain(TEST_TRAIN_GOODS));
    EXPECT_TRUE(preview.IsGoodsTrain());
    EXPECT_EQ(Counts(), (std::vector<int>{3, 5, 7, 9, 11}));
    // Wagon numbers 2 and 3 name no model: the goods train draws its last.
    for (int car = 1; car < 11; ++car)
        EXPECT_EQ(preview.GetCar(4, car)->model, 1) << car;
    EXPECT_EQ(preview.GetSelectedFormation(), -1) << "a new train starts without a selection";
}

TEST_F(TestScenesTest, DamagedDescriptionsLeaveThePreviewAsItWas)
{
    ASSERT_TRUE(preview.ReadTrain(TEST_TRAIN_PASSENGER));
    ASSERT_TRUE(preview.SelectFormation(2));
    const std::vector<int> before = Counts();
    struct Case {
        const char* tag;
        std::string text;
    };
    const Case cases[] = {
        {"model_out_of_range", kPassenger + "2\n0,0,2,0\n\n\n\n\n9.5,9.5\n9.5,9.5\n"},
        {"negative_model", kGoods + "1\n-1,0\n\n\n\n\n9.5,9.5\n"},
        {"no_lengths", kPassenger + "1\n0,0\n\n\n\n\n"},
        {"zero_length", kPassenger + "1\n0,0\n\n\n\n\n0,9.5\n"},
        {"huge_length", kPassenger + "1\n0,0\n\n\n\n\n9.5,1e9\n"},
        {"no_formation", kPassenger + "0,0,0,0,0\n\n\n\n\n\n9.5,9.5\n"},
        {"text_as_count", kPassenger + "x\n0,0\n\n\n\n\n9.5,9.5\n"},
        {"text_in_length", kPassenger + "1\n0,0\n\n\n\n\n9.5m,9.5\n"},
    };
    for (const Case& c : cases) {
        const std::string name = WriteTrain(c.tag, c.text);
        EXPECT_FALSE(preview.ReadTrain(name.c_str())) << c.tag;
        EXPECT_EQ(Counts(), before) << c.tag;
        EXPECT_EQ(preview.GetSelectedFormation(), 2) << c.tag;
    }
    // Names that would leave the train folder, and a missing train.
    for (const char* name : {"..", "../TESTEMU", "a\\..\\..\\x", "", "NO_SUCH_TRAIN"})
        EXPECT_FALSE(preview.ReadTrain(name)) << name;
    // A file far larger than any description is refused before it is read.
    const std::string big = WriteTrain("oversized", kPassenger + "1\n0,0\n\n\n\n\n9.5,9.5\n" + std::string(100000, '\n'));
    EXPECT_FALSE(preview.ReadTrain(big.c_str()));
    EXPECT_EQ(Counts(), before);
}

TEST_F(TestScenesTest, PairsEndAtTheFirstMissingPairOrTheCount)
{
    // Formation 1 promises 4 cars but has 2 whole pairs; formation 2 has 3
    // pairs but promises 2; formation 3 promises more than 12.
    const std::string name = WriteTrain("pairs", kPassenger + "4,2,20\n0,0,0,1,0\n0,0,0,0,0,0\n" +
                                                     std::string("0,0,") + "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n\n\n9.5,9.5\n");
    ASSERT_TRUE(preview.ReadTrain(name.c_str()));
    EXPECT_EQ(Counts(), (std::vector<int>{2, 2, TEST_TRAIN_MAX_CARS, 0, 0}));
    EXPECT_EQ(preview.GetCar(0, 1)->flip, 1);
    EXPECT_TRUE(preview.SelectFormation(-1));
    EXPECT_FALSE(preview.SelectFormation(3)) << "an empty formation";
    EXPECT_FALSE(preview.SelectFormation(5));
    EXPECT_FALSE(preview.SelectFormation(-2));
    EXPECT_EQ(preview.GetSelectedFormation(), -1);
}

TEST_F(TestScenesTest, CarsLieEndToEndCentredWithTurnedCarsSwapped)
{
    // Model 0 is 6 in front and 4 behind, model 1 2 and 3; the last car
    // runs turned round.
    const std::string name = WriteTrain("layout", kPassenger + "3\n0,0,1,0,0,1\n\n\n\n\n6,4\n2,3\n");
    ASSERT_TRUE(preview.ReadTrain(name.c_str()));
    ASSERT_TRUE(preview.SelectFormation(0));
    const float length = 10.0f + 5.0f + 10.0f + 2.0f * TEST_TRAIN_CAR_GAP;
    EXPECT_FLOAT_EQ(preview.GetFormationLength(0), length);
    struct Case {
        int car;
        float centre;  // where the car's halves meet
    };
    const Case cases[] = {
        {0, length / 2 - 6.0f},
        {1, length / 2 - 10.0f - TEST_TRAIN_CAR_GAP - 2.0f},
        {2, length / 2 - 15.0f - 2.0f * TEST_TRAIN_CAR_GAP - 4.0f},  // turned: its rear half leads
    };
    for (const Case& c : cases) {
        float x = 0.0f;
        ASSERT_TRUE(preview.GetCarPosition(c.car, &x)) << c.car;
        EXPECT_NEAR(x, c.centre, 1e-4f) << c.car;
    }
    // The model's front (-z) looks along +x, a turned car's along -x; the
    // front tip of model 0 (6 ahead of its centre) placed by the first car's
    // world is the formation's front end at +length / 2, and placed by the
    // turned last car's world its rear end at -length / 2.
    D3DXMATRIX world;
    ASSERT_TRUE(preview.GetCarWorld(0, &world));
    D3DXVECTOR3 front(0.0f, 0.0f, -1.0f), tip(0.0f, 0.0f, -6.0f), out;
    D3DXVec3TransformNormal(&out, &front, &world);
    EXPECT_NEAR(out.x, 1.0f, 1e-5f);
    D3DXVec3TransformCoord(&out, &tip, &world);
    EXPECT_NEAR(out.x, length / 2, 1e-4f);
    EXPECT_NEAR(out.z, 0.0f, 1e-4f);
    ASSERT_TRUE(preview.GetCarWorld(2, &world));
    D3DXVec3TransformNormal(&out, &front, &world);
    EXPECT_NEAR(out.x, -1.0f, 1e-5f);
    D3DXVec3TransformCoord(&out, &tip, &world);
    EXPECT_NEAR(out.x, -length / 2, 1e-4f);
    EXPECT_FALSE(preview.GetCarWorld(3, &world));
}

TEST_F(TestScenesTest, GridSceneDrawsTheFormationAndCapturesItBottomUp)
{
    constexpr int w = 128, h = 96;
    CGridTestScene scene;
    ASSERT_NE(scene.m_pGridTexture, nullptr) << "the generated grid tile";
    ASSERT_TRUE(scene.CreateTargets(w, h));
    scene.SetPreview(&preview);
    ASSERT_TRUE(preview.ReadTrain(TEST_TRAIN_PASSENGER));

    // Without a selection nothing is drawn.
    EXPECT_TRUE(scene.Render(TRUE));
    EXPECT_FALSE(scene.CaptureToTga("scratch\\missing_folder_that_is_not_there\\x.tga"));

    ASSERT_TRUE(scene.SelectFormation(1));
    EXPECT_EQ(scene.GetFormation(), 1);
    EXPECT_EQ(scene.GetCarCount(), 3);
    scene.m_Camera.distance = 1.05f * preview.GetFormationLength(1) + 14.0f;
    IDirect3DSurface9* before = nullptr;
    dev->GetRenderTarget(0, &before);
    ASSERT_TRUE(scene.Render(TRUE));
    IDirect3DSurface9* after = nullptr;
    dev->GetRenderTarget(0, &after);
    EXPECT_EQ(before, after) << "the frame's target is back";
    before->Release();
    after->Release();

    const std::vector<DWORD> px = ReadTarget(scene.m_pRenderSurface);
    SavePictureForViewing("grid_scene", px, w, h);
    // The corners show the grid's pale paper; the middle shows the train.
    auto blue = [](DWORD c) { return int(c & 0xFF); };
    EXPECT_GT(blue(px[2 * w + 2]), 180);
    EXPECT_GT(blue(px[(h - 3) * w + w - 3]), 180);
    int differing = 0;
    for (int x = 0; x < w; ++x)
        differing += std::abs(blue(px[(h / 2) * w + x]) - blue(px[2 * w + (x % 16)])) > 40;
    EXPECT_GT(differing, w / 4) << "the cars cross the middle row";

    const std::string file = scratch + "\\grid.tga";
    ASSERT_TRUE(scene.CaptureToTga(file.c_str()));
    const std::vector<uint8_t> bytes = ReadReal(file);
    ASSERT_EQ(bytes.size(), 18u + size_t(w) * h * 4);
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(bytes[12] | bytes[13] << 8, w);
    EXPECT_EQ(bytes[14] | bytes[15] << 8, h);
    EXPECT_EQ(bytes[16], 32);
    EXPECT_EQ(bytes[17], 8);
    // The first stored row is the picture's bottom row.
    for (int x = 0; x < w; ++x) {
        const DWORD c = px[(h - 1) * w + x];
        const uint8_t* p = &bytes[18 + 4 * size_t(x)];
        ASSERT_EQ(DWORD(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24), c) << x;
    }
    CpuImage image;
    ASSERT_TRUE(DecodeTga(bytes.data(), bytes.size(), image));
    ASSERT_EQ(image.width, uint32_t(w));
    ASSERT_EQ(image.height, uint32_t(h));
    EXPECT_EQ(std::vector<uint32_t>(image.pixels.begin(), image.pixels.end()), std::vector<uint32_t>(px.begin(), px.end()));

    // A second capture replaces the file whole.
    ASSERT_TRUE(scene.CaptureToTga(file.c_str()));
    EXPECT_EQ(ReadReal(file).size(), bytes.size());
}

TEST_F(TestScenesTest, LineTestDrawsItsStripedBandOverTheFrame)
{
    CLineTest line;
    // The band is 512 x 64; placed so that its middle crosses the frame.
    ASSERT_TRUE(line.Create(dev, -100.0f, -8.0f));
    // The device reads the vertices with the stride their format names.
    EXPECT_EQ(D3DXGetFVFVertexSize(LINE_TEST_FVF), sizeof(LineTestVertex));
    const LineTestVertex* v = line.GetVertices();
    EXPECT_FLOAT_EQ(v[4].x - v[0].x, 512.0f);
    EXPECT_FLOAT_EQ(v[4].y - v[0].y, 64.0f);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060u, 1.0f, 0);
    dev->BeginScene();
    line.Draw();
    dev->EndScene();
    const std::vector<DWORD> px = ReadBackBuffer();
    SavePictureForViewing("line_test", px, kW, kH);
    EXPECT_EQ(At(px, 10, 0), 0x204060u) << "clear above the band";
    int yellow = 0, dark = 0;
    for (UINT x = 0; x < kW; ++x) {
        const DWORD c = At(px, x, 24);
        yellow += ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 150 && (c & 0xFF) < 100;
        dark += ((c >> 16) & 0xFF) < 60 && (c & 0xFF) < 60;
    }
    EXPECT_GT(yellow, 10);
    EXPECT_GT(dark, 10);
    EXPECT_FALSE(CLineTest().Create(nullptr, 0.0f, 0.0f));
}

}  // namespace
