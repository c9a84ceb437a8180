// The code generated statement by statement while a script is parsed is the
// code the tree of the whole script gives: every clean test script is
// translated both ways and the two instruction lists compared.

#include "kelarena.h"
#include "kelcompiler.h"
#include "kelresetcompilestate.h"
#include "keldiagnostics.h"
#include "kelprinttext.h"
#include "kelfrontend.h"
#include "kelscannedsource.h"
#include "kelfunctionfiller.h"
#include "kelintinstr.h"
#include "keloutermoststatementtranslator.h"
#include "kelsymboltable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
struct KelInstructionRow
{
    int m_iOpcode;
    int m_iLine;
    int m_iSymbol; // the operand's symbol number, or -1
    int m_iTarget; // the jump target's position in the list, or -1

    bool operator==(const KelInstructionRow&) const = default;
};

std::ostream& operator<<(std::ostream& Stream, const KelInstructionRow& Row)
{
    return Stream << "{" << Row.m_iOpcode << ", line " << Row.m_iLine << ", symbol " << Row.m_iSymbol << ", target "
                  << Row.m_iTarget << "}";
}

std::vector<KelInstructionRow> Rows(const KelIntInstr* pHead)
{
    std::map<const KelIntInstr*, int> Positions;
    int iPosition = 0;
    for (const KelIntInstr* p = pHead; p; p = p->GetNext())
        Positions[p] = iPosition++;
    std::vector<KelInstructionRow> Result;
    for (const KelIntInstr* p = pHead; p; p = p->GetNext())
        Result.push_back({p->GetOpcode(), p->GetOrigLineNumber(),
                          p->GetOperandSymbol() ? p->GetOperandSymbol()->GetIndex() : -1,
                          p->GetJumpTarget() ? Positions.at(p->GetJumpTarget()) : -1});
    return Result;
}

// Parses sSource with or without the statement-by-statement translator and
// returns the script's code; empty when the script has errors.
std::vector<KelInstructionRow> Translate(const std::string& sSource, bool bWhileParsing)
{
    std::string sOutput;
    SetPrintTextCapture(&sOutput);
    SetReportedErrorListener([](const std::string& sLine) { PrintText(sLine); });
    ResetCompileState();
    KelFunctionFiller Filler;
    Filler.FillSymbolTable();

    KelArena Arena;
    KelOutermostStatementTranslator Translator(Arena);
    g_pOutermostStatementTranslator = bWhileParsing ? &Translator : nullptr;
    int iResult = 0;
    {
        KelScannedSource Source(sSource);
        iResult = ParseScript();
    }
    g_pOutermostStatementTranslator = nullptr;

    std::vector<KelInstructionRow> Result;
    if (iResult == 0 && g_iErrorCount == 0 && !g_pPendingIdentifier)
    {
        const KelIntInstr* pHead =
            bWhileParsing ? Translator.GetHead() : KelIntInstr::GenIntCode(g_pSyntaxTreeRoot, Arena);
        g_SymbolTable.AssignIndices();
        Result = Rows(pHead);
    }
    ResetCompileState();
    SetPrintTextCapture(nullptr);
    SetReportedErrorListener(nullptr);
    return Result;
}

TEST(KelOutermostStatementTranslator, GivesTheCodeOfTheWholeTree)
{
    std::vector<fs::path> Scripts;
    for (const auto& Entry : fs::recursive_directory_iterator(KEL_TEST_SCRIPTS_DIR))
        if (Entry.is_regular_file() && Entry.path().extension() == ".kel")
            Scripts.push_back(Entry.path());
    int iCompared = 0;
    for (const fs::path& Script : Scripts)
    {
        std::ifstream File(Script, std::ios::binary);
        std::ostringstream Contents;
        Contents << File.rdbuf();
        const std::vector<KelInstructionRow> FromTree = Translate(Contents.str(), false);
        if (FromTree.empty())
            continue; // a script with errors
        EXPECT_EQ(Translate(Contents.str(), true), FromTree) << Script;
        ++iCompared;
    }
    EXPECT_GE(iCompared, 10);
}

TEST(KelOutermostStatementTranslator, GivesNothingOnceTheCompileCannotSucceed)
{
    // x is undeclared: the statement that uses it is not translated, nor is
    // anything after it.
    std::string sOutput;
    SetPrintTextCapture(&sOutput);
    SetReportedErrorListener([](const std::string& sLine) { PrintText(sLine); });
    ResetCompileState();
    KelFunctionFiller Filler;
    Filler.FillSymbolTable();
    const std::string sSource = "int i;\ni = 1;\nx = 2;\ni = 3;\n";
    KelArena Arena;
    KelOutermostStatementTranslator Translator(Arena);
    g_pOutermostStatementTranslator = &Translator;
    {
        KelScannedSource Source(sSource);
        EXPECT_EQ(ParseScript(), 0);
    }
    g_pOutermostStatementTranslator = nullptr;
    EXPECT_EQ(Translator.GetHead(), nullptr);
    ResetCompileState();
    SetPrintTextCapture(nullptr);
    SetReportedErrorListener(nullptr);
}
}
