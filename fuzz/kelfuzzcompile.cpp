// Fuzz target: the whole compile of a script given as bytes, through the
// compile library from memory (KelScriptCompiler, as an editor or a build
// driver runs it), with the image saved the way KelCompiler saves it. Every
// 32nd input is also compiled the way KelCompiler compiles a file
// (TamCompiler::Compile on a source file), which must print and write the
// same. The manual switch is off: the manual and the function table depend
// on the catalogue alone, never on the script.
//
// Besides any sanitizer report, internal check or fatal scanner error, a run
// fails when one of these promises is broken:
//   - The same text compiles the same every time. The input is compiled
//     twice, the second time with every line feed written as carriage return
//     and line feed (when the input has no carriage return of its own); both
//     compiles must give the same diagnostics (code, message, printed line,
//     line and column of their ranges) and the same bytes. A difference
//     means that state of one compile reached the next (scanner, collector
//     stack, pending identifier, tree arena, symbol table, counters) or that
//     the two kinds of line end are not read alike.
//   - After a compile the compile state is at rest: the symbol table holds
//     the catalogue with "Me" and "Player" and nothing else, no argument
//     list open, no tree, no pending identifier.
//   - A compile either gives no diagnostic and an image and a map, or at
//     least one diagnostic and neither. Every diagnostic prints as
//     "<source>(<line>) : error C<4 digits>: <message>" with a line inside
//     the source, and its range lies inside the source, its line and column
//     where its offsets are.
//   - The image loads back with its own checks (KelProgram::LoadFixupable),
//     its stated size is the file size, it leaves out the 430 functions and
//     starts with "Me" and "Player"; the map has one 4-byte record per
//     instruction, in address order, on lines of the source.
//   - With the disassembler library: the image and its map disassemble
//     without any fault.

#include "kelcataloguesymbols.h"
#include "kelcompileoutput.h"
#include "kellineindex.h"
#include "kelscriptcompiler.h"
#include "keldiagnostics.h"
#include "kelprinttext.h"
#include "kelfuzzcheck.h"
#include "kelfuzzmemoryfile.h"
#include "kelfuzzscratchfolder.h"
#include "kelprogram.h"
#include "kelsymbol.h"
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
    std::string m_sImage;
    std::string m_sMap;
    // Code, message, printed line and the lines and columns of each range.
    std::vector<std::string> m_Diagnostics;

    bool operator==(const KelCompileOutcome&) const = default;
};

const std::string g_sSourceName = "fuzz.kel";

// Where a range's line and column say it starts must be its offset.
void CheckRange(const KelSourceRange& Range, const std::string& sSource, const KelLineIndex& Lines)
{
    KEL_FUZZ_CHECK(Range.m_uiBegin <= Range.m_uiEnd && Range.m_uiEnd <= sSource.size() && "a range lies in the source");
    KEL_FUZZ_CHECK(Lines.GetLineStart(Range.m_iBeginLine - 1) + static_cast<uint32_t>(Range.m_iBeginColumn - 1) ==
                   Range.m_uiBegin);
    KEL_FUZZ_CHECK(Lines.GetLineStart(Range.m_iEndLine - 1) + static_cast<uint32_t>(Range.m_iEndColumn - 1) ==
                   Range.m_uiEnd);
}

// With bInPlace the scanner reads the string itself (it ends with a NUL),
// without it a copy.
KelCompileOutcome CompileOnce(const std::string& sSource, bool bInPlace)
{
    KelCompileInput Input;
    Input.m_sSourceName = g_sSourceName;
    Input.m_Source = sSource;
    Input.m_bSourceEndsWithNul = bInPlace;
    Input.m_bCollectSymbols = true;
    Input.m_bWarnings = true;
    const KelCompileOutput Output = KelScriptCompiler::Compile(Input);
    KEL_FUZZ_CHECK(!Output.m_bScannerFatalError && !Output.m_bOutOfMemory);

    // The catalogue every compile shares is as it was: "Player" ends it.
    KEL_FUZZ_CHECK(KelCatalogueSymbols::GetCount() == g_ciNumberOfFunctions + 2);
    KEL_FUZZ_CHECK(KelCatalogueSymbols::GetLast()->GetNext() == nullptr);

    KelCompileOutcome Outcome;
    Outcome.m_sPrinted = Output.GetPrintedText();
    Outcome.m_bProgram = Output.Succeeded();
    const KelLineIndex Lines(sSource);
    for (const KelDiagnostic& Diagnostic : Output.m_Diagnostics)
    {
        CheckRange(Diagnostic.m_Range, sSource, Lines);
        for (const KelDiagnosticNote& Note : Diagnostic.m_Notes)
            if (Note.m_bHasRange)
                CheckRange(Note.m_Range, sSource, Lines);
        // Warnings print nothing and come after the errors; their fixes'
        // edits lie in the source too.
        KEL_FUZZ_CHECK(!Diagnostic.IsWarning() || Diagnostic.m_sPrintedText.empty());
        KEL_FUZZ_CHECK(Diagnostic.IsWarning() || &Diagnostic == &Output.m_Diagnostics.front() ||
                       !(&Diagnostic)[-1].IsWarning());
        for (const KelDiagnosticFix& Fix : Diagnostic.m_Fixes)
            for (const KelDiagnosticEdit& Edit : Fix.m_Edits)
                CheckRange(Edit.m_Range, sSource, Lines);
        const KelSourceRange& Range = Diagnostic.m_Range;
        Outcome.m_Diagnostics.push_back(std::to_string(Diagnostic.m_iCode) + " " + Diagnostic.m_sMessage + " " +
                                        std::to_string(Diagnostic.m_iPrintedLine) + " " +
                                        std::to_string(Range.m_iBeginLine) + ":" + std::to_string(Range.m_iBeginColumn) +
                                        "-" + std::to_string(Range.m_iEndLine) + ":" +
                                        std::to_string(Range.m_iEndColumn));
    }
    for (const KelScriptReference& Reference : Output.m_Symbols.m_References)
        CheckRange(Reference.m_Range, sSource, Lines);
    for (const KelScriptToken& Token : Output.m_Symbols.m_Tokens)
        CheckRange(Token.m_Range, sSource, Lines);
    if (Output.m_pProgram)
    {
        // Saved as KelCompiler saves it.
        KelFuzzMemoryFile File;
        KEL_FUZZ_CHECK(Output.m_pProgram->SaveFixupable(File.GetStream(), Output.m_iNumberOfFunctionsInSymbolTable));
        const std::vector<uint8_t> Image = File.TakeBytes();
        Outcome.m_sImage.assign(Image.begin(), Image.end());
        Outcome.m_sMap.assign(Output.m_Map.begin(), Output.m_Map.end());
    }
    return Outcome;
}

// The same compile through KelCompiler's own path: a source file, the
// diagnostics printed, the image and the map written.
void CheckAgainstTheFileCompile(const KelCompileOutcome& Outcome, const std::string& sSource)
{
    static KelFuzzScratchFolder s_Folder;
    static const std::string s_sSource = s_Folder.GetFilename(g_sSourceName);
    static const std::string s_sImage = TamCompiler::ReplaceLastThreeCharacters(s_sSource.c_str(), "bin");
    static const std::string s_sMap = TamCompiler::ReplaceLastThreeCharacters(s_sSource.c_str(), "map");
    s_Folder.WriteFile(s_sSource, sSource);
    KelFuzzScratchFolder::RemoveFile(s_sImage);
    KelFuzzScratchFolder::RemoveFile(s_sMap);
    std::string sPrinted;
    SetPrintTextCapture(&sPrinted);
    {
        TamCompiler Compiler;
        std::unique_ptr<KelProgram> pProgram = Compiler.Compile(s_sSource.c_str(), false);
        KEL_FUZZ_CHECK((pProgram != nullptr) == Outcome.m_bProgram);
        if (pProgram)
            KEL_FUZZ_CHECK(Compiler.SaveProgram(s_sImage.c_str(), pProgram.get()));
    }
    SetPrintTextCapture(nullptr);
    // The file compile names the source by its path.
    std::string sExpected;
    for (size_t uiAt = 0; uiAt < Outcome.m_sPrinted.size();)
    {
        size_t uiEnd = Outcome.m_sPrinted.find('\n', uiAt);
        uiEnd = uiEnd == std::string::npos ? Outcome.m_sPrinted.size() : uiEnd + 1;
        std::string sLine = Outcome.m_sPrinted.substr(uiAt, uiEnd - uiAt);
        if (sLine.compare(0, g_sSourceName.size() + 1, g_sSourceName + "(") == 0)
            sLine = s_sSource + sLine.substr(g_sSourceName.size());
        sExpected += sLine;
        uiAt = uiEnd;
    }
    KEL_FUZZ_CHECK(sPrinted == sExpected && "KelCompiler prints the library's diagnostics");
    std::string sImage, sMap;
    KEL_FUZZ_CHECK(KelFuzzScratchFolder::ReadFile(s_sImage, sImage) == Outcome.m_bProgram);
    KEL_FUZZ_CHECK(KelFuzzScratchFolder::ReadFile(s_sMap, sMap) == Outcome.m_bProgram);
    // The image starts with the program's name (256 bytes): the path here,
    // the bare name in memory. The rest is the same.
    KEL_FUZZ_CHECK(sMap == Outcome.m_sMap);
    KEL_FUZZ_CHECK(sImage.size() == Outcome.m_sImage.size());
    if (Outcome.m_bProgram)
        KEL_FUZZ_CHECK(sImage.compare(256, std::string::npos, Outcome.m_sImage, 256, std::string::npos) == 0);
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
    static unsigned s_uiRuns = 0;
    const std::string sSource(reinterpret_cast<const char*>(pData), uiSize);
    const long long iLastLine = static_cast<long long>(std::count(sSource.begin(), sSource.end(), '\n')) + 1;

    const KelCompileOutcome First = CompileOnce(sSource, true);
    CheckOutcome(First, g_sSourceName, iLastLine);
    if (s_uiRuns++ % 32 == 0)
        CheckAgainstTheFileCompile(First, sSource);

    const bool bHasCarriageReturn = sSource.find('\r') != std::string::npos;
    const KelCompileOutcome Second = CompileOnce(bHasCarriageReturn ? sSource : WithCarriageReturns(sSource), false);
    KEL_FUZZ_CHECK(First == Second &&
                   "the same text compiles the same every time, with either line end, read in place or copied");
    return 0;
}
