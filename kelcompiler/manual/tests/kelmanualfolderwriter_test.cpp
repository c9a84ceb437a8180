#include "kelmanualfolderwriter.h"

#include "kelguidepagecreator.h"
#include "kelmanualcompanionpages.h"
#include "kelmanualcreator.h"
#include "kelmanualpagestestutil.h"
#include "kelreferencepagecreator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace
{
const std::set<std::string> s_SixFiles = {"index.htm",  "Information.htm", "Contents.htm",
                                          "Manual.htm", "reference.html",  "guide.html"};

// Contents.htm and Manual.htm as KelCompiler's manual switch writes them
// into the current folder.
std::pair<std::string, std::string> WriteOutManualIn(const fs::path& Folder)
{
    const fs::path OldCurrent = fs::current_path();
    fs::current_path(Folder);
    const auto pCreator = std::make_unique<KelManualCreator>();
    pCreator->AddCatalogue();
    pCreator->WriteOutManual();
    fs::current_path(OldCurrent);
    return {ReadWholeFile(Folder / "Contents.htm"), ReadWholeFile(Folder / "Manual.htm")};
}

void WriteOldFiles(const fs::path& Folder)
{
    for (const std::string& sName : s_SixFiles)
        WriteWholeFile(Folder / sName, "old " + sName);
}

// The six files land in a folder that is made on the way; the two manual
// files are the bytes of the compiler's manual switch; nothing else is left.
TEST(KelManualFolderWriterTest, WritesTheSixFilesIntoANewFolder)
{
    KelPagesScratchFolder Scratch;
    const fs::path Folder = Scratch.GetPath() / "share" / "manual";
    std::string sProblem = "untouched";
    ASSERT_TRUE(KelManualFolderWriter::WriteManualFolder(Folder.string(), sProblem)) << sProblem;
    EXPECT_EQ(sProblem, "");
    EXPECT_EQ(FolderEntries(Folder), s_SixFiles);

    const fs::path Compiler = Scratch.GetPath() / "compiler";
    fs::create_directory(Compiler);
    const auto [sContents, sManual] = WriteOutManualIn(Compiler);
    ASSERT_FALSE(sManual.empty());
    EXPECT_EQ(ReadWholeFile(Folder / "Contents.htm"), sContents);
    EXPECT_EQ(ReadWholeFile(Folder / "Manual.htm"), sManual);
    EXPECT_EQ(ReadWholeFile(Folder / "reference.html"), KelReferencePageCreator::CreatePage());
    EXPECT_EQ(ReadWholeFile(Folder / "Information.htm"), KelManualCompanionPages::CreateInformationPage());
    EXPECT_EQ(ReadWholeFile(Folder / "index.htm"), KelManualCompanionPages::CreateIndexPage());
    EXPECT_EQ(ReadWholeFile(Folder / "guide.html"), KelGuidePageCreator::CreatePage());
}

// Older files are replaced whole; other files of the folder stay.
TEST(KelManualFolderWriterTest, ReplacesOlderFiles)
{
    KelPagesScratchFolder Scratch;
    WriteOldFiles(Scratch.GetPath());
    WriteWholeFile(Scratch.GetPath() / "notes.txt", "mine");
    std::string sProblem;
    ASSERT_TRUE(KelManualFolderWriter::WriteManualFolder(Scratch.GetPath().string(), sProblem)) << sProblem;
    std::set<std::string> Expected = s_SixFiles;
    Expected.insert("notes.txt");
    EXPECT_EQ(FolderEntries(Scratch.GetPath()), Expected);
    for (const std::string& sName : s_SixFiles)
        EXPECT_NE(ReadWholeFile(Scratch.GetPath() / sName), "old " + sName);
    EXPECT_EQ(ReadWholeFile(Scratch.GetPath() / "notes.txt"), "mine");
}

// A run that cannot write one file changes none: here Manual.htm is a folder,
// which no file can be moved over; the five other old files stay as they
// were and no temporary file is left.
TEST(KelManualFolderWriterTest, ChangesNoFileWhenOneCannotBeReplaced)
{
    KelPagesScratchFolder Scratch;
    const fs::path Folder = Scratch.GetPath();
    WriteOldFiles(Folder);
    fs::remove(Folder / "Manual.htm");
    fs::create_directory(Folder / "Manual.htm");
    std::string sProblem;
    EXPECT_FALSE(KelManualFolderWriter::WriteManualFolder(Folder.string(), sProblem));
    EXPECT_NE(sProblem.find("Manual.htm"), std::string::npos) << sProblem;
    EXPECT_EQ(FolderEntries(Folder), s_SixFiles);
    for (const std::string& sName : s_SixFiles)
    {
        if (sName != "Manual.htm")
        {
            EXPECT_EQ(ReadWholeFile(Folder / sName), "old " + sName);
        }
    }
    EXPECT_TRUE(fs::is_directory(Folder / "Manual.htm"));
}

// A folder that cannot be made (its name is a file's) is reported; the file
// stays as it was.
TEST(KelManualFolderWriterTest, ReportsAFolderThatCannotBeMade)
{
    KelPagesScratchFolder Scratch;
    const fs::path File = Scratch.GetPath() / "taken";
    WriteWholeFile(File, "a file");
    for (const fs::path& Folder : {File, File / "below"})
    {
        std::string sProblem;
        EXPECT_FALSE(KelManualFolderWriter::WriteManualFolder(Folder.string(), sProblem)) << Folder;
        EXPECT_NE(sProblem.find(Folder.string()), std::string::npos) << sProblem;
    }
    EXPECT_EQ(ReadWholeFile(File), "a file");
    EXPECT_EQ(FolderEntries(Scratch.GetPath()), std::set<std::string>{"taken"});
}

// The program the tests use: status 0 and no output on success, 1 and one
// line naming the problem on failure.
TEST(KelManualFolderWriterTest, TheTestProgramReportsItsOutcome)
{
    KelPagesScratchFolder Scratch;
    KelRunResult Result = RunManualPages(Scratch.GetPath() / "out");
    EXPECT_EQ(Result.m_iStatus, 0);
    EXPECT_EQ(Result.m_sOutput, "");
    EXPECT_EQ(FolderEntries(Scratch.GetPath() / "out"), s_SixFiles);

    WriteWholeFile(Scratch.GetPath() / "file", "");
    Result = RunManualPages(Scratch.GetPath() / "file");
    EXPECT_EQ(Result.m_iStatus, 1);
    EXPECT_TRUE(Result.m_sOutput.starts_with("kelmanualpages: cannot create the folder ")) << Result.m_sOutput;
}
}
