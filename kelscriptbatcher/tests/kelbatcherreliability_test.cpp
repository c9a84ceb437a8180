// KelScriptBatcher run as a hostile environment runs it: killed while it
// writes, out of disk, out of memory, beyond the file size limit, with an
// archive that is a device, a pipe, a link, a read-only file, another user's
// file, or the list itself. Each case runs the real program in a child
// process and then checks the folder file by file.

#include "kelchildprocess.h"
#include "keltestfolder.h"

#include <gtest/gtest.h>

#if defined(__linux__)

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace
{
const std::string g_sBatcher = KEL_SCRIPT_BATCHER_EXECUTABLE;

// The archive of the list "a.txt" with a.txt holding "abc": count 1, then
// size 3 and the bytes.
const std::string g_sArchiveOfA = "\x01\0\0\0"s "\x03\0\0\0"s "abc";

// The user that owns nothing: the files of the "run as another user" cases.
constexpr int g_ciNobody = 65534;

class KelBatcherReliabilityTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A program that ends early must not end the test with it.
        std::signal(SIGPIPE, SIG_IGN);
    }

    void SetUp() override { m_Conditions.WorkingFolder = m_Dir; }

    void WriteFile(const std::string& sName, const std::string& sContents) const
    {
        m_Folder.WriteFile(sName, sContents);
    }
    std::string ReadFile(const std::string& sName) const { return m_Folder.ReadFile(sName); }

    KelChildProcess RunBatcher(const std::string& sList, const std::string& sArchive) const
    {
        return KelChildProcess::Run(g_sBatcher, {sList, sArchive}, m_Conditions);
    }

    KelTestFolder m_Folder;
    const fs::path& m_Dir = m_Folder.GetPath();
    KelChildConditions m_Conditions;
};

// ---------------------------------------------------------------------------
// Killed while the archive is being written. The list is a pipe that the
// test feeds: after the first name the batcher waits for more, with its
// temporary archive open, and is ended then.

struct SignalCase
{
    const char* pCase;
    int iSignal;
    bool bNamedTemporary; // the file system cannot make unnamed files
};

const SignalCase g_aSignalCases[] = {
    {"Interrupt", SIGINT, false},
    {"Terminate", SIGTERM, false},
    {"HangUp", SIGHUP, false},
    {"Kill", SIGKILL, false},
    // A hidden temporary file with a name: the three signals remove it. (No
    // program can remove anything on SIGKILL.)
    {"InterruptNamedTemporary", SIGINT, true},
    {"TerminateNamedTemporary", SIGTERM, true},
    {"HangUpNamedTemporary", SIGHUP, true},
};

// Test names carry the case; print it instead of the raw bytes.
void PrintTo(const SignalCase& Case, std::ostream* pStream)
{
    *pStream << Case.pCase;
}

class KelBatcherSignalTest : public KelBatcherReliabilityTest, public ::testing::WithParamInterface<SignalCase>
{
};

TEST_P(KelBatcherSignalTest, LeavesNoTemporaryFile)
{
    const SignalCase& Case = GetParam();
    if (Case.bNamedTemporary && !KelChildProcess::CanForbidUnnamedFiles())
        GTEST_SKIP() << "unnamed files cannot be forbidden on this processor";
    m_Conditions.bNoUnnamedFiles = Case.bNamedTemporary;
    WriteFile("a.txt", "abc");
    WriteFile("old.arc", "older");
    ASSERT_EQ(mkfifo((m_Dir / "list.txt").c_str(), 0644), 0);
    const auto Before = m_Folder.Describe();

    KelChildProcess Child;
    ASSERT_TRUE(Child.Start(g_sBatcher, {"list.txt", "old.arc"}, m_Conditions));
    const int iList = Child.OpenPipeItReads(m_Dir / "list.txt");
    ASSERT_GE(iList, 0);
    ASSERT_EQ(write(iList, "a.txt\n", 6), 6);
    ASSERT_TRUE(Child.WaitForTemporaryFile(m_Dir)) << "no temporary archive appeared";
    if (!Case.bNamedTemporary)
    {
        EXPECT_EQ(m_Folder.Describe(), Before) << "a temporary file with a name while the archive is written";
    }
    Child.Signal(Case.iSignal);
    Child.Wait();
    close(iList);

    EXPECT_EQ(Child.GetSignal(), Case.iSignal) << DescribeEnd(Child);
    EXPECT_EQ(Child.GetOutput(), "");
    EXPECT_EQ(m_Folder.Describe(), Before);
}

INSTANTIATE_TEST_SUITE_P(Signals, KelBatcherSignalTest, ::testing::ValuesIn(g_aSignalCases),
                         [](const ::testing::TestParamInfo<SignalCase>& Info) { return Info.param.pCase; });

// A signal the batcher was started with ignored (nohup) stays ignored: the
// run goes on to its end and writes its archive.
TEST_F(KelBatcherReliabilityTest, IgnoredHangUpStaysIgnored)
{
    WriteFile("a.txt", "abc");
    ASSERT_EQ(mkfifo((m_Dir / "list.txt").c_str(), 0644), 0);
    m_Conditions.bHangUpIgnored = true;
    KelChildProcess Child;
    ASSERT_TRUE(Child.Start(g_sBatcher, {"list.txt", "out.arc"}, m_Conditions));
    const int iList = Child.OpenPipeItReads(m_Dir / "list.txt");
    ASSERT_GE(iList, 0);
    ASSERT_EQ(write(iList, "a.txt\n", 6), 6);
    ASSERT_TRUE(Child.WaitForTemporaryFile(m_Dir));
    Child.Signal(SIGHUP);
    close(iList);
    Child.Wait();
    EXPECT_EQ(DescribeEnd(Child), "exit status 0");
    EXPECT_EQ(ReadFile("out.arc"), g_sArchiveOfA);
}

// ---------------------------------------------------------------------------
// The archive cannot be written to its end, or cannot be put in place: the
// message, a normal end, and every file as it was.

// Beyond the file size limit: an ordinary write failure, not death by
// SIGXFSZ.
TEST_F(KelBatcherReliabilityTest, FileSizeLimitIsAWriteFailure)
{
    WriteFile("big.bin", std::string(100 * 1024, 'b'));
    WriteFile("list.txt", "big.bin\n");
    WriteFile("old.arc", "older");
    const auto Before = m_Folder.Describe();
    m_Conditions.llFileSizeLimit = 32 * 1024;
    const KelChildProcess Run = RunBatcher("list.txt", "old.arc");
    EXPECT_EQ(DescribeEnd(Run), "exit status 0");
    EXPECT_EQ(Run.GetOutput(), "ERROR : Could not write output file\n");
    EXPECT_EQ(m_Folder.Describe(), Before);
}

// A disk of 64 KiB that cannot take the 100 KiB archive.
TEST_F(KelBatcherReliabilityTest, FullDiskKeepsOlderArchive)
{
    const std::string sReason = m_Folder.MountTmpfs("disk", "64k");
    if (!sReason.empty())
        GTEST_SKIP() << sReason;
    WriteFile("big.bin", std::string(100 * 1024, 'b'));
    WriteFile("list.txt", "big.bin\n");
    WriteFile("disk/old.arc", "older");
    const auto Before = m_Folder.Describe();
    const KelChildProcess Run = RunBatcher("list.txt", "disk/old.arc");
    EXPECT_EQ(DescribeEnd(Run), "exit status 0");
    EXPECT_EQ(Run.GetOutput(), "ERROR : Could not write output file\n");
    EXPECT_EQ(m_Folder.Describe(), Before);
}

// An archive name that something is mounted on cannot be replaced; that is
// known before anything is packed.
TEST_F(KelBatcherReliabilityTest, MountedArchiveNameIsNotReplaced)
{
    WriteFile("a.txt", "abc");
    WriteFile("list.txt", "a.txt\n");
    WriteFile("old.arc", "under the mount");
    WriteFile("other.arc", "mounted");
    const std::string sReason = m_Folder.BindMount("other.arc", "old.arc");
    if (!sReason.empty())
        GTEST_SKIP() << sReason;
    const auto Before = m_Folder.Describe();
    const KelChildProcess Run = RunBatcher("list.txt", "old.arc");
    EXPECT_EQ(DescribeEnd(Run), "exit status 0");
    EXPECT_EQ(Run.GetOutput(), "ERROR : Could not open output file\n");
    EXPECT_EQ(m_Folder.Describe(), Before);
}

// Out of memory: a list line of 15 MiB (just below the largest list) under
// an address space of 24 MiB.
TEST_F(KelBatcherReliabilityTest, OutOfMemoryIsReported)
{
    if (KelChildProcess::HasAddressSanitizer())
        GTEST_SKIP() << "the address sanitizer reserves more address space than the limit lets through";
    WriteFile("old.arc", "older");
    WriteFile("list.txt", "");
    fs::resize_file(m_Dir / "list.txt", 15u << 20); // zero bytes, no line end, no disk space
    const auto Before = m_Folder.Describe();
    m_Conditions.llAddressSpaceLimit = 24ll << 20;
    const KelChildProcess Run = RunBatcher("list.txt", "old.arc");
    EXPECT_EQ(DescribeEnd(Run), "exit status 0");
    EXPECT_EQ(Run.GetOutput(), "ERROR : Out of memory, could not read batch list file\n");
    EXPECT_EQ(Run.GetErrors(), "");
    EXPECT_EQ(m_Folder.Describe(), Before);
}

// A closed standard output is an ordinary write failure: the run ends
// normally, with the archive as it would be otherwise.
TEST_F(KelBatcherReliabilityTest, ClosedStandardOutput)
{
    WriteFile("a.txt", "abc");
    WriteFile("good.txt", "a.txt\n");
    WriteFile("bad.txt", "missing.txt\n");
    m_Conditions.bOutputPipeClosed = true;
    const KelChildProcess Failed = RunBatcher("bad.txt", "out.arc");
    EXPECT_EQ(DescribeEnd(Failed), "exit status 0");
    EXPECT_FALSE(fs::exists(m_Dir / "out.arc"));
    const KelChildProcess Packed = RunBatcher("good.txt", "out.arc");
    EXPECT_EQ(DescribeEnd(Packed), "exit status 0");
    EXPECT_EQ(ReadFile("out.arc"), g_sArchiveOfA);
}

// An archive built again with the same bytes stays the file it is, with
// the time of a new one.
TEST_F(KelBatcherReliabilityTest, SameArchiveAgainKeepsItsFile)
{
    WriteFile("a.txt", "abc");
    WriteFile("list.txt", "a.txt\n");
    WriteFile("out.arc", g_sArchiveOfA);
    const timespec aOld[2] = {{946684800, 0}, {946684800, 0}}; // 2000-01-01
    ASSERT_EQ(utimensat(AT_FDCWD, (m_Dir / "out.arc").c_str(), aOld, 0), 0);
    struct stat Before;
    ASSERT_EQ(stat((m_Dir / "out.arc").c_str(), &Before), 0);
    const auto Described = m_Folder.Describe();

    const KelChildProcess Run = RunBatcher("list.txt", "out.arc");
    EXPECT_EQ(DescribeEnd(Run), "exit status 0");
    EXPECT_EQ(Run.GetOutput(), "");
    struct stat After;
    ASSERT_EQ(stat((m_Dir / "out.arc").c_str(), &After), 0);
    EXPECT_EQ(After.st_ino, Before.st_ino);
    EXPECT_GT(After.st_mtime, Before.st_mtime);
    EXPECT_EQ(m_Folder.Describe(), Described);
}

// ---------------------------------------------------------------------------
// Archives that are no plain file: written in place, never replaced.

TEST_F(KelBatcherReliabilityTest, DevicesAreWrittenInPlace)
{
    const std::string sReason = m_Folder.MakeDevice("null", 1, 3);
    if (!sReason.empty())
        GTEST_SKIP() << sReason;
    ASSERT_EQ(m_Folder.MakeDevice("full", 1, 7), ""); // every write fails: disk full
    WriteFile("a.txt", "abc");
    WriteFile("list.txt", "a.txt\n");
    const auto Before = m_Folder.Describe();

    const KelChildProcess IntoNull = RunBatcher("list.txt", "null");
    EXPECT_EQ(DescribeEnd(IntoNull), "exit status 0");
    EXPECT_EQ(IntoNull.GetOutput(), "");
    const KelChildProcess IntoFull = RunBatcher("list.txt", "full");
    EXPECT_EQ(DescribeEnd(IntoFull), "exit status 0");
    EXPECT_EQ(IntoFull.GetOutput(), "ERROR : Could not write output file\n");
    EXPECT_EQ(m_Folder.Describe(), Before);
}

TEST_F(KelBatcherReliabilityTest, PipeGetsTheArchive)
{
    WriteFile("a.txt", "abc");
    WriteFile("list.txt", "a.txt\n");
    ASSERT_EQ(mkfifo((m_Dir / "out.arc").c_str(), 0644), 0);
    const auto Before = m_Folder.Describe();

    KelChildProcess Child;
    ASSERT_TRUE(Child.Start(g_sBatcher, {"list.txt", "out.arc"}, m_Conditions));
    const std::string sReceived = Child.ReadPipeUntilEnd(m_Dir / "out.arc");
    Child.Wait();
    EXPECT_EQ(DescribeEnd(Child), "exit status 0");
    EXPECT_EQ(Child.GetOutput(), "");
    EXPECT_EQ(sReceived, g_sArchiveOfA);
    EXPECT_EQ(m_Folder.Describe(), Before);
}

// A link to /proc/self/fd/1 (what /dev/stdout is) leads, through a link of
// the system's own that names no path, to the pipe the test reads. The
// link is the test's own, in its folder: a program that replaced it instead
// of writing through it would harm nothing else.
TEST_F(KelBatcherReliabilityTest, StandardOutputGetsTheArchive)
{
    WriteFile("a.txt", "abc");
    WriteFile("list.txt", "a.txt\n");
    fs::create_symlink("/proc/self/fd/1", m_Dir / "stdout");
    const auto Before = m_Folder.Describe();
    const KelChildProcess Run = RunBatcher("list.txt", "stdout");
    EXPECT_EQ(DescribeEnd(Run), "exit status 0");
    EXPECT_EQ(Run.GetOutput(), g_sArchiveOfA);
    EXPECT_EQ(m_Folder.Describe(), Before);
}

// ---------------------------------------------------------------------------
// Archives that are links: the file the links lead to is replaced (or made),
// the links stay.

struct LinkCase
{
    const char* pCase;
    std::vector<std::pair<std::string, std::string>> Links; // name, link text
    std::string sArchive;                                    // name given to the batcher
    std::string sWritten;                                    // the file that gets the archive; empty: none
};

const LinkCase g_aLinkCases[] = {
    {"RelativeLinkIntoFolder", {{"out.arc", "sub/real.arc"}}, "out.arc", "sub/real.arc"},
    {"LinkInFolderLeadsOut", {{"sub/out.arc", "../top.arc"}}, "sub/out.arc", "top.arc"},
    {"ChainOfLinks", {{"out.arc", "second"}, {"second", "sub/real.arc"}}, "out.arc", "sub/real.arc"},
    {"LinkToMissingFileMakesIt", {{"out.arc", "sub/new.arc"}}, "out.arc", "sub/new.arc"},
    {"LinkToItself", {{"out.arc", "out.arc"}}, "out.arc", ""},
    {"LinkToFolder", {{"out.arc", "sub"}}, "out.arc", ""},
    {"LinkIntoMissingFolder", {{"out.arc", "nofolder/x.arc"}}, "out.arc", ""},
};

// Test names carry the case; print it instead of the raw bytes.
void PrintTo(const LinkCase& Case, std::ostream* pStream)
{
    *pStream << Case.pCase;
}

class KelBatcherLinkTest : public KelBatcherReliabilityTest, public ::testing::WithParamInterface<LinkCase>
{
};

TEST_P(KelBatcherLinkTest, WritesWhereTheLinkLeads)
{
    const LinkCase& Case = GetParam();
    fs::create_directory(m_Dir / "sub");
    WriteFile("a.txt", "abc");
    WriteFile("list.txt", "a.txt\n");
    WriteFile("sub/real.arc", "older");
    WriteFile("top.arc", "older");
    for (const auto& [sName, sText] : Case.Links)
        fs::create_symlink(sText, m_Dir / sName);
    auto Expected = m_Folder.Describe();

    const KelChildProcess Run = RunBatcher("list.txt", Case.sArchive);
    EXPECT_EQ(DescribeEnd(Run), "exit status 0");
    if (Case.sWritten.empty())
    {
        EXPECT_EQ(Run.GetOutput(), "ERROR : Could not open output file\n");
    }
    else
    {
        EXPECT_EQ(Run.GetOutput(), "");
        Expected[Case.sWritten] = KelTestFolder::DescribeFile(KelTestFolder::NewFileFacts(), g_sArchiveOfA);
    }
    EXPECT_EQ(m_Folder.Describe(), Expected);
}

INSTANTIATE_TEST_SUITE_P(Links, KelBatcherLinkTest, ::testing::ValuesIn(g_aLinkCases),
                         [](const ::testing::TestParamInfo<LinkCase>& Info) { return Info.param.pCase; });

// ---------------------------------------------------------------------------
// Permissions and owner of a replaced archive stay; an archive its user may
// not write is not replaced.

TEST_F(KelBatcherReliabilityTest, ReplacedArchiveKeepsItsPermissions)
{
    WriteFile("a.txt", "abc");
    WriteFile("list.txt", "a.txt\n");
    // Modes the umask would never give a new file, and two that it would;
    // 0444 can be replaced only by root (below, a user who may not).
    std::vector<unsigned> Modes = {0600, 0640, 0755, 0604, 0666};
    if (geteuid() == 0)
        Modes.push_back(0444);
    for (unsigned uiMode : Modes)
    {
        WriteFile("out.arc", "older");
        ASSERT_EQ(chmod((m_Dir / "out.arc").c_str(), uiMode), 0);
        const KelChildProcess Run = RunBatcher("list.txt", "out.arc");
        EXPECT_EQ(DescribeEnd(Run), "exit status 0");
        EXPECT_EQ(Run.GetOutput(), "") << std::oct << uiMode;
        struct stat Info;
        ASSERT_EQ(stat((m_Dir / "out.arc").c_str(), &Info), 0);
        EXPECT_EQ(Info.st_mode & 07777, uiMode) << std::oct << uiMode;
        EXPECT_EQ(ReadFile("out.arc"), g_sArchiveOfA) << std::oct << uiMode;
    }
}

TEST_F(KelBatcherReliabilityTest, RootKeepsTheOwnerOfAReplacedArchive)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    WriteFile("a.txt", "abc");
    WriteFile("list.txt", "a.txt\n");
    WriteFile("out.arc", "older");
    ASSERT_EQ(chown((m_Dir / "out.arc").c_str(), g_ciNobody, g_ciNobody), 0);
    ASSERT_EQ(chmod((m_Dir / "out.arc").c_str(), 0640), 0);
    const KelChildProcess Run = RunBatcher("list.txt", "out.arc");
    EXPECT_EQ(DescribeEnd(Run), "exit status 0");
    auto Described = m_Folder.Describe();
    EXPECT_EQ(Described["out.arc"], KelTestFolder::DescribeFile("0640 65534:65534", g_sArchiveOfA));
}

// A user who may not write the older archive (it is read-only, or someone
// else's) gets the message of an archive that cannot be created, and the
// archive stays, although the folder would let the user replace it.
TEST_F(KelBatcherReliabilityTest, ArchiveTheUserMayNotWriteStays)
{
    struct Case
    {
        const char* pCase;
        unsigned uiMode;
        bool bUsersOwn;
    } const aCases[] = {{"ReadOnly", 0444, true}, {"SomeoneElses", 0644, false}};
    const bool bRoot = geteuid() == 0;
    if (bRoot)
    {
        if (!KelChildProcess::OthersCanRun(g_sBatcher))
            GTEST_SKIP() << "the build lies in a folder closed to other users, who cannot run KelScriptBatcher";
        // Root plays the user in a folder of the user's own.
        m_Conditions.iUser = g_ciNobody;
        m_Conditions.iGroup = g_ciNobody;
        ASSERT_EQ(chown(m_Dir.c_str(), g_ciNobody, g_ciNobody), 0);
    }
    WriteFile("a.txt", "abc");
    WriteFile("list.txt", "a.txt\n");
    for (const Case& One : aCases)
    {
        if (!One.bUsersOwn && !bRoot)
            continue; // only root can make a file someone else's
        WriteFile("out.arc", "older");
        ASSERT_EQ(chmod((m_Dir / "out.arc").c_str(), One.uiMode), 0);
        if (bRoot && One.bUsersOwn)
        {
            ASSERT_EQ(chown((m_Dir / "out.arc").c_str(), g_ciNobody, g_ciNobody), 0);
        }
        const auto Before = m_Folder.Describe();
        const KelChildProcess Run = RunBatcher("list.txt", "out.arc");
        EXPECT_EQ(DescribeEnd(Run), "exit status 0") << One.pCase;
        EXPECT_EQ(Run.GetOutput(), "ERROR : Could not open output file\n") << One.pCase;
        EXPECT_EQ(m_Folder.Describe(), Before) << One.pCase;
        fs::remove(m_Dir / "out.arc");
    }
}

// ---------------------------------------------------------------------------
// An archive that is the list itself, by any name, is refused: nothing is
// written and the list stays.

TEST_F(KelBatcherReliabilityTest, ArchiveThatIsTheListIsRefused)
{
    fs::create_directory(m_Dir / "sub");
    WriteFile("a.txt", "abc");
    WriteFile("l.txt", "a.txt\n");
    fs::create_hard_link(m_Dir / "l.txt", m_Dir / "hard.txt");
    fs::create_symlink("l.txt", m_Dir / "soft.txt");
    const auto Before = m_Folder.Describe();
    for (const std::string sArchive : {"l.txt", "./l.txt", "sub/../l.txt", "hard.txt", "soft.txt"})
    {
        const KelChildProcess Run = RunBatcher("l.txt", sArchive);
        EXPECT_EQ(DescribeEnd(Run), "exit status 0") << sArchive;
        EXPECT_EQ(Run.GetOutput(), "ERROR : Output file " + sArchive + " is the batch list file\n");
        EXPECT_EQ(m_Folder.Describe(), Before) << sArchive;
    }
}

// A list saved with a byte order mark, as editors on Windows do.
TEST_F(KelBatcherReliabilityTest, ListWithByteOrderMark)
{
    WriteFile("a.txt", "abc");
    WriteFile("list.txt", "\xEF\xBB\xBF" "a.txt\r\n");
    const KelChildProcess Run = RunBatcher("list.txt", "out.arc");
    EXPECT_EQ(DescribeEnd(Run), "exit status 0");
    EXPECT_EQ(Run.GetOutput(), "");
    EXPECT_EQ(ReadFile("out.arc"), g_sArchiveOfA);
}

} // namespace

#endif
