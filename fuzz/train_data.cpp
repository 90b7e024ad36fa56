// The train data: the type file ("TRDT" header, then 3,660-byte records)
// and the language .ini files with the company and category names. An
// input starting with the type file's magic is read as one, any other as
// a name file.
#include "support/fuzz_support.h"

#include "sim/train_catalogue.h"

fuzz::Seeds FuzzSeeds()
{
    fuzz::Seeds s;
    s.dataFiles = {"Train/*.ini"};
    s.made = [](const fuzz::fs::path& data) {
        // The type file's header and its first two records.
        std::vector<fuzz::Bytes> seeds;
        if (data.empty())
            return seeds;
        fuzz::Bytes whole = fuzz::ReadWhole(data / "Train" / "TrainData.dat");
        const size_t two = sizeof(TrainDataHeader) + 2 * sizeof(TrainTypeRecord);
        if (whole.size() >= two) {
            whole.resize(two);
            int32_t count = 2;
            std::memcpy(whole.data() + offsetof(TrainDataHeader, m_iCount), &count, 4);
            seeds.push_back(whole);
        }
        return seeds;
    };
    return s;
}

namespace {

// The name files are read beside the program: this process writes its
// input in a folder of its own there, removed at exit.
const std::string& NameFileBesideProgram()
{
    static const std::string name = [] {
        const std::string folder = "tb_fuzz_names_" + std::to_string(getpid());
        static fuzz::fs::path real;
        real = fuzz::fs::read_symlink("/proc/self/exe").parent_path() / folder;
        fuzz::fs::create_directories(real);
        std::atexit([] {
            std::error_code ec;
            fuzz::fs::remove_all(real, ec);
        });
        return folder + "\\names.ini";
    }();
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CTrainCatalogue* catalogue = new CTrainCatalogue;
    catalogue->Clear();
    int32_t magic = 0;
    if (size >= 4)
        std::memcpy(&magic, data, 4);
    if (magic == TRAIN_DATA_MAGIC) {
        fuzz::PutFile(TRAIN_DATA_FILE, data, size);
        catalogue->ReadDat(TRAIN_DATA_FILE);
    } else {
        const std::string& name = NameFileBesideProgram();
        const fuzz::fs::path real = fuzz::fs::read_symlink("/proc/self/exe").parent_path() /
                                    name.substr(0, name.find('\\')) / "names.ini";
        std::ofstream(real, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        catalogue->ReadIni(1, name.c_str());
    }
    return 0;
}
