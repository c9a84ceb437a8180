// The reader of the guide's examples on small guides: which blocks are
// examples, which output belongs to which script, the lines it names, and
// every break of the convention it must report rather than skip (a skipped
// example would go untested without a word).

#include "kelguidereader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
struct KelReaderCase
{
    // Serves as the test's name in googletest, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* m_pName;
    const char* m_pMarkdown;
    // Filled by position in the order of KelGuideExample's fields: line, script, output, kelc
    // flag, kelc output, options. Fields left off the end keep their defaults, so {1, "a;\n", ""}
    // expects no kelc block.
    std::vector<KelGuideExample> m_Examples;
    // Whole messages, in the order the reader adds them; rewording one in the reader means
    // changing it here as well.
    std::vector<std::string> m_Faults;
};

const KelReaderCase g_aReaderCases[] = {
    {"ScriptWithOutput",
     "# Title\n\n```kel\nint a;\na = 1 2;\n```\n\n```output\nexample.kel(2) : error C0001: x\n```\n",
     {{3, "int a;\na = 1 2;\n", "example.kel(2) : error C0001: x\n"}},
     {}},
    {"ScriptWithoutOutput", "```kel\nint a;\n```\nText.\n", {{1, "int a;\n", ""}}, {}},
    {"OutputRightAfterTheFence", "```kel\nx;\n```\n```output\nline\n```\n", {{1, "x;\n", "line\n"}}, {}},
    {"TwoScriptsInARow", "```kel\na;\n```\n\n```kel\nb;\n```\n\n```output\nB\n```\n",
     {{1, "a;\n", ""}, {5, "b;\n", "B\n"}},
     {}},
    {"OtherBlocksAreNoExamples", "```text\nKelCompiler a.kel\n```\n```\nplain\n```\n```sh\nls\n```\n", {}, {}},
    {"BlankLinesInsideAreKept", "```kel\nint a;\n\na = 1;\n```\n", {{1, "int a;\n\na = 1;\n", ""}}, {}},
    {"CarriageReturnLineEnds", "```kel\r\nint a;\r\n```\r\n\r\n```output\r\nX\r\n```\r\n", {{1, "int a;\n", "X\n"}},
     {}},
    {"BlocksInsideHtml", "<details>\n<summary>s</summary>\n\n```kel\n{\n```\n\n```output\nO\n```\n\n</details>\n",
     {{4, "{\n", "O\n"}},
     {}},
    {"TextBetweenScriptAndOutput", "```kel\na;\n```\nIt prints:\n```output\nO\n```\n",
     {{1, "a;\n", ""}},
     {"line 5: the output block does not come right after a kel block"}},
    {"OutputAfterAnotherBlock", "```text\nt\n```\n\n```output\nO\n```\n", {},
     {"line 5: the output block does not come right after a kel block"}},
    {"TwoOutputBlocks", "```kel\na;\n```\n```output\nA\n```\n```output\nB\n```\n", {{1, "a;\n", "A\n"}},
     {"line 7: the output block does not come right after a kel block"}},
    {"EmptyScript", "```kel\n\n```\n", {}, {"line 1: the example script is empty"}},
    {"EmptyOutput", "```kel\na;\n```\n```output\n```\n", {{1, "a;\n", ""}},
     {"line 4: the output block is empty: a script that prints nothing has no output block"}},
    {"WordsAfterTheLanguage", "```kel title\na;\n```\n", {}, {"line 1: nothing may follow \"kel\" in the info string"}},
    {"LongerFence", "````kel\na;\n````\n", {}, {"line 1: fences are three backquotes, no more"}},
    {"NeverClosed", "```kel\na;\n\nmore text\n", {}, {"line 1: the fenced block is never closed"}},
    {"KelcAfterTheOutput", "```kel\na b;\n```\n\n```output\nO\n```\n\n```kelc\nK\n```\n",
     {{1, "a b;\n", "O\n", true, "K\n"}},
     {}},
    {"KelcRightAfterTheScript", "```kel\na;\n```\n```kelc\nK\n```\n", {{1, "a;\n", "", true, "K\n"}}, {}},
    {"KelcAfterText", "```kel\na;\n```\n\n```output\nO\n```\nkelc prints:\n```kelc\nK\n```\n",
     {{1, "a;\n", "O\n"}},
     {"line 9: the kelc block does not come right after a kel block or its output block"}},
    {"TwoKelcBlocks", "```kel\na;\n```\n```kelc\nK\n```\n```kelc\nL\n```\n", {{1, "a;\n", "", true, "K\n"}},
     {"line 7: the kelc block does not come right after a kel block or its output block"}},
    {"OutputAfterKelc", "```kel\na;\n```\n```kelc\nK\n```\n```output\nO\n```\n", {{1, "a;\n", "", true, "K\n"}},
     {"line 7: the output block does not come right after a kel block"}},
    {"EmptyKelc", "```kel\na;\n```\n```kelc\n```\n", {{1, "a;\n", ""}},
     {"line 4: the kelc block is empty: a script that prints nothing has no kelc block"}},
    {"KelcWithWarningOptions", "```kel\na;\n```\n```kelc -Wall -Wno-no-effect\nK\n```\n",
     {{1, "a;\n", "", true, "K\n", {"-Wall", "-Wno-no-effect"}}}, {}},
    {"KelcWithAnotherOption", "```kel\na;\n```\n```kelc --check\nK\n```\n", {{1, "a;\n", ""}},
     {"line 4: only warning options (-W..., -w) may follow \"kelc\" in the info string"}},
    {"SignForALoneCarriageReturn", "```kel\nint a;\xE2\x90\x8D" "a = 1;\xE2\x90\x8D\n```\n", {{1, "int a;\ra = 1;\r\n", ""}}, {}},
};

// Googletest finds this overload through the argument's namespace and uses it to show a case by
// its name in reports.
void PrintTo(const KelReaderCase& Case, std::ostream* pStream)
{
    *pStream << Case.m_pName;
}

// Holds no state of its own; it only ties the tests to the parameter type.
class KelGuideReaderTest : public testing::TestWithParam<KelReaderCase>
{
};

TEST_P(KelGuideReaderTest, FindsTheExamplesAndTheFaults)
{
    const KelReaderCase& Case = GetParam();
    // The constructor does all the reading, so both results are ready once it returns.
    const KelGuideReader Reader(Case.m_pMarkdown);
    // Not fatal, so a wrong fault list still lets the examples be compared in the same run.
    EXPECT_EQ(Reader.GetFaults(), Case.m_Faults);
    // Fatal, because the loop below indexes both lists by the same number and would run past the
    // end of a shorter one.
    ASSERT_EQ(Reader.GetExamples().size(), Case.m_Examples.size());
    for (size_t i = 0; i < Case.m_Examples.size(); ++i)
    {
        const KelGuideExample& Found = Reader.GetExamples()[i];
        const KelGuideExample& Expected = Case.m_Examples[i];
        // The fields are compared one by one, so a failure names the field that differs, and the
        // streamed index tells which example of the case it belongs to. A field added to
        // KelGuideExample goes unchecked until it gets a line here.
        EXPECT_EQ(Found.m_iLine, Expected.m_iLine) << i;
        EXPECT_EQ(Found.m_sScript, Expected.m_sScript) << i;
        EXPECT_EQ(Found.m_sExpectedOutput, Expected.m_sExpectedOutput) << i;
        EXPECT_EQ(Found.m_bHasKelcOutput, Expected.m_bHasKelcOutput) << i;
        EXPECT_EQ(Found.m_sExpectedKelcOutput, Expected.m_sExpectedKelcOutput) << i;
        EXPECT_EQ(Found.m_KelcOptions, Expected.m_KelcOptions) << i;
    }
}

// The lambda names each test after its case instead of its index in the table, so a case can be
// picked by name in a test filter and keeps that name when the table is reordered.
INSTANTIATE_TEST_SUITE_P(Reader, KelGuideReaderTest, testing::ValuesIn(g_aReaderCases),
                         [](const testing::TestParamInfo<KelReaderCase>& Info) { return Info.param.m_pName; });
}
