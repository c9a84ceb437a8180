// kelc's warnings as a build meets them, through the real program: each
// format, the options that choose them, -Werror and its outputs, and the
// usage errors of a name that is no warning's.

#include "kelctestfolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace
{
using Json = nlohmann::json;
using Words = std::vector<std::string>;

// Line 2 is declared and never used (-Wall), line 3 mixes + and *, line 4
// passes an INT operation to a FLOAT parameter; the places by hand below.
const char* const s_pScript = "int n;\n"         // 1
                              "int Spare;\n"     // 2  W0008 at "Spare", 2:5 to 2:10
                              "n = 1 + 2 * 3;\n" // 3  W0001 at "1 + 2 * 3", 3:5 to 3:14
                              "Wait(n + 1);\n";  // 4  W0002 at "n + 1", 4:6 to 4:11

// Lines and columns count from 1: in "n = 1 + 2 * 3;" the expression starts at the fifth
// character. This warning and W0002 are expected without any option.
const char* const s_pPrecedence =
    "guard.kel(3,5) : warning W0001: '+' is worked out before '*': + - * / share one level and group from the left\n";
// One warning and its note, so two lines of text. Tests that count lines or JSON objects depend on
// the note belonging to the warning before it.
const char* const s_pArgument = "guard.kel(4,6) : warning W0002: function argument 0 is an operation of type INT, "
                                "expected FLOAT\nguard.kel(4,6) : note: 'Wait' takes 1 argument: FLOAT Time\n";
// Kept apart from the other two because it is expected only when -Wall, -Wunused-variable or
// -Werror=unused-variable turns it on.
const char* const s_pUnused = "guard.kel(2,5) : warning W0008: 'Spare' is declared but never used\n";

// GoogleTest builds a new fixture for each test, so each starts with a fresh folder holding just
// guard.kel, and no outputs carry over. Kelc runs the real program inside that folder, which is
// why the expected messages show the bare name "guard.kel" and not a full path.
class KelcWarningsTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Folder.Write("guard.kel", s_pScript); }
    KelcTestFolder::Run Kelc(const Words& Arguments) const { return m_Folder.Execute(KEL_KELC_PATH, Arguments); }

    KelcTestFolder m_Folder;
};

// Splits at line ends and drops them. A final line end adds no empty element: "a\nb\n" gives two
// lines, and empty text gives none, so a size check also notices missing output.
std::vector<std::string> SplitLines(const std::string& sText)
{
    std::vector<std::string> Lines;
    std::istringstream Stream(sText);
    for (std::string sLine; std::getline(Stream, sLine);)
        Lines.push_back(sLine);
    return Lines;
}

// Without options the two default warnings go to standard error, standard output stays empty, and
// the status is still 0 with both outputs present.
TEST_F(KelcWarningsTest, WarningsAlonePassAndWriteTheOutputs)
{
    const KelcTestFolder::Run Run = Kelc({"guard.kel"});
    EXPECT_EQ(Run.m_sErr, std::string(s_pPrecedence) + s_pArgument);
    EXPECT_EQ(Run.m_sOut, "");
    EXPECT_EQ(Run.m_iStatus, 0);
    EXPECT_TRUE(m_Folder.Exists("guard.bin"));
    EXPECT_TRUE(m_Folder.Exists("guard.map"));
    // The same bytes as KelCompiler writes, which says nothing.
    const std::string sImage = m_Folder.Read("guard.bin");
    // KelCompiler is expected to write the same guard.bin, so kelc's image had to be read before
    // this run; read afterwards, the file would be compared with itself.
    const KelcTestFolder::Run Compiler = m_Folder.Execute(KEL_COMPILER_PATH, {"guard.kel"});
    EXPECT_EQ(Compiler.m_sOut, "");
    EXPECT_EQ(Compiler.m_sErr, "");
    EXPECT_EQ(m_Folder.Read("guard.bin"), sImage);
}

TEST_F(KelcWarningsTest, GnuLinesNameTheOption)
{
    // In this format each warning ends with the option that controls it, while the note carries
    // none.
    const KelcTestFolder::Run Run = Kelc({"--diagnostics-format=gnu", "--check", "guard.kel"});
    EXPECT_EQ(Run.m_sErr, "guard.kel:3:5: warning: '+' is worked out before '*': + - * / share one level and group "
                          "from the left [-Wprecedence]\n"
                          "guard.kel:4:6: warning: function argument 0 is an operation of type INT, expected FLOAT "
                          "[-Wargument-type]\n"
                          "guard.kel:4:6: note: 'Wait' takes 1 argument: FLOAT Time\n");
    EXPECT_EQ(Run.m_iStatus, 0);
    const KelcTestFolder::Run Error = Kelc({"--diagnostics-format=gnu", "--check", "-Werror", "guard.kel"});
    // Under -Werror the bracket changes along with the severity, from [-Wprecedence] to
    // [-Werror=precedence]. at(0) throws when there is no output, which fails the test instead of
    // reading past the end.
    EXPECT_EQ(SplitLines(Error.m_sErr).at(0), "guard.kel:3:5: error: '+' is worked out before '*': + - * / share "
                                              "one level and group from the left [-Werror=precedence]");
    EXPECT_EQ(Error.m_iStatus, 1);
}

TEST_F(KelcWarningsTest, JsonAndSarifGiveTheLevelWarning)
{
    // This format puts one object on each line. The text formats need three lines for the same
    // script; here there are two, because the note sits inside the second warning's "notes".
    const KelcTestFolder::Run Run = Kelc({"--diagnostics-format=json", "--check", "guard.kel"});
    const std::vector<std::string> Lines = SplitLines(Run.m_sErr);
    // ASSERT rather than EXPECT: the test must stop here if a line is missing, since Lines[0] and
    // Lines[1] are read below.
    ASSERT_EQ(Lines.size(), 2u) << Run.m_sErr;
    const Json First = Json::parse(Lines[0]);
    EXPECT_EQ(First.at("code"), "W0001");
    EXPECT_EQ(First.at("severity"), "warning");
    EXPECT_EQ(First.at("option"), "-Wprecedence");
    EXPECT_EQ(First.at("line"), 3);
    EXPECT_EQ(First.at("column"), 5);
    EXPECT_EQ(First.at("endLine"), 3);
    // The end column is one past the last character: "1 + 2 * 3" is nine characters from column 5,
    // so 5 + 9 = 14.
    EXPECT_EQ(First.at("endColumn"), 14);
    EXPECT_EQ(Json::parse(Lines[1]).at("notes").size(), 1u);

    const KelcTestFolder::Run Sarif = Kelc({"--diagnostics-format=sarif", "--check", "guard.kel"});
    EXPECT_EQ(Sarif.m_iStatus, 0);
    // Unlike the JSON lines, the SARIF output is parsed as a single document, so anything else on
    // standard error would make the parse throw.
    const Json Log = Json::parse(Sarif.m_sErr);
    const Json& Results = Log.at("runs").at(0).at("results");
    // Guards the unchecked Results[0] and Results[1] below.
    ASSERT_EQ(Results.size(), 2u);
    EXPECT_EQ(Results[0].at("ruleId"), "W0001");
    EXPECT_EQ(Results[0].at("level"), "warning");
    const Json& Rules = Log.at("runs").at(0).at("tool").at("driver").at("rules");
    // ruleIndex is a position in the driver's rules array; following it must lead to the rule that
    // ruleId names.
    EXPECT_EQ(Rules.at(Results[0].at("ruleIndex").get<size_t>()).at("id"), "W0001");
    EXPECT_EQ(Results[1].at("ruleId"), "W0002");
    EXPECT_EQ(Log.at("runs").at(0).at("invocations").at(0).at("exitCode"), 0);
}

// Which warnings each command line gives; the last -Wname or -Wno-name of
// a warning counts, whatever -Wall says; -w silences them all.
TEST_F(KelcWarningsTest, OptionsChooseTheWarnings)
{
    struct KelCase
    {
        Words m_Options;
        std::string m_sExpected;
    };
    const KelCase Cases[] = {
        {{}, std::string(s_pPrecedence) + s_pArgument},
        {{"-Wall"}, std::string(s_pUnused) + s_pPrecedence + s_pArgument},
        {{"-Wunused-variable"}, std::string(s_pUnused) + s_pPrecedence + s_pArgument},
        {{"-Wno-precedence"}, s_pArgument},
        {{"-Wall", "-Wno-argument-type"}, std::string(s_pUnused) + s_pPrecedence},
        {{"-Wno-argument-type", "-Wall"}, std::string(s_pUnused) + s_pPrecedence},
        {{"-Wno-argument-type", "-Wargument-type"}, std::string(s_pPrecedence) + s_pArgument},
        {{"-Wno-precedence", "-Wno-argument-type"}, ""},
        {{"-w"}, ""},
        {{"-w", "-Wall"}, ""},
        {{"-Wall", "-w"}, ""},
        {{"-Werror", "-Wno-error"}, std::string(s_pPrecedence) + s_pArgument},
        {{"-Werror", "-w"}, ""},
    };
    for (const KelCase& Case : Cases)
    {
        Words Arguments = Case.m_Options;
        Arguments.push_back("--check");
        Arguments.push_back("guard.kel");
        const KelcTestFolder::Run Run = Kelc(Arguments);
        // Collected for the failure message, which otherwise would not tell which row of the table
        // failed.
        std::string sOptions;
        for (const std::string& sOption : Case.m_Options)
            sOptions += sOption + " ";
        EXPECT_EQ(Run.m_sErr, Case.m_sExpected) << sOptions;
        EXPECT_EQ(Run.m_iStatus, 0) << sOptions;
    }
}

// -Werror: a warning fails its script as an error does; its outputs are
// not written and older ones are removed, as for a script with errors.
TEST_F(KelcWarningsTest, WerrorFailsTheScriptAndWritesNothing)
{
    // The older outputs are there to show removal: without them, their absence below would prove
    // only that nothing was written. clean.kel avoids both default warnings, with parentheses
    // around the product and an explicit conversion to FLOAT.
    m_Folder.Write("guard.bin", "older image");
    m_Folder.Write("guard.map", "older map");
    m_Folder.Write("clean.kel", "int n;\nn = 1 + (2 * 3);\nWait(ConvertIntToFloat(n));\n");
    // Both scripts go through one run, so this also checks that the failure of guard.kel neither
    // stops clean.kel nor costs it its outputs, while the status is still 1.
    const KelcTestFolder::Run Run = Kelc({"-Werror", "guard.kel", "clean.kel"});
    EXPECT_EQ(Run.m_iStatus, 1);
    EXPECT_EQ(SplitLines(Run.m_sErr),
              (Words{"guard.kel(3,5) : error W0001: '+' is worked out before '*': + - * / share one level and group "
                     "from the left",
                     "guard.kel(4,6) : error W0002: function argument 0 is an operation of type INT, expected FLOAT",
                     "guard.kel(4,6) : note: 'Wait' takes 1 argument: FLOAT Time"}));
    EXPECT_FALSE(m_Folder.Exists("guard.bin"));
    EXPECT_FALSE(m_Folder.Exists("guard.map"));
    EXPECT_TRUE(m_Folder.Exists("clean.bin"));
    EXPECT_TRUE(m_Folder.Exists("clean.map"));
}

// -Werror=name: that warning fails the script, the others stay warnings;
// the last of -Werror=name and -Wno-error=name counts, also against
// -Werror.
TEST_F(KelcWarningsTest, WerrorOfOneWarningFailsTheScriptForThatOne)
{
    // W0001 keeps the word "warning" although the script fails, as only the named warning is
    // raised.
    const KelcTestFolder::Run Run = Kelc({"-Werror=argument-type", "guard.kel"});
    EXPECT_EQ(Run.m_iStatus, 1);
    EXPECT_EQ(SplitLines(Run.m_sErr),
              (Words{"guard.kel(3,5) : warning W0001: '+' is worked out before '*': + - * / share one level and "
                     "group from the left",
                     "guard.kel(4,6) : error W0002: function argument 0 is an operation of type INT, expected FLOAT",
                     "guard.kel(4,6) : note: 'Wait' takes 1 argument: FLOAT Time"}));
    EXPECT_FALSE(m_Folder.Exists("guard.bin"));
    // Turned on by it, though off by default.
    EXPECT_EQ(Kelc({"--check", "-Werror=unused-variable", "guard.kel"}).m_iStatus, 1);
    // The two -Wno-error=name options exempt both warnings that are on by default. The unused
    // variable stays off, so -Werror finds nothing to fail.
    EXPECT_EQ(Kelc({"--check", "-Werror", "-Wno-error=precedence", "-Wno-error=argument-type", "guard.kel"}).m_iStatus,
              0);
    EXPECT_EQ(Kelc({"--check", "-Werror=precedence", "-Wno-error=precedence", "guard.kel"}).m_iStatus, 0);
    // -Wno-precedence switches the warning off altogether, so there is nothing left for
    // -Werror=precedence to raise.
    EXPECT_EQ(Kelc({"--check", "-Werror=precedence", "-Wno-precedence", "guard.kel"}).m_iStatus, 0);
    const KelcTestFolder::Run Gnu = Kelc({"--check", "-Werror=precedence", "--diagnostics-format=gnu", "guard.kel"});
    // Each search text ends with the line end, so the bracket must close its line. The raised
    // warning names -Werror=precedence, the other its plain option.
    EXPECT_NE(Gnu.m_sErr.find("group from the left [-Werror=precedence]\n"), std::string::npos) << Gnu.m_sErr;
    EXPECT_NE(Gnu.m_sErr.find("expected FLOAT [-Wargument-type]\n"), std::string::npos) << Gnu.m_sErr;
    EXPECT_EQ(Kelc({"-Werror=foo", "guard.kel"}).m_sErr,
              "kelc: unrecognized warning option '-Werror=foo'\nTry 'kelc --help' for more information.\n");
}

TEST_F(KelcWarningsTest, ANameThatIsNoWarningsIsAUsageError)
{
    // The rows cover an unknown name, its -Wno- form, an empty name after -Wno-, and a wrong case,
    // as names are case-sensitive. A bare -W gets its own message because no name was given at
    // all.
    const struct
    {
        const char* m_pOption;
        const char* m_pMessage;
    } Cases[] = {
        {"-Wfoo", "kelc: unrecognized warning option '-Wfoo'\n"},
        {"-Wno-foo", "kelc: unrecognized warning option '-Wno-foo'\n"},
        {"-Wno-", "kelc: unrecognized warning option '-Wno-'\n"},
        {"-WALL", "kelc: unrecognized warning option '-WALL'\n"},
        {"-W", "kelc: option '-W' needs the name of a warning: -Wall, -Wname, -Wno-name or -Werror\n"},
    };
    for (const auto& Case : Cases)
    {
        const KelcTestFolder::Run Run = Kelc({Case.m_pOption, "guard.kel"});
        // Status 2 keeps a usage error apart from 1, the status of a script that failed.
        EXPECT_EQ(Run.m_iStatus, 2) << Case.m_pOption;
        EXPECT_EQ(Run.m_sErr, std::string(Case.m_pMessage) + "Try 'kelc --help' for more information.\n");
        // guard.kel is a valid argument here, so a missing image shows that the bad option stopped
        // the run before any output.
        EXPECT_FALSE(m_Folder.Exists("guard.bin"));
    }
}
}
