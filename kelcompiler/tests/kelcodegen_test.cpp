// End-to-end tests of code generation: small scripts are compiled in this
// process and their byte code, map file and program image are compared with
// listings worked out by hand.
//
// A listing has one row per intermediate instruction, NOPs included:
// (address, instruction, operand, line). The test turns the rows into the
// expected code bytes through the instruction table and into the expected
// map records, and decodes the produced code the same way, so a mismatch
// shows as a difference between two listings.
//
// How the numbers come about:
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

#include <bit>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr const char* g_pScriptFilename = "script.kel";
constexpr int g_ciNumberOfFunctions = 430;
constexpr int g_ciNone = -1; // no operand
constexpr uint32_t g_ciHeaderSize = 276;

constexpr const char* g_pJumpMessage =
    "KelIntInstr::CascadeCompileIntermediateToFinalByteCode : Jump target to address out of 65535 range, "
    "script is too long.";
constexpr const char* g_pSymbolMessage =
    "KelIntInstr::CascadeCompileIntermediateToFinalByteCode : Symbol in DataTable out of 65535 range, "
    "script is too long.";

struct KelListingRow
{
    int m_iAddress;
    int m_iCode;
    int m_iOperand; // symbol number or jump address; g_ciNone
    int m_iLine;
};

// One atom of the image's atom table as the script's symbols make it.
struct KelExpectedAtom
{
    uint8_t m_ucType;
    uint32_t m_uiValue;  // the 4 bytes of a plain atom
    bool m_bPointer;     // the 4 bytes are the offset of m_sExtra
    std::string m_sExtra;
};

KelExpectedAtom IntAtom(int32_t iValue) { return {2, static_cast<uint32_t>(iValue), false, {}}; }
KelExpectedAtom FloatAtom(float fValue) { return {1, std::bit_cast<uint32_t>(fValue), false, {}}; }
KelExpectedAtom StringAtom(const std::string& sText) { return {3, 0, true, sText + '\0'}; }
KelExpectedAtom UnsetStringAtom() { return {3, 0, true, std::string(1, '\0')}; } // a variable without text
KelExpectedAtom PointAtom() { return {7, 0, true, std::string(12, '\0')}; }
KelExpectedAtom WaypointAtom() { return {8, 0, false, {}}; }
KelExpectedAtom ObjectAtom() { return {9, 0, false, {}}; }
KelExpectedAtom QuaternionAtom() { return {10, 0, true, std::string(16, '\0')}; }
KelExpectedAtom CharacterAtom()
{
    // -1, one zero byte, "UnsetCharacter" with its zero, -1.
    std::string sRecord("\xff\xff\xff\xff", 4);
    sRecord += '\0';
    sRecord += std::string("UnsetCharacter", 14) + '\0';
    sRecord += std::string("\xff\xff\xff\xff", 4);
    return {5, 0, true, sRecord};
}

void AppendUInt16(std::string& sBytes, uint32_t uiValue)
{
    sBytes += static_cast<char>(uiValue & 0xff);
    sBytes += static_cast<char>((uiValue >> 8) & 0xff);
}

void AppendUInt32(std::string& sBytes, uint32_t uiValue)
{
    AppendUInt16(sBytes, uiValue & 0xffff);
    AppendUInt16(sBytes, uiValue >> 16);
}

uint32_t ReadUInt32(const std::string& sBytes, size_t uiOffset)
{
    uint32_t uiValue = 0;
    for (int i = 3; i >= 0; --i)
        uiValue = (uiValue << 8) | static_cast<uint8_t>(sBytes.at(uiOffset + static_cast<size_t>(i)));
    return uiValue;
}

std::string FormatInstruction(int iAddress, int iCode, int iOperand)
{
    const KelInstructionInfo* pInfo = GetInstructionInfo(iCode);
    std::string sText = std::to_string(iAddress) + " " + (pInfo ? pInfo->m_pMnemonic : "?" + std::to_string(iCode));
    if (iOperand != g_ciNone)
        sText += " " + std::to_string(iOperand);
    return sText;
}

bool HasOperand(int iCode)
{
    const KelInstructionInfo* pInfo = GetInstructionInfo(iCode);
    return pInfo && pInfo->m_Operand != KelOperandKind::NONE;
}

// The listing's instructions as code bytes; NOPs take none.
std::string EncodeListing(const std::vector<KelListingRow>& Listing)
{
    std::string sCode;
    for (const KelListingRow& Row : Listing)
    {
        if (Row.m_iCode == INSTR_NOP)
            continue;
        sCode += static_cast<char>(Row.m_iCode);
        if (HasOperand(Row.m_iCode))
            AppendUInt16(sCode, static_cast<uint32_t>(Row.m_iOperand));
    }
    return sCode;
}

std::vector<std::string> ListingCode(const std::vector<KelListingRow>& Listing)
{
    std::vector<std::string> Lines;
    for (const KelListingRow& Row : Listing)
        if (Row.m_iCode != INSTR_NOP)
            Lines.push_back(FormatInstruction(Row.m_iAddress, Row.m_iCode, Row.m_iOperand));
    return Lines;
}

std::vector<std::string> ListingMap(const std::vector<KelListingRow>& Listing)
{
    std::vector<std::string> Lines;
    for (const KelListingRow& Row : Listing)
        Lines.push_back(std::to_string(Row.m_iAddress & 0xffff) + ":" + std::to_string(Row.m_iLine & 0xffff));
    return Lines;
}

// A small decoding of produced byte code, one line per instruction.
std::vector<std::string> DecodeCode(const std::string& sCode)
{
    std::vector<std::string> Lines;
    size_t uiAddress = 0;
    while (uiAddress < sCode.size())
    {
        const int iCode = static_cast<uint8_t>(sCode[uiAddress]);
        int iOperand = g_ciNone;
        size_t uiSize = 1;
        if (HasOperand(iCode) && uiAddress + 3 <= sCode.size())
        {
            iOperand = static_cast<uint8_t>(sCode[uiAddress + 1]) | (static_cast<uint8_t>(sCode[uiAddress + 2]) << 8);
            uiSize = 3;
        }
        Lines.push_back(FormatInstruction(static_cast<int>(uiAddress), iCode, iOperand));
        uiAddress += uiSize;
    }
    return Lines;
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

// The image file of a compile of g_pScriptFilename: header, code, the atoms
// from "Me" on (the function atoms are not written) and their extra data.
std::string ExpectedImage(const std::string& sCode, const std::vector<KelExpectedAtom>& ScriptAtoms)
{
    std::vector<KelExpectedAtom> Atoms = {CharacterAtom(), CharacterAtom()}; // "Me", "Player"
    Atoms.insert(Atoms.end(), ScriptAtoms.begin(), ScriptAtoms.end());
    const uint32_t uiCodeSize = static_cast<uint32_t>(sCode.size());
    const uint32_t uiTableSize = static_cast<uint32_t>(Atoms.size());

    std::string sImage(g_pScriptFilename);
    sImage.resize(256, '\0');
    AppendUInt32(sImage, uiCodeSize);
    AppendUInt32(sImage, g_ciHeaderSize);
    AppendUInt32(sImage, uiTableSize);
    AppendUInt32(sImage, g_ciNumberOfFunctions);
    AppendUInt32(sImage, g_ciHeaderSize + uiCodeSize);
    sImage += sCode;
    uint32_t uiExtraOffset = g_ciHeaderSize + uiCodeSize + 5 * uiTableSize;
    std::string sExtra;
    for (const KelExpectedAtom& Atom : Atoms)
    {
        sImage += static_cast<char>(Atom.m_ucType);
        if (Atom.m_bPointer)
        {
            AppendUInt32(sImage, uiExtraOffset);
            uiExtraOffset += static_cast<uint32_t>(Atom.m_sExtra.size());
            sExtra += Atom.m_sExtra;
        }
        else
            AppendUInt32(sImage, Atom.m_uiValue);
    }
    return sImage + sExtra;
}

std::string CodeOfImage(const std::string& sImage)
{
    if (sImage.size() < g_ciHeaderSize)
        return {};
    return sImage.substr(g_ciHeaderSize, ReadUInt32(sImage, 256));
}

struct KelCodegenCase
{
    const char* m_pName;
    const char* m_pSource;
    std::vector<KelListingRow> m_Listing;
    std::vector<KelExpectedAtom> m_Atoms; // from symbol 432 on
};

const std::vector<KelCodegenCase>& CodegenCases()
{
    static const std::vector<KelCodegenCase> Cases = {
        {// Only the empty start of the statement list: one NOP, no code.
         "EmptyScript",
         "",
         {{0, INSTR_NOP, g_ciNone, 1}},
         {}},

        {// Declarations and empty statements are one NOP each; "{ }" is its
         // empty statement list, "{ ; }" that list and the ";". Every kind
         // of variable makes its atom. i 432, f 433, s 434, p 435, w 436,
         // c 437, o 438, q 439. The last sequence node is built at the "}"
         // of line 2.
         "DeclarationsAndEmptyStatements",
         "int i; float f; string s; point p; waypoint w; character c; object o; quaternion q;\n"
         "; { } { ; }\n",
         {{0, INSTR_NOP, g_ciNone, 2},
          {0, INSTR_NOP, g_ciNone, 1}, {0, INSTR_NOP, g_ciNone, 1}, {0, INSTR_NOP, g_ciNone, 1},
          {0, INSTR_NOP, g_ciNone, 1}, {0, INSTR_NOP, g_ciNone, 1}, {0, INSTR_NOP, g_ciNone, 1},
          {0, INSTR_NOP, g_ciNone, 1}, {0, INSTR_NOP, g_ciNone, 1},
          {0, INSTR_NOP, g_ciNone, 2},                              // ;
          {0, INSTR_NOP, g_ciNone, 2},                              // { }
          {0, INSTR_NOP, g_ciNone, 2}, {0, INSTR_NOP, g_ciNone, 2}}, // { ; }
         {IntAtom(0), FloatAtom(0.0f), UnsetStringAtom(), PointAtom(), WaypointAtom(), CharacterAtom(),
          ObjectAtom(), QuaternionAtom()}},

        {// Every operator, grouped left to right on its level; u 432, w 433
         // (waypoints are VOID in expressions, so no type rule objects).
         "EveryOperator",
         "waypoint u; waypoint w;\n"
         "u + w - u / w * u < w <= u > w >= u != w == u && w || u;\n"
         "-u; !w;",
         {{0, INSTR_NOP, g_ciNone, 3},
          {0, INSTR_NOP, g_ciNone, 1},
          {0, INSTR_NOP, g_ciNone, 1},
          {0, INSTR_PUSH, 432, 2},
          {3, INSTR_PUSH, 433, 2},
          {6, INSTR_ADD, g_ciNone, 2},
          {7, INSTR_PUSH, 432, 2},
          {10, INSTR_SUBTRACT, g_ciNone, 2},
          {11, INSTR_PUSH, 433, 2},
          {14, INSTR_DIVIDE, g_ciNone, 2},
          {15, INSTR_PUSH, 432, 2},
          {18, INSTR_MULTIPLY, g_ciNone, 2},
          {19, INSTR_PUSH, 433, 2},
          {22, INSTR_LESS, g_ciNone, 2},
          {23, INSTR_PUSH, 432, 2},
          {26, INSTR_LESS_EQUAL, g_ciNone, 2},
          {27, INSTR_PUSH, 433, 2},
          {30, INSTR_GREATER, g_ciNone, 2},
          {31, INSTR_PUSH, 432, 2},
          {34, INSTR_GREATER_EQUAL, g_ciNone, 2},
          {35, INSTR_PUSH, 433, 2},
          {38, INSTR_NOT_EQUAL, g_ciNone, 2},
          {39, INSTR_PUSH, 432, 2},
          {42, INSTR_EQUAL, g_ciNone, 2},
          {43, INSTR_PUSH, 433, 2},
          {46, INSTR_AND, g_ciNone, 2},
          {47, INSTR_PUSH, 432, 2},
          {50, INSTR_OR, g_ciNone, 2},
          {51, INSTR_DISCARD, g_ciNone, 2},
          {52, INSTR_PUSH, 432, 3},
          {55, INSTR_NEGATE, g_ciNone, 3},
          {56, INSTR_DISCARD, g_ciNone, 3},
          {57, INSTR_PUSH, 433, 3},
          {60, INSTR_NOT, g_ciNone, 3},
          {61, INSTR_DISCARD, g_ciNone, 3}},
         {WaypointAtom(), WaypointAtom()}},

        {// Variables and literals interleave in source order: x 432,
         // intconst1 (7) 433, f 434, fltconst2 (2.5) 435, s 436,
         // strconst3 "hi" 437, intconst4 (3) 438. A chained assignment
         // assigns the inner target first; the input statement is one NOP.
         "AssignPrintInput",
         "int x;\n"
         "x = 7;\n"
         "float f;\n"
         "f = 2.5;\n"
         "string s;\n"
         "s = \"hi\";\n"
         "x = f = 3;\n"
         "print s;\n"
         "print Me;\n"
         "print Player;\n"
         "input x;\n",
         {{0, INSTR_NOP, g_ciNone, 11},
          {0, INSTR_NOP, g_ciNone, 1},
          {0, INSTR_PUSH, 433, 2},
          {3, INSTR_ASSIGN, 432, 2},
          {6, INSTR_DISCARD, g_ciNone, 2},
          {7, INSTR_NOP, g_ciNone, 3},
          {7, INSTR_PUSH, 435, 4},
          {10, INSTR_ASSIGN, 434, 4},
          {13, INSTR_DISCARD, g_ciNone, 4},
          {14, INSTR_NOP, g_ciNone, 5},
          {14, INSTR_PUSH, 437, 6},
          {17, INSTR_ASSIGN, 436, 6},
          {20, INSTR_DISCARD, g_ciNone, 6},
          {21, INSTR_PUSH, 438, 7},
          {24, INSTR_ASSIGN, 434, 7},
          {27, INSTR_ASSIGN, 432, 7},
          {30, INSTR_DISCARD, g_ciNone, 7},
          {31, INSTR_PUSH, 436, 8},
          {34, INSTR_PRINT, g_ciNone, 8},
          {35, INSTR_PUSH, 430, 9},
          {38, INSTR_PRINT, g_ciNone, 9},
          {39, INSTR_PUSH, 431, 10},
          {42, INSTR_PRINT, g_ciNone, 10},
          {43, INSTR_NOP, g_ciNone, 11}},
         {IntAtom(0), IntAtom(7), FloatAtom(0.0f), FloatAtom(2.5f), UnsetStringAtom(), StringAtom("hi"),
          IntAtom(3)}},

        {// Calls push their arguments left to right, then the function.
         // intconst1 432, intconst2 433, intconst3 434, fltconst4 (1.0) 435,
         // fltconst5 (2.0) 436. The RandomInt call is built at its ")" on
         // line 6 and stamps both arguments' first instructions; its first
         // argument's "+" is built at the 2 on line 4.
         "Calls",
         "GetLastReturned();\n"
         "RandomInt(\n"
         "  1\n"
         "  + 2,\n"
         "  3\n"
         ");\n"
         "Wait(Random(1.0, 2.0));\n"
         "ActivateCharacter(Me);\n"
         "D_GetInventoryItem(GetLastReturned());\n",
         {{0, INSTR_NOP, g_ciNone, 9},
          {0, INSTR_PUSH, 12, 1},
          {3, INSTR_CALL, g_ciNone, 1},
          {4, INSTR_DISCARD, g_ciNone, 1},
          {5, INSTR_PUSH, 432, 6},
          {8, INSTR_PUSH, 433, 4},
          {11, INSTR_ADD, g_ciNone, 4},
          {12, INSTR_PUSH, 434, 6},
          {15, INSTR_PUSH, 2, 6},
          {18, INSTR_CALL, g_ciNone, 6},
          {19, INSTR_DISCARD, g_ciNone, 6},
          {20, INSTR_PUSH, 435, 7},
          {23, INSTR_PUSH, 436, 7},
          {26, INSTR_PUSH, 1, 7},
          {29, INSTR_CALL, g_ciNone, 7},
          {30, INSTR_PUSH, 0, 7},
          {33, INSTR_CALL, g_ciNone, 7},
          {34, INSTR_DISCARD, g_ciNone, 7},
          {35, INSTR_PUSH, 430, 8},
          {38, INSTR_PUSH, 7, 8},
          {41, INSTR_CALL, g_ciNone, 8},
          {42, INSTR_DISCARD, g_ciNone, 8},
          {43, INSTR_PUSH, 12, 9},
          {46, INSTR_CALL, g_ciNone, 9},
          {47, INSTR_PUSH, 429, 9},
          {50, INSTR_CALL, g_ciNone, 9},
          {51, INSTR_DISCARD, g_ciNone, 9}},
         {IntAtom(1), IntAtom(2), IntAtom(3), FloatAtom(1.0f), FloatAtom(2.0f)}},

        {// Lines inside one statement. a 432, intconst1 433, fltconst2 434,
         // intconst3 435. "+" is built at the a on line 5, the call at its
         // ")" on line 9 and "*" right after it; the assignment waits for
         // the ";" of line 10, "<" for the ";" of line 14.
         "ExpressionLines",
         "int a;\n"
         "a =\n"
         "  1\n"
         "  +\n"
         "  a\n"
         "  *\n"
         "  Wait(\n"
         "  2.5\n"
         "  )\n"
         "  ;\n"
         "print a\n"
         "  <\n"
         "  1\n"
         "  ;\n",
         {{0, INSTR_NOP, g_ciNone, 14},
          {0, INSTR_NOP, g_ciNone, 1},
          {0, INSTR_PUSH, 433, 10},
          {3, INSTR_PUSH, 432, 5},
          {6, INSTR_ADD, g_ciNone, 5},
          {7, INSTR_PUSH, 434, 9},
          {10, INSTR_PUSH, 0, 9},
          {13, INSTR_CALL, g_ciNone, 9},
          {14, INSTR_MULTIPLY, g_ciNone, 9},
          {15, INSTR_ASSIGN, 432, 10},
          {18, INSTR_DISCARD, g_ciNone, 10},
          {19, INSTR_PUSH, 432, 14},
          {22, INSTR_PUSH, 435, 14},
          {25, INSTR_LESS, g_ciNone, 14},
          {26, INSTR_PRINT, g_ciNone, 14}},
         {IntAtom(0), IntAtom(1), FloatAtom(2.5f), IntAtom(1)}},

        {// c 432, intconst1 433. The if is built only when "print" on
         // line 4 has been read, so its own instructions and the first
         // instruction of each of its children carry line 4; the rest of
         // the then statement keeps line 3. The false jump lands on the
         // JOIN, which points back at it.
         "If",
         "int c;\n"
         "if (c)\n"
         "  c = 1;\n"
         "print c;\n",
         {{0, INSTR_NOP, g_ciNone, 4},
          {0, INSTR_NOP, g_ciNone, 1},
          {0, INSTR_PUSH, 432, 4},
          {3, INSTR_JUMP_IF_FALSE, 13, 4},
          {6, INSTR_PUSH, 433, 4},
          {9, INSTR_ASSIGN, 432, 3},
          {12, INSTR_DISCARD, g_ciNone, 3},
          {13, INSTR_JOIN, 3, 4},
          {16, INSTR_PUSH, 432, 4},
          {19, INSTR_PRINT, g_ciNone, 4}},
         {IntAtom(0), IntAtom(1)}},

        {// An if that ends the script sees the end of input, behind the
         // last line end: line 2.
         "IfAtTheEnd",
         "int c; if (c) c = 1;\n",
         {{0, INSTR_NOP, g_ciNone, 2},
          {0, INSTR_NOP, g_ciNone, 1},
          {0, INSTR_PUSH, 432, 2},
          {3, INSTR_JUMP_IF_FALSE, 13, 2},
          {6, INSTR_PUSH, 433, 2},
          {9, INSTR_ASSIGN, 432, 1},
          {12, INSTR_DISCARD, g_ciNone, 1},
          {13, INSTR_JOIN, 3, 2}},
         {IntAtom(0), IntAtom(1)}},

        {// c 432, intconst1..3 433..435. The if-else is built at the last
         // "}" (line 10). Blocks start with the NOP of their statement list.
         // The then block's NOP is stamped with line 10; the else block's
         // is not stamped and keeps the line of its own sequence node (9).
         // The false jump lands on the middle JOIN, the then branch's jump
         // on the final JOIN; each JOIN points back at its jump.
         "IfElseWithBlocks",
         "int c;\n"
         "if (c)\n"
         "{\n"
         "  c = 1;\n"
         "  c = 2;\n"
         "}\n"
         "else\n"
         "{\n"
         "  c = 3;\n"
         "}",
         {{0, INSTR_NOP, g_ciNone, 10},
          {0, INSTR_NOP, g_ciNone, 1},
          {0, INSTR_PUSH, 432, 10},
          {3, INSTR_JUMP_IF_FALSE, 23, 10},
          {6, INSTR_NOP, g_ciNone, 10},
          {6, INSTR_PUSH, 433, 4},
          {9, INSTR_ASSIGN, 432, 4},
          {12, INSTR_DISCARD, g_ciNone, 4},
          {13, INSTR_PUSH, 434, 5},
          {16, INSTR_ASSIGN, 432, 5},
          {19, INSTR_DISCARD, g_ciNone, 5},
          {20, INSTR_JUMP, 33, 10},
          {23, INSTR_JOIN, 3, 10},
          {26, INSTR_NOP, g_ciNone, 9},
          {26, INSTR_PUSH, 435, 9},
          {29, INSTR_ASSIGN, 432, 9},
          {32, INSTR_DISCARD, g_ciNone, 9},
          {33, INSTR_JOIN, 20, 10}},
         {IntAtom(0), IntAtom(1), IntAtom(2), IntAtom(3)}},

        {// The else belongs to the inner if (built at the ";" of line 6);
         // the outer if without else is built when "print" on line 7 has
         // been read. c 432, intconst1 433, intconst2 434.
         "NestedIfTakesTheElse",
         "int c;\n"
         "if (c)\n"
         "  if (c)\n"
         "    c = 1;\n"
         "  else\n"
         "    c = 2;\n"
         "print c;\n",
         {{0, INSTR_NOP, g_ciNone, 7},
          {0, INSTR_NOP, g_ciNone, 1},
          {0, INSTR_PUSH, 432, 7},
          {3, INSTR_JUMP_IF_FALSE, 35, 7},
          {6, INSTR_PUSH, 432, 7},
          {9, INSTR_JUMP_IF_FALSE, 22, 6},
          {12, INSTR_PUSH, 433, 6},
          {15, INSTR_ASSIGN, 432, 4},
          {18, INSTR_DISCARD, g_ciNone, 4},
          {19, INSTR_JUMP, 32, 6},
          {22, INSTR_JOIN, 9, 6},
          {25, INSTR_PUSH, 434, 6},
          {28, INSTR_ASSIGN, 432, 6},
          {31, INSTR_DISCARD, g_ciNone, 6},
          {32, INSTR_JOIN, 19, 6},
          {35, INSTR_JOIN, 3, 7},
          {38, INSTR_PUSH, 432, 7},
          {41, INSTR_PRINT, g_ciNone, 7}},
         {IntAtom(0), IntAtom(1), IntAtom(2)}},

        {// The while is built at the "}" of its body (line 6). The backward
         // jump goes to the condition's first instruction (7); the exit
         // jump lands right behind the backward jump (31), where the exit
         // NOP takes no byte. c 432, intconst1 (3) 433, intconst2 (0) 434,
         // intconst3 (1) 435.
         "While",
         "int c;\n"
         "c = 3;\n"
         "while (c > 0)\n"
         "{\n"
         "  c = c - 1;\n"
         "}\n"
         "print c;\n",
         {{0, INSTR_NOP, g_ciNone, 7},
          {0, INSTR_NOP, g_ciNone, 1},
          {0, INSTR_PUSH, 433, 2},
          {3, INSTR_ASSIGN, 432, 2},
          {6, INSTR_DISCARD, g_ciNone, 2},
          {7, INSTR_PUSH, 432, 6},
          {10, INSTR_PUSH, 434, 3},
          {13, INSTR_GREATER, g_ciNone, 3},
          {14, INSTR_JUMP_IF_FALSE, 31, 6},
          {17, INSTR_NOP, g_ciNone, 6},
          {17, INSTR_PUSH, 432, 5},
          {20, INSTR_PUSH, 435, 5},
          {23, INSTR_SUBTRACT, g_ciNone, 5},
          {24, INSTR_ASSIGN, 432, 5},
          {27, INSTR_DISCARD, g_ciNone, 5},
          {28, INSTR_JUMP, 7, 6},
          {31, INSTR_NOP, g_ciNone, 6},
          {31, INSTR_PUSH, 432, 7},
          {34, INSTR_PRINT, g_ciNone, 7}},
         {IntAtom(0), IntAtom(3), IntAtom(0), IntAtom(1)}},
    };
    return Cases;
}

void PrintTo(const KelCodegenCase& Case, std::ostream* pStream)
{
    *pStream << Case.m_pName;
}

// Where two byte strings part, for a readable failure.
std::string FirstDifference(const std::string& sActual, const std::string& sExpected)
{
    size_t i = 0;
    while (i < sActual.size() && i < sExpected.size() && sActual[i] == sExpected[i])
        ++i;
    if (i == sActual.size() && i == sExpected.size())
        return "none";
    return "offset " + std::to_string(i) + " (sizes " + std::to_string(sActual.size()) + " and " +
           std::to_string(sExpected.size()) + ")";
}

class KelCodegenTest : public testing::TestWithParam<KelCodegenCase>
{
};

TEST_P(KelCodegenTest, ImageAndMapMatchTheListing)
{
    const KelCodegenCase& Case = GetParam();

    // The listing must add up: every address is the previous one plus the
    // previous instruction's size.
    int iAddress = 0;
    for (const KelListingRow& Row : Case.m_Listing)
    {
        ASSERT_EQ(Row.m_iAddress, iAddress)
            << "listing row " << FormatInstruction(Row.m_iAddress, Row.m_iCode, Row.m_iOperand);
        ASSERT_EQ(HasOperand(Row.m_iCode), Row.m_iOperand != g_ciNone);
        iAddress += GetInstructionSize(Row.m_iCode);
    }

    KelScratchFolder Folder;
    const KelCompileResult Result = CompileSource(g_pScriptFilename, Case.m_pSource);
    EXPECT_EQ(Result.m_sOutput, "");
    ASSERT_TRUE(Result.m_bProgram);

    EXPECT_EQ(DecodeCode(CodeOfImage(Result.m_sImage)), ListingCode(Case.m_Listing));
    EXPECT_EQ(DecodeMap(Result.m_sMap), ListingMap(Case.m_Listing));
    EXPECT_EQ(Result.m_sMap.size(), 4 * Case.m_Listing.size());

    const std::string sImage = ExpectedImage(EncodeListing(Case.m_Listing), Case.m_Atoms);
    EXPECT_EQ(FirstDifference(Result.m_sImage, sImage), "none") << "image bytes";
}

INSTANTIATE_TEST_SUITE_P(Listings, KelCodegenTest, testing::ValuesIn(CodegenCases()),
                         [](const testing::TestParamInfo<KelCodegenCase>& Info) { return Info.param.m_pName; });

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
