// Tests of the listing of program images. The images, maps and function
// tables are put together byte by byte from the file formats; the expected
// listings are worked out by hand from the format rules in
// keldisassembler.h.

#include "keldisassembler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace
{
// Instruction codes of the virtual machine, as the byte code carries them.
constexpr uint8_t s_ucNop = 0;
constexpr uint8_t s_ucPush = 1;
constexpr uint8_t s_ucAssign = 2;
constexpr uint8_t s_ucDiscard = 3;
constexpr uint8_t s_ucPrint = 4;
constexpr uint8_t s_ucJump = 5;
constexpr uint8_t s_ucJumpIfFalse = 6;
constexpr uint8_t s_ucAdd = 7;
constexpr uint8_t s_ucJoin = 8;
constexpr uint8_t s_ucCall = 9;
constexpr uint8_t s_ucLess = 13;
constexpr uint8_t s_ucEqual = 18;

// Atom type codes of the image.
constexpr uint8_t s_ucAtomNone = 0;
constexpr uint8_t s_ucAtomFloat = 1;
constexpr uint8_t s_ucAtomInt = 2;
constexpr uint8_t s_ucAtomString = 3;
constexpr uint8_t s_ucAtomCharacter = 5;
constexpr uint8_t s_ucAtomFunction = 6;
constexpr uint8_t s_ucAtomPoint = 7;
constexpr uint8_t s_ucAtomWaypoint = 8;
constexpr uint8_t s_ucAtomObject = 9;
constexpr uint8_t s_ucAtomQuaternion = 10;

void Put16(std::vector<uint8_t>& Bytes, uint32_t uiValue)
{
    Bytes.push_back(static_cast<uint8_t>(uiValue));
    Bytes.push_back(static_cast<uint8_t>(uiValue >> 8));
}

void Put32(std::vector<uint8_t>& Bytes, uint32_t uiValue)
{
    for (int i = 0; i < 4; ++i)
        Bytes.push_back(static_cast<uint8_t>(uiValue >> (8 * i)));
}

void Patch32(std::vector<uint8_t>& Bytes, size_t uiOffset, uint32_t uiValue)
{
    for (int i = 0; i < 4; ++i)
        Bytes.at(uiOffset + i) = static_cast<uint8_t>(uiValue >> (8 * i));
}

// A program image file: 256 name bytes, code size L, 276, atom count T,
// function count n, 276 + L, the code, T atoms of 5 bytes (type, then the
// value or the offset of the atom's extra data), the extra data back to back.
class KelImageBuilder
{
public:
    KelImageBuilder& Name(const std::string& sName)
    {
        m_sName = sName;
        return *this;
    }
    KelImageBuilder& Functions(int32_t iFunctions)
    {
        m_iFunctions = iFunctions;
        return *this;
    }
    KelImageBuilder& Op(uint8_t ucCode)
    {
        m_Code.push_back(ucCode);
        return *this;
    }
    KelImageBuilder& Op(uint8_t ucCode, uint32_t uiOperand)
    {
        m_Code.push_back(ucCode);
        Put16(m_Code, uiOperand);
        return *this;
    }
    KelImageBuilder& Plain(uint8_t ucType, uint32_t uiValue)
    {
        m_Atoms.push_back({ucType, uiValue, {}, false});
        return *this;
    }
    KelImageBuilder& Int(int32_t iValue) { return Plain(s_ucAtomInt, static_cast<uint32_t>(iValue)); }
    KelImageBuilder& Float(uint32_t uiBits) { return Plain(s_ucAtomFloat, uiBits); }
    KelImageBuilder& Pointer(uint8_t ucType, std::vector<uint8_t> Extra)
    {
        m_Atoms.push_back({ucType, 0, std::move(Extra), true});
        return *this;
    }
    KelImageBuilder& String(const std::string& sText)
    {
        std::vector<uint8_t> Extra(sText.begin(), sText.end());
        Extra.push_back(0);
        return Pointer(s_ucAtomString, Extra);
    }
    KelImageBuilder& Character(int32_t iId, const std::string& sName16, int32_t iInstance)
    {
        std::vector<uint8_t> Extra;
        Put32(Extra, static_cast<uint32_t>(iId));
        std::string sName = sName16;
        sName.resize(16, '\0');
        Extra.insert(Extra.end(), sName.begin(), sName.end());
        Put32(Extra, static_cast<uint32_t>(iInstance));
        return Pointer(s_ucAtomCharacter, Extra);
    }
    // -1, a zero byte, "UnsetCharacter" and its zero, -1.
    KelImageBuilder& UnsetCharacter() { return Character(-1, std::string("\0UnsetCharacter", 15), -1); }
    KelImageBuilder& Words(uint8_t ucType, const std::vector<uint32_t>& Words)
    {
        std::vector<uint8_t> Extra;
        for (uint32_t uiWord : Words)
            Put32(Extra, uiWord);
        return Pointer(ucType, Extra);
    }
    // "Me" and "Player", which every compiled image starts with.
    KelImageBuilder& MeAndPlayer() { return UnsetCharacter().UnsetCharacter(); }

    std::vector<uint8_t> Build() const
    {
        std::vector<uint8_t> Bytes(m_sName.begin(), m_sName.end());
        Bytes.resize(256, 0);
        const uint32_t uiCodeSize = static_cast<uint32_t>(m_Code.size());
        Put32(Bytes, uiCodeSize);
        Put32(Bytes, 276);
        Put32(Bytes, static_cast<uint32_t>(m_Atoms.size()));
        Put32(Bytes, static_cast<uint32_t>(m_iFunctions));
        Put32(Bytes, 276 + uiCodeSize);
        Bytes.insert(Bytes.end(), m_Code.begin(), m_Code.end());
        uint32_t uiRunning = 276 + uiCodeSize + 5 * static_cast<uint32_t>(m_Atoms.size());
        for (const KelTestAtom& Atom : m_Atoms)
        {
            Bytes.push_back(Atom.m_ucType);
            Put32(Bytes, Atom.m_bPointer ? uiRunning : Atom.m_uiValue);
            uiRunning += static_cast<uint32_t>(Atom.m_Extra.size());
        }
        for (const KelTestAtom& Atom : m_Atoms)
            Bytes.insert(Bytes.end(), Atom.m_Extra.begin(), Atom.m_Extra.end());
        return Bytes;
    }

private:
    struct KelTestAtom
    {
        uint8_t m_ucType;
        uint32_t m_uiValue;
        std::vector<uint8_t> m_Extra;
        bool m_bPointer;
    };
    std::string m_sName = "t.txt";
    int32_t m_iFunctions = 430;
    std::vector<uint8_t> m_Code;
    std::vector<KelTestAtom> m_Atoms;
};

// A map file: one record of 16-bit address and 16-bit line per intermediate
// instruction.
std::vector<uint8_t> BuildMap(const std::vector<std::pair<uint32_t, uint32_t>>& Records)
{
    std::vector<uint8_t> Bytes;
    for (const auto& [uiAddress, uiLine] : Records)
    {
        Put16(Bytes, uiAddress);
        Put16(Bytes, uiLine);
    }
    return Bytes;
}

// A function table: 100, 133, 0, 0, the count, 0, then per function the atom
// type 6 and the identifier.
std::vector<uint8_t> BuildFunctionTable(const std::vector<int32_t>& Identifiers)
{
    std::vector<uint8_t> Bytes;
    for (uint32_t uiValue : {100u, 133u, 0u, 0u, static_cast<uint32_t>(Identifiers.size()), 0u})
        Put32(Bytes, uiValue);
    for (int32_t iIdentifier : Identifiers)
    {
        Bytes.push_back(s_ucAtomFunction);
        Put32(Bytes, static_cast<uint32_t>(iIdentifier));
    }
    return Bytes;
}

struct KelRun
{
    bool m_bListed = false;
    std::string m_sListing;
    std::vector<std::string> m_Faults;
    std::string m_sError;
};

KelRun Disassemble(const std::vector<uint8_t>& Image, const std::optional<std::vector<uint8_t>>& Map = std::nullopt,
                   const std::optional<std::vector<uint8_t>>& FunctionTable = std::nullopt)
{
    KelDisassembler Disassembler;
    Disassembler.SetImage("t.bin", Image);
    if (Map)
        Disassembler.SetMap("t.map", *Map);
    if (FunctionTable)
        Disassembler.SetFunctionTable("F.bin", *FunctionTable);
    KelRun Run;
    Run.m_bListed = Disassembler.Disassemble();
    Run.m_sListing = Disassembler.GetListing();
    Run.m_Faults = Disassembler.GetFaults();
    Run.m_sError = Disassembler.GetError();
    return Run;
}

// A loop with an if-else in its body, as the code generator lays it out:
//
//   1  int c;
//   2  while (c < 3) {
//   3    if (c == 1) print "one"; else c = 5;
//   4  }
//
// Atoms: 430 Me, 431 Player, 432 c (INT 0), 433 INT 3, 434 INT 1,
// 435 STRING "one", 436 INT 5. Intermediate instructions, their addresses
// (NOPs take no byte, PUSH/ASSIGN/jumps 3 bytes, the rest 1) and lines:
//   NOP (start of the script)   0  4      NOP (start of the block)  10  4
//   NOP (declaration of c)      0  1      PUSH 432 (c)              10  3
//   PUSH 432 (c)  loop start    0  4      PUSH 434 (1)              13  3
//   PUSH 433 (3)                3  2      EQUAL                     16  3
//   LESS                        6  2      JUMP_IF_FALSE -> JOIN     17  3
//   JUMP_IF_FALSE -> exit NOP   7  4      PUSH 435 ("one")          20  3
//   PRINT                      23  3      JUMP -> last JOIN         24  3
//   JOIN 17 (else branch)      27  3      PUSH 436 (5)              30  3
//   ASSIGN 432                 33  3      DISCARD                   36  3
//   JOIN 24                    37  3      JUMP 0 (back to the test) 40  4
//   NOP (exit of the loop)     43  4
// Code size 43. File: 276 + 43 + 7 atoms * 5 + 24 + 24 + 4 ("one" and its
// zero) = 406 bytes.
KelImageBuilder LoopImage()
{
    KelImageBuilder Builder;
    Builder.Name("loop.txt").MeAndPlayer().Int(0).Int(3).Int(1).String("one").Int(5);
    Builder.Op(s_ucPush, 432).Op(s_ucPush, 433).Op(s_ucLess).Op(s_ucJumpIfFalse, 43);
    Builder.Op(s_ucPush, 432).Op(s_ucPush, 434).Op(s_ucEqual).Op(s_ucJumpIfFalse, 27);
    Builder.Op(s_ucPush, 435).Op(s_ucPrint).Op(s_ucJump, 37);
    Builder.Op(s_ucJoin, 17).Op(s_ucPush, 436).Op(s_ucAssign, 432).Op(s_ucDiscard);
    Builder.Op(s_ucJoin, 24).Op(s_ucJump, 0);
    return Builder;
}

std::vector<uint8_t> LoopMap()
{
    return BuildMap({{0, 4},  {0, 1},  {0, 4},  {3, 2},  {6, 2},  {7, 4},  {10, 4}, {10, 3}, {13, 3}, {16, 3}, {17, 3},
                     {20, 3}, {23, 3}, {24, 3}, {27, 3}, {30, 3}, {33, 3}, {36, 3}, {37, 3}, {40, 4}, {43, 4}});
}

std::vector<std::string> Lines(const std::string& sText)
{
    std::vector<std::string> Result;
    std::istringstream Stream(sText);
    std::string sLine;
    while (std::getline(Stream, sLine))
        Result.push_back(sLine);
    return Result;
}
}

// Labels stand before the first line at a jump's target; the JOINs' operands
// (the jumps that land on them) make none. The map's NOP records are lines of
// their own at the address of what follows them; the loop's exit NOP stands
// at the end of the code, after the label of the exit jump.
TEST(KelDisassemblerListing, LoopWithBranchesAndMap)
{
    const KelRun Run = Disassemble(LoopImage().Build(), LoopMap());
    ASSERT_TRUE(Run.m_bListed) << Run.m_sError;
    EXPECT_EQ(Run.m_sListing, R"(image "loop.txt": code 43 bytes, 7 atoms after 430 functions, file 406 bytes (as stated)
map "t.map": 21 records
data
   430  CHARACTER   unset
   431  CHARACTER   unset
   432  INT         0
   433  INT         3
   434  INT         1
   435  STRING      "one"
   436  INT         5
code
  addr  line  instruction
     0:
     0     4  NOP
     0     1  NOP
     0     4  PUSH 432             ; INT 0
     3     2  PUSH 433             ; INT 3
     6     2  LESS
     7     4  JUMP_IF_FALSE 43
    10     4  NOP
    10     3  PUSH 432             ; INT 0
    13     3  PUSH 434             ; INT 1
    16     3  EQUAL
    17     3  JUMP_IF_FALSE 27
    20     3  PUSH 435             ; STRING "one"
    23     3  PRINT
    24     3  JUMP 37
    27:
    27     3  JOIN 17
    30     3  PUSH 436             ; INT 5
    33     3  ASSIGN 432           ; INT 0
    36     3  DISCARD
    37:
    37     3  JOIN 24
    40     4  JUMP 0
    43:
    43     4  NOP
)");
    EXPECT_TRUE(Run.m_Faults.empty());
}

// Without a map there is no line column and no NOP; the label of the end of
// the code stands after the last instruction.
TEST(KelDisassemblerListing, LoopWithoutMap)
{
    const KelRun Run = Disassemble(LoopImage().Build());
    ASSERT_TRUE(Run.m_bListed) << Run.m_sError;
    const std::string sCode = Run.m_sListing.substr(Run.m_sListing.find("code\n"));
    EXPECT_EQ(sCode, R"(code
  addr  instruction
     0:
     0  PUSH 432             ; INT 0
     3  PUSH 433             ; INT 3
     6  LESS
     7  JUMP_IF_FALSE 43
    10  PUSH 432             ; INT 0
    13  PUSH 434             ; INT 1
    16  EQUAL
    17  JUMP_IF_FALSE 27
    20  PUSH 435             ; STRING "one"
    23  PRINT
    24  JUMP 37
    27:
    27  JOIN 17
    30  PUSH 436             ; INT 5
    33  ASSIGN 432           ; INT 0
    36  DISCARD
    37:
    37  JOIN 24
    40  JUMP 0
    43:
)");
    EXPECT_EQ(Lines(Run.m_sListing).front(),
              "image \"loop.txt\": code 43 bytes, 7 atoms after 430 functions, file 406 bytes (as stated)");
}

// Every atom type with its value, and quoting of texts.
TEST(KelDisassemblerListing, DataTableShowsEveryAtomType)
{
    KelImageBuilder Builder;
    // The name: a quote, a backslash and a byte above 127 are escaped.
    Builder.Name("a\"b\\c\xe9.txt");
    Builder.Functions(3);
    Builder.UnsetCharacter();                               // 3
    Builder.Character(7, "Bob", 9);                         // 4
    Builder.Character(0, std::string("\0UnsetCharacter", 15), -1); // 5: not the unset record (id 0)
    Builder.Int(-7).Int(INT32_MIN);                         // 6, 7
    Builder.Float(0x3DCCCCCD);                              // 8: the float nearest 0.1
    Builder.Float(0x80000000);                              // 9: minus zero
    Builder.Float(0x60AD78EC);                              // 10: the float nearest 1e20
    Builder.Float(0x00000001);                              // 11: the smallest denormal, 1.4e-45 rounds to 1e-45
    Builder.Float(0x4B800000);                              // 12: 2^24 = 16777216
    Builder.Float(0xFF800000);                              // 13: minus infinity
    Builder.Float(0x7FC00001);                              // 14: a NaN keeps its bits
    Builder.String("say \"hi\"\\x\n\t\r\x01\x7f\xff");      // 15
    Builder.String("");                                     // 16
    Builder.Words(s_ucAtomPoint, {0x3FC00000, 0xC0000000, 0});        // 17: (1.5, -2, 0)
    Builder.Words(s_ucAtomQuaternion, {0x3F800000, 0, 0, 0x3F000000}); // 18: (1, 0, 0, 0.5)
    Builder.Plain(s_ucAtomWaypoint, 0);                     // 19
    Builder.Plain(s_ucAtomObject, 0xFFFFFFFE);              // 20: -2
    Builder.Plain(s_ucAtomFunction, 7);                     // 21: RunScriptEx has identifier 7
    Builder.Plain(s_ucAtomFunction, 133);                   // 22: no function has 133
    Builder.Plain(s_ucAtomNone, 0);                         // 23
    Builder.Plain(4, 0x12345678);                           // 24
    Builder.Plain(200, 0xDEADBEEF);                         // 25
    Builder.Op(s_ucPush, 15).Op(s_ucPush, 17).Op(s_ucPush, 21).Op(s_ucDiscard);

    const KelRun Run = Disassemble(Builder.Build());
    ASSERT_TRUE(Run.m_bListed) << Run.m_sError;
    // File: 276 + 10 code bytes + 23 atoms * 5 = 401; extra data 3 * 24
    // (characters) + 17 + 1 (the two texts with their zeros) + 12 + 16 = 118;
    // 519 in all. Texts: \" \\ \n \t \r stand for themselves, every other
    // byte below 32 or from 127 on is \xHH.
    EXPECT_EQ(Run.m_sListing, R"(image "a\"b\\c\xe9.txt": code 10 bytes, 23 atoms after 3 functions, file 519 bytes (as stated)
data
     3  CHARACTER   unset
     4  CHARACTER   id 7, name "Bob", instance 9
     5  CHARACTER   id 0, name "\x00UnsetCharacter", instance -1
     6  INT         -7
     7  INT         -2147483648
     8  FLOAT       0.1
     9  FLOAT       -0
    10  FLOAT       1e+20
    11  FLOAT       1e-45
    12  FLOAT       16777216
    13  FLOAT       -inf
    14  FLOAT       nan(0x7fc00001)
    15  STRING      "say \"hi\"\\x\n\t\r\x01\x7f\xff"
    16  STRING      ""
    17  POINT       (1.5, -2, 0)
    18  QUATERNION  (1, 0, 0, 0.5)
    19  WAYPOINT    0
    20  OBJECT      -2
    21  FUNCTION    7 (RunScriptEx)
    22  FUNCTION    133
    23  NONE        0x00000000
    24  TYPE4       0x12345678
    25  TYPE200     0xdeadbeef
code
  addr  instruction
     0  PUSH 15              ; STRING "say \"hi\"\\x\n\t\r\x01\x7f\xff"
     3  PUSH 17              ; POINT (1.5, -2, 0)
     6  PUSH 21              ; FUNCTION 7 (RunScriptEx)
     9  DISCARD
)");
}

// Function indices: without a function table, the catalogue position names
// the function (0 Wait, 1 Random, 306 D_PlayAnimatedLightbeam, 429
// D_GetInventoryItem); with one, the position gives an identifier and the
// identifier the name (1 Wait, 2 Random, 306 D_GetInventoryItem), and an
// identifier the catalogue does not know prints as its number.
TEST(KelDisassemblerListing, FunctionsByCatalogueOrByFunctionTable)
{
    KelImageBuilder Builder;
    Builder.MeAndPlayer();
    Builder.Op(s_ucPush, 0).Op(s_ucPush, 1).Op(s_ucPush, 306).Op(s_ucPush, 429).Op(s_ucCall);
    const std::vector<uint8_t> Image = Builder.Build();

    const KelRun ByCatalogue = Disassemble(Image);
    ASSERT_TRUE(ByCatalogue.m_bListed) << ByCatalogue.m_sError;
    EXPECT_NE(ByCatalogue.m_sListing.find(R"(
     0  PUSH 0               ; Wait
     3  PUSH 1               ; Random
     6  PUSH 306             ; D_PlayAnimatedLightbeam
     9  PUSH 429             ; D_GetInventoryItem
    12  CALL
)"),
              std::string::npos)
        << ByCatalogue.m_sListing;

    std::vector<int32_t> Identifiers(430, 2);
    Identifiers[0] = 999;
    Identifiers[1] = 1;
    Identifiers[306] = 306;
    const KelRun ByTable = Disassemble(Image, std::nullopt, BuildFunctionTable(Identifiers));
    ASSERT_TRUE(ByTable.m_bListed) << ByTable.m_sError;
    // Header: 276 + 13 + 2 * 5 + 48 = 347 bytes.
    EXPECT_EQ(ByTable.m_sListing, R"(image "t.txt": code 13 bytes, 2 atoms after 430 functions, file 347 bytes (as stated)
functions "F.bin": 430 identifiers
data
   430  CHARACTER   unset
   431  CHARACTER   unset
code
  addr  instruction
     0  PUSH 0               ; function 999
     3  PUSH 1               ; Wait
     6  PUSH 306             ; D_GetInventoryItem
     9  PUSH 429             ; Random
    12  CALL
)");
    EXPECT_TRUE(ByTable.m_Faults.empty());
}

// An image that claims more functions than the catalogue has: the indices
// past the catalogue have no name, but are not faults (the function table
// they were built against may have them).
TEST(KelDisassemblerListing, FunctionIndexPastTheCatalogue)
{
    KelImageBuilder Builder;
    Builder.Functions(432).Int(1).Op(s_ucPush, 431).Op(s_ucPush, 432).Op(s_ucAdd);
    const KelRun Run = Disassemble(Builder.Build());
    ASSERT_TRUE(Run.m_bListed) << Run.m_sError;
    EXPECT_NE(Run.m_sListing.find("     0  PUSH 431             ; not in the catalogue\n"
                                  "     3  PUSH 432             ; INT 1\n"
                                  "     6  ADD\n"),
              std::string::npos)
        << Run.m_sListing;
    EXPECT_TRUE(Run.m_Faults.empty());
}

// Counts of one are singular; an image with no code and no atoms still has
// its sections; a map of one NOP record (an empty script) is a NOP at 0.
TEST(KelDisassemblerListing, EmptyScript)
{
    KelImageBuilder Builder;
    Builder.Name("e.txt").Functions(1);
    const KelRun Run = Disassemble(Builder.Build(), BuildMap({{0, 1}}));
    ASSERT_TRUE(Run.m_bListed) << Run.m_sError;
    EXPECT_EQ(Run.m_sListing, R"(image "e.txt": code 0 bytes, 0 atoms after 1 function, file 276 bytes (as stated)
map "t.map": 1 record
data
code
  addr  line  instruction
     0     1  NOP
)");
}

// Code longer than 65535 bytes: the map's addresses keep their low 16 bits,
// and the records still pair with the instructions.
TEST(KelDisassemblerListing, MapAddressesWrapAbove65535)
{
    KelImageBuilder Builder;
    std::vector<std::pair<uint32_t, uint32_t>> Records;
    for (uint32_t uiAddress = 0; uiAddress < 65540; ++uiAddress)
    {
        Builder.Op(s_ucDiscard);
        Records.push_back({uiAddress & 0xFFFF, 1 + uiAddress / 65536});
    }
    Records.push_back({65540 & 0xFFFF, 2}); // a NOP at the end of the code
    const KelRun Run = Disassemble(Builder.Build(), BuildMap(Records));
    ASSERT_TRUE(Run.m_bListed) << Run.m_sError;
    EXPECT_NE(Run.m_sListing.find("\n 65535     1  DISCARD\n 65536     2  DISCARD\n"), std::string::npos);
    EXPECT_NE(Run.m_sListing.find("\n 65539     2  DISCARD\n 65540     2  NOP\n"), std::string::npos);

    // A record that names 5 where the instruction at 65537 is due.
    Records[65537].first = 5;
    const KelRun Wrong = Disassemble(Builder.Build(), BuildMap(Records));
    EXPECT_FALSE(Wrong.m_bListed);
    // Record 65537 stands at offset 4 * 65537 = 262148.
    EXPECT_EQ(Wrong.m_sError, "t.map: offset 262148: address 5, but the next instruction is at 65537 (1 in 16 bits)");
}

namespace
{
// The image that the damaged inputs start from, 355 bytes:
//   0    name "t.txt"            276  code: PUSH 433, PUSH 0, CALL,
//   256  code size 11                   ASSIGN 432, DISCARD (addresses
//   260  276                            0, 3, 6, 7, 10)
//   264  4 atoms                 287  atoms 430 Me (offset 307), 431 Player
//   268  430 functions                (offset 331), 432 INT 0, 433 FLOAT 1.5
//   272  287                     307  Me's record, 331 Player's record
KelImageBuilder BaseImage()
{
    KelImageBuilder Builder;
    Builder.MeAndPlayer().Int(0).Float(0x3FC00000);
    Builder.Op(s_ucPush, 433).Op(s_ucPush, 0).Op(s_ucCall).Op(s_ucAssign, 432).Op(s_ucDiscard);
    return Builder;
}

// The five records of BaseImage's instructions, after the NOP of the start.
std::vector<std::pair<uint32_t, uint32_t>> BaseRecords()
{
    return {{0, 1}, {0, 1}, {3, 1}, {6, 1}, {7, 1}, {10, 1}};
}

std::vector<uint8_t> Truncated(std::vector<uint8_t> Bytes, size_t uiSize)
{
    Bytes.resize(uiSize);
    return Bytes;
}

std::vector<uint8_t> Patched32(std::vector<uint8_t> Bytes, size_t uiOffset, uint32_t uiValue)
{
    Patch32(Bytes, uiOffset, uiValue);
    return Bytes;
}

std::vector<uint8_t> Patched16(std::vector<uint8_t> Bytes, size_t uiOffset, uint32_t uiValue)
{
    Bytes.at(uiOffset) = static_cast<uint8_t>(uiValue);
    Bytes.at(uiOffset + 1) = static_cast<uint8_t>(uiValue >> 8);
    return Bytes;
}

std::vector<uint8_t> PatchedByte(std::vector<uint8_t> Bytes, size_t uiOffset, uint8_t ucValue)
{
    Bytes.at(uiOffset) = ucValue;
    return Bytes;
}

struct KelDamageCase
{
    const char* m_pWhat;
    std::vector<uint8_t> m_Image;
    std::optional<std::vector<uint8_t>> m_Map;
    std::optional<std::vector<uint8_t>> m_FunctionTable;
    const char* m_pError;
};
}

// Inputs that leave no listing: each names the file, the offset and what is
// wrong there.
TEST(KelDisassemblerFaults, DamagedInputsGiveTheirMessage)
{
    const std::vector<uint8_t> Base = BaseImage().Build();
    ASSERT_EQ(Base.size(), 355u);
    std::vector<uint8_t> NoZeroInName = Base;
    std::fill(NoZeroInName.begin(), NoZeroInName.begin() + 256, 'a');
    std::vector<uint8_t> StringWithoutZero = KelImageBuilder().Functions(0).String("abc").Build();
    StringWithoutZero.pop_back(); // 276 + 5: the text starts at 281
    const std::vector<int32_t> Identifiers(430, 1);
    std::vector<uint8_t> WrongAtomType = BuildFunctionTable(Identifiers);
    WrongAtomType.at(24 + 5 * 5) = s_ucAtomInt; // function 5 stands at 24 + 25 = 49
    std::vector<std::pair<uint32_t, uint32_t>> GoingBack = BaseRecords();
    GoingBack[3].first = 0;
    std::vector<std::pair<uint32_t, uint32_t>> PastTheEnd = BaseRecords();
    PastTheEnd.push_back({5, 1});

    const KelDamageCase Cases[] = {
        {"empty image", {}, {}, {}, "t.bin: offset 0: the file ends inside the 276-byte header"},
        {"header cut", Truncated(Base, 275), {}, {}, "t.bin: offset 275: the file ends inside the 276-byte header"},
        {"name without zero", NoZeroInName, {}, {}, "t.bin: offset 0: the name has no terminating zero within its 256 bytes"},
        {"negative code size", Patched32(Base, 256, 0xFFFFFFFF), {}, {}, "t.bin: offset 256: code size -1 is negative"},
        {"code offset", Patched32(Base, 260, 277), {}, {},
         "t.bin: offset 260: code offset 277, but the code always starts at 276"},
        {"negative atom count", Patched32(Base, 264, 0xFFFFFFFF), {}, {}, "t.bin: offset 264: atom count -1 is negative"},
        {"negative function count", Patched32(Base, 268, 0x80000000), {}, {},
         "t.bin: offset 268: function count -2147483648 is negative"},
        {"atom table offset", Patched32(Base, 272, 286), {}, {},
         "t.bin: offset 272: atom table offset 286, but the code of 11 bytes puts it at 287"},
        {"code cut", Truncated(Base, 280), {}, {},
         "t.bin: offset 280: the file ends inside the code (11 bytes from offset 276)"},
        {"huge code size", Patched32(Patched32(Base, 256, 0x7FFFFFFF), 272, 276u + 0x7FFFFFFFu), {}, {},
         "t.bin: offset 355: the file ends inside the code (2147483647 bytes from offset 276)"},
        {"atom table cut", Truncated(Base, 300), {}, {},
         "t.bin: offset 300: the file ends inside the atom table (4 atoms of 5 bytes from offset 287)"},
        {"huge atom count", Patched32(Base, 264, 0x7FFFFFFF), {}, {},
         "t.bin: offset 355: the file ends inside the atom table (2147483647 atoms of 5 bytes from offset 287)"},
        {"character record cut", Truncated(Base, 340), {}, {},
         "t.bin: offset 331 (atom 431): the file ends inside the 24-byte CHARACTER record"},
        {"extra data out of order", Patched32(Base, 293, 332), {}, {},
         "t.bin: offset 292 (atom 431): CHARACTER data at offset 332, but the extra data continues at 331"},
        {"text without zero", StringWithoutZero, {}, {},
         "t.bin: offset 281 (atom 0): the STRING text has no terminating zero before the end of the file"},
        {"unknown code 20", PatchedByte(Base, 276 + 6, 20), {}, {},
         "t.bin: offset 282 (code address 6): unknown instruction code 20"},
        {"unknown code 24", PatchedByte(Base, 276 + 6, 24), {}, {},
         "t.bin: offset 282 (code address 6): unknown instruction code 24"},
        {"unknown code 255", PatchedByte(Base, 276 + 10, 255), {}, {},
         "t.bin: offset 286 (code address 10): unknown instruction code 255"},
        {"code 0", PatchedByte(Base, 276 + 6, s_ucNop), {}, {},
         "t.bin: offset 282 (code address 6): instruction code 0 (NOP) takes no byte and cannot stand in the code"},
        // DISCARD at 10 becomes a JUMP whose operand lies past the code.
        {"operand cut", PatchedByte(Base, 276 + 10, s_ucJump), {}, {},
         "t.bin: offset 286 (code address 10): the code ends inside the operand of JUMP"},
        {"map of odd length", Base, Truncated(BuildMap(BaseRecords()), 7), {},
         "t.map: offset 4: 3 bytes left over after the last whole 4-byte record"},
        {"map cut", Base, Truncated(BuildMap(BaseRecords()), 16), {},
         "t.map: offset 16: the map ends before the record of the instruction at 7"},
        {"empty map", Base, std::vector<uint8_t>{}, {},
         "t.map: offset 0: the map ends before the record of the instruction at 0"},
        {"map address inside an instruction", Base, BuildMap({{0, 1}, {1, 1}}), {},
         "t.map: offset 4: address 1, but the next instruction is at 3"},
        {"map address going back", Base, BuildMap(GoingBack), {},
         "t.map: offset 12: address 0, but the next instruction is at 6"},
        {"map past the end", Base, BuildMap(PastTheEnd), {}, "t.map: offset 24: address 5, but the code ends at 11"},
        {"function table shorter than its header", Base, {}, std::vector<uint8_t>(10, 0),
         "F.bin: offset 10: the file ends inside the 24-byte header"},
        {"function table one byte short", Base, {}, Truncated(BuildFunctionTable(Identifiers), 2173),
         "F.bin: offset 16: a count of 430 functions needs 2174 bytes, but the file has 2173"},
        {"function table one byte long", Base, {}, [&] {
             std::vector<uint8_t> Bytes = BuildFunctionTable(Identifiers);
             Bytes.push_back(0);
             return Bytes;
         }(),
         "F.bin: offset 16: a count of 430 functions needs 2174 bytes, but the file has 2175"},
        {"function table negative count", Base, {}, Patched32(BuildFunctionTable(Identifiers), 16, 0xFFFFFFFF),
         "F.bin: offset 16: function count -1 is negative"},
        {"function table atom type", Base, {}, WrongAtomType,
         "F.bin: offset 49 (function 5): atom type 2, but a function table holds only FUNCTION atoms (6)"},
        {"function table of another catalogue", Base, {}, BuildFunctionTable(std::vector<int32_t>(429, 1)),
         "F.bin: offset 16: 429 functions, but t.bin refers to 430 (its offset 268)"},
    };
    for (const KelDamageCase& Case : Cases)
    {
        const KelRun Run = Disassemble(Case.m_Image, Case.m_Map, Case.m_FunctionTable);
        EXPECT_FALSE(Run.m_bListed) << Case.m_pWhat;
        EXPECT_EQ(Run.m_sError, Case.m_pError) << Case.m_pWhat;
        EXPECT_TRUE(Run.m_sListing.empty()) << Case.m_pWhat;
        EXPECT_TRUE(Run.m_Faults.empty()) << Case.m_pWhat;
    }
}

// Faults that a listing can still show: annotated where they stand, and
// each named once more in the faults, with its offset.
TEST(KelDisassemblerFaults, AnnotatedFaults)
{
    struct KelAnnotatedCase
    {
        const char* m_pWhat;
        std::vector<uint8_t> m_Image;
        const char* m_pLine;
        const char* m_pFault;
    };
    // BaseImage's atoms are 430 to 433; its code is 11 bytes.
    const std::vector<uint8_t> Base = BaseImage().Build();
    const KelAnnotatedCase Cases[] = {
        {"symbol past the atoms", Patched16(Base, 277, 434), // PUSH 433 at 0 becomes PUSH 434
         "     0  PUSH 434             ; error: no atom 434 (atoms 430 to 433)\n",
         "t.bin: offset 276 (code address 0): PUSH 434: no atom 434 (atoms 430 to 433)"},
        {"symbol with no atoms at all", KelImageBuilder().Functions(2).Op(s_ucPush, 2).Build(),
         "     0  PUSH 2               ; error: no atom 2 (there are no atoms)\n",
         "t.bin: offset 276 (code address 0): PUSH 2: no atom 2 (there are no atoms)"},
        {"symbol past the only atom", KelImageBuilder().Functions(2).Int(5).Op(s_ucAssign, 65535).Build(),
         "     0  ASSIGN 65535         ; error: no atom 65535 (the only atom is 2)\n",
         "t.bin: offset 276 (code address 0): ASSIGN 65535: no atom 65535 (the only atom is 2)"},
        {"jump into an instruction",
         KelImageBuilder().Functions(0).Int(0).Op(s_ucPush, 0).Op(s_ucJump, 4).Op(s_ucDiscard).Build(),
         "     3  JUMP 4               ; error: inside the instruction at 3\n",
         "t.bin: offset 279 (code address 3): JUMP 4: inside the instruction at 3"},
        {"jump past the end",
         KelImageBuilder().Functions(0).Int(0).Op(s_ucPush, 0).Op(s_ucJumpIfFalse, 7).Build(),
         "     3  JUMP_IF_FALSE 7      ; error: past the end of the code (6 bytes)\n",
         "t.bin: offset 279 (code address 3): JUMP_IF_FALSE 7: past the end of the code (6 bytes)"},
        {"join into an instruction", KelImageBuilder().Functions(0).Op(s_ucJoin, 2).Build(),
         "     0  JOIN 2               ; error: inside the instruction at 0\n",
         "t.bin: offset 276 (code address 0): JOIN 2: inside the instruction at 0"},
        {"bytes after the image", [&] {
             std::vector<uint8_t> Bytes = Base;
             Bytes.push_back(0);
             Bytes.push_back(0);
             return Bytes;
         }(),
         "image \"t.txt\": code 11 bytes, 4 atoms after 430 functions, file 357 bytes (355 stated)\n",
         "t.bin: offset 355: 2 bytes after the end of the image"},
    };
    for (const KelAnnotatedCase& Case : Cases)
    {
        const KelRun Run = Disassemble(Case.m_Image);
        ASSERT_TRUE(Run.m_bListed) << Case.m_pWhat << ": " << Run.m_sError;
        EXPECT_NE(Run.m_sListing.find(Case.m_pLine), std::string::npos) << Case.m_pWhat << "\n" << Run.m_sListing;
        EXPECT_EQ(Run.m_Faults, std::vector<std::string>{Case.m_pFault}) << Case.m_pWhat;
    }
    // A jump to the end of the code is no fault: the exit of a loop at the
    // end of a script lands there.
    const KelRun AtEnd = Disassemble(KelImageBuilder().Functions(0).Int(0).Op(s_ucPush, 0).Op(s_ucJumpIfFalse, 6).Build());
    ASSERT_TRUE(AtEnd.m_bListed);
    EXPECT_TRUE(AtEnd.m_Faults.empty());
    EXPECT_NE(AtEnd.m_sListing.find("     3  JUMP_IF_FALSE 6\n     6:\n"), std::string::npos) << AtEnd.m_sListing;
}

// Every cut and many changed bytes of a good image, map and function table:
// a listing or an error naming a file, never anything else; the listing
// never has trailing blanks. Run under the sanitizers this also shows that
// no input is read out of bounds.
TEST(KelDisassemblerFaults, MangledInputsNeverBreakIt)
{
    KelImageBuilder Builder = LoopImage();
    Builder.Words(s_ucAtomPoint, {1, 2, 3}).Words(s_ucAtomQuaternion, {1, 2, 3, 4}).String("tail");
    const std::vector<uint8_t> Image = Builder.Build();
    const std::vector<uint8_t> Map = LoopMap();
    const std::vector<uint8_t> FunctionTable = BuildFunctionTable(std::vector<int32_t>(430, 5));

    size_t uiListed = 0;
    size_t uiRefused = 0;
    const auto Check = [&](const std::vector<uint8_t>& I, const std::vector<uint8_t>& M, const std::vector<uint8_t>& F) {
        const KelRun Run = Disassemble(I, M, F);
        if (Run.m_bListed)
        {
            ++uiListed;
            for (const std::string& sLine : Lines(Run.m_sListing))
                ASSERT_TRUE(sLine.empty() || sLine.back() != ' ') << sLine;
            ASSERT_EQ(Run.m_sListing.back(), '\n');
        }
        else
        {
            ++uiRefused;
            ASSERT_TRUE(Run.m_sError.rfind("t.bin: ", 0) == 0 || Run.m_sError.rfind("t.map: ", 0) == 0 ||
                        Run.m_sError.rfind("F.bin: ", 0) == 0)
                << Run.m_sError;
        }
    };

    for (size_t uiSize = 0; uiSize <= Image.size(); ++uiSize)
        Check(Truncated(Image, uiSize), Map, FunctionTable);
    for (size_t uiSize = 0; uiSize <= Map.size(); ++uiSize)
        Check(Image, Truncated(Map, uiSize), FunctionTable);
    for (size_t uiSize = 0; uiSize <= FunctionTable.size(); uiSize += 7)
        Check(Image, Map, Truncated(FunctionTable, uiSize));
    for (size_t i = 256; i < Image.size(); ++i)
    {
        for (uint8_t ucValue : {uint8_t{0}, uint8_t{1}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF},
                                static_cast<uint8_t>(Image[i] + 1), static_cast<uint8_t>(Image[i] - 1)})
            Check(PatchedByte(Image, i, ucValue), Map, FunctionTable);
    }
    std::mt19937 Random(12345);
    for (int iRound = 0; iRound < 3000; ++iRound)
    {
        std::vector<uint8_t> I = Image;
        std::vector<uint8_t> M = Map;
        const int iChanges = 1 + static_cast<int>(Random() % 4);
        for (int c = 0; c < iChanges; ++c)
        {
            std::vector<uint8_t>& Target = (Random() % 3 == 0) ? M : I;
            if (!Target.empty())
                Target[Random() % Target.size()] = static_cast<uint8_t>(Random());
        }
        Check(I, M, FunctionTable);
    }
    // Both outcomes occur, so the mangling does reach past the first checks.
    EXPECT_GT(uiListed, 100u);
    EXPECT_GT(uiRefused, 100u);
}

// ---------------------------------------------------------------------------
// The programs: the real compiler writes an image and a map, the real
// disassembler lists them.

namespace
{
class KelTempFolder
{
public:
    KelTempFolder()
    {
        std::random_device Device;
        m_Path = fs::temp_directory_path() / ("keldisassembler_test_" + std::to_string(Device()));
        fs::create_directories(m_Path);
    }
    ~KelTempFolder()
    {
        std::error_code Error;
        fs::remove_all(m_Path, Error);
    }
    const fs::path& Path() const { return m_Path; }
    void Write(const std::string& sName, const std::string& sText) const
    {
        std::ofstream(m_Path / sName, std::ios::binary) << sText;
    }
    void Write(const std::string& sName, const std::vector<uint8_t>& Bytes) const
    {
        std::ofstream(m_Path / sName, std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    }
    std::string Read(const std::string& sName) const
    {
        std::ifstream Stream(m_Path / sName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
    }

private:
    fs::path m_Path;
};

// A word of the shell's command line: cmd.exe on Windows (no name there
// holds a double quote), sh elsewhere.
std::string ShellQuote(const std::string& sText)
{
#if defined(_WIN32)
    return "\"" + sText + "\"";
#else
    std::string sQuoted = "'";
    for (char c : sText)
        sQuoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return sQuoted + "'";
#endif
}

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

struct KelProgramRun
{
    int m_iExitStatus = -1;
    std::string m_sOutput;
    std::string m_sErrors;
};

// Runs a program with arguments in the folder; standard output and standard
// error are kept apart.
KelProgramRun RunIn(const KelTempFolder& Folder, const char* pProgram, const std::string& sArguments)
{
#if defined(_WIN32)
    const char* pChangeFolder = "cd /d "; // the folder may be on another drive
#else
    const char* pChangeFolder = "cd ";
#endif
    const std::string sCommand = pChangeFolder + ShellQuote(Folder.Path().string()) + " && " + ShellQuote(pProgram) + " " +
                                 sArguments + " >stdout.txt 2>stderr.txt";
    KelProgramRun Run;
    const int iStatus = std::system(sCommand.c_str());
#if defined(_WIN32)
    Run.m_iExitStatus = iStatus;
#else
    Run.m_iExitStatus = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
#endif
    Run.m_sOutput = FromConsoleText(Folder.Read("stdout.txt"));
    Run.m_sErrors = FromConsoleText(Folder.Read("stderr.txt"));
    return Run;
}

// *int n; n = Wait(1.5) + 2;* on two lines.
//
// Symbols: the 430 functions (Wait is the first, 0), Me 430, Player 431, then
// in source order n 432, the float constant 1.5 433, the integer constant 2
// 434. Atoms 430 to 434: two unset characters, INT 0 (n as declared), FLOAT
// 1.5, INT 2.
//
// The tree: sequence B (line 2) of sequence A (line 1) and the expression
// statement of line 2; A holds the empty start and the declaration of line
// 1. A sequence node is made as soon as its statement is complete, so it
// carries the line of the statement's ";". Instructions and lines:
//   NOP    the empty start: stamped 1 by A, then 2 by B          line 2
//   NOP    the declaration: stamped 1 by A                       line 1
//   PUSH 433, PUSH 0, CALL      the call Wait(1.5)               line 2
//   PUSH 434, ADD               + 2                              line 2
//   ASSIGN 432, DISCARD         n = ...;                         line 2
// Addresses: NOPs take no byte, PUSH and ASSIGN 3 bytes, the rest 1: 0, 0,
// 0, 3, 6, 7, 10, 11, 14; code size 15.
// File: 276 + 15 + 5 atoms * 5 + 2 character records * 24 = 364 bytes. The
// stored name is the source name as given.
const char* const s_pTwoLineListing = R"(image "test.txt": code 15 bytes, 5 atoms after 430 functions, file 364 bytes (as stated)
map "test.map": 9 records
data
   430  CHARACTER   unset
   431  CHARACTER   unset
   432  INT         0
   433  FLOAT       1.5
   434  INT         2
code
  addr  line  instruction
     0     2  NOP
     0     1  NOP
     0     2  PUSH 433             ; FLOAT 1.5
     3     2  PUSH 0               ; Wait
     6     2  CALL
     7     2  PUSH 434             ; INT 2
    10     2  ADD
    11     2  ASSIGN 432           ; INT 0
    14     2  DISCARD
)";
}

TEST(KelDisassemblerProgram, ListsWhatTheCompilerWrote)
{
    KelTempFolder Folder;
    Folder.Write("test.txt", std::string("int n;\nn = Wait(1.5) + 2;\n"));
    // With the manual switch the compiler also writes FunctionTable.bin.
    const KelProgramRun Compile = RunIn(Folder, KEL_COMPILER_PATH, "test.txt manual");
    ASSERT_EQ(Compile.m_iExitStatus, 0);
    ASSERT_EQ(Compile.m_sOutput, "");

    const KelProgramRun Run = RunIn(Folder, KEL_DISASSEMBLER_PATH, "test.bin --map test.map");
    EXPECT_EQ(Run.m_iExitStatus, 0);
    EXPECT_EQ(Run.m_sErrors, "");
    EXPECT_EQ(Run.m_sOutput, s_pTwoLineListing);

    // The function table the compiler wrote names the same functions; the
    // listing only gains the line that names the table.
    const KelProgramRun WithTable =
        RunIn(Folder, KEL_DISASSEMBLER_PATH, "--functions FunctionTable.bin test.bin --map test.map");
    EXPECT_EQ(WithTable.m_iExitStatus, 0);
    std::string sExpected = s_pTwoLineListing;
    sExpected.insert(sExpected.find("data\n"), "functions \"FunctionTable.bin\": 430 identifiers\n");
    EXPECT_EQ(WithTable.m_sOutput, sExpected);
}

TEST(KelDisassemblerProgram, CommandLineAndExitStatus)
{
    KelTempFolder Folder;
    Folder.Write("good.bin", BaseImage().Build());
    Folder.Write("bad.bin", PatchedByte(BaseImage().Build(), 276 + 6, 20));
    Folder.Write("fault.bin", Patched16(BaseImage().Build(), 277, 434));

    const KelProgramRun Help = RunIn(Folder, KEL_DISASSEMBLER_PATH, "--help");
    EXPECT_EQ(Help.m_iExitStatus, 0);
    EXPECT_EQ(Help.m_sOutput.rfind("Usage: KelDisassembler image.bin [--map image.map] [--functions FunctionTable.bin]\n", 0),
              0u)
        << Help.m_sOutput;
    const KelProgramRun Version = RunIn(Folder, KEL_DISASSEMBLER_PATH, "--version");
    EXPECT_EQ(Version.m_iExitStatus, 0);
    EXPECT_EQ(Version.m_sOutput, "KelDisassembler " KEL_VERSION "\n");

    const KelProgramRun Good = RunIn(Folder, KEL_DISASSEMBLER_PATH, "good.bin");
    EXPECT_EQ(Good.m_iExitStatus, 0);
    EXPECT_EQ(Good.m_sErrors, "");
    EXPECT_EQ(Good.m_sOutput.rfind("image \"t.txt\": code 11 bytes", 0), 0u);

    // No listing: the message on standard error, nothing on standard output.
    const KelProgramRun Bad = RunIn(Folder, KEL_DISASSEMBLER_PATH, "bad.bin");
    EXPECT_EQ(Bad.m_iExitStatus, 2);
    EXPECT_EQ(Bad.m_sOutput, "");
    EXPECT_EQ(Bad.m_sErrors, "bad.bin: offset 282 (code address 6): unknown instruction code 20\n");

    // A listing with a fault: the listing on standard output, the fault on
    // standard error, status 1.
    const KelProgramRun Fault = RunIn(Folder, KEL_DISASSEMBLER_PATH, "fault.bin");
    EXPECT_EQ(Fault.m_iExitStatus, 1);
    EXPECT_NE(Fault.m_sOutput.find("; error: no atom 434 (atoms 430 to 433)\n"), std::string::npos);
    EXPECT_EQ(Fault.m_sErrors, "fault.bin: offset 276 (code address 0): PUSH 434: no atom 434 (atoms 430 to 433)\n");

    const KelProgramRun Missing = RunIn(Folder, KEL_DISASSEMBLER_PATH, "good.bin --map missing.map");
    EXPECT_EQ(Missing.m_iExitStatus, 2);
    EXPECT_EQ(Missing.m_sOutput, "");
    EXPECT_EQ(Missing.m_sErrors.rfind("missing.map: cannot be opened: ", 0), 0u) << Missing.m_sErrors;

    // A folder opens as a file elsewhere and fails when it is read; Windows
    // does not open it at all.
    const KelProgramRun Directory = RunIn(Folder, KEL_DISASSEMBLER_PATH, ".");
    EXPECT_EQ(Directory.m_iExitStatus, 2);
    EXPECT_EQ(Directory.m_sOutput, "");
#if defined(_WIN32)
    EXPECT_EQ(Directory.m_sErrors.rfind(".: cannot be opened: ", 0), 0u) << Directory.m_sErrors;
#else
    EXPECT_EQ(Directory.m_sErrors.rfind(".: cannot be read: ", 0), 0u) << Directory.m_sErrors;
#endif

    for (const char* pArguments : {"", "--map", "good.bin --map", "good.bin --bogus", "good.bin bad.bin",
                                   "good.bin --map a --map b"})
    {
        const KelProgramRun Usage = RunIn(Folder, KEL_DISASSEMBLER_PATH, pArguments);
        EXPECT_EQ(Usage.m_iExitStatus, 2) << pArguments;
        EXPECT_EQ(Usage.m_sOutput, "") << pArguments;
        EXPECT_EQ(Usage.m_sErrors.rfind("KelDisassembler: ", 0), 0u) << pArguments << ": " << Usage.m_sErrors;
    }
}
