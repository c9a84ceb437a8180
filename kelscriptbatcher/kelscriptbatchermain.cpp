#include "kelbatcher.h"

#include <iostream>

// KelScriptBatcher <batch list file> <archive file>
// Packs every file named in the list into the archive. The exit status is 0
// whatever happens; every outcome is reported on standard output.
int main(int argc, char* argv[])
{
    if (argc < 3)
    {
        std::cout << "Usage: KelScriptBatcher <batch list file> <archive file>\n";
        return 0;
    }
    KelBatcher Batcher;
    Batcher.BuildArchive(argv[1], argv[2]);
    return 0;
}
