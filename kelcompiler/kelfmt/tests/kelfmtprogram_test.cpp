// kelfmt as people and editors run it: the real program in a scratch folder,
// on files with blanks and non-ASCII letters in their names, on standard
// input, with -i and --check; what it prints, its exit status, and what is on
// disk afterwards. Every expected text is written out by hand.

#include "kelchildprocess.h"
#include "kelctestfolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using Words = std::vector<std::string>;

// Badly spaced on purpose: no blanks around "=" or after the comma, a block on one line, three
// blanks before the last comment. s_pGuardFormatted is what it must become at the default indent
// of four.
const char* const s_pGuardSource = "// A guard.\n"
                                   "int Seen;\n"
                                   "Seen=IsCharInView(Me,Player);\n"
                                   "if(Seen==0){Wait(0.5);}   // not yet\n";
const char* const s_pGuardFormatted = "// A guard.\n"
                                      "int Seen;\n"
                                      "Seen = IsCharInView(Me, Player);\n"
                                      "if (Seen == 0) {\n"
                                      "    Wait(0.5);\n"
                                      "} // not yet\n";
// Serves two ends: the text expected from the one-line door script, and a script that is formatted
// already and must be left alone.
const char* const s_pDoorFormatted = "float Delay;\n"
                                     "Delay = Random(1.0, 3.0);\n"
                                     "Wait(Delay);\n";
// A missing ";" at the end of line 2: noticed at "int" on line 3.
const char* const s_pBadSource = "int a;\n"
                                 "a = 1\n"
                                 "int b;\n";
const char* const s_pBadMessage = "(3,1) : error C0001: syntax error: search lines above for syntax errors\n";

// The blank and the letter beyond ASCII must come through the arguments, the file access and the
// messages unchanged.
const std::string s_sGuard = "mein Wächter.kel";

// GoogleTest makes a new fixture object for each test, so files written to m_Folder by one test
// don't reach another. The tests pass script names relative to that folder.
class KelfmtProgramTest : public ::testing::Test
{
protected:
    KelcTestFolder::Run Kelfmt(const Words& Arguments) const { return m_Folder.Execute(KEL_KELFMT_PATH, Arguments); }
    // Through the shell, for redirections.
    KelcTestFolder::Run Shell(const std::string& sCommand) const
    {
        return m_Folder.Execute("/bin/sh", {"-c", sCommand});
    }
    ino_t Inode(const std::string& sName) const
    {
        // lstat() doesn't follow a link, so this is the inode of the name itself. A file replaced
        // by a new one shows up as a different inode even when its text is the same.
        struct stat Status{};
        EXPECT_EQ(lstat((m_Folder / sName).c_str(), &Status), 0) << sName;
        return Status.st_ino;
    }
    mode_t Mode(const std::string& sName) const
    {
        struct stat Status{};
        EXPECT_EQ(stat((m_Folder / sName).c_str(), &Status), 0) << sName;
        // The mask drops the file type and keeps the permission bits: 0100640 for a regular file
        // gives 0640.
        return Status.st_mode & 07777;
    }

    KelcTestFolder m_Folder;
};
}

TEST_F(KelfmtProgramTest, PrintsEachScriptFormattedAndChangesNoFile)
{
    m_Folder.Write(s_sGuard, s_pGuardSource);
    m_Folder.Write("scripts/the door.kel", "float Delay;Delay=Random(1.0,3.0);Wait(Delay);");
    const auto Before = m_Folder.GetContents();
    const KelcTestFolder::Run Run = Kelfmt({s_sGuard, "scripts/the door.kel"});
    EXPECT_EQ(Run.m_iStatus, 0) << Run.m_sErr;
    // The texts follow each other in the order of the arguments, with nothing put between them.
    EXPECT_EQ(Run.m_sOut, std::string(s_pGuardFormatted) + s_pDoorFormatted);
    EXPECT_EQ(Run.m_sErr, "");
    EXPECT_EQ(m_Folder.GetContents(), Before);
}

TEST_F(KelfmtProgramTest, ReadsStandardInputWithoutAScriptOrForADash)
{
    m_Folder.Write("in.kel", s_pGuardSource);
    // "$0" is the word after the command string, here the path of kelfmt; passed this way it needs
    // no quoting of its own. With exec the shell is replaced, so the status is kelfmt's.
    for (const std::string sCommand : {"exec \"$0\" < in.kel", "exec \"$0\" - < in.kel", "exec \"$0\" --indent=2 - < in.kel"})
    {
        SCOPED_TRACE(sCommand);
        const KelcTestFolder::Run Run = m_Folder.Execute("/bin/sh", {"-c", sCommand, KEL_KELFMT_PATH});
        EXPECT_EQ(Run.m_iStatus, 0) << Run.m_sErr;
        // The command with "--indent=2" differs from the default text in the one indented line.
        const std::string sExpected = sCommand.find("indent") == std::string::npos
                                          ? s_pGuardFormatted
                                          : "// A guard.\nint Seen;\nSeen = IsCharInView(Me, Player);\nif (Seen == 0) {\n"
                                            "  Wait(0.5);\n} // not yet\n";
        EXPECT_EQ(Run.m_sOut, sExpected);
    }
    // Syntax errors on standard input: the text comes back as it was.
    m_Folder.Write("bad.kel", s_pBadSource);
    const KelcTestFolder::Run Bad = m_Folder.Execute("/bin/sh", {"-c", "exec \"$0\" - < bad.kel", KEL_KELFMT_PATH});
    EXPECT_EQ(Bad.m_iStatus, 1);
    EXPECT_EQ(Bad.m_sOut, s_pBadSource);
    EXPECT_EQ(Bad.m_sErr, std::string("<stdin>") + s_pBadMessage);
}

TEST_F(KelfmtProgramTest, RewritesInPlaceOnlyWhatChanges)
{
    m_Folder.Write(s_sGuard, s_pGuardSource);
    m_Folder.Write("door.kel", s_pDoorFormatted);
    m_Folder.Write("real/target.kel", "int  a;");
    // A relative link target is resolved from the link's own folder, here the root of m_Folder.
    fs::create_symlink("real/target.kel", m_Folder / "link.kel");
    // A mode that a newly created file would not usually get, so a rewrite that lost the
    // permissions would show below.
    ASSERT_EQ(chmod((m_Folder / s_sGuard).c_str(), 0640), 0);
    // Taken before the run: equal text alone would not tell an untouched file from one rewritten
    // with the same bytes.
    const ino_t DoorBefore = Inode("door.kel");

    const KelcTestFolder::Run Run = Kelfmt({"-i", s_sGuard, "door.kel", "link.kel"});
    EXPECT_EQ(Run.m_iStatus, 0) << Run.m_sErr;
    EXPECT_EQ(Run.m_sOut, "");
    EXPECT_EQ(Run.m_sErr, "");
    EXPECT_EQ(m_Folder.Read(s_sGuard), s_pGuardFormatted);
    EXPECT_EQ(Mode(s_sGuard), 0640u);
    // A formatted script is not touched; a link stays a link to the file it
    // leads to, which is rewritten.
    EXPECT_EQ(Inode("door.kel"), DoorBefore);
    EXPECT_EQ(m_Folder.Read("door.kel"), s_pDoorFormatted);
    EXPECT_TRUE(fs::is_symlink(m_Folder / "link.kel"));
    EXPECT_EQ(m_Folder.Read("real/target.kel"), "int a;\n");

    // Formatting again changes nothing.
    const auto After = m_Folder.GetContents();
    EXPECT_EQ(Kelfmt({"-i", s_sGuard, "door.kel", "link.kel"}).m_iStatus, 0);
    EXPECT_EQ(m_Folder.GetContents(), After);
}

TEST_F(KelfmtProgramTest, InPlaceLeavesAScriptWithSyntaxErrorsAndGoesOn)
{
    m_Folder.Write("bad.kel", s_pBadSource);
    m_Folder.Write("door.kel", "float Delay;Delay=Random(1.0,3.0);Wait(Delay);");
    // The bad script comes first, so the formatted door.kel shows that the run went on after it.
    const KelcTestFolder::Run Run = Kelfmt({"-i", "bad.kel", "door.kel"});
    EXPECT_EQ(Run.m_iStatus, 1);
    EXPECT_EQ(Run.m_sErr, std::string("bad.kel") + s_pBadMessage);
    EXPECT_EQ(m_Folder.Read("bad.kel"), s_pBadSource);
    EXPECT_EQ(m_Folder.Read("door.kel"), s_pDoorFormatted);
}

// The user owns the folder, so putting a new file in the place of the read-only one would be
// possible there; the file's own mode must still be respected. The message, the text, the mode and
// the folder's contents are all checked after the refusal.
TEST_F(KelfmtProgramTest, InPlaceRefusesAFileTheUserMayNotWrite)
{
    m_Folder.Write("ro.kel", "int  a;");
    ASSERT_EQ(chmod((m_Folder / "ro.kel").c_str(), 0444), 0);
    KelChildConditions Conditions;
    Conditions.WorkingFolder = m_Folder.GetPath();
    // Root may write a file whatever its mode, so under root the refusal could not be seen. The
    // program is then run as another user, or the test is skipped when that user can't reach it.
    if (geteuid() == 0)
    {
        if (!KelChildProcess::OthersCanRun(KEL_KELFMT_PATH))
            GTEST_SKIP() << "the build lies in a folder closed to other users, who cannot run kelfmt";
        // Root plays a user in a folder of the user's own.
        constexpr int ciNobody = 65534;
        // The folder changes hands too, which leaves the mode of ro.kel as the thing that forbids
        // the write.
        for (const fs::path& Path : {m_Folder.GetPath(), m_Folder / "ro.kel"})
            ASSERT_EQ(chown(Path.c_str(), ciNobody, ciNobody), 0);
        Conditions.iUser = ciNobody;
        Conditions.iGroup = ciNobody;
    }
    const KelChildProcess Run = KelChildProcess::Run(KEL_KELFMT_PATH, {"-i", "ro.kel"}, Conditions);
    EXPECT_EQ(Run.GetExitStatus(), 2);
    EXPECT_EQ(Run.GetErrors(), "kelfmt: error: cannot write 'ro.kel': Permission denied\n");
    EXPECT_EQ(m_Folder.Read("ro.kel"), "int  a;");
    EXPECT_EQ(Mode("ro.kel"), 0444u);
    // ro.kel alone: the refused rewrite leaves no temporary file behind.
    EXPECT_EQ(m_Folder.GetContents().size(), 1u);
}

TEST_F(KelfmtProgramTest, CheckNamesTheScriptsThatWouldChange)
{
    m_Folder.Write(s_sGuard, s_pGuardSource);
    m_Folder.Write("door.kel", s_pDoorFormatted);
    const auto Before = m_Folder.GetContents();
    // One formatted script and one that is not: the list holds the second alone, and one change is
    // enough for status 1.
    const KelcTestFolder::Run Run = Kelfmt({"--check", "door.kel", s_sGuard});
    EXPECT_EQ(Run.m_iStatus, 1);
    EXPECT_EQ(Run.m_sOut, s_sGuard + "\n");
    EXPECT_EQ(Run.m_sErr, "");
    EXPECT_EQ(m_Folder.GetContents(), Before);

    const KelcTestFolder::Run Clean = Kelfmt({"--check", "door.kel"});
    EXPECT_EQ(Clean.m_iStatus, 0);
    EXPECT_EQ(Clean.m_sOut, "");

    // A script with syntax errors is reported, not listed.
    m_Folder.Write("bad.kel", s_pBadSource);
    const KelcTestFolder::Run Bad = Kelfmt({"--check", "bad.kel", "door.kel"});
    EXPECT_EQ(Bad.m_iStatus, 1);
    EXPECT_EQ(Bad.m_sOut, "");
    EXPECT_EQ(Bad.m_sErr, std::string("bad.kel") + s_pBadMessage);

    // The CR LF twin of a formatted script is formatted.
    m_Folder.Write("crlf.kel", "int a;\r\na = 1;\r\n");
    // Line ends of CR LF are kept and don't count as a change.
    EXPECT_EQ(Kelfmt({"--check", "crlf.kel"}).m_iStatus, 0);
}

TEST_F(KelfmtProgramTest, ReportsUsageAndFileTroubleWithStatus2)
{
    m_Folder.Write("door.kel", "float Delay;Delay=Random(1.0,3.0);Wait(Delay);");
    // The missing script comes first: the second is still formatted and printed, and its success
    // doesn't lower the status from 2.
    const KelcTestFolder::Run Missing = Kelfmt({"missing.kel", "door.kel"});
    EXPECT_EQ(Missing.m_iStatus, 2);
    EXPECT_EQ(Missing.m_sErr, "kelfmt: error: cannot read 'missing.kel': No such file or directory\n");
    EXPECT_EQ(Missing.m_sOut, s_pDoorFormatted);

    fs::create_directory(m_Folder / "folder.kel");
    EXPECT_EQ(Kelfmt({"folder.kel"}).m_sErr, "kelfmt: error: cannot read 'folder.kel': Is a directory\n");

    // A usage error is worded differently from trouble with a file: no "error:" after the
    // program's name, and a second line that points to --help.
    const KelcTestFolder::Run Usage = Kelfmt({"--frobnicate"});
    EXPECT_EQ(Usage.m_iStatus, 2);
    EXPECT_EQ(Usage.m_sErr, "kelfmt: unrecognized option '--frobnicate'\nTry 'kelfmt --help' for more information.\n");
    EXPECT_EQ(Usage.m_sOut, "");

    // On Linux, /dev/full can be opened but refuses writes for lack of space. The short output
    // fits into the stream's buffer, so the failure comes up at the flush at the end of
    // KelfmtRun::Run.
    const KelcTestFolder::Run Full = m_Folder.Execute("/bin/sh", {"-c", "exec \"$0\" door.kel > /dev/full", KEL_KELFMT_PATH});
    EXPECT_EQ(Full.m_iStatus, 2);
    EXPECT_EQ(Full.m_sErr, "kelfmt: error: cannot write standard output\n");
}

TEST_F(KelfmtProgramTest, HelpAndVersion)
{
    const KelcTestFolder::Run Help = Kelfmt({"--help"});
    EXPECT_EQ(Help.m_iStatus, 0);
    // rfind() with position 0 can match nowhere but at the start, so this checks how the text
    // begins without searching all of it.
    EXPECT_EQ(Help.m_sOut.rfind("Usage: kelfmt [OPTION]... [SCRIPT]...\n", 0), 0u) << Help.m_sOut;
    EXPECT_NE(Help.m_sOut.find("  -i, --in-place"), std::string::npos);
    const KelcTestFolder::Run Version = Kelfmt({"--version"});
    EXPECT_EQ(Version.m_iStatus, 0);
    EXPECT_EQ(Version.m_sOut, std::string("kelfmt (Kel script tools) ") + KEL_KELFMT_VERSION + "\n");
}
