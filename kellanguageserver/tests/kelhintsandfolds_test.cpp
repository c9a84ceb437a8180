// Inlay hints and folding ranges on small scripts. A hint is shown as a
// client shows it, its label written into the script where it stands
// (with the space of its padding), so each expectation reads as the
// editor's line.

#include "keldocument.h"
#include "kelfoldingrangeprovider.h"
#include "kelinlayhintprovider.h"
#include "kelprotocoljson.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

using nlohmann::json;

namespace
{
const char* const s_pUri = "file:///scripts/guard.kel";

// The script as the client shows it with the hints.
std::string Show(const KelDocument& Document, const json& Hints)
{
    std::string sShown = Document.GetText();
    // From the last to the first, so that each offset still holds.
    for (size_t i = Hints.size(); i > 0; --i)
    {
        const json& Hint = Hints[i - 1];
        EXPECT_EQ(Hint["kind"], 2);
        const uint32_t uiOffset = Document.ToOffset(KelProtocolJson::ReadPosition(Hint["position"]));
        sShown.insert(uiOffset, Hint["label"].get<std::string>() + (Hint.value("paddingRight", false) ? " " : ""));
    }
    return sShown;
}

KelRange Everything()
{
    return {{0, 0}, {1000, 0}};
}

TEST(KelInlayHints, NameEachParameterOfABuiltinsCall)
{
    struct KelCase
    {
        const char* m_pScript;
        const char* m_pShown;
    };
    const KelCase Cases[] = {
        {"f = Random(0.5, 1.0);", "f = Random(fMin: 0.5, fMax: 1.0);"},
        // The compiler's counting: a comma right after "(" opens none.
        {"f = Random(, 0.5, 1.0);", "f = Random(, fMin: 0.5, fMax: 1.0);"},
        {"n = RandomInt(RandomInt(1, 2), 3);", "n = RandomInt(iMin: RandomInt(iMin: 1, iMax: 2), iMax: 3);"},
        // An argument spelt as its parameter needs none.
        {"float fmax;\nf = Random(0.5, fmax);", "float fmax;\nf = Random(fMin: 0.5, fmax);"},
        // The further arguments of "..." have no names.
        {"n = RunScript(\"s\", 1, 2);", "n = RunScript(ScriptName: \"s\", 1, 2);"},
        {"n = GetLastReturned();", "n = GetLastReturned();"},
        // Too many arguments: the ones past the last parameter get none.
        {"Wait(1.0, 2.0);", "Wait(Time: 1.0, 2.0);"},
        // A call still being typed.
        {"f = Random(0.5, ", "f = Random(0.5, "},
        // Positions after letters of two and four UTF-16 units.
        {"/* \xC3\xA9\xF0\x9F\x98\x80 */ f = Random(0.5, 1.0);",
         "/* \xC3\xA9\xF0\x9F\x98\x80 */ f = Random(fMin: 0.5, fMax: 1.0);"},
    };
    for (const KelCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pScript);
        const std::string sPrefix = "float f;\nint n;\n";
        const KelDocument Document(s_pUri, 1, sPrefix + Case.m_pScript, KelPositionEncoding::UTF16);
        EXPECT_EQ(Show(Document, KelInlayHintProvider::Hints(Document, Everything())), sPrefix + Case.m_pShown);
        // Counted in bytes for a client that counts them.
        const KelDocument Bytes(s_pUri, 1, sPrefix + Case.m_pScript, KelPositionEncoding::UTF8);
        EXPECT_EQ(Show(Bytes, KelInlayHintProvider::Hints(Bytes, Everything())), sPrefix + Case.m_pShown);
    }
}

TEST(KelInlayHints, OnlyTheArgumentsInTheRange)
{
    const KelDocument Document(s_pUri, 1, "float f;\nf = Random(0.5, 1.0);\nf = Random(0.5, 1.0);\n",
                               KelPositionEncoding::UTF16);
    // The second line, up to the second argument's start.
    const json Hints = KelInlayHintProvider::Hints(Document, {{1, 0}, {1, 16}});
    EXPECT_EQ(Show(Document, Hints), "float f;\nf = Random(fMin: 0.5, fMax: 1.0);\nf = Random(0.5, 1.0);\n");
    EXPECT_EQ(KelInlayHintProvider::Hints(Document, {{1, 12}, {1, 15}}), json::array());
}

TEST(KelFoldingRanges, BlocksAndComments)
{
    //  0 /* A guard
    //  1    script */
    //  2 // one
    //  3 // two
    //  4 int n; // not alone on its line
    //  5 // three
    //  6 while (n < 3)
    //  7 {
    //  8     if (n == 1) {
    //  9         n = 2; }
    // 10     n = n + 1;
    // 11 }
    // 12 { n = 1; }
    // 13 {
    const KelDocument Document(s_pUri, 1,
                               "/* A guard\n   script */\n// one\n// two\nint n; // not alone on its line\n// three\n"
                               "while (n < 3)\n{\n    if (n == 1) {\n        n = 2; }\n    n = n + 1;\n}\n{ n = 1; }\n{\n",
                               KelPositionEncoding::UTF16);
    const json Expected = {{{"startLine", 0}, {"endLine", 1}, {"kind", "comment"}},
                           {{"startLine", 2}, {"endLine", 3}, {"kind", "comment"}},
                           // The "}" starts line 11 and stays in sight.
                           {{"startLine", 7}, {"endLine", 10}},
                           // This "}" ends line 9: the line folds with the rest.
                           {{"startLine", 8}, {"endLine", 9}}};
    EXPECT_EQ(KelFoldingRangeProvider::Ranges(Document), Expected);
    // Line ends of every kind count alike.
    const KelDocument Returns(s_pUri, 1, "/* a\r\nb */\rwhile (1)\r\n{\r\nWait(1.0);\r\n}\r\n", KelPositionEncoding::UTF16);
    EXPECT_EQ(KelFoldingRangeProvider::Ranges(Returns),
              json({{{"startLine", 0}, {"endLine", 1}, {"kind", "comment"}}, {{"startLine", 3}, {"endLine", 4}}}));
}
}
