// KelDisassembler: prints a readable listing of a program image, optionally
// with the source lines of its map file and the function names of the
// function table it was built against. It reads files only.
//
// Exit status: 0 a listing without faults; 1 a listing that annotates faults
// (each also named on standard error); 2 no listing (a wrong command line, a
// file that cannot be read, or a file that makes no sense).

#include "keldisassembler.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int s_iExitClean = 0;
constexpr int s_iExitFaults = 1;
constexpr int s_iExitNoListing = 2;

const char* const s_pUsage =
    "Usage: KelDisassembler image.bin [--map image.map] [--functions FunctionTable.bin]\n"
    "       KelDisassembler --help | --version\n"
    "\n"
    "Prints a listing of the program image: its header, its data table of atoms\n"
    "and its byte code, one instruction a line, with the jump targets as labels.\n"
    "  --map FILE        show the source line of every instruction and the map's\n"
    "                    NOP records\n"
    "  --functions FILE  name the built-in functions through this function table\n"
    "                    instead of the compiler's own catalogue order\n"
    "\n"
    "Exit status: 0 listing printed; 1 listing printed, the image has faults (named\n"
    "on standard error and marked \"error:\" in the listing); 2 no listing.\n";

bool ReadWholeFile(const std::string& sFilename, std::vector<uint8_t>& Bytes, std::string& sError)
{
    FILE* pFile = std::fopen(sFilename.c_str(), "rb");
    if (!pFile)
    {
        sError = sFilename + ": cannot be opened: " + std::strerror(errno);
        return false;
    }
    Bytes.clear();
    uint8_t aucBuffer[64 * 1024];
    size_t uiRead;
    while ((uiRead = std::fread(aucBuffer, 1, sizeof(aucBuffer), pFile)) > 0)
    {
        Bytes.insert(Bytes.end(), aucBuffer, aucBuffer + uiRead);
    }
    const bool bFailed = std::ferror(pFile) != 0;
    const int iError = errno;
    std::fclose(pFile);
    if (bFailed)
    {
        sError = sFilename + ": cannot be read: " + std::strerror(iError);
        return false;
    }
    return true;
}

int UsageError(const std::string& sText)
{
    std::fprintf(stderr, "KelDisassembler: %s\n%s", sText.c_str(), s_pUsage);
    return s_iExitNoListing;
}
}

int main(int argc, char* argv[])
{
    std::string sImage;
    std::string sMap;
    std::string sFunctions;
    bool bImage = false;
    bool bMap = false;
    bool bFunctions = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string sArgument = argv[i];
        if (sArgument == "--help" || sArgument == "-h")
        {
            std::fputs(s_pUsage, stdout);
            return std::fflush(stdout) == 0 ? s_iExitClean : s_iExitNoListing;
        }
        if (sArgument == "--version")
        {
            std::fputs("KelDisassembler 1.0\n", stdout);
            return std::fflush(stdout) == 0 ? s_iExitClean : s_iExitNoListing;
        }
        if (sArgument == "--map" || sArgument == "--functions")
        {
            bool& bGiven = sArgument == "--map" ? bMap : bFunctions;
            std::string& sValue = sArgument == "--map" ? sMap : sFunctions;
            if (bGiven)
            {
                return UsageError(sArgument + " is given twice");
            }
            if (i + 1 >= argc)
            {
                return UsageError(sArgument + " needs a file name");
            }
            bGiven = true;
            sValue = argv[++i];
            continue;
        }
        if (sArgument.size() > 1 && sArgument[0] == '-')
        {
            return UsageError("unknown option " + sArgument);
        }
        if (bImage)
        {
            return UsageError("more than one image: " + sImage + " and " + sArgument);
        }
        bImage = true;
        sImage = sArgument;
    }
    if (!bImage)
    {
        return UsageError("no image file given");
    }

    KelDisassembler Disassembler;
    std::vector<uint8_t> Bytes;
    std::string sError;
    if (!ReadWholeFile(sImage, Bytes, sError))
    {
        std::fprintf(stderr, "%s\n", sError.c_str());
        return s_iExitNoListing;
    }
    Disassembler.SetImage(sImage, std::move(Bytes));
    if (bMap)
    {
        if (!ReadWholeFile(sMap, Bytes, sError))
        {
            std::fprintf(stderr, "%s\n", sError.c_str());
            return s_iExitNoListing;
        }
        Disassembler.SetMap(sMap, std::move(Bytes));
    }
    if (bFunctions)
    {
        if (!ReadWholeFile(sFunctions, Bytes, sError))
        {
            std::fprintf(stderr, "%s\n", sError.c_str());
            return s_iExitNoListing;
        }
        Disassembler.SetFunctionTable(sFunctions, std::move(Bytes));
    }

    if (!Disassembler.Disassemble())
    {
        std::fprintf(stderr, "%s\n", Disassembler.GetError().c_str());
        return s_iExitNoListing;
    }
    const std::string& sListing = Disassembler.GetListing();
    if (std::fwrite(sListing.data(), 1, sListing.size(), stdout) != sListing.size() || std::fflush(stdout) != 0)
    {
        std::fprintf(stderr, "KelDisassembler: the listing could not be written\n");
        return s_iExitNoListing;
    }
    for (const std::string& sFault : Disassembler.GetFaults())
    {
        std::fprintf(stderr, "%s\n", sFault.c_str());
    }
    return Disassembler.GetFaults().empty() ? s_iExitClean : s_iExitFaults;
}
