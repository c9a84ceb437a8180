// kelmanualpages DIR: writes the six files of the manual (index.htm,
// Information.htm, Contents.htm, Manual.htm, reference.html, guide.html) into
// DIR. A
// program for the tests, not installed: they drive the pages as written on
// disk, the way a manual folder reaches its readers.
#include "kelmanualfolderwriter.h"

#include <cstdio>
#include <string>

int main(int iArgumentCount, char** ppArguments)
{
    if (iArgumentCount != 2)
    {
        std::fprintf(stderr, "usage: kelmanualpages DIR\n");
        return 2;
    }
    std::string sProblem;
    if (!KelManualFolderWriter::WriteManualFolder(ppArguments[1], sProblem))
    {
        std::fprintf(stderr, "kelmanualpages: %s\n", sProblem.c_str());
        return 1;
    }
    return 0;
}
