#include "kelbatcher.h"
#include "kelbatchfilename.h"
#include "kelbatchsignalguard.h"

#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <vector>

// KelScriptBatcher <batch list file> <archive file>
// Packs every file named in the list into the archive. The exit status is 0
// whatever happens; every outcome is reported on standard output. A run that
// is interrupted (SIGINT, SIGTERM, SIGHUP) leaves no temporary file and ends
// by that signal.
namespace
{
int RunBatcher(int argc, char* argv[])
{
    KelBatchSignalGuard::Install();
    try
    {
        if (argc < 3)
        {
            std::cout << "Usage: KelScriptBatcher <batch list file> <archive file>\n";
            return 0;
        }
        KelBatcher Batcher;
        Batcher.BuildArchive(argv[1], argv[2]);
    }
    catch (const std::bad_alloc&)
    {
        std::fputs("ERROR : Out of memory, could not write output file\n", stdout);
    }
    return 0;
}
}

#if defined(_WIN32)
// The arguments as Windows gives them (UTF-16), as UTF-8 text: list and
// archive names in any language.
int wmain(int argc, wchar_t* argv[])
{
    std::vector<std::string> Arguments = KelBatchFileName::FromWideArguments(argc, argv);
    std::vector<char*> Pointers;
    for (std::string& sArgument : Arguments)
        Pointers.push_back(sArgument.data());
    Pointers.push_back(nullptr);
    return RunBatcher(argc, Pointers.data());
}
#else
int main(int argc, char* argv[])
{
    return RunBatcher(argc, argv);
}
#endif
