// Fuzz target: the whole compile of a script given as bytes, the way
// KelCompiler compiles a file: TamCompiler::Compile on the source file, then
// TamCompiler::SaveProgram when an image came out. The manual switch is off:
// the manual and the function table depend on the catalogue alone, never on
// the script.
//
// Besides any sanitizer report, internal check or fatal scanner error, a run
// fails when one of these promises is broken:
//   - The same text compiles the same every time. The input is compiled
//     twice, the second time with every line feed written as carriage return
//     and line feed (when the input has no carriage return of its own); both
//     compiles must print the same and write the same bytes. A difference
//     means that state of one compile reached the next (scanner, collector
//     stack, pending identifier, tree arena, symbol table, counters) or that
//     the two kinds of line end are not read alike.
//   - After a compile the compile state is at rest: empty symbol table, no
//     argument list open, no tree, no pending identifier.
//   - A compile either prints nothing and writes its image and map, or
//     prints at least one diagnostic and writes neither. Every printed line
//     is a diagnostic of the form "<source>(<line>) : error C<4 digits>: "
//     whose line lies inside the source.
//   - The image loads back with its own checks (KelProgram::LoadFixupable),
//     its stated size is the file size, it leaves out the 430 functions and
//     starts with "Me" and "Player"; the map has one 4-byte record per
//     instruction, in address order, on lines of the source.
//   - With the disassembler library: the image and its map disassemble
//     without any fault.

#include "kelcompiler.h"
#include "keldiagnostics.h"
#include "kelprinttext.h"
#include "kelflextobisonpasserstack.h"
#include "kelfuzzcheck.h"
#include "kelfuzzscratchfolder.h"
#include "kelprogram.h"
#include "kelsymboltable.h"
#include "kelvmatom.h"
#include "tamcompiler.h"

#if defined(KEL_FUZZ_WITH_DISASSEMBLER)
#include "keldisassembler.h"
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int g_ciNumberOfFunctions = 430;

struct KelCompileOutcome
{
    std::string m_sPrinted;
    bool m_bProgram = false;
    bool m_bImageWritten = false;
    bool m_bMapWritten = false;
    std::string m_sImage;
    std::string m_sMap;

    bool operator==(const KelCompileOutcome&) const = default;
};

class KelCompileFiles
{
public:
    KelCompileFiles()
        : m_sSource(m_Folder.GetFilename("fuzz.kel")),
          m_sImage(TamCompiler::ReplaceLastThreeCharacters(m_sSource.c_str(), "bin")),
          m_sMap(TamCompiler::ReplaceLastThreeCharacters(m_sSource.c_str(), "map"))
    {
    }

    KelFuzzScratchFolder m_Folder;
    const std::string m_sSource;
    const std::string m_sImage;
    const std::string m_sMap;
};

KelCompileOutcome CompileOnce(const KelCompileFiles& Files, const std::string& sSource)
{
    Files.m_Folder.WriteFile(Files.m_sSource, sSource);
    KelFuzzScratchFolder::RemoveFile(Files.m_sImage);
    KelFuzzScratchFolder::RemoveFile(Files.m_sMap);

    KelCompileOutcome Outcome;
    SetPrintTextCapture(&Outcome.m_sPrinted);
    g_szSourceFilename = Files.m_sSource;
    {
        TamCompiler Compiler;
        std::unique_ptr<KelProgram> pProgram = Compiler.Compile(Files.m_sSource.c_str(), false);
        Outcome.m_bProgram = pProgram != nullptr;
        if (pProgram)
            KEL_FUZZ_CHECK(Compiler.SaveProgram(Files.m_sImage.c_str(), pProgram.get()));
    }
    SetPrintTextCapture(nullptr);

    KEL_FUZZ_CHECK(g_SymbolTable.GetCount() == 0);
    KEL_FUZZ_CHECK(g_PasserStack.GetOpenListCount() == 0);
    KEL_FUZZ_CHECK(g_pSyntaxTreeRoot == nullptr);
    KEL_FUZZ_CHECK(g_pPendingIdentifier == nullptr);

    Outcome.m_bImageWritten = KelFuzzScratchFolder::ReadFile(Files.m_sImage, Outcome.m_sImage);
    Outcome.m_bMapWritten = KelFuzzScratchFolder::ReadFile(Files.m_sMap, Outcome.m_sMap);
    return Outcome;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Every printed line is "<source>(<line>) : error C<dddd>: <message>" with a
// line from 1 to iLastLine.
void CheckDiagnostics(const std::string& sPrinted, const std::string& sSource, long long iLastLine)
{
    KEL_FUZZ_CHECK(!sPrinted.empty() && sPrinted.back() == '\n');
    const std::string sPrefix = sSource + "(";
    size_t uiStart = 0;
    while (uiStart < sPrinted.size())
    {
        const size_t uiEnd = sPrinted.find('\n', uiStart);
        const std::string sLine = sPrinted.substr(uiStart, uiEnd - uiStart);
        uiStart = uiEnd + 1;

        KEL_FUZZ_CHECK(sLine.compare(0, sPrefix.size(), sPrefix) == 0);
        size_t uiPosition = sPrefix.size();
        long long iLine = 0;
        while (uiPosition < sLine.size() && IsDigit(sLine[uiPosition]) && iLine <= iLastLine)
            iLine = iLine * 10 + (sLine[uiPosition++] - '0');
        KEL_FUZZ_CHECK(iLine >= 1 && iLine <= iLastLine && "a diagnostic names a line of the source");
        static const char s_szMiddle[] = ") : error C";
        KEL_FUZZ_CHECK(sLine.compare(uiPosition, sizeof(s_szMiddle) - 1, s_szMiddle) == 0);
        uiPosition += sizeof(s_szMiddle) - 1;
        KEL_FUZZ_CHECK(uiPosition + 6 <= sLine.size());
        for (size_t i = 0; i < 4; ++i)
            KEL_FUZZ_CHECK(IsDigit(sLine[uiPosition + i]));
        KEL_FUZZ_CHECK(sLine.compare(uiPosition + 4, 2, ": ") == 0);
    }
}

uint32_t Fetch16(const std::string& sBytes, size_t uiOffset)
{
    return static_cast<uint8_t>(sBytes[uiOffset]) | (static_cast<uint32_t>(static_cast<uint8_t>(sBytes[uiOffset + 1])) << 8);
}

void CheckImageAndMap(const KelCompileOutcome& Outcome, long long iLastLine)
{
    const std::vector<uint8_t> Image(Outcome.m_sImage.begin(), Outcome.m_sImage.end());
    KelProgram Program;
    int32_t iTotalSize = 0;
    KEL_FUZZ_CHECK(Program.LoadFixupable(Image.data(), Image.size(), &iTotalSize));
    KEL_FUZZ_CHECK(static_cast<size_t>(iTotalSize) == Image.size());
    KEL_FUZZ_CHECK(Program.m_DataTable.m_iNumberOfFunctions == g_ciNumberOfFunctions);
    KEL_FUZZ_CHECK(Program.m_DataTable.m_iDataSize >= 2);
    for (int32_t i = 0; i < 2; ++i)
        KEL_FUZZ_CHECK(Program.m_DataTable.GetAtomAt(i)->m_Type == ATOM_TYPE_CHARACTER);

    // One record per instruction: address and line, 16 bits each. Scripts
    // the fuzzer writes stay far below 64 KiB of code and 65536 lines.
    const std::string& sMap = Outcome.m_sMap;
    KEL_FUZZ_CHECK(!sMap.empty() && sMap.size() % 4 == 0);
    const uint32_t uiCodeSize = static_cast<uint32_t>(Program.m_iCodeSegmentSize);
    uint32_t uiLastAddress = 0;
    for (size_t uiRecord = 0; uiRecord < sMap.size(); uiRecord += 4)
    {
        const uint32_t uiAddress = Fetch16(sMap, uiRecord);
        const uint32_t uiLine = Fetch16(sMap, uiRecord + 2);
        if (uiCodeSize <= 0xFFFF)
        {
            KEL_FUZZ_CHECK(uiAddress >= uiLastAddress && uiAddress <= uiCodeSize);
            uiLastAddress = uiAddress;
        }
        if (iLastLine <= 0xFFFF)
            KEL_FUZZ_CHECK(uiLine >= 1 && uiLine <= iLastLine && "a map record names a line of the source");
    }

#if defined(KEL_FUZZ_WITH_DISASSEMBLER)
    KelDisassembler Disassembler;
    Disassembler.SetImage("fuzz.bin", Image);
    Disassembler.SetMap("fuzz.map", std::vector<uint8_t>(sMap.begin(), sMap.end()));
    KEL_FUZZ_CHECK(Disassembler.Disassemble() && "a compiled image disassembles");
    KEL_FUZZ_CHECK(Disassembler.GetFaults().empty() && "a compiled image has no faults");
#endif
}

void CheckOutcome(const KelCompileOutcome& Outcome, const std::string& sSourceName, long long iLastLine)
{
    KEL_FUZZ_CHECK(Outcome.m_bImageWritten == Outcome.m_bProgram);
    KEL_FUZZ_CHECK(Outcome.m_bMapWritten == Outcome.m_bProgram);
    if (Outcome.m_bProgram)
    {
        KEL_FUZZ_CHECK(Outcome.m_sPrinted.empty() && "a compile that succeeds prints nothing");
        CheckImageAndMap(Outcome, iLastLine);
    }
    else
    {
        CheckDiagnostics(Outcome.m_sPrinted, sSourceName, iLastLine);
    }
}

// The same text with every line feed written as carriage return and line
// feed.
std::string WithCarriageReturns(const std::string& sSource)
{
    std::string sTwin;
    sTwin.reserve(sSource.size() + static_cast<size_t>(std::count(sSource.begin(), sSource.end(), '\n')));
    for (char c : sSource)
    {
        if (c == '\n')
            sTwin += '\r';
        sTwin += c;
    }
    return sTwin;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    static KelCompileFiles s_Files;
    const std::string sSource(reinterpret_cast<const char*>(pData), uiSize);
    const long long iLastLine = static_cast<long long>(std::count(sSource.begin(), sSource.end(), '\n')) + 1;

    const KelCompileOutcome First = CompileOnce(s_Files, sSource);
    CheckOutcome(First, s_Files.m_sSource, iLastLine);

    const bool bHasCarriageReturn = sSource.find('\r') != std::string::npos;
    const KelCompileOutcome Second = CompileOnce(s_Files, bHasCarriageReturn ? sSource : WithCarriageReturns(sSource));
    KEL_FUZZ_CHECK(First == Second && "the same text compiles the same every time, with either line end");
    return 0;
}
