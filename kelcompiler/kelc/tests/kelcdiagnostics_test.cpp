// kelc's diagnostics in each format, read back the way their readers read
// them: the text forms line by line, the JSON line by line with a JSON
// parser, the SARIF log as one document checked field by field.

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

// Each statement gives one diagnostic with one note; the places are counted
// by hand below.
const char* const s_pNotes = "int Count;\n"      // 1
                             "float Count;\n"    // 2  C0012 at "Count", 2:7 to 2:12
                             "Wait();\n"         // 3  C0010 at the call, 3:1 to 3:7
                             "Wait(1.0, 2.0);\n" // 4  C0011 at the call, 4:1 to 4:15
                             "Wait(\"x\");\n"    // 5  C0002 at the argument, 5:6 to 5:9
                             "Count = Cuont;\n"; // 6  C0001 at the end, for "Cuont" 6:9 to 6:14

// A note as it must appear in the JSON and SARIF output. The text forms print only the start of
// the range.
struct KelcExpectedNote
{
    std::string m_sMessage;
    // Lines and columns count from 1, and the end column is the one after the last character:
    // "Count" in "int Count;" goes from 5 to 10.
    int m_iLine, m_iColumn, m_iEndLine, m_iEndColumn;
};

// A diagnostic as both structured formats must give it. One list of these serves the JSON test and
// the SARIF test, so the two formats cannot drift apart in what they report.
struct KelcExpectedDiagnostic
{
    const char* m_pCode;
    std::string m_sMessage;
    int m_iLine, m_iColumn, m_iEndLine, m_iEndColumn;
    // In the order of the output, since the checks walk both lists by index.
    std::vector<KelcExpectedNote> m_Notes;
};

// Must stay above s_NotesExpected, which copies it: objects of one source file are initialized in
// the order of their definitions, and below the list it would be copied before it is constructed.
const std::string s_sWait = "'Wait' takes 1 argument: FLOAT Time";

// A note without a place of its own stands at its diagnostic's.
const std::vector<KelcExpectedDiagnostic> s_NotesExpected = {
    {"C0012", "'Count' : redefinition", 2, 7, 2, 12, {{"'Count' is first declared here", 1, 5, 1, 10}}},
    {"C0010", "function has not enough arguments supplied", 3, 1, 3, 7, {{s_sWait, 3, 1, 3, 7}}},
    {"C0011", "function has too many arguments supplied", 4, 1, 4, 15, {{s_sWait, 4, 1, 4, 15}}},
    {"C0002", "function argument 0 incorrect, expected FLOAT, found STRING", 5, 6, 5, 9, {{s_sWait, 5, 6, 5, 9}}},
    {"C0001", "'Cuont' : undeclared identifier", 6, 9, 6, 14, {{"did you mean 'Count'?", 6, 9, 6, 14}}},
};

// Googletest makes a new fixture object for each test, so every test starts with a scratch folder
// object of its own and sees no files written by another.
class KelcDiagnosticsTest : public ::testing::Test
{
protected:
    // Runs the real program and not its classes, so that exit status, streams and files are tested
    // as a caller meets them. Relative names in the arguments are looked up in the scratch folder.
    KelcTestFolder::Run Kelc(const Words& Arguments) const { return m_Folder.Execute(KEL_KELC_PATH, Arguments); }

    KelcTestFolder m_Folder;
};

// The line feeds are dropped, and one at the very end adds no empty line: "a\nb\n" and "a\nb" both
// give two lines, and empty text gives none. A missing last line feed therefore goes unnoticed
// here, but a blank line in between shows as an empty string.
std::vector<std::string> SplitLines(const std::string& sText)
{
    std::vector<std::string> Lines;
    std::istringstream Stream(sText);
    for (std::string sLine; std::getline(Stream, sLine);)
        Lines.push_back(sLine);
    return Lines;
}

// Compares one parsed object with what is expected of it. A missing key makes at() throw, which
// ends the whole test as a failure, while a wrong value is noted and the checks go on.
void ExpectJsonDiagnostic(const Json& Object, const std::string& sFile, const KelcExpectedDiagnostic& Expected)
{
    // Adds the message to each failure below, to tell which diagnostic of the loop in the caller
    // it belongs to.
    SCOPED_TRACE(Expected.m_sMessage);
    EXPECT_EQ(Object.at("file"), sFile);
    EXPECT_EQ(Object.at("line"), Expected.m_iLine);
    EXPECT_EQ(Object.at("column"), Expected.m_iColumn);
    EXPECT_EQ(Object.at("endLine"), Expected.m_iEndLine);
    EXPECT_EQ(Object.at("endColumn"), Expected.m_iEndColumn);
    EXPECT_EQ(Object.at("code"), Expected.m_pCode);
    EXPECT_EQ(Object.at("severity"), "error");
    EXPECT_EQ(Object.at("message"), Expected.m_sMessage);
    const Json& Notes = Object.at("notes");
    ASSERT_TRUE(Notes.is_array());
    // Must end the function on a difference, since the loop uses one index for both lists. An
    // ASSERT leaves only this function, which has to return void for it, and the caller carries on
    // with its next diagnostic.
    ASSERT_EQ(Notes.size(), Expected.m_Notes.size());
    for (size_t i = 0; i < Notes.size(); ++i)
    {
        EXPECT_EQ(Notes[i].at("message"), Expected.m_Notes[i].m_sMessage);
        EXPECT_EQ(Notes[i].at("line"), Expected.m_Notes[i].m_iLine);
        EXPECT_EQ(Notes[i].at("column"), Expected.m_Notes[i].m_iColumn);
        EXPECT_EQ(Notes[i].at("endLine"), Expected.m_Notes[i].m_iEndLine);
        EXPECT_EQ(Notes[i].at("endColumn"), Expected.m_Notes[i].m_iEndColumn);
    }
}

// SARIF calls the start of a range startLine and startColumn where the JSON form says line and
// column; the numbers are the same in both.
void ExpectRegion(const Json& Region, int iLine, int iColumn, int iEndLine, int iEndColumn)
{
    EXPECT_EQ(Region.at("startLine"), iLine);
    EXPECT_EQ(Region.at("startColumn"), iColumn);
    EXPECT_EQ(Region.at("endLine"), iEndLine);
    EXPECT_EQ(Region.at("endColumn"), iEndColumn);
}

// --- The two text forms ------------------------------------------------------

TEST_F(KelcDiagnosticsTest, TextFormPutsEachAtTheStartOfItsRangeWithItsNotes)
{
    // The script lies in a folder to show that the messages repeat the name as it was typed,
    // "ai/notes.kel", and not just the file name.
    m_Folder.Write("ai/notes.kel", s_pNotes);
    const KelcTestFolder::Run Run = Kelc({"ai/notes.kel"});
    EXPECT_EQ(Run.m_iStatus, 1);
    // Diagnostics go to the error stream alone, so standard output has to stay empty even when the
    // compile fails.
    EXPECT_EQ(Run.m_sOut, "");
    EXPECT_EQ(SplitLines(Run.m_sErr), (Words{
                                          "ai/notes.kel(2,7) : error C0012: 'Count' : redefinition",
                                          "ai/notes.kel(1,5) : note: 'Count' is first declared here",
                                          "ai/notes.kel(3,1) : error C0010: function has not enough arguments supplied",
                                          "ai/notes.kel(3,1) : note: 'Wait' takes 1 argument: FLOAT Time",
                                          "ai/notes.kel(4,1) : error C0011: function has too many arguments supplied",
                                          "ai/notes.kel(4,1) : note: 'Wait' takes 1 argument: FLOAT Time",
                                          "ai/notes.kel(5,6) : error C0002: function argument 0 incorrect, expected "
                                          "FLOAT, found STRING",
                                          "ai/notes.kel(5,6) : note: 'Wait' takes 1 argument: FLOAT Time",
                                          "ai/notes.kel(6,9) : error C0001: 'Cuont' : undeclared identifier",
                                          "ai/notes.kel(6,9) : note: did you mean 'Count'?",
                                      }));
    // The default form has a name too.
    EXPECT_EQ(Kelc({"--diagnostics-format=text", "ai/notes.kel"}).m_sErr, Run.m_sErr);
}

// The same script as in the text form's test, so the two expected lists can be read side by side:
// file, line and column are joined by colons, and the code moves into brackets at the end.
TEST_F(KelcDiagnosticsTest, GnuFormPutsTheCodeLast)
{
    m_Folder.Write("notes.kel", s_pNotes);
    const KelcTestFolder::Run Run = Kelc({"--diagnostics-format=gnu", "notes.kel"});
    EXPECT_EQ(Run.m_iStatus, 1);
    // A note has no code of its own, so its line ends without brackets.
    EXPECT_EQ(SplitLines(Run.m_sErr),
              (Words{
                  "notes.kel:2:7: error: 'Count' : redefinition [C0012]",
                  "notes.kel:1:5: note: 'Count' is first declared here",
                  "notes.kel:3:1: error: function has not enough arguments supplied [C0010]",
                  "notes.kel:3:1: note: 'Wait' takes 1 argument: FLOAT Time",
                  "notes.kel:4:1: error: function has too many arguments supplied [C0011]",
                  "notes.kel:4:1: note: 'Wait' takes 1 argument: FLOAT Time",
                  "notes.kel:5:6: error: function argument 0 incorrect, expected FLOAT, found STRING [C0002]",
                  "notes.kel:5:6: note: 'Wait' takes 1 argument: FLOAT Time",
                  "notes.kel:6:9: error: 'Cuont' : undeclared identifier [C0001]",
                  "notes.kel:6:9: note: did you mean 'Count'?",
              }));
}

// The three kinds of note in single scripts, and two cases in which no note may appear. The
// comparison covers all lines, so an additional note fails a case just as a missing one does.
TEST_F(KelcDiagnosticsTest, NotesNameTheSignatureTheFirstDeclarationOrTheNameMeant)
{
    // In each case the expected places can be counted off the source: in "n = Wiat;" the name
    // starts at column 5, after "n", a blank, "=" and another blank.
    struct
    {
        const char* m_pSource;
        Words m_Lines;
    } const aCases[] = {
        // Two arguments with their names; a built-in is a name meant too.
        {"int n;\nn = RandomInt(1);\n",
         {"s.kel(2,5) : error C0010: function has not enough arguments supplied",
          "s.kel(2,5) : note: 'RandomInt' takes 2 arguments: INT iMin, INT iMax"}},
        {"int n;\nn = Wiat;\n",
         {"s.kel(2,5) : error C0001: 'Wiat' : undeclared identifier", "s.kel(2,5) : note: did you mean 'Wait'?"}},
        // Too far from every name: no note.
        {"int n;\nn = Xyzzy;\n", {"s.kel(2,5) : error C0001: 'Xyzzy' : undeclared identifier"}},
        // The first declaration, not the latest.
        {"point Door;\nint Door;\nfloat Door;\n",
         {"s.kel(2,5) : error C0012: 'Door' : redefinition", "s.kel(1,7) : note: 'Door' is first declared here",
          "s.kel(3,7) : error C0012: 'Door' : redefinition", "s.kel(1,7) : note: 'Door' is first declared here"}},
        // A diagnostic without a note.
        {"int n;\nn = \"x\";\n", {"s.kel(2,1) : error C0007: assign expression: cannot perform type conversion"}},
    };
    for (const auto& Case : aCases)
    {
        // Every case overwrites the same file. That does no harm, since each script has an error
        // and only the messages of the run are looked at.
        m_Folder.Write("s.kel", Case.m_pSource);
        EXPECT_EQ(SplitLines(Kelc({"s.kel"}).m_sErr), Case.m_Lines) << Case.m_pSource;
    }
}

// --- Columns count characters ------------------------------------------------

TEST_F(KelcDiagnosticsTest, ColumnsCountCharactersNotBytes)
{
    // In each script the faulty assignment 'n = "x"' (7 characters) follows
    // text that is longer in bytes (and in UTF-16 units) than in characters.
    struct
    {
        // Names the case in the trace, since the source itself holds bytes that may not print.
        const char* m_pWhat;
        std::string m_sSource;
        // Where the assignment starts. It lies on one line and is 7 characters long in each case,
        // so the end needs no field: it is the start plus 7.
        int m_iLine, m_iColumn;
    } const aCases[] = {
        // D_Print( is 8 characters, "é😀" 4, ); 2 and a blank: column 16
        // (bytes would give 20, UTF-16 units 17).
        {"two- and four-byte characters", "int n;\nD_Print(\"\xC3\xA9\xF0\x9F\x98\x80\"); n = \"x\";\n", 2, 16},
        {"the same with CR LF", "int n;\r\nD_Print(\"\xC3\xA9\xF0\x9F\x98\x80\"); n = \"x\";\r\n", 2, 16},
        // A comment of 10 characters, 13 bytes.
        {"in a comment", "int n;\n/* \xC3\x84\xC3\x96\xC3\x9C */ n = \"x\";\n", 2, 11},
        // A byte that starts no UTF-8 sequence counts as one character.
        {"a stray byte", "int n;\nD_Print(\"\xFF\xFF\"); n = \"x\";\n", 2, 16},
        // A tab is one character.
        {"a tab", "int n;\n\t\tn = \"x\";\n", 2, 3},
    };
    for (const auto& Case : aCases)
    {
        // Covers the three runs below, so a failure in any format names its case.
        SCOPED_TRACE(Case.m_pWhat);
        m_Folder.Write("u.kel", Case.m_sSource);
        const std::string sPlace = std::to_string(Case.m_iLine) + "," + std::to_string(Case.m_iColumn);
        // The whole error text is compared, which also shows that there is exactly one diagnostic
        // and no note.
        EXPECT_EQ(Kelc({"u.kel"}).m_sErr,
                  "u.kel(" + sPlace + ") : error C0007: assign expression: cannot perform type conversion\n");

        // This variable hides the alias Json until the end of the loop body, which is why the type
        // is spelled nlohmann::json here.
        const KelcTestFolder::Run Json = Kelc({"--diagnostics-format=json", "u.kel"});
        // The text can be parsed in one piece only because there is a single diagnostic. With a
        // second object on the next line the parser would throw.
        const nlohmann::json Object = nlohmann::json::parse(Json.m_sErr);
        EXPECT_EQ(Object.at("column"), Case.m_iColumn);
        // The end counts characters too and is exclusive: from column 16 the seven characters of n
        // = "x" reach column 22, and the end is 23.
        EXPECT_EQ(Object.at("endColumn"), Case.m_iColumn + 7);

        const KelcTestFolder::Run Sarif = Kelc({"--diagnostics-format=sarif", "u.kel"});
        const nlohmann::json Log = nlohmann::json::parse(Sarif.m_sErr);
        // The chain of at() calls also tests the shape of the log: a missing step or an empty list
        // throws and fails the test.
        ExpectRegion(Log.at("runs").at(0).at("results").at(0).at("locations").at(0).at("physicalLocation").at("region"),
                     Case.m_iLine, Case.m_iColumn, Case.m_iLine, Case.m_iColumn + 7);
    }
}

TEST_F(KelcDiagnosticsTest, ColumnUnitCountsCharactersBytesOrScreenColumns)
{
    // In each script the faulty assignment 'n = "x"' (7 characters, bytes
    // and screen columns) follows text whose length differs by the unit;
    // the columns are counted by hand: characters, bytes, screen columns
    // (a tab to the next multiple of 8).
    struct
    {
        const char* m_pWhat;
        std::string m_sSource;
        int m_iChar, m_iByte, m_iDisplay;
    } const aCases[] = {
        // Two tabs: 2 characters, 2 bytes, 16 screen columns.
        {"tabs", "int n;\n\t\tn = \"x\";\n", 3, 3, 17},
        // D_Print(" 9, \u00E9 1 (2 bytes), U+1F600 1 (4 bytes, 2 columns), "); and a blank 4.
        {"two- and four-byte characters", "int n;\nD_Print(\"\xC3\xA9\xF0\x9F\x98\x80\"); n = \"x\";\n", 16, 20, 17},
        // /*\u00C4*/ is 5 characters and 6 bytes; the tab then goes to column 8.
        {"a tab after a multi-byte letter", "int n;\n/*\xC3\x84*/\tn = \"x\";\n", 7, 8, 9},
        {"the same with CR LF", "int n;\r\n/*\xC3\x84*/\tn = \"x\";\r\n", 7, 8, 9},
        // Two CJK characters: 2 characters, 6 bytes, 4 columns.
        {"wide characters", "int n;\n/* \xE6\xBC\xA2\xE5\xAD\x97 */ n = \"x\";\n", 10, 14, 12},
        // e and a combining acute accent: 2 characters, 3 bytes, 1 column.
        {"a combining mark", "int n;\n/* e\xCC\x81 */ n = \"x\";\n", 10, 11, 9},
        // A byte that starts no UTF-8 sequence: one of each.
        {"stray bytes", "int n;\nD_Print(\"\xFF\xFF\"); n = \"x\";\n", 16, 16, 16},
    };
    const char* const s_pMessage = "error C0007: assign expression: cannot perform type conversion";
    for (const auto& Case : aCases)
    {
        SCOPED_TRACE(Case.m_pWhat);
        m_Folder.Write("u.kel", Case.m_sSource);
        const std::pair<const char*, int> aUnits[] = {
            {nullptr, Case.m_iChar}, {"char", Case.m_iChar}, {"byte", Case.m_iByte}, {"display", Case.m_iDisplay}};
        for (const auto& [pUnit, iColumn] : aUnits)
        {
            SCOPED_TRACE(pUnit ? pUnit : "(default)");
            Words Options;
            if (pUnit)
                Options.push_back(std::string("--column-unit=") + pUnit);
            const std::string sColumn = std::to_string(iColumn);
            Words Text = Options;
            Text.push_back("u.kel");
            EXPECT_EQ(Kelc(Text).m_sErr, "u.kel(2," + sColumn + ") : " + s_pMessage + "\n");

            Words Gnu = Options;
            Gnu.insert(Gnu.end(), {"--diagnostics-format=gnu", "u.kel"});
            EXPECT_EQ(Kelc(Gnu).m_sErr, "u.kel:2:" + sColumn +
                                            ": error: assign expression: cannot perform type conversion [C0007]\n");

            Words JsonForm = Options;
            JsonForm.insert(JsonForm.end(), {"--diagnostics-format=json", "u.kel"});
            const Json Object = Json::parse(Kelc(JsonForm).m_sErr);
            EXPECT_EQ(Object.at("column"), iColumn);
            EXPECT_EQ(Object.at("endColumn"), iColumn + 7);

            // SARIF has no kind for bytes or screen columns: its columns stay
            // code points, as its columnKind says.
            Words Sarif = Options;
            Sarif.insert(Sarif.end(), {"--diagnostics-format=sarif", "u.kel"});
            const Json Log = Json::parse(Kelc(Sarif).m_sErr);
            EXPECT_EQ(Log.at("runs").at(0).at("columnKind"), "unicodeCodePoints");
            ExpectRegion(
                Log.at("runs").at(0).at("results").at(0).at("locations").at(0).at("physicalLocation").at("region"), 2,
                Case.m_iChar, 2, Case.m_iChar + 7);
        }
    }
    EXPECT_EQ(Kelc({"--column-unit=utf16", "u.kel"}).m_sErr,
              "kelc: invalid argument 'utf16' for '--column-unit' (valid arguments are 'char', 'byte' and "
              "'display')\nTry 'kelc --help' for more information.\n");
}

TEST_F(KelcDiagnosticsTest, SarifOutputWritesTheLogBesideTheFormatOfStandardError)
{
    m_Folder.Write("my scripts/u.kel", "int n;\n\tn = \"x\";\n");
    m_Folder.Write("v.kel", "int n;\nn = 1;\n");
    const KelcTestFolder::Run Run =
        Kelc({"--column-unit=display", "--sarif-output=logs/run.sarif", "--check", "my scripts/u.kel", "v.kel"});
    // The log's folder is missing: the log cannot be written, which is
    // trouble of the run.
    EXPECT_EQ(Run.m_iStatus, 2);
    EXPECT_EQ(Run.m_sErr, "my scripts/u.kel(2,9) : error C0007: assign expression: cannot perform type conversion\n"
                          "kelc: error: cannot write the SARIF log 'logs/run.sarif'\n");
    EXPECT_FALSE(m_Folder.Exists("logs/run.sarif"));

    m_Folder.Write("logs/old.txt", "");
    const KelcTestFolder::Run Again =
        Kelc({"--column-unit=display", "--sarif-output=logs/run.sarif", "--check", "my scripts/u.kel", "v.kel"});
    EXPECT_EQ(Again.m_iStatus, 1);
    EXPECT_EQ(Again.m_sErr, Run.m_sErr.substr(0, Run.m_sErr.find('\n') + 1));
    const Json Log = Json::parse(m_Folder.Read("logs/run.sarif"));
    const Json& RunObject = Log.at("runs").at(0);
    ASSERT_EQ(RunObject.at("results").size(), 1u);
    const Json& Location = RunObject.at("results").at(0).at("locations").at(0).at("physicalLocation");
    EXPECT_EQ(Location.at("artifactLocation").at("uri"), "my%20scripts/u.kel");
    ExpectRegion(Location.at("region"), 2, 2, 2, 9);
    EXPECT_EQ(RunObject.at("invocations").at(0).at("exitCode"), 1);
}

// --- JSON ---------------------------------------------------------------------

TEST_F(KelcDiagnosticsTest, JsonGivesOneObjectPerDiagnosticAndLine)
{
    m_Folder.Write("notes.kel", s_pNotes);
    // The unreadable file comes second, so its object has to follow those of the first script.
    const KelcTestFolder::Run Run = Kelc({"--diagnostics-format=json", "notes.kel", "missing.kel"});
    // A file that could not be read gives 2, and that outranks the 1 for scripts with errors.
    EXPECT_EQ(Run.m_iStatus, 2);
    const std::vector<std::string> Lines = SplitLines(Run.m_sErr);
    // One line per diagnostic and one for the missing file. The test stops here on a difference,
    // because the indexing and back() below need these lines to exist.
    ASSERT_EQ(Lines.size(), s_NotesExpected.size() + 1);
    for (size_t i = 0; i < s_NotesExpected.size(); ++i)
    {
        // Each line is parsed by itself, so an object that is spread over several lines would
        // fail.
        const Json Object = Json::parse(Lines[i]);
        // Exactly the keys that are checked: file, five for place and code, severity, message and
        // notes. A key added to the output has to be counted here.
        EXPECT_EQ(Object.size(), 9u) << Lines[i];
        ExpectJsonDiagnostic(Object, "notes.kel", s_NotesExpected[i]);
    }
    // A file that could not be read: an object of the same shape.
    const Json Problem = Json::parse(Lines.back());
    // The name is given although the file was never opened, so a reader can still connect the
    // message with its script.
    EXPECT_EQ(Problem.at("file"), "missing.kel");
    // The keys are present with the value null, so a reader need not test whether they exist. If
    // one were left out, at() would throw.
    for (const char* pKey : {"line", "column", "endLine", "endColumn", "code"})
        EXPECT_TRUE(Problem.at(pKey).is_null()) << pKey;
    EXPECT_EQ(Problem.at("severity"), "error");
    EXPECT_EQ(Problem.at("message"), "cannot read 'missing.kel': No such file or directory");
    // An empty array and not null, so that a reader can loop over the notes without a special
    // case.
    EXPECT_EQ(Problem.at("notes"), Json::array());
}

// JSON text must be UTF-8, and a byte FF occurs nowhere in UTF-8. Copied as it is, the name would
// make the line unreadable for a parser.
TEST_F(KelcDiagnosticsTest, JsonStaysValidForNamesThatAreNoUtf8)
{
    // The escape ends at the dot, which is no hexadecimal digit, so the name holds the single byte
    // FF. The file system has to accept names of arbitrary bytes, as those on Linux commonly do.
    m_Folder.Write("b\xFF.kel", "int n;\nn = \"x\";\n");
    const KelcTestFolder::Run Run = Kelc({"--diagnostics-format=json", "b\xFF.kel"});
    EXPECT_EQ(Run.m_iStatus, 1);
    // This parser throws on invalid UTF-8, so parsing at all is already half of the test.
    const Json Object = Json::parse(Run.m_sErr);
    EXPECT_EQ(Object.at("file"), "b\xEF\xBF\xBD.kel"); // U+FFFD in place of the byte
    EXPECT_EQ(Object.at("line"), 2);
}

// --- SARIF --------------------------------------------------------------------

TEST_F(KelcDiagnosticsTest, SarifIsOneLogOfOneRunWithARulePerCode)
{
    m_Folder.Write("my scripts/notes.kel", s_pNotes);
    m_Folder.Write("guard.kel", "int n;\nn = 1;\n");
    const KelcTestFolder::Run Run =
        Kelc({"--diagnostics-format=sarif", "guard.kel", "my scripts/notes.kel", "missing.kel"});
    EXPECT_EQ(Run.m_iStatus, 2);
    const Json Log = Json::parse(Run.m_sErr);

    EXPECT_EQ(Log.at("version"), "2.1.0");
    EXPECT_EQ(Log.at("$schema"),
              "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json");
    ASSERT_EQ(Log.at("runs").size(), 1u);
    const Json& Run0 = Log.at("runs").at(0);
    EXPECT_EQ(Run0.at("columnKind"), "unicodeCodePoints");
    EXPECT_EQ(Run0.at("originalUriBaseIds").at("SRCROOT").at("uri"), "file://" + m_Folder.GetPath().string() + "/");

    // The tool and its rules: every code the compile has, 3 and 8 not used,
    // and C0000 for the byte code's limits, which print without a code.
    const Json& Driver = Run0.at("tool").at("driver");
    EXPECT_EQ(Driver.at("name"), "kelc");
    EXPECT_EQ(Driver.at("version"), KEL_KELC_VERSION);
    const Json& Rules = Driver.at("rules");
    Words Ids;
    for (const Json& Rule : Rules)
    {
        Ids.push_back(Rule.at("id"));
        EXPECT_FALSE(Rule.at("shortDescription").at("text").get<std::string>().empty()) << Rule.dump();
        // What code scanning shows for a rule: its full description and
        // the help, as text and as Markdown. A build given no address of the
        // guide links nowhere rather than to a dead address.
        EXPECT_FALSE(Rule.at("fullDescription").at("text").get<std::string>().empty()) << Rule.dump();
        EXPECT_FALSE(Rule.at("help").at("text").get<std::string>().empty()) << Rule.dump();
        EXPECT_EQ(Rule.at("help").at("markdown"), Rule.at("help").at("text")) << Rule.dump();
        const bool bWarning = Rule.at("id").get<std::string>()[0] == 'W';
        if (std::string(KEL_GUIDE_URL).empty())
            EXPECT_FALSE(Rule.contains("helpUri")) << Rule.dump();
        else
            EXPECT_EQ(Rule.at("helpUri").get<std::string>().rfind(
                          std::string(KEL_GUIDE_URL) + (bWarning ? "#w00" : "#c00"), 0),
                      0u);
        EXPECT_EQ(Rule.at("defaultConfiguration").at("level"), bWarning ? "warning" : "error");
    }
    EXPECT_EQ(Driver.contains("informationUri"), !std::string(KEL_GUIDE_URL).empty());
    // The warnings follow, each named by its option.
    EXPECT_EQ(Ids, (Words{"C0001", "C0002", "C0004", "C0005", "C0006", "C0007", "C0009", "C0010", "C0011", "C0012",
                          "C0013", "C0014", "C0015", "C0000", "W0001", "W0002", "W0003", "W0004", "W0005", "W0006",
                          "W0007", "W0008", "W0009", "W0010"}));
    EXPECT_EQ(Rules.at(14).at("name"), "precedence");
    EXPECT_EQ(Rules.at(22).at("name"), "unset-variable");
    EXPECT_EQ(Rules.at(5).at("shortDescription").at("text"), "Assignment without a conversion");

    // The results, one per diagnostic, the notes as related locations.
    const Json& Results = Run0.at("results");
    ASSERT_EQ(Results.size(), s_NotesExpected.size());
    for (size_t i = 0; i < Results.size(); ++i)
    {
        const Json& Result = Results[i];
        const KelcExpectedDiagnostic& Expected = s_NotesExpected[i];
        SCOPED_TRACE(Expected.m_sMessage);
        EXPECT_EQ(Result.at("ruleId"), Expected.m_pCode);
        EXPECT_EQ(Rules.at(Result.at("ruleIndex").get<size_t>()).at("id"), Expected.m_pCode);
        EXPECT_EQ(Result.at("level"), "error");
        EXPECT_EQ(Result.at("message").at("text"), Expected.m_sMessage);
        ASSERT_EQ(Result.at("locations").size(), 1u);
        const Json& Physical = Result.at("locations").at(0).at("physicalLocation");
        EXPECT_EQ(Physical.at("artifactLocation").at("uri"), "my%20scripts/notes.kel");
        EXPECT_EQ(Physical.at("artifactLocation").at("uriBaseId"), "SRCROOT");
        ExpectRegion(Physical.at("region"), Expected.m_iLine, Expected.m_iColumn, Expected.m_iEndLine,
                     Expected.m_iEndColumn);
        const Json& Related = Result.at("relatedLocations");
        ASSERT_EQ(Related.size(), Expected.m_Notes.size());
        for (size_t k = 0; k < Related.size(); ++k)
        {
            const KelcExpectedNote& Note = Expected.m_Notes[k];
            EXPECT_EQ(Related[k].at("id"), k + 1);
            EXPECT_EQ(Related[k].at("message").at("text"), Note.m_sMessage);
            EXPECT_EQ(Related[k].at("physicalLocation").at("artifactLocation").at("uri"), "my%20scripts/notes.kel");
            ExpectRegion(Related[k].at("physicalLocation").at("region"), Note.m_iLine, Note.m_iColumn, Note.m_iEndLine,
                         Note.m_iEndColumn);
        }
    }

    // The file that could not be read: a notification; the run did not go well.
    ASSERT_EQ(Run0.at("invocations").size(), 1u);
    const Json& Invocation = Run0.at("invocations").at(0);
    EXPECT_EQ(Invocation.at("executionSuccessful"), false);
    EXPECT_EQ(Invocation.at("exitCode"), 2);
    const Json& Notifications = Invocation.at("toolExecutionNotifications");
    ASSERT_EQ(Notifications.size(), 1u);
    EXPECT_EQ(Notifications[0].at("level"), "error");
    EXPECT_EQ(Notifications[0].at("message").at("text"), "cannot read 'missing.kel': No such file or directory");
    EXPECT_EQ(Notifications[0].at("locations").at(0).at("physicalLocation").at("artifactLocation").at("uri"),
              "missing.kel");
}

TEST_F(KelcDiagnosticsTest, SarifOfACleanRunHasNoResults)
{
    m_Folder.Write("guard.kel", "int n;\nn = 1;\n");
    // An absolute name, to test the URIs that do not depend on the base folder.
    const std::string sAbsolute = (m_Folder / "guard.kel").string();
    const KelcTestFolder::Run Run = Kelc({"--diagnostics-format=sarif", sAbsolute});
    EXPECT_EQ(Run.m_iStatus, 0);
    // A log is written even when there is nothing to report. Empty output would not parse.
    const Json Log = Json::parse(Run.m_sErr);
    const Json& Run0 = Log.at("runs").at(0);
    // The list must be present and empty. Left out, it would make at() throw.
    EXPECT_EQ(Run0.at("results"), Json::array());
    EXPECT_EQ(Run0.at("invocations").at(0).at("executionSuccessful"), true);
    EXPECT_EQ(Run0.at("invocations").at(0).at("exitCode"), 0);
    // Here the key has to be missing altogether, in contrast to the empty list of results.
    EXPECT_FALSE(Run0.at("invocations").at(0).contains("toolExecutionNotifications"));
    // A script with errors is a result, not a failure of the run; an
    // absolute name is a file URI of its own.
    m_Folder.Write("guard.kel", "int n;\nn = \"x\";\n");
    const Json Failed = Json::parse(Kelc({"--diagnostics-format=sarif", sAbsolute}).m_sErr);
    const Json& Failed0 = Failed.at("runs").at(0);
    EXPECT_EQ(Failed0.at("invocations").at(0).at("executionSuccessful"), true);
    // The exit code in the log is the status of the process: 1 for a script with errors, although
    // the run itself is called successful.
    EXPECT_EQ(Failed0.at("invocations").at(0).at("exitCode"), 1);
    const Json& Location =
        Failed0.at("results").at(0).at("locations").at(0).at("physicalLocation").at("artifactLocation");
    // The absolute path starts with a slash of its own, so the URI has three after "file:". As
    // with the base folder, the path is compared without encoding.
    EXPECT_EQ(Location.at("uri"), "file://" + sAbsolute);
    // The URI is complete by itself, so it must not refer to a base.
    EXPECT_FALSE(Location.contains("uriBaseId"));
}
}
