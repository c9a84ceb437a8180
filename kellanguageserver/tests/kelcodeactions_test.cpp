// Quick fixes as a client meets them: a code action request at a cursor
// ("^" in a script marks it), and the script as it reads once the client
// has applied the action's edits. Every expected text is worked out by
// hand from the script.

#include "kelclientcapabilities.h"
#include "kelcodeactionprovider.h"
#include "keldocument.h"
#include "kelmarkedscript.h"
#include "kelnamefixes.h"
#include "kelprotocoljson.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <string>

using nlohmann::json;

namespace
{
const char* const s_pUri = "file:///scripts/guard.kel";

json Request(const KelPosition& Cursor, json Context = json::object())
{
    const json Position = KelProtocolJson::ToJson(Cursor);
    return {{"textDocument", {{"uri", s_pUri}}},
            {"range", {{"start", Position}, {"end", Position}}},
            {"context", std::move(Context)}};
}

// The text once a workspace edit of the document is applied.
std::string Apply(const std::string& sText, const json& Edit)
{
    const KelDocumentPositions Positions(sText);
    std::vector<std::pair<uint32_t, uint32_t>> Ranges;
    std::vector<std::string> Texts;
    for (const json& Change : Edit.at("changes").at(s_pUri))
    {
        const KelRange Range = KelProtocolJson::ReadRange(Change.at("range"));
        Ranges.emplace_back(Positions.ToOffset(Range.m_Start, KelPositionEncoding::UTF16),
                            Positions.ToOffset(Range.m_End, KelPositionEncoding::UTF16));
        Texts.push_back(Change.at("newText"));
    }
    std::string sResult = sText;
    // From the last to the first, so that each offset still holds.
    for (size_t i = Ranges.size(); i > 0; --i)
        sResult.replace(Ranges[i - 1].first, Ranges[i - 1].second - Ranges[i - 1].first, Texts[i - 1]);
    return sResult;
}

// The actions at the script's cursor: title -> the script after it.
std::map<std::string, std::string> FixesAt(const char* pMarked)
{
    const KelMarkedScript Script(pMarked);
    KelClientCapabilities Client;
    Client.m_bCodeActionLiterals = true;
    const KelDocument Document(s_pUri, 1, Script.m_sText, KelPositionEncoding::UTF16);
    std::map<std::string, std::string> Fixes;
    for (const json& Action : KelCodeActionProvider::CodeActions(Document, Request(Script[0]), Client))
    {
        EXPECT_EQ(Action["kind"], "quickfix");
        EXPECT_EQ(Action["diagnostics"].size(), 1u) << Action;
        Fixes[Action["title"]] = Apply(Script.m_sText, Action["edit"]);
    }
    return Fixes;
}

TEST(KelCodeActions, AMisspeltNameBecomesTheSuggestion)
{
    EXPECT_EQ(FixesAt("int Count;\nCuo^nt = 1;\n"),
              (std::map<std::string, std::string>{
                  {"Change 'Cuont' to 'Count'", "int Count;\nCount = 1;\n"},
                  {"Declare 'Cuont' as int", "int Cuont;\nint Count;\nCuont = 1;\n"},
              }));
    // A built-in's name, the cursor right after the name.
    EXPECT_EQ(FixesAt("Wiat^(1.5);")["Change 'Wiat' to 'Wait'"], "Wait(1.5);");
    // Only the diagnostic at the cursor: the second misspelling.
    EXPECT_EQ(FixesAt("float Delay;\nWait(Dealy);\nWait(Deley^);\n"),
              (std::map<std::string, std::string>{
                  {"Change 'Deley' to 'Delay'", "float Delay;\nWait(Dealy);\nWait(Delay);\n"},
                  {"Declare 'Deley' as float", "float Deley;\nfloat Delay;\nWait(Dealy);\nWait(Deley);\n"},
              }));
}

TEST(KelCodeActions, TheSuggestionIsThePreferredFix)
{
    const KelMarkedScript Script("float Delay;\nWait(Dea^ly);");
    const KelDocument Document(s_pUri, 1, Script.m_sText, KelPositionEncoding::UTF16);
    KelClientCapabilities Client;
    Client.m_bCodeActionLiterals = true;
    const json Actions = KelCodeActionProvider::CodeActions(Document, Request(Script[0]), Client);
    ASSERT_EQ(Actions.size(), 2u) << Actions;
    EXPECT_EQ(Actions[0]["title"], "Change 'Dealy' to 'Delay'");
    EXPECT_EQ(Actions[0]["isPreferred"], true);
    EXPECT_FALSE(Actions[1].contains("isPreferred"));
}

TEST(KelCodeActions, ADeclarationTakesTheTypeTheUsesAskFor)
{
    struct KelCase
    {
        const char* m_pMarked;
        const char* m_pType; // null: no declaration is offered
    };
    const KelCase Cases[] = {
        {"Wait(Pa^use);", "float"},                      // Wait(float Time)
        {"Pa^use = 1;", "int"},
        {"Pa^use = 1.5;", "float"},
        {"Pa^use = -2;", "int"},
        {"La^bel = \"door\";", "string"},
        {"Wh^o = Me;", "character"},
        {"Wh^o = GetCharacterByName(\"guard\");", "character"},
        {"point p;\nWh^ere = p;", "point"},
        {"float f;\nf = Pa^use;", "float"},
        // A comma right after "(" opens no argument: Guard is the
        // character, Which the status name.
        {"float f;\nf = GetStatus(, Gu^ard, Which);", "character"},
        {"float f;\nf = GetStatus(, Guard, Wh^ich);", "string"},
        // Every use asks for the same type.
        {"Pause = 1.5;\nWait(Pa^use);", "float"},
        // Two types: none is offered.
        {"Pause = 1;\nWait(Pa^use);", nullptr},
        // A position that takes any value, or a value of no known type.
        {"RunScript(\"s\", Pa^use);", nullptr},
        {"Pa^use = Other;", nullptr},
        {"Pa^use = 1 + 2;", nullptr},
        {"Wait(Pa^use + 1.0);", nullptr},
    };
    for (const KelCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pMarked);
        const KelMarkedScript Script(Case.m_pMarked);
        const KelDocument Document(s_pUri, 1, Script.m_sText, KelPositionEncoding::UTF16);
        const uint32_t uiCursor = Document.ToOffset(Script[0]);
        const auto& Diagnostics = Document.GetCompile().m_Diagnostics;
        const auto it = std::find_if(Diagnostics.begin(), Diagnostics.end(), [&](const KelDiagnostic& Diagnostic) {
            // C0001, or C0009 for a name followed by another undeclared one.
            return (Diagnostic.m_iCode == 1 || Diagnostic.m_iCode == 9) && Diagnostic.m_Range.m_uiBegin <= uiCursor &&
                   uiCursor <= Diagnostic.m_Range.m_uiEnd;
        });
        ASSERT_NE(it, Diagnostics.end()) << "no undeclared name at the cursor";
        std::vector<std::string> Declarations;
        for (const KelQuickFix& Fix : KelCodeActionProvider::FindFixes(Document, *it))
            if (Fix.m_sTitle.starts_with("Declare"))
                Declarations.push_back(Fix.m_sTitle);
        if (!Case.m_pType)
        {
            EXPECT_EQ(Declarations, std::vector<std::string>());
            continue;
        }
        const std::string sName(Document.GetText(it->m_Range));
        EXPECT_EQ(Declarations, std::vector<std::string>{"Declare '" + sName + "' as " + Case.m_pType});
    }
}

TEST(KelCodeActions, TheDeclarationGoesAfterTheCommentsAtTheTop)
{
    struct KelCase
    {
        const char* m_pMarked;
        const char* m_pFixed;
    };
    const KelCase Cases[] = {
        {"// Guard\n// waits\nWait(Pa^use);\n", "// Guard\n// waits\nfloat Pause;\nWait(Pause);\n"},
        {"\n  Wait(Pa^use);", "\nfloat Pause;\n  Wait(Pause);"},
        // A comment that ends on the line of the first statement.
        {"/* W\xC3\xA4" "chter\n */ Wait(Pa^use);", "/* W\xC3\xA4" "chter\n */ float Pause;\nWait(Pause);"},
        {"/* \xC3\xA9 */ Wait(Pa^use);", "/* \xC3\xA9 */ float Pause;\nWait(Pause);"},
        // The script's own line ends.
        {"// c\r\nWait(Pa^use);\r\n", "// c\r\nfloat Pause;\r\nWait(Pause);\r\n"},
    };
    for (const KelCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pMarked);
        EXPECT_EQ(FixesAt(Case.m_pMarked)["Declare 'Pause' as float"], Case.m_pFixed);
    }
    // A script of comments only gets it at its end.
    const KelDocument Comments(s_pUri, 1, "// only a comment", KelPositionEncoding::UTF16);
    const KelTextEdit Edit = KelNameFixes::MakeDeclaration(Comments, "int n;");
    EXPECT_EQ(Edit.m_uiBegin, 17u);
    EXPECT_EQ(Edit.m_sNewText, "\nint n;\n");
}

TEST(KelCodeActions, TheRequestsContextIsHeeded)
{
    const KelMarkedScript Script("int Count;\nCuo^nt = 1;\nWait(1.5);^");
    const KelDocument Document(s_pUri, 1, Script.m_sText, KelPositionEncoding::UTF16);
    KelClientCapabilities Client;
    Client.m_bCodeActionLiterals = true;
    // Away from the fault: nothing.
    EXPECT_EQ(KelCodeActionProvider::CodeActions(Document, Request(Script[1]), Client), json::array());
    // Only refactorings wanted: nothing; quick fixes wanted: both.
    EXPECT_EQ(KelCodeActionProvider::CodeActions(Document, Request(Script[0], {{"only", {"refactor"}}}), Client),
              json::array());
    EXPECT_EQ(KelCodeActionProvider::CodeActions(Document, Request(Script[0], {{"only", {"quickfix"}}}), Client).size(),
              2u);
    // The client's own diagnostic comes back as it was sent; without one,
    // the diagnostic as it was published.
    const json Sent = {{"range", {{"start", {{"line", 1}, {"character", 0}}}, {"end", {{"line", 1}, {"character", 5}}}}},
                       {"code", "C0001"},
                       {"message", "as the client keeps it"},
                       {"data", 7}};
    const json Given =
        KelCodeActionProvider::CodeActions(Document, Request(Script[0], {{"diagnostics", {Sent}}}), Client);
    ASSERT_FALSE(Given.empty());
    EXPECT_EQ(Given[0]["diagnostics"], json::array({Sent}));
    const json Own = KelCodeActionProvider::CodeActions(Document, Request(Script[0]), Client);
    ASSERT_FALSE(Own.empty());
    EXPECT_EQ(Own[0]["diagnostics"][0]["message"], "'Cuont' : undeclared identifier\ndid you mean 'Count'?");
    EXPECT_EQ(Own[0]["diagnostics"][0]["code"], "C0001");
}

// A warning's fixes: the parentheses of both groupings (the one C would
// take first), from the cursor anywhere in the mixed expression, and the
// removal of a statement that does nothing.
TEST(KelCodeActions, AWarningOffersTheParenthesesThatSayWhatIsMeant)
{
    using Fixes = std::map<std::string, std::string>;
    EXPECT_EQ(FixesAt("int n;\nn = 1 + 2 ^* 3;\n"),
              (Fixes{{"Work out * and / first, as C does: 1 + (2 * 3)", "int n;\nn = 1 + (2 * 3);\n"},
                     {"Keep what it does: (1 + 2) * 3", "int n;\nn = (1 + 2) * 3;\n"}}));
    // A chain of * and /: C works all of it out first.
    EXPECT_EQ(FixesAt("int n;\nn = ^1 - 2 * 3 / 4;\n"),
              (Fixes{{"Work out * and / first, as C does: 1 - (2 * 3 / 4)", "int n;\nn = 1 - (2 * 3 / 4);\n"},
                     {"Keep what it does: (1 - 2) * 3 / 4", "int n;\nn = (1 - 2) * 3 / 4;\n"}}));
    // The parentheses of an operand stay inside.
    EXPECT_EQ(FixesAt("int n;\nn = 1 + ( n )  * 3^;\n"),
              (Fixes{{"Work out * and / first, as C does: 1 + (( n )  * 3)", "int n;\nn = 1 + (( n )  * 3);\n"},
                     {"Keep what it does: (1 + ( n ))  * 3", "int n;\nn = (1 + ( n ))  * 3;\n"}}));
    EXPECT_EQ(FixesAt("int n;\nif (n || n &^& n) Wait(1.0);\n"),
              (Fixes{{"Work out && first, as C does: n || (n && n)", "int n;\nif (n || (n && n)) Wait(1.0);\n"},
                     {"Keep what it does: (n || n) && n", "int n;\nif ((n || n) && n) Wait(1.0);\n"}}));
    EXPECT_EQ(FixesAt("int n;\nn = n &^& 1;\n"),
              (Fixes{{"Assign the whole value: n = (n && 1)", "int n;\nn = (n && 1);\n"},
                     {"Keep what it does: (n = n) && 1", "int n;\n(n = n) && 1;\n"}}));
    // (!n) + 1 is refused: only the grouping the script has.
    EXPECT_EQ(FixesAt("int n;\nif (^!n + 1) Wait(1.0);\n"),
              (Fixes{{"Keep what it does: !(n + 1)", "int n;\nif (!(n + 1)) Wait(1.0);\n"}}));
    EXPECT_EQ(FixesAt("int n;\nn =^= 3;\nn = 1;\n"), (Fixes{{"Remove the statement", "int n;\n\nn = 1;\n"}}));
    // Correct grouping: nothing to offer.
    EXPECT_EQ(FixesAt("int n;\nn = 1 + (2 ^* 3);\n"), Fixes{});
    EXPECT_EQ(FixesAt("int n;\nn = 1 * 2 ^+ 3;\n"), Fixes{});
}
}
