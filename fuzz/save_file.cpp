// Save and scenario files: the header view over any bytes, the whole file's
// validation and a full load into a world of no objects (every owner that
// is missing refuses or skips its section, and the load puts back what it
// took), then the game-state chunk readers over the same bytes.
#include "support/fuzz_support.h"

#include "saveload/save_file.h"
#include "saveload/save_header.h"
#include "world/scenario_identity.h"

fuzz::Seeds FuzzSeeds()
{
    fuzz::Seeds s;
    s.dataFiles = {"Data/NEWGAME/*"};
    s.perPattern = 1;
    s.made = [](const fuzz::fs::path&) {
        ResetScenarioIdentity();
        CSaveLoad state;
        state.m_bThumbnail = 0;
        state.m_iCompression = 1;
        std::vector<fuzz::Bytes> files;
        if (state.Save("made.qzd")) files.push_back(fuzz::ReadWhole("made.qzd"));
        return files;
    };
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PutFile("in.qzd", data, size);
    SaveHeaderView view;
    if (OpenSaveHeaderView("in.qzd", &view)) {
        volatile size_t sum = 0;
        for (int n = 1; n <= 4; ++n) sum = sum + std::strlen(view.GetText(n));
        sum = sum + size_t(view.GetYear() + view.GetScenarioNumber() + view.GetRevision());
        view.Close();
    }
    CSaveLoad state;
    state.m_bThumbnail = 0;
    state.m_iCompression = 1;
    state.Load("in.qzd", 1);
    for (int chunk = 1; chunk <= 4; ++chunk) ReadSaveSection(chunk, data, size);
    return 0;
}
