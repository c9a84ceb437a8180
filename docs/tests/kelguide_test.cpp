// The script writer's guide, checked against the real KelCompiler: every
// example script in it is saved as example.kel in an empty folder and
// compiled there, and the compiler must print exactly the output the guide
// shows under it (nothing, and an image and a map written, for an example
// that shows none). Where the guide also shows what kelc prints for an
// example, kelc must print exactly that on standard error. Every diagnostic
// code has its section and its example, and every message text of the
// compiler is shown by an example.

#include "kelexamplefolder.h"
#include "kelguidereader.h"
#include "kelprogramrun.h"

#include "keldiagnosticcode.h"
#include "keldiagnostics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <cctype>
#include <string>
#include <vector>

namespace
{
// The guide's text as it is in the source tree; empty when it cannot be read.
std::string ReadGuideText()
{
    std::ifstream File(KEL_GUIDE_PATH, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

const KelGuideReader& Guide()
{
    static const KelGuideReader s_Guide(ReadGuideText());
    return s_Guide;
}

// Printed output for a failure message: an empty text shows as such.
std::string Show(const std::string& sText)
{
    return sText.empty() ? std::string("(nothing)\n") : sText;
}

std::string ShowEntries(const std::set<std::string>& Entries)
{
    std::string sList;
    for (const std::string& sEntry : Entries)
        sList += (sList.empty() ? "" : ", ") + sEntry;
    return sList.empty() ? "(none)" : sList;
}

// Every line of every expected output in the guide.
std::vector<std::string> ExpectedLines()
{
    std::vector<std::string> Lines;
    for (const KelGuideExample& Example : Guide().GetExamples())
    {
        std::istringstream Stream(Example.m_sExpectedOutput);
        for (std::string sLine; std::getline(Stream, sLine);)
            Lines.push_back(sLine);
    }
    return Lines;
}

// Whether the whole text matches the pattern, in which "*" stands for any
// run of characters (none included) and every other character for itself.
bool Matches(const std::string& sText, const std::string& sPattern)
{
    size_t uiText = 0;
    size_t uiPattern = 0;
    size_t uiStar = std::string::npos; // the last "*" seen in the pattern
    size_t uiStarText = 0;             // where the text stood when it was seen
    while (uiText < sText.size())
    {
        if (uiPattern < sPattern.size() && sPattern[uiPattern] == '*')
        {
            uiStar = uiPattern++;
            uiStarText = uiText;
        }
        else if (uiPattern < sPattern.size() && sPattern[uiPattern] == sText[uiText])
        {
            ++uiPattern;
            ++uiText;
        }
        else if (uiStar != std::string::npos)
        {
            uiPattern = uiStar + 1; // let the "*" take one character more
            uiText = ++uiStarText;
        }
        else
            return false;
    }
    while (uiPattern < sPattern.size() && sPattern[uiPattern] == '*')
        ++uiPattern;
    return uiPattern == sPattern.size();
}

// Whether some expected line is a diagnostic of example.kel that matches the
// pattern after "error ".
bool SomeDiagnosticMatches(const std::vector<std::string>& Lines, const std::string& sPattern)
{
    for (const std::string& sLine : Lines)
        if (Matches(sLine, "example.kel(*) : error " + sPattern))
            return true;
    return false;
}
}

TEST(KelGuideTest, KeepsTheExampleConvention)
{
    ASSERT_TRUE(std::ifstream(KEL_GUIDE_PATH).is_open()) << "cannot read " << KEL_GUIDE_PATH;
    for (const std::string& sFault : Guide().GetFaults())
        ADD_FAILURE() << KEL_GUIDE_PATH << ": " << sFault;
    EXPECT_FALSE(Guide().GetExamples().empty()) << KEL_GUIDE_PATH << " holds no example";
}

class KelGuideExampleTest : public testing::TestWithParam<KelGuideExample>
{
};

TEST_P(KelGuideExampleTest, CompilerPrintsWhatTheGuideShows)
{
    const KelGuideExample& Example = GetParam();
    KelExampleFolder Folder;
    ASSERT_TRUE(Folder.WriteFile("example.kel", Example.m_sScript)) << Folder.GetPath();

    const KelProgramRun Run(KEL_COMPILER_PATH, {"example.kel"}, Folder.GetPath());
    ASSERT_EQ(Run.GetFailure(), "") << KEL_COMPILER_PATH;

    if (Run.GetStandardOutput() != Example.m_sExpectedOutput)
        ADD_FAILURE_AT(KEL_GUIDE_PATH, Example.m_iLine)
            << "KelCompiler example.kel printed:\n"
            << Show(Run.GetStandardOutput()) << "while the guide shows:\n"
            << Show(Example.m_sExpectedOutput);
    if (!Run.GetStandardError().empty())
        ADD_FAILURE_AT(KEL_GUIDE_PATH, Example.m_iLine) << "standard error:\n" << Run.GetStandardError();
    if (Run.GetExitStatus() != 0)
        ADD_FAILURE_AT(KEL_GUIDE_PATH, Example.m_iLine) << "exit status " << Run.GetExitStatus();

    // A script that compiles writes its image and its map; one diagnostic is
    // enough for neither to be written.
    const std::set<std::string> Expected = Example.m_sExpectedOutput.empty()
                                               ? std::set<std::string>{"example.bin", "example.kel", "example.map"}
                                               : std::set<std::string>{"example.kel"};
    const std::set<std::string> Entries = Folder.GetEntries();
    if (Entries != Expected)
        ADD_FAILURE_AT(KEL_GUIDE_PATH, Example.m_iLine)
            << "the folder holds " << ShowEntries(Entries) << "; expected " << ShowEntries(Expected);
}

INSTANTIATE_TEST_SUITE_P(Guide, KelGuideExampleTest, testing::ValuesIn(Guide().GetExamples()),
                         [](const testing::TestParamInfo<KelGuideExample>& Info)
                         { return "Line" + std::to_string(Info.param.m_iLine); });

// kelc, on the examples that show its output: the same diagnostics at the
// place at fault, with line and column and notes, on standard error; exit
// status 1 for a script with errors, 0 for one without.
class KelGuideKelcExampleTest : public testing::TestWithParam<KelGuideExample>
{
};

TEST_P(KelGuideKelcExampleTest, KelcPrintsWhatTheGuideShows)
{
    const KelGuideExample& Example = GetParam();
    KelExampleFolder Folder;
    ASSERT_TRUE(Folder.WriteFile("example.kel", Example.m_sScript)) << Folder.GetPath();
    std::vector<std::string> Arguments = Example.m_KelcOptions;
    Arguments.push_back("example.kel");
    const KelProgramRun Run(KEL_KELC_PATH, Arguments, Folder.GetPath());
    ASSERT_EQ(Run.GetFailure(), "") << KEL_KELC_PATH;
    if (Run.GetStandardError() != Example.m_sExpectedKelcOutput)
        ADD_FAILURE_AT(KEL_GUIDE_PATH, Example.m_iLine)
            << "kelc example.kel printed:\n"
            << Show(Run.GetStandardError()) << "while the guide shows:\n"
            << Show(Example.m_sExpectedKelcOutput);
    EXPECT_EQ(Run.GetStandardOutput(), "");
    EXPECT_EQ(Run.GetExitStatus(), Example.m_sExpectedOutput.empty() ? 0 : 1);
}

namespace
{
std::vector<KelGuideExample> KelcExamples()
{
    std::vector<KelGuideExample> Examples;
    for (const KelGuideExample& Example : Guide().GetExamples())
        if (Example.m_bHasKelcOutput)
            Examples.push_back(Example);
    return Examples;
}
}

INSTANTIATE_TEST_SUITE_P(Guide, KelGuideKelcExampleTest, testing::ValuesIn(KelcExamples()),
                         [](const testing::TestParamInfo<KelGuideExample>& Info)
                         { return "Line" + std::to_string(Info.param.m_iLine); });

// kelc, on the examples that show no output of its own: not one warning.
// The guide's scripts are correct where it says nothing of them; where kelc
// warns about one, the guide shows it.
class KelGuideQuietExampleTest : public testing::TestWithParam<KelGuideExample>
{
};

TEST_P(KelGuideQuietExampleTest, KelcGivesNoWarning)
{
    const KelGuideExample& Example = GetParam();
    KelExampleFolder Folder;
    ASSERT_TRUE(Folder.WriteFile("example.kel", Example.m_sScript)) << Folder.GetPath();
    const KelProgramRun Run(KEL_KELC_PATH, {"--check", "example.kel"}, Folder.GetPath());
    ASSERT_EQ(Run.GetFailure(), "") << KEL_KELC_PATH;
    if (Run.GetStandardError().find(": warning W") != std::string::npos)
        ADD_FAILURE_AT(KEL_GUIDE_PATH, Example.m_iLine) << "kelc --check example.kel printed:\n"
                                                        << Run.GetStandardError();
    EXPECT_EQ(Run.GetExitStatus(), Example.m_sExpectedOutput.empty() ? 0 : 1);
}

namespace
{
std::vector<KelGuideExample> QuietExamples()
{
    std::vector<KelGuideExample> Examples;
    for (const KelGuideExample& Example : Guide().GetExamples())
        if (!Example.m_bHasKelcOutput)
            Examples.push_back(Example);
    return Examples;
}
}

INSTANTIATE_TEST_SUITE_P(Guide, KelGuideQuietExampleTest, testing::ValuesIn(QuietExamples()),
                         [](const testing::TestParamInfo<KelGuideExample>& Info)
                         { return "Line" + std::to_string(Info.param.m_iLine); });

// Each code the compiler reports has a section of its own, headed by the
// code, and an example that gives it; each warning an example whose kelc
// block shows it.
TEST(KelGuideTest, EveryDiagnosticCodeHasItsSectionAndAnExample)
{
    const std::string sGuide = ReadGuideText();
    const std::vector<std::string> Lines = ExpectedLines();
    std::vector<std::string> KelcLines;
    for (const KelGuideExample& Example : Guide().GetExamples())
    {
        std::istringstream Stream(Example.m_sExpectedKelcOutput);
        for (std::string sLine; std::getline(Stream, sLine);)
            KelcLines.push_back(sLine);
    }
    size_t uiCodes = 0;
    size_t uiWarnings = 0;
    for (const KelDiagnosticCode& Code : KelDiagnosticCode::GetAll())
    {
        if (Code.m_iCode == 0)
            continue; // the messages without a code
        EXPECT_NE(sGuide.find(std::string("\n### ") + Code.m_pId + ":"), std::string::npos)
            << "no section headed ### " << Code.m_pId;
        if (Code.IsWarning())
        {
            ++uiWarnings;
            bool bShown = false;
            for (const std::string& sLine : KelcLines)
                bShown = bShown || Matches(sLine, "example.kel(*) : warning " + std::string(Code.m_pId) + ": *");
            // Code past 64 KiB takes thousands of lines: no example fits
            // the page, and the section shows the message as text
            // (kelc's tests give the script).
            if (Code.m_iCode == WARNING_CODE_SIZE)
                bShown = sGuide.find("\nthe code passes 65,535 bytes here: ") != std::string::npos;
            EXPECT_TRUE(bShown) << "no kelc block shows " << Code.m_pId;
            continue;
        }
        ++uiCodes;
        EXPECT_TRUE(SomeDiagnosticMatches(Lines, std::string(Code.m_pId) + ": *")) << "no example gives " << Code.m_pId;
    }
    EXPECT_EQ(uiCodes, 13u);
    EXPECT_EQ(uiWarnings, 10u);
}

// The links of kelc's rules and of the language server's diagnostics lead
// to a heading of the guide: each code's anchor is the one a Markdown
// renderer gives its section (lower case, punctuation dropped, blanks as
// "-").
TEST(KelGuideTest, EveryCodesAnchorIsAHeadingOfTheGuide)
{
    std::set<std::string> Anchors;
    std::istringstream Guide(ReadGuideText());
    for (std::string sLine; std::getline(Guide, sLine);)
    {
        const size_t uiText = sLine.find_first_not_of('#');
        if (uiText == 0 || uiText == std::string::npos || sLine[uiText] != ' ')
            continue;
        std::string sAnchor;
        for (char c : sLine.substr(uiText + 1))
        {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
                sAnchor += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            else if (c == ' ')
                sAnchor += '-';
        }
        Anchors.insert(sAnchor);
    }
    for (const KelDiagnosticCode& Code : KelDiagnosticCode::GetAll())
    {
        EXPECT_TRUE(Anchors.count(Code.m_pGuideAnchor)) << Code.m_pId << ": no heading #" << Code.m_pGuideAnchor;
        EXPECT_EQ(Code.GetHelpUri("https://example.org/guide.html"),
                  std::string("https://example.org/guide.html#") + Code.m_pGuideAnchor);
        EXPECT_EQ(Code.GetHelpUri(""), "");
    }
}

// Every message text the compiler has for a script, each shown by at least
// one example of the guide ("*" stands for a name or an argument position).
TEST(KelGuideTest, EveryMessageIsShownByAnExample)
{
    const char* const apMessages[] = {
        "C0001: syntax error: search lines above for syntax errors",
        "C0001: '*' : undeclared identifier",
        "C0002: function argument * incorrect, expected STRING, found INT",
        "C0002: function argument * incorrect, expected STRING, found FLOAT",
        "C0002: function argument * incorrect, expected STRING, found incorrect identifier type",
        "C0002: function argument * incorrect, expected STRING, found invalid identifier",
        "C0002: function argument * incorrect, expected INT, found STRING",
        "C0002: function argument * incorrect, expected INT, found FLOAT",
        "C0002: function argument * incorrect, expected INT, found incorrect identifier type",
        "C0002: function argument * incorrect, expected INT, found invalid identifier",
        "C0002: function argument * incorrect, expected FLOAT, found STRING",
        "C0002: function argument * incorrect, expected FLOAT, found INT",
        "C0002: function argument * incorrect, expected FLOAT, found incorrect identifier type",
        "C0002: function argument * incorrect, expected FLOAT, found invalid identifier",
        "C0002: function argument * incorrect, expected POINT, found STRING",
        "C0002: function argument * incorrect, expected POINT, found INT",
        "C0002: function argument * incorrect, expected POINT, found FLOAT",
        "C0002: function argument * incorrect, expected POINT, found incorrect identifier type",
        "C0002: function argument * incorrect, expected POINT, found invalid identifier",
        "C0002: function argument * incorrect, expected CHARACTER, found STRING",
        "C0002: function argument * incorrect, expected CHARACTER, found INT",
        "C0002: function argument * incorrect, expected CHARACTER, found FLOAT",
        "C0002: function argument * incorrect, expected CHARACTER, found incorrect identifier type",
        "C0002: function argument * incorrect, expected CHARACTER, found invalid identifier",
        "C0004: comparison operator: different types",
        "C0005: if statement: conditional is unsupported type",
        "C0006: math operator: this point and float operation is not supported",
        "C0006: math operator: cannot apply math to different types, use explicit conversion first",
        "C0006: math operator: can only apply math to FLOAT or INT or POINT types",
        "C0007: assign expression: cannot perform type conversion",
        "C0007: assign expression: cannot perform type conversion to character reference",
        "C0007: assign expression: cannot perform type conversion to point",
        "C0007: assign expression: cannot perform type conversion to quaternion",
        "C0007: assign expression: cannot perform type conversion to string",
        "C0009: '*' : wasted identifier",
        "C0010: function has not enough arguments supplied",
        "C0011: function has too many arguments supplied",
        "C0012: '*' : redefinition",
        "C0013: function call has more than 10 arguments",
        "C0014: function calls nested more than 10 deep",
        "C0015: syntax error: script nested too deeply",
    };
    const std::vector<std::string> Lines = ExpectedLines();
    for (const char* pMessage : apMessages)
        EXPECT_TRUE(SomeDiagnosticMatches(Lines, pMessage)) << "no example shows " << pMessage;
}
