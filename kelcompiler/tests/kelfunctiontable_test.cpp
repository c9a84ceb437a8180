// FunctionTable.bin: the atoms of the built-in functions in catalogue order,
// written by a successful compile with the manual switch.

#include "kelcompiletestutil.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
uint32_t ReadUInt32(const std::string& sBytes, size_t uiOffset)
{
    uint32_t uiValue = 0;
    for (int i = 3; i >= 0; --i)
        uiValue = (uiValue << 8) | static_cast<uint8_t>(sBytes[uiOffset + i]);
    return uiValue;
}

TEST(KelFunctionTable, HoldsTheCatalogueWhateverTheScript)
{
    KelScratchFolder Folder;
    ASSERT_TRUE(CompileSource("one.txt", "int n;\nn = Wait(1.5) + 2;\n", true).m_bProgram);
    const std::string sFirst = Folder.ReadFile("FunctionTable.bin");
    ASSERT_TRUE(CompileSource("two.txt", "string s; s = \"x\"; print s;\n", true).m_bProgram);
    const std::string sSecond = Folder.ReadFile("FunctionTable.bin");
    EXPECT_EQ(sFirst, sSecond);

    // 24 header bytes, then one 5-byte atom for each of the 430 functions.
    ASSERT_EQ(sFirst.size(), 24u + 5u * 430u);
    EXPECT_EQ(ReadUInt32(sFirst, 0), 100u);  // leading value
    EXPECT_EQ(ReadUInt32(sFirst, 4), 133u);  // every AI identifier lies below
    EXPECT_EQ(ReadUInt32(sFirst, 8), 0u);    // driver version
    EXPECT_EQ(ReadUInt32(sFirst, 12), 0u);   // end of driver functions
    EXPECT_EQ(ReadUInt32(sFirst, 16), 430u); // table size
    EXPECT_EQ(ReadUInt32(sFirst, 20), 0u);   // no function atoms in front

    // Catalogue order, not identifier order: positions 0 to 9, then the first
    // driver function, the one out of order at 140, and the last.
    const std::pair<int, uint32_t> Expected[] = {{0, 1},     {1, 2},     {2, 3},   {3, 4},     {4, 5},
                                                 {5, 8},     {6, 9},     {7, 10},  {8, 11},    {9, 7},
                                                 {132, 134}, {140, 305}, {429, 306}};
    for (const auto& [iPosition, uiIdentifier] : Expected)
    {
        const size_t uiAtom = 24 + 5 * static_cast<size_t>(iPosition);
        EXPECT_EQ(static_cast<uint8_t>(sFirst[uiAtom]), 6) << "position " << iPosition; // ATOM_TYPE_FUNCTION
        EXPECT_EQ(ReadUInt32(sFirst, uiAtom + 1), uiIdentifier) << "position " << iPosition;
    }
}

TEST(KelFunctionTable, OnlyASuccessfulCompileWithTheSwitchWritesIt)
{
    KelScratchFolder Folder;
    CompileSource("plain.txt", "int n;\n", false);
    EXPECT_FALSE(Folder.Exists("FunctionTable.bin"));

    Folder.WriteFile("FunctionTable.bin", "older table");
    CompileSource("broken.txt", "int n; n = ;\n", true);
    EXPECT_EQ(Folder.ReadFile("FunctionTable.bin"), "older table");
}
}
