// The language features on small scripts, each answer worked out from the
// script's text: positions count lines and UTF-16 units from 0.

#include "kelclientcapabilities.h"
#include "kelcompletionprovider.h"
#include "keldiagnosticsprovider.h"
#include "keldocument.h"
#include "keldocumentsymbolprovider.h"
#include "kelhoverprovider.h"
#include "kelmarkedscript.h"
#include "kelnavigationprovider.h"
#include "kelrenameprovider.h"
#include "kelrpcerror.h"
#include "kelsemantictokensprovider.h"
#include "kelsignaturehelpprovider.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <string>

using nlohmann::json;

namespace
{
// The address comes back unchanged in locations, in the key of a rename's edits and in published
// diagnostics, so the expectations below are built from this same constant. The documents get
// their text directly from the tests.
const char* const s_pUri = "file:///scripts/guard.kel";

// Builds a range in the protocol's JSON form, to compare with the providers' answers, while
// cursors go in as KelPosition. The end is exclusive: Range(0, 4, 0, 9) covers the five letters of
// "Count" in "int Count;".
json Range(int iStartLine, int iStartCharacter, int iEndLine, int iEndCharacter)
{
    return {{"start", {{"line", iStartLine}, {"character", iStartCharacter}}},
            {"end", {{"line", iEndLine}, {"character", iEndCharacter}}}};
}

// A client that announces the features switched on here; a default-constructed
// KelClientCapabilities plays the opposite, a client that announces none of them.
// m_bCompletionSearch is left alone on purpose: the search test sets it itself, and later passes
// an unchanged RichClient() to get the list without the search, so switching it on here would
// break that check.
KelClientCapabilities RichClient()
{
    KelClientCapabilities Client;
    Client.m_bHoverMarkdown = true;
    Client.m_bCompletionSnippets = true;
    Client.m_bCompletionMarkdown = true;
    Client.m_bCompletionResolvesDocumentation = true;
    Client.m_bSignatureMarkdown = true;
    Client.m_bSignatureLabelOffsets = true;
    Client.m_bSignatureActiveParameter = true;
    Client.m_bRelatedInformation = true;
    Client.m_bHierarchicalSymbols = true;
    Client.m_bPrepareRename = true;
    return Client;
}

// A script that uses every kind of name.
//   0 int Count;
//   1 float Delay;
//   2 Delay = Random(1.0, 2.0);
//   3 Count = RandomInt(0, 9) + Count;
//   4 Wait(Delay);
//   5 // Count in a comment
//   6 if (Count > 3) { print Count; }
//   7 character Guard;
//   8 Guard = Me;
//   9 Speed = 1;
const std::string s_sGuard = "int Count;\n"
                             "float Delay;\n"
                             "Delay = Random(1.0, 2.0);\n"
                             "Count = RandomInt(0, 9) + Count;\n"
                             "Wait(Delay);\n"
                             "// Count in a comment\n"
                             "if (Count > 3) { print Count; }\n"
                             "character Guard;\n"
                             "Guard = Me;\n"
                             "Speed = 1;\n";

// Gives the tests a parsed document of s_sGuard. googletest constructs a new fixture for each
// TEST_F, so no test sees what another did. The expected positions are tied to the script's lines:
// adding or moving a line in s_sGuard shifts the numbers in the tests that use it.
class KelLanguageFeaturesTest : public ::testing::Test
{
protected:
    // The script is plain ASCII, so a character's column is the same in UTF-16 units and in bytes;
    // the encodings are told apart by other tests with documents of their own.
    KelDocument m_Guard{s_pUri, 1, s_sGuard, KelPositionEncoding::UTF16};
};

TEST_F(KelLanguageFeaturesTest, HoverTellsWhatAWordIs)
{
    struct KelCase
    {
        KelPosition m_Position;
        std::string m_sValue;
        json m_Range;
    };
    const std::string sCount = "```kel\nint Count\n```\n\nVariable declared on line 1.\n";
    const std::string sInt = "`int`: a whole number from -2147483648 to 2147483647.";
    const KelCase Cases[] = {
        {{0, 5}, sCount, Range(0, 4, 0, 9)},
        {{6, 25}, sCount, Range(6, 23, 6, 28)},
        // Right after a word, as the cursor stands while typing.
        {{3, 5}, sCount, Range(3, 0, 3, 5)},
        {{0, 3}, sInt, Range(0, 0, 0, 3)},
        {{0, 1}, sInt, Range(0, 0, 0, 3)},
        {{7, 12}, "```kel\ncharacter Guard\n```\n\nVariable declared on line 8.\n", Range(7, 10, 7, 15)},
        {{8, 9}, "```kel\ncharacter Me\n```\n\nThe character that runs the script.\n", Range(8, 8, 8, 10)},
        {{9, 0}, "`Speed` is not declared.\n", Range(9, 0, 9, 5)},
        {{6, 1}, "`if (condition) statement` runs the statement when the condition is true; an `else` may follow.",
         Range(6, 0, 6, 2)},
        {{6, 18}, "`print expression;` prints the value of the expression when the script runs, for testing.",
         Range(6, 17, 6, 22)},
        {{4, 4},
         "```kel\nint Wait(float Time)\n```\n\nSuspends the running script for the given time, then carries on with "
         "the next statement.\n\n**Parameters**\n\n- `Time` (float): Time to wait, in seconds.\n\n**Returns** (int): No "
         "return value\n",
         Range(4, 0, 4, 4)},
    };
    const KelClientCapabilities Client = RichClient();
    for (const KelCase& Case : Cases)
    {
        SCOPED_TRACE(std::to_string(Case.m_Position.m_iLine) + ":" + std::to_string(Case.m_Position.m_iCharacter));
        const json Hover = KelHoverProvider::Hover(m_Guard, Case.m_Position, Client);
        // Stops the test when the answer is null, because looking up a key in a const json that is
        // not an object throws instead of failing with a readable message.
        ASSERT_TRUE(Hover.is_object()) << Hover;
        EXPECT_EQ(Hover["contents"]["kind"], "markdown");
        EXPECT_EQ(Hover["contents"]["value"], Case.m_sValue);
        EXPECT_EQ(Hover["range"], Case.m_Range);
    }
    // Nothing to tell: a comment, a number, a parenthesis, blanks, past the end.
    for (const KelPosition Position :
         {KelPosition{5, 5}, KelPosition{2, 16}, KelPosition{2, 15}, KelPosition{6, 14}, KelPosition{10, 0}})
        EXPECT_TRUE(KelHoverProvider::Hover(m_Guard, Position, Client).is_null())
            << Position.m_iLine << ":" << Position.m_iCharacter;
}

TEST_F(KelLanguageFeaturesTest, HoverOnABuiltinShowsItsParameters)
{
    KelClientCapabilities Client = RichClient();
    const json Markdown = KelHoverProvider::Hover(m_Guard, {2, 10}, Client);
    EXPECT_EQ(Markdown["range"], Range(2, 8, 2, 14));
    const std::string sMarkdown = Markdown["contents"]["value"];
    // Only the start and the two parameter lines are compared, so the function's description may
    // be reworded without touching this test.
    EXPECT_TRUE(sMarkdown.starts_with("```kel\nfloat Random(float fMin, float fMax)\n```\n")) << sMarkdown;
    EXPECT_NE(sMarkdown.find("- `fMin` (float): Lower bound of the range.\n"), std::string::npos) << sMarkdown;
    EXPECT_NE(sMarkdown.find("- `fMax` (float): Upper bound of the range.\n"), std::string::npos) << sMarkdown;
    // A client that shows plain text only.
    Client.m_bHoverMarkdown = false;
    const json Plain = KelHoverProvider::Hover(m_Guard, {2, 10}, Client);
    EXPECT_EQ(Plain["contents"]["kind"], "plaintext");
    const std::string sPlain = Plain["contents"]["value"];
    EXPECT_TRUE(sPlain.starts_with("float Random(float fMin, float fMax)\n")) << sPlain;
    // One search covers both uses of the backtick in the Markdown form, the fence around the
    // signature and the marks around parameter names.
    EXPECT_EQ(sPlain.find('`'), std::string::npos) << sPlain;
}

// Checks the list at the start of a statement from three sides: names that must be there, names
// that must not, and the exact total. The total catches extra items that the two lists of names
// don't mention.
TEST_F(KelLanguageFeaturesTest, CompletionOffersWhatCanStandAtTheCursor)
{
    const KelClientCapabilities Client = RichClient();
    // At the start of line 4, where a statement begins: Count and Delay are
    // declared above, Guard below.
    const json Result = KelCompletionProvider::Complete(m_Guard, {4, 0}, Client);
    // A set is enough to ask whether a label is offered, but it would swallow a label sent twice;
    // the total is therefore taken from the array itself, 2 + 2 + 5 + 8 + 430 = 447.
    std::set<std::string> Labels;
    for (const json& Item : Result["items"])
        Labels.insert(Item["label"].get<std::string>());
    // At least one name from each group that makes up the total: variables, the names the language
    // declares, keywords, types and built-ins.
    for (const char* pExpected : {"Count", "Delay", "Me", "Player", "if", "else", "while", "print", "input", "int",
                                  "quaternion", "Wait", "RandomInt", "D_Print"})
        EXPECT_EQ(Labels.count(pExpected), 1u) << pExpected;
    EXPECT_EQ(Labels.count("Guard"), 0u);
    EXPECT_EQ(Labels.count("Speed"), 0u);
    EXPECT_EQ(Labels.count("switch"), 0u);
    // 2 variables, Me and Player, 5 keywords, 8 types, 430 built-ins.
    EXPECT_EQ(Result["items"].size(), 447u);

    // Counts the items whose details were compared. The comparisons stand inside conditions, so a
    // label missing from the list would skip them silently; the final count of 2 turns that into a
    // failure.
    int iChecked = 0;
    for (const json& Item : Result["items"])
    {
        if (Item["label"] == "Count")
        {
            ++iChecked;
            EXPECT_EQ(Item["kind"], 6);
            EXPECT_EQ(Item["detail"], "int");
        }
        if (Item["label"] == "RandomInt")
        {
            ++iChecked;
            EXPECT_EQ(Item["kind"], 3);
            EXPECT_EQ(Item["detail"], "int RandomInt(int iMin, int iMax)");
            // Each parameter becomes a numbered stop with its name as the placeholder, so the user
            // can step from iMin to iMax. Format 2 tells the client to read the text as a snippet;
            // without it the "${1:" would be inserted literally.
            EXPECT_EQ(Item["insertText"], "RandomInt(${1:iMin}, ${2:iMax})");
            EXPECT_EQ(Item["insertTextFormat"], 2);
            // Sent lazily, through completionItem/resolve.
            EXPECT_FALSE(Item.contains("documentation"));
            // Resolve receives the item and the client but no document, so the item sent in the
            // list must itself carry what identifies the built-in.
            const json Resolved = KelCompletionProvider::Resolve(Item, Client);
            EXPECT_EQ(Resolved["documentation"]["kind"], "markdown");
            EXPECT_TRUE(Resolved["documentation"]["value"].get<std::string>().starts_with(
                "```kel\nint RandomInt(int iMin, int iMax)\n```\n"));
        }
    }
    EXPECT_EQ(iChecked, 2);
}

// A client that announced nothing must get everything at once: the bare name to insert, in format
// 1, and the documentation in plain text inside the item, since it can't be expected to ask for it
// later.
TEST_F(KelLanguageFeaturesTest, CompletionForAPlainClient)
{
    // No snippets, no lazy documentation.
    const KelClientCapabilities Client;
    // Column 5 of "Wait(Delay);" is just behind the parenthesis, so the list is that of an
    // argument. Wait returns int where a float is wanted and is still offered: the type of the
    // parameter orders the list and removes nothing.
    const json Result = KelCompletionProvider::Complete(m_Guard, {4, 5}, Client);
    bool bFound = false;
    for (const json& Item : Result["items"])
        if (Item["label"] == "Wait")
        {
            bFound = true;
            EXPECT_EQ(Item["insertText"], "Wait");
            EXPECT_EQ(Item["insertTextFormat"], 1);
            EXPECT_EQ(Item["documentation"]["kind"], "plaintext");
            EXPECT_TRUE(Item["documentation"]["value"].get<std::string>().starts_with("int Wait(float Time)\n"));
        }
    EXPECT_TRUE(bFound);
    // Resolve leaves what it does not know alone.
    const json Unknown = {{"label", "x"}, {"data", {{"builtin", 430}}}};
    // The index lies just outside the catalogue: with 430 built-ins counted from 0 the last one is
    // 429. The item must come back equal, with no documentation added and no error.
    EXPECT_EQ(KelCompletionProvider::Resolve(Unknown, Client), Unknown);
}

// The type of the parameter at the cursor splits the list in two by the first character of
// sortText: "0" for values of that type, something else for the rest. The test works this split
// out again from each item's detail and demands that both agree, so it holds for the whole list
// and not just for the labels named in the table.
TEST(KelCompletion, InsideArgumentsValuesOfTheParametersTypeComeFirst)
{
    struct KelCase
    {
        // The script with ^ at the cursor.
        const char* m_pMarked;
        const char* m_pWanted; // null: the position takes any value
        std::vector<std::string> m_First; // some of the items that come first
    };
    const KelCase Cases[] = {
        {"Wait(^", "float", {"Delay", "Random", "GetStatus"}},
        {"Wait(De^", "float", {"Delay"}},
        {"n = IsCharInView(Me, ^);", "character", {"Guard", "Me", "Player", "GetCharacterByName"}},
        // A comma right after "(" opens no argument: the second is the name.
        {"f = GetStatus(, Guard, ^", "string", {"Name", "GetStatusString"}},
        {"f = GetStatus(GetCharacterByName(^", "string", {"Name"}},
        {"n = RunScript(\"s\", ^", nullptr, {}},
        {"Wait(1.0, ^", nullptr, {}}, // past the last parameter
    };
    const KelClientCapabilities Client = RichClient();
    for (const KelCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pMarked);
        // The declarations stand above the call so that they are visible at the cursor, and cover
        // the wanted types. They are part of the marked text, so Script[0] already counts their
        // lines.
        const KelMarkedScript Script(std::string("int Count;\nfloat Delay;\ncharacter Guard;\nstring Name;\nfloat f;\n"
                                                 "int n;\n") +
                                     Case.m_pMarked);
        const KelDocument Document(s_pUri, 1, Script.m_sText, KelPositionEncoding::UTF16);
        json Items = KelCompletionProvider::Complete(Document, Script[0], Client)["items"];
        // With an empty list the loop below would check nothing, and the cases without wanted
        // labels would pass.
        ASSERT_FALSE(Items.empty());
        // As the client lists them.
        std::sort(Items.begin(), Items.end(),
                  [](const json& a, const json& b) { return a["sortText"] < b["sortText"]; });
        std::set<std::string> First;
        for (const json& Item : Items)
        {
            SCOPED_TRACE(Item.dump());
            EXPECT_NE(Item["kind"], 14) << "no keywords or types in an argument list";
            const std::string sDetail = Item.value("detail", "");
            const bool bFirst = Item["sortText"].get<std::string>().starts_with("0");
            // A variable's detail is its type alone, "float"; a built-in's is its signature,
            // "float Random(...)". The blank after the type keeps a longer word that merely begins
            // with the same letters from matching. Where no type is wanted this is false for each
            // item, so none may be put first.
            const bool bOfType =
                Case.m_pWanted && (sDetail == Case.m_pWanted || sDetail.starts_with(std::string(Case.m_pWanted) + " "));
            // Fails in both directions: for a value of the right type that is ranked late and for
            // another value that is ranked first.
            EXPECT_EQ(bFirst, bOfType);
            if (bFirst)
            {
                // A json array keeps its elements side by side, so the difference of the addresses
                // is the item's index. First holds one label for each leading item so far; its
                // size equals the index only while no other item came before and no label was
                // repeated.
                EXPECT_EQ(First.size(), static_cast<size_t>(&Item - &Items[0])) << "after an item of another type";
                First.insert(Item["label"].get<std::string>());
            }
        }
        for (const std::string& sLabel : Case.m_First)
            EXPECT_EQ(First.count(sLabel), 1u) << sLabel;
    }
}

TEST_F(KelLanguageFeaturesTest, StatementsComeAsSnippetsWhereTheClientTakesThem)
{
    // Returns a copy of the item, or a null json when the label is missing. Looking up a key in
    // that temporary null gives null, so the comparisons with a text below fail for a missing item
    // instead of crashing.
    const auto FindItem = [](const json& Result, const char* pLabel) {
        for (const json& Item : Result["items"])
            if (Item["label"] == pLabel)
                return Item;
        return json();
    };
    const json Rich = KelCompletionProvider::Complete(m_Guard, {4, 0}, RichClient());
    // The condition is the first stop and $0 is where the cursor ends, in the indented body
    // between the braces.
    EXPECT_EQ(FindItem(Rich, "if")["insertText"], "if (${1:condition})\n{\n\t$0\n}");
    EXPECT_EQ(FindItem(Rich, "if")["insertTextFormat"], 2);
    EXPECT_EQ(FindItem(Rich, "while")["insertText"], "while (${1:condition})\n{\n\t$0\n}");
    EXPECT_EQ(FindItem(Rich, "Random")["insertText"], "Random(${1:fMin}, ${2:fMax})");
    // A client inserts the label of an item without insertText, which is all that "print" needs.
    EXPECT_FALSE(FindItem(Rich, "print").contains("insertText"));
    // Plain text for a client without snippets: the word itself.
    const json Plain = KelCompletionProvider::Complete(m_Guard, {4, 0}, KelClientCapabilities());
    for (const char* pLabel : {"if", "while", "Random"})
    {
        const json Item = FindItem(Plain, pLabel);
        // The default values accept an item that leaves the field out as well as one that spells
        // out the plain form, since both mean the same to a client. A missing item is null here,
        // and value() throws on it, so it can't pass unnoticed.
        EXPECT_EQ(Item.value("insertText", pLabel), pLabel);
        EXPECT_EQ(Item.value("insertTextFormat", 1), 1);
    }
}

// Pairs positions that differ by a character or two but fall on opposite sides of a boundary.
// Where nothing can be offered the answer is still an object with an empty "items", not null.
TEST_F(KelLanguageFeaturesTest, NoCompletionInCommentsStringsOrNewNames)
{
    const KelClientCapabilities Client = RichClient();
    // The comment on the last line is never closed, so the end of the text still lies inside it.
    const KelDocument Strings(s_pUri, 1, "string s;\ns = \"ab\";\n/* open", KelPositionEncoding::UTF16);
    struct KelCase
    {
        // A reference, so the table doesn't copy the documents; both outlive it.
        const KelDocument& m_Document;
        KelPosition m_Position;
        bool m_bItems;
    };
    // A line comment still holds at its end, because text typed there would extend it, while a
    // closed string ends at its quote. In s = "ab"; the quotes stand at 4 and 7, so 4 and 8 are
    // outside the string and 6 is inside.
    const KelCase Cases[] = {
        {m_Guard, {5, 5}, false},  // in a line comment
        {m_Guard, {5, 21}, false}, // at its end
        {m_Guard, {0, 4}, false},  // the name "int " declares
        {m_Guard, {0, 6}, false},  // inside it
        {m_Guard, {0, 3}, true},   // right after "int": completing "int" itself
        {m_Guard, {6, 4}, true},   // after "if ("
        {Strings, {1, 6}, false},  // inside a string
        {Strings, {1, 4}, true},   // before it
        {Strings, {1, 8}, true},   // after it
        {Strings, {2, 7}, false},  // in a block comment that runs to the end
    };
    for (const KelCase& Case : Cases)
    {
        SCOPED_TRACE(std::to_string(Case.m_Position.m_iLine) + ":" + std::to_string(Case.m_Position.m_iCharacter));
        const json Result = KelCompletionProvider::Complete(Case.m_Document, Case.m_Position, Client);
        EXPECT_EQ(Result["items"].empty(), !Case.m_bItems);
    }
}

// Looks for the nearest call whose parenthesis is open at the cursor, then for the parameter that
// the commas before the cursor lead to. Parentheses that only group and commas inside a nested
// call or a string must not count.
TEST(KelSignatureHelp, NamesTheActiveParameterOfTheInnermostCall)
{
    //   0 float f;
    //   1 f = Random(1.0, RandomInt(1, 2) + (3),
    //   2 Wait(
    //   3 // Wait(
    //   4 D_Print("a, b")
    //   5 RunScript("s", 1, 2, 3
    const KelDocument Document(s_pUri, 1,
                               "float f;\n"
                               "f = Random(1.0, RandomInt(1, 2) + (3), \n"
                               "Wait(\n"
                               "// Wait(\n"
                               "D_Print(\"a, b\")\n"
                               "RunScript(\"s\", 1, 2, 3",
                               KelPositionEncoding::UTF16);
    struct KelCase
    {
        KelPosition m_Position;
        // Compared as part of the label, as the answer has no field with the bare function name.
        const char* m_pFunction; // null: no signature
        int m_iActive;
    };
    const KelCase Cases[] = {
        {{1, 10}, nullptr, 0},     // before the "(" of Random
        {{1, 11}, "Random", 0},    // right after it
        {{1, 15}, "Random", 1},    // after the comma
        {{1, 26}, "RandomInt", 0}, // inside the nested call
        {{1, 29}, "RandomInt", 1},
        {{1, 31}, "Random", 1},    // after the nested call's ")"
        {{1, 35}, "Random", 1},    // inside parentheses that group
        {{1, 39}, "Random", 1},    // one argument too many: still the last parameter
        {{2, 5}, "Wait", 0},
        {{3, 8}, nullptr, 0},      // in a comment
        {{4, 12}, "D_Print", 0},   // in a string: its comma is no separator
        {{5, 22}, "RunScript", 1}, // the further arguments of "..."
        {{0, 3}, nullptr, 0},
    };
    // Not const, because the last check switches one flag off.
    KelClientCapabilities Client = RichClient();
    for (const KelCase& Case : Cases)
    {
        SCOPED_TRACE(std::to_string(Case.m_Position.m_iLine) + ":" + std::to_string(Case.m_Position.m_iCharacter));
        const json Help = KelSignatureHelpProvider::SignatureHelp(Document, Case.m_Position, Client);
        if (!Case.m_pFunction)
        {
            EXPECT_TRUE(Help.is_null()) << Help;
            continue;
        }
        ASSERT_TRUE(Help.is_object());
        ASSERT_EQ(Help["signatures"].size(), 1u);
        const std::string sLabel = Help["signatures"][0]["label"];
        // The blank before and the parenthesis after the name make the match exact: " Random("
        // does not occur in "int RandomInt(int iMin, int iMax)".
        EXPECT_NE(sLabel.find(std::string(" ") + Case.m_pFunction + "("), std::string::npos) << sLabel;
        // The index is sent twice, at the top of the answer and inside the signature, the latter
        // for clients that announce it as RichClient does. The two must agree.
        EXPECT_EQ(Help["activeParameter"], Case.m_iActive);
        EXPECT_EQ(Help["signatures"][0]["activeParameter"], Case.m_iActive);
    }

    // The parameters as offsets into the label, or as their text.
    const json WithOffsets = KelSignatureHelpProvider::SignatureHelp(Document, {1, 15}, Client);
    EXPECT_EQ(WithOffsets["signatures"][0]["label"], "float Random(float fMin, float fMax)");
    // Offsets count from 0 with an exclusive end. "float Random(" takes 13 units, "float fMin"
    // runs to 23 and ", " to 25, where the ten units of "float fMax" begin and end at 35.
    EXPECT_EQ(WithOffsets["signatures"][0]["parameters"][1]["label"], json({25, 35}));
    EXPECT_EQ(WithOffsets["signatures"][0]["parameters"][1]["documentation"]["value"], "Upper bound of the range.");
    Client.m_bSignatureLabelOffsets = false;
    const json WithTexts = KelSignatureHelpProvider::SignatureHelp(Document, {1, 15}, Client);
    EXPECT_EQ(WithTexts["signatures"][0]["parameters"][1]["label"], "float fMax");
}

// The active parameter is the number of commas before the cursor at the call's own level, less one
// if the first comma directly follows the parenthesis, and at most the last parameter. In
// "Random(, 1.0, 2.0, 3.0, ^" that is 4 - 1 = 3, held at 1 because Random has two parameters.
TEST(KelSignatureHelp, CountsTheArgumentsAsTheCompilerDoes)
{
    // A comma right after "(" opens no argument: the compiler reads
    // "Random(, 1.0, 2.0)" as two arguments. GetLastReturned has none.
    struct KelCase
    {
        const char* m_pMarked;
        int m_iActive; // -1: no active parameter
    };
    // The comment before the comma shows that only code counts as the start of an argument, while
    // "(1.0)" shows that a grouping parenthesis does start one. In the second case the cursor is
    // still in the first argument although a comma stands before it.
    const KelCase Cases[] = {
        {"f = Random(, 1.0, ^);", 1},
        {"f = Random(, 1.0^, 2.0);", 0},
        {"f = Random(,^ 1.0);", 0},
        {"f = Random(^, 1.0);", 0},
        {"f = Random( /* c */ , 1.0, ^", 1},
        {"f = Random((1.0), ^", 1},
        {"f = Random(, (1.0), ^", 1},
        {"f = Random(, 1.0, 2.0, 3.0, ^", 1},
        {"n = RunScript(, \"s\", 1, ^", 1}, // "..." stays active
        {"n = RunScript(\"s\", ^", 1},
        {"n = GetLastReturned(^);", -1},
        {"n = GetLastReturned(1, ^);", -1},
    };
    const KelClientCapabilities Client = RichClient();
    for (const KelCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pMarked);
        const KelMarkedScript Script(Case.m_pMarked);
        const KelDocument Document(s_pUri, 1, "float f;\nint n;\n" + Script.m_sText, KelPositionEncoding::UTF16);
        // The two declaration lines are put in front after the mark was located, so the cursor's
        // line has to be moved down by 2; the column stays as it is.
        const KelPosition Cursor = {Script[0].m_iLine + 2, Script[0].m_iCharacter};
        const json Help = KelSignatureHelpProvider::SignatureHelp(Document, Cursor, Client);
        ASSERT_TRUE(Help.is_object()) << Help;
        const json& Signature = Help["signatures"][0];
        // A function without parameters still gets its signature shown, with an empty list of
        // parameters. The index is left out in both places because even 0 would name a parameter
        // that doesn't exist.
        if (Case.m_iActive < 0)
        {
            EXPECT_FALSE(Help.contains("activeParameter")) << Help;
            EXPECT_FALSE(Signature.contains("activeParameter")) << Help;
            EXPECT_EQ(Signature["parameters"], json::array());
            continue;
        }
        EXPECT_EQ(Help["activeParameter"], Case.m_iActive);
        EXPECT_EQ(Signature["activeParameter"], Case.m_iActive);
        // Ties the index to the list sent with it, so that it never points behind the last
        // parameter. "..." counts as an entry of that list: RunScript has two, and 1 is its
        // highest index.
        EXPECT_LT(Case.m_iActive, static_cast<int>(Signature["parameters"].size()));
    }
}

// The range is that of the name alone, so that the editor puts the cursor on it, even when the
// question comes from a use further down.
TEST_F(KelLanguageFeaturesTest, DefinitionLeadsToTheDeclaration)
{
    EXPECT_EQ(KelNavigationProvider::Definition(m_Guard, {3, 27}),
              json({{"uri", s_pUri}, {"range", Range(0, 4, 0, 9)}}));
    EXPECT_EQ(KelNavigationProvider::Definition(m_Guard, {8, 2}),
              json({{"uri", s_pUri}, {"range", Range(7, 10, 7, 15)}}));
    // Built-ins, Me, undeclared names and keywords have none in the script.
    for (const KelPosition Position : {KelPosition{4, 1}, KelPosition{8, 9}, KelPosition{9, 1}, KelPosition{6, 0}})
        EXPECT_TRUE(KelNavigationProvider::Definition(m_Guard, Position).is_null());
}

TEST_F(KelLanguageFeaturesTest, ReferencesAndHighlightsFindEveryUse)
{
    const json Declaration = {{"uri", s_pUri}, {"range", Range(0, 4, 0, 9)}};
    const json Uses = {{{"uri", s_pUri}, {"range", Range(3, 0, 3, 5)}},
                       {{"uri", s_pUri}, {"range", Range(3, 26, 3, 31)}},
                       {{"uri", s_pUri}, {"range", Range(6, 4, 6, 9)}},
                       {{"uri", s_pUri}, {"range", Range(6, 23, 6, 28)}}};
    // json::array makes the list explicit: a brace list with a single json could be taken as a
    // copy of that object instead of an array holding it.
    json All = json::array({Declaration});
    for (const json& Use : Uses)
        All.push_back(Use);
    // Asked from a use, not from the declaration, which must still come first in the list. The
    // flag decides only whether the declaration is included.
    EXPECT_EQ(KelNavigationProvider::References(m_Guard, {6, 5}, true), All);
    EXPECT_EQ(KelNavigationProvider::References(m_Guard, {6, 5}, false), Uses);
    // A built-in has uses but no declaration in the script, so asking for the declaration adds
    // nothing.
    EXPECT_EQ(KelNavigationProvider::References(m_Guard, {4, 2}, true),
              json::array({{{"uri", s_pUri}, {"range", Range(4, 0, 4, 4)}}}));
    // A keyword is no name, and the answer is null and not an empty list.
    EXPECT_TRUE(KelNavigationProvider::References(m_Guard, {6, 0}, true).is_null());

    // The declaration and the assignment write, the rest read.
    const json Highlights = {{{"range", Range(0, 4, 0, 9)}, {"kind", 3}},
                             {{"range", Range(3, 0, 3, 5)}, {"kind", 3}},
                             {{"range", Range(3, 26, 3, 31)}, {"kind", 2}},
                             {{"range", Range(6, 4, 6, 9)}, {"kind", 2}},
                             {{"range", Range(6, 23, 6, 28)}, {"kind", 2}}};
    EXPECT_EQ(KelNavigationProvider::Highlights(m_Guard, {0, 4}), Highlights);
}

// A symbol has two ranges: the whole declaration with its semicolon, 0 to 10 for "int Count;", and
// within it the name, 4 to 9. Speed is missing because an assignment declares nothing.
TEST_F(KelLanguageFeaturesTest, DocumentSymbolsAreTheVariables)
{
    KelClientCapabilities Client = RichClient();
    const json Expected = {{{"name", "Count"},
                            {"detail", "int"},
                            {"kind", 13},
                            {"range", Range(0, 0, 0, 10)},
                            {"selectionRange", Range(0, 4, 0, 9)}},
                           {{"name", "Delay"},
                            {"detail", "float"},
                            {"kind", 13},
                            {"range", Range(1, 0, 1, 12)},
                            {"selectionRange", Range(1, 6, 1, 11)}},
                           {{"name", "Guard"},
                            {"detail", "character"},
                            {"kind", 13},
                            {"range", Range(7, 0, 7, 16)},
                            {"selectionRange", Range(7, 10, 7, 15)}}};
    EXPECT_EQ(KelDocumentSymbolProvider::Symbols(m_Guard, Client), Expected);
    Client.m_bHierarchicalSymbols = false;
    const json Flat = KelDocumentSymbolProvider::Symbols(m_Guard, Client);
    ASSERT_EQ(Flat.size(), 3u);
    // The flat form has one range, inside a location with the document's address, and no detail;
    // the type moves to containerName so that it is not lost.
    EXPECT_EQ(Flat[1], json({{"name", "Delay"},
                             {"kind", 13},
                             {"containerName", "float"},
                             {"location", {{"uri", s_pUri}, {"range", Range(1, 0, 1, 12)}}}}));
}

// The answer to PrepareRename is the word the editor marks and the text it puts in its input
// field. Rename then lists one edit for each place, all in coordinates of the unchanged text, so
// the client can apply them together without shifting the later ones.
TEST_F(KelLanguageFeaturesTest, RenameChangesEveryUseOfAVariable)
{
    EXPECT_EQ(KelRenameProvider::PrepareRename(m_Guard, {3, 1}),
              json({{"range", Range(3, 0, 3, 5)}, {"placeholder", "Count"}}));
    json Edits = json::array();
    // The declaration and the four uses, the same places that the references test expects; missing
    // one would leave a script with an undeclared name.
    for (const json& Place :
         {Range(0, 4, 0, 9), Range(3, 0, 3, 5), Range(3, 26, 3, 31), Range(6, 4, 6, 9), Range(6, 23, 6, 28)})
        Edits.push_back({{"range", Place}, {"newText", "Total"}});
    EXPECT_EQ(KelRenameProvider::Rename(m_Guard, {6, 5}, "Total"), json({{"changes", {{s_pUri, Edits}}}}));
}

// The editor may ask PrepareRename first or send Rename at once, so both must refuse the same
// positions with the same error. The reason names what the word is, because the user gets to read
// it.
TEST_F(KelLanguageFeaturesTest, RenameRefusesWhatIsNoVariable)
{
    struct KelCase
    {
        KelPosition m_Position;
        const char* m_pReason;
    };
    const KelCase Cases[] = {
        {{4, 1}, "'Wait' is a built-in function; only the script's variables can be renamed"},
        {{6, 0}, "'if' is a keyword; only the script's variables can be renamed"},
        {{0, 1}, "'int' is a type name; only the script's variables can be renamed"},
        {{8, 9}, "'Me' is declared by the language; only the script's variables can be renamed"},
        {{9, 1}, "'Speed' is not declared; only the script's variables can be renamed"},
    };
    for (const KelCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pReason);
        for (bool bPrepare : {true, false})
            try
            {
                if (bPrepare)
                    KelRenameProvider::PrepareRename(m_Guard, Case.m_Position);
                else
                    KelRenameProvider::Rename(m_Guard, Case.m_Position, "Total");
                // Reached only if the call returned. It records the failure and lets the loop go
                // on, so the other request is still tried.
                ADD_FAILURE() << "not refused";
            }
            catch (const KelRpcError& Error)
            {
                EXPECT_EQ(Error.GetCode(), KelRpcError::m_ciRequestFailed);
                EXPECT_STREQ(Error.what(), Case.m_pReason);
            }
    }
    // Where no name stands there is nothing to rename, and nothing to refuse.
    EXPECT_TRUE(KelRenameProvider::PrepareRename(m_Guard, {2, 16}).is_null());
    // Inside a comment the answer is null and not an error, even though the position is within a
    // word.
    EXPECT_TRUE(KelRenameProvider::PrepareRename(m_Guard, {5, 5}).is_null());
}

// CheckNewName returns the reason for a refusal, or an empty text for a name that can be used. Its
// last argument is the present name, which may be given again though it is declared: "Count"
// passes while "Delay" does not.
TEST_F(KelLanguageFeaturesTest, RenameRefusesANewNameThatIsNoNameOrIsTaken)
{
    struct KelCase
    {
        const char* m_pNewName;
        const char* m_pReason; // empty: accepted
    };
    const char* const pNoName = " is not a name: a name is a letter or \"_\" followed by letters, digits and \"_\"";
    // These four texts are kept in variables because the table stores only pointers to their
    // characters; a temporary string would be gone before the loop reads it.
    const std::string s9x = std::string("'9x'") + pNoName;
    const std::string sEmpty = std::string("''") + pNoName;
    const std::string sDash = std::string("'a-b'") + pNoName;
    const std::string sNaive = std::string("'na\xC3\xAFve'") + pNoName;
    const KelCase Cases[] = {
        {"Total", ""},
        {"_x9", ""},
        {"WHILE", ""}, // only two forms of a keyword are keywords
        {"Count", ""}, // its own name
        {"9x", s9x.c_str()},
        {"", sEmpty.c_str()},
        {"a-b", sDash.c_str()},
        {"na\xC3\xAFve", sNaive.c_str()},
        {"while", "'while' is a keyword"},
        {"While", "'While' is a keyword"},
        {"Int", "'Int' is a type name"},
        {"quaternion", "'quaternion' is a type name"},
        {"switch", "'switch' is a reserved word"},
        {"Default", "'Default' is a reserved word"},
        {"Wait", "'Wait' is a built-in function"},
        {"Me", "'Me' is declared by the language"},
        {"Player", "'Player' is declared by the language"},
        {"Delay", "'Delay' is already declared"},
        {"Speed", "'Speed' is already used in the script"},
    };
    for (const KelCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pNewName);
        EXPECT_EQ(KelRenameProvider::CheckNewName(m_Guard, Case.m_pNewName, "Count"), Case.m_pReason);
        if (*Case.m_pReason)
        {
            // Rename must apply the same check to the text it is given, as nothing obliges a
            // client to validate it first. {0, 5} lies on Count, so the position itself gives no
            // ground for refusal.
            EXPECT_THROW(KelRenameProvider::Rename(m_Guard, {0, 5}, Case.m_pNewName), KelRpcError);
        }
    }
}

TEST(KelDiagnostics, EachAtItsRangeWithCodeAndNotes)
{
    //   0 int n;
    //   1 Wait("x");
    //   2 /* e-acute */ int n;     the second n stands at byte 13, UTF-16 unit 12
    //   3 nn = 1;
    const std::string sScript = "int n;\nWait(\"x\");\n/* \xC3\xA9 */ int n;\nnn = 1;\n";
    // The version is passed through to the message, so the client can tell which state of the text
    // the ranges belong to.
    const KelDocument Document(s_pUri, 7, sScript, KelPositionEncoding::UTF16);
    const json Expected = {
        {"uri", s_pUri},
        {"version", 7},
        {"diagnostics",
         {{{"range", Range(1, 5, 1, 8)},
           {"severity", 1},
           {"code", "C0002"},
           {"source", "kel"},
           {"message", "function argument 0 incorrect, expected FLOAT, found STRING"},
           {"relatedInformation",
            {{{"location", {{"uri", s_pUri}, {"range", Range(1, 5, 1, 8)}}},
              {"message", "'Wait' takes 1 argument: FLOAT Time"}}}}},
          {{"range", Range(2, 12, 2, 13)},
           {"severity", 1},
           {"code", "C0012"},
           {"source", "kel"},
           {"message", "'n' : redefinition"},
           {"relatedInformation",
            {{{"location", {{"uri", s_pUri}, {"range", Range(0, 4, 0, 5)}}},
              {"message", "'n' is first declared here"}}}}},
          {{"range", Range(3, 0, 3, 2)},
           {"severity", 1},
           {"code", "C0001"},
           {"source", "kel"},
           {"message", "'nn' : undeclared identifier"},
           {"relatedInformation",
            {{{"location", {{"uri", s_pUri}, {"range", Range(3, 0, 3, 2)}}}, {"message", "did you mean 'n'?"}}}}}}}};
    EXPECT_EQ(KelDiagnosticsProvider::Publish(Document, RichClient()), Expected);

    // In bytes, for a client that counts them.
    const KelDocument Bytes(s_pUri, 7, sScript, KelPositionEncoding::UTF8);
    // The second entry is the redefinition of n. The e-acute in front of it takes two bytes but
    // one UTF-16 unit, so its range moves from 12 to 13.
    EXPECT_EQ(KelDiagnosticsProvider::Publish(Bytes, RichClient())["diagnostics"][1]["range"], Range(2, 13, 2, 14));
    // Without related information, the notes follow the message.
    const json Plain = KelDiagnosticsProvider::Publish(Document, KelClientCapabilities());
    // Each note goes on a line of its own; without this the place of the first declaration would
    // at least be mentioned, though the client can't jump to it.
    EXPECT_EQ(Plain["diagnostics"][1]["message"], "'n' : redefinition\n'n' is first declared here");
    EXPECT_FALSE(Plain["diagnostics"][1].contains("relatedInformation"));

    // A new list replaces the one the client holds for the address, so an empty array removes the
    // marks. There is no version, since Clear is given only the address.
    EXPECT_EQ(KelDiagnosticsProvider::Clear(s_pUri), json({{"uri", s_pUri}, {"diagnostics", json::array()}}));
}

// Warnings as kelc gives them without options, with severity 2, after the
// errors; -Wall's (a variable never read or never set) are not published.
TEST(KelDiagnostics, WarningsComeWithSeverityTwo)
{
    //   0 int n;
    //   1 int Spare;
    //   2 /* e-acute */ n = 1 + 2 * 3;
    //   3 Wait(n + 1);
    const std::string sScript = "int n;\nint Spare;\n/* \xC3\xA9 */ n = 1 + 2 * 3;\nWait(n + 1);\n";
    const KelDocument Document(s_pUri, 3, sScript, KelPositionEncoding::UTF16);
    const json Expected = {
        {"uri", s_pUri},
        {"version", 3},
        {"diagnostics",
         {{{"range", Range(2, 12, 2, 21)},
           {"severity", 2},
           {"code", "W0001"},
           {"source", "kel"},
           {"message", "'+' is worked out before '*': + - * / share one level and group from the left"}},
          {{"range", Range(3, 5, 3, 10)},
           {"severity", 2},
           {"code", "W0002"},
           {"source", "kel"},
           {"message", "function argument 0 is an operation of type INT, expected FLOAT"},
           {"relatedInformation",
            {{{"location", {{"uri", s_pUri}, {"range", Range(3, 5, 3, 10)}}},
              {"message", "'Wait' takes 1 argument: FLOAT Time"}}}}}}}};
    EXPECT_EQ(KelDiagnosticsProvider::Publish(Document, RichClient()), Expected);
    // After an error.
    const KelDocument WithError(s_pUri, 4, "int n;\nn = 1 + 2 * 3;\nWait(\"x\");\n", KelPositionEncoding::UTF16);
    const json Published = KelDiagnosticsProvider::Publish(WithError, RichClient())["diagnostics"];
    ASSERT_EQ(Published.size(), 2u) << Published;
    EXPECT_EQ(Published[0]["code"], "C0002");
    EXPECT_EQ(Published[0]["severity"], 1);
    EXPECT_EQ(Published[1]["code"], "W0001");
    EXPECT_EQ(Published[1]["range"], Range(1, 4, 1, 13));
}

TEST(KelSemanticTokens, EveryTokenByKindLineByLine)
{
    //   0 int n; // c
    //   1 n = Wait(1.5) + Me;
    //   2 /* a
    //   3 b */ "s"
    const KelDocument Document(s_pUri, 1, "int n; // c\nn = Wait(1.5) + Me;\n/* a\nb */ \"s\"",
                               KelPositionEncoding::UTF16);
    // Types: 0 function, 1 variable, 2 type, 3 keyword, 4 number, 5 string,
    // 6 comment, 7 operator. Modifiers: 1 declaration, 2 readonly, 4 default library.
    const std::vector<uint32_t> Expected = {
        0, 0, 3, 2, 0, // int
        0, 4, 1, 1, 1, // n, declared
        0, 1, 1, 7, 0, // ;
        0, 2, 4, 6, 0, // // c
        1, 0, 1, 1, 0, // n
        0, 2, 1, 7, 0, // =
        0, 2, 4, 0, 4, // Wait
        0, 4, 1, 7, 0, // (
        0, 1, 3, 4, 0, // 1.5
        0, 3, 1, 7, 0, // )
        0, 2, 1, 7, 0, // +
        0, 2, 2, 1, 6, // Me
        0, 2, 1, 7, 0, // ;
        1, 0, 4, 6, 0, // /* a
        1, 0, 4, 6, 0, // b */
        0, 5, 3, 5, 0, // "s"
    };
    // Five numbers describe a token: lines since the previous token, distance from its start (from
    // column 0 on a new line), length, type and modifiers. In "int n; // c" the tokens start at 0,
    // 4, 5 and 7, hence the steps 0, 4, 1 and 2. The comment over two lines becomes one token for
    // each line. The modifiers add up: Me is 2 + 4 = 6.
    EXPECT_EQ(KelSemanticTokensProvider::Encode(Document), Expected);

    // Lengths in the units of the encoding: "// ", e-acute and U+1F600.
    const std::string sComment = "// \xC3\xA9\xF0\x9F\x98\x80";
    // "// " is 3 units, e-acute 1 and the emoji a pair of 2, together 6; in bytes they are 3 + 2 +
    // 4 = 9.
    EXPECT_EQ(KelSemanticTokensProvider::Encode(KelDocument(s_pUri, 1, sComment, KelPositionEncoding::UTF16)),
              (std::vector<uint32_t>{0, 0, 6, 6, 0}));
    EXPECT_EQ(KelSemanticTokensProvider::Encode(KelDocument(s_pUri, 1, sComment, KelPositionEncoding::UTF8)),
              (std::vector<uint32_t>{0, 0, 9, 6, 0}));
}
}

namespace
{
// The reference's search in completion, for a client that takes it: the
// built-ins found for the word at the cursor come first among the
// built-ins, in the search's order, and pass the client's filter. The
// orders are worked out from the catalogue (kel*functiontable.h) and the
// search's rule: "dist" begins the word "distance" of two names (five
// other words each; ...Character sorts before ...Dob), then the parameter
// Distance of SetVoiceRange (it never runs on over the one-letter word d
// of D_IsTorchOn); "sleep" finds "wait" through its synonym, Wait
// first (no other name word); "DistancePlayer" is two words, "player"
// finding "character" in both distance names, ToDob leaving "dob" over.
TEST(KelCompletion, TheReferenceSearchRanksTheBuiltinsForTheWordTyped)
{
    struct KelCase
    {
        const char* m_pMarked;
        std::vector<std::string> m_First; // the first built-ins, in order
    };
    const KelCase Cases[] = {
        {"float f;\nf = Dist^",
         {"GetDistanceFromCharacterToCharacter", "GetDistanceFromCharacterToDob", "SetVoiceRange"}},
        {"sleep^", {"Wait", "D_WaitForResume", "D_PlaySoundAmbientWait"}},
        {"float f;\nf = DistancePlayer^", {"GetDistanceFromCharacterToCharacter", "GetDistanceFromCharacterToDob"}},
        // Inside Wait's argument list the floats come first: both distances
        // are floats; SetVoiceRange (nothing) comes after them.
        {"Wait(Dist^", {"GetDistanceFromCharacterToCharacter", "GetDistanceFromCharacterToDob"}},
    };
    KelClientCapabilities Client = RichClient();
    // The only difference from the client that gets the plain list at the end of this test.
    Client.m_bCompletionSearch = true;
    for (const KelCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pMarked);
        const KelMarkedScript Script(Case.m_pMarked);
        const KelDocument Document(s_pUri, 1, Script.m_sText, KelPositionEncoding::UTF16);
        const json Result = KelCompletionProvider::Complete(Document, Script[0], Client);
        // The order depends on the word typed so far, so the client has to ask again after the
        // next letter instead of narrowing down the list it has.
        EXPECT_EQ(Result["isIncomplete"], true);
        json Items = Result["items"];
        // Stable, so items with equal sortText keep the order in which they were sent.
        std::stable_sort(Items.begin(), Items.end(),
                         [](const json& a, const json& b) { return a["sortText"] < b["sortText"]; });
        std::vector<std::string> Builtins;
        // Takes what follows the last blank, parenthesis or line feed, "Dist" for "Wait(Dist". For
        // "sleep" none is found, and npos + 1 wraps around to 0, which gives the whole text. This
        // works only while the mark stands at the end of each script.
        const std::string sTyped = Script.m_sText.substr(Script.m_sText.find_last_of(" (\n") + 1);
        // Kind 3 with a filterText picks out the built-ins in search form; variables and keywords
        // are not part of the order under test.
        for (const json& Item : Items)
            if (Item["kind"] == 3 && Item.contains("filterText"))
            {
                // The client filters by the typed word: it begins them all.
                EXPECT_EQ(Item["filterText"], sTyped + Item["label"].get<std::string>());
                Builtins.push_back(Item["label"]);
            }
        // Must stop the test: the range built below would run past the end of a shorter list.
        ASSERT_GE(Builtins.size(), Case.m_First.size());
        EXPECT_EQ(std::vector<std::string>(Builtins.begin(), Builtins.begin() + static_cast<long>(Case.m_First.size())),
                  Case.m_First);
    }

    // The one in Wait's argument list: SetVoiceRange (no value) after every float.
    const KelMarkedScript Script("Wait(Dist^");
    const KelDocument Document(s_pUri, 1, Script.m_sText, KelPositionEncoding::UTF16);
    std::string sVoice;
    std::string sLastFloat;
    // Kept in a variable because "items" is a part of the answer; before C++23 a loop over the
    // call's result directly would read from a temporary already destroyed.
    const json InWait = KelCompletionProvider::Complete(Document, Script[0], Client);
    for (const json& Item : InWait["items"])
    {
        if (Item["label"] == "SetVoiceRange")
            sVoice = Item["sortText"];
        else if (Item["sortText"].get<std::string>().starts_with("0"))
            sLastFloat = std::max(sLastFloat, Item["sortText"].get<std::string>());
    }
    // Compares the last of the floats with SetVoiceRange, which places it behind all of them. If
    // it were missing, sVoice would be empty and nothing sorts before an empty text, so the check
    // would fail.
    EXPECT_LT(sLastFloat, sVoice);
    EXPECT_FALSE(sVoice.starts_with("0"));

    // A client that does not take the search gets the plain list: no
    // filterText, a complete list, the built-ins in name order.
    const json Plain = KelCompletionProvider::Complete(Document, Script[0], RichClient());
    // A list that doesn't depend on the word typed is complete, and the client can filter it alone
    // by label.
    EXPECT_EQ(Plain["isIncomplete"], false);
    for (const json& Item : Plain["items"])
        EXPECT_FALSE(Item.contains("filterText")) << Item.dump();
}
}

namespace
{
// Which clients get the search in completion: VS Code by its name, any
// client that asks for it, none that says no.
TEST(KelCompletion, TheSearchGoesToClientsThatFilterByFilterText)
{
    // The params of the initialize request as a client sends them, and whether the search must be
    // on afterwards.
    struct KelCase
    {
        json m_Params;
        bool m_bSearch;
    };
    // An explicit completionSearch outweighs the client's name in both directions. In the last
    // case clientInfo is a text instead of an object and the option is a text instead of a
    // boolean: both are treated as absent, without an exception, and the search stays off.
    const KelCase Cases[] = {
        {json::object(), false},
        {{{"clientInfo", {{"name", "Visual Studio Code"}, {"version", "1.85.0"}}}}, true},
        {{{"clientInfo", {{"name", "VSCodium"}}}}, true},
        {{{"clientInfo", {{"name", "Neovim"}}}}, false},
        {{{"clientInfo", {{"name", "Visual Studio Code"}}}, {"initializationOptions", {{"completionSearch", false}}}},
         false},
        {{{"clientInfo", {{"name", "Neovim"}}}, {"initializationOptions", {{"completionSearch", true}}}}, true},
        {{{"clientInfo", "Visual Studio Code"}, {"initializationOptions", {{"completionSearch", "yes"}}}}, false},
    };
    for (const KelCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_Params.dump());
        EXPECT_EQ(KelClientCapabilities::FromInitializeParams(Case.m_Params).m_bCompletionSearch, Case.m_bSearch);
    }
    // The capabilities are read as before.
    const json Params = {{"capabilities", {{"general", {{"positionEncodings", {"utf-8"}}}}}}};
    // The client offers utf-8 alone, so positions are counted in bytes; neither clientInfo nor
    // initializationOptions is needed for that.
    EXPECT_EQ(KelClientCapabilities::FromInitializeParams(Params).m_eEncoding, KelPositionEncoding::UTF8);
}
}
