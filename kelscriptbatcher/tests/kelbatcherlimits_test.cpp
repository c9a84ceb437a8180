// The limits a batch list can reach: the length of its lines, the number of
// its entries and the length of the names of the list and the archive, each
// tried at and beyond where a fixed buffer or a name rule would end.

#include "kelbatcher.h"

#include "kelbatchertestfolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
class KelBatcherLimitsTest : public KelBatcherTestFolder
{
};

std::string UInt32(uint32_t uiValue)
{
    std::string sBytes;
    for (int i = 0; i < 4; ++i)
        sBytes += static_cast<char>(static_cast<uint8_t>(uiValue >> (8 * i)));
    return sBytes;
}

// A relative name of uiLength characters: folders of 200 characters and a
// file name (no single name may exceed 255 characters).
std::string NameOfLength(size_t uiLength)
{
    std::string sName;
    for (char cFolder = 'a'; uiLength - sName.size() > 255; ++cFolder)
        sName += std::string(200, cFolder) + "/";
    return sName + std::string(uiLength - sName.size(), 'f');
}

// Lines of 509 characters are the longest a 511-byte line buffer would take;
// every longer line is a name all the same, packed in list order. (Windows
// takes no path of 4000 characters: its longest, 32767, is for absolute
// names marked "\\?\", and Wine passes its paths to a host taking 4096.)
TEST_F(KelBatcherLimitsTest, LinesAtAndBeyond509Characters)
{
#if defined(_WIN32)
    const size_t auiLengths[] = {508, 509, 510, 511, 1000};
#else
    const size_t auiLengths[] = {508, 509, 510, 511, 4000};
#endif
    std::string sList;
    std::string sExpected = UInt32(5);
    for (size_t uiLength : auiLengths)
    {
        const std::string sName = NameOfLength(uiLength);
        ASSERT_EQ(sName.size(), uiLength);
        WriteFile(sName, std::to_string(uiLength));
        sList += sName + "\r\n";
        sExpected += UInt32(static_cast<uint32_t>(std::to_string(uiLength).size())) + std::to_string(uiLength);
    }
    WriteFile("list.txt", sList);
    std::ostringstream Messages;
    EXPECT_TRUE(KelBatcher().BuildArchive("list.txt", "out.arc", Messages));
    EXPECT_EQ(Messages.str(), "");
    EXPECT_EQ(ReadFile("out.arc"), sExpected);
}

// 20000 entries: the count and every entry, whatever the number.
TEST_F(KelBatcherLimitsTest, ListOf20000Entries)
{
    WriteFile("a", "A");
    std::string sList;
    for (int i = 0; i < 20000; ++i)
        sList += "a\n";
    WriteFile("list.txt", sList);
    std::ostringstream Messages;
    EXPECT_TRUE(KelBatcher().BuildArchive("list.txt", "out.arc", Messages));
    std::string sExpected = UInt32(20000);
    for (int i = 0; i < 20000; ++i)
        sExpected += UInt32(1) + "A";
    EXPECT_EQ(ReadFile("out.arc"), sExpected);
}

// A list and an archive whose names have 255 characters, the most a folder
// entry may have (a fault found with this table: the archive was first written
// under its own name with a suffix, which no longer fitted, so no archive
// of such a name could be written at all).
TEST_F(KelBatcherLimitsTest, NamesOf255Characters)
{
    const std::string sList(255, 'l');
    const std::string sArchive(255, 'z');
    const std::string sEntry(255, 'e');
    WriteFile(sEntry, "entry");
    WriteFile(sList, sEntry + "\n");
    std::ostringstream Messages;
    EXPECT_TRUE(KelBatcher().BuildArchive(sList.c_str(), sArchive.c_str(), Messages));
    EXPECT_EQ(Messages.str(), "");
    EXPECT_EQ(ReadFile(sArchive), UInt32(1) + UInt32(5) + "entry");
    EXPECT_EQ(FolderEntries(), (std::set<std::string>{sArchive, sEntry, sList}));
}
}
