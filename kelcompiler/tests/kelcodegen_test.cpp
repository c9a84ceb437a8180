// Code generation through whole compiles in this process: the numbering of
// the instruction list and the limits of the 16-bit operands.
//
// The listings of small scripts, worked out by hand, are script goldens in
// tests/scripts/listings/: each script expects its code with the map's lines
// ("// expect listing:") and its data table ("// expect atoms:") as the
// disassembler lists the image and the map.
//
// How the numbers in those listings and in the tests here come about:
// - Symbol numbers: the 430 built-in functions in catalogue order (Wait 0,
//   Random 1, RandomInt 2, ActivateCharacter 7, GetLastReturned 12, ...,
//   D_GetInventoryItem 429), "Me" 430, "Player" 431, then the script's
//   variables (at their declaration's ";") and literals (when read), in
//   source order, from 432.
// - Node lines: a node takes the line counter at the moment the parser builds
//   it. Reductions that need no lookahead run before the next token is read:
//   the token rules, the statement rules ending in ";" or "}", a sequence
//   node right after its statement, a while right after its body, a call at
//   its ")", an arithmetic operator right after its right operand (and a name
//   right after "+", "-", "/", "*"), constants at the literal. The other
//   expression rules (assignment, comparisons, a name at the start of an
//   expression) and an if (which must see whether "else" follows) run after
//   the following token was read, and carry that token's line.
// - Instruction lines: an instruction takes the line of the node that makes
//   it; then every node stamps the first instruction of each child's list
//   with its own line (except an if-else's else branch). So a statement's
//   first instruction has its sequence node's line, and the NOP that starts
//   every script has the line of the outermost sequence node, the last
//   statement's.

#include "kelcompiletestutil.h"

#include "kelarena.h"
#include "keltestcontext.h"
#include "kelfrontend.h"
#include "kelfunctionfiller.h"
#include "kelprinttext.h"
#include "kelscannedsource.h"
#include "keldiagnostics.h"
#include "kelinstructionset.h"
#include "kelintinstr.h"
#include "kelprogram.h"
#include "tamcompiler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr const char* g_pScriptFilename = "script.kel";
constexpr uint32_t g_ciHeaderSize = 276;

constexpr const char* g_pJumpMessage =
    "KelIntInstr::CascadeCompileIntermediateToFinalByteCode : Jump target to address out of 65535 range, "
    "script is too long.";
constexpr const char* g_pSymbolMessage =
    "KelIntInstr::CascadeCompileIntermediateToFinalByteCode : Symbol in DataTable out of 65535 range, "
    "script is too long.";

uint32_t ReadUInt32(const std::string& sBytes, size_t uiOffset)
{
    uint32_t uiValue = 0;
    for (int i = 3; i >= 0; --i)
        uiValue = (uiValue << 8) | static_cast<uint8_t>(sBytes.at(uiOffset + static_cast<size_t>(i)));
    return uiValue;
}

// The map file as "address:line", one per record.
std::vector<std::string> DecodeMap(const std::string& sMap)
{
    std::vector<std::string> Lines;
    for (size_t i = 0; i + 4 <= sMap.size(); i += 4)
    {
        const uint32_t uiRecord = ReadUInt32(sMap, i);
        Lines.push_back(std::to_string(uiRecord & 0xffff) + ":" + std::to_string(uiRecord >> 16));
    }
    return Lines;
}

std::string CodeOfImage(const std::string& sImage)
{
    if (sImage.size() < g_ciHeaderSize)
        return {};
    return sImage.substr(g_ciHeaderSize, ReadUInt32(sImage, 256));
}

// A compile without the test helper, so that older output files can be
// planted first and the instruction list looked at afterwards.
struct KelDirectCompile
{
    std::string m_sOutput;
    bool m_bProgram = false;
};

KelDirectCompile CompileDirectly(const std::string& sSource)
{
    FILE* pFile = std::fopen(g_pScriptFilename, "wb");
    EXPECT_TRUE(pFile);
    if (pFile)
    {
        std::fwrite(sSource.data(), 1, sSource.size(), pFile);
        std::fclose(pFile);
    }
    KelDirectCompile Result;
    SetPrintTextCapture(&Result.m_sOutput);
    TamCompiler Compiler;
    Result.m_bProgram = Compiler.Compile(g_pScriptFilename, false) != nullptr;
    SetPrintTextCapture(nullptr);
    return Result;
}

TEST(KelCodegen, InstructionsAreNumberedAlongTheList)
{
    // NOP, NOP (int a;), PUSH a, DISCARD, NOP (;), PUSH a, PRINT.
    KelTestContext Context;
    Context.FillCatalogue();
    {
        KelScannedSource Source(*Context, "int a; a; ; print a;");
        ASSERT_EQ(ParseScript(*Context), 0);
    }
    ASSERT_EQ(Context->m_iErrorCount, 0);
    KelArena Arena;
    KelIntInstr* pHead = KelIntInstr::GenIntCode(Context->m_pSyntaxTreeRoot, Arena);
    pHead->NumberInstructions(0);
    std::vector<int> Numbers;
    for (const KelIntInstr* pInstr = pHead; pInstr; pInstr = pInstr->GetNext())
        Numbers.push_back(pInstr->GetInstructionNumber());
    EXPECT_EQ(Numbers, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

// Limits of the 16-bit operands.

// k statements "1;": literal k is symbol 431 + k, its PUSH at 4 (k - 1).
std::string LiteralStatements(int iCount)
{
    std::string sSource;
    for (int i = 0; i < iCount; ++i)
        sSource += "1;\n";
    return sSource;
}

TEST(KelCodegenLimits, SymbolNumber65535CompilesAndCodeMayPass65535Bytes)
{
    // 65104 literals: the last is symbol 431 + 65104 = 65535. The code is
    // 4 * 65104 = 260416 bytes, without a jump, and compiles; the map keeps
    // the low 16 bits of the addresses.
    const int iCount = 65104;
    KelScratchFolder Folder;
    const KelCompileResult Result = CompileSource(g_pScriptFilename, LiteralStatements(iCount));
    EXPECT_EQ(Result.m_sOutput, "");
    ASSERT_TRUE(Result.m_bProgram);

    const std::string sCode = CodeOfImage(Result.m_sImage);
    ASSERT_EQ(sCode.size(), 4u * iCount);
    EXPECT_EQ(sCode.substr(0, 4), std::string("\x01\xb0\x01\x03", 4));             // PUSH 432, DISCARD
    EXPECT_EQ(sCode.substr(sCode.size() - 4), std::string("\x01\xff\xff\x03", 4)); // PUSH 65535, DISCARD
    EXPECT_EQ(ReadUInt32(Result.m_sImage, 264), 2u + iCount);                           // atoms from "Me" on

    // Records: the first NOP, then PUSH and DISCARD of statement k (line k)
    // at 4 (k - 1) and 4 (k - 1) + 3.
    ASSERT_EQ(Result.m_sMap.size(), 4u * (1 + 2 * iCount));
    EXPECT_EQ(ReadUInt32(Result.m_sMap, 0), static_cast<uint32_t>(iCount) << 16);
    for (int k = 1; k <= iCount; ++k)
    {
        const uint32_t uiPush = ReadUInt32(Result.m_sMap, 4u * (2 * k - 1));
        const uint32_t uiDiscard = ReadUInt32(Result.m_sMap, 4u * (2 * k));
        const uint32_t uiLine = static_cast<uint32_t>(k) << 16;
        ASSERT_EQ(uiPush, uiLine | ((4u * (k - 1)) & 0xffff)) << "statement " << k;
        ASSERT_EQ(uiDiscard, uiLine | ((4u * (k - 1) + 3) & 0xffff)) << "statement " << k;
    }
}

TEST(KelCodegenLimits, SymbolNumber65536FailsAndLeavesOlderFilesAlone)
{
    // One literal more: symbol 65536 cannot be an operand.
    KelScratchFolder Folder;
    Folder.WriteFile("script.bin", "older image");
    Folder.WriteFile("script.map", "older map");
    const KelDirectCompile Result = CompileDirectly(LiteralStatements(65105));
    EXPECT_EQ(Result.m_sOutput, g_pSymbolMessage);
    EXPECT_FALSE(Result.m_bProgram);
    EXPECT_EQ(Folder.ReadFile("script.bin"), "older image");
    EXPECT_EQ(Folder.ReadFile("script.map"), "older map");
}

// "int a;", then filler code of iBytes bytes ("a;" 4 bytes, "-a;" 5 bytes),
// then "if (a) ;" and "a;": PUSH a at iBytes, JUMP_IF_FALSE at iBytes + 3
// to the JOIN at iBytes + 6 (the empty statement takes no byte), the JOIN
// pointing back at iBytes + 3, then PUSH a and DISCARD.
std::string ScriptWithIfAt(int iBytes)
{
    std::string sSource = "int a;\n";
    int iNegations = 0;
    while ((iBytes - 5 * iNegations) % 4 != 0)
        ++iNegations;
    for (int i = 0; i < iNegations; ++i)
        sSource += "-a;\n";
    for (int i = 0; i < (iBytes - 5 * iNegations) / 4; ++i)
        sSource += "a;\n";
    return sSource + "if (a) ;\na;\n";
}

TEST(KelCodegenLimits, JumpTarget65535Compiles)
{
    // The JOIN at 65535 is the highest jump target; the code goes on to
    // 65542 bytes.
    KelScratchFolder Folder;
    const KelCompileResult Result = CompileSource(g_pScriptFilename, ScriptWithIfAt(65529));
    EXPECT_EQ(Result.m_sOutput, "");
    ASSERT_TRUE(Result.m_bProgram);
    const std::string sCode = CodeOfImage(Result.m_sImage);
    ASSERT_EQ(sCode.size(), 65542u);
    // PUSH a, JUMP_IF_FALSE 65535, JOIN 65532, PUSH a, DISCARD
    EXPECT_EQ(sCode.substr(65529), std::string("\x01\xb0\x01\x06\xff\xff\x08\xfc\xff\x01\xb0\x01\x03", 13));
    // The last four records: NOP of ";" and JOIN at 65535, then PUSH at
    // 65538 and DISCARD at 65541, wrapped to 2 and 5.
    const std::vector<std::string> Map = DecodeMap(Result.m_sMap);
    ASSERT_GE(Map.size(), 4u);
    const std::vector<std::string> Last(Map.end() - 4, Map.end());
    std::vector<std::string> Addresses;
    for (const std::string& sRecord : Last)
        Addresses.push_back(sRecord.substr(0, sRecord.find(':')));
    EXPECT_EQ(Addresses, (std::vector<std::string>{"65535", "65535", "2", "5"}));
}

TEST(KelCodegenLimits, JumpTarget65536FailsWithTheMessage)
{
    KelScratchFolder Folder;
    const KelCompileResult Result = CompileSource(g_pScriptFilename, ScriptWithIfAt(65530));
    EXPECT_EQ(Result.m_sOutput, g_pJumpMessage);
    EXPECT_FALSE(Result.m_bProgram);
    EXPECT_FALSE(Folder.Exists("script.bin"));
    EXPECT_FALSE(Folder.Exists("script.map"));
}

TEST(KelCodegenLimits, MillionStatementScriptCompiles)
{
    // "int a;" on line 1, then "a;" on lines 2 to 1000001: statement k at
    // 4 (k - 1), line k + 1. The first NOP has the last line, and lines
    // keep their low 16 bits in the map as addresses do.
    const int iCount = 1000000;
    std::string sSource = "int a;\n";
    sSource.reserve(sSource.size() + 3 * iCount);
    for (int i = 0; i < iCount; ++i)
        sSource += "a;\n";

    KelScratchFolder Folder;
    const KelCompileResult Result = CompileSource(g_pScriptFilename, sSource);
    EXPECT_EQ(Result.m_sOutput, "");
    ASSERT_TRUE(Result.m_bProgram);

    const std::string sCode = CodeOfImage(Result.m_sImage);
    ASSERT_EQ(sCode.size(), 4u * iCount);
    for (size_t i = 0; i < sCode.size(); i += 4)
        ASSERT_EQ(sCode.compare(i, 4, "\x01\xb0\x01\x03", 4), 0) << "at " << i;

    ASSERT_EQ(Result.m_sMap.size(), 4u * (2 + 2 * iCount));
    EXPECT_EQ(ReadUInt32(Result.m_sMap, 0), (1000001u & 0xffff) << 16);
    EXPECT_EQ(ReadUInt32(Result.m_sMap, 4), 1u << 16);
    for (int k = 1; k <= iCount; ++k)
    {
        const uint32_t uiLine = (static_cast<uint32_t>(k + 1) & 0xffff) << 16;
        const uint32_t uiAddress = 4u * (k - 1);
        ASSERT_EQ(ReadUInt32(Result.m_sMap, 8u * k), uiLine | (uiAddress & 0xffff)) << "statement " << k;
        ASSERT_EQ(ReadUInt32(Result.m_sMap, 8u * k + 4), uiLine | ((uiAddress + 3) & 0xffff)) << "statement " << k;
    }
}
}
