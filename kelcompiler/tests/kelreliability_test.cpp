// KelCompiler (and KelDisassembler) run as a hostile environment runs them:
// killed while they write, out of disk, out of memory, beyond the file size
// limit, with outputs that are folders, mounted files, devices, pipes,
// links, read-only or another user's files, or the source itself, and with
// standard output a pipe nobody reads. Each case runs the real program in a
// child process and then checks the folder file by file.

#include "kelchildprocess.h"
#include "keltestfolder.h"

#include <gtest/gtest.h>

#if defined(__linux__)

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const std::string g_sCompiler = KEL_COMPILER_PATH;
const std::string g_sDisassembler = KEL_DISASSEMBLER_PATH;

// The user that owns nothing, for the cases run as another user.
constexpr int g_ciNobody = 65534;

// Two scripts of different code: the older outputs come from the first, the
// run under test compiles the second.
const std::string g_sOlderScript = "int n;\nn = Wait(1.5) + 2;\n";
const std::string g_sNewScript = "int n;\nn = Wait(1.5) + 2;\nwhile (n < 10)\n{\n    n = n + 1;\n}\n";

const std::string g_sImageMessage = "TamCompiler::SaveProgram : could not write s.bin\n";

class KelReliabilityTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A program that ends early must not end the test with it.
        std::signal(SIGPIPE, SIG_IGN);
    }

    void SetUp() override { m_Conditions.WorkingFolder = m_Folder.GetPath(); }

    KelChildProcess RunCompiler(const std::vector<std::string>& Arguments) const
    {
        return KelChildProcess::Run(g_sCompiler, Arguments, m_Conditions);
    }

    // s.bin and s.map of the older script, and with bManual the older
    // manual files and function table too (of texts that no run writes), in
    // the folder sFolder ("" for the test's folder); s.txt then holds the
    // new script.
    void MakeOlderOutputs(bool bManual, const std::string& sFolder = "")
    {
        const std::string sPrefix = sFolder.empty() ? "" : sFolder + "/";
        m_Folder.WriteFile(sPrefix + "s.txt", g_sOlderScript);
        KelChildConditions Plain;
        Plain.WorkingFolder = m_Folder / sFolder;
        const KelChildProcess Older = KelChildProcess::Run(g_sCompiler, {"s.txt"}, Plain);
        ASSERT_EQ(Older.GetOutput(), "");
        ASSERT_TRUE(fs::exists(m_Folder / (sPrefix + "s.bin")));
        if (bManual)
        {
            m_Folder.WriteFile(sPrefix + "Contents.htm", "older contents");
            m_Folder.WriteFile(sPrefix + "Manual.htm", "older manual");
            m_Folder.WriteFile(sPrefix + "FunctionTable.bin", "older function table");
        }
        m_Folder.WriteFile(sPrefix + "s.txt", g_sNewScript);
    }

    // The older s.bin and s.map still make a pair the disassembler lists.
    void ExpectOlderPairListed(const std::string& sFolder = "") const
    {
        KelChildConditions Plain;
        Plain.WorkingFolder = m_Folder / sFolder;
        const KelChildProcess Listing = KelChildProcess::Run(g_sDisassembler, {"s.bin", "--map", "s.map"}, Plain);
        EXPECT_EQ(DescribeEnd(Listing), "exit status 0") << Listing.GetErrors();
    }

    KelTestFolder m_Folder;
    KelChildConditions m_Conditions;
};

// The outputs of the new script compiled where nothing is in the way: what
// every other kind of output must receive.
struct KelPlainOutputs
{
    std::string sImage;
    std::string sMap;
};

KelPlainOutputs CompileNewScriptPlainly()
{
    KelTestFolder Twin;
    Twin.WriteFile("s.txt", g_sNewScript);
    KelChildConditions Plain;
    Plain.WorkingFolder = Twin.GetPath();
    KelChildProcess::Run(g_sCompiler, {"s.txt"}, Plain);
    return {Twin.ReadFile("s.bin"), Twin.ReadFile("s.map")};
}

// ---------------------------------------------------------------------------
// Killed while the outputs are being written. With the manual switch the
// manual is staged before the source is read; the source is a pipe that the
// test feeds with its first line, and the compiler waits for more.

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
    {"InterruptNamedTemporary", SIGINT, true},
    {"TerminateNamedTemporary", SIGTERM, true},
    {"HangUpNamedTemporary", SIGHUP, true},
};

// Test names carry the case; print it instead of the raw bytes.
void PrintTo(const SignalCase& Case, std::ostream* pStream)
{
    *pStream << Case.pCase;
}

class KelCompilerSignalTest : public KelReliabilityTest, public ::testing::WithParamInterface<SignalCase>
{
};

TEST_P(KelCompilerSignalTest, LeavesEveryFileAsItWas)
{
    const SignalCase& Case = GetParam();
    if (Case.bNamedTemporary && !KelChildProcess::CanForbidUnnamedFiles())
        GTEST_SKIP() << "unnamed files cannot be forbidden on this processor";
    MakeOlderOutputs(true);
    fs::remove(m_Folder / "s.txt");
    ASSERT_EQ(mkfifo((m_Folder / "s.txt").c_str(), 0644), 0);
    const auto Before = m_Folder.Describe();

    m_Conditions.bNoUnnamedFiles = Case.bNamedTemporary;
    KelChildProcess Child;
    ASSERT_TRUE(Child.Start(g_sCompiler, {"s.txt", "manual"}, m_Conditions));
    const int iSource = Child.OpenPipeItReads(m_Folder / "s.txt");
    ASSERT_GE(iSource, 0);
    ASSERT_EQ(write(iSource, "int n;\n", 7), 7);
    ASSERT_TRUE(Child.WaitForTemporaryFile(m_Folder.GetPath())) << "no staged output appeared";
    if (!Case.bNamedTemporary)
    {
        EXPECT_EQ(m_Folder.Describe(), Before) << "a temporary file with a name while the outputs are written";
    }
    Child.Signal(Case.iSignal);
    Child.Wait();
    close(iSource);

    EXPECT_EQ(Child.GetSignal(), Case.iSignal) << DescribeEnd(Child);
    EXPECT_EQ(m_Folder.Describe(), Before);
    ExpectOlderPairListed();
}

INSTANTIATE_TEST_SUITE_P(Signals, KelCompilerSignalTest, ::testing::ValuesIn(g_aSignalCases),
                         [](const ::testing::TestParamInfo<SignalCase>& Info) { return Info.param.pCase; });

// ---------------------------------------------------------------------------
// One output cannot be written or put in place: the run says which, ends
// normally, and replaces none of its outputs, so the older image and map
// still belong together.

enum class Obstacle
{
    ImageIsAFolder,
    ImageIsAMountedFile,
    NearlyFullDisk,   // one page left: the map fits, the image does not
    FileSizeLimit,    // 1000 bytes: an image with a long string does not fit
    ReadOnlyImage,    // for a user who may not write it
    ManualBeyondLimit // 100000 bytes: Contents.htm fits, Manual.htm does not
};

struct ObstacleCase
{
    const char* pCase;
    Obstacle eObstacle;
    std::string sMessage;
};

const ObstacleCase g_aObstacleCases[] = {
    {"ImageIsAFolder", Obstacle::ImageIsAFolder, g_sImageMessage},
    {"ImageIsAMountedFile", Obstacle::ImageIsAMountedFile, g_sImageMessage},
    {"NearlyFullDisk", Obstacle::NearlyFullDisk, g_sImageMessage},
    {"FileSizeLimit", Obstacle::FileSizeLimit, g_sImageMessage},
    {"ReadOnlyImage", Obstacle::ReadOnlyImage, g_sImageMessage},
    {"ManualBeyondLimit", Obstacle::ManualBeyondLimit, "KelManualCreator::WriteOutManual : could not write Manual.htm\n"},
};

// Test names carry the case; print it instead of the raw bytes.
void PrintTo(const ObstacleCase& Case, std::ostream* pStream)
{
    *pStream << Case.pCase;
}

class KelCompilerObstacleTest : public KelReliabilityTest, public ::testing::WithParamInterface<ObstacleCase>
{
};

TEST_P(KelCompilerObstacleTest, ReplacesNoOutput)
{
    const ObstacleCase& Case = GetParam();
    std::vector<std::string> Arguments = {"s.txt"};
    std::string sFolder; // where the outputs are
    switch (Case.eObstacle)
    {
    case Obstacle::ImageIsAFolder:
        MakeOlderOutputs(false);
        fs::remove(m_Folder / "s.bin");
        fs::create_directory(m_Folder / "s.bin");
        break;
    case Obstacle::ImageIsAMountedFile:
    {
        MakeOlderOutputs(false);
        fs::copy_file(m_Folder / "s.bin", m_Folder / "mounted.bin");
        const std::string sReason = m_Folder.BindMount("mounted.bin", "s.bin");
        if (!sReason.empty())
            GTEST_SKIP() << sReason;
        break;
    }
    case Obstacle::NearlyFullDisk:
    {
        const std::string sReason = m_Folder.MountTmpfs("disk", "64k");
        if (!sReason.empty())
            GTEST_SKIP() << sReason;
        sFolder = "disk";
        MakeOlderOutputs(false, sFolder);
        ASSERT_EQ(m_Folder.FillUpTo("disk/filler", 4096), "");
        m_Conditions.WorkingFolder = m_Folder / sFolder;
        break;
    }
    case Obstacle::FileSizeLimit:
        MakeOlderOutputs(false);
        m_Folder.WriteFile("s.txt", g_sNewScript + "string s;\ns = \"" + std::string(2000, 's') + "\";\n");
        m_Conditions.llFileSizeLimit = 1000;
        break;
    case Obstacle::ReadOnlyImage:
        MakeOlderOutputs(false);
        ASSERT_EQ(chmod((m_Folder / "s.bin").c_str(), 0444), 0);
        if (geteuid() == 0)
        {
            if (!KelChildProcess::OthersCanRun(g_sCompiler))
                GTEST_SKIP() << "the build lies in a folder closed to other users, who cannot run KelCompiler";
            // Root plays a user in a folder of the user's own.
            for (const char* pName : {"", "s.txt", "s.bin", "s.map"})
                ASSERT_EQ(chown((m_Folder / pName).c_str(), g_ciNobody, g_ciNobody), 0) << pName;
            m_Conditions.iUser = g_ciNobody;
            m_Conditions.iGroup = g_ciNobody;
        }
        break;
    case Obstacle::ManualBeyondLimit:
        MakeOlderOutputs(true);
        Arguments.push_back("manual");
        m_Conditions.llFileSizeLimit = 100000;
        break;
    }
    const auto Before = m_Folder.Describe();

    const KelChildProcess Run = RunCompiler(Arguments);
    EXPECT_EQ(DescribeEnd(Run), "exit status 0");
    EXPECT_EQ(Run.GetOutput(), Case.sMessage);
    EXPECT_EQ(m_Folder.Describe(), Before);
    if (Case.eObstacle != Obstacle::ImageIsAFolder)
        ExpectOlderPairListed(sFolder);
}

INSTANTIATE_TEST_SUITE_P(Obstacles, KelCompilerObstacleTest, ::testing::ValuesIn(g_aObstacleCases),
                         [](const ::testing::TestParamInfo<ObstacleCase>& Info) { return Info.param.pCase; });

// Out of memory: a script of a million statements under 48 MiB of address
// space. The run says so, ends normally, and no output changes.
TEST_F(KelReliabilityTest, OutOfMemoryReplacesNoOutput)
{
    if (KelChildProcess::HasAddressSanitizer())
        GTEST_SKIP() << "the address sanitizer reserves more address space than the limit lets through";
    MakeOlderOutputs(true);
    std::string sScript = "int a;\nint b;\nint c;\n";
    for (int i = 0; i < 1000000; ++i)
        sScript += "a = b + c;\n";
    m_Folder.WriteFile("s.txt", sScript);
    const auto Before = m_Folder.Describe();
    m_Conditions.llAddressSpaceLimit = 48ll << 20;
    const KelChildProcess Run = RunCompiler({"s.txt", "manual"});
    EXPECT_EQ(DescribeEnd(Run), "exit status 0");
    EXPECT_EQ(Run.GetOutput(), "s.txt\nTamCompiler::Compile : out of memory\n");
    EXPECT_EQ(Run.GetErrors(), "");
    EXPECT_EQ(m_Folder.Describe(), Before);
    ExpectOlderPairListed();
}

// The disassembler reading an image larger than its memory: the message of
// a file that cannot be read, and no listing.
TEST_F(KelReliabilityTest, DisassemblerOutOfMemoryGivesNoListing)
{
    if (KelChildProcess::HasAddressSanitizer())
        GTEST_SKIP() << "the address sanitizer reserves more address space than the limit lets through";
    m_Folder.WriteFile("big.bin", "");
    fs::resize_file(m_Folder / "big.bin", 300u << 20); // zeros, no disk space
    m_Conditions.llAddressSpaceLimit = 128ll << 20;
    const KelChildProcess Run = KelChildProcess::Run(g_sDisassembler, {"big.bin"}, m_Conditions);
    EXPECT_EQ(DescribeEnd(Run), "exit status 2");
    EXPECT_EQ(Run.GetOutput(), "");
    EXPECT_EQ(Run.GetErrors(), "big.bin: cannot be read: " + std::string(std::strerror(ENOMEM)) + "\n");
}

// ---------------------------------------------------------------------------
// Standard output a pipe nobody reads (KelCompiler bad.txt | head -1 once
// head has gone): the messages are lost, the run ends normally with status
// 0, and writes what it always writes.

TEST_F(KelReliabilityTest, ClosedStandardOutputEndsNormally)
{
    struct
    {
        const char* pCase;
        std::vector<std::string> Arguments;
        std::vector<std::string> NewFiles;
    } const aCases[] = {
        {"ScriptWithErrors", {"bad.txt"}, {}},
        {"ScriptWithErrorsAndManual", {"bad.txt", "manual"}, {"Contents.htm", "Manual.htm"}},
        {"MissingSource", {"missing.txt"}, {}},
        {"GoodScript", {"s.txt"}, {"s.bin", "s.map"}},
    };
    m_Conditions.bOutputPipeClosed = true;
    for (const auto& Case : aCases)
    {
        KelTestFolder Folder;
        Folder.WriteFile("bad.txt", "int n;\nn = m;\nn = \"text\";\n");
        Folder.WriteFile("s.txt", g_sNewScript);
        m_Conditions.WorkingFolder = Folder.GetPath();
        const KelChildProcess Run = RunCompiler(Case.Arguments);
        EXPECT_EQ(DescribeEnd(Run), "exit status 0") << Case.pCase;
        std::set<std::string> Expected = {"bad.txt", "s.txt"};
        Expected.insert(Case.NewFiles.begin(), Case.NewFiles.end());
        std::set<std::string> Names;
        for (const auto& [sName, sWhat] : Folder.Describe())
            Names.insert(sName);
        EXPECT_EQ(Names, Expected) << Case.pCase;
    }
}

// ---------------------------------------------------------------------------
// An output that would be the source itself, by any name: refused before
// anything is written, the manual included.

TEST_F(KelReliabilityTest, OutputThatIsTheSourceIsRefused)
{
    struct
    {
        const char* pCase;
        std::string sSource;
        std::vector<std::string> Extra; // further arguments
        std::string sOutput;            // the output named in the message
    } const aCases[] = {
        {"ImageOfItsOwnName", "s.bin", {}, "s.bin"},
        {"MapOfItsOwnName", "s.map", {}, "s.map"},
        {"ThreeLettersBin", "bin", {}, "bin"},
        {"ThreeLettersMap", "map", {}, "map"},
        {"FunctionTable", "FunctionTable.bin", {"manual"}, "FunctionTable.bin"},
        {"ManualContents", "Contents.htm", {"manual"}, "Contents.htm"},
        {"ManualPages", "Manual.htm", {"manual"}, "Manual.htm"},
        {"HardLinkAsImage", "t.txt", {}, "t.bin"},
        {"SymbolicLinkAsMap", "u.txt", {}, "u.map"},
    };
    for (const auto& Case : aCases)
    {
        KelTestFolder Folder;
        Folder.WriteFile(Case.sSource, g_sNewScript);
        if (Case.sSource == "t.txt")
            fs::create_hard_link(Folder / "t.txt", Folder / "t.bin");
        if (Case.sSource == "u.txt")
            fs::create_symlink("u.txt", Folder / "u.map");
        const auto Before = Folder.Describe();
        m_Conditions.WorkingFolder = Folder.GetPath();
        std::vector<std::string> Arguments = {Case.sSource};
        Arguments.insert(Arguments.end(), Case.Extra.begin(), Case.Extra.end());
        const KelChildProcess Run = RunCompiler(Arguments);
        EXPECT_EQ(DescribeEnd(Run), "exit status 0") << Case.pCase;
        EXPECT_EQ(Run.GetOutput(), "Output file " + Case.sOutput + " is the source file.\n") << Case.pCase;
        EXPECT_EQ(Folder.Describe(), Before) << Case.pCase;
    }
}

// ---------------------------------------------------------------------------
// Outputs that are no plain file of their own.

// A device is written into and stays a device; a pipe gets the image.
TEST_F(KelReliabilityTest, DeviceAndPipeAreWrittenInPlace)
{
    const KelPlainOutputs Plain = CompileNewScriptPlainly();
    m_Folder.WriteFile("s.txt", g_sNewScript);
    const std::string sReason = m_Folder.MakeDevice("s.bin", 1, 3);
    if (sReason.empty())
    {
        auto Expected = m_Folder.Describe();
        const KelChildProcess Run = RunCompiler({"s.txt"});
        EXPECT_EQ(DescribeEnd(Run), "exit status 0");
        EXPECT_EQ(Run.GetOutput(), "");
        Expected["s.map"] = KelTestFolder::DescribeFile(KelTestFolder::NewFileFacts(), Plain.sMap);
        EXPECT_EQ(m_Folder.Describe(), Expected);
        fs::remove(m_Folder / "s.bin");
        fs::remove(m_Folder / "s.map");
    }

    ASSERT_EQ(mkfifo((m_Folder / "s.bin").c_str(), 0644), 0);
    KelChildProcess Child;
    ASSERT_TRUE(Child.Start(g_sCompiler, {"s.txt"}, m_Conditions));
    const std::string sReceived = Child.ReadPipeUntilEnd(m_Folder / "s.bin");
    Child.Wait();
    EXPECT_EQ(DescribeEnd(Child), "exit status 0");
    EXPECT_EQ(sReceived, Plain.sImage);
    EXPECT_EQ(m_Folder.Describe().at("s.bin"), "pipe 0644 " + KelTestFolder::NewFileFacts().substr(5));
    EXPECT_EQ(m_Folder.ReadFile("s.map"), Plain.sMap);
    if (!sReason.empty())
        GTEST_SKIP() << sReason;
}

// A rebuild of an unchanged script keeps its outputs, the very files they
// were, with the time of a rebuild; a changed script replaces them.
TEST_F(KelReliabilityTest, RebuildKeepsOutputsOfTheSameBytes)
{
    const KelPlainOutputs Plain = CompileNewScriptPlainly();
    MakeOlderOutputs(false);
    ASSERT_EQ(RunCompiler({"s.txt"}).GetOutput(), ""); // the outputs of the new script
    const timespec aOld[2] = {{946684800, 0}, {946684800, 0}}; // 2000-01-01
    struct stat aBefore[2];
    const char* const apOutputs[] = {"s.bin", "s.map"};
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_EQ(utimensat(AT_FDCWD, (m_Folder / apOutputs[i]).c_str(), aOld, 0), 0);
        ASSERT_EQ(stat((m_Folder / apOutputs[i]).c_str(), &aBefore[i]), 0);
    }

    const KelChildProcess Run = RunCompiler({"s.txt"});
    EXPECT_EQ(DescribeEnd(Run), "exit status 0");
    EXPECT_EQ(Run.GetOutput(), "");
    for (int i = 0; i < 2; ++i)
    {
        struct stat After;
        ASSERT_EQ(stat((m_Folder / apOutputs[i]).c_str(), &After), 0);
        EXPECT_EQ(After.st_ino, aBefore[i].st_ino) << apOutputs[i];
        EXPECT_GT(After.st_mtime, aBefore[i].st_mtime) << apOutputs[i];
    }
    EXPECT_TRUE(m_Folder.ReadFile("s.bin") == Plain.sImage);
    EXPECT_TRUE(m_Folder.ReadFile("s.map") == Plain.sMap);

    m_Folder.WriteFile("s.txt", g_sOlderScript);
    EXPECT_EQ(RunCompiler({"s.txt"}).GetOutput(), "");
    for (int i = 0; i < 2; ++i)
    {
        struct stat After;
        ASSERT_EQ(stat((m_Folder / apOutputs[i]).c_str(), &After), 0);
        EXPECT_NE(After.st_ino, aBefore[i].st_ino) << apOutputs[i];
    }
    EXPECT_FALSE(m_Folder.ReadFile("s.bin") == Plain.sImage);
    ExpectOlderPairListed();
}

// A link leads to the file that is replaced; permissions stay, and as root
// so does the owner.
TEST_F(KelReliabilityTest, LinksPermissionsAndOwnersStay)
{
    const KelPlainOutputs Plain = CompileNewScriptPlainly();
    MakeOlderOutputs(false);
    fs::create_directory(m_Folder / "maps");
    fs::rename(m_Folder / "s.map", m_Folder / "maps/s.map");
    fs::create_symlink("maps/s.map", m_Folder / "s.map");
    ASSERT_EQ(chmod((m_Folder / "maps/s.map").c_str(), 0640), 0);
    ASSERT_EQ(chmod((m_Folder / "s.bin").c_str(), 0600), 0);
    const bool bRoot = geteuid() == 0;
    if (bRoot)
    {
        ASSERT_EQ(chown((m_Folder / "s.bin").c_str(), g_ciNobody, g_ciNobody), 0);
    }
    auto Expected = m_Folder.Describe();

    const KelChildProcess Run = RunCompiler({"s.txt"});
    EXPECT_EQ(DescribeEnd(Run), "exit status 0");
    EXPECT_EQ(Run.GetOutput(), "");
    const std::string sOwner = KelTestFolder::NewFileFacts().substr(5);
    Expected["s.bin"] = KelTestFolder::DescribeFile("0600 " + (bRoot ? std::string("65534:65534") : sOwner), Plain.sImage);
    Expected["maps/s.map"] = KelTestFolder::DescribeFile("0640 " + sOwner, Plain.sMap);
    EXPECT_EQ(m_Folder.Describe(), Expected);
}

} // namespace

#endif
