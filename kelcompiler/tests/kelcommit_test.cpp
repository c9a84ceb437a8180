// How KelCompiler, kelc and KelScriptBatcher put their outputs in place when
// the world around them does not hold still: many runs writing one pair at
// once, a run killed between two renames, the temporary files such runs
// leave, links planted where a failed kelc removes its older outputs, no
// memory for a compile, and inputs that never end. Each case runs the real
// programs in child processes and then looks at the folder.

#include "kelchildprocess.h"
#include "keltestfolder.h"

#include <gtest/gtest.h>

#if defined(__linux__)

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const std::string g_sCompiler = KEL_COMPILER_PATH;
const std::string g_sKelc = KEL_KELC_PATH;
const std::string g_sBatcher = KEL_BATCHER_PATH;

// Four scripts of different code, so that every image and every map tells
// which script it was compiled from.
std::string Script(int iScript)
{
    std::string sScript = "int n;\n";
    for (int i = 0; i <= iScript; ++i)
        sScript += "n = n + " + std::to_string(i + 1) + ";\n";
    return sScript;
}

std::vector<std::string> TemporaryFiles(const fs::path& Folder)
{
    std::vector<std::string> Names;
    for (const fs::directory_entry& Entry : fs::directory_iterator(Folder))
    {
        const std::string sName = Entry.path().filename().string();
        if (sName.rfind(".kel", 0) == 0)
            Names.push_back(sName);
    }
    return Names;
}

class KelCommitTest : public ::testing::Test
{
protected:
    KelChildProcess Run(const std::string& sProgram, const std::vector<std::string>& Arguments,
                        const std::string& sFolder = "") const
    {
        KelChildConditions Conditions = m_Conditions;
        Conditions.WorkingFolder = m_Folder / sFolder;
        return KelChildProcess::Run(sProgram, Arguments, Conditions);
    }

    // The image and the map of each script compiled alone: what a pair in
    // place must be one of.
    std::vector<std::pair<std::string, std::string>> ReferencePairs(const std::string& sProgram,
                                                                     const std::string& sScriptName) const
    {
        std::vector<std::pair<std::string, std::string>> Pairs;
        for (int i = 0; i < 4; ++i)
        {
            KelTestFolder Alone;
            Alone.WriteFile(sScriptName, Script(i));
            KelChildConditions Plain;
            Plain.WorkingFolder = Alone.GetPath();
            const KelChildProcess Compiled = KelChildProcess::Run(sProgram, {sScriptName}, Plain);
            EXPECT_EQ(DescribeEnd(Compiled), "exit status 0") << Compiled.GetErrors();
            const std::string sStem = sScriptName.substr(0, sScriptName.size() - 3);
            Pairs.emplace_back(Alone.ReadFile(sStem + "bin"), Alone.ReadFile(sStem + "map"));
        }
        return Pairs;
    }

    KelTestFolder m_Folder;
    KelChildConditions m_Conditions;
};

// ---------------------------------------------------------------------------
// Four runs at once, each of another script, all writing one image and one
// map, round after round: the pair in place is always one run's.

TEST_F(KelCommitTest, RunsAtOnceLeaveThePairOfOneRun)
{
    struct
    {
        const char* m_pWhat;
        std::string m_sProgram;
    } const aCases[] = {{"kelc -o", g_sKelc}, {"KelCompiler through links", g_sCompiler}};
    for (const auto& Case : aCases)
    {
        const bool bKelc = Case.m_sProgram == g_sKelc;
        // kelc stores the script's name, KelCompiler the name as typed: both
        // name the script x.kel in a folder of its own.
        const auto References = ReferencePairs(Case.m_sProgram, bKelc ? "x.kel" : "x.txt");
        fs::create_directories(m_Folder / "shared");
        for (int i = 0; i < 4; ++i)
        {
            const std::string sFolder = "s" + std::to_string(i);
            m_Folder.WriteFile(sFolder + (bKelc ? "/x.kel" : "/x.txt"), Script(i));
            if (!bKelc)
            {
                // KelCompiler names its outputs after the source: links in
                // each script's folder lead them all to one pair.
                std::error_code Error;
                fs::remove(m_Folder / sFolder / "x.bin", Error);
                fs::remove(m_Folder / sFolder / "x.map", Error);
                fs::create_symlink("../shared/x.bin", m_Folder / sFolder / "x.bin");
                fs::create_symlink("../shared/x.map", m_Folder / sFolder / "x.map");
            }
        }
        int iMixed = 0;
        constexpr int ciRounds = 40;
        for (int iRound = 0; iRound < ciRounds; ++iRound)
        {
            std::vector<std::unique_ptr<KelChildProcess>> Runs;
            for (int i = 0; i < 4; ++i)
            {
                const std::string sFolder = "s" + std::to_string(i);
                KelChildConditions Conditions;
                Conditions.WorkingFolder = m_Folder / (bKelc ? "" : sFolder);
                Runs.push_back(std::make_unique<KelChildProcess>());
                const std::vector<std::string> Arguments =
                    bKelc ? std::vector<std::string>{"-o", "shared/x.bin", sFolder + "/x.kel"} : std::vector<std::string>{"x.txt"};
                ASSERT_TRUE(Runs.back()->Start(Case.m_sProgram, Arguments, Conditions));
            }
            for (const auto& pRun : Runs)
            {
                pRun->Wait();
                ASSERT_EQ(DescribeEnd(*pRun), "exit status 0") << Case.m_pWhat << ": " << pRun->GetErrors();
            }
            const std::pair<std::string, std::string> InPlace(m_Folder.ReadFile("shared/x.bin"),
                                                              m_Folder.ReadFile("shared/x.map"));
            if (std::find(References.begin(), References.end(), InPlace) == References.end())
                ++iMixed;
            EXPECT_TRUE(TemporaryFiles(m_Folder / "shared").empty()) << Case.m_pWhat;
        }
        EXPECT_EQ(iMixed, 0) << Case.m_pWhat << ": rounds of " << ciRounds << " whose image and map differ in origin";
        fs::remove_all(m_Folder / "shared");
    }
}

// ---------------------------------------------------------------------------
// Killed between two renames. strace holds the run after each rename; the
// run is killed right after the map's. The older image stays beside the new
// map, so a build that judges by the image redoes the pair. A temporary file
// that already had its name is left; the next run in that folder removes it.

// Whether strace can hold a program here (installed, and tracing allowed).
bool CanHoldRenames()
{
    return fs::exists("/usr/bin/strace") &&
           std::system("/usr/bin/strace -f -o /dev/null -e trace=none true >/dev/null 2>&1") == 0;
}

// Runs sProgram under strace until it has renamed something onto sName,
// then kills it. False when that never came.
bool KillAfterRenameOnto(const fs::path& Folder, const std::string& sProgram, const std::vector<std::string>& Arguments,
                         const std::string& sName)
{
    const fs::path Log = Folder.string() + ".strace";
    std::vector<std::string> Traced = {"-f", "-o", Log.string(), "-e", "trace=rename,renameat,renameat2", "-e",
                                       "inject=rename,renameat,renameat2:delay_exit=1500000", sProgram};
    Traced.insert(Traced.end(), Arguments.begin(), Arguments.end());
    KelChildConditions Conditions;
    Conditions.WorkingFolder = Folder;
    KelChildProcess Tracer;
    if (!Tracer.Start("/usr/bin/strace", Traced, Conditions))
        return false;
    const std::string sMark = "\"" + sName + "\") = 0";
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool bKilled = false;
    while (!bKilled && Tracer.IsRunning() && std::chrono::steady_clock::now() < Deadline)
    {
        std::ifstream File(Log);
        std::string sLine;
        while (std::getline(File, sLine))
        {
            if (sLine.find(sMark) == std::string::npos)
                continue;
            // The line begins with the traced process's number.
            kill(static_cast<pid_t>(std::atoi(sLine.c_str())), SIGKILL);
            bKilled = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Tracer.Wait();
    std::error_code Error;
    fs::remove(Log, Error);
    return bKilled;
}

TEST_F(KelCommitTest, KillBetweenRenamesLeavesTheOlderImage)
{
    if (!CanHoldRenames())
        GTEST_SKIP() << "strace cannot trace programs here";
    struct
    {
        const char* m_pWhat;
        std::string m_sProgram;
        std::vector<std::string> m_Arguments;
        bool m_bLeavesTemporary; // another output already had its temporary name
    } const aCases[] = {
        {"kelc", g_sKelc, {"x.kel"}, false},
        {"KelCompiler", g_sCompiler, {"x.kel"}, false},
        // With the manual: the function table goes after the map, and has its
        // temporary name by then.
        {"KelCompiler with the manual", g_sCompiler, {"x.kel", "manual"}, true},
    };
    for (const auto& Case : aCases)
    {
        KelTestFolder Folder;
        Folder.WriteFile("x.kel", Script(0));
        KelChildConditions Plain;
        Plain.WorkingFolder = Folder.GetPath();
        ASSERT_EQ(DescribeEnd(KelChildProcess::Run(Case.m_sProgram, Case.m_Arguments, Plain)), "exit status 0");
        const std::string sOlderImage = Folder.ReadFile("x.bin");
        if (Case.m_Arguments.size() > 1)
            Folder.WriteFile("FunctionTable.bin", "older function table");

        Folder.WriteFile("x.kel", Script(1));
        ASSERT_TRUE(KillAfterRenameOnto(Folder.GetPath(), Case.m_sProgram, Case.m_Arguments, "x.map")) << Case.m_pWhat;
        EXPECT_TRUE(Folder.ReadFile("x.bin") == sOlderImage) << Case.m_pWhat;
        // The new map (the reference of script 1 compiled alone).
        KelTestFolder Alone;
        Alone.WriteFile("x.kel", Script(1));
        Plain.WorkingFolder = Alone.GetPath();
        KelChildProcess::Run(Case.m_sProgram, {"x.kel"}, Plain);
        EXPECT_TRUE(Folder.ReadFile("x.map") == Alone.ReadFile("x.map")) << Case.m_pWhat;
        EXPECT_EQ(!TemporaryFiles(Folder.GetPath()).empty(), Case.m_bLeavesTemporary) << Case.m_pWhat;

        // The next run in that folder that gives a temporary file a name
        // sweeps: one of another script whose outputs are new names none
        // and leaves it; the run again, which replaces the older image,
        // removes it and puts the pair right.
        Folder.WriteFile("other.kel", Script(2));
        Plain.WorkingFolder = Folder.GetPath();
        EXPECT_EQ(DescribeEnd(KelChildProcess::Run(Case.m_sProgram, {"other.kel"}, Plain)), "exit status 0");
        EXPECT_EQ(!TemporaryFiles(Folder.GetPath()).empty(), Case.m_bLeavesTemporary) << Case.m_pWhat;
        EXPECT_EQ(DescribeEnd(KelChildProcess::Run(Case.m_sProgram, Case.m_Arguments, Plain)), "exit status 0");
        EXPECT_TRUE(TemporaryFiles(Folder.GetPath()).empty()) << Case.m_pWhat;
        EXPECT_TRUE(Folder.ReadFile("x.bin") == Alone.ReadFile("x.bin")) << Case.m_pWhat;
        EXPECT_TRUE(Folder.ReadFile("x.map") == Alone.ReadFile("x.map")) << Case.m_pWhat;
    }
}

// Only what dead runs left is swept: a temporary file a living run holds,
// names of other forms, folders and links stay. (The compilers' runs here
// replace older outputs, which gives their temporary files names: such a
// run sweeps.)
TEST_F(KelCommitTest, SweepTakesOnlyTheTemporaryFilesOfDeadRuns)
{
    struct
    {
        const char* m_pWhat;
        std::string m_sProgram;
        std::vector<std::string> m_Arguments;
        std::string m_sPrefix;
    } const aCases[] = {
        {"kelc", g_sKelc, {"x.kel"}, ".kel"},
        {"KelCompiler", g_sCompiler, {"x.kel"}, ".kel"},
        {"KelScriptBatcher", g_sBatcher, {"list.txt", "archive.bin"}, ".kelbatch"},
    };
    for (const auto& Case : aCases)
    {
        KelTestFolder Folder;
        Folder.WriteFile("x.kel", Script(0));
        Folder.WriteFile("list.txt", "x.kel\n");
        Folder.WriteFile("archive.bin", "older archive");
        Folder.WriteFile("x.bin", "older image");
        Folder.WriteFile("x.map", "older map");
        const std::string& p = Case.m_sPrefix;
        Folder.WriteFile(p + "11.tmp", "dead");
        Folder.WriteFile(p + "22.tmp", "alive");
        Folder.WriteFile(p + "x.tmp", "not a temporary name");
        Folder.WriteFile(p + "44.tmp.keep", "not a temporary name");
        fs::create_directory(Folder / (p + "33.tmp"));
        Folder.WriteFile("outside", "outside");
        fs::create_symlink("outside", Folder / (p + "55.tmp"));
        // The living run's lock, as every run holds its own.
        const int iAlive = open((Folder / (p + "22.tmp")).c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(iAlive, 0);
        ASSERT_EQ(flock(iAlive, LOCK_EX), 0);
        KelChildConditions Plain;
        Plain.WorkingFolder = Folder.GetPath();
        const KelChildProcess Done = KelChildProcess::Run(Case.m_sProgram, Case.m_Arguments, Plain);
        close(iAlive);
        EXPECT_EQ(DescribeEnd(Done), "exit status 0") << Case.m_pWhat;
        EXPECT_EQ(Done.GetOutput(), "") << Case.m_pWhat;
        EXPECT_FALSE(fs::exists(Folder / (p + "11.tmp"))) << Case.m_pWhat;
        EXPECT_EQ(Folder.ReadFile(p + "22.tmp"), "alive") << Case.m_pWhat;
        EXPECT_EQ(Folder.ReadFile(p + "x.tmp"), "not a temporary name") << Case.m_pWhat;
        EXPECT_EQ(Folder.ReadFile(p + "44.tmp.keep"), "not a temporary name") << Case.m_pWhat;
        EXPECT_TRUE(fs::is_directory(Folder / (p + "33.tmp"))) << Case.m_pWhat;
        EXPECT_TRUE(fs::is_symlink(Folder / (p + "55.tmp"))) << Case.m_pWhat;
        EXPECT_EQ(Folder.ReadFile("outside"), "outside") << Case.m_pWhat;
    }
}

// A run sweeps a folder only when it gave a temporary file a name there:
// only such a run can leave one behind. A run whose outputs are new names,
// or change nothing, leaves the folder's listing alone; one that replaces
// an older output, or whose file system makes no unnamed files, sweeps the
// folders it named one in, and only those.
TEST_F(KelCommitTest, OnlyARunThatNamesATemporaryFileSweeps)
{
    struct
    {
        const char* m_pWhat;
        std::string m_sProgram;
        const char* m_pOlder;     // the older outputs: "none", "same" (the run's own bytes), "other"
        bool m_bNoUnnamedFiles;
        bool m_bImageSwept;       // the dead file beside the image goes
        bool m_bMapSwept;         // the dead file beside the map goes
    } const aCases[] = {
        {"KelCompiler, new outputs", g_sCompiler, "none", false, false, false},
        {"KelCompiler, outputs that change nothing", g_sCompiler, "same", false, false, false},
        {"KelCompiler, older outputs replaced", g_sCompiler, "other", false, true, true},
        {"KelCompiler, only the image replaced", g_sCompiler, "image", false, true, false},
        {"KelCompiler, new outputs without unnamed files", g_sCompiler, "none", true, true, true},
        {"kelc, new outputs", g_sKelc, "none", false, false, false},
        {"kelc, older outputs replaced", g_sKelc, "other", false, true, true},
        {"kelc, new outputs without unnamed files", g_sKelc, "none", true, true, true},
    };
    for (const auto& Case : aCases)
    {
        if (Case.m_bNoUnnamedFiles && !KelChildProcess::CanForbidUnnamedFiles())
            continue;
        // The image and the map in folders of their own, reached through
        // links, and a dead run's temporary file in each and beside the
        // script.
        KelTestFolder Folder;
        Folder.WriteFile("w/x.kel", Script(1));
        fs::create_directories(Folder / "image");
        fs::create_directories(Folder / "map");
        const std::string sOlder = Case.m_pOlder;
        if (sOlder == "same")
        {
            KelTestFolder Alone;
            Alone.WriteFile("x.kel", Script(1));
            KelChildConditions Plain;
            Plain.WorkingFolder = Alone.GetPath();
            ASSERT_EQ(DescribeEnd(KelChildProcess::Run(Case.m_sProgram, {"x.kel"}, Plain)), "exit status 0");
            Folder.WriteFile("image/x.bin", Alone.ReadFile("x.bin"));
            Folder.WriteFile("map/x.map", Alone.ReadFile("x.map"));
        }
        else if (sOlder != "none")
        {
            Folder.WriteFile("image/x.bin", "older image");
            if (sOlder == "other")
                Folder.WriteFile("map/x.map", "older map");
        }
        fs::create_symlink("../image/x.bin", Folder / "w/x.bin");
        fs::create_symlink("../map/x.map", Folder / "w/x.map");
        for (const char* pFolder : {"w", "image", "map"})
            Folder.WriteFile(std::string(pFolder) + "/.kel11.tmp", "dead");

        KelChildConditions Conditions;
        Conditions.WorkingFolder = Folder / "w";
        Conditions.bNoUnnamedFiles = Case.m_bNoUnnamedFiles;
        const KelChildProcess Done = KelChildProcess::Run(Case.m_sProgram, {"x.kel"}, Conditions);
        EXPECT_EQ(DescribeEnd(Done), "exit status 0") << Case.m_pWhat << ": " << Done.GetErrors();
        EXPECT_NE(Folder.ReadFile("image/x.bin"), "older image") << Case.m_pWhat;
        EXPECT_NE(Folder.ReadFile("map/x.map"), "older map") << Case.m_pWhat;
        EXPECT_EQ(fs::exists(Folder / "image/.kel11.tmp"), !Case.m_bImageSwept) << Case.m_pWhat;
        EXPECT_EQ(fs::exists(Folder / "map/.kel11.tmp"), !Case.m_bMapSwept) << Case.m_pWhat;
        // No output of the run is beside the script: nobody sweeps there.
        EXPECT_EQ(Folder.ReadFile("w/.kel11.tmp"), "dead") << Case.m_pWhat;
        // Nothing of the run's own is left in either folder.
        EXPECT_EQ(TemporaryFiles(Folder / "image").size(), Case.m_bImageSwept ? 0u : 1u) << Case.m_pWhat;
        EXPECT_EQ(TemporaryFiles(Folder / "map").size(), Case.m_bMapSwept ? 0u : 1u) << Case.m_pWhat;
    }
}

// A run of a user without root's rights links its unnamed files into place
// too (by descriptor where the system lets a file's own opener do that, by
// their names in /proc elsewhere), new outputs and replaced ones alike, and
// leaves no temporary file.
TEST_F(KelCommitTest, AUsersRunPutsItsOutputsInPlace)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can play another user";
    if (!KelChildProcess::OthersCanRun(g_sCompiler) || !KelChildProcess::OthersCanRun(g_sKelc))
        GTEST_SKIP() << "the build lies in a folder closed to other users";
    constexpr int ciNobody = 65534;
    for (const std::string& sProgram : {g_sCompiler, g_sKelc})
    {
        KelTestFolder Folder;
        KelTestFolder Alone;
        Alone.WriteFile("x.kel", Script(2));
        KelChildConditions Plain;
        Plain.WorkingFolder = Alone.GetPath();
        ASSERT_EQ(DescribeEnd(KelChildProcess::Run(sProgram, {"x.kel"}, Plain)), "exit status 0");
        KelChildConditions User;
        User.WorkingFolder = Folder.GetPath();
        User.iUser = ciNobody;
        User.iGroup = ciNobody;
        for (const char* pOlder : {"", "older"})
        {
            Folder.WriteFile("x.kel", Script(2));
            if (*pOlder)
            {
                Folder.WriteFile("x.bin", pOlder);
                Folder.WriteFile("x.map", pOlder);
            }
            for (const char* pName : {"", "x.kel", "x.bin", "x.map"})
            {
                if (fs::exists(Folder / pName))
                {
                    ASSERT_EQ(chown((Folder / pName).c_str(), ciNobody, ciNobody), 0) << pName;
                }
            }
            const KelChildProcess Done = KelChildProcess::Run(sProgram, {"x.kel"}, User);
            EXPECT_EQ(DescribeEnd(Done), "exit status 0") << sProgram << ": " << Done.GetErrors();
            EXPECT_EQ(Done.GetOutput(), "") << sProgram;
            EXPECT_TRUE(Folder.ReadFile("x.bin") == Alone.ReadFile("x.bin")) << sProgram << " " << pOlder;
            EXPECT_TRUE(Folder.ReadFile("x.map") == Alone.ReadFile("x.map")) << sProgram << " " << pOlder;
            struct stat Info;
            ASSERT_EQ(stat((Folder / "x.bin").c_str(), &Info), 0);
            EXPECT_EQ(Info.st_uid, static_cast<uid_t>(ciNobody)) << sProgram << " " << pOlder;
            EXPECT_TRUE(TemporaryFiles(Folder.GetPath()).empty()) << sProgram;
        }
    }
}

// ---------------------------------------------------------------------------
// A failed kelc removes its older outputs by their names: a name that is a
// link goes as a link, and what it leads to stays, wherever it is. (The
// tests run as root here: a planted link deletes nothing.)

TEST_F(KelCommitTest, FailedKelcRemovesLinksNeverWhatTheyLeadTo)
{
    const char* const pBad = "int Count;\nCount = \"x\";\n";
    struct
    {
        const char* m_pWhat;
        std::string m_sImageLink; // what level.bin leads to ("" a file of its own)
        std::string m_sMapLink;
        bool m_bRemoved;          // the names go
    } const aCases[] = {
        {"links to files outside the folder", "../outside/keep.bin", "../outside/keep.map", true},
        {"links to another script's outputs", "door.bin", "door.map", true},
        {"absolute links", "ABS/outside/keep.bin", "ABS/outside/keep.map", true},
        {"links to pipes", "pipe", "pipe2", false},
        {"links to nothing", "missing.bin", "missing.map", false},
        {"links to folders", "../outside", "../w2", false},
    };
    for (const auto& Case : aCases)
    {
        KelTestFolder Folder;
        Folder.WriteFile("outside/keep.bin", "keep image");
        Folder.WriteFile("outside/keep.map", "keep map");
        Folder.WriteFile("w/door.bin", "door image");
        Folder.WriteFile("w/door.map", "door map");
        Folder.WriteFile("w/level.kel", pBad);
        ASSERT_EQ(mkfifo((Folder / "w/pipe").c_str(), 0644), 0);
        ASSERT_EQ(mkfifo((Folder / "w/pipe2").c_str(), 0644), 0);
        fs::create_directory(Folder / "w2");
        for (const auto& [sName, sLink] : {std::pair{"w/level.bin", Case.m_sImageLink}, {"w/level.map", Case.m_sMapLink}})
        {
            std::string sTarget = sLink;
            if (sTarget.rfind("ABS/", 0) == 0)
                sTarget = (Folder.GetPath() / sTarget.substr(4)).string();
            fs::create_symlink(sTarget, Folder / sName);
        }
        const auto Before = Folder.Describe();
        // Beside the script, and through a linked folder with -o.
        for (const std::vector<std::string>& Arguments :
             {std::vector<std::string>{"w/level.kel"}, std::vector<std::string>{"-o", "linked/level.bin", "w/level.kel"}})
        {
            std::error_code Error;
            fs::create_directory_symlink("w", Folder / "linked", Error);
            KelChildConditions Plain;
            Plain.WorkingFolder = Folder.GetPath();
            const KelChildProcess Failed = KelChildProcess::Run(g_sKelc, Arguments, Plain);
            EXPECT_EQ(DescribeEnd(Failed), "exit status 1") << Case.m_pWhat;
            auto After = Folder.Describe();
            auto Expected = Before;
            Expected.erase("linked");
            After.erase("linked");
            if (Case.m_bRemoved)
            {
                Expected.erase("w/level.bin");
                Expected.erase("w/level.map");
            }
            EXPECT_EQ(After, Expected) << Case.m_pWhat;
            // Put the links back for the second run.
            for (const auto& [sName, sLink] :
                 {std::pair{"w/level.bin", Case.m_sImageLink}, {"w/level.map", Case.m_sMapLink}})
            {
                std::string sTarget = sLink;
                if (sTarget.rfind("ABS/", 0) == 0)
                    sTarget = (Folder.GetPath() / sTarget.substr(4)).string();
                fs::remove(Folder / sName, Error);
                fs::create_symlink(sTarget, Folder / sName);
            }
        }
    }
}

// No memory for one script's compile: it is reported by name, its older
// outputs stay, and the next script is compiled.
TEST_F(KelCommitTest, KelcOutOfMemoryKeepsTheOlderOutputs)
{
    if (KelChildProcess::HasAddressSanitizer())
        GTEST_SKIP() << "the address sanitizer reserves more address space than the limit lets through";
    std::string sBig = "int a;\nint b;\nint c;\n";
    for (int i = 0; i < 1000000; ++i)
        sBig += "a = b + c;\n";
    m_Folder.WriteFile("big.kel", sBig);
    m_Folder.WriteFile("big.bin", "older image");
    m_Folder.WriteFile("big.map", "older map");
    m_Folder.WriteFile("small.kel", Script(0));
    m_Conditions.llAddressSpaceLimit = 40ll << 20;
    const KelChildProcess Done = Run(g_sKelc, {"big.kel", "small.kel"});
    EXPECT_EQ(DescribeEnd(Done), "exit status 2");
    EXPECT_EQ(Done.GetErrors(), "kelc: error: cannot compile 'big.kel': out of memory\n");
    EXPECT_TRUE(m_Folder.ReadFile("big.bin") == "older image");
    EXPECT_TRUE(m_Folder.ReadFile("big.map") == "older map");
    EXPECT_TRUE(fs::exists(m_Folder / "small.bin"));
    EXPECT_TRUE(fs::exists(m_Folder / "small.map"));
}

// ---------------------------------------------------------------------------
// Inputs that never end, as a script and as a batch list: refused with the
// file's name once the limit is read, in bounded memory (here under 512 MiB
// of address space), with nothing written.

TEST_F(KelCommitTest, EndlessInputsAreRefusedByName)
{
    const bool bLimited = !KelChildProcess::HasAddressSanitizer();
    ASSERT_EQ(mkfifo((m_Folder / "endless").c_str(), 0644), 0);
    m_Folder.WriteFile("a.kel", Script(0));
    const std::string sScriptTooLarge = " is larger than 64 MiB\n";
    struct
    {
        const char* m_pWhat;
        std::string m_sProgram;
        std::vector<std::string> m_Arguments;
        std::string m_sEndless;     // the input that never ends
        std::string m_sOutput;      // standard output
        std::string m_sErrors;      // standard error
    } const aCases[] = {
        {"KelCompiler /dev/zero", g_sCompiler, {"/dev/zero"}, "", "/dev/zero\nTamCompiler::Compile : file" + sScriptTooLarge, ""},
        {"KelCompiler /dev/urandom", g_sCompiler, {"/dev/urandom"}, "",
         "/dev/urandom\nTamCompiler::Compile : file" + sScriptTooLarge, ""},
        {"KelCompiler pipe", g_sCompiler, {"endless"}, "int n;\n", "endless\nTamCompiler::Compile : file" + sScriptTooLarge, ""},
        {"kelc /dev/zero", g_sKelc, {"-o", "z.bin", "/dev/zero"}, "", "",
         "kelc: error: cannot read '/dev/zero': the script" + sScriptTooLarge},
        {"kelc /dev/urandom", g_sKelc, {"-o", "z.bin", "/dev/urandom"}, "", "",
         "kelc: error: cannot read '/dev/urandom': the script" + sScriptTooLarge},
        {"kelc pipe", g_sKelc, {"-o", "z.bin", "endless"}, "int n;\n", "",
         "kelc: error: cannot read 'endless': the script" + sScriptTooLarge},
        {"KelScriptBatcher /dev/zero", g_sBatcher, {"/dev/zero", "z.arc"}, "",
         "ERROR : Batch list file /dev/zero is larger than 16 MiB\n", ""},
        {"KelScriptBatcher pipe", g_sBatcher, {"endless", "z.arc"}, "\n",
         "ERROR : Batch list file endless is larger than 16 MiB\n", ""},
    };
    for (const auto& Case : aCases)
    {
        const auto Before = m_Folder.Describe();
        KelChildConditions Conditions;
        Conditions.WorkingFolder = m_Folder.GetPath();
        if (bLimited)
            Conditions.llAddressSpaceLimit = 512ll << 20;
        KelChildProcess Child;
        ASSERT_TRUE(Child.Start(Case.m_sProgram, Case.m_Arguments, Conditions));
        int iPipe = -1;
        if (!Case.m_sEndless.empty())
        {
            iPipe = Child.OpenPipeItReads(m_Folder / "endless");
            ASSERT_GE(iPipe, 0) << Case.m_pWhat;
            // Fed until the program closes its end.
            std::string sBlock;
            while (sBlock.size() < 64 * 1024)
                sBlock += Case.m_sEndless;
            signal(SIGPIPE, SIG_IGN);
            while (write(iPipe, sBlock.data(), sBlock.size()) > 0)
            {
            }
            close(iPipe);
        }
        Child.Wait();
        EXPECT_EQ(DescribeEnd(Child), Case.m_sProgram == g_sKelc ? "exit status 2" : "exit status 0") << Case.m_pWhat;
        EXPECT_EQ(Child.GetOutput(), Case.m_sOutput) << Case.m_pWhat;
        EXPECT_EQ(Child.GetErrors(), Case.m_sErrors) << Case.m_pWhat;
        EXPECT_EQ(m_Folder.Describe(), Before) << Case.m_pWhat;
    }
}
} // namespace

#endif
