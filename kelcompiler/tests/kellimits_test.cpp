// The limits table: every capacity that a script, its source file or its
// name can reach, tried just below, at and above the limit, with the
// diagnostic or the result each must give. None of them may crash the
// compiler, end it abnormally or leave a damaged file. (The limits of a
// call's arguments and of calls nested in calls are scripts in
// tests/scripts/limits/.)

#include "kelcompiletestutil.h"
#include "keldiagnostics.h"
#include "kelinstructionset.h"
#include "kelprogram.h"
#include "kelvmatom.h"
#include "tamcompiler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace
{
// Symbols before the script's own: 430 built-in functions, "Me", "Player".
constexpr int g_ciFirstScriptSymbol = 432;

const std::string g_sSyntaxError = "syntax error: search lines above for syntax errors\n";
const std::string g_sNestedTooDeeply = "syntax error: script nested too deeply\n";
const std::string g_sSymbolOutOfRange =
    "KelIntInstr::CascadeCompileIntermediateToFinalByteCode : Symbol in DataTable out of 65535 range, script is "
    "too long.";
const std::string g_sJumpOutOfRange =
    "KelIntInstr::CascadeCompileIntermediateToFinalByteCode : Jump target to address out of 65535 range, script is "
    "too long.";

std::string Repeat(const std::string& sText, size_t uiCount)
{
    std::string sResult;
    sResult.reserve(sText.size() * uiCount);
    for (size_t i = 0; i < uiCount; ++i)
        sResult += sText;
    return sResult;
}

// The diagnostic line of script.kel.
std::string Diagnostic(int iLine, const char* pCode, const std::string& sMessage)
{
    return "script.kel(" + std::to_string(iLine) + ") : error " + pCode + ": " + sMessage;
}

// The image bytes loaded back with the runtime's checks.
std::unique_ptr<KelProgram> LoadImage(const std::string& sImage)
{
    auto pProgram = std::make_unique<KelProgram>();
    int32_t iTotalSize = 0;
    if (!pProgram->LoadFixupable(reinterpret_cast<const uint8_t*>(sImage.data()), sImage.size(), &iTotalSize) ||
        static_cast<size_t>(iTotalSize) != sImage.size())
        return nullptr;
    return pProgram;
}

uint32_t CodeOperand(const KelProgram& Program, size_t uiAddress)
{
    return Program.m_pCodeSegment[uiAddress + 1] | (static_cast<uint32_t>(Program.m_pCodeSegment[uiAddress + 2]) << 8);
}

void ExpectNoOutputs(const KelScratchFolder& Folder, const KelCompileResult& Result)
{
    EXPECT_FALSE(Result.m_bProgram);
    EXPECT_FALSE(Folder.Exists("script.bin"));
    EXPECT_FALSE(Folder.Exists("script.map"));
}

// Every name in a folder, recursively: what a compile left behind.
std::set<std::string> FolderEntries(const fs::path& Folder)
{
    std::set<std::string> Names;
    for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Folder))
        Names.insert(Entry.path().lexically_relative(Folder).generic_string());
    return Names;
}

std::string ReadFile(const fs::path& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

// ---------------------------------------------------------------------------
// Nesting that exhausts the parser's stacks. They hold 10000 entries; a push
// that fills the 10000th ends the parse with code 15, so a script may need at
// most 9999. An empty statement list at the start takes 2 entries (the start
// state and the list); each case below says what its nesting takes, on one
// line without a line end, so that the diagnostic is on line 1.

struct KelNestingCase
{
    const char* m_pName;
    std::string (*m_pMake)(int iDepth);
    int m_iDeepest; // the deepest nesting that still compiles
};

const KelNestingCase g_aNestingCases[] = {
    // 2, then one "(" per level and, innermost, the literal and the first
    // ")": d + 4 entries, so d = 9995 at most.
    {"Parentheses", [](int d) { return Repeat("(", d) + "1" + Repeat(")", d) + ";"; }, 9995},
    // 2, then IF ( expression ) per level (4 each), innermost the ";"
    // statement and the empty else part: 4d + 4, so d = 2498 at most.
    {"Ifs", [](int d) { return Repeat("if (1) ", d) + ";"; }, 2498},
    // 2, then WHILE ( expression ) per level, innermost the ";": 4d + 3,
    // so d = 2499 at most.
    {"Whiles", [](int d) { return Repeat("while (1) ", d) + ";"; }, 2499},
    // 2, then { and its statement list per level, innermost the "}":
    // 2d + 3, so d = 4998 at most.
    {"Blocks", [](int d) { return Repeat("{", d) + Repeat("}", d); }, 4998},
    // After the declaration 2 again, then the name and "=" per level,
    // innermost the literal: 2d + 3, so d = 4998 at most.
    {"Assignments", [](int d) { return "int x; " + Repeat("x = ", d) + "1;"; }, 4998},
};

class KelNestingLimitTest : public testing::TestWithParam<KelNestingCase>
{
};

TEST_P(KelNestingLimitTest, DeepestCompilesAndOneMoreIsCode15)
{
    const KelNestingCase& Case = GetParam();
    KelScratchFolder Folder;
    for (int iDepth : {Case.m_iDeepest - 1, Case.m_iDeepest})
    {
        const KelCompileResult Result = CompileSource("script.kel", Case.m_pMake(iDepth));
        EXPECT_EQ(Result.m_sOutput, "") << iDepth;
        EXPECT_TRUE(Result.m_bProgram) << iDepth;
        EXPECT_NE(LoadImage(Result.m_sImage), nullptr) << iDepth;
    }
    for (int iDepth : {Case.m_iDeepest + 1, 100000})
    {
        const KelCompileResult Result = CompileSource("script.kel", Case.m_pMake(iDepth));
        EXPECT_EQ(Result.m_sOutput, Diagnostic(1, "C0015", g_sNestedTooDeeply)) << iDepth;
        ExpectNoOutputs(Folder, Result);
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, KelNestingLimitTest, testing::ValuesIn(g_aNestingCases),
                         [](const testing::TestParamInfo<KelNestingCase>& Info) { return Info.param.m_pName; });

// Calls nested until the stacks are exhausted: the 11th open call is
// reported, then the exhaustion (2 entries, then a function name and its
// "(" per level: the 4999th "(" fills the 10000th entry). The parse stops in
// the middle of the input with thousands of argument lists open; the next
// compile must not notice.
TEST(KelLimitsTest, AbandonedParseLeavesNothingBehind)
{
    KelScratchFolder Folder;
    const std::string sScript = "int x;\nx = RunScript(\"a\", RunScript(\"b\"));\nx = x + 1;\n";
    const KelCompileResult Before = CompileSource("script.kel", sScript);
    ASSERT_TRUE(Before.m_bProgram);

    const KelCompileResult Deep = CompileSource("script.kel", Repeat("RunScript(", 6000));
    EXPECT_EQ(Deep.m_sOutput, Diagnostic(1, "C0014", "function calls nested more than 10 deep\n") +
                                  Diagnostic(1, "C0015", g_sNestedTooDeeply));
    ExpectNoOutputs(Folder, Deep);

    const KelCompileResult After = CompileSource("script.kel", sScript);
    EXPECT_EQ(After.m_sOutput, "");
    EXPECT_EQ(After.m_sImage, Before.m_sImage);
    EXPECT_EQ(After.m_sMap, Before.m_sMap);
}

// Chains that grow without nesting (a statement list, a long sum) build trees
// as deep as they are long; nothing may walk them on the call stack.
TEST(KelLimitsTest, LongChainsCompile)
{
    KelScratchFolder Folder;
    // 300000 statements: PUSH x and DISCARD each, 4 bytes.
    const KelCompileResult Statements = CompileSource("script.kel", "int x;\n" + Repeat("x;\n", 300000));
    EXPECT_EQ(Statements.m_sOutput, "");
    const std::unique_ptr<KelProgram> pStatements = LoadImage(Statements.m_sImage);
    ASSERT_NE(pStatements, nullptr);
    EXPECT_EQ(pStatements->m_iCodeSegmentSize, 4 * 300000);

    // A sum of 200001 names: PUSH x, then PUSH x and ADD per "+", then
    // ASSIGN and DISCARD: 3 + 200000 * 4 + 4 bytes.
    const KelCompileResult Sum = CompileSource("script.kel", "int x;\nx = x" + Repeat(" + x", 200000) + ";\n");
    EXPECT_EQ(Sum.m_sOutput, "");
    const std::unique_ptr<KelProgram> pSum = LoadImage(Sum.m_sImage);
    ASSERT_NE(pSum, nullptr);
    EXPECT_EQ(pSum->m_iCodeSegmentSize, 3 + 200000 * 4 + 4);
}

// ---------------------------------------------------------------------------
// Tokens of 100 KB.

const std::string g_sLongName = "v" + std::string(100 * 1024 - 1, 'n');

TEST(KelLimitsTest, IdentifierOf100KB)
{
    KelScratchFolder Folder;
    // Declared and used: atoms "Me", "Player", the variable, the constant.
    const KelCompileResult Declared = CompileSource("script.kel", "int " + g_sLongName + ";\n" + g_sLongName + " = 1;\n");
    EXPECT_EQ(Declared.m_sOutput, "");
    const std::unique_ptr<KelProgram> pProgram = LoadImage(Declared.m_sImage);
    ASSERT_NE(pProgram, nullptr);
    EXPECT_EQ(pProgram->m_DataTable.m_iDataSize, 4);

    // Undeclared: still pending when the input ends on line 2, and reported
    // whole, however long the diagnostic line gets.
    const KelCompileResult Undeclared = CompileSource("script.kel", g_sLongName + " = 1;\n");
    EXPECT_EQ(Undeclared.m_sOutput, Diagnostic(2, "C0001", "'" + g_sLongName + "' : undeclared identifier\n"));
    ExpectNoOutputs(Folder, Undeclared);
}

TEST(KelLimitsTest, StringLiteralOf100KB)
{
    KelScratchFolder Folder;
    const std::string sText(100 * 1024, 't');
    const KelCompileResult Result = CompileSource("script.kel", "string s;\ns = \"" + sText + "\";\n");
    EXPECT_EQ(Result.m_sOutput, "");
    const std::unique_ptr<KelProgram> pProgram = LoadImage(Result.m_sImage);
    ASSERT_NE(pProgram, nullptr);
    // Atoms: "Me", "Player", s (no text), the constant.
    ASSERT_EQ(pProgram->m_DataTable.m_iDataSize, 4);
    const KelVMAtom* pConstant = pProgram->m_DataTable.GetAtomAt(3);
    ASSERT_EQ(pConstant->m_Type, ATOM_TYPE_STRING);
    EXPECT_EQ(std::string(pConstant->m_Data.ATOM_STRING), sText);

    // 1024 line ends inside the literal: the next line is 3 + 1024.
    const std::string sLines = Repeat(std::string(99, 'l') + "\n", 1024);
    const KelCompileResult Lines = CompileSource("script.kel", "string s;\ns = \"" + sLines + "\";\ns = 1;\n");
    EXPECT_EQ(Lines.m_sOutput,
              Diagnostic(3 + 1024, "C0007", "assign expression: cannot perform type conversion to string\n"));
}

TEST(KelLimitsTest, NumeralOf100KB)
{
    KelScratchFolder Folder;
    // 102399 zeros and a 7: the digits accumulate to 7.
    const KelCompileResult Result =
        CompileSource("script.kel", "int i;\ni = " + std::string(100 * 1024 - 1, '0') + "7;\n");
    EXPECT_EQ(Result.m_sOutput, "");
    const std::unique_ptr<KelProgram> pProgram = LoadImage(Result.m_sImage);
    ASSERT_NE(pProgram, nullptr);
    ASSERT_EQ(pProgram->m_DataTable.m_iDataSize, 4);
    EXPECT_EQ(pProgram->m_DataTable.GetAtomAt(3)->m_Data.ATOM_INT, 7);
}

// ---------------------------------------------------------------------------
// A source of 50 MB.

TEST(KelLimitsTest, SourceOf50MBInLines)
{
    KelScratchFolder Folder;
    // 1048576 lines of 48 characters and CR LF (50 MiB), between a
    // declaration on line 1 and the statements after them.
    const std::string sFiller = Repeat("// " + std::string(45, 'f') + "\r\n", 1024 * 1024);
    const int iAfter = 2 + 1024 * 1024;

    // An error after them is reported at its line.
    const KelCompileResult Error = CompileSource("script.kel", "string s;\r\n" + sFiller + "s = 1;\r\n");
    EXPECT_EQ(Error.m_sOutput, Diagnostic(iAfter, "C0007", "assign expression: cannot perform type conversion to string\n"));
    ExpectNoOutputs(Folder, Error);

    // A correct script compiles; its map keeps the low 16 bits of the lines.
    const KelCompileResult Result = CompileSource("script.kel", "int x;\r\n" + sFiller + "x;\r\n");
    EXPECT_EQ(Result.m_sOutput, "");
    ASSERT_TRUE(Result.m_bProgram);
    // Records: the empty list's NOP (line 1), the declaration's NOP (line 1),
    // PUSH x and DISCARD, both stamped with the line of x.
    ASSERT_EQ(Result.m_sMap.size(), 16u);
    const uint32_t uiLine = static_cast<uint8_t>(Result.m_sMap[14]) | (static_cast<uint8_t>(Result.m_sMap[15]) << 8);
    EXPECT_EQ(uiLine, static_cast<uint32_t>(iAfter) & 0xFFFF);
}

// A single token of many megabytes (here a comment line). The scanner used
// to walk a long token again from its start after every read of 8192 bytes,
// so 4 MB took 10 seconds and 50 MB about half an hour; it now refills the
// whole free buffer and compiles this in about a second.
TEST(KelLimitsTest, SourceOf50MBOnOneLine)
{
    KelScratchFolder Folder;
    const KelCompileResult Result =
        CompileSource("script.kel", "// " + std::string(50 * 1024 * 1024, 'c') + "\nint x;\nx;\n");
    EXPECT_EQ(Result.m_sOutput, "");
    EXPECT_TRUE(Result.m_bProgram);
}

// ---------------------------------------------------------------------------
// Literals and symbols.

TEST(KelLimitsTest, MoreThan9999Literals)
{
    KelScratchFolder Folder;
    // 10001 literals, the k-th of value k; a variable named like the 10000th
    // constant's generated name does not disturb them.
    std::string sSource;
    for (int k = 1; k <= 9999; ++k)
        sSource += std::to_string(k) + ";\n";
    sSource += "int intconst10000;\n10000;\n10001;\nintconst10000 = 1;\n";
    const KelCompileResult Result = CompileSource("script.kel", sSource);
    EXPECT_EQ(Result.m_sOutput, "");
    const std::unique_ptr<KelProgram> pProgram = LoadImage(Result.m_sImage);
    ASSERT_NE(pProgram, nullptr);
    // Atoms: "Me", "Player", 9999 constants, the variable, the constants
    // 10000 and 10001, and the constant 1 of the last line.
    const KelVMDataTable& Table = pProgram->m_DataTable;
    ASSERT_EQ(Table.m_iDataSize, 2 + 9999 + 1 + 3);
    EXPECT_EQ(Table.GetAtomAt(2)->m_Data.ATOM_INT, 1);
    EXPECT_EQ(Table.GetAtomAt(2 + 9998)->m_Data.ATOM_INT, 9999);
    EXPECT_EQ(Table.GetAtomAt(2 + 9999)->m_Data.ATOM_INT, 0); // the variable
    EXPECT_EQ(Table.GetAtomAt(2 + 10000)->m_Data.ATOM_INT, 10000);
    EXPECT_EQ(Table.GetAtomAt(2 + 10001)->m_Data.ATOM_INT, 10001);
}

// The byte code names a symbol by its 16-bit number: the script's symbols
// start at 432, so 65104 of them reach the last number, 65535.
TEST(KelLimitsTest, SymbolNumbersUpTo65535)
{
    KelScratchFolder Folder;
    constexpr int ciFitting = 65536 - g_ciFirstScriptSymbol; // 65104

    // 65103 and 65104 literals, each pushed and discarded (4 bytes).
    for (int iCount : {ciFitting - 1, ciFitting})
    {
        const KelCompileResult Result = CompileSource("script.kel", Repeat("1;\n", iCount));
        EXPECT_EQ(Result.m_sOutput, "") << iCount;
        const std::unique_ptr<KelProgram> pProgram = LoadImage(Result.m_sImage);
        ASSERT_NE(pProgram, nullptr) << iCount;
        EXPECT_EQ(pProgram->m_DataTable.m_iDataSize, 2 + iCount);
        const size_t uiLastPush = 4 * static_cast<size_t>(iCount - 1);
        EXPECT_EQ(pProgram->m_pCodeSegment[uiLastPush], INSTR_PUSH);
        EXPECT_EQ(CodeOperand(*pProgram, uiLastPush), static_cast<uint32_t>(g_ciFirstScriptSymbol + iCount - 1));
    }

    // Number 65536 is fine as long as no byte code names it.
    const KelCompileResult Unused = CompileSource("script.kel", Repeat("1;\n", ciFitting) + "int unused;\n");
    EXPECT_EQ(Unused.m_sOutput, "");
    const std::unique_ptr<KelProgram> pUnused = LoadImage(Unused.m_sImage);
    ASSERT_NE(pUnused, nullptr);
    EXPECT_EQ(pUnused->m_DataTable.m_iDataSize, 2 + ciFitting + 1);

    // 65105 literals: the last is number 65536. The encoder's message, with
    // no prefix and no line end, and nothing written.
    for (int iCount : {ciFitting + 1, ciFitting + 1000})
    {
        const KelCompileResult Result = CompileSource("script.kel", Repeat("1;\n", iCount));
        EXPECT_EQ(Result.m_sOutput, g_sSymbolOutOfRange) << iCount;
        ExpectNoOutputs(Folder, Result);
    }
}

// A jump names its target by a 16-bit address. "c;" is 4 bytes of code
// (PUSH c, DISCARD) and "-c;" 5 (PUSH c, NEGATE, DISCARD).
std::string Statements(int iFourBytes, int iFiveBytes)
{
    return Repeat("c;\n", static_cast<size_t>(iFourBytes)) + Repeat("-c;\n", static_cast<size_t>(iFiveBytes));
}

TEST(KelLimitsTest, JumpTargetsUpTo65535)
{
    KelScratchFolder Folder;
    // if (c) { B bytes }: PUSH c at 0, JUMP_IF_FALSE at 3, the body from 6,
    // the JOIN it jumps to at 6 + B. B = 65529 = 4 * 16381 + 5 puts the JOIN
    // at 65535.
    const KelCompileResult If = CompileSource("script.kel", "int c;\nif (c) {\n" + Statements(16381, 1) + "}\n");
    EXPECT_EQ(If.m_sOutput, "");
    const std::unique_ptr<KelProgram> pIf = LoadImage(If.m_sImage);
    ASSERT_NE(pIf, nullptr);
    ASSERT_EQ(pIf->m_iCodeSegmentSize, 65535 + 3);
    EXPECT_EQ(pIf->m_pCodeSegment[3], INSTR_JUMP_IF_FALSE);
    EXPECT_EQ(CodeOperand(*pIf, 3), 65535u);
    EXPECT_EQ(pIf->m_pCodeSegment[65535], INSTR_JOIN);
    EXPECT_EQ(CodeOperand(*pIf, 65535), 3u); // the JOIN names its jump

    // B = 65530 = 4 * 16380 + 10: the JOIN at 65536.
    const KelCompileResult IfBeyond = CompileSource("script.kel", "int c;\nif (c) {\n" + Statements(16380, 2) + "}\n");
    EXPECT_EQ(IfBeyond.m_sOutput, g_sJumpOutOfRange);
    ExpectNoOutputs(Folder, IfBeyond);

    // The code is laid out while the script is parsed, but an error found
    // later in the script is the only one told: a script with errors is
    // never encoded. Line 16385 closes the if, line 16386 declares c again.
    const KelCompileResult IfBeyondThenError =
        CompileSource("script.kel", "int c;\nif (c) {\n" + Statements(16380, 2) + "}\nint c;\n");
    EXPECT_EQ(IfBeyondThenError.m_sOutput, Diagnostic(16386, "C0012", "'c' : redefinition\n"));
    ExpectNoOutputs(Folder, IfBeyondThenError);
    // And the first operand out of range is the one told, also when a later
    // statement has one of the other kind.
    const KelCompileResult TwoFaults = CompileSource(
        "script.kel", "int c;\nif (c) {\n" + Statements(16380, 2) + "}\n" + Repeat("1;\n", 65536) + "1;\n");
    EXPECT_EQ(TwoFaults.m_sOutput, g_sJumpOutOfRange);

    // P bytes, then while (c) c;: the condition at P, JUMP_IF_FALSE at
    // P + 3, the body at P + 6, JUMP back at P + 10, the exit at P + 13.
    // P = 65522 = 4 * 16378 + 10 puts the exit at 65535.
    const KelCompileResult While = CompileSource("script.kel", "int c;\n" + Statements(16378, 2) + "while (c) c;\n");
    EXPECT_EQ(While.m_sOutput, "");
    const std::unique_ptr<KelProgram> pWhile = LoadImage(While.m_sImage);
    ASSERT_NE(pWhile, nullptr);
    ASSERT_EQ(pWhile->m_iCodeSegmentSize, 65535);
    EXPECT_EQ(CodeOperand(*pWhile, 65522 + 3), 65535u);
    EXPECT_EQ(pWhile->m_pCodeSegment[65522 + 10], INSTR_JUMP);
    EXPECT_EQ(CodeOperand(*pWhile, 65522 + 10), 65522u);

    // P = 65523 = 4 * 16377 + 15: the exit at 65536.
    const KelCompileResult WhileBeyond =
        CompileSource("script.kel", "int c;\n" + Statements(16377, 3) + "while (c) c;\n");
    EXPECT_EQ(WhileBeyond.m_sOutput, g_sJumpOutOfRange);
    ExpectNoOutputs(Folder, WhileBeyond);

    // A loop that starts past 64 KiB: its backward jump names 65536.
    const KelCompileResult Backward = CompileSource("script.kel", "int c;\n" + Statements(16384, 0) + "while (c) c;\n");
    EXPECT_EQ(Backward.m_sOutput, g_sJumpOutOfRange);
    ExpectNoOutputs(Folder, Backward);
}

// ---------------------------------------------------------------------------
// Sources that hold nothing.

TEST(KelLimitsTest, EmptySource)
{
    KelScratchFolder Folder;
    const KelCompileResult Result = CompileSource("script.kel", "");
    EXPECT_EQ(Result.m_sOutput, "");
    // No code, the atoms of "Me" and "Player" with their 24-byte records:
    // 276 + 0 + 2 * 5 + 2 * 24 bytes; one map record, address 0 on line 1.
    EXPECT_EQ(Result.m_sImage.size(), 276u + 10u + 48u);
    EXPECT_EQ(Result.m_sMap, std::string("\0\0\1\0", 4));
}

TEST(KelLimitsTest, SourceOfNulBytesOnly)
{
    KelScratchFolder Folder;
    // Every NUL is a token no rule takes, and no ";" follows: the parse gives
    // up at the end of the input, where Compile reports it.
    const KelCompileResult Result = CompileSource("script.kel", std::string(4096, '\0'));
    EXPECT_EQ(Result.m_sOutput, Diagnostic(1, "C0001", g_sSyntaxError));
    ExpectNoOutputs(Folder, Result);

    // Three line ends among them: the input ends on line 4.
    const KelCompileResult Lines = CompileSource("script.kel", Repeat(std::string("\0\n", 2), 3));
    EXPECT_EQ(Lines.m_sOutput, Diagnostic(4, "C0001", g_sSyntaxError));
    ExpectNoOutputs(Folder, Lines);
}

// ---------------------------------------------------------------------------
// Sources that cannot be read, outputs that cannot be written.

const std::string g_sCannotOpen = "\nTamCompiler::Compile : file could not be opened\n";

TEST(KelLimitsTest, MissingSource)
{
    KelScratchFolder Folder;
    // With the manual switch the manual is written before the source is
    // opened; nothing else is.
    const KelCompileResult Result = CompileFile("missing.kel", true);
    EXPECT_EQ(Result.m_sOutput, "missing.kel" + g_sCannotOpen);
    EXPECT_FALSE(Result.m_bProgram);
    EXPECT_EQ(FolderEntries(Folder.GetPath()), (std::set<std::string>{"Contents.htm", "Manual.htm"}));
}

TEST(KelLimitsTest, FolderAsSource)
{
    KelScratchFolder Folder;
    fs::create_directory(Folder.GetPath() / "folder.kel");
    const KelCompileResult Result = CompileFile("folder.kel");
    EXPECT_EQ(Result.m_sOutput, "folder.kel" + g_sCannotOpen);
    EXPECT_FALSE(Result.m_bProgram);
    EXPECT_EQ(FolderEntries(Folder.GetPath()), (std::set<std::string>{"folder.kel"}));
}

#if !defined(_WIN32)
TEST(KelLimitsTest, UnreadableSource)
{
    KelScratchFolder Folder;
    Folder.WriteFile("locked.kel", "int x;\nx = 1;\n");
    ASSERT_EQ(chmod((Folder.GetPath() / "locked.kel").c_str(), 0), 0);
    const KelCompileResult Result = CompileFile("locked.kel");
    if (access("locked.kel", R_OK) == 0)
    {
        // The super-user reads the file all the same, and it compiles.
        EXPECT_EQ(Result.m_sOutput, "");
        EXPECT_TRUE(Result.m_bProgram);
        EXPECT_TRUE(Folder.Exists("locked.bin"));
        EXPECT_TRUE(Folder.Exists("locked.map"));
    }
    else
    {
        EXPECT_EQ(Result.m_sOutput, "locked.kel" + g_sCannotOpen);
        EXPECT_FALSE(Result.m_bProgram);
        EXPECT_EQ(FolderEntries(Folder.GetPath()), (std::set<std::string>{"locked.kel"}));
    }
}

TEST(KelLimitsTest, UnwritableOutputFolder)
{
    KelScratchFolder Folder;
    const fs::path Locked = Folder.GetPath() / "locked";
    fs::create_directory(Locked);
    Folder.WriteFile("locked/script.kel", "int x;\nx = 1;\n");
    Folder.WriteFile("locked/script.bin", "an older image");
    Folder.WriteFile("locked/script.map", "an older map");
    ASSERT_EQ(chmod(Locked.c_str(), 0555), 0);
    const KelCompileResult Result = CompileFile("locked/script.kel");
    const bool bWritable = access(Locked.c_str(), W_OK) == 0;
    chmod(Locked.c_str(), 0755);

    EXPECT_EQ(FolderEntries(Locked), (std::set<std::string>{"script.bin", "script.kel", "script.map"}));
    if (bWritable)
    {
        // The super-user writes into the folder all the same.
        EXPECT_EQ(Result.m_sOutput, "");
        EXPECT_TRUE(Result.m_bProgram);
        EXPECT_NE(LoadImage(ReadFile(Locked / "script.bin")), nullptr);
        return;
    }
    // The map comes first; without it there is no image either, and the
    // older files stay as they were.
    EXPECT_EQ(Result.m_sOutput, "locked/script.map\nTamCompiler::Compile : map file could not be created\n");
    EXPECT_FALSE(Result.m_bProgram);
    EXPECT_EQ(ReadFile(Locked / "script.bin"), "an older image");
    EXPECT_EQ(ReadFile(Locked / "script.map"), "an older map");
}
#endif

#if defined(_WIN32)
// Windows has no permission bits and no super-user who writes anyway: a file
// is read-only by its attribute, for everyone. A read-only output is refused
// like any unwritable one: the map comes first, without it there is no image
// either, and both older files stay as they were.
TEST(KelLimitsTest, ReadOnlyOutputsStayAsTheyWere)
{
    KelScratchFolder Folder;
    Folder.WriteFile("script.kel", "int x;\nx = 1;\n");
    Folder.WriteFile("script.bin", "an older image");
    Folder.WriteFile("script.map", "an older map");
    const fs::perms Writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(Folder.GetPath() / "script.map", Writable, fs::perm_options::remove);
    const KelCompileResult NoMap = CompileFile("script.kel");
    fs::permissions(Folder.GetPath() / "script.map", Writable, fs::perm_options::add);
    EXPECT_EQ(NoMap.m_sOutput, "script.map\nTamCompiler::Compile : map file could not be created\n");
    EXPECT_FALSE(NoMap.m_bProgram);
    EXPECT_EQ(Folder.ReadFile("script.bin"), "an older image");
    EXPECT_EQ(Folder.ReadFile("script.map"), "an older map");
    EXPECT_EQ(FolderEntries(Folder.GetPath()), (std::set<std::string>{"script.bin", "script.kel", "script.map"}));

    // A read-only source is read all the same.
    fs::permissions(Folder.GetPath() / "script.kel", Writable, fs::perm_options::remove);
    const KelCompileResult ReadOnlySource = CompileFile("script.kel");
    fs::permissions(Folder.GetPath() / "script.kel", Writable, fs::perm_options::add);
    EXPECT_EQ(ReadOnlySource.m_sOutput, "");
    EXPECT_TRUE(ReadOnlySource.m_bProgram);
    EXPECT_NE(LoadImage(ReadFile(Folder.GetPath() / "script.bin")), nullptr);
}

// An image that another program holds open (the game, a viewer) cannot be
// replaced on Windows while it is held: the run reports it, the file stays
// as it was and no temporary file is left behind.
TEST(KelLimitsTest, ImageHeldOpenByAnotherProgramStaysAsItWas)
{
    KelScratchFolder Folder;
    Folder.WriteFile("script.kel", "int x;\nx = 1;\n");
    Folder.WriteFile("script.bin", "an older image");
    KelCompileResult Held;
    {
        // Opened as most programs open a file: sharing reading and writing,
        // not deletion or renaming.
        std::ifstream Holder(Folder.GetPath() / "script.bin", std::ios::binary);
        ASSERT_TRUE(Holder.is_open());
        Held = CompileFile("script.kel");
    }
    EXPECT_EQ(Held.m_sOutput, "TamCompiler::SaveProgram : could not write script.bin\n");
    EXPECT_EQ(Folder.ReadFile("script.bin"), "an older image");
    EXPECT_EQ(FolderEntries(Folder.GetPath()), (std::set<std::string>{"script.bin", "script.kel", "script.map"}));

    // Once it is let go, the next run replaces it.
    const KelCompileResult Released = CompileFile("script.kel");
    EXPECT_EQ(Released.m_sOutput, "");
    EXPECT_NE(LoadImage(Folder.ReadFile("script.bin")), nullptr);
}
#endif

// Output names taken by folders: the one way to refuse the outputs that
// holds for every user.
TEST(KelLimitsTest, OutputNamesTakenByFolders)
{
    KelScratchFolder Folder;
    Folder.WriteFile("script.kel", "int x;\nx = 1;\n");

    // No map, so no image: an older image stays as it was.
    fs::create_directory(Folder.GetPath() / "script.map");
    Folder.WriteFile("script.bin", "an older image");
    const KelCompileResult NoMap = CompileFile("script.kel");
    EXPECT_EQ(NoMap.m_sOutput, "script.map\nTamCompiler::Compile : map file could not be created\n");
    EXPECT_FALSE(NoMap.m_bProgram);
    EXPECT_EQ(Folder.ReadFile("script.bin"), "an older image");
    EXPECT_EQ(FolderEntries(Folder.GetPath()), (std::set<std::string>{"script.bin", "script.kel", "script.map"}));

    // The map is written, the image cannot be.
    fs::remove(Folder.GetPath() / "script.map");
    fs::remove(Folder.GetPath() / "script.bin");
    fs::create_directory(Folder.GetPath() / "script.bin");
    const KelCompileResult NoImage = CompileFile("script.kel");
    EXPECT_EQ(NoImage.m_sOutput, "TamCompiler::SaveProgram : could not write script.bin\n");
    EXPECT_TRUE(fs::is_directory(Folder.GetPath() / "script.bin"));
    EXPECT_EQ(FolderEntries(Folder.GetPath()), (std::set<std::string>{"script.bin", "script.kel", "script.map"}));
}

// A file name of 255 characters, the most a folder entry may have: the
// outputs' names are as long and are written all the same (a fault found
// with this table: the outputs were first written under their own name with a
// suffix, which no longer fitted, so no output could be written at all).
TEST(KelLimitsTest, OutputNamesOf255Characters)
{
    KelScratchFolder Folder;
    const std::string sStem(252, 'n');
    Folder.WriteFile(sStem + "kel", "int x;\nx = 1;\n");
    const KelCompileResult Result = CompileFile(sStem + "kel");
    EXPECT_EQ(Result.m_sOutput, "");
    EXPECT_TRUE(Result.m_bProgram);
    EXPECT_EQ(FolderEntries(Folder.GetPath()), (std::set<std::string>{sStem + "bin", sStem + "kel", sStem + "map"}));
}

// ---------------------------------------------------------------------------
// The length of the source's name, on the command line of KelCompiler.

struct KelRunResult
{
    std::string m_sOutput;
    int m_iStatus = -1;
};

// A program's printed text with "\n" line ends. Windows programs end their
// lines with CR LF; a line feed without its carriage return there is shown
// as "<LF>", so that it fails any comparison.
std::string FromConsoleText(const std::string& sText)
{
#if defined(_WIN32)
    std::string sLines;
    for (size_t i = 0; i < sText.size(); ++i)
    {
        if (sText[i] == '\r' && i + 1 < sText.size() && sText[i + 1] == '\n')
            continue;
        if (sText[i] == '\n' && (i == 0 || sText[i - 1] != '\r'))
            sLines += "<LF>";
        sLines += sText[i];
    }
    return sLines;
#else
    return sText;
#endif
}

// Runs KelCompiler with the arguments, in the current folder, through the
// shell: sh, or cmd.exe on Windows, where no argument holds a double quote
// and the whole line is quoted once more for cmd /c to take off.
KelRunResult RunCompiler(const std::vector<std::string>& Arguments)
{
    KelRunResult Result;
#if defined(_WIN32)
    std::string sCommand = std::string("\"\"") + KEL_COMPILER_PATH + "\"";
    for (const std::string& sArgument : Arguments)
        sCommand += " \"" + sArgument + "\"";
    sCommand += " 2>&1\"";
    FILE* pPipe = _popen(sCommand.c_str(), "rb");
#else
    std::string sCommand = std::string("'") + KEL_COMPILER_PATH + "'";
    for (const std::string& sArgument : Arguments)
        sCommand += " '" + sArgument + "'";
    sCommand += " 2>&1";
    FILE* pPipe = popen(sCommand.c_str(), "r");
#endif
    if (!pPipe)
        return Result;
    char acBuffer[4096];
    size_t uiRead;
    while ((uiRead = std::fread(acBuffer, 1, sizeof acBuffer, pPipe)) > 0)
        Result.m_sOutput.append(acBuffer, uiRead);
    Result.m_sOutput = FromConsoleText(Result.m_sOutput);
#if defined(_WIN32)
    Result.m_iStatus = _pclose(pPipe);
#else
    const int iStatus = pclose(pPipe);
    Result.m_iStatus = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
#endif
    return Result;
}

KelRunResult RunCompiler(const std::string& sArgument)
{
    return RunCompiler(std::vector<std::string>{sArgument});
}

// The outcomes of the command line: which files each run leaves, always with
// exit status 0.
TEST(KelLimitsTest, CommandLineOutcomes)
{
    KelScratchFolder Folder;
    KelRunResult Result = RunCompiler(std::vector<std::string>{});
    EXPECT_EQ(Result.m_sOutput, "No filename supplied.\n");
    EXPECT_EQ(Result.m_iStatus, 0);
    EXPECT_TRUE(FolderEntries(Folder.GetPath()).empty());

    // A correct script: the image and the map only.
    Folder.WriteFile("test.txt", "int n;\nn = Wait(1.5) + 2;\n");
    Result = RunCompiler("test.txt");
    EXPECT_EQ(Result.m_sOutput, "");
    EXPECT_EQ(Result.m_iStatus, 0);
    EXPECT_EQ(FolderEntries(Folder.GetPath()), (std::set<std::string>{"test.txt", "test.bin", "test.map"}));

    // Any further argument adds the manual and the function table.
    Result = RunCompiler(std::vector<std::string>{"test.txt", "x"});
    EXPECT_EQ(Result.m_sOutput, "");
    EXPECT_EQ(Result.m_iStatus, 0);
    EXPECT_EQ(FolderEntries(Folder.GetPath()), (std::set<std::string>{"test.txt", "test.bin", "test.map",
                                                                       "Contents.htm", "Manual.htm",
                                                                       "FunctionTable.bin"}));

    // A script with errors: its diagnostic, the manual rewritten, every older
    // output untouched.
    fs::remove(Folder.GetPath() / "Manual.htm");
    fs::remove(Folder.GetPath() / "Contents.htm");
    Folder.WriteFile("test.bin", "older image");
    Folder.WriteFile("test.map", "older map");
    Folder.WriteFile("FunctionTable.bin", "older table");
    Folder.WriteFile("test.txt", "int n;\nn = \"text\";\n");
    Result = RunCompiler(std::vector<std::string>{"test.txt", "x"});
    EXPECT_EQ(Result.m_sOutput, "test.txt(2) : error C0007: assign expression: cannot perform type conversion\n");
    EXPECT_EQ(Result.m_iStatus, 0);
    EXPECT_EQ(Folder.ReadFile("test.bin"), "older image");
    EXPECT_EQ(Folder.ReadFile("test.map"), "older map");
    EXPECT_EQ(Folder.ReadFile("FunctionTable.bin"), "older table");
    EXPECT_TRUE(Folder.Exists("Manual.htm"));
    EXPECT_TRUE(Folder.Exists("Contents.htm"));
}

// Names with spaces reach the program as one argument and give outputs of
// the same stem (on Windows through cmd.exe's quoting).
TEST(KelLimitsTest, SourceNameWithSpaces)
{
    KelScratchFolder Folder;
    fs::create_directory(Folder.GetPath() / "my scripts");
    Folder.WriteFile("my scripts/first script.txt", "int n;\nn = 1;\n");
    const KelRunResult Result = RunCompiler("my scripts/first script.txt");
    EXPECT_EQ(Result.m_sOutput, "");
    EXPECT_EQ(Result.m_iStatus, 0);
    EXPECT_EQ(FolderEntries(Folder.GetPath()),
              (std::set<std::string>{"my scripts", "my scripts/first script.txt", "my scripts/first script.bin",
                                     "my scripts/first script.map"}));
}

// A relative name of iLength characters: two folders of 200 characters and
// a file name ending in ".kel" (a single name may not exceed 255).
std::string NameOfLength(size_t uiLength)
{
    const std::string sFolders = std::string(200, 'd') + "/" + std::string(200, 'e') + "/";
    return sFolders + std::string(uiLength - sFolders.size() - 4, 'f') + ".kel";
}

TEST(KelLimitsTest, SourceNameLengths)
{
    KelScratchFolder Folder;
    const std::string sScript = "int x;\nx = 1;\n";

    // 2 characters leave none to replace: refused, nothing written.
    Folder.WriteFile("ab", sScript);
    KelRunResult Result = RunCompiler("ab");
    EXPECT_EQ(Result.m_sOutput, "Filename too short.\n");
    EXPECT_EQ(Result.m_iStatus, 0);
    EXPECT_EQ(FolderEntries(Folder.GetPath()), (std::set<std::string>{"ab"}));
    fs::remove(Folder.GetPath() / "ab");

    // 3 characters are replaced whole: abc gives "bin" and "map".
    Folder.WriteFile("abc", sScript);
    Result = RunCompiler("abc");
    EXPECT_EQ(Result.m_sOutput, "");
    EXPECT_EQ(FolderEntries(Folder.GetPath()), (std::set<std::string>{"abc", "bin", "map"}));
    for (const char* pName : {"abc", "bin", "map"})
        fs::remove(Folder.GetPath() / pName);

    // 500 characters are accepted; the image keeps the last 254 as its name.
    const std::string sLongest = NameOfLength(500);
    ASSERT_EQ(sLongest.size(), 500u);
    fs::create_directories(Folder.GetPath() / fs::path(sLongest).parent_path());
    Folder.WriteFile(sLongest, sScript);
    Result = RunCompiler(sLongest);
    EXPECT_EQ(Result.m_sOutput, "");
    EXPECT_EQ(Result.m_iStatus, 0);
    const std::string sStem = sLongest.substr(0, 497);
    const std::unique_ptr<KelProgram> pProgram = LoadImage(Folder.ReadFile(sStem + "bin"));
    ASSERT_NE(pProgram, nullptr);
    EXPECT_EQ(std::string(pProgram->m_szName), sLongest.substr(500 - 254));
    EXPECT_TRUE(Folder.Exists(sStem + "map"));

    // 501 characters are refused before anything is read or written.
    const std::string sTooLong = NameOfLength(501);
    Folder.WriteFile(sTooLong, sScript);
#if defined(_WIN32)
    // Windows lists the folder, and gives the status of its files, for no
    // name longer than MAX_PATH (Wine lists the wrong folder): the outputs
    // are looked for by opening them.
    Result = RunCompiler(sTooLong);
    EXPECT_EQ(Result.m_sOutput, "Filename too long.\n");
    EXPECT_EQ(Result.m_iStatus, 0);
    const std::string sTooLongStem = sTooLong.substr(0, 498);
    EXPECT_FALSE(std::ifstream(sTooLongStem + "bin").is_open());
    EXPECT_FALSE(std::ifstream(sTooLongStem + "map").is_open());
#else
    const std::set<std::string> Before = FolderEntries(Folder.GetPath());
    Result = RunCompiler(sTooLong);
    EXPECT_EQ(Result.m_sOutput, "Filename too long.\n");
    EXPECT_EQ(Result.m_iStatus, 0);
    EXPECT_EQ(FolderEntries(Folder.GetPath()), Before);
#endif
}
}
