// The output set as KelCompiler's driver uses it: several outputs staged,
// then replaced together or not at all, also when the process is ended by
// a signal while they are staged or being moved into place.

#include "kelchildprocess.h"
#include "keloutputset.h"
#include "keloutputsignalguard.h"
#include "keloutputstage.h"
#include "keltestfolder.h"

#include <gtest/gtest.h>

#if defined(__linux__)

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The outputs of the cases: a.out and b.out, older files both, and c.out,
// which each case turns into something else.
class KelOutputSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder.WriteFile("a.out", "older a");
        m_Folder.WriteFile("b.out", "older b");
    }

    // Stages a.out, b.out and c.out (in this order) with the given bytes.
    void Stage(KelOutputSet& Outputs, const std::string& sCBytes) const
    {
        Outputs.Open((m_Folder / "a.out").string()).WriteText("new a");
        Outputs.Open((m_Folder / "b.out").string()).WriteText("new b");
        KelSafeOutputFile& C = Outputs.Open((m_Folder / "c.out").string());
        C.Write(sCBytes.data(), sCBytes.size());
    }

    // Every size of g_auiOutputSizes against every older file of
    // g_aComparisonCases, the output's bytes handed over by Write (from a
    // buffer overwritten after the commit, so that a file that read from it
    // then would show): the older file stays only with the very bytes, and
    // what replaces it is complete, with its permissions.
    void ExpectOlderFileStaysOnlyWithTheVeryBytes(const char* pHow,
                                                  void (*Write)(KelSafeOutputFile&, const std::string&)) const;

    KelTestFolder m_Folder;
};

TEST_F(KelOutputSetTest, AllReplacedTogether)
{
    m_Folder.WriteFile("c.out", "older c");
    ASSERT_EQ(chmod((m_Folder / "c.out").c_str(), 0600), 0);
    auto Expected = m_Folder.Describe();
    KelOutputSet Outputs;
    Stage(Outputs, "new c");
    // Staged, nothing has changed yet.
    EXPECT_EQ(m_Folder.Describe(), Expected);
    EXPECT_TRUE(Outputs.CommitAll());
    EXPECT_EQ(Outputs.GetFailedFile(), nullptr);
    Expected["a.out"] = KelTestFolder::DescribeFile(KelTestFolder::NewFileFacts(), "new a");
    Expected["b.out"] = KelTestFolder::DescribeFile(KelTestFolder::NewFileFacts(), "new b");
    Expected["c.out"] = KelTestFolder::DescribeFile(KelTestFolder::NewFileFacts().replace(0, 4, "0600"), "new c");
    EXPECT_EQ(m_Folder.Describe(), Expected);
}

// An older output that holds the new bytes already stays the file it is,
// with the time of a new one (so that it is newer than its sources).
TEST_F(KelOutputSetTest, OlderFileWithTheSameBytesStays)
{
    m_Folder.WriteFile("a.out", "new a");
    ASSERT_EQ(chmod((m_Folder / "a.out").c_str(), 0600), 0);
    const timespec aOld[2] = {{946684800, 0}, {946684800, 0}}; // 2000-01-01
    ASSERT_EQ(utimensat(AT_FDCWD, (m_Folder / "a.out").c_str(), aOld, 0), 0);
    struct stat Before;
    ASSERT_EQ(stat((m_Folder / "a.out").c_str(), &Before), 0);

    KelOutputSet Outputs;
    Stage(Outputs, "new c");
    ASSERT_TRUE(Outputs.CommitAll());
    struct stat After;
    ASSERT_EQ(stat((m_Folder / "a.out").c_str(), &After), 0);
    EXPECT_EQ(After.st_ino, Before.st_ino);
    EXPECT_GT(After.st_mtime, Before.st_mtime);
    EXPECT_EQ(After.st_mode & 07777, 0600u);
    EXPECT_EQ(m_Folder.ReadFile("a.out"), "new a");
    EXPECT_EQ(m_Folder.ReadFile("b.out"), "new b");
    EXPECT_EQ(m_Folder.Describe().size(), 3u) << "a temporary file is left";
}

// One output that cannot be written keeps all of them from being replaced,
// however late it fails: when it is opened, when its bytes are flushed, or
// when it is written into its device.
TEST_F(KelOutputSetTest, NoneReplacedWhenOneFails)
{
    struct Case
    {
        const char* pCase;
        std::string sCBytes;
    };
    std::vector<Case> Cases = {{"NameOfAFolder", "new c"}};
    fs::create_directory(m_Folder / "c.out");
    const std::string sDevice = m_Folder.MakeDevice("full", 1, 7); // every write: no space left
    const std::string sDisk = m_Folder.MountTmpfs("disk", "64k");
    for (const Case& One : Cases)
    {
        const auto Before = m_Folder.Describe();
        KelOutputSet Outputs;
        Stage(Outputs, One.sCBytes);
        EXPECT_FALSE(Outputs.CommitAll()) << One.pCase;
        ASSERT_NE(Outputs.GetFailedFile(), nullptr) << One.pCase;
        EXPECT_EQ(Outputs.GetFailedFile()->GetFilename(), (m_Folder / "c.out").string()) << One.pCase;
        EXPECT_EQ(m_Folder.Describe(), Before) << One.pCase;
    }

    // The device that is full.
    if (sDevice.empty())
    {
        fs::remove(m_Folder / "c.out");
        fs::rename(m_Folder / "full", m_Folder / "c.out");
        const auto Before = m_Folder.Describe();
        KelOutputSet Outputs;
        Stage(Outputs, "new c");
        EXPECT_FALSE(Outputs.CommitAll());
        ASSERT_NE(Outputs.GetFailedFile(), nullptr);
        EXPECT_EQ(Outputs.GetFailedFile()->GetFilename(), (m_Folder / "c.out").string());
        EXPECT_EQ(m_Folder.Describe(), Before);
    }

    // A disk of 64 KiB and an output of 100 KiB beside a small one: which of
    // the two finds the disk full depends on the order of the writes.
    if (sDisk.empty())
    {
        m_Folder.WriteFile("disk/new.out", "older new");
        const auto Before = m_Folder.Describe();
        KelOutputSet Outputs;
        Outputs.Open((m_Folder / "a.out").string()).WriteText("new a");
        Outputs.Open((m_Folder / "disk/new.out").string()).WriteText("new");
        const std::string sLarge(100 * 1024, 'x');
        Outputs.Open((m_Folder / "disk/large.out").string()).Write(sLarge.data(), sLarge.size());
        EXPECT_FALSE(Outputs.CommitAll());
        ASSERT_NE(Outputs.GetFailedFile(), nullptr);
        EXPECT_EQ(Outputs.GetFailedFile()->GetFilename().find((m_Folder / "disk/").string()), 0u);
        EXPECT_EQ(m_Folder.Describe(), Before);
    }
    if (!sDevice.empty() || !sDisk.empty())
        GTEST_SKIP() << sDevice << (sDevice.empty() ? "" : "; ") << sDisk;
}

// ---------------------------------------------------------------------------
// Outputs that replace a regular file are held in memory while they may be
// the older file's very bytes; beyond the older file's size or the cap they
// go on in the temporary file. Either way only the very same bytes keep the
// older file.

// Bytes of no short period, so that a piece read from the wrong place shows.
std::string PatternBytes(size_t uiSize)
{
    std::string sBytes(uiSize, '\0');
    for (size_t i = 0; i < uiSize; ++i)
        sBytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return sBytes;
}

// Writes sBytes as the programs do: single bytes, pieces of an odd size
// through the stream (so that the older file's size and the cap fall inside
// a piece) and one large rest.
void WriteInPieces(KelSafeOutputFile& File, const std::string& sBytes)
{
    size_t uiDone = 0;
    for (; uiDone < sBytes.size() && uiDone < 3; ++uiDone)
        File.WriteUInt8(static_cast<uint8_t>(sBytes[uiDone]));
    const size_t uiPieces = sBytes.size() / 2;
    for (; uiDone + 4099 <= uiPieces; uiDone += 4099)
        ASSERT_EQ(std::fwrite(sBytes.data() + uiDone, 1, 4099, File.GetStream()), 4099u);
    File.Write(sBytes.data() + uiDone, sBytes.size() - uiDone);
}

// One byte; the largest size read from the older file in one small piece,
// and the smallest read in large ones; a size the memory holds, larger than
// one small piece; and one beyond the cap, staged in the temporary file
// part-way.
const size_t g_auiOutputSizes[] = {1, 4095, 4096, 32 * 1024, 32 * 1024 + 1, 150000, KelOutputStage::m_ciMaxHeldSize + 150000};

struct ComparisonCase
{
    const char* pCase;
    std::string (*pOlder)(const std::string& sNew); // the older file's bytes
    bool bStays;
};

std::string FlipAt(std::string sBytes, size_t uiAt)
{
    sBytes[uiAt] = static_cast<char>(sBytes[uiAt] ^ 1);
    return sBytes;
}

const ComparisonCase g_aComparisonCases[] = {
    {"SameBytes", [](const std::string& sNew) { return sNew; }, true},
    {"FirstByteDiffers", [](const std::string& sNew) { return FlipAt(sNew, 0); }, false},
    {"MiddleByteDiffers", [](const std::string& sNew) { return FlipAt(sNew, sNew.size() / 2); }, false},
    {"LastByteDiffers", [](const std::string& sNew) { return FlipAt(sNew, sNew.size() - 1); }, false},
    {"OutputLonger", [](const std::string& sNew) { return sNew.substr(0, sNew.size() - 1); }, false},
    {"OutputShorter", [](const std::string& sNew) { return sNew + "x"; }, false},
    {"OlderEmpty", [](const std::string&) { return std::string(); }, false},
};

void KelOutputSetTest::ExpectOlderFileStaysOnlyWithTheVeryBytes(const char* pHow,
                                                                void (*Write)(KelSafeOutputFile&, const std::string&)) const
{
    const std::string sName = (m_Folder / "c.out").string();
    const timespec aOld[2] = {{946684800, 0}, {946684800, 0}}; // 2000-01-01
    for (const size_t uiSize : g_auiOutputSizes)
    {
        const std::string sNew = PatternBytes(uiSize);
        for (const ComparisonCase& Case : g_aComparisonCases)
        {
            SCOPED_TRACE(std::string(Case.pCase) + " of " + std::to_string(uiSize) + " bytes, " + pHow);
            m_Folder.WriteFile("c.out", Case.pOlder(sNew));
            ASSERT_EQ(chmod(sName.c_str(), 0600), 0);
            ASSERT_EQ(utimensat(AT_FDCWD, sName.c_str(), aOld, 0), 0);
            struct stat Before;
            ASSERT_EQ(stat(sName.c_str(), &Before), 0);

            std::string sBuffer = sNew;
            {
                KelOutputSet Outputs;
                KelSafeOutputFile& C = Outputs.Open(sName);
                ASSERT_TRUE(C.IsOpen());
                Write(C, sBuffer);
                ASSERT_TRUE(Outputs.CommitAll());
            }
            sBuffer.assign(sBuffer.size(), 'x');
            struct stat After;
            ASSERT_EQ(stat(sName.c_str(), &After), 0);
            EXPECT_EQ(After.st_ino == Before.st_ino, Case.bStays);
            EXPECT_GT(After.st_mtime, Before.st_mtime);
            EXPECT_EQ(After.st_mode & 07777, 0600u);
            EXPECT_TRUE(m_Folder.ReadFile("c.out") == sNew) << "the bytes of c.out";
            EXPECT_EQ(m_Folder.Describe().size(), 3u) << "a temporary file is left";
        }
    }
}

TEST_F(KelOutputSetTest, OlderFileStaysOnlyWithTheVeryBytes)
{
    ExpectOlderFileStaysOnlyWithTheVeryBytes("written in pieces", WriteInPieces);
    const std::string sName = (m_Folder / "c.out").string();
    // Nothing written over an empty older file: nothing to replace.
    m_Folder.WriteFile("c.out", "");
    struct stat Before;
    ASSERT_EQ(stat(sName.c_str(), &Before), 0);
    KelOutputSet Outputs;
    Outputs.Open(sName);
    ASSERT_TRUE(Outputs.CommitAll());
    struct stat After;
    ASSERT_EQ(stat(sName.c_str(), &After), 0);
    EXPECT_EQ(After.st_ino, Before.st_ino);
    EXPECT_EQ(After.st_size, 0);
}

// An older file its user may write, in a folder the user may not write: no
// temporary file could be made there, so the output is refused when it is
// opened (as it was when the temporary file was made then), not only when it
// turns out to differ, and nothing changes.
TEST_F(KelOutputSetTest, ReplaceInAFolderTheUserMayNotWriteIsRefusedWhenOpened)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to play another user";
    constexpr int ciNobody = 65534;
    m_Folder.WriteFile("c.out", "older c");
    for (const char* pName : {"", "a.out", "b.out", "c.out"})
        ASSERT_EQ(chown((m_Folder / pName).c_str(), ciNobody, ciNobody), 0) << pName;
    ASSERT_EQ(chmod(m_Folder.GetPath().c_str(), 0555), 0);
    const auto Before = m_Folder.Describe();
    KelChildConditions Conditions;
    Conditions.WorkingFolder = m_Folder.GetPath();
    Conditions.iUser = ciNobody;
    Conditions.iGroup = ciNobody;
    KelChildProcess Child;
    ASSERT_TRUE(Child.Start(
        [this]
        {
            KelOutputSet Outputs;
            // The same bytes and other bytes: both refused at once.
            KelSafeOutputFile& Same = Outputs.Open((m_Folder / "c.out").string());
            KelSafeOutputFile& Other = Outputs.Open((m_Folder / "a.out").string());
            const bool bSameOpen = Same.IsOpen();
            const bool bOtherOpen = Other.IsOpen();
            const bool bCommitted = Outputs.CommitAll();
            std::printf("%s %s %s\n", bSameOpen ? "open" : "refused", bOtherOpen ? "open" : "refused",
                        bCommitted ? "committed" : "failed");
            std::fflush(stdout);
            return 0;
        },
        Conditions));
    Child.Wait();
    ASSERT_EQ(chmod(m_Folder.GetPath().c_str(), 0755), 0);
    EXPECT_EQ(DescribeEnd(Child), "exit status 0");
    EXPECT_EQ(Child.GetOutput(), "refused refused failed\n");
    EXPECT_EQ(m_Folder.Describe(), Before);
}

// The same cases with the output's bytes borrowed from the caller's buffer
// (as the map is), compared in place, also beyond the cap; the buffer is
// overwritten after the commit, so a file that read from it then would show.
TEST_F(KelOutputSetTest, BorrowedBytesKeepTheOlderFileOnlyWhenTheyAreItsVeryBytes)
{
    ExpectOlderFileStaysOnlyWithTheVeryBytes("borrowed", [](KelSafeOutputFile& C, const std::string& sBytes) {
        C.WriteBorrowed(sBytes.data(), sBytes.size());
    });
    const std::string sName = (m_Folder / "c.out").string();
    // Bytes written after borrowed ones follow them.
    const std::string sFirst = PatternBytes(1000);
    m_Folder.WriteFile("c.out", sFirst);
    KelOutputSet Outputs;
    KelSafeOutputFile& C = Outputs.Open(sName);
    C.WriteBorrowed(sFirst.data(), sFirst.size());
    C.WriteText("more");
    ASSERT_TRUE(Outputs.CommitAll());
    EXPECT_TRUE(m_Folder.ReadFile("c.out") == sFirst + "more");
}

// The older file changes after the output was opened and written with its
// bytes: what it holds when the output is committed decides.
TEST_F(KelOutputSetTest, OlderFileChangedBeforeCommitIsReplaced)
{
    const std::string sName = (m_Folder / "c.out").string();
    const struct
    {
        const char* pCase;
        void (*pChange)(const std::string& sName, const std::string& sBytes);
    } aCases[] = {
        {"OneByteOverwritten",
         [](const std::string& sName, const std::string& sBytes)
         {
             const int iFile = open(sName.c_str(), O_WRONLY);
             ASSERT_GE(iFile, 0);
             const char cOther = static_cast<char>(sBytes[sBytes.size() / 2] ^ 1);
             EXPECT_EQ(pwrite(iFile, &cOther, 1, static_cast<off_t>(sBytes.size() / 2)), 1);
             close(iFile);
         }},
        {"Grown",
         [](const std::string& sName, const std::string&)
         {
             FILE* pFile = std::fopen(sName.c_str(), "ab");
             ASSERT_NE(pFile, nullptr);
             std::fputs("more", pFile);
             std::fclose(pFile);
         }},
        {"Shrunk", [](const std::string& sName, const std::string& sBytes)
         { ASSERT_EQ(truncate(sName.c_str(), static_cast<off_t>(sBytes.size() - 1)), 0); }},
    };
    for (const size_t uiSize : g_auiOutputSizes)
    {
        const std::string sNew = PatternBytes(uiSize);
        for (const auto& Case : aCases)
        {
            SCOPED_TRACE(std::string(Case.pCase) + " of " + std::to_string(uiSize) + " bytes");
            m_Folder.WriteFile("c.out", sNew);
            KelOutputSet Outputs;
            KelSafeOutputFile& C = Outputs.Open(sName);
            ASSERT_TRUE(C.IsOpen());
            WriteInPieces(C, sNew);
            Case.pChange(sName, sNew);
            ASSERT_TRUE(Outputs.CommitAll());
            EXPECT_TRUE(m_Folder.ReadFile("c.out") == sNew) << "the bytes of c.out";
            EXPECT_EQ(m_Folder.Describe().size(), 3u) << "a temporary file is left";
        }
    }
}

// A write into the temporary file that fails (here beyond the file size
// limit, with SIGXFSZ ignored) fails the output, whether it fails while the
// held bytes are written out or after: no file changes.
TEST_F(KelOutputSetTest, FailedWriteAfterMemoryReplacesNothing)
{
    const size_t uiCap = KelOutputStage::m_ciMaxHeldSize;
    const struct
    {
        const char* pCase;
        size_t uiOlderSize;
        size_t uiNewSize;
        size_t uiLimit; // bytes a file may have
    } aCases[] = {
        // The older file's size passed at once; the limit hit further on.
        {"BeyondTheOlderSize", 1000, 100000, 50000},
        // The cap passed; the limit hit after the held bytes were written.
        {"BeyondTheCap", uiCap + 100000, uiCap + 100000, uiCap + 50000},
        // Every byte held, of the older file's size but other bytes: the
        // limit is hit as they are written out on commit.
        {"WhileWritingTheHeldBytes", 100000, 100000, 50000},
    };
    for (const auto& Case : aCases)
    {
        SCOPED_TRACE(Case.pCase);
        m_Folder.WriteFile("c.out", std::string(Case.uiOlderSize, 'o'));
        const auto Before = m_Folder.Describe();
        KelChildConditions Conditions;
        Conditions.WorkingFolder = m_Folder.GetPath();
        Conditions.llFileSizeLimit = static_cast<long long>(Case.uiLimit);
        KelChildProcess Child;
        ASSERT_TRUE(Child.Start(
            [this, &Case]
            {
                std::signal(SIGXFSZ, SIG_IGN);
                KelOutputSet Outputs;
                Stage(Outputs, PatternBytes(Case.uiNewSize));
                const bool bCommitted = Outputs.CommitAll();
                std::printf("%s %s\n", bCommitted ? "committed" : "failed",
                            Outputs.GetFailedFile() ? fs::path(Outputs.GetFailedFile()->GetFilename()).filename().c_str()
                                                    : "-");
                std::fflush(stdout);
                return 0;
            },
            Conditions));
        Child.Wait();
        EXPECT_EQ(DescribeEnd(Child), "exit status 0");
        EXPECT_EQ(Child.GetOutput(), "failed c.out\n");
        EXPECT_EQ(m_Folder.Describe(), Before);
    }
}

// A set that is given up, or destroyed, leaves the older files alone.
TEST_F(KelOutputSetTest, DiscardedSetChangesNothing)
{
    const auto Before = m_Folder.Describe();
    {
        KelOutputSet Outputs;
        Stage(Outputs, "new c");
        Outputs.DiscardAll();
        EXPECT_EQ(Outputs.GetCount(), 0u);
        EXPECT_TRUE(Outputs.CommitAll()); // nothing to commit
    }
    {
        KelOutputSet Outputs;
        Stage(Outputs, "new c");
    }
    EXPECT_EQ(m_Folder.Describe(), Before);
}

TEST_F(KelOutputSetTest, SameFileByAnyName)
{
    fs::create_directory(m_Folder / "sub");
    fs::create_hard_link(m_Folder / "a.out", m_Folder / "hard.out");
    fs::create_symlink("a.out", m_Folder / "soft.out");
    const std::string sA = (m_Folder / "a.out").string();
    for (const char* pSame : {"a.out", "sub/../a.out", "hard.out", "soft.out"})
        EXPECT_TRUE(KelOutputSet::IsSameFile(sA, (m_Folder / pSame).string())) << pSame;
    for (const char* pOther : {"b.out", "missing.out", "sub"})
        EXPECT_FALSE(KelOutputSet::IsSameFile(sA, (m_Folder / pOther).string())) << pOther;
    EXPECT_FALSE(KelOutputSet::IsSameFile((m_Folder / "x").string(), (m_Folder / "x").string()));
}

// ---------------------------------------------------------------------------
// Signals, in a copy of this process that stages the outputs and waits.

struct SignalCase
{
    const char* pCase;
    int iSignal;
    bool bNamedTemporary;
};

const SignalCase g_aSignalCases[] = {
    {"Interrupt", SIGINT, false},        {"Terminate", SIGTERM, false},
    {"HangUp", SIGHUP, false},           {"Kill", SIGKILL, false},
    {"InterruptNamed", SIGINT, true},    {"TerminateNamed", SIGTERM, true},
    {"HangUpNamed", SIGHUP, true},
};

// Test names carry the case; print it instead of the raw bytes.
void PrintTo(const SignalCase& Case, std::ostream* pStream)
{
    *pStream << Case.pCase;
}

class KelOutputSetSignalTest : public KelOutputSetTest, public ::testing::WithParamInterface<SignalCase>
{
};

TEST_P(KelOutputSetSignalTest, StagedOutputsLeaveNothing)
{
    const SignalCase& Case = GetParam();
    if (Case.bNamedTemporary && !KelChildProcess::CanForbidUnnamedFiles())
        GTEST_SKIP() << "unnamed files cannot be forbidden on this processor";
    KelChildConditions Conditions;
    Conditions.WorkingFolder = m_Folder.GetPath();
    Conditions.bNoUnnamedFiles = Case.bNamedTemporary;
    const auto Before = m_Folder.Describe();
    KelChildProcess Child;
    ASSERT_TRUE(Child.Start(
        [this]
        {
            KelOutputSignalGuard::Install();
            KelOutputSet Outputs;
            Stage(Outputs, "new c");
            for (;;)
                pause();
            return 0;
        },
        Conditions));
    ASSERT_TRUE(Child.WaitForTemporaryFile(m_Folder.GetPath()));
    Child.Signal(Case.iSignal);
    Child.Wait();
    EXPECT_EQ(Child.GetSignal(), Case.iSignal) << DescribeEnd(Child);
    EXPECT_EQ(m_Folder.Describe(), Before);
}

INSTANTIATE_TEST_SUITE_P(Signals, KelOutputSetSignalTest, ::testing::ValuesIn(g_aSignalCases),
                         [](const ::testing::TestParamInfo<SignalCase>& Info) { return Info.param.pCase; });

// A signal that comes while the outputs are being moved into place waits
// until all of them are: the run ends by it with every output replaced.
TEST_F(KelOutputSetTest, SignalDuringCommitWaitsForItsEnd)
{
    for (const bool bNamedTemporary : {false, true})
    {
        if (bNamedTemporary && !KelChildProcess::CanForbidUnnamedFiles())
            continue;
        m_Folder.WriteFile("c.out", "older c");
        KelChildConditions Conditions;
        Conditions.WorkingFolder = m_Folder.GetPath();
        Conditions.bNoUnnamedFiles = bNamedTemporary;
        const KelChildProcess Child = [&]
        {
            KelChildProcess Run;
            Run.Start(
                [this]
                {
                    KelOutputSignalGuard::Install();
                    KelOutputSet Outputs;
                    Stage(Outputs, "new c");
                    // The signal comes in while the commit is held.
                    KelOutputSignalGuard::Hold();
                    kill(getpid(), SIGTERM);
                    const bool bCommitted = Outputs.CommitAll();
                    std::printf("%s\n", bCommitted ? "committed" : "failed");
                    std::fflush(stdout);
                    KelOutputSignalGuard::Release();
                    return 0; // not reached: SIGTERM ends the process
                },
                Conditions);
            Run.Wait();
            return Run;
        }();
        EXPECT_EQ(Child.GetSignal(), SIGTERM) << DescribeEnd(Child);
        EXPECT_EQ(Child.GetOutput(), "committed\n");
        const auto After = m_Folder.Describe();
        const std::string sFacts = KelTestFolder::NewFileFacts();
        EXPECT_EQ(After.at("a.out"), KelTestFolder::DescribeFile(sFacts, "new a"));
        EXPECT_EQ(After.at("b.out"), KelTestFolder::DescribeFile(sFacts, "new b"));
        EXPECT_EQ(After.at("c.out"), KelTestFolder::DescribeFile(sFacts, "new c"));
        EXPECT_EQ(After.size(), 3u) << "a temporary file is left";
        m_Folder.WriteFile("a.out", "older a");
        m_Folder.WriteFile("b.out", "older b");
    }
}

} // namespace

#endif
