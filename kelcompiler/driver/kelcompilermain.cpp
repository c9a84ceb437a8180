// KelCompiler: compiles one script into a program image and a map file; with
// any further argument also writes the HTML manual and FunctionTable.bin.

#include "kelcompilestate.h"
#include "keloutputset.h"
#include "keloutputsignalguard.h"
#include "kelprinttext.h"
#include "kelprogram.h"
#include "tamcompiler.h"
#include "kelwidecommandline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{
const char g_szFunctionTableFilename[] = "FunctionTable.bin";

// The message of an output that could not be written.
void ReportUnwritten(const std::string& sName, const std::string& sMap, const std::string& sImage)
{
    if (sName == sMap)
        PrintText(sMap + "\nTamCompiler::Compile : map file could not be created\n");
    else if (sName == sImage)
        PrintText("TamCompiler::SaveProgram : could not write " + sImage + "\n");
    else if (sName == g_szFunctionTableFilename)
        PrintText(std::string("TamCompiler::SaveFunctionTable : could not write ") + g_szFunctionTableFilename + "\n");
    else
        PrintText("KelManualCreator::WriteOutManual : could not write " + sName + "\n");
}

// Ends the process at once, its messages flushed. A build with the
// sanitizers takes the normal way out, so that they see every object freed.
#if defined(__GNUC__) && !defined(_WIN32)
// Present only in a build that counts its branches (KEL_PGO=GENERATE): its
// counts are written by an exit handler, which _Exit skips.
extern "C" void __gcov_dump() __attribute__((weak));
#endif

void EndWithoutTearDown()
{
#if !defined(__SANITIZE_ADDRESS__)
    std::fflush(stdout);
    std::fflush(stderr);
#if defined(__GNUC__) && !defined(_WIN32)
    if (__gcov_dump)
        __gcov_dump();
#endif
    std::_Exit(0);
#endif
}

int CompileAndWrite(int argc, char* argv[])
{
    if (argc < 2)
    {
        PrintText("No filename supplied.\n");
        return 0;
    }
    const size_t uiLength = std::strlen(argv[1]);
    if (uiLength > g_ciMaxSourceFilenameLength)
    {
        PrintText("Filename too long.\n");
        return 0;
    }
    // The output names replace the last three characters of the source name.
    if (uiLength < 3)
    {
        PrintText("Filename too short.\n");
        return 0;
    }
    const bool bCreateManual = argc > 2;
    const std::string sImage = TamCompiler::ReplaceLastThreeCharacters(argv[1], "bin");
    const std::string sMap = TamCompiler::ReplaceLastThreeCharacters(argv[1], "map");

    // No output may replace the source. The source and every output are
    // looked at once, here, before anything is compiled: what was found
    // serves the reading and the outputs' staging too.
    // The compiler before the set: the staged map reads from the compiler's
    // buffer until the set is done with it.
    TamCompiler Compiler;
    KelOutputSet Set;
    TamCompiler::SourceFacts Source;
    const TamCompiler::SourceFacts* pSource = nullptr;
#if !defined(_WIN32)
    struct stat SourceInfo;
    if (stat(argv[1], &SourceInfo) == 0)
    {
        Source.m_bFolder = S_ISDIR(SourceInfo.st_mode);
        Source.m_ullSize = static_cast<unsigned long long>(SourceInfo.st_size);
        pSource = &Source;
    }
#endif
    const std::string asManual[] = {g_szFunctionTableFilename, "Contents.htm", "Manual.htm"};
    const std::string asOutputs[] = {sImage, sMap};
    for (int iList = 0; iList < (bCreateManual ? 2 : 1); ++iList)
    {
        for (const std::string& sOutput : iList == 0 ? std::span<const std::string>(asOutputs) : std::span<const std::string>(asManual))
        {
            const KelOutputTarget& Target = Set.Inspect(sOutput);
#if !defined(_WIN32)
            const bool bIsSource = pSource && Target.IsFile(static_cast<unsigned long long>(SourceInfo.st_dev),
                                                            static_cast<unsigned long long>(SourceInfo.st_ino));
#else
            const bool bIsSource = KelOutputSet::IsSameFile(argv[1], Target.GetName());
#endif
            if (bIsSource)
            {
                PrintText("Output file " + sOutput + " is the source file.\n");
                return 0;
            }
        }
    }

    // The temporary files of runs killed in these folders go with the
    // commit, where this run gives a temporary file a name in them.
    std::vector<KelOutputFolderLock::KelFolderId> SweptFolders;
    Set.SetSweptFolders(&SweptFolders);
    std::unique_ptr<KelProgram> pProgram = Compiler.Compile(argv[1], bCreateManual, Set, pSource);
    if (Compiler.HadScannerFatalError())
    {
        // The scanner's fatal errors go to standard error only.
        std::fprintf(stderr, "%s\n", Compiler.GetFatalErrorMessage().c_str());
        return 2;
    }
    if (Compiler.HadOutOfMemory())
        return 0; // the staged outputs go with the set
    if (pProgram)
    {
        Compiler.SaveProgram(argv[1], pProgram.get(), Set);
        if (bCreateManual)
            Compiler.SaveFunctionTable(g_szFunctionTableFilename, pProgram.get(), Set);
    }
    // Everything or nothing. A file that could not be opened has been
    // reported already.
    if (!Set.CommitAll())
    {
        if (Set.FailedAfterOpening())
            ReportUnwritten(Set.GetFailedFile()->GetFilename(), sMap, sImage);
        return 0;
    }
    // Every output is in place and nothing is left to clean up: the program
    // and the symbol table need not be taken apart one object at a time
    // just before the process goes.
    EndWithoutTearDown();
    return 0;
}

// A run holds a few blocks of some hundred kilobytes (the source, the code,
// the map, the tree's chunks) and lets them go before it ends. From the heap
// their memory is used again by the blocks that come after, where blocks of
// their own would each be mapped, faulted in page by page and unmapped.
void KeepLargeBlocksOnTheHeap()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}
} // namespace

namespace
{
int RunKelCompiler(int argc, char* argv[])
{
    KeepLargeBlocksOnTheHeap();
    // The signals' handlers come with the first temporary file that has a
    // name (KelOutputSignalGuard); SIGPIPE and SIGXFSZ are ignored before
    // the first write.
    try
    {
        return CompileAndWrite(argc, argv);
    }
    catch (const std::bad_alloc&)
    {
        // Whatever was staged is gone; nothing has been replaced.
        PrintText(argv[1]);
        PrintText("\nTamCompiler::Compile : out of memory\n");
        return 0;
    }
}
}

#if defined(_WIN32)
// The arguments as Windows gives them (UTF-16), as UTF-8 text: the source
// name in any language, opened, written and printed as the same name.
int wmain(int argc, wchar_t* argv[])
{
    KelWideCommandLine CommandLine(argc, argv);
    return RunKelCompiler(CommandLine.GetCount(), CommandLine.GetArguments());
}
#else
int main(int argc, char* argv[])
{
    return RunKelCompiler(argc, argv);
}
#endif
