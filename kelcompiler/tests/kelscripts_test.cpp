// Runs every script under tests/scripts/ through a whole compile and checks
// the expectations the script carries in its comments, both ways: every
// expected line must appear, and nothing else may be printed.
//
//   // expect: C0007: assign expression: cannot perform type conversion
//       a diagnostic reported at the line of this comment;
//   // expect(+1): C0001: ...  // expect(-2): ...  // expect(12): ...
//       a diagnostic at a line relative to this one, or at an absolute line;
//   // expect: W0006: statement has no effect: ...
//       a warning that is on by default, its place beginning on the line of
//       this comment (or on the line given as above), as kelc and the
//       language server give it (checked in a script without errors);
//       "// expect*9: W0004: ..." expects it 9 times; a line may carry
//       several expectations;
//   // expect output: <text>
//       a line of output that is not a diagnostic;
//   // expect listing:
//   //| 0 2 NOP
//   //| 0 2 PUSH 433 ; FLOAT 1.5
//       the code the script compiles to, as the disassembler lists it with
//       the map: address, line, instruction (labels as "addr:"), one line
//       each; runs of blanks count as one;
//   // expect atoms:
//   //| 430 CHARACTER unset
//   //| 432 INT 0
//       the data table of the image, every atom from "Me" on, as the
//       disassembler lists it: index, type, value;
//   // end of script
//       the script compiled is the text before this line (for a script
//       whose code depends on where its input ends); the expectations may
//       stand below it.
//
// A listing or data table that differs reports its first row that differs,
// with its number, expected against compiled.
//
// A script that expects no diagnostic must compile: it yields an image and a
// map file, and the same script with CR LF line ends yields the very same
// bytes. A script that expects a diagnostic must yield neither file.
// Compiled again with its warnings, a script gives exactly the warnings it
// expects (none, when it expects none), the same errors and the same code.

#include "kelcompiletestutil.h"
#include "keldisassembler.h"
#include "kelprogram.h"
#include "kelscriptcompiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
struct KelScriptExpectations
{
    std::vector<std::string> m_Lines;
    std::vector<std::string> m_Warnings;
    bool m_bExpectsErrors = false;
    bool m_bExpectsListing = false;
    std::vector<std::string> m_Listing;
    bool m_bExpectsAtoms = false;
    std::vector<std::string> m_Atoms;
    // The rows of "//|" lines go to the section opened last.
    std::vector<std::string>* m_pRows = nullptr;
    // Where "// end of script" stands: the length of the script compiled.
    size_t m_uiScriptLength = std::string::npos;
};

// A listing line with every run of blanks made one blank, and none at the
// ends: expected listings need not be aligned by hand.
std::string NormaliseBlanks(const std::string& sLine)
{
    std::string sResult;
    for (char c : sLine)
    {
        if (c == ' ' || c == '\t')
        {
            if (!sResult.empty() && sResult.back() != ' ')
                sResult += ' ';
        }
        else
            sResult += c;
    }
    if (!sResult.empty() && sResult.back() == ' ')
        sResult.pop_back();
    return sResult;
}

// The code section of the disassembler's listing of an image and its map,
// normalised, without the column header; with bData its data section.
std::vector<std::string> ListCode(const std::string& sImage, const std::string& sMap, bool bData = false)
{
    KelDisassembler Disassembler;
    Disassembler.SetImage("script.bin", std::vector<uint8_t>(sImage.begin(), sImage.end()));
    Disassembler.SetMap("script.map", std::vector<uint8_t>(sMap.begin(), sMap.end()));
    std::vector<std::string> Code;
    if (!Disassembler.Disassemble())
    {
        Code.push_back("disassembler: " + Disassembler.GetError());
        return Code;
    }
    bool bInCode = false;
    bool bInData = false;
    for (const std::string& sLine : SplitLines(Disassembler.GetListing()))
    {
        const std::string sNormal = NormaliseBlanks(sLine);
        if (sNormal == "code")
            bInData = false;
        if (bData ? bInData : bInCode && sNormal.rfind("addr", 0) != 0)
            Code.push_back(sNormal);
        if (sNormal == "code")
            bInCode = true;
        if (sNormal == "data")
            bInData = true;
    }
    return Code;
}

// Both ways: the first row where the compiled rows differ from the expected
// ones, with its number (from 1), or nothing when they are the same.
std::string FirstDifferingRow(const std::vector<std::string>& Expected, const std::vector<std::string>& Compiled)
{
    for (size_t i = 0; i < std::max(Expected.size(), Compiled.size()); ++i)
    {
        const std::string sExpected = i < Expected.size() ? Expected[i] : "(no row)";
        const std::string sCompiled = i < Compiled.size() ? Compiled[i] : "(no row)";
        if (sExpected != sCompiled)
            return "row " + std::to_string(i + 1) + " differs:\n  expected: " + sExpected + "\n  compiled: " + sCompiled;
    }
    return {};
}

// The file name a script is compiled under: what the diagnostics print.
constexpr const char* g_pScriptFilename = "script.kel";

// Reads "// expect: C0007: ...", "// expect(+1): ...", "// expect(12): ..."
// and "// expect output: ..." out of one source line.
void ReadExpectation(const std::string& sLine, int iLine, KelScriptExpectations& Expectations)
{
    if (sLine.rfind("//|", 0) == 0 && Expectations.m_pRows)
    {
        Expectations.m_pRows->push_back(NormaliseBlanks(sLine.substr(3)));
        return;
    }
    const size_t uiStart = sLine.find("// expect");
    if (uiStart == std::string::npos)
        return;
    // Several expectations on one line: each but the last ends where the
    // next begins.
    const size_t uiNext = sLine.find("// expect", uiStart + 9);
    if (uiNext != std::string::npos)
    {
        std::string sFirst = sLine.substr(0, uiNext);
        while (!sFirst.empty() && sFirst.back() == ' ')
            sFirst.pop_back();
        ReadExpectation(sFirst, iLine, Expectations);
        ReadExpectation(sLine.substr(uiNext), iLine, Expectations);
        return;
    }
    if (sLine.compare(uiStart, 18, "// expect listing:") == 0)
    {
        Expectations.m_bExpectsListing = true;
        Expectations.m_pRows = &Expectations.m_Listing;
        return;
    }
    if (sLine.compare(uiStart, 16, "// expect atoms:") == 0)
    {
        Expectations.m_bExpectsAtoms = true;
        Expectations.m_pRows = &Expectations.m_Atoms;
        return;
    }
    std::string sRest = sLine.substr(uiStart + 9);
    if (sRest.rfind(" output: ", 0) == 0)
    {
        Expectations.m_Lines.push_back(sRest.substr(9));
        return;
    }
    int iTarget = iLine;
    if (!sRest.empty() && sRest[0] == '(')
    {
        const size_t uiClose = sRest.find(')');
        if (uiClose == std::string::npos)
            return;
        const std::string sNumber = sRest.substr(1, uiClose - 1);
        // "+N" and "-N" count from this line, a plain number is the line itself.
        const bool bRelative = !sNumber.empty() && (sNumber[0] == '+' || sNumber[0] == '-');
        const int iNumber = std::stoi(sNumber);
        iTarget = bRelative ? iLine + iNumber : iNumber;
        sRest = sRest.substr(uiClose + 1);
    }
    // "*N": the same diagnostic N times on that line.
    int iTimes = 1;
    if (!sRest.empty() && sRest[0] == '*')
    {
        size_t uiDigits = 0;
        iTimes = std::stoi(sRest.substr(1), &uiDigits);
        sRest = sRest.substr(1 + uiDigits);
    }
    if (sRest.rfind(": W", 0) == 0)
    {
        for (int i = 0; i < iTimes; ++i)
            Expectations.m_Warnings.push_back(std::string(g_pScriptFilename) + "(" + std::to_string(iTarget) +
                                              ") : warning " + sRest.substr(2));
        return;
    }
    if (sRest.rfind(": C", 0) != 0)
        return;
    Expectations.m_Lines.push_back(std::string(g_pScriptFilename) + "(" + std::to_string(iTarget) + ") : error " +
                                   sRest.substr(2));
    Expectations.m_bExpectsErrors = true;
}

KelScriptExpectations ReadExpectations(const std::string& sSource)
{
    KelScriptExpectations Expectations;
    std::vector<std::string> Lines = SplitLines(sSource);
    size_t uiLineStart = 0;
    for (size_t i = 0; i < Lines.size(); ++i)
    {
        std::string sLine = Lines[i];
        if (!sLine.empty() && sLine.back() == '\r')
            sLine.pop_back();
        if (sLine == "// end of script" && Expectations.m_uiScriptLength == std::string::npos)
            Expectations.m_uiScriptLength = uiLineStart;
        ReadExpectation(sLine, static_cast<int>(i) + 1, Expectations);
        uiLineStart = sSource.find('\n', uiLineStart) + 1;
    }
    return Expectations;
}

std::string ReadScript(const fs::path& Path)
{
    std::ifstream File(Path, std::ios::binary);
    std::ostringstream Contents;
    Contents << File.rdbuf();
    return Contents.str();
}

std::string WithCarriageReturns(const std::string& sText)
{
    std::string sResult;
    for (char c : sText)
    {
        if (c == '\n')
            sResult += '\r';
        sResult += c;
    }
    return sResult;
}

std::vector<fs::path> FindScripts()
{
    std::vector<fs::path> Scripts;
    for (const auto& Entry : fs::recursive_directory_iterator(KEL_TEST_SCRIPTS_DIR))
        if (Entry.is_regular_file() && Entry.path().extension() == ".kel")
            Scripts.push_back(Entry.path());
    std::sort(Scripts.begin(), Scripts.end());
    return Scripts;
}

class KelScriptTest : public testing::TestWithParam<fs::path>
{
};

TEST_P(KelScriptTest, MeetsItsExpectations)
{
    const std::string sFile = ReadScript(GetParam());
    const KelScriptExpectations Expected = ReadExpectations(sFile);
    const std::string sSource = sFile.substr(0, Expected.m_uiScriptLength);

    KelScratchFolder Folder;
    const KelCompileResult Result = CompileSource(g_pScriptFilename, sSource);
    const std::vector<std::string> Printed = SplitLines(Result.m_sOutput);

    // Both ways, in order: report every line that is missing or unexpected.
    size_t uiPrinted = 0;
    for (const std::string& sExpected : Expected.m_Lines)
    {
        auto It = std::find(Printed.begin() + static_cast<long>(uiPrinted), Printed.end(), sExpected);
        if (It == Printed.end())
        {
            ADD_FAILURE() << "missing: " << sExpected;
            continue;
        }
        for (auto Skipped = Printed.begin() + static_cast<long>(uiPrinted); Skipped != It; ++Skipped)
            ADD_FAILURE() << "unexpected: " << *Skipped;
        uiPrinted = static_cast<size_t>(It - Printed.begin()) + 1;
    }
    for (size_t i = uiPrinted; i < Printed.size(); ++i)
        ADD_FAILURE() << "unexpected: " << Printed[i];

    // With its warnings: the warnings it expects, in order, and the errors
    // and the code of the compile without them.
    KelCompileInput Input;
    Input.m_sSourceName = g_pScriptFilename;
    Input.m_Source = sSource;
    Input.m_bWarnings = true;
    const KelCompileOutput Warned = KelScriptCompiler::Compile(Input);
    std::vector<std::string> Warnings;
    std::string sErrors;
    for (const KelDiagnostic& Diagnostic : Warned.m_Diagnostics)
    {
        if (!Diagnostic.IsWarning())
        {
            EXPECT_TRUE(Warnings.empty()) << "an error after a warning: " << Diagnostic.m_sPrintedText;
            sErrors += Diagnostic.m_sPrintedText;
            continue;
        }
        EXPECT_EQ(Diagnostic.m_sPrintedText, "");
        const KelDiagnosticCode* pCode = KelDiagnosticCode::Find(Diagnostic.m_iCode);
        ASSERT_TRUE(pCode && pCode->IsWarning()) << Diagnostic.m_iCode;
        if (!pCode->m_bOnByDefault)
            continue; // -Wall's, tested by the table of warnings
        Warnings.push_back(std::string(g_pScriptFilename) + "(" + std::to_string(Diagnostic.m_Range.m_iBeginLine) +
                           ") : warning " + pCode->m_pId + ": " + Diagnostic.m_sMessage);
    }
    // A script with errors is compiled for its errors; its warnings are
    // not its point.
    // In any order: warnings of one place come in the order they are found.
    std::vector<std::string> ExpectedWarnings = Expected.m_Warnings;
    std::sort(ExpectedWarnings.begin(), ExpectedWarnings.end());
    std::sort(Warnings.begin(), Warnings.end());
    if (!Expected.m_bExpectsErrors)
    {
        EXPECT_EQ(Warnings, ExpectedWarnings);
    }
    if (!Result.m_sOutput.starts_with("KelIntInstr"))
    {
        EXPECT_EQ(sErrors, Result.m_sOutput) << "the warnings changed the errors";
    }
    EXPECT_EQ(Warned.Succeeded(), Result.m_bProgram);
    if (Warned.Succeeded())
    {
        EXPECT_EQ(std::string(Warned.m_Map.begin(), Warned.m_Map.end()), Result.m_sMap);
        const std::string sCode(reinterpret_cast<const char*>(Warned.m_pProgram->m_pCodeSegment.get()),
                                static_cast<size_t>(Warned.m_pProgram->m_iCodeSegmentSize));
        EXPECT_NE(Result.m_sImage.find(sCode), std::string::npos) << "the warnings changed the code";
    }

    if (Expected.m_bExpectsErrors)
    {
        EXPECT_FALSE(Result.m_bProgram);
        EXPECT_FALSE(Folder.Exists("script.bin"));
        EXPECT_FALSE(Folder.Exists("script.map"));
        return;
    }
    ASSERT_TRUE(Result.m_bProgram);
    EXPECT_FALSE(Result.m_sImage.empty());
    EXPECT_FALSE(Result.m_sMap.empty());
    if (Expected.m_bExpectsListing)
    {
        const std::vector<std::string> Listed = ListCode(Result.m_sImage, Result.m_sMap);
        std::string sListed;
        for (const std::string& sLine : Listed)
            sListed += "//| " + sLine + "\n";
        const std::string sDifference = FirstDifferingRow(Expected.m_Listing, Listed);
        if (!sDifference.empty())
            ADD_FAILURE() << "listing: " << sDifference << "\nthe code compiles to:\n" << sListed;
    }
    if (Expected.m_bExpectsAtoms)
    {
        const std::string sDifference =
            FirstDifferingRow(Expected.m_Atoms, ListCode(Result.m_sImage, Result.m_sMap, true));
        if (!sDifference.empty())
            ADD_FAILURE() << "atoms: " << sDifference;
    }

    const KelCompileResult CarriageReturns = CompileSource(g_pScriptFilename, WithCarriageReturns(sSource));
    EXPECT_EQ(CarriageReturns.m_sOutput, Result.m_sOutput);
    EXPECT_EQ(CarriageReturns.m_sImage, Result.m_sImage) << "CR LF line ends changed the image";
    EXPECT_EQ(CarriageReturns.m_sMap, Result.m_sMap) << "CR LF line ends changed the map";
}

std::string ScriptTestName(const testing::TestParamInfo<fs::path>& Info)
{
    std::string sName = fs::relative(Info.param, KEL_TEST_SCRIPTS_DIR).replace_extension().string();
    for (char& c : sName)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return sName;
}

INSTANTIATE_TEST_SUITE_P(Scripts, KelScriptTest, testing::ValuesIn(FindScripts()), ScriptTestName);
}
