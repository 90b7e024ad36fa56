// The train description of the graphics test scenes: read by the train
// preview (no meshes: there is no mesh cache), then every formation
// selected and laid out.
#include "support/fuzz_support.h"

#include "graphics/test_scenes.h"

fuzz::Seeds FuzzSeeds()
{
    fuzz::Seeds s;
    s.dataFiles = {"TestGraphics/Model/Train/*/TRINFO.CSV"};
    s.made = [](const fuzz::fs::path&) {
        const std::string text = std::string(TEST_TRAIN_GOODS_KIND) + "\r\n2,3\r\n0,0,5,1\r\n0,1,1,0,1,1\r\n\r\n\r\n\r\n6,4\r\n2,3\r\n";
        return std::vector<fuzz::Bytes>{fuzz::Bytes(text.begin(), text.end())};
    };
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PutFile(std::string(TEST_TRAIN_FOLDER) + "\\FUZZ\\" + TEST_TRAIN_INFO_FILE, data, size);
    CTrainPreview preview;
    if (!preview.ReadTrain("FUZZ"))
        return 0;
    for (int f = 0; f < TEST_TRAIN_FORMATIONS; ++f) {
        if (!preview.SelectFormation(f))
            continue;
        preview.GetFormationLength(f);
        for (int car = 0; car <= preview.GetCarCount(); ++car) {
            D3DXMATRIX world;
            preview.GetCarWorld(car, &world);
        }
    }
    return 0;
}
