// kelc as a build system and a person meet it: the real program, run in a
// scratch folder, its exit status, what it prints, and what is on disk
// afterwards.

#include "kelcataloguerow.h"
#include "kelctestfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using Words = std::vector<std::string>;

// A script without errors, using a few built-ins.
const char* const s_pGuard = "// A guard who waits for the player.\n"
                             "character Guard;\n"
                             "int Seen;\n"
                             "Guard = GetCharacterByName(\"Guard01\");\n"
                             "Seen = IsCharInView(Guard, Player);\n"
                             "if (Seen == 0)\n"
                             "    Wait(0.5);\n";

// A door that opens after a while.
const char* const s_pDoor = "float Delay;\n"
                            "Delay = Random(1.0, 3.0);\n"
                            "Wait(Delay);\n"
                            "D_Print(\"the door opens\");\n";

// One error: a string assigned to an int, the assignment at line 2, column 1.
const char* const s_pBad = "int Count;\n"
                           "Count = \"x\";\n";
// Follows directly on the script's name as typed, so a test puts that name in front. The line end
// is included, which lets the lines of several failed scripts be joined as they are.
const char* const s_pBadLine = "(2,1) : error C0007: assign expression: cannot perform type conversion\n";

// Ends the message of a wrong command line. Failures met while working, which begin with "kelc:
// error:", come without it.
const std::string s_sTryHelp = "Try 'kelc --help' for more information.\n";

// The identifiers of the built-in functions in catalogue order.
std::vector<int> GetCatalogueIdentifiers()
{
    // The order of the two groups matters: the function table is compared entry by entry with this
    // list, so the AI rows must come before the driver rows.
    std::vector<int> Identifiers;
    for (const auto Rows : {GetAIFunctionRows(), GetDriverFunctionRows()})
        for (const KelCatalogueRow& Row : Rows)
            Identifiers.push_back(Row.m_iIdentifier);
    return Identifiers;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own folder and sees
// no outputs of another. Tests that loop over cases which would disturb each other make a further
// folder per case.
class KelcProgramTest : public ::testing::Test
{
protected:
    // The subfolder is where the program runs, so relative names in the arguments are read from
    // there. Left empty, the run takes place in the scratch folder itself.
    KelcTestFolder::Run Kelc(const Words& Arguments, const std::string& sSubfolder = "") const
    {
        return m_Folder.Execute(KEL_KELC_PATH, Arguments, sSubfolder);
    }
    // The reference for the image, map and table bytes: a test runs this on the same source and
    // compares the files.
    KelcTestFolder::Run KelCompiler(const Words& Arguments, const std::string& sSubfolder = "") const
    {
        return m_Folder.Execute(KEL_COMPILER_PATH, Arguments, sSubfolder);
    }

    KelcTestFolder m_Folder;
};

// --- Exit statuses and what goes where -------------------------------------

TEST_F(KelcProgramTest, ExitStatusSaysWhetherEveryScriptCompiled)
{
    // Status 1 means a script has errors, 2 that something could not be read, written or
    // understood. When both happen in one run 2 wins, as the case of "missing.kel" with "bad.kel"
    // shows, and the diagnostics of the script that could be read are still printed.
    struct
    {
        const char* m_pWhat;
        Words m_Arguments;
        int m_iStatus;
        std::string m_sErr;
    } const aCases[] = {
        {"a script without errors", {"guard.kel"}, 0, ""},
        {"two scripts without errors", {"guard.kel", "door.kel"}, 0, ""},
        {"a script with an error", {"bad.kel"}, 1, std::string("bad.kel") + s_pBadLine},
        {"one of three has an error", {"guard.kel", "bad.kel", "door.kel"}, 1, std::string("bad.kel") + s_pBadLine},
        {"a missing script", {"missing.kel"}, 2, "kelc: error: cannot read 'missing.kel': No such file or directory\n"},
        {"a missing script does not stop the others",
         {"missing.kel", "bad.kel"},
         2,
         "kelc: error: cannot read 'missing.kel': No such file or directory\nbad.kel" + std::string(s_pBadLine)},
        {"a folder is no script", {"folder.kel"}, 2, "kelc: error: cannot read 'folder.kel': Is a directory\n"},
        {"an image that cannot be written",
         {"-o", "nowhere/guard.bin", "guard.kel"},
         2,
         "kelc: error: cannot write 'nowhere/guard.bin'\n"},
        {"an unknown option",
         {"--frobnicate", "guard.kel"},
         2,
         "kelc: unrecognized option '--frobnicate'\n" + s_sTryHelp},
        {"an unknown short option", {"-q", "guard.kel"}, 2, "kelc: invalid option -- 'q'\n" + s_sTryHelp},
        {"no script", {}, 2, "kelc: no script given\n" + s_sTryHelp},
        {"a bad format",
         {"--diagnostics-format=xml", "bad.kel"},
         2,
         "kelc: invalid argument 'xml' for '--diagnostics-format' (valid arguments are 'text', 'gnu', 'json' and "
         "'sarif')\n" +
             s_sTryHelp},
    };
    for (const auto& Case : aCases)
    {
        // A new folder for each case, so that images written by one case are not there for the
        // next.
        KelcTestFolder Folder;
        Folder.Write("guard.kel", s_pGuard);
        Folder.Write("door.kel", s_pDoor);
        Folder.Write("bad.kel", s_pBad);
        fs::create_directory(Folder / "folder.kel");
        const KelcTestFolder::Run Run = Folder.Execute(KEL_KELC_PATH, Case.m_Arguments);
        EXPECT_EQ(Run.m_iStatus, Case.m_iStatus) << Case.m_pWhat;
        EXPECT_EQ(Run.m_sErr, Case.m_sErr) << Case.m_pWhat;
        // Diagnostics and failures go to standard error, so standard output stays empty even when
        // a script fails.
        EXPECT_EQ(Run.m_sOut, "") << Case.m_pWhat;
    }
}

TEST_F(KelcProgramTest, HelpAndVersionGoToStandardOutput)
{
    const KelcTestFolder::Run Help = Kelc({"--help"});
    EXPECT_EQ(Help.m_iStatus, 0);
    EXPECT_EQ(Help.m_sErr, "");
    // A search backwards from position 0 can match only at the very start, so this asks whether
    // the help begins with the usage line. The whole text is printed on failure.
    EXPECT_EQ(Help.m_sOut.rfind("Usage: kelc [OPTION]... SCRIPT...\n", 0), 0u) << Help.m_sOut;
    for (const char* pOption : {"--output=FILE", "--out-dir=DIR", "--no-map", "--name=NAME", "--check", "--manual=DIR",
                                "--function-table=FILE", "--diagnostics-format=FORMAT", "--help", "--version"})
        EXPECT_NE(Help.m_sOut.find(pOption), std::string::npos) << pOption;
    // The short form must give the same text, so the options need checking only once.
    EXPECT_EQ(Kelc({"-h"}).m_sOut, Help.m_sOut);

    const KelcTestFolder::Run Version = Kelc({"--version"});
    EXPECT_EQ(Version.m_iStatus, 0);
    EXPECT_EQ(Version.m_sOut, "kelc (Kel script tools) " KEL_KELC_VERSION "\n");
    EXPECT_EQ(Version.m_sErr, "");
    // Nothing was written.
    EXPECT_TRUE(m_Folder.GetContents().empty());
}

TEST_F(KelcProgramTest, DoubleDashEndsTheOptions)
{
    // A script name that begins with a dash is the one kind that can be taken for an option.
    m_Folder.Write("-x.kel", s_pGuard);
    const KelcTestFolder::Run Run = Kelc({"--", "-x.kel"});
    EXPECT_EQ(Run.m_iStatus, 0) << Run.m_sErr;
    EXPECT_TRUE(m_Folder.Exists("-x.bin"));
    EXPECT_TRUE(m_Folder.Exists("-x.map"));
    // Without "--" the name is an option.
    EXPECT_EQ(Kelc({"-x.kel"}).m_sErr, "kelc: invalid option -- 'x'\n" + s_sTryHelp);
}

// --- The same compile as KelCompiler ----------------------------------------

TEST_F(KelcProgramTest, ImagesAndMapsAreTheBytesKelCompilerWrites)
{
    // KelCompiler stores the name as typed: run in the script's folder, that
    // is the file name, which is what kelc stores wherever it runs.
    struct
    {
        // The scripts cover what could make the two programs differ: another extension, CR LF line
        // ends, an empty source and blanks in the name.
        const char* m_pName;
        std::string m_sSource;
    } const aScripts[] = {
        {"guard.kel", s_pGuard},
        {"door.txt", s_pDoor},
        {"crlf.kel", "int n;\r\nn = RandomInt(1, 6);\r\nwhile (n > 0)\r\n{\r\n    n = n - 1;\r\n}\r\n"},
        {"empty.kel", ""},
        {"a name with blanks.kel", s_pDoor},
    };
    for (const auto& Script : aScripts)
    {
        // The same source goes into two folders because both programs write beside the script; in
        // one folder the second run would replace the outputs of the first and the comparison
        // would prove nothing.
        m_Folder.Write(std::string("reference/") + Script.m_pName, Script.m_sSource);
        m_Folder.Write(std::string("scripts/") + Script.m_pName, Script.m_sSource);
        // KelCompiler runs inside its folder with the bare name, while kelc below gets "scripts/"
        // in front of it. Equal images therefore also show that kelc leaves the folder out of the
        // stored name.
        const KelcTestFolder::Run Reference = KelCompiler({Script.m_pName}, "reference");
        // The reference run is judged by its silence on standard output. The assertion ends the
        // test here, since without a good reference the comparisons below have no meaning.
        ASSERT_EQ(Reference.m_sOut, "") << Script.m_pName;
        const KelcTestFolder::Run Run = Kelc({std::string("scripts/") + Script.m_pName});
        ASSERT_EQ(Run.m_iStatus, 0) << Script.m_pName << Run.m_sErr;

        // Drops the last three characters and keeps the dot: "guard.kel" becomes "guard.", then
        // "guard.bin" and "guard.map". Each name in the table has an extension of three letters,
        // so this fits them all.
        const std::string sStem = std::string(Script.m_pName).substr(0, std::strlen(Script.m_pName) - 3);
        const std::string sImage = m_Folder.Read("scripts/" + sStem + "bin");
        // An image begins with the script's file name and a zero byte. For "guard.kel" that is
        // nine characters and the zero, so the first ten bytes are compared.
        EXPECT_EQ(sImage.substr(0, std::strlen(Script.m_pName) + 1), std::string(Script.m_pName) + '\0');
        EXPECT_EQ(sImage, m_Folder.Read("reference/" + sStem + "bin")) << Script.m_pName;
        EXPECT_EQ(m_Folder.Read("scripts/" + sStem + "map"), m_Folder.Read("reference/" + sStem + "map"))
            << Script.m_pName;
    }
}

TEST_F(KelcProgramTest, NameSetsTheStoredProgramName)
{
    // The reference script really has the name that the kelc run only claims. The sources are the
    // same, so the images can be equal only if the given name is stored in place of "guard.kel".
    m_Folder.Write("reference/patrol_v2.kel", s_pGuard);
    ASSERT_EQ(KelCompiler({"patrol_v2.kel"}, "reference").m_sOut, "");
    m_Folder.Write("src/guard.kel", s_pGuard);
    const KelcTestFolder::Run Run = Kelc({"--name=patrol_v2.kel", "-o", "out.bin", "src/guard.kel"});
    ASSERT_EQ(Run.m_iStatus, 0) << Run.m_sErr;
    EXPECT_EQ(m_Folder.Read("out.bin"), m_Folder.Read("reference/patrol_v2.bin"));
    // The map takes its name from the image given with -o, not from the script or from --name:
    // "out.bin" leads to "out.map".
    EXPECT_EQ(m_Folder.Read("out.map"), m_Folder.Read("reference/patrol_v2.map"));
}

TEST_F(KelcProgramTest, DashReadsTheScriptFromStandardInput)
{
    // The image of a script read from standard input is the one KelCompiler
    // writes for a script of the name the image stores.
    m_Folder.Write("reference/patrol.kel", s_pGuard);
    ASSERT_EQ(KelCompiler({"patrol.kel"}, "reference").m_sOut, "");
    const std::string sGuard = s_pGuard;
    // The last argument is the text the program finds on its standard input. This first run must
    // fail, because -o does not make a missing folder, unlike --out-dir.
    const KelcTestFolder::Run Named =
        m_Folder.Execute(KEL_KELC_PATH, {"--name", "patrol.kel", "-o", "out/p.bin", "-"}, "", &sGuard);
    EXPECT_EQ(Named.m_iStatus, 2) << "no folder out/";
    // Writing a file is what brings the folder out/ into being; the same command then succeeds.
    m_Folder.Write("out/keep.txt", "");
    const KelcTestFolder::Run Run =
        m_Folder.Execute(KEL_KELC_PATH, {"--name", "patrol.kel", "-o", "out/p.bin", "-"}, "", &sGuard);
    ASSERT_EQ(Run.m_iStatus, 0) << Run.m_sErr;
    EXPECT_EQ(m_Folder.Read("out/p.bin"), m_Folder.Read("reference/patrol.bin"));
    EXPECT_EQ(m_Folder.Read("out/p.map"), m_Folder.Read("reference/patrol.map"));

    // Diagnostics name it <stdin>, or the name --name gives; the bytes are
    // read as they are (CR LF stays the line end it is in a file).
    const std::string sBad = std::string("int Count;\r\n") + "\tCount = \"x\";\r\n";
    const struct
    {
        Words m_Arguments;
        int m_iStatus;
        std::string m_sErr;
    } aCases[] = {
        {{"--check", "-"}, 1, "<stdin>(2,2) : error C0007: assign expression: cannot perform type conversion\n"},
        {{"--check", "--name=ai/door.kel", "-", "--column-unit=display"},
         1,
         "ai/door.kel(2,9) : error C0007: assign expression: cannot perform type conversion\n"},
        {{"--diagnostics-format=gnu", "-o", "bad.bin", "-"},
         1,
         "<stdin>:2:2: error: assign expression: cannot perform type conversion [C0007]\n"},
        {{"-"}, 2, "kelc: the script on standard input ('-') needs '-o' to name its image (or '--check')\n" + s_sTryHelp},
        {{"--out-dir=out", "-"},
         2,
         "kelc: the script on standard input ('-') needs '-o' to name its image (or '--check')\n" + s_sTryHelp},
        {{"--check", "-", "-"}, 2, "kelc: standard input ('-') can be read only once\n" + s_sTryHelp},
    };
    for (const auto& Case : aCases)
    {
        const KelcTestFolder::Run Bad = m_Folder.Execute(KEL_KELC_PATH, Case.m_Arguments, "", &sBad);
        EXPECT_EQ(Bad.m_iStatus, Case.m_iStatus) << Case.m_sErr;
        EXPECT_EQ(Bad.m_sErr, Case.m_sErr);
        EXPECT_EQ(Bad.m_sOut, "");
    }
    // Neither the image asked for with -o nor a file literally named "-" may come out of these
    // runs.
    EXPECT_FALSE(m_Folder.Exists("bad.bin"));
    EXPECT_FALSE(m_Folder.Exists("-"));
}

TEST_F(KelcProgramTest, PackWritesTheArchiveOrFailsByItsExitStatus)
{
    // The archive, worked out from the format: the count, then each file's
    // size and bytes, all little-endian, in list order.
    m_Folder.Write("images/St\xC3\xA4" "dte w\xC3\xA4" "chter.bin", "abc");
    m_Folder.Write("images/empty.bin", "");
    m_Folder.Write("images/b.bin", std::string("\0\x01\xFF", 3));
    // The list mixes CR LF and LF, has a blank line and ends without a line end, and must still
    // give exactly three files. The literals are split after \xA4 because the letters d and c are
    // hexadecimal digits and would otherwise be read as part of the escape.
    m_Folder.Write("list.txt", "images/St\xC3\xA4" "dte w\xC3\xA4" "chter.bin\r\n\nimages/empty.bin\nimages/b.bin");
    // The lengths are given because a string made from a bare literal would end at its first zero
    // byte. The sum is 4 bytes for the count, 4 + 3 for "abc", 4 + 0 for the empty file and 4 + 3
    // for the last, 22 in all; an empty file still takes its size field.
    const std::string sExpected = std::string("\x03\0\0\0", 4) + std::string("\x03\0\0\0", 4) + "abc" +
                                  std::string("\0\0\0\0", 4) + std::string("\x03\0\0\0", 4) +
                                  std::string("\0\x01\xFF", 3);
    // As with -o, a missing folder for the archive is a failure and is not made.
    const KelcTestFolder::Run Run = Kelc({"--pack", "list.txt", "out/all.bin"});
    EXPECT_EQ(Run.m_iStatus, 2) << "no folder out/";
    EXPECT_EQ(Run.m_sErr, "kelc: error: cannot pack 'list.txt' into 'out/all.bin': Could not open output file\n");
    // Here --pack stands after both names: it takes no value of its own, and the names are told
    // apart by their order, list first and archive second.
    const KelcTestFolder::Run Packed = Kelc({"list.txt", "all.bin", "--pack"});
    EXPECT_EQ(Packed.m_iStatus, 0) << Packed.m_sErr;
    EXPECT_EQ(Packed.m_sOut + Packed.m_sErr, "");
    EXPECT_EQ(m_Folder.Read("all.bin"), sExpected);

    // Every failure the batcher reports is an exit status of 2, and the
    // older archive stays.
    m_Folder.Write("missing.txt", "images/b.bin\nimages/gone.bin\n");
    // The cases fail at different stages: opening the list, opening a listed file, writing the
    // archive, and giving the list itself as the archive. On Linux /dev/full can be opened but
    // refuses each write with "no space left", so it reaches the failure that comes after a
    // successful open.
    const struct
    {
        Words m_Arguments;
        std::string m_sErr;
    } aFailures[] = {
        {{"--pack", "nolist.txt", "all.bin"},
         "kelc: error: cannot pack 'nolist.txt' into 'all.bin': Could not open batch list file\n"},
        {{"--pack", "missing.txt", "all.bin"},
         "kelc: error: cannot pack 'missing.txt' into 'all.bin': Could not open script file images/gone.bin\n"},
        {{"--pack", "list.txt", "/dev/full"},
         "kelc: error: cannot pack 'list.txt' into '/dev/full': Could not write output file\n"},
        {{"--pack", "list.txt", "list.txt"},
         "kelc: error: cannot pack 'list.txt' into 'list.txt': Output file list.txt is the batch list file\n"},
    };
    for (const auto& Failure : aFailures)
    {
        const KelcTestFolder::Run Failed = Kelc(Failure.m_Arguments);
        EXPECT_EQ(Failed.m_iStatus, 2) << Failure.m_sErr;
        EXPECT_EQ(Failed.m_sErr, Failure.m_sErr);
        // Checked after each failure. In the second case the first listed file can be read and the
        // next cannot, so the older archive must not be touched before the whole list has been
        // read.
        EXPECT_EQ(m_Folder.Read("all.bin"), sExpected);
    }
    // The chosen diagnostics format holds for pack failures too. Only the message is looked for,
    // so other fields of the JSON are left open here.
    const KelcTestFolder::Run Json = Kelc({"--diagnostics-format=json", "--pack", "nolist.txt", "all.bin"});
    EXPECT_EQ(Json.m_iStatus, 2);
    EXPECT_NE(Json.m_sErr.find("\"message\":\"cannot pack 'nolist.txt' into 'all.bin': Could not open batch list file\""),
              std::string::npos)
        << Json.m_sErr;

    // One name, three names, and -o beside --pack: the mode takes exactly two names and no other
    // way of naming its output.
    for (const Words& Usage : {Words{"--pack", "list.txt"}, Words{"--pack", "a", "b", "c"},
                               Words{"--pack", "-o", "x.bin", "list.txt", "all.bin"}})
        EXPECT_EQ(Kelc(Usage).m_iStatus, 2);
    EXPECT_EQ(Kelc({"--pack", "list.txt"}).m_sErr,
              "kelc: '--pack' takes a batch list and an archive, but 1 name is given\n" + s_sTryHelp);
}

TEST_F(KelcProgramTest, ManualAndFunctionTableNeedNoScript)
{
    // With a second argument KelCompiler also writes its manual pages and FunctionTable.bin into
    // the folder it runs in. They are the reference for the files compared below.
    m_Folder.Write("reference/guard.kel", s_pGuard);
    ASSERT_EQ(KelCompiler({"guard.kel", "manual"}, "reference").m_sOut, "");

    // Both options are given without a script, which is an error only when nothing else is asked
    // for.
    const KelcTestFolder::Run Run = Kelc({"--manual", "manual", "--function-table=tables/FT.bin"});
    // The table's folder does not exist: that one file fails, the manual is
    // written.
    EXPECT_EQ(Run.m_iStatus, 2);
    EXPECT_EQ(Run.m_sErr, "kelc: error: cannot write 'tables/FT.bin'\n");
    // The second run gives the options in the other order and the manual folder with an equals
    // sign. That folder now holds the pages of the first run, so writing over them must work as
    // well.
    fs::create_directory(m_Folder / "tables");
    const KelcTestFolder::Run Again = Kelc({"--function-table=tables/FT.bin", "--manual=manual"});
    EXPECT_EQ(Again.m_iStatus, 0) << Again.m_sErr;

    std::vector<std::string> Pages;
    for (const fs::directory_entry& Entry : fs::directory_iterator(m_Folder / "manual"))
        Pages.push_back(Entry.path().filename().string());
    // A directory iterator gives its entries in no set order, so they are sorted before the
    // comparison. The sort is by bytes, which puts capitals first: "Manual.htm" comes before
    // "guide.html".
    std::sort(Pages.begin(), Pages.end());
    EXPECT_EQ(Pages, (Words{"Contents.htm", "Information.htm", "Manual.htm", "guide.html", "index.htm",
                            "reference.html"}));
    // The guide is a page of the folder, which the manual links to there.
    EXPECT_NE(m_Folder.Read("manual/guide.html").find("<h1 id=\"writing-kel-scripts\">"), std::string::npos);
    EXPECT_NE(m_Folder.Read("manual/Information.htm").find("href=\"guide.html\""), std::string::npos);
    EXPECT_EQ(m_Folder.Read("manual/Contents.htm"), m_Folder.Read("reference/Contents.htm"));
    EXPECT_EQ(m_Folder.Read("manual/Manual.htm"), m_Folder.Read("reference/Manual.htm"));

    const std::string sTable = m_Folder.Read("tables/FT.bin");
    EXPECT_EQ(sTable, m_Folder.Read("reference/FunctionTable.bin"));
    // The header, then one 5-byte function atom per built-in, in catalogue
    // order: type 6 and the function's identifier.
    const auto Word = [&](size_t uiAt)
    {
        // Reads four bytes as a little-endian number, whatever the byte order of the machine
        // running the test.
        uint32_t uiValue = 0;
        // Goes from the highest byte down, shifting by eight each time: the bytes 85 00 00 00 give
        // hexadecimal 85, which is 133. The cast to an unsigned byte is needed because a plain
        // char above 127 may be negative and would fill the upper bits with ones.
        for (int i = 3; i >= 0; --i)
            uiValue = uiValue << 8 | static_cast<uint8_t>(sTable[uiAt + static_cast<size_t>(i)]);
        return uiValue;
    };
    const std::vector<int> Identifiers = GetCatalogueIdentifiers();
    // Six words of four bytes make the header of 24, and each function adds 5. This must be an
    // assertion that ends the test, since the reads below index the string up to this size without
    // checking.
    ASSERT_EQ(sTable.size(), 24 + 5 * Identifiers.size());
    EXPECT_EQ(Word(0), 100u);
    EXPECT_EQ(Word(4), 133u);
    EXPECT_EQ(Word(8), 0u);
    EXPECT_EQ(Word(12), 0u);
    EXPECT_EQ(Word(16), Identifiers.size());
    EXPECT_EQ(Word(20), 0u);
    for (size_t i = 0; i < Identifiers.size(); ++i)
    {
        // The type byte of entry i is at 24 + 5 * i and its identifier starts one byte later. For
        // the third entry, i = 2, that is 34 and 35.
        EXPECT_EQ(sTable[24 + 5 * i], 6) << i;
        EXPECT_EQ(Word(25 + 5 * i), static_cast<uint32_t>(Identifiers[i])) << i;
    }
}

// --- Where the outputs go ----------------------------------------------------

TEST_F(KelcProgramTest, OutputsAreNamedAsAskedAndNothingElseIsWritten)
{
    // The written files are listed in the order GetContents gives them, not in the order of the
    // scripts: with --out-dir the door's files come first although guard.kel is named first.
    struct
    {
        const char* m_pWhat;
        Words m_Arguments;
        Words m_Written;
    } const aCases[] = {
        {"beside the script", {"guard.kel"}, {"guard.bin", "guard.map"}},
        {"beside a script in a folder", {"src/door.txt"}, {"src/door.bin", "src/door.map"}},
        {"-o names the image, the map beside it",
         {"-o", "out/level1.img", "guard.kel"},
         {"out/level1.img", "out/level1.map"}},
        {"--no-map", {"--no-map", "guard.kel"}, {"guard.bin"}},
        {"-o without a map", {"--no-map", "-oimage", "guard.kel"}, {"image"}},
        {"--out-dir, made when missing",
         {"--out-dir=build/images", "guard.kel", "src/door.txt"},
         {"build/images/door.bin", "build/images/door.map", "build/images/guard.bin", "build/images/guard.map"}},
        {"--check writes nothing", {"--check", "guard.kel", "src/door.txt"}, {}},
    };
    for (const auto& Case : aCases)
    {
        KelcTestFolder Folder;
        Folder.Write("guard.kel", s_pGuard);
        Folder.Write("src/door.txt", s_pDoor);
        // "out" is there beforehand because -o needs an existing folder. "build/images" is left
        // out on purpose, to show that --out-dir makes a missing folder, and its parent too.
        fs::create_directory(Folder / "out");
        const auto Before = Folder.GetContents();
        const KelcTestFolder::Run Run = Folder.Execute(KEL_KELC_PATH, Case.m_Arguments);
        EXPECT_EQ(Run.m_iStatus, 0) << Case.m_pWhat << ": " << Run.m_sErr;

        Words Written;
        for (const auto& [sName, sBytes] : Folder.GetContents())
        {
            // A file counts as written when its name was not there before the run. Folders carry a
            // marker in place of bytes and are passed over, so "build" and "build/images" do not
            // appear in the result.
            bool bOld = false;
            for (const auto& Old : Before)
                bOld = bOld || Old.first == sName;
            if (!bOld && sBytes != "<folder or other>")
                Written.push_back(sName);
        }
        EXPECT_EQ(Written, Case.m_Written) << Case.m_pWhat;
    }
}

TEST_F(KelcProgramTest, OutputsThatCannotBeMadeAreUsageErrors)
{
    // Output names come from replacing the last three characters, which explains the clashes:
    // "guard.kel" and "guard.txt" both lead to "guard.bin", and "-o x.map" leads back to "x.map"
    // for the map. A name of two characters has nothing to replace; for "src/ab" only the file
    // name counts, although the path has six characters.
    struct
    {
        const char* m_pWhat;
        Words m_Arguments;
        std::string m_sError;
    } const aCases[] = {
        {"two scripts, one image",
         {"guard.kel", "guard.txt"},
         "'guard.kel' and 'guard.txt' would both write 'guard.bin'"},
        {"one script twice",
         {"guard.kel", "./guard.kel"},
         "'guard.kel' and './guard.kel' would both write './guard.bin'"},
        {"two folders, one --out-dir",
         {"--out-dir=out", "guard.kel", "src/guard.kel"},
         "'guard.kel' and 'src/guard.kel' would both write 'out/guard.bin'"},
        {"an image that is the script", {"level.bin"}, "the output 'level.bin' of 'level.bin' is the script itself"},
        {"a map that is another script",
         {"level.kel", "level.map"},
         "the output 'level.map' of 'level.kel' would replace the script 'level.map'"},
        {"a map that is the image",
         {"-o", "x.map", "guard.kel"},
         "the map of 'x.map' would take the image's name (use --no-map, or another name)"},
        {"a name too short for the naming rule",
         {"ab"},
         "cannot name the outputs of 'ab': its file name is shorter than three characters (use -o)"},
        {"a file name too short in a folder",
         {"src/ab"},
         "cannot name the outputs of 'src/ab': its file name is shorter than three characters (use -o)"},
        {"-o too short for the map's name",
         {"-o", "im", "guard.kel"},
         "cannot name the map of 'im': its file name is shorter than three characters (use --no-map, or another "
         "name)"},
    };
    for (const auto& Case : aCases)
    {
        KelcTestFolder Folder;
        // All the scripts exist and compile in each case, so the only thing wrong is the choice of
        // names on the command line. A neighbour that is present but not named must not cause a
        // clash.
        for (const char* pName :
             {"guard.kel", "guard.txt", "src/guard.kel", "level.bin", "level.map", "level.kel", "ab", "src/ab"})
            Folder.Write(pName, s_pGuard);
        const auto Before = Folder.GetContents();
        const KelcTestFolder::Run Run = Folder.Execute(KEL_KELC_PATH, Case.m_Arguments);
        EXPECT_EQ(Run.m_iStatus, 2) << Case.m_pWhat;
        EXPECT_EQ(Run.m_sErr, "kelc: " + Case.m_sError + "\n" + s_sTryHelp) << Case.m_pWhat;
        // Names and bytes are both compared. The clash must be found before the first script is
        // written, otherwise the outputs of an earlier script would already be there.
        EXPECT_EQ(Folder.GetContents(), Before) << Case.m_pWhat;
    }
}

// --- Failed scripts and older outputs ----------------------------------------

TEST_F(KelcProgramTest, AFailedScriptLeavesNoImageOrMapBehind)
{
    struct
    {
        const char* m_pWhat;
        Words m_Arguments;
        Words m_Outputs; // the failed script's, made by a good compile first
    } const aCases[] = {
        {"beside the script", {"level.kel"}, {"level.bin", "level.map"}},
        {"-o", {"-o", "out/l.bin", "level.kel"}, {"out/l.bin", "out/l.map"}},
        {"--out-dir", {"--out-dir", "out", "level.kel"}, {"out/level.bin", "out/level.map"}},
    };
    for (const auto& Case : aCases)
    {
        KelcTestFolder Folder;
        Folder.Write("level.kel", s_pGuard);
        Folder.Write("door.kel", s_pDoor);
        fs::create_directory(Folder / "out");
        // A good compile first, so that there are outputs to remove. If they were missing from the
        // start, the checks after the failed run would pass without showing anything.
        ASSERT_EQ(Folder.Execute(KEL_KELC_PATH, Case.m_Arguments).m_iStatus, 0) << Case.m_pWhat;
        ASSERT_EQ(Folder.Execute(KEL_KELC_PATH, {"door.kel"}).m_iStatus, 0);
        for (const std::string& sOutput : Case.m_Outputs)
            ASSERT_TRUE(Folder.Exists(sOutput)) << Case.m_pWhat << ": " << sOutput;

        // The script breaks: its outputs go, the neighbour's stay.
        Folder.Write("level.kel", s_pBad);
        // Kept from before the failing run, to compare with the neighbour's image afterwards.
        const std::string sDoorImage = Folder.Read("door.bin");
        Words Arguments = Case.m_Arguments;
        Arguments.push_back("door.kel");
        // -o names a single image, so in that case the neighbour is taken out again and its older
        // outputs must simply stay. In the other cases door.kel is compiled in the same run, after
        // the failed script.
        if (Case.m_Arguments[0] == "-o")
            Arguments.pop_back();
        const KelcTestFolder::Run Run = Folder.Execute(KEL_KELC_PATH, Arguments);
        EXPECT_EQ(Run.m_iStatus, 1) << Case.m_pWhat;
        // Only the broken script is reported; the removal of its outputs prints nothing.
        EXPECT_EQ(Run.m_sErr, std::string("level.kel") + s_pBadLine) << Case.m_pWhat;
        for (const std::string& sOutput : Case.m_Outputs)
            EXPECT_FALSE(Folder.Exists(sOutput)) << Case.m_pWhat << ": " << sOutput;
        EXPECT_EQ(Folder.Read("door.bin"), sDoorImage) << Case.m_pWhat;
        EXPECT_TRUE(Folder.Exists("door.map")) << Case.m_pWhat;
    }
}

TEST_F(KelcProgramTest, OnlyRegularFilesAreRemoved)
{
    // A folder of the image's name stays; so does a map that --no-map leaves
    // out of the run.
    m_Folder.Write("level.kel", s_pBad);
    // A folder where the image would be, with a file in it, so that both the folder and its
    // contents can be seen to survive.
    fs::create_directory(m_Folder / "level.bin");
    m_Folder.Write("level.bin/keep", "x");
    m_Folder.Write("level.map", "older map");
    EXPECT_EQ(Kelc({"--no-map", "level.kel"}).m_iStatus, 1);
    EXPECT_EQ(m_Folder.Read("level.bin/keep"), "x");
    EXPECT_EQ(m_Folder.Read("level.map"), "older map");

    // An image name that is a link: the link goes, the file it leads to
    // stays (the cases of links are in kelcommit_test.cpp).
    m_Folder.Write("real/level.bin", "older image");
    // The folder has to go first, because a link cannot be made under a name already in use.
    fs::remove_all(m_Folder / "level.bin");
    // The target of a link is read from the link's own folder, so "real/level.bin" leads to the
    // file written just above.
    fs::create_symlink("real/level.bin", m_Folder / "level.bin");
    // This run has no --no-map, so the older map that stayed before is now an output of the failed
    // script and is removed.
    EXPECT_EQ(Kelc({"level.kel"}).m_iStatus, 1);
    EXPECT_EQ(m_Folder.Read("real/level.bin"), "older image");
    EXPECT_FALSE(m_Folder.Exists("level.bin"));
    EXPECT_FALSE(m_Folder.Exists("level.map"));

    // A link into /proc, as /dev/stdout is, stands for the run's own
    // standard output (a regular file here): neither goes.
    fs::create_symlink("/proc/self/fd/1", m_Folder / "level.bin");
    EXPECT_EQ(Kelc({"--no-map", "level.kel"}).m_iStatus, 1);
    // Asks about the link itself and does not follow it. Following would resolve /proc/self for
    // the test's own process, not for the kelc run that has ended.
    EXPECT_TRUE(fs::is_symlink(m_Folder / "level.bin"));
}

TEST_F(KelcProgramTest, CheckWritesAndRemovesNothing)
{
    m_Folder.Write("guard.kel", s_pGuard);
    m_Folder.Write("bad.kel", s_pBad);
    m_Folder.Write("bad.bin", "older image");
    m_Folder.Write("bad.map", "older map");
    m_Folder.Write("guard.bin", "older image");
    // The names and bytes of everything in the folder. It serves for all the runs below, since
    // none of them may change anything.
    const auto Before = m_Folder.GetContents();
    // The bad script fails in each run, and still "bad.bin" and "bad.map" must stay, which without
    // --check would be removed. The second run must not make the folder "o", and in the third
    // --check works although it comes after -o.
    for (const Words& Arguments : {Words{"--check", "guard.kel", "bad.kel"}, Words{"--check", "--out-dir=o", "bad.kel"},
                                   Words{"bad.kel", "-o", "x.bin", "--check"}})
    {
        const KelcTestFolder::Run Run = Kelc(Arguments);
        EXPECT_EQ(Run.m_iStatus, 1);
        EXPECT_EQ(Run.m_sErr, std::string("bad.kel") + s_pBadLine);
        EXPECT_EQ(m_Folder.GetContents(), Before);
    }
    // A good script under --check must not replace the older "guard.bin" either.
    EXPECT_EQ(Kelc({"--check", "guard.kel"}).m_iStatus, 0);
    EXPECT_EQ(m_Folder.GetContents(), Before);
}

TEST_F(KelcProgramTest, ImageAndMapAreReplacedTogetherOrNotAtAll)
{
    m_Folder.Write("level.kel", s_pGuard);
    m_Folder.Write("level.bin", "older image");
    // The map cannot be written (a folder has its name): the older image stays.
    fs::create_directory(m_Folder / "level.map");
    // The script itself has no errors, so the status is 2 for the map that cannot be written, not
    // 1. If the image were put in place before the map's failure was known, the older one would be
    // lost. The three entries left are the script, the older image and the folder.
    const KelcTestFolder::Run Run = Kelc({"level.kel"});
    EXPECT_EQ(Run.m_iStatus, 2);
    EXPECT_EQ(Run.m_sErr, "kelc: error: cannot write 'level.map'\n");
    EXPECT_EQ(m_Folder.Read("level.bin"), "older image");
    EXPECT_TRUE(fs::is_directory(m_Folder / "level.map"));
    // Nothing temporary is left.
    EXPECT_EQ(m_Folder.GetContents().size(), 3u);
}

// --- Many scripts in one run ---------------------------------------------------

TEST_F(KelcProgramTest, ManyScriptsCompileInOneRun)
{
    // Numbers that leave 3 when divided by 7 are bad: 3, 10 and so on up to 297, which makes 43
    // failed scripts and 257 good ones in the same run.
    constexpr int ciScripts = 300;
    Words Arguments{"--out-dir=images"};
    std::string sExpectedErr;
    for (int i = 0; i < ciScripts; ++i)
    {
        const std::string sName = "scripts/s" + std::to_string(i) + ".kel";
        // Every seventh script has an error on its second line.
        const bool bBad = i % 7 == 3;
        // Among the good scripts odd numbers get the guard and even ones the door, so neighbours
        // differ and an output given to the wrong script would show.
        m_Folder.Write(sName, bBad ? s_pBad : (i % 2 ? s_pGuard : s_pDoor));
        Arguments.push_back(sName);
        // Collected in the order of the arguments, so the comparison also requires the diagnostics
        // to come in that order.
        if (bBad)
            sExpectedErr += sName + s_pBadLine;
    }
    const KelcTestFolder::Run Run = Kelc(Arguments);
    EXPECT_EQ(Run.m_iStatus, 1);
    EXPECT_EQ(Run.m_sErr, sExpectedErr);

    m_Folder.Write("reference/s1.kel", s_pGuard);
    m_Folder.Write("reference/s2.kel", s_pDoor);
    ASSERT_EQ(KelCompiler({"s1.kel"}, "reference").m_sOut, "");
    ASSERT_EQ(KelCompiler({"s2.kel"}, "reference").m_sOut, "");
    // The even script comes first, so that i % 2 picks the right map: 0 the door of s2, 1 the
    // guard of s1. One map can serve for so many scripts because a map does not depend on the
    // script's name, while an image does.
    const std::string asReference[2] = {m_Folder.Read("reference/s2.map"), m_Folder.Read("reference/s1.map")};
    for (int i = 0; i < ciScripts; ++i)
    {
        const std::string sStem = "images/s" + std::to_string(i);
        if (i % 7 == 3)
        {
            // A failure in the middle of the run leaves no outputs of its own and does not keep
            // the later scripts from being written.
            EXPECT_FALSE(m_Folder.Exists(sStem + ".bin")) << i;
            EXPECT_FALSE(m_Folder.Exists(sStem + ".map")) << i;
            continue;
        }
        // Each image stores its own script's name.
        const std::string sImage = m_Folder.Read(sStem + ".bin");
        const std::string sName = std::string("s").append(std::to_string(i)).append(".kel");
        ASSERT_GT(sImage.size(), 256u) << i;
        // Reading the image as a C string stops at the zero byte after the name, so only the
        // stored name is compared. It is "s1.kel" and not "scripts/s1.kel".
        EXPECT_EQ(std::string(sImage.c_str()), sName) << i;
        EXPECT_EQ(m_Folder.Read(sStem + ".map"), asReference[i % 2]) << i;
    }
}
}

// Scripts compiled on several threads give what one after another gives:
// the diagnostics in script order, the same exit status and the same bytes
// in every image and map, whatever the number of jobs.
TEST_F(KelcProgramTest, JobsPrintAndWriteWhatOneAfterAnotherDoes)
{
    // Holds the scripts that cannot be read as well, since their messages must keep their place
    // among the others.
    Words Scripts;
    for (int i = 0; i < 40; ++i)
    {
        const std::string sName = "s" + std::to_string(i) + " ä.kel";
        // True for 5, 18 and 31. No file is written for these, and the test comes first, so 5 does
        // not also count among the scripts with an error.
        if (i % 13 == 5)
        {
            Scripts.push_back("missing " + std::to_string(i) + ".kel"); // cannot be read
            continue;
        }
        // A remainder of 1 by 4 gives the ten numbers 1, 5, 9 and so on up to 37; without 5, which
        // is missing, nine scripts have an error. The other 28 are guards for even numbers and
        // doors for odd ones.
        const char* pText = i % 4 == 1 ? s_pBad : i % 2 == 0 ? s_pGuard : s_pDoor;
        m_Folder.Write(sName, std::string(pText) + "int v" + std::to_string(i) + ";\n");
        Scripts.push_back(sName);
    }
    // Each output's bytes; "none" for one that is not there.
    auto Outputs = [&] {
        // Image then map for each script, in script order, so two lists can be compared place by
        // place and "none" keeps the place of an absent file.
        Words All;
        for (const std::string& sScript : Scripts)
            for (const char* pExtension : {"bin", "map"})
            {
                const std::string sOutput = sScript.substr(0, sScript.size() - 3) + pExtension;
                All.push_back(fs::exists(m_Folder.GetPath() / sOutput) ? m_Folder.Read(sOutput) : "none");
            }
        return All;
    };
    for (const char* pFormat : {"text", "sarif"})
    {
        Words Arguments = Scripts;
        // One job is the reference that the runs with more jobs are held to.
        Arguments.insert(Arguments.begin(), {"-j", "1", std::string("--diagnostics-format=") + pFormat});
        const KelcTestFolder::Run One = Kelc(Arguments);
        // Missing scripts outrank those with errors, so the run ends with 2 and not 1.
        EXPECT_EQ(One.m_iStatus, 2);
        // Makes sure the reference really holds diagnostics in the chosen format; two empty
        // outputs would also be equal.
        EXPECT_NE(One.m_sErr.find(std::string(pFormat) == "text" ? "s1 ä.kel(2,1) : error C0007" : "\"C0007\""),
                  std::string::npos)
            << One.m_sErr.substr(0, 200);
        const Words OneOutputs = Outputs();
        // 3 scripts missing, 9 with an error: 28 images and 28 maps.
        EXPECT_EQ(std::count(OneOutputs.begin(), OneOutputs.end(), "none"), 24);
        // The count as a word of its own, after an equals sign, joined to the letter, and not
        // given at all. 40 is one job for each script, and the default must give the same result
        // as any number.
        for (const Words& Jobs : {Words{"-j", "8"}, Words{"--jobs=3"}, Words{"-j40"}, Words{}})
        {
            Words Parallel = Scripts;
            Parallel.insert(Parallel.begin(), std::string("--diagnostics-format=") + pFormat);
            Parallel.insert(Parallel.begin(), Jobs.begin(), Jobs.end());
            // Without this, files of the run before would pass for new ones. Removing a file that
            // is not there is no error, so the failed and missing scripts need no special
            // treatment.
            for (const std::string& sScript : Scripts)
                for (const char* pExtension : {"bin", "map"})
                    fs::remove(m_Folder.GetPath() / (sScript.substr(0, sScript.size() - 3) + pExtension));
            const KelcTestFolder::Run Many = Kelc(Parallel);
            EXPECT_EQ(Many.m_iStatus, One.m_iStatus) << testing::PrintToString(Jobs);
            // Equal text means that messages are put out in script order, whichever thread
            // finishes first. For SARIF the whole log has to match.
            EXPECT_EQ(Many.m_sErr, One.m_sErr) << testing::PrintToString(Jobs);
            // Compared as a plain truth value, so a failure names the jobs and does not print the
            // bytes of all the images.
            EXPECT_TRUE(Outputs() == OneOutputs) << testing::PrintToString(Jobs);
        }
    }
    // 0 and 1025 lie just outside the range on either side, and "x" is no number. "-1" shows that
    // the word after -j is taken as its argument even when it begins with a dash. The script given
    // is a good one, so the status 2 comes from the count alone.
    for (const char* pWrong : {"0", "x", "-1", "1025"})
    {
        const KelcTestFolder::Run Wrong = Kelc({"-j", pWrong, Scripts[0]});
        EXPECT_EQ(Wrong.m_iStatus, 2) << pWrong;
        EXPECT_EQ(Wrong.m_sErr, "kelc: invalid argument '" + std::string(pWrong) + "' for '-j' (a number from 1 to 1024)\n" +
                                    s_sTryHelp)
            << pWrong;
    }
}
