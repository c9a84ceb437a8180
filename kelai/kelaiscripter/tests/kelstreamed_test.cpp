/*
 * Checks the byte layout in which atoms, character records and programs are saved and loaded, and
 * that a refused load leaves its target as it was. A case table pairs an atom's setup with its
 * expected bytes and a check on the loaded copy, so a single loop drives saving, loading and
 * truncation. The program tests start from one valid hand-built stream, cut it short or overwrite
 * one field, and then look for sentinel values set before the load. The last test claims huge
 * sizes and watches the largest allocation made while loading.
 */
#include "kelcharacterrecord.h"
#include "kelimagetestutil.h"
#include "kelprogram.h"
#include "kelvmatom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Stops at the first nonzero byte; a size of 0 counts as zero.
bool IsZero(const uint8_t* pucBlock, size_t uiSize)
{
    for (size_t i = 0; i < uiSize; ++i)
    {
        if (pucBlock[i] != 0)
        {
            return false;
        }
    }
    return true;
}

void SetBob(KelVMAtom& Atom)
{
    // SetCharacter has to come first, because the next line dereferences the record pointer it
    // sets up.
    Atom.SetCharacter();
    KelCharacterRecord& Record = *Atom.m_Data.ATOM_CHARACTER;
    Record.m_iCharacterId = 7;
    // An unset name is a zero byte followed by "UnsetCharacter". Without this clearing, copying
    // three letters over it would leave "BobsetCharacter", and the copy brings no terminator of
    // its own.
    std::memset(Record.m_acName, 0, sizeof(Record.m_acName));
    std::memcpy(Record.m_acName, "Bob", 3);
    Record.m_iInstanceId = 9;
}

// One row of the round trip: Build fills a fresh atom, Expected is the exact saved form including
// the type byte, and CheckLoaded inspects the atom read back from those bytes.
struct StreamedAtomCase
{
    const char* pLabel;
    std::function<void(KelVMAtom&)> Build;
    std::vector<uint8_t> Expected;
    std::function<void(const KelVMAtom&)> CheckLoaded;
};

std::vector<StreamedAtomCase> StreamedAtomCases()
{
    // Makes a check for atoms whose whole value is the 32 raw bits. The inner lambda captures by
    // copy because it is called long after Raw has returned.
    auto Raw = [](uint8_t ucType, uint32_t uiBits) {
        return [=](const KelVMAtom& Atom) {
            EXPECT_EQ(ucType, Atom.m_Type);
            EXPECT_EQ(uiBits, Atom.GetRawBits());
        };
    };
    // Makes a check for string atoms. Only the pointer is captured, so pText must outlive the case
    // table; string literals do. An ASSERT here leaves just the lambda, not the calling test.
    auto Text = [](const char* pText) {
        return [=](const KelVMAtom& Atom) {
            ASSERT_EQ(ATOM_TYPE_STRING, Atom.m_Type);
            ASSERT_NE(nullptr, Atom.m_Data.ATOM_STRING);
            EXPECT_STREQ(pText, Atom.m_Data.ATOM_STRING);
        };
    };
    return {
        // Plain atoms: the type byte and the 4 value bytes.
        {"int", [](KelVMAtom& A) { A.SetInt(-2); }, {2, 0xFE, 0xFF, 0xFF, 0xFF}, Raw(2, 0xFFFFFFFE)},
        {"float", [](KelVMAtom& A) { A.SetFloatBits(0x3FC00000); }, {1, 0x00, 0x00, 0xC0, 0x3F},
         Raw(1, 0x3FC00000)},
        {"function", [](KelVMAtom& A) { A.SetFunction(134); }, {6, 0x86, 0, 0, 0}, Raw(6, 134)},
        {"waypoint", [](KelVMAtom& A) { A.SetWaypoint(); }, {8, 0, 0, 0, 0}, Raw(8, 0)},
        {"object", [](KelVMAtom& A) { A.SetObject(); }, {9, 0, 0, 0, 0}, Raw(9, 0)},
        {"none", [](KelVMAtom&) {}, {0, 0, 0, 0, 0}, Raw(0, 0)},
        {"unnamed type 4",
         [](KelVMAtom& A) {
             // Type and bits are written directly to show that a type number without a setter here
             // still travels as a plain atom. The value is stored low byte first, so 0x11223344
             // becomes 44 33 22 11.
             A.m_Type = 4;
             A.m_Data.ATOM_RAW = 0x11223344;
         },
         {4, 0x44, 0x33, 0x22, 0x11}, Raw(4, 0x11223344)},
        // Strings: the length counts the zero, which follows the text.
        {"string", [](KelVMAtom& A) { A.SetString("abc"); }, {3, 4, 0, 0, 0, 'a', 'b', 'c', 0}, Text("abc")},
        {"null string", [](KelVMAtom& A) { A.SetString(nullptr); }, {3, 1, 0, 0, 0, 0}, Text("")},
        // The record: -1 / 7, 16 name bytes, -1 / 9.
        {"character", SetBob,
         KelByteBuilder().UInt8(5).Int32(7).Field("Bob", 16).Int32(9).m_Bytes,
         [](const KelVMAtom& Atom) {
             // The type is asserted before the record pointer is followed, since the pointer is
             // meaningful only for a character atom.
             ASSERT_EQ(ATOM_TYPE_CHARACTER, Atom.m_Type);
             EXPECT_EQ(7, Atom.m_Data.ATOM_CHARACTER->m_iCharacterId);
             EXPECT_STREQ("Bob", Atom.m_Data.ATOM_CHARACTER->m_acName);
             EXPECT_EQ(9, Atom.m_Data.ATOM_CHARACTER->m_iInstanceId);
         }},
        {"unset character", [](KelVMAtom& A) { A.SetCharacter(); },
         KelByteBuilder().UInt8(5).UnsetCharacter().m_Bytes,
         [](const KelVMAtom& Atom) {
             ASSERT_EQ(ATOM_TYPE_CHARACTER, Atom.m_Type);
             EXPECT_EQ(-1, Atom.m_Data.ATOM_CHARACTER->m_iCharacterId);
             // The unset name begins with a zero byte, so as a C string it is empty; the text is
             // compared from the second byte on.
             EXPECT_STREQ("UnsetCharacter", Atom.m_Data.ATOM_CHARACTER->m_acName + 1);
         }},
        // Points and quaternions carry no payload; they load as zero blocks.
        {"point",
         [](KelVMAtom& A) {
             A.SetPoint();
             // A nonzero byte makes the atom differ from a zero block, so the test shows that the
             // value is dropped on saving and comes back as zeros.
             A.m_Data.ATOM_POINT[0] = 0x55;
         },
         {7},
         [](const KelVMAtom& Atom) {
             ASSERT_EQ(ATOM_TYPE_POINT, Atom.m_Type);
             EXPECT_TRUE(IsZero(Atom.m_Data.ATOM_POINT, 12));
         }},
        {"quaternion",
         [](KelVMAtom& A) {
             A.SetQuaternion();
             A.m_Data.ATOM_QUATERNION[15] = 0x55;
         },
         {10},
         [](const KelVMAtom& Atom) {
             ASSERT_EQ(ATOM_TYPE_QUATERNION, Atom.m_Type);
             EXPECT_TRUE(IsZero(Atom.m_Data.ATOM_QUATERNION, 16));
         }},
    };
}

// version 3, the 8 name bytes "prog.txt" (no zero), two code bytes, then a
// table of 3 atoms behind 2 function atoms: an unset character, int 5 and the
// string "hi".
std::vector<uint8_t> GoodProgramStream()
{
    // The builder calls follow the order in which the loader reads: version, name length and name,
    // code size and code, atom count, function count, atoms. The whole stream is 68 bytes, and the
    // length 3 of "hi" includes its zero.
    KelByteBuilder B;
    B.Int32(3).Int32(8).Bytes({'p', 'r', 'o', 'g', '.', 't', 'x', 't'});
    B.Int32(2).Bytes({0xAA, 0xBB});
    B.Int32(3).Int32(2);
    B.UInt8(5).UnsetCharacter();
    B.UInt8(2).Int32(5);
    B.UInt8(3).Int32(3).Text("hi");
    return B.m_Bytes;
}

// Gives the program a state unlike the good stream's in every value checked later (code size 1
// against 2, one atom against three, 42 functions against 2), so a partly applied load shows up.
void BuildSentinel(KelProgram& Program)
{
    Program.SetName("sentinel");
    Program.CreateCodeSegment(1);
    Program.m_DataTable.Create(1);
    Program.m_DataTable.m_iNumberOfFunctions = 42;
}

void ExpectSentinel(const KelProgram& Program)
{
    EXPECT_STREQ("sentinel", Program.m_szName);
    EXPECT_EQ(1, Program.m_iCodeSegmentSize);
    EXPECT_EQ(1, Program.m_DataTable.m_iDataSize);
    EXPECT_EQ(42, Program.m_DataTable.m_iNumberOfFunctions);
}
}

TEST(KelStreamedForm, AtomsRoundTripForEveryType)
{
    for (const StreamedAtomCase& Case : StreamedAtomCases())
    {
        SCOPED_TRACE(Case.pLabel);
        KelVMAtom Written;
        Case.Build(Written);
        const std::vector<uint8_t> Bytes = SaveStreamedAtom(Written);
        EXPECT_EQ(Case.Expected, Bytes);

        KelMemoryStream Stream(Bytes);
        KelVMAtom Loaded;
        // The target already holds a text, so the load has to replace an existing value and not
        // just fill an empty atom.
        Loaded.SetString("replaced by the load");
        ASSERT_TRUE(Loaded.Load(1, Stream));
        // The load must consume exactly the saved bytes; reading too few or too many would
        // misplace the next atom in a table.
        EXPECT_EQ(Bytes.size(), Stream.m_uiReadPosition);
        Case.CheckLoaded(Loaded);

        // Any short stream is refused and leaves the atom as it was.
        for (size_t uiLength = 0; uiLength < Bytes.size(); ++uiLength)
        {
            KelMemoryStream Short(std::vector<uint8_t>(Bytes.begin(), Bytes.begin() + uiLength));
            KelVMAtom Kept;
            Kept.SetInt(77);
            EXPECT_FALSE(Kept.Load(1, Short)) << uiLength;
            EXPECT_EQ(77, Kept.m_Data.ATOM_INT);
        }
    }
}

TEST(KelStreamedForm, StringsAreAlwaysTerminatedAndNegativeLengthsRefused)
{
    // "hi" stored without its zero still loads as a terminated text.
    KelMemoryStream Unterminated({3, 2, 0, 0, 0, 'h', 'i'});
    KelVMAtom Atom;
    // Accepted because the length is 2 and both bytes are there; the loader supplies the
    // terminator itself.
    ASSERT_TRUE(Atom.Load(1, Unterminated));
    EXPECT_STREQ("hi", Atom.m_Data.ATOM_STRING);

    KelMemoryStream Negative(KelByteBuilder().UInt8(3).Int32(-1).Text("abc").m_Bytes);
    KelVMAtom Kept;
    EXPECT_FALSE(Kept.Load(1, Negative));
    EXPECT_EQ(ATOM_TYPE_NONE, Kept.m_Type);
}

TEST(KelStreamedForm, CharacterRecordMovesThreeFields)
{
    KelCharacterRecord Record;
    Record.m_iCharacterId = 0x01020304;
    Record.m_iInstanceId = -5;
    KelMemoryStream Stream;
    // Save returns the number of bytes written: 4 for the character id, 16 for the name block and
    // 4 for the instance id.
    EXPECT_EQ(24, Record.Save(Stream));
    // The transfer list holds the size of each stream call, which pins the field order and the
    // name moving as one 16-byte block.
    EXPECT_EQ((std::vector<int32_t>{4, 16, 4}), Stream.m_Transfers);
    EXPECT_EQ(KelByteBuilder().Int32(0x01020304).UInt8(0).Text("UnsetCharacter").Int32(-5).m_Bytes, Stream.m_Bytes);

    KelMemoryStream Reader(Stream.m_Bytes);
    KelCharacterRecord Loaded;
    EXPECT_EQ(24, Loaded.Load(Reader));
    EXPECT_EQ((std::vector<int32_t>{4, 16, 4}), Reader.m_Transfers);
    EXPECT_EQ(0x01020304, Loaded.m_iCharacterId);
    EXPECT_EQ(-5, Loaded.m_iInstanceId);
    // Compares all 16 bytes, because the leading zero would make any two unset names equal as C
    // strings.
    EXPECT_EQ(0, std::memcmp(Record.m_acName, Loaded.m_acName, 16));

    // 10 of the 24 bytes: the count says so and the record stays unset.
    KelMemoryStream Short(std::vector<uint8_t>(Stream.m_Bytes.begin(), Stream.m_Bytes.begin() + 10));
    KelCharacterRecord Kept;
    // Ten bytes cover the whole id and 6 bytes of the name. The id must still stay at -1, so
    // fields may be taken over only once the full record has arrived.
    EXPECT_EQ(10, Kept.Load(Short));
    EXPECT_EQ(-1, Kept.m_iCharacterId);
}

TEST(KelStreamedForm, ProgramLoads)
{
    KelMemoryStream Stream(GoodProgramStream());
    KelProgram Program;
    // Later checks index the code and the table, so this and the two size checks are assertions
    // that end the test on failure.
    ASSERT_TRUE(Program.Load(3, Stream));
    EXPECT_STREQ("prog.txt", Program.m_szName);
    ASSERT_EQ(2, Program.m_iCodeSegmentSize);
    EXPECT_EQ(0xAA, Program.m_pCodeSegment[0]);
    EXPECT_EQ(0xBB, Program.m_pCodeSegment[1]);
    ASSERT_EQ(3, Program.m_DataTable.m_iDataSize);
    EXPECT_EQ(2, Program.m_DataTable.m_iNumberOfFunctions);
    EXPECT_EQ(ATOM_TYPE_CHARACTER, Program.m_DataTable.GetAtomAt(0)->m_Type);
    EXPECT_EQ(5, Program.m_DataTable.GetAtomAt(1)->m_Data.ATOM_INT);
    EXPECT_STREQ("hi", Program.m_DataTable.GetAtomAt(2)->m_Data.ATOM_STRING);
    // Index n = 2 of the byte code is the first own atom.
    EXPECT_EQ(Program.m_DataTable.GetAtomAt(0), Program.m_DataTable.GetAtom(2));

    // A name of all 256 bytes without a zero keeps its first 255.
    KelByteBuilder B;
    // 256 is the longest name length accepted; 257 is among the refused values below. Code size,
    // atom count and function count are all 0, which is a valid program.
    B.Int32(3).Int32(256).Bytes(std::vector<uint8_t>(256, 'n')).Int32(0).Int32(0).Int32(0);
    KelMemoryStream LongName(B.m_Bytes);
    KelProgram Named;
    ASSERT_TRUE(Named.Load(3, LongName));
    EXPECT_EQ(std::string(255, 'n'), std::string(Named.m_szName));
}

TEST(KelStreamedForm, ProgramRefusesMalformedStreams)
{
    const std::vector<uint8_t> Good = GoodProgramStream();
    // Tries every proper prefix of the 68 bytes. At 67 everything but the last zero of "hi" has
    // been read, and the program must still be untouched, so Load may replace its contents only
    // after the last atom succeeds.
    for (size_t uiLength = 0; uiLength < Good.size(); ++uiLength)
    {
        SCOPED_TRACE("truncated to " + std::to_string(uiLength));
        KelMemoryStream Stream(std::vector<uint8_t>(Good.begin(), Good.begin() + uiLength));
        KelProgram Program;
        BuildSentinel(Program);
        EXPECT_FALSE(Program.Load(3, Stream));
        ExpectSentinel(Program);
    }

    // Offsets in GoodProgramStream: version 0, name length 4, code size 16,
    // atom count 22, function count 26, the string's length 26 + 4 + 25 + 5 + 1.
    const struct
    {
        const char* pLabel;
        size_t uiOffset;
        int32_t iValue;
    } aCorruptions[] = {
        {"other version", 0, 4},
        {"name longer than 256", 4, 257},
        {"negative name length", 4, -1},
        {"negative code size", 16, -1},
        {"negative atom count", 22, -1},
        {"negative function count", 26, -1},
        {"negative string length", 61, -1},
    };
    for (const auto& Corruption : aCorruptions)
    {
        SCOPED_TRACE(Corruption.pLabel);
        std::vector<uint8_t> Bad = Good;
        // Encoding the value with the same builder gives the stream's byte order and exactly four
        // bytes, so the copy replaces the field without changing the stream's length.
        const std::vector<uint8_t> Value = KelByteBuilder().Int32(Corruption.iValue).m_Bytes;
        std::copy(Value.begin(), Value.end(), Bad.begin() + static_cast<std::ptrdiff_t>(Corruption.uiOffset));
        KelMemoryStream Stream(Bad);
        KelProgram Program;
        BuildSentinel(Program);
        EXPECT_FALSE(Program.Load(3, Stream));
        ExpectSentinel(Program);
    }
}

TEST(KelStreamedForm, ClaimedSizesDoNotAllocateBeforeTheBytesArrive)
{
    // Each stream claims close to 2 GiB (or 2^31 atoms) and then ends after
    // a few hundred bytes.
    const std::vector<uint8_t> Tail(300, 0x07); // 300 point atoms, or bytes
    // The first case claims code bytes, the second atoms, the third the text of a single string
    // atom (type 3). In the second, each 0x07 is a complete point atom, so 300 atoms load before
    // the data runs out.
    const struct
    {
        const char* pLabel;
        std::vector<uint8_t> Bytes;
    } aCases[] = {
        {"code size", KelByteBuilder().Int32(3).Int32(0).Int32(0x7FFFFFFF).Bytes(Tail).m_Bytes},
        {"atom count", KelByteBuilder().Int32(3).Int32(0).Int32(0).Int32(0x7FFFFFFF).Int32(0).Bytes(Tail).m_Bytes},
        {"string length",
         KelByteBuilder().Int32(3).Int32(0).Int32(0).Int32(1).Int32(0).UInt8(3).Int32(0x7FFFFFFF).Bytes(Tail).m_Bytes},
    };
    for (const auto& Case : aCases)
    {
        SCOPED_TRACE(Case.pLabel);
        KelMemoryStream Stream(Case.Bytes);
        KelProgram Program;
        size_t uiLargest;
        {
            // The inner scope keeps the tracker's life to the load, so building the stream and the
            // program falls outside it. The result is copied out before the tracker is destroyed.
            KelLargestAllocation Tracker;
            EXPECT_FALSE(Program.Load(3, Stream));
            uiLargest = Tracker.Get();
        }
        // The claims are near 2 GiB while about 300 bytes arrive, so staying under 1 MiB shows
        // that memory grows with the data received, not with the claimed size.
        EXPECT_LT(uiLargest, 1024u * 1024u);
        // The read position at the end shows that the load failed by running out of bytes, not by
        // rejecting the large size up front.
        EXPECT_EQ(Case.Bytes.size(), Stream.m_uiReadPosition);
    }
}
