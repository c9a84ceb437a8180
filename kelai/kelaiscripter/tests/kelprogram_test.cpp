#include "kelcharacterrecord.h"
#include "kelimagetestutil.h"
#include "kelprogram.h"
#include "kelprogramimage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// A character record that is not in the unset state, so that the field
// order of the stored 24 bytes is visible.
void SetBob(KelVMAtom& Atom)
{
    Atom.SetCharacter();
    KelCharacterRecord& Record = *Atom.m_Data.ATOM_CHARACTER;
    Record.m_iCharacterId = 7;
    std::memset(Record.m_acName, 0, sizeof(Record.m_acName));
    std::memcpy(Record.m_acName, "Bob", 3);
    Record.m_iInstanceId = 9;
}

void FillBytes(uint8_t* pucBlock, size_t uiSize, uint8_t ucFirst)
{
    for (size_t i = 0; i < uiSize; ++i)
    {
        pucBlock[i] = static_cast<uint8_t>(ucFirst + i);
    }
}

struct ImageCase
{
    const char* pLabel;
    std::function<void(KelProgram&)> Build;
    int32_t iNumberOfFunctions;
    std::vector<uint8_t> Expected;
};

// Three function atoms, "Me" and "Player", three code bytes.
void BuildCharactersOnly(KelProgram& Program)
{
    Program.SetName("test.txt");
    Program.CreateCodeSegment(3);
    Program.m_pCodeSegment[0] = 0x10;
    Program.m_pCodeSegment[1] = 0x20;
    Program.m_pCodeSegment[2] = 0x30;
    Program.m_DataTable.Create(5);
    Program.m_DataTable.GetAtomAt(0)->SetFunction(1);
    Program.m_DataTable.GetAtomAt(1)->SetFunction(2);
    Program.m_DataTable.GetAtomAt(2)->SetFunction(134);
    Program.m_DataTable.GetAtomAt(3)->SetCharacter();
    Program.m_DataTable.GetAtomAt(4)->SetCharacter();
}

// L = 3, N = 5, n = 3, so T = 2 atoms are written and E = 2 * 24 = 48.
//   atom table at 276 + 3 = 279, extra data at 279 + 5 * 2 = 289
//   "Me" -> 289, "Player" -> 289 + 24 = 313
//   file size 276 + 3 + 10 + 48 = 337
std::vector<uint8_t> ExpectCharactersOnly()
{
    KelByteBuilder B;
    B.Field("test.txt", 256).Int32(3).UInt32(276).Int32(2).Int32(3).UInt32(279);
    B.UInt8(0x10).UInt8(0x20).UInt8(0x30);
    B.UInt8(5).UInt32(289);
    B.UInt8(5).UInt32(313);
    B.UnsetCharacter().UnsetCharacter();
    return B.m_Bytes;
}

// Sets a string atom either to its own copy of pText or to a copy that the
// table keeps at *ppBlock (advanced past it), as the compiler makes them.
void SetText(KelVMAtom& Atom, const char* pText, char** ppBlock)
{
    if (!ppBlock)
    {
        Atom.SetString(pText);
        return;
    }
    const size_t uiSize = std::strlen(pText) + 1;
    std::memcpy(*ppBlock, pText, uiSize);
    Atom.SetBorrowedString(*ppBlock, uiSize);
    *ppBlock += uiSize;
}

// One function atom, then one atom of every type; no code. The texts are
// the atoms' own or, with bBorrowedTexts, kept by the table in one block.
void BuildEveryType(KelProgram& Program, bool bBorrowedTexts)
{
    Program.SetName("all.txt");
    KelVMDataTable& Table = Program.m_DataTable;
    Table.Create(14, bBorrowedTexts ? sizeof("abc") + sizeof("") : 0);
    char* pBlock = Table.GetTextBlock();
    char** ppBlock = bBorrowedTexts ? &pBlock : nullptr;
    Table.GetAtomAt(0)->SetFunction(7);
    SetBob(*Table.GetAtomAt(1));
    SetText(*Table.GetAtomAt(2), "abc", ppBlock);
    Table.GetAtomAt(3)->SetPoint();
    FillBytes(Table.GetAtomAt(3)->m_Data.ATOM_POINT, 12, 0x40);
    Table.GetAtomAt(4)->SetString(nullptr);
    Table.GetAtomAt(5)->SetInt(-2);
    Table.GetAtomAt(6)->SetFloatBits(0x3FC00000); // 1.5f
    Table.GetAtomAt(7)->SetWaypoint();
    Table.GetAtomAt(8)->SetObject();
    Table.GetAtomAt(9)->SetQuaternion();
    FillBytes(Table.GetAtomAt(9)->m_Data.ATOM_QUATERNION, 16, 0x80);
    Table.GetAtomAt(10)->SetFunction(134);
    // Atom 11 stays ATOM_TYPE_NONE.
    Table.GetAtomAt(12)->m_Type = 4; // the unnamed plain type
    Table.GetAtomAt(12)->m_Data.ATOM_RAW = 0x11223344;
    SetText(*Table.GetAtomAt(13), "", ppBlock);
}

// L = 0, N = 14, n = 1: T = 13 atoms at 276, extra data at 276 + 65 = 341.
//   character  341, +24 -> 365
//   "abc"      365, +4  -> 369  (3 characters and the zero)
//   point      369, +12 -> 381  (4 higher than the "abc" offset)
//   null text  381, +1  -> 382  (a single zero byte)
//   quaternion 382, +16 -> 398
//   ""         398, +1  -> 399 = file size
std::vector<uint8_t> ExpectEveryType()
{
    KelByteBuilder B;
    B.Field("all.txt", 256).Int32(0).UInt32(276).Int32(13).Int32(1).UInt32(276);
    B.UInt8(5).UInt32(341);
    B.UInt8(3).UInt32(365);
    B.UInt8(7).UInt32(369);
    B.UInt8(3).UInt32(381);
    B.UInt8(2).Int32(-2);
    B.UInt8(1).UInt32(0x3FC00000);
    B.UInt8(8).UInt32(0);
    B.UInt8(9).UInt32(0);
    B.UInt8(10).UInt32(382);
    B.UInt8(6).UInt32(134);
    B.UInt8(0).UInt32(0);
    B.UInt8(4).UInt32(0x11223344);
    B.UInt8(3).UInt32(398);
    B.Int32(7).Field("Bob", 16).Int32(9);
    B.Text("abc");
    B.Bytes({0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B});
    B.UInt8(0);
    B.Bytes({0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F});
    B.UInt8(0);
    return B.m_Bytes;
}

// Nothing at all: the 276-byte header with both offsets 276.
std::vector<uint8_t> ExpectEmpty()
{
    KelByteBuilder B;
    B.Field("", 256).Int32(0).UInt32(276).Int32(0).Int32(0).UInt32(276);
    return B.m_Bytes;
}

std::vector<ImageCase> ImageCases()
{
    return {
        {"CharactersOnly", BuildCharactersOnly, 3, ExpectCharactersOnly()},
        {"EveryType", [](KelProgram& Program) { BuildEveryType(Program, false); }, 1, ExpectEveryType()},
        // Where a text lies makes no difference to the image.
        {"EveryTypeBorrowedTexts", [](KelProgram& Program) { BuildEveryType(Program, true); }, 1, ExpectEveryType()},
        {"Empty", [](KelProgram&) {}, 0, ExpectEmpty()},
    };
}

// A loaded atom must equal the written one; a null text comes back empty.
void ExpectSameAtom(const KelVMAtom& Written, const KelVMAtom& Loaded, int32_t i)
{
    SCOPED_TRACE("atom " + std::to_string(i));
    ASSERT_EQ(Written.m_Type, Loaded.m_Type);
    switch (Written.m_Type)
    {
    case ATOM_TYPE_STRING:
        ASSERT_NE(Loaded.m_Data.ATOM_STRING, nullptr);
        EXPECT_STREQ(Written.m_Data.ATOM_STRING ? Written.m_Data.ATOM_STRING : "", Loaded.m_Data.ATOM_STRING);
        break;
    case ATOM_TYPE_CHARACTER:
    {
        const KelCharacterRecord& W = *Written.m_Data.ATOM_CHARACTER;
        const KelCharacterRecord& L = *Loaded.m_Data.ATOM_CHARACTER;
        EXPECT_EQ(W.m_iCharacterId, L.m_iCharacterId);
        EXPECT_EQ(0, std::memcmp(W.m_acName, L.m_acName, sizeof(W.m_acName)));
        EXPECT_EQ(W.m_iInstanceId, L.m_iInstanceId);
        break;
    }
    case ATOM_TYPE_POINT:
        EXPECT_EQ(0, std::memcmp(Written.m_Data.ATOM_POINT, Loaded.m_Data.ATOM_POINT, 12));
        break;
    case ATOM_TYPE_QUATERNION:
        EXPECT_EQ(0, std::memcmp(Written.m_Data.ATOM_QUATERNION, Loaded.m_Data.ATOM_QUATERNION, 16));
        break;
    default:
        EXPECT_EQ(Written.GetRawBits(), Loaded.GetRawBits());
        break;
    }
}

// A program in a known state, to show that a refused load changes nothing.
void BuildSentinel(KelProgram& Program)
{
    Program.SetName("sentinel");
    Program.CreateCodeSegment(1);
    Program.m_pCodeSegment[0] = 0x5A;
    Program.m_DataTable.Create(1);
    Program.m_DataTable.GetAtomAt(0)->SetInt(99);
    Program.m_DataTable.m_iNumberOfFunctions = 42;
}

void ExpectSentinel(const KelProgram& Program)
{
    EXPECT_STREQ("sentinel", Program.m_szName);
    ASSERT_EQ(1, Program.m_iCodeSegmentSize);
    EXPECT_EQ(0x5A, Program.m_pCodeSegment[0]);
    ASSERT_EQ(1, Program.m_DataTable.m_iDataSize);
    EXPECT_EQ(42, Program.m_DataTable.m_iNumberOfFunctions);
    EXPECT_EQ(99, Program.m_DataTable.GetAtomAt(0)->m_Data.ATOM_INT);
}
}

TEST(KelProgramImage, WritesTheFileFormatByteForByte)
{
    for (const ImageCase& Case : ImageCases())
    {
        SCOPED_TRACE(Case.pLabel);
        KelProgram Program;
        Case.Build(Program);
        EXPECT_EQ(Case.Expected, SaveImage(Program, Case.iNumberOfFunctions));
    }
}

// The image writer builds the atoms in memory; the atom's own writer, one
// atom and pass at a time into a file, gives the same bytes.
TEST(KelProgramImage, AtomsWrittenOneByOneAreTheImagesAtoms)
{
    for (const ImageCase& Case : ImageCases())
    {
        SCOPED_TRACE(Case.pLabel);
        KelProgram Program;
        Case.Build(Program);
        const int32_t n = Case.iNumberOfFunctions;
        const KelVMDataTable& Table = Program.m_DataTable;
        const size_t uiAtomTable = KelProgram::m_ciHeaderSize + static_cast<size_t>(Program.m_iCodeSegmentSize);
        const std::vector<uint8_t> Atoms = CaptureFile([&](FILE* pFile) {
            uint32_t uiOffset =
                static_cast<uint32_t>(uiAtomTable + static_cast<size_t>(Table.m_iDataSize - n) * KelVMAtom::m_ciStoredSize);
            for (int32_t i = n; i < Table.m_iDataSize; ++i)
                uiOffset = Table.GetAtomAt(i)->SaveFixupable(pFile, uiOffset, true);
            EXPECT_EQ(uiOffset, Case.Expected.size());
            for (int32_t i = n; i < Table.m_iDataSize; ++i)
                Table.GetAtomAt(i)->SaveFixupable(pFile, 0, false);
        });
        ASSERT_LE(uiAtomTable, Case.Expected.size());
        EXPECT_EQ(Atoms, std::vector<uint8_t>(Case.Expected.begin() + static_cast<std::ptrdiff_t>(uiAtomTable),
                                              Case.Expected.end()));
    }
}

TEST(KelProgramImage, LoadsBackEveryAtomTypeWithItsOwnBlocks)
{
    for (const ImageCase& Case : ImageCases())
    {
        SCOPED_TRACE(Case.pLabel);
        KelProgram Written;
        Case.Build(Written);
        const int32_t n = Case.iNumberOfFunctions;
        // Followed by foreign bytes, as inside an archive: they are not part
        // of the image and the reported size ends before them.
        std::vector<uint8_t> Image = SaveImage(Written, n);
        const int32_t iFileSize = static_cast<int32_t>(Image.size());
        Image.insert(Image.end(), {0xEE, 0xEE, 0xEE});

        KelProgram Loaded;
        int32_t iTotalSize = -1;
        ASSERT_TRUE(Loaded.LoadFixupable(Image.data(), Image.size(), &iTotalSize));
        EXPECT_EQ(iFileSize, iTotalSize);
        EXPECT_STREQ(Written.m_szName, Loaded.m_szName);
        ASSERT_EQ(Written.m_iCodeSegmentSize, Loaded.m_iCodeSegmentSize);
        EXPECT_EQ(0, Written.m_iCodeSegmentSize == 0
                         ? 0
                         : std::memcmp(Written.m_pCodeSegment.get(), Loaded.m_pCodeSegment.get(),
                                       static_cast<size_t>(Written.m_iCodeSegmentSize)));
        ASSERT_EQ(Written.m_DataTable.m_iDataSize - n, Loaded.m_DataTable.m_iDataSize);
        EXPECT_EQ(n, Loaded.m_DataTable.m_iNumberOfFunctions);
        for (int32_t i = 0; i < Loaded.m_DataTable.m_iDataSize; ++i)
        {
            ExpectSameAtom(*Written.m_DataTable.GetAtomAt(n + i), *Loaded.m_DataTable.GetAtomAt(i), i);
        }

        // The loaded blocks are the program's own: the image buffer may go.
        std::fill(Image.begin(), Image.end(), 0xCD);
        for (int32_t i = 0; i < Loaded.m_DataTable.m_iDataSize; ++i)
        {
            ExpectSameAtom(*Written.m_DataTable.GetAtomAt(n + i), *Loaded.m_DataTable.GetAtomAt(i), i);
        }
    }
}

#if defined(KEL_IN_PLACE_IMAGES)
// Where pointers are 4 bytes the runtime uses an image where it lies; the
// program it finds there must be the one the copying loader builds, every
// address inside the image's own block.
TEST(KelProgramImage, InPlaceFixupGivesTheProgramTheCopyingLoaderGives)
{
    for (const ImageCase& Case : ImageCases())
    {
        SCOPED_TRACE(Case.pLabel);
        KelProgram Written;
        Case.Build(Written);
        std::vector<uint8_t> Image = SaveImage(Written, Case.iNumberOfFunctions);
        const int32_t iFileSize = static_cast<int32_t>(Image.size());
        Image.insert(Image.end(), {0xEE, 0xEE, 0xEE}); // not part of the image

        KelProgram Copied;
        int32_t iCopiedSize = -1;
        ASSERT_TRUE(Copied.LoadFixupable(Image.data(), Image.size(), &iCopiedSize));
        KelProgramImage InPlace;
        int32_t iInPlaceSize = -1;
        ASSERT_TRUE(InPlace.Load(Image.data(), Image.size(), &iInPlaceSize));
        EXPECT_EQ(iFileSize, iCopiedSize);
        EXPECT_EQ(iFileSize, iInPlaceSize);
        ASSERT_EQ(static_cast<size_t>(iFileSize), InPlace.GetBlockSize());
        // The image the runtime read is gone; what it uses is the block.
        std::fill(Image.begin(), Image.end(), 0xCD);

        const uint8_t* pBlock = InPlace.GetBlock();
        const KelProgramImage::Program* pProgram = InPlace.GetProgram();
        ASSERT_EQ(static_cast<const void*>(pProgram), pBlock);
        auto Inside = [&](const void* pAddress, size_t uiSize) {
            const uint8_t* p = static_cast<const uint8_t*>(pAddress);
            return p >= pBlock + 276 && p + uiSize <= pBlock + InPlace.GetBlockSize();
        };
        EXPECT_STREQ(Copied.m_szName, pProgram->m_szName);
        ASSERT_EQ(Copied.m_iCodeSegmentSize, pProgram->m_iCodeSegmentSize);
        // Code at 276, the atom table right after it, as the header states.
        EXPECT_EQ(pBlock + 276, pProgram->m_pCodeSegment);
        EXPECT_EQ(0, Copied.m_iCodeSegmentSize == 0
                         ? 0
                         : std::memcmp(Copied.m_pCodeSegment.get(), pProgram->m_pCodeSegment,
                                       static_cast<size_t>(Copied.m_iCodeSegmentSize)));
        const KelProgramImage::DataTable& Table = pProgram->m_DataTable;
        ASSERT_EQ(Copied.m_DataTable.m_iDataSize, Table.m_iDataSize);
        EXPECT_EQ(Copied.m_DataTable.m_iNumberOfFunctions, Table.m_iNumberOfFunctions);
        EXPECT_EQ(static_cast<const void*>(Table.m_pData), pBlock + 276 + pProgram->m_iCodeSegmentSize);
        for (int32_t i = 0; i < Table.m_iDataSize; ++i)
        {
            SCOPED_TRACE("atom " + std::to_string(i));
            const KelVMAtom& Expected = *Copied.m_DataTable.GetAtomAt(i);
            const KelProgramImage::Atom& Atom = Table.m_pData[i];
            ASSERT_EQ(Expected.m_Type, Atom.m_Type);
            switch (Atom.m_Type)
            {
            case ATOM_TYPE_STRING:
                ASSERT_TRUE(Inside(Atom.m_Data.ATOM_STRING, std::strlen(Expected.m_Data.ATOM_STRING) + 1));
                EXPECT_STREQ(Expected.m_Data.ATOM_STRING, Atom.m_Data.ATOM_STRING);
                break;
            case ATOM_TYPE_CHARACTER:
            {
                ASSERT_TRUE(Inside(Atom.m_Data.ATOM_CHARACTER, 24));
                KelCharacterRecord Record; // copied out: the record need not be aligned
                std::memcpy(&Record, Atom.m_Data.ATOM_CHARACTER, sizeof(Record));
                EXPECT_EQ(Expected.m_Data.ATOM_CHARACTER->m_iCharacterId, Record.m_iCharacterId);
                EXPECT_EQ(0, std::memcmp(Expected.m_Data.ATOM_CHARACTER->m_acName, Record.m_acName, 16));
                EXPECT_EQ(Expected.m_Data.ATOM_CHARACTER->m_iInstanceId, Record.m_iInstanceId);
                break;
            }
            case ATOM_TYPE_POINT:
                ASSERT_TRUE(Inside(Atom.m_Data.ATOM_POINT, 12));
                EXPECT_EQ(0, std::memcmp(Expected.m_Data.ATOM_POINT, Atom.m_Data.ATOM_POINT, 12));
                break;
            case ATOM_TYPE_QUATERNION:
                ASSERT_TRUE(Inside(Atom.m_Data.ATOM_QUATERNION, 16));
                EXPECT_EQ(0, std::memcmp(Expected.m_Data.ATOM_QUATERNION, Atom.m_Data.ATOM_QUATERNION, 16));
                break;
            default:
                EXPECT_EQ(Expected.GetRawBits(), Atom.m_Data.ATOM_RAW);
                break;
            }
        }
    }
}
#endif

TEST(KelProgramImage, StoresLongNamesAsTheirLast254Characters)
{
    auto Letters = [](size_t uiLength) {
        std::string Text;
        for (size_t i = 0; i < uiLength; ++i)
        {
            Text += static_cast<char>('a' + i % 26);
        }
        return Text;
    };
    const std::string s255 = Letters(255), s256 = Letters(256), s300 = Letters(300);
    const struct
    {
        std::string Name;
        std::string Stored;
    } aCases[] = {
        {"short.txt", "short.txt"},
        {s255, s255},              // 255 characters fit with their zero
        {s256, s256.substr(2)},    // 256 - 254 = 2 leading characters dropped
        {s300, s300.substr(46)},   // 300 - 254 = 46 leading characters dropped
    };
    for (const auto& Case : aCases)
    {
        SCOPED_TRACE(Case.Name.size());
        KelProgram Program;
        Program.SetName("an older name that must not show through");
        Program.SetName(Case.Name.c_str());
        EXPECT_EQ(Case.Stored, std::string(Program.m_szName));
        const std::vector<uint8_t> Image = SaveImage(Program, 0);
        ASSERT_EQ(276u, Image.size());
        EXPECT_EQ(KelByteBuilder().Field(Case.Stored, 256).m_Bytes,
                  std::vector<uint8_t>(Image.begin(), Image.begin() + 256));
    }
}

TEST(KelProgramImage, RefusesMalformedImages)
{
    KelProgram Source;
    BuildEveryType(Source, false);
    const std::vector<uint8_t> Good = SaveImage(Source, 1);
    ASSERT_EQ(399u, Good.size());

    // Every proper prefix of a valid image is refused.
    for (size_t uiLength = 0; uiLength < Good.size(); ++uiLength)
    {
        SCOPED_TRACE("truncated to " + std::to_string(uiLength));
        // A buffer of exactly uiLength bytes, so that a sanitizer sees any
        // read past it.
        std::vector<uint8_t> Truncated(Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(uiLength));
        KelProgram Program;
        BuildSentinel(Program);
        EXPECT_FALSE(Program.LoadFixupable(Truncated.data(), Truncated.size(), nullptr));
        ExpectSentinel(Program);
#if defined(KEL_IN_PLACE_IMAGES)
        KelProgramImage InPlace;
        EXPECT_FALSE(InPlace.Load(Truncated.data(), Truncated.size(), nullptr));
        EXPECT_EQ(nullptr, InPlace.GetProgram());
#endif
    }

    // Offsets as laid out in ExpectEveryType: the atom table at 276 (atom k
    // at 276 + 5k), the character's extra data at 341, the last byte (398)
    // the zero of the final "".
    const struct
    {
        const char* pLabel;
        size_t uiOffset;
        std::vector<uint8_t> Replacement;
    } aCorruptions[] = {
        {"code offset not 276", 260, KelByteBuilder().UInt32(277).m_Bytes},
        {"negative code size", 256, KelByteBuilder().Int32(-1).m_Bytes},
        {"code size past the end", 256, KelByteBuilder().Int32(0x7FFFFFFF).m_Bytes},
        {"atom offset not 276 + L", 272, KelByteBuilder().UInt32(277).m_Bytes},
        {"negative atom count", 264, KelByteBuilder().Int32(-1).m_Bytes},
        {"atom count past the end", 264, KelByteBuilder().Int32(0x7FFFFFFF).m_Bytes},
        {"one atom more than written", 264, KelByteBuilder().Int32(14).m_Bytes},
        {"negative function count", 268, KelByteBuilder().Int32(-1).m_Bytes},
        {"extra data offset one off", 277, KelByteBuilder().UInt32(342).m_Bytes},
        {"extra data offset past the end", 277, KelByteBuilder().UInt32(0xFFFFFFFF).m_Bytes},
        {"extra data offset into the header", 276 + 5 * 2 + 1, KelByteBuilder().UInt32(0).m_Bytes},
        {"plain value turned into a pointer", 276 + 5 * 4, KelByteBuilder().UInt8(3).m_Bytes},
        {"unterminated final text", 398, KelByteBuilder().UInt8('x').m_Bytes},
        {"unterminated name", 0, std::vector<uint8_t>(256, 'A')},
    };
    for (const auto& Corruption : aCorruptions)
    {
        SCOPED_TRACE(Corruption.pLabel);
        std::vector<uint8_t> Bad = Good;
        std::copy(Corruption.Replacement.begin(), Corruption.Replacement.end(),
                  Bad.begin() + static_cast<std::ptrdiff_t>(Corruption.uiOffset));
        KelProgram Program;
        BuildSentinel(Program);
        int32_t iTotalSize = -1;
        EXPECT_FALSE(Program.LoadFixupable(Bad.data(), Bad.size(), &iTotalSize));
        EXPECT_EQ(-1, iTotalSize);
        ExpectSentinel(Program);
#if defined(KEL_IN_PLACE_IMAGES)
        KelProgramImage InPlace;
        EXPECT_FALSE(InPlace.Load(Bad.data(), Bad.size(), &iTotalSize));
        EXPECT_EQ(-1, iTotalSize);
        EXPECT_EQ(nullptr, InPlace.GetProgram());
#endif
    }
}
