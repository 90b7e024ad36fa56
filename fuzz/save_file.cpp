// Save and scenario files, read into a world built from the generated data
// tree (TB_FUZZ_DATA) with every owner of a section present, as the program
// builds it, holding the first benchmark scenario. An input is one of two
// kinds:
//
//   a whole file (it starts with the container's "KSBD"): the header view,
//   the file's validation and a full load; a file that loads is saved again
//   and that save must load too; then the scenario is loaded back;
//
//   one section: byte 0 picks the section (1 + byte % 24), byte 1 how the
//   rest is taken (even: the section's bytes; odd: patch records, see
//   fuzz::ApplyPatches, over the scenario's own section, which reach into
//   sections of megabytes). The section goes to its owner's reader; a
//   section the reader accepts is written back by its owner and that must
//   be accepted again. The scenario's own section is then read back, which
//   must be accepted.
//
// Seeds: the three scenario files whole, and every section of each of them.
#include "support/fuzz_support.h"

#include <zlib.h>

#include "ui/window_save.h"
#include "core/block_file.h"
#include "datagen/scenario_world.h"
#include "saveload/save_file.h"
#include "saveload/save_header.h"
#include "world/scenario_identity.h"
#include "world/scenario_start.h"

namespace {

// The first sections of this size and more are seeded as patch records over
// the scenario's section instead of as their bytes.
constexpr size_t kPatchedFrom = 64 * 1024;

std::vector<fuzz::fs::path> ScenarioFiles(const fuzz::fs::path& root)
{
    std::vector<fuzz::fs::path> files;
    for (int i = 0; i < 3; ++i) {
        const std::string name = BuildNewGameFileName(i);
        files.push_back(root / "Data" / "NEWGAME" / name.substr(name.rfind('\\') + 1));
    }
    return files;
}

// The raw bytes of every section of a save file (empty on failure).
std::vector<fuzz::Bytes> SectionsOf(const fuzz::fs::path& path)
{
    std::vector<fuzz::Bytes> sections;
    CBlockFile file;
    if (!file.OpenRead(path.string().c_str()))
        return {};
    for (uint32_t i = 0; i < file.GetEntryCount(); ++i) {
        const BlockFileEntry* entry = file.GetEntry(i);
        const BYTE* stored = file.GetEntryData(i);
        fuzz::Bytes raw(entry ? size_t(entry->rawSize) : 0);
        if (!entry || (entry->rawSize && !stored))
            return {};
        if (entry->rawSize && entry->storedSize == 0) {
            std::memcpy(raw.data(), stored, raw.size());
        } else if (entry->rawSize) {
            uLongf length = uLongf(raw.size());
            if (uncompress(raw.data(), &length, stored, uLong(entry->storedSize)) != Z_OK || length != raw.size())
                return {};
        }
        sections.push_back(std::move(raw));
    }
    return sections;
}

// The world every input is read into, made on first use.
struct FuzzWorld {
    CScenarioWorld world;
    std::string scenario;                  // the scenario it holds
    std::vector<fuzz::Bytes> sections;     // that scenario's sections
};

FuzzWorld& World()
{
    static FuzzWorld* w = [] {
        auto* made = new FuzzWorld;
        const std::string root = fuzz::DataRoot();
        if (root.empty()) {
            std::fprintf(stderr, "fuzz_save_file: TB_FUZZ_DATA names no generated data tree\n");
            std::abort();
        }
        made->scenario = ScenarioFiles(root).front().string();
        made->sections = SectionsOf(made->scenario);
        CSaveLoad loader;
        if (made->sections.size() != SAVE_SECTION_COUNT || !made->world.Open(root, 64, 64) ||
            !made->world.CreateWorld() || (ConnectWindowSaveFields(), !loader.Load(made->scenario.c_str(), 1))) {
            std::fprintf(stderr, "fuzz_save_file: no world with %s\n", made->scenario.c_str());
            std::abort();
        }
        return made;
    }();
    return *w;
}

void Fail(const char* what, int section)
{
    std::fprintf(stderr, "fuzz_save_file: %s (section %d)\n", what, section);
    std::abort();
}

BOOL ReadSection(int index, const fuzz::Bytes& bytes)
{
    return ReadSaveSection(index, bytes.empty() ? nullptr : bytes.data(), bytes.size());
}

void FuzzSection(const uint8_t* data, size_t size)
{
    FuzzWorld& w = World();
    const int index = 1 + data[0] % (SAVE_SECTION_COUNT - 1);
    const fuzz::Bytes& own = w.sections[size_t(index)];
    // An exact copy, so that a read past the section's end is caught.
    fuzz::Bytes section;
    if (data[1] & 1) {
        section = own;
        fuzz::ApplyPatches(section, data + 2, size - 2);
    } else {
        section.assign(data + 2, data + size);
    }
    if (ReadSection(index, section)) {
        uint64_t length = 0;
        if (!GetSaveSectionSize(index, &length))
            Fail("an accepted section has no size", index);
        fuzz::Bytes back(static_cast<size_t>(length));
        if (!WriteSaveSection(index, back.data(), length))
            Fail("an accepted section is not written back", index);
        if (!ReadSection(index, back))
            Fail("an accepted section written back is refused", index);
    }
    if (!ReadSection(index, own))
        Fail("the scenario's own section is refused after another", index);
}

void FuzzFile(const uint8_t* data, size_t size)
{
    FuzzWorld& w = World();
    const std::string in = fuzz::WorkFolderName() + "/in.qzd";
    const std::string again = fuzz::WorkFolderName() + "/again.qzd";
    fuzz::PutFile(in, data, size);
    SaveHeaderView view;
    if (OpenSaveHeaderView(in.c_str(), &view)) {
        volatile size_t sum = 0;
        for (int n = 1; n <= 4; ++n) sum = sum + std::strlen(view.GetText(n));
        sum = sum + size_t(view.GetYear() + view.GetScenarioNumber() + view.GetRevision());
        view.Close();
    }
    CSaveLoad state;
    state.m_bThumbnail = 0;
    state.m_iCompression = 1;
    if (!state.Load(in.c_str(), 1))
        return;
    if (!state.Save(again.c_str()) || !state.Load(again.c_str(), 1))
        Fail("a loaded file saved again does not load", -1);
    if (!state.Load(w.scenario.c_str(), 1))
        Fail("the scenario does not load again", -1);
}

}  // namespace

fuzz::Seeds FuzzSeeds()
{
    fuzz::Seeds s;
    s.dataFiles = {"Data/NEWGAME/*"};
    s.perPattern = 3;
    s.maxBytes = 1024 * 1024;
    s.prepare = [] { World(); };
    s.made = [](const fuzz::fs::path& root) {
        std::vector<fuzz::Bytes> seeds;
        if (root.empty())
            return seeds;
        for (const fuzz::fs::path& file : ScenarioFiles(root)) {
            const std::vector<fuzz::Bytes> sections = SectionsOf(file);
            for (size_t i = 1; i < sections.size(); ++i) {
                fuzz::Bytes seed = {uint8_t(i - 1), 0};
                if (sections[i].size() >= kPatchedFrom) {
                    seed[1] = 1;
                    const fuzz::Bytes patch = fuzz::Patch(0, {sections[i].begin(), sections[i].begin() + 16});
                    seed.insert(seed.end(), patch.begin(), patch.end());
                } else {
                    seed.insert(seed.end(), sections[i].begin(), sections[i].end());
                }
                seeds.push_back(std::move(seed));
            }
        }
        return seeds;
    };
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 4 && std::memcmp(data, "KSBD", 4) == 0)
        FuzzFile(data, size);
    else if (size >= 2)
        FuzzSection(data, size);
    return 0;
}
