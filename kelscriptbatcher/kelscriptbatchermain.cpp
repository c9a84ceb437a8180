#include "kelbatcher.h"
#include "kelbatchsignalguard.h"

#include <cstdio>
#include <iostream>
#include <new>

// KelScriptBatcher <batch list file> <archive file>
// Packs every file named in the list into the archive. The exit status is 0
// whatever happens; every outcome is reported on standard output. A run that
// is interrupted (SIGINT, SIGTERM, SIGHUP) leaves no temporary file and ends
// by that signal.
int main(int argc, char* argv[])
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
