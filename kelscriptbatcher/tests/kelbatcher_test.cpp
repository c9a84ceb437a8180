#include "kelbatcher.h"

#include "kelbatchertestfolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace
{

using FileList = std::vector<std::pair<std::string, std::string>>; // name, contents

class KelBatcherTest : public KelBatcherTestFolder
{
protected:
    static void WriteFiles(const FileList& Files)
    {
        for (const auto& [sName, sContents] : Files)
            WriteFile(sName, sContents);
    }
};

// ---------------------------------------------------------------------------
// Archives that are built.
//
// Layout: count (4 bytes LE) = number of non-empty lines, then for each of
// them in list order: size (4 bytes LE) and the file's bytes.

struct ArchiveCase
{
    const char* pCase;
    FileList Files;
    std::string sList;
    std::string sExpected;
};

// Three small files used by several cases.
const FileList g_ThreeFiles = {{"one.txt", "abc"}, {"two.txt", "Hi"}, {"three.txt", "Z"}};

// Expected for the list two.txt, one.txt, three.txt (in that order):
//   count 3                 -> 03 00 00 00
//   two.txt   "Hi"  size 2  -> 02 00 00 00 'H' 'i'
//   one.txt   "abc" size 3  -> 03 00 00 00 'a' 'b' 'c'
//   three.txt "Z"   size 1  -> 01 00 00 00 'Z'
const std::string g_sThreeArchive = "\x03\0\0\0"s
                                    "\x02\0\0\0"
                                    "Hi"
                                    "\x03\0\0\0"
                                    "abc"
                                    "\x01\0\0\0"
                                    "Z"s;

// Expected for the list one.txt, two.txt:
//   count 2              -> 02 00 00 00
//   one.txt "abc" size 3 -> 03 00 00 00 'a' 'b' 'c'
//   two.txt "Hi"  size 2 -> 02 00 00 00 'H' 'i'
const std::string g_sOneTwoArchive = "\x02\0\0\0"s
                                     "\x03\0\0\0"
                                     "abc"
                                     "\x02\0\0\0"
                                     "Hi"s;

// Long path: three folders of 200 characters and "f.bin", 608 characters in
// all, far beyond any fixed line buffer.
const std::string g_sLongName =
    std::string(200, 'd') + "/" + std::string(200, 'e') + "/" + std::string(200, 'g') + "/f.bin";

const ArchiveCase g_aArchiveCases[] = {
    {"ThreeNamesWithEmptyLinesInListOrder", g_ThreeFiles, "two.txt\n\none.txt\n\n\nthree.txt\n", g_sThreeArchive},
    {"CrLfListPacksLikeLfList", g_ThreeFiles, "two.txt\r\n\r\none.txt\r\n\r\n\r\nthree.txt\r\n", g_sThreeArchive},
    // An empty list and a list of empty lines: count 0 and nothing else.
    {"EmptyList", {}, "", "\0\0\0\0"s},
    {"AllEmptyLines", {}, "\n\n\n", "\0\0\0\0"s},
    {"AllEmptyCrLfLines", {}, "\r\n\r\n", "\0\0\0\0"s},
    // count 1 -> 01 00 00 00; size 0 -> 00 00 00 00; no data.
    {"ZeroSizeFile", {{"empty.bin", ""}}, "empty.bin\n", "\x01\0\0\0"s "\0\0\0\0"s},
#if defined(_WIN32)
    // Windows drops blanks and dots at the end of a name when it opens a
    // file, so no file name ends in them there: "trail.bin  " and
    // "trail.bin." name the file "trail.bin". Inner spaces stay.
    // count 3 -> 03 00 00 00; "my script.bin" "x" -> 01 00 00 00 'x';
    // "trail.bin" "yy" twice -> 02 00 00 00 'y' 'y'.
    {"TrailingBlanksAndDotsAreDropped",
     {{"my script.bin", "x"}, {"my", "WRONG"}, {"trail.bin", "yy"}},
     "my script.bin\ntrail.bin  \r\ntrail.bin.\n",
     "\x03\0\0\0"s
     "\x01\0\0\0"
     "x"
     "\x02\0\0\0"
     "yy"
     "\x02\0\0\0"
     "yy"s},
#else
    // The decoys "my" and "trail.bin" must not be taken for the spaced names.
    // count 2 -> 02 00 00 00; "my script.bin" "x" -> 01 00 00 00 'x';
    // "trail.bin  " "yy" -> 02 00 00 00 'y' 'y'.
    {"NamesKeepInnerAndTrailingSpaces",
     {{"my script.bin", "x"}, {"my", "WRONG"}, {"trail.bin  ", "yy"}, {"trail.bin", "WRONG"}},
     "my script.bin\ntrail.bin  \n",
     "\x02\0\0\0"s
     "\x01\0\0\0"
     "x"
     "\x02\0\0\0"
     "yy"s},
    // The same with CR LF: only CR LF is the line end, the spaces stay.
    {"CrLfNamesKeepTrailingSpaces",
     {{"trail.bin  ", "yy"}, {"trail.bin", "WRONG"}},
     "trail.bin  \r\n",
     "\x01\0\0\0"s
     "\x02\0\0\0"
     "yy"s},
#endif
    // A leading space is part of the name too: " lead.bin" "L" -> 01 00 00 00 01 00 00 00 'L'.
    {"NameKeepsLeadingSpace", {{" lead.bin", "L"}, {"lead.bin", "WRONG"}}, " lead.bin\n",
     "\x01\0\0\0"s
     "\x01\0\0\0"
     "L"s},
    // Bytes 00 1A 0D 0A 0A 0D FF 1A (8 bytes) stay as they are:
    // 01 00 00 00; 08 00 00 00; 00 1A 0D 0A 0A 0D FF 1A.
    {"BinaryContentsUnchanged", {{"data.bin", "\0\x1A\r\n\n\r\xFF\x1A"s}}, "data.bin\n",
     "\x01\0\0\0"s
     "\x08\0\0\0"s
     "\0\x1A\r\n\n\r\xFF\x1A"s},
    {"LastLineWithoutLineEnd", g_ThreeFiles, "one.txt\ntwo.txt", g_sOneTwoArchive},
    {"LastCrLfLineWithoutLineEnd", g_ThreeFiles, "one.txt\r\ntwo.txt", g_sOneTwoArchive},
    // 608-character name, file "long" -> 01 00 00 00; 04 00 00 00 "long".
    {"LongLineIsOneName", {{g_sLongName, "long"}}, g_sLongName + "\n",
     "\x01\0\0\0"s
     "\x04\0\0\0"
     "long"s},
#if !defined(_WIN32)
    // A carriage return that is not followed by a line feed belongs to the
    // name: "odd\rname" "r" -> 01 00 00 00; 01 00 00 00 'r'. (No Windows file
    // name holds a control character; see the failures.)
    {"LoneCarriageReturnStaysInName", {{"odd\rname", "r"}, {"oddname", "WRONG"}}, "odd\rname\n",
     "\x01\0\0\0"s
     "\x01\0\0\0"
     "r"s},
#endif
    // A UTF-8 byte order mark (EF BB BF) at the start of the list is no part
    // of the first name; a list of nothing else is empty.
    {"ByteOrderMarkBeforeFirstName", g_ThreeFiles, "\xEF\xBB\xBFtwo.txt\r\n\r\none.txt\r\nthree.txt", g_sThreeArchive},
    {"ByteOrderMarkOnly", {}, "\xEF\xBB\xBF", "\0\0\0\0"s},
    {"ByteOrderMarkAndEmptyLine", {}, "\xEF\xBB\xBF\r\n", "\0\0\0\0"s},
    // A file named twice is packed twice: count 2, then 01 00 00 00 'Z' twice.
    {"RepeatedNamePackedTwice", g_ThreeFiles, "three.txt\nthree.txt\n",
     "\x02\0\0\0"s
     "\x01\0\0\0"
     "Z"
     "\x01\0\0\0"
     "Z"s},
};

// Test names carry the case; print it instead of the raw bytes.
void PrintTo(const ArchiveCase& Case, std::ostream* pStream)
{
    *pStream << Case.pCase;
}

class KelBatcherArchiveTest : public KelBatcherTest, public ::testing::WithParamInterface<ArchiveCase>
{
};

TEST_P(KelBatcherArchiveTest, BuildsExpectedArchive)
{
    const ArchiveCase& Case = GetParam();
    WriteFiles(Case.Files);
    WriteFile("list.txt", Case.sList);

    std::ostringstream Messages;
    KelBatcher Batcher;
    EXPECT_TRUE(Batcher.BuildArchive("list.txt", "out.arc", Messages));
    EXPECT_EQ(Messages.str(), "");
    EXPECT_EQ(ReadFile("out.arc"), Case.sExpected);
}

INSTANTIATE_TEST_SUITE_P(Lists, KelBatcherArchiveTest, ::testing::ValuesIn(g_aArchiveCases),
                         [](const ::testing::TestParamInfo<ArchiveCase>& Info) { return Info.param.pCase; });

// Files of several copy blocks, and of exactly one, go over whole: blocks
// are joined in order and neither a last partial block nor the end of a
// file on a block boundary is mistaken.
TEST_F(KelBatcherTest, FilesOfManyCopyBlocksAreCopiedWhole)
{
    const size_t uiBlock = KelBatcher::m_ciCopyBlockSize;
    const size_t auiSizes[] = {2 * uiBlock + 12345, uiBlock};
    std::string sExpected = "\x03\0\0\0"s; // count 3: two large files and small.bin
    std::string sList;
    for (size_t uiSize : auiSizes)
    {
        std::string sData(uiSize, '\0');
        for (size_t i = 0; i < uiSize; ++i)
            sData[i] = static_cast<char>((i * 7 + i / 251 + uiSize) & 0xFF);
        const std::string sName = "big" + std::to_string(uiSize) + ".bin";
        WriteFile(sName, sData);
        sList += sName + "\n";
        // size as 4 bytes, lowest first, then the bytes
        for (int iShift = 0; iShift < 32; iShift += 8)
            sExpected += static_cast<char>((uiSize >> iShift) & 0xFF);
        sExpected += sData;
    }
    WriteFile("small.bin", "s");
    WriteFile("list.txt", sList + "small.bin\n");
    sExpected += "\x01\0\0\0"s "s"; // small.bin: size 1, 's'

    KelBatcher Batcher;
    std::ostringstream Messages;
    ASSERT_TRUE(Batcher.BuildArchive("list.txt", "out.arc", Messages));
    const std::string sArchive = ReadFile("out.arc");
    ASSERT_EQ(sArchive.size(), sExpected.size());
    EXPECT_TRUE(sArchive == sExpected);
}

// A new archive replaces an older one of the same name, and no temporary
// file stays behind.
TEST_F(KelBatcherTest, NewArchiveReplacesOlderOne)
{
    WriteFile("one.txt", "abc");
    WriteFile("list.txt", "one.txt\n");
    WriteFile("out.arc", "an older, longer archive");

    KelBatcher Batcher;
    std::ostringstream Messages;
    EXPECT_TRUE(Batcher.BuildArchive("list.txt", "out.arc", Messages));
    // 01 00 00 00; 03 00 00 00 "abc"
    EXPECT_EQ(ReadFile("out.arc"), "\x01\0\0\0"s "\x03\0\0\0" "abc"s);
    EXPECT_EQ(FolderEntries(), (std::set<std::string>{"list.txt", "one.txt", "out.arc"}));
}

// ---------------------------------------------------------------------------
// Failures: the message is exact, no archive is made, an older archive stays
// as it was and no temporary file is left.

struct FailureCase
{
    const char* pCase;
    FileList Files;
    std::string sList;
    std::string sExpectedMessage;
};

const FailureCase g_aFailureCases[] = {
    {"MissingListedFile", g_ThreeFiles, "one.txt\nmissing.txt\ntwo.txt\n",
     "ERROR : Could not open script file missing.txt\n"},
#if defined(_WIN32)
    // A lone carriage return stays in the name, and no Windows file name
    // holds one.
    {"LoneCarriageReturnStaysInName", {{"oddname", "WRONG"}}, "odd\rname\n",
     "ERROR : Could not open script file odd\rname\n"},
#else
    // The name is the whole line: "one.txt " does not exist although "one.txt" does.
    {"TrailingSpaceNamesAnotherFile", g_ThreeFiles, "one.txt \n", "ERROR : Could not open script file one.txt \n"},
#endif
    {"ListedFolder", {{"sub/inner.txt", "i"}}, "sub\n", "ERROR : Could not open script file sub\n"},
    {"NameWithZeroByte", g_ThreeFiles, "one.txt\0two.txt\n"s, "ERROR : Could not open script file one.txt\0two.txt\n"s},
    {"MissingFileOnLastLineWithoutLineEnd", g_ThreeFiles, "one.txt\r\nnone.txt",
     "ERROR : Could not open script file none.txt\n"},
    // Only the list's very first bytes can be a byte order mark.
    {"ByteOrderMarkOnSecondLineIsPartOfName", g_ThreeFiles, "one.txt\n\xEF\xBB\xBFtwo.txt\n",
     "ERROR : Could not open script file \xEF\xBB\xBFtwo.txt\n"},
    {"TwoByteOrderMarks", g_ThreeFiles, "\xEF\xBB\xBF\xEF\xBB\xBFone.txt\n",
     "ERROR : Could not open script file \xEF\xBB\xBFone.txt\n"},
};

void PrintTo(const FailureCase& Case, std::ostream* pStream)
{
    *pStream << Case.pCase;
}

class KelBatcherFailureTest : public KelBatcherTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(KelBatcherFailureTest, ReportsAndLeavesNoArchive)
{
    const FailureCase& Case = GetParam();
    WriteFiles(Case.Files);
    WriteFile("list.txt", Case.sList);
    KelBatcher Batcher;

    {
        std::ostringstream Messages;
        EXPECT_FALSE(Batcher.BuildArchive("list.txt", "out.arc", Messages));
        EXPECT_EQ(Messages.str(), Case.sExpectedMessage);
        EXPECT_FALSE(fs::exists("out.arc"));
    }
    {
        const std::string sOlder = "older archive\0\x1A"s;
        WriteFile("old.arc", sOlder);
        const std::set<std::string> Before = FolderEntries();
        std::ostringstream Messages;
        EXPECT_FALSE(Batcher.BuildArchive("list.txt", "old.arc", Messages));
        EXPECT_EQ(Messages.str(), Case.sExpectedMessage);
        EXPECT_EQ(ReadFile("old.arc"), sOlder);
        EXPECT_EQ(FolderEntries(), Before);
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, KelBatcherFailureTest, ::testing::ValuesIn(g_aFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& Info) { return Info.param.pCase; });

TEST_F(KelBatcherTest, ListFileErrors)
{
    fs::create_directory("listdir");
    KelBatcher Batcher;
    for (const char* pList : {"missing.txt", "listdir", ""})
    {
        std::ostringstream Messages;
        EXPECT_FALSE(Batcher.BuildArchive(pList, "out.arc", Messages)) << pList;
        EXPECT_EQ(Messages.str(), "ERROR : Could not open batch list file\n") << pList;
        EXPECT_EQ(FolderEntries(), (std::set<std::string>{"listdir"})) << pList;
    }
}

TEST_F(KelBatcherTest, OutputFileErrors)
{
    WriteFile("one.txt", "abc");
    WriteFile("list.txt", "one.txt\n");
    fs::create_directory("outdir");
    const std::set<std::string> Before = FolderEntries();
    KelBatcher Batcher;

    // The temporary archive cannot be created in a folder that does not exist,
    // nor for an empty name; a folder of the archive's name cannot be
    // replaced, which is known before anything is packed.
    for (const char* pArchive : {"nofolder/out.arc", "", "outdir", "outdir/"})
    {
        std::ostringstream Messages;
        EXPECT_FALSE(Batcher.BuildArchive("list.txt", pArchive, Messages)) << pArchive;
        EXPECT_EQ(Messages.str(), "ERROR : Could not open output file\n") << pArchive;
        EXPECT_EQ(FolderEntries(), Before) << pArchive;
    }
    EXPECT_TRUE(fs::is_directory("outdir"));
    EXPECT_TRUE(fs::is_empty("outdir"));
}

// A file of 4 GiB does not fit the 32-bit size field (its low 32 bits are 0).
// The file is sparse, so it costs no disk space.
TEST_F(KelBatcherTest, FileOf4GiBIsNotPacked)
{
    WriteFile("huge.bin", "");
    std::error_code Error;
    fs::resize_file("huge.bin", std::uintmax_t{1} << 32, Error);
    if (Error)
        GTEST_SKIP() << "no sparse 4 GiB file here: " << Error.message();
    WriteFile("one.txt", "abc");
    WriteFile("list.txt", "one.txt\nhuge.bin\n");

    KelBatcher Batcher;
    std::ostringstream Messages;
    EXPECT_FALSE(Batcher.BuildArchive("list.txt", "out.arc", Messages));
    EXPECT_EQ(Messages.str(), "ERROR : Could not pack script file huge.bin\n");
    EXPECT_FALSE(fs::exists("out.arc"));
    EXPECT_EQ(FolderEntries(), (std::set<std::string>{"huge.bin", "list.txt", "one.txt"}));
}

// Files whose contents do not match their size: a proc file reports size 0
// and yields more, a sysfs file reports a page and yields less.
TEST_F(KelBatcherTest, FileYieldingOtherThanItsSizeIsNotPacked)
{
    int iChecked = 0;
    for (const std::string sName : {"/proc/self/stat", "/sys/devices/system/cpu/online"})
    {
        std::error_code Error;
        const std::uintmax_t uiReported = fs::file_size(sName, Error);
        if (Error || ReadFile(sName).size() == uiReported)
            continue;
        ++iChecked;
        WriteFile("list.txt", sName + "\n");
        KelBatcher Batcher;
        std::ostringstream Messages;
        EXPECT_FALSE(Batcher.BuildArchive("list.txt", "out.arc", Messages)) << sName;
        EXPECT_EQ(Messages.str(), "ERROR : Could not pack script file " + sName + "\n");
        EXPECT_EQ(FolderEntries(), (std::set<std::string>{"list.txt"})) << sName;
    }
    if (iChecked == 0)
        GTEST_SKIP() << "no file here whose contents differ from its reported size";
}

// ---------------------------------------------------------------------------
// The real program: its printed text and exit status.

struct ProgramRun
{
    std::string sOutput;
    int iExitStatus = -1;
};

std::string Quote(const std::string& sText)
{
#if defined(_WIN32)
    return "\"" + sText + "\"";
#else
    std::string sQuoted = "'";
    for (char c : sText)
        sQuoted += (c == '\'') ? "'\\''"s : std::string(1, c);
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

// Runs the shell command sPrefix followed by the program with sArguments in
// folder Dir, capturing standard output.
ProgramRun RunProgram(const fs::path& Dir, const std::string& sArguments, const std::string& sPrefix = "")
{
    const std::string sCommand =
        "cd " + Quote(Dir.string()) + " && " + sPrefix + Quote(KEL_SCRIPT_BATCHER_EXECUTABLE) + sArguments;
    ProgramRun Run;
#if defined(_WIN32)
    FILE* pPipe = _popen(sCommand.c_str(), "rb");
#else
    FILE* pPipe = popen(sCommand.c_str(), "r");
#endif
    if (!pPipe)
        return Run;
    char acBuffer[4096];
    size_t uiRead;
    while ((uiRead = std::fread(acBuffer, 1, sizeof(acBuffer), pPipe)) > 0)
        Run.sOutput.append(acBuffer, uiRead);
    Run.sOutput = FromConsoleText(Run.sOutput);
#if defined(_WIN32)
    Run.iExitStatus = _pclose(pPipe);
#else
    const int iStatus = pclose(pPipe);
    Run.iExitStatus = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
#endif
    return Run;
}

TEST_F(KelBatcherTest, ProgramPrintsUsageForFewerThanTwoArguments)
{
    for (const char* pArguments : {"", " list.txt"})
    {
        const ProgramRun Run = RunProgram(m_Dir, pArguments);
        EXPECT_EQ(Run.sOutput, "Usage: KelScriptBatcher <batch list file> <archive file>\n") << pArguments;
        EXPECT_EQ(Run.iExitStatus, 0) << pArguments;
        EXPECT_TRUE(fs::is_empty(m_Dir)) << pArguments;
    }
}

TEST_F(KelBatcherTest, ProgramPacksRelativeNamesSilently)
{
    WriteFiles(g_ThreeFiles);
    WriteFile("list.txt", "two.txt\r\n\r\none.txt\r\nthree.txt");
    const ProgramRun Run = RunProgram(m_Dir, " list.txt out.arc");
    EXPECT_EQ(Run.sOutput, "");
    EXPECT_EQ(Run.iExitStatus, 0);
    EXPECT_EQ(ReadFile("out.arc"), g_sThreeArchive);
}

TEST_F(KelBatcherTest, ProgramReportsErrorsWithExitStatusZero)
{
    WriteFiles(g_ThreeFiles);
    WriteFile("list.txt", "one.txt\nmissing.txt\n");
    WriteFile("old.arc", "older");
    const std::set<std::string> Before = FolderEntries();

    struct
    {
        const char* pArguments;
        const char* pExpected;
    } const aRuns[] = {
        {" nolist.txt old.arc", "ERROR : Could not open batch list file\n"},
        {" list.txt nofolder/out.arc", "ERROR : Could not open output file\n"},
        {" list.txt old.arc", "ERROR : Could not open script file missing.txt\n"},
    };
    for (const auto& Case : aRuns)
    {
        const ProgramRun Run = RunProgram(m_Dir, Case.pArguments);
        EXPECT_EQ(Run.sOutput, Case.pExpected) << Case.pArguments;
        EXPECT_EQ(Run.iExitStatus, 0) << Case.pArguments;
        EXPECT_EQ(ReadFile("old.arc"), "older") << Case.pArguments;
        EXPECT_EQ(FolderEntries(), Before) << Case.pArguments;
    }
}

#if !defined(_WIN32)
// A full disk, played by a file size limit of 32 KiB (64 blocks of 512 bytes;
// a shell counting 1 KiB blocks gives 64 KiB) with the limit signal ignored:
// a 100 KiB entry cannot be written, and the older archive survives.
TEST_F(KelBatcherTest, ProgramReportsFullDisk)
{
    WriteFile("big.bin", std::string(100 * 1024, 'b'));
    WriteFile("list.txt", "big.bin\n");
    WriteFile("old.arc", "older");
    const std::set<std::string> Before = FolderEntries();

    const ProgramRun Run = RunProgram(m_Dir, " list.txt old.arc", "ulimit -f 64 && trap '' XFSZ && exec ");
    EXPECT_EQ(Run.sOutput, "ERROR : Could not write output file\n");
    EXPECT_EQ(Run.iExitStatus, 0);
    EXPECT_EQ(ReadFile("old.arc"), "older");
    EXPECT_EQ(FolderEntries(), Before);
}
#endif

} // namespace
