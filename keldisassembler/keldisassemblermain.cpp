// KelDisassembler: prints a readable listing of a program image, optionally
// with the source lines of its map file and the function names of the
// function table it was built against. It reads files only.
//
// Exit status: 0 a listing without faults; 1 a listing that annotates faults
// (each also named on standard error); 2 no listing (a wrong command line, a
// file that cannot be read, a file that makes no sense, or too little
// memory for a file or its listing).

#include "keldisassembler.h"
#include "kelutf8path.h"
#include "kelwidecommandline.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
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
    FILE* pFile = KelUtf8Path::Open(sFilename.c_str(), "rb");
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

// What the run is doing, for the message when memory runs out: reading the
// file s_pReading (a command-line argument, which outlives everything), or
// making the listing (null).
const char* s_pReading = nullptr;

int Disassemble(int argc, char* argv[])
{
    // The file names point into argv.
    const char* pImage = nullptr;
    const char* pMap = nullptr;
    const char* pFunctions = nullptr;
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
            std::fputs("KelDisassembler " KEL_VERSION "\n", stdout);
            return std::fflush(stdout) == 0 ? s_iExitClean : s_iExitNoListing;
        }
        if (sArgument == "--map" || sArgument == "--functions")
        {
            const char*& pValue = sArgument == "--map" ? pMap : pFunctions;
            if (pValue)
            {
                return UsageError(sArgument + " is given twice");
            }
            if (i + 1 >= argc)
            {
                return UsageError(sArgument + " needs a file name");
            }
            pValue = argv[++i];
            continue;
        }
        if (sArgument.size() > 1 && sArgument[0] == '-')
        {
            return UsageError("unknown option " + sArgument);
        }
        if (pImage)
        {
            return UsageError("more than one image: " + std::string(pImage) + " and " + sArgument);
        }
        pImage = argv[i];
    }
    if (!pImage)
    {
        return UsageError("no image file given");
    }

    KelDisassembler Disassembler;
    std::vector<uint8_t> Bytes;
    std::string sError;
    s_pReading = pImage;
    if (!ReadWholeFile(pImage, Bytes, sError))
    {
        std::fprintf(stderr, "%s\n", sError.c_str());
        return s_iExitNoListing;
    }
    Disassembler.SetImage(pImage, std::move(Bytes));
    if (pMap)
    {
        s_pReading = pMap;
        if (!ReadWholeFile(pMap, Bytes, sError))
        {
            std::fprintf(stderr, "%s\n", sError.c_str());
            return s_iExitNoListing;
        }
        Disassembler.SetMap(pMap, std::move(Bytes));
    }
    if (pFunctions)
    {
        s_pReading = pFunctions;
        if (!ReadWholeFile(pFunctions, Bytes, sError))
        {
            std::fprintf(stderr, "%s\n", sError.c_str());
            return s_iExitNoListing;
        }
        Disassembler.SetFunctionTable(pFunctions, std::move(Bytes));
    }

    s_pReading = nullptr;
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
} // namespace

namespace
{
int RunDisassembler(int argc, char* argv[])
{
    try
    {
        return Disassemble(argc, argv);
    }
    catch (const std::bad_alloc&)
    {
        // The same words as any other failure to read; no memory needed.
        if (s_pReading)
            std::fprintf(stderr, "%s: cannot be read: %s\n", s_pReading, std::strerror(ENOMEM));
        else
            std::fprintf(stderr, "KelDisassembler: the listing could not be made: %s\n", std::strerror(ENOMEM));
        return s_iExitNoListing;
    }
}
}

#if defined(_WIN32)
// The arguments as Windows gives them (UTF-16), as UTF-8 text.
int wmain(int argc, wchar_t* argv[])
{
    KelWideCommandLine CommandLine(argc, argv);
    return RunDisassembler(CommandLine.GetCount(), CommandLine.GetArguments());
}
#else
int main(int argc, char* argv[])
{
    return RunDisassembler(argc, argv);
}
#endif
