// The warnings of the compile, as tables of scripts and the warnings each
// gives, worked out by hand: the code and the range (lines and byte columns
// from 1, the end one past the last byte). Correct scripts that look like
// the traps stand beside them and must give none. The warnings change
// nothing else: KelCompiler's compile never asks for them.

#include "keldiagnostic.h"
#include "keldiagnostics.h"
#include "kelprogram.h"
#include "kelscriptcompiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct KelExpectedWarning
{
    int m_iNumber; // 1 for W0001
    int m_iLine;
    int m_iColumn;
    int m_iEndLine;
    int m_iEndColumn;
    friend bool operator==(const KelExpectedWarning&, const KelExpectedWarning&) = default;
};

void PrintTo(const KelExpectedWarning& Warning, std::ostream* pStream)
{
    *pStream << "W000" << Warning.m_iNumber << " at " << Warning.m_iLine << "," << Warning.m_iColumn << "-"
             << Warning.m_iEndLine << "," << Warning.m_iEndColumn;
}

struct KelWarningCase
{
    const char* m_pScript;
    std::vector<KelExpectedWarning> m_Warnings;
};

KelCompileOutput CompileWithWarnings(const std::string& sScript)
{
    KelCompileInput Input;
    Input.m_sSourceName = "w.kel";
    Input.m_Source = sScript;
    Input.m_bWarnings = true;
    return KelScriptCompiler::Compile(Input);
}

// The warnings of a script, those of the variables (W0008, W0009) or the
// others.
std::vector<KelExpectedWarning> WarningsOf(const std::string& sScript, bool bVariables)
{
    std::vector<KelExpectedWarning> Found;
    for (const KelDiagnostic& Diagnostic : CompileWithWarnings(sScript).m_Diagnostics)
    {
        if (!Diagnostic.IsWarning())
            continue;
        const bool bVariable =
            Diagnostic.m_iCode == WARNING_UNUSED_VARIABLE || Diagnostic.m_iCode == WARNING_UNSET_VARIABLE;
        if (bVariable != bVariables)
            continue;
        const KelSourceRange& Range = Diagnostic.m_Range;
        Found.push_back({Diagnostic.m_iCode - g_ciFirstWarningCode, Range.m_iBeginLine, Range.m_iBeginColumn,
                         Range.m_iEndLine, Range.m_iEndColumn});
    }
    return Found;
}

// Every script begins with these declarations (line 1), so that a case's
// own lines are 2 on.
const std::string s_sDeclarations = "int n; float f; string s; point p; quaternion q; waypoint w; character c;\n";

const KelWarningCase s_aStatementCases[] = {
    // W0001: + - * / on one level, && and || on one level, '!' over the
    // arithmetic after it, an assignment inside && or ||.
    {"n = 1 + 2 * 3;", {{1, 2, 5, 2, 14}}},
    {"n = (1 + 2 * 3);", {{1, 2, 6, 2, 15}}},
    {"n = 1 + 2 * 3 * 4;", {{1, 2, 5, 2, 18}}},         // one warning for the chain
    {"n = 1 + 2 - 3 / 4;", {{1, 2, 5, 2, 18}}},
    {"n = (1 + 2) + 3 * 4;", {{1, 2, 5, 2, 20}}},
    {"p = p + p * 2.0;", {{1, 2, 5, 2, 16}}},
    {"n = (1 + 2) * 3;", {}},
    {"n = 1 + (2 * 3);", {}},
    {"n = 1 * 2 + 3;", {}},
    {"n = 10 - 4 - 3;", {}},
    {"n = n / 2 * 3;", {}},
    {"n = -n * 2;", {}},
    {"if (n || n && n) Wait(1.0);", {{1, 2, 5, 2, 16}}},
    {"if (n && n || n) Wait(1.0);", {}},
    {"if ((n || n) && n) Wait(1.0);", {}},
    {"n = n && 1;", {{1, 2, 1, 2, 11}}},
    {"n = n || n && 1;", {{1, 2, 1, 2, 16}, {1, 2, 1, 2, 16}}}, // both traps at once
    {"n = (n && 1);", {}},
    {"if ((n = 1) && n) Wait(1.0);", {}},
    {"if (!n + 1) Wait(1.0);", {{1, 2, 5, 2, 11}}},
    {"if (!(n + 1)) Wait(1.0);", {}},
    {"if (!n) Wait(1.0);", {}},
    // W0002: an operation of a known type to a parameter of another.
    {"Wait(n + 1);", {{2, 2, 6, 2, 11}}},
    {"Wait((n + 1));", {{2, 2, 7, 2, 12}}},
    {"Wait(-2);", {{2, 2, 6, 2, 8}}},
    {"Wait(2.0 * p);", {{2, 2, 6, 2, 13}}},
    {"D_Print(n == 1);", {{2, 2, 9, 2, 15}}},
    {"Wait(-2.0);", {}},
    {"Wait(f * 2.0 - 1.0);", {}},
    {"Wait(n == 1);", {}},                                    // a truth value is a number
    {"MoveToPositionEx(c, 2.0 * p, 1);", {}},                 // a scaled point is a point
    {"Wait(w + 1.0);", {}},                                   // a waypoint's type is unknown
    {"Wait(GetArg() * 2.0);", {}},
    {"Wait(ConvertIntToFloat(n + 1));", {}},
    // W0004: the declared first argument of a function that takes any
    // number of them.
    {"RunScript();", {{4, 2, 1, 2, 12}}},
    {"RunScript(n + 1);", {{4, 2, 11, 2, 16}}},
    {"SendEventEx(\"Alarm\", c, 2);", {{4, 2, 13, 2, 20}}},
    {"RunGameScriptEx(Me);", {{4, 2, 17, 2, 19}}},
    {"RunScript(\"Patrol\", 1, 2.0, n, p, 5);", {}},
    {"SendEventEx(Me, \"Alarm\", 2);", {}},
    {"RunScriptEx(Player, \"Patrol\", 2);", {}},
    {"RunScript(w, 1);", {}},
    {"RunScript(GetArg());", {}},
    {"RunScript(D_AppendToString(s, \"b\"));", {}},
    // W0003: what an if refuses, in a while; exactly the if's rule.
    {"while (s) Wait(1.0);", {{3, 2, 8, 2, 9}}},
    {"while (p) Wait(1.0);", {{3, 2, 8, 2, 9}}},
    {"while (q) Wait(1.0);", {{3, 2, 8, 2, 9}}},
    {"while (p * 2.0) Wait(1.0);", {{3, 2, 8, 2, 15}}},
    {"while (2.0 * p) Wait(1.0);", {}}, // a float to the if's rule
    {"while (s != \"\") Wait(1.0);", {}},
    {"while (c) Wait(1.0);", {}},
    {"while (f) Wait(1.0);", {}},
    {"while (w) Wait(1.0);", {}},
    // W0007: operations on literals alone; a literal alone is meant.
    {"if (1 > 2) Wait(1.0);", {{7, 2, 5, 2, 10}}},
    {"while (!0) Wait(1.0);", {{7, 2, 8, 2, 10}}},
    {"if (1 + 1) Wait(1.0); else Wait(2.0);", {{7, 2, 5, 2, 10}}},
    {"while (1) Wait(1.0);", {}},
    {"if (0) Wait(1.0);", {}},
    {"while (-1) Wait(1.0);", {}},
    {"if ((1)) Wait(1.0);", {}},
    {"if (n > 2) Wait(1.0);", {}},
    {"if (c) Wait(1.0);", {}},
    {"if (GetArg() == 1) Wait(1.0);", {}},
    // W0006: no call and no assignment.
    {"n == 3;", {{6, 2, 1, 2, 8}}},
    {"n;", {{6, 2, 1, 2, 3}}},
    {"1 + 2;", {{6, 2, 1, 2, 7}}},
    {"{ n + 1; }", {{6, 2, 3, 2, 9}}},
    {"if (n) n - 1;", {{6, 2, 8, 2, 14}}},
    {"while (n) {\n    n != 1;\n}", {{6, 3, 5, 3, 12}}},
    {"Wait(1.0) + 1;", {}},
    {"n = 3;", {}},
    {"print n;", {}},
    {";", {}},
    {"n = n;", {}},
    // W0010: the scanner's comments; a "/*" in a string or a line comment
    // opens none, and the star of "/*" does not close it.
    {"n = 1; /* n = 2;", {{10, 2, 8, 2, 10}}},
    {"/*/ n = 2;", {{10, 2, 1, 2, 3}}},
    {"/* one */ n = 1; /* two", {{10, 2, 18, 2, 20}}},
    {"n = 1; /* closed */", {}},
    {"n = 1; // a /* in a line comment", {}},
    {"D_Print(\"/*\");", {}},
    {"/* over\nlines */ n = 1;", {}},
};

class KelStatementWarningTest : public testing::TestWithParam<KelWarningCase>
{
};

TEST_P(KelStatementWarningTest, GivesTheWarningsWorkedOutByHand)
{
    const KelWarningCase& Case = GetParam();
    EXPECT_EQ(WarningsOf(s_sDeclarations + Case.m_pScript + "\n", false), Case.m_Warnings) << Case.m_pScript;
}

INSTANTIATE_TEST_SUITE_P(Table, KelStatementWarningTest, testing::ValuesIn(s_aStatementCases));

// The variables' warnings: declared and never used, set and never read
// (W0008, at the declaration), read and never set (W0009, at the first
// read). Me, Player and literals are not variables of the script; a
// script with an error gets none (a statement it skipped may use them).
const KelWarningCase s_aVariableCases[] = {
    {"int A;\n", {{8, 1, 5, 1, 6}}},
    {"int A;\nA = 1;\n", {{8, 1, 5, 1, 6}}},
    {"int A;\nWait(ConvertIntToFloat(A));\n", {{9, 2, 24, 2, 25}}},
    {"int A;\nprint A;\nprint A;\n", {{9, 2, 7, 2, 8}}},
    {"int A;\nif (A) Wait(1.0);\n", {{9, 2, 5, 2, 6}}},
    {"int A;\nfloat B;\nB = 1.0;\n", {{8, 1, 5, 1, 6}, {8, 2, 7, 2, 8}}},
    {"int A;\nA = A + 1;\n", {}},
    {"int A;\nwhile (A < 3) A = A + 1;\n", {}},
    {"int A;\ninput A;\n", {}},
    {"character C;\nfloat D;\nC = Me;\nD = GetDistanceFromCharacterToCharacter(C, Player);\nWait(D);\n", {}},
    {"Wait(1.0);\n", {}},
    {"int A;\nA = \"x\";\n", {}},
};

class KelVariableWarningTest : public testing::TestWithParam<KelWarningCase>
{
};

TEST_P(KelVariableWarningTest, GivesTheWarningsWorkedOutByHand)
{
    const KelWarningCase& Case = GetParam();
    EXPECT_EQ(WarningsOf(Case.m_pScript, true), Case.m_Warnings) << Case.m_pScript;
}

INSTANTIATE_TEST_SUITE_P(Table, KelVariableWarningTest, testing::ValuesIn(s_aVariableCases));

// Code past 65,535 bytes: "A = A;" is 7 bytes (PUSH 3, ASSIGN 3, DISCARD
// 1), a declaration none, so the 9,363rd such statement, on line 9,364,
// is the first whose bytes (65,534 to 65,540) pass the 16-bit addresses.
// The warning comes once.
TEST(KelWarnings, CodePastTheMapsAddressesIsReportedOnce)
{
    std::string sScript = "int A;\n";
    for (int i = 0; i < 12000; ++i)
        sScript += "A = A;\n";
    const KelCompileOutput Output = CompileWithWarnings(sScript);
    ASSERT_TRUE(Output.Succeeded());
    EXPECT_EQ(Output.m_pProgram->m_iCodeSegmentSize, 84000);
    std::vector<KelExpectedWarning> Found = WarningsOf(sScript, false);
    EXPECT_EQ(Found, (std::vector<KelExpectedWarning>{{5, 9364, 1, 9364, 7}}));
    ASSERT_EQ(Output.m_Diagnostics.size(), 1u);
    EXPECT_EQ(Output.m_Diagnostics[0].m_sMessage,
              "the code passes 65,535 bytes here: the map records only the lowest 16 bits of the addresses from here "
              "on, so debugging tools place this code wrongly");
    // Just within: 9,362 statements end at byte 65,534.
    std::string sWithin = "int A;\n";
    for (int i = 0; i < 9362; ++i)
        sWithin += "A = A;\n";
    EXPECT_EQ(WarningsOf(sWithin, false), std::vector<KelExpectedWarning>{});
}

TEST(KelWarnings, LinesPastTheMapsSixteenBitsAreReportedOnce)
{
    // The statement after the 65,535 line ends that follow line 2 stands
    // on line 65,537; the one before it is within.
    const std::string sScript = "int A;\nA = A;" + std::string(65535, '\n') + "A = A;\nA = A;\n";
    const KelCompileOutput Output = CompileWithWarnings(sScript);
    ASSERT_TRUE(Output.Succeeded());
    EXPECT_EQ(WarningsOf(sScript, false), (std::vector<KelExpectedWarning>{{5, 65537, 1, 65537, 7}}));
    ASSERT_EQ(Output.m_Diagnostics.size(), 1u);
    EXPECT_EQ(Output.m_Diagnostics[0].m_sMessage,
              "line 65537 is past 65,535: the map records only the lowest 16 bits of the lines from here on");
}

// Warnings change nothing else: the same errors in the same order, the
// same image and map, and nothing printed for them.
TEST(KelWarnings, ChangeNeitherTheErrorsNorTheCode)
{
    const std::string sScripts[] = {
        "int n;\nn = 1 + 2 * 3;\nWait(n + 1);\nn == 3;\n",
        "int n;\nn = 1 + 2 * 3;\nWait(1);\nn = \"x\";\nCuont = 1;\n",
    };
    for (const std::string& sScript : sScripts)
    {
        KelCompileInput Input;
        Input.m_sSourceName = "w.kel";
        Input.m_Source = sScript;
        const KelCompileOutput Plain = KelScriptCompiler::Compile(Input);
        const KelCompileOutput Warned = CompileWithWarnings(sScript);
        EXPECT_EQ(Warned.GetPrintedText(), Plain.GetPrintedText());
        size_t uiErrors = 0;
        for (const KelDiagnostic& Diagnostic : Warned.m_Diagnostics)
            uiErrors += Diagnostic.IsWarning() ? 0 : 1;
        EXPECT_EQ(uiErrors, Plain.m_Diagnostics.size());
        EXPECT_GT(Warned.m_Diagnostics.size(), uiErrors) << sScript;
        for (const KelDiagnostic& Diagnostic : Plain.m_Diagnostics)
            EXPECT_FALSE(Diagnostic.IsWarning());
        EXPECT_EQ(Warned.m_Map, Plain.m_Map);
        ASSERT_EQ(Warned.Succeeded(), Plain.Succeeded());
        if (Plain.Succeeded())
        {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(Warned.m_pProgram->m_pCodeSegment.get()),
                                  static_cast<size_t>(Warned.m_pProgram->m_iCodeSegmentSize)),
                      std::string(reinterpret_cast<const char*>(Plain.m_pProgram->m_pCodeSegment.get()),
                                  static_cast<size_t>(Plain.m_pProgram->m_iCodeSegmentSize)));
        }
    }
}

// W0010 against the scanner itself: a script has it exactly when the
// scanner's last comment token is a block comment without its "*/", over
// every test script and texts made to confuse the two.
TEST(KelWarnings, AnUnclosedCommentIsWhatTheScannerReadsAsOne)
{
    std::vector<std::string> Texts = {
        "/*", "/*/", "/**", "/**/", "\"/*\"", "\"/*", "\"\" /*", "// /*\n/*", "\"a\nb /*\" n = 1;",
        std::string("\"\0/*\"", 5), std::string("/* \0 */", 7), "/* a */ /* b", "a/**/b/*",
    };
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(KEL_TEST_SCRIPTS_DIR))
        if (Entry.is_regular_file() && Entry.path().extension() == ".kel")
        {
            std::ifstream File(Entry.path(), std::ios::binary);
            std::ostringstream Contents;
            Contents << File.rdbuf();
            Texts.push_back(Contents.str());
        }
    for (const std::string& sText : Texts)
    {
        KelCompileInput Input;
        Input.m_sSourceName = "w.kel";
        Input.m_Source = sText;
        Input.m_bCollectSymbols = true;
        Input.m_bWarnings = true;
        const KelCompileOutput Output = KelScriptCompiler::Compile(Input);
        bool bUnclosed = false;
        for (const KelScriptToken& Token : Output.m_Symbols.m_Tokens)
        {
            if (Token.m_eKind != KelScriptTokenKind::COMMENT)
                continue;
            const std::string_view Comment =
                std::string_view(sText).substr(Token.m_Range.m_uiBegin, Token.m_Range.m_uiEnd - Token.m_Range.m_uiBegin);
            bUnclosed = Comment.starts_with("/*") && (Comment.size() < 4 || !Comment.ends_with("*/"));
        }
        size_t uiWarnings = 0;
        for (const KelDiagnostic& Diagnostic : Output.m_Diagnostics)
            uiWarnings += Diagnostic.m_iCode == WARNING_UNTERMINATED_COMMENT ? 1 : 0;
        EXPECT_EQ(uiWarnings, bUnclosed ? 1u : 0u) << sText;
    }
}

// The example scripts that come with the tool chain are correct: not one
// warning, not even -Wall's.
TEST(KelWarnings, TheExamplesGiveNone)
{
    const std::filesystem::path Examples = std::filesystem::path(KEL_TEST_SCRIPTS_DIR) / ".." / ".." / ".." / "examples";
    size_t uiScripts = 0;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Examples))
    {
        const std::string sExtension = Entry.path().extension().string();
        if (!Entry.is_regular_file() || (sExtension != ".kel" && Entry.path().filename() != "example.txt"))
            continue;
        ++uiScripts;
        std::ifstream File(Entry.path(), std::ios::binary);
        std::ostringstream Contents;
        Contents << File.rdbuf();
        const KelCompileOutput Output = CompileWithWarnings(Contents.str());
        EXPECT_TRUE(Output.Succeeded()) << Entry.path();
        for (const KelDiagnostic& Diagnostic : Output.m_Diagnostics)
            ADD_FAILURE() << Entry.path() << ": " << Diagnostic.m_Range.m_iBeginLine << ": " << Diagnostic.m_sMessage;
    }
    EXPECT_GE(uiScripts, 4u);
}
}
