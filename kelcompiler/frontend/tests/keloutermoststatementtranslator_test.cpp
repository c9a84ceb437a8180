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

#include <algorithm>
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

std::string Repeated(const std::string& sPiece, int iCount)
{
    std::string sText;
    for (int i = 0; i < iCount; ++i)
        sText += sPiece;
    return sText;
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

// Statements of every depth and length: nested deeper than the one walk a
// statement is laid out in goes (a deeper one takes the translator's
// stacks), operator chains, and lists longer than the room the code and the
// map start with.
TEST(KelOutermostStatementTranslator, GivesTheCodeOfTheWholeTreeForDeepAndLongStatements)
{
    struct KelCase
    {
        const char* m_pName;
        std::string m_sSource;
    };
    std::vector<KelCase> Cases;
    for (const int iDepth : {1, 2, 50, 198, 199, 200, 201, 202, 203, 400, 1200})
    {
        Cases.push_back({"if", "int a;\n" + Repeated("if (a < 1) {\n", iDepth) + "a = a + 1;\n" + Repeated("}\n", iDepth)});
        Cases.push_back({"if else", "int a;\n" + Repeated("if (a < 1) { a = 1; }\nelse {\n", iDepth) + "a = 2;\n" +
                                        Repeated("}\n", iDepth)});
        Cases.push_back({"else if", "int a;\n" + Repeated("if (a < 1)\n a = 1;\nelse\n", iDepth) + "a = 2;\n"});
        Cases.push_back({"while", "int a;\n" + Repeated("while (a < 1)\n{\nWait(1.0);\n", iDepth) + "a = a + 1;\n" +
                                      Repeated("}\n", iDepth)});
        Cases.push_back({"parentheses", "int a;\na = " + Repeated("(\n", iDepth) + "a + 1" + Repeated(") * 2\n", iDepth) + ";\n"});
        Cases.push_back({"left chain", "int a;\na = a" + Repeated(" + 1\n", iDepth) + ";\n"});
        Cases.push_back({"right chain", "int a;\na = " + Repeated("1 -\n(", iDepth) + "a" + Repeated(")", iDepth) + ";\n"});
        Cases.push_back({"negation", "int a;\na = " + Repeated("-(\n", iDepth) + "a" + Repeated(")", iDepth) + ";\n"});
        Cases.push_back({"not", "int a;\nif (" + Repeated("!(\n", iDepth) + "a < 1" + Repeated(")", iDepth) + ") a = 1;\n"});
        // 22 bytes a repeat: up to 44,000 bytes in one statement.
        Cases.push_back({"block", "int a;\nif (a < 2) {\n" +
                                      Repeated("a = a * 3 + a;\nD_Print(\"x\");\n", std::min(iDepth, 100) * 20) +
                                      "}\na = 3;\n"});
        Cases.push_back({"blocks", "int a;\n" + Repeated("{\n", std::min(iDepth, 300)) + "a = 1;\n;\n" +
                                       Repeated("}\n", std::min(iDepth, 300))});
    }
    for (int iStatements = 1; iStatements <= 18; ++iStatements)
        Cases.push_back({"list", "int a;\nwhile (a < 2) {\n" + Repeated("a = a + 1;\n", iStatements) + "}\n"});
    Cases.push_back({"calls", "float f;\nint i;\nstring s;\nf = Random(1.0, Random(2.0, f) + 1.0);\n"
                              "PlaySound(\"a\", f, 2.0);\ni = RandomInt(i, 9);\nD_SetSceneAmbientColour(f, 1.0, f, i);\n"
                              "D_Print(s);\nWait(Random(\nRandom(f, 1.0),\n2.0));\nprint s;\ns = \"t\";\n"});
    Cases.push_back({"mixed", "int a;\nfloat f;\nwhile ((a < 3) && (!(f > 1.0)) || (a == 2)) {\n  if (a != 1) {\n    a = -a;\n"
                              "  } else {\n    f = f / 2.0 - f;\n  }\n  ;\n  a >= 1;\n}\nif (a <= 1)\n  ;\nelse\n  a;\n"});
    for (const KelCase& Case : Cases)
    {
        const KelLaidOutCode FromTree = Translate(Case.m_sSource, false);
        ASSERT_FALSE(FromTree.m_Map.empty()) << Case.m_pName << ": the script has errors";
        EXPECT_EQ(Translate(Case.m_sSource, true), FromTree) << Case.m_pName << ": " << Case.m_sSource.size() << " bytes";
    }
}
