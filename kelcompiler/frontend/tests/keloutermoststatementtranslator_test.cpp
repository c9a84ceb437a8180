// The code laid out statement by statement while a script is parsed is the
// code the tree of the whole script gives: every clean test script is
// translated both ways and the bytes and the maps compared.

#include "kelarena.h"
#include "keltestcontext.h"
#include "keldiagnostics.h"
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
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// What a script's code is once laid out: the bytes and the map.
struct KelLaidOutCode
{
    std::vector<uint8_t> m_Code;
    std::vector<uint8_t> m_Map;

    bool operator==(const KelLaidOutCode&) const = default;
};

// The code of the whole tree, as a compile that holds the script's tree
// would make it: the instruction list of the root, both encoder passes.
KelLaidOutCode FromWholeTree(KelCompileContext& Context, KelArena& Arena)
{
    KelIntInstr* pHead = KelIntInstr::GenIntCode(Context.m_pSyntaxTreeRoot, Arena);
    pHead->NumberInstructions(0);
    int iLength = 0;
    pHead->CascadeCompileIntermediateToFinalByteCode(nullptr, nullptr, iLength, false, Context);
    KelLaidOutCode Result;
    Result.m_Code.resize(static_cast<size_t>(iLength));
    Context.m_SymbolTable.AssignIndices();
    iLength = 0;
    EXPECT_TRUE(pHead->CascadeCompileIntermediateToFinalByteCode(&Result.m_Map, Result.m_Code.data(), iLength, true, Context));
    return Result;
}

// Parses sSource with or without the statement-by-statement translator and
// returns the script's code; empty when the script has errors.
KelLaidOutCode Translate(const std::string& sSource, bool bWhileParsing)
{
    KelTestContext TestContext;
    KelCompileContext& Context = *TestContext;
    TestContext.FillCatalogue();

    KelArena Arena;
    KelOutermostStatementTranslator Translator(Arena, Context);
    Context.m_pOutermostStatementTranslator = bWhileParsing ? &Translator : nullptr;
    int iResult = 0;
    {
        KelScannedSource Source(Context, sSource);
        iResult = ParseScript(Context);
    }
    Context.m_pOutermostStatementTranslator = nullptr;

    KelLaidOutCode Result;
    if (iResult == 0 && Context.m_iErrorCount == 0 && !Context.m_pPendingIdentifier)
    {
        if (!bWhileParsing)
            Result = FromWholeTree(Context, Arena);
        else if (Translator.HasCode() && Translator.Finish())
        {
            const int iLength = Translator.GetCodeLength();
            const std::unique_ptr<uint8_t[]> pCode = Translator.TakeCode();
            Result.m_Code.assign(pCode.get(), pCode.get() + iLength);
            Result.m_Map = Translator.TakeMap();
        }
    }
    return Result;
}
} // namespace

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
        const KelLaidOutCode FromTree = Translate(Contents.str(), false);
        if (FromTree.m_Map.empty())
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
    KelTestContext TestContext;
    KelCompileContext& Context = *TestContext;
    TestContext.FillCatalogue();
    const std::string sSource = "int i;\ni = 1;\nx = 2;\ni = 3;\n";
    KelArena Arena;
    KelOutermostStatementTranslator Translator(Arena, Context);
    Context.m_pOutermostStatementTranslator = &Translator;
    {
        KelScannedSource Source(Context, sSource);
        EXPECT_EQ(ParseScript(Context), 0);
    }
    Context.m_pOutermostStatementTranslator = nullptr;
    EXPECT_FALSE(Translator.HasCode());
}
