// A plain driver for a fuzz target, for builds without libFuzzer: feeds the
// target every file named on the command line and every file below every
// folder named there, one after the other, in name order. Builds and runs
// with any compiler, so the targets and their seed corpora stay in the
// normal test suite.
//
//   kelfuzz_<target>_replay <file or folder>...
//
// A missing argument is an error: a corpus that went missing must not pass
// unnoticed. A fault in the target ends the run the way it ends a fuzz run.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize);

namespace fs = std::filesystem;

int main(int argc, char* argv[])
{
    std::vector<fs::path> Files;
    for (int i = 1; i < argc; ++i)
    {
        const fs::path Argument(argv[i]);
        std::error_code Error;
        if (fs::is_directory(Argument, Error))
        {
            for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Argument))
            {
                if (Entry.is_regular_file())
                    Files.push_back(Entry.path());
            }
        }
        else if (fs::is_regular_file(Argument, Error))
        {
            Files.push_back(Argument);
        }
        else
        {
            std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
            return 1;
        }
    }
    std::sort(Files.begin(), Files.end());

    for (const fs::path& File : Files)
    {
        std::ifstream Stream(File, std::ios::binary);
        const std::vector<char> Bytes((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
        if (Stream.bad())
        {
            std::fprintf(stderr, "%s: cannot be read\n", File.string().c_str());
            return 1;
        }
        // An empty input is passed as a valid pointer, as libFuzzer does.
        static const uint8_t s_ucNothing = 0;
        const uint8_t* pData = Bytes.empty() ? &s_ucNothing : reinterpret_cast<const uint8_t*>(Bytes.data());
        LLVMFuzzerTestOneInput(pData, Bytes.size());
    }
    std::printf("%zu inputs ran\n", Files.size());
    return Files.empty() ? 1 : 0;
}
