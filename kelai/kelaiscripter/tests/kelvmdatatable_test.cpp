#include "kelvmdatatable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <utility>

namespace
{
// g_FunctionAtomTable holds four function atoms (identifiers 10 to 13); the
// program's own table holds three integer atoms (100 to 102).
class KelVMDataTableLookup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_FunctionAtomTable.Create(4);
        for (int32_t i = 0; i < 4; ++i)
        {
            g_FunctionAtomTable.GetAtomAt(i)->SetFunction(10 + i);
        }
        m_Table.Create(3);
        for (int32_t i = 0; i < 3; ++i)
        {
            m_Table.GetAtomAt(i)->SetInt(100 + i);
        }
    }

    void TearDown() override { g_FunctionAtomTable.Create(0); }

    // The value of the atom GetAtom finds, or -1 for none.
    int32_t ValueAt(int32_t iWhich) const
    {
        const KelVMAtom* pAtom = m_Table.GetAtom(iWhich);
        return pAtom ? pAtom->m_Data.ATOM_INT : -1;
    }

    KelVMDataTable m_Table;
};
}

TEST_F(KelVMDataTableLookup, ResolvesIndicesAcrossTheFunctionTable)
{
    const struct
    {
        int32_t iNumberOfFunctions;
        int32_t iWhich;
        int32_t iExpected;
    } aCases[] = {
        // n = 4: indices 0..3 are function atoms, 4..6 the own atoms.
        {4, 0, 10},
        {4, 3, 13},  // n - 1: the last function atom
        {4, 4, 100}, // n: the first own atom
        {4, 6, 102},
        {4, 7, -1}, // past the own atoms
        {4, -1, -1},
        {4, INT_MIN, -1},
        {4, INT_MAX, -1},
        // n = 6 is more than the function table holds: 4 and 5 name nothing.
        {6, 3, 13},
        {6, 4, -1},
        {6, 5, -1},
        {6, 6, 100},
        // n = 0: every index is an own atom.
        {0, 0, 100},
        {0, 2, 102},
        {0, 3, -1},
    };
    for (const auto& Case : aCases)
    {
        SCOPED_TRACE(testing::Message() << "n " << Case.iNumberOfFunctions << " index " << Case.iWhich);
        m_Table.m_iNumberOfFunctions = Case.iNumberOfFunctions;
        EXPECT_EQ(Case.iExpected, ValueAt(Case.iWhich));
    }
}

TEST_F(KelVMDataTableLookup, CreateReplacesTheAtomsAndKeepsTheFunctionCount)
{
    m_Table.m_iNumberOfFunctions = 4;
    m_Table.Create(2);
    EXPECT_EQ(2, m_Table.m_iDataSize);
    EXPECT_EQ(4, m_Table.m_iNumberOfFunctions);
    EXPECT_EQ(ATOM_TYPE_NONE, m_Table.GetAtomAt(1)->m_Type);
    EXPECT_EQ(0u, m_Table.GetAtomAt(1)->GetRawBits());
    EXPECT_EQ(-1, ValueAt(6)); // the old third atom is gone
    m_Table.Create(0);
    EXPECT_EQ(0, m_Table.m_iDataSize);
    EXPECT_EQ(nullptr, m_Table.m_pData);
    EXPECT_EQ(-1, ValueAt(4));
}

// Atoms that borrow their texts from the table's block never free them: not
// when they are set to something else, not when they are moved, not when the
// table replaces them (the sanitizers see any free of the block's middle, a
// double free or a leak).
TEST(KelVMDataTableTexts, BorrowedTextsStayWithTheTable)
{
    KelVMDataTable Table;
    Table.Create(3, 6);
    char* pBlock = Table.GetTextBlock();
    ASSERT_NE(nullptr, pBlock);
    std::memcpy(pBlock, "hi\0yo", 6);
    Table.GetAtomAt(0)->SetBorrowedString(pBlock);
    Table.GetAtomAt(1)->SetBorrowedString(pBlock + 3, 3);
    Table.GetAtomAt(2)->SetBorrowedString(pBlock + 5);
    // The image's extra data of a borrowed text is the text and its zero.
    EXPECT_EQ(3u, Table.GetAtomAt(0)->GetFixupableExtraDataSize());
    EXPECT_EQ(3u, Table.GetAtomAt(1)->GetFixupableExtraDataSize());
    EXPECT_EQ(1u, Table.GetAtomAt(2)->GetFixupableExtraDataSize());

    Table.GetAtomAt(0)->SetInt(5);
    EXPECT_EQ(5, Table.GetAtomAt(0)->m_Data.ATOM_INT);
    EXPECT_FALSE(Table.GetAtomAt(0)->m_bBorrowedText);
    EXPECT_EQ(0u, Table.GetAtomAt(0)->GetFixupableExtraDataSize());
    {
        KelVMAtom Moved(std::move(*Table.GetAtomAt(1)));
        EXPECT_EQ(ATOM_TYPE_STRING, Moved.m_Type);
        EXPECT_EQ(pBlock + 3, Moved.m_Data.ATOM_STRING);
        EXPECT_EQ(3u, Moved.GetFixupableExtraDataSize());
        EXPECT_EQ(ATOM_TYPE_NONE, Table.GetAtomAt(1)->m_Type);
        EXPECT_FALSE(Table.GetAtomAt(1)->m_bBorrowedText);
        EXPECT_EQ(0u, Table.GetAtomAt(1)->GetFixupableExtraDataSize());
        *Table.GetAtomAt(1) = std::move(Moved);
        EXPECT_EQ(0u, Moved.GetFixupableExtraDataSize());
    }
    EXPECT_STREQ("yo", Table.GetAtomAt(1)->m_Data.ATOM_STRING);
    EXPECT_EQ(3u, Table.GetAtomAt(1)->GetFixupableExtraDataSize());
    uint8_t aucStored[3] = {};
    EXPECT_EQ(aucStored + 3, Table.GetAtomAt(1)->StoreFixupableExtraData(aucStored));
    EXPECT_EQ(0, std::memcmp(aucStored, "yo", 3));
    // An own text replaces a borrowed one and is freed with the atom.
    Table.GetAtomAt(2)->SetString("own");
    EXPECT_FALSE(Table.GetAtomAt(2)->m_bBorrowedText);
    EXPECT_STREQ("own", Table.GetAtomAt(2)->m_Data.ATOM_STRING);
    EXPECT_EQ(4u, Table.GetAtomAt(2)->GetFixupableExtraDataSize());

    Table.Create(1);
    EXPECT_EQ(nullptr, Table.GetTextBlock());
    EXPECT_EQ(ATOM_TYPE_NONE, Table.GetAtomAt(0)->m_Type);

    // A block made after the atoms serves them the same way.
    char* pLater = Table.CreateTextBlock(4);
    ASSERT_NE(nullptr, pLater);
    EXPECT_EQ(pLater, Table.GetTextBlock());
    std::memcpy(pLater, "abc", 4);
    Table.GetAtomAt(0)->SetBorrowedString(pLater, 4);
    EXPECT_EQ(4u, Table.GetAtomAt(0)->GetFixupableExtraDataSize());
    EXPECT_STREQ("abc", Table.GetAtomAt(0)->m_Data.ATOM_STRING);
}
