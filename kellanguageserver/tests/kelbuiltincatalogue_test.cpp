// The built-ins as hover, completion and signature help show them. The
// expected texts follow from the catalogue rows of the functions named here.

#include "kelbuiltincatalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// Looks built-ins up by name in the catalogue that Get refers to, and compares the texts made from
// their rows with exact expected strings. The index from Find is the key to the rest: the tests
// pass it straight on to GetSignature, GetSnippet and GetDocumentation, so a name that is no
// longer found would reach them as -1. ConvertText needs no row and is tested on texts of its own.
TEST(KelBuiltinCatalogue, FindsBuiltinsByExactName)
{
    const KelBuiltinCatalogue& Catalogue = KelBuiltinCatalogue::Get();
    // The count and the indices are exact, so adding or moving a row fails here first. With 430
    // rows the last index is 429; the completion tests rely on the same count.
    EXPECT_EQ(Catalogue.GetCount(), 430);
    EXPECT_EQ(Catalogue.Find("Wait"), 0);
    EXPECT_EQ(Catalogue.Find("RunScript"), 44);
    EXPECT_EQ(Catalogue.Find("GetArg"), 45);
    EXPECT_EQ(Catalogue.Find("D_AnimatedUVResetTime"), 333);
    // Names match whole and by case: a different case, a mere prefix and the empty name each give
    // -1 rather than a near match.
    EXPECT_EQ(Catalogue.Find("wait"), -1);
    EXPECT_EQ(Catalogue.Find("Wai"), -1);
    EXPECT_EQ(Catalogue.Find(""), -1);
}

TEST(KelBuiltinCatalogue, SignaturesNameTypesAndParameters)
{
    struct KelCase
    {
        const char* m_pName;
        std::string m_sLabel;
        // Begin and end of each parameter within m_sLabel, the end exclusive. In "int Wait(float
        // Time)" the parameter follows the 9 characters "int Wait(" and is 10 long, which gives
        // {9, 19}.
        std::vector<std::pair<int, int>> m_Parameters;
    };
    const KelCase Cases[] = {
        {"Wait", "int Wait(float Time)", {{9, 19}}},
        {"RandomInt", "int RandomInt(int iMin, int iMax)", {{14, 22}, {24, 32}}},
        // A declared position without name or type.
        {"D_AnimatedUVResetTime", "int D_AnimatedUVResetTime(string Dob name, any)", {{26, 41}, {43, 46}}},
        // Any number of further arguments.
        {"RunScript", "int RunScript(string ScriptName, ...)", {{14, 31}, {33, 36}}},
        {"GetArg", "void GetArg()", {}},
    };
    const KelBuiltinCatalogue& Catalogue = KelBuiltinCatalogue::Get();
    for (const KelCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pName);
        const KelBuiltinCatalogue::KelSignature Signature = Catalogue.GetSignature(Catalogue.Find(Case.m_pName));
        EXPECT_EQ(Signature.m_sLabel, Case.m_sLabel);
        EXPECT_EQ(Signature.m_Parameters, Case.m_Parameters);
    }
}

TEST(KelBuiltinCatalogue, SnippetsHaveAPlaceholderPerParameter)
{
    const KelBuiltinCatalogue& Catalogue = KelBuiltinCatalogue::Get();
    // Placeholders count from 1 and show the parameter's name alone; where a parameter has no
    // name, as the second one below, its type stands in.
    EXPECT_EQ(Catalogue.GetSnippet(Catalogue.Find("RandomInt")), "RandomInt(${1:iMin}, ${2:iMax})");
    EXPECT_EQ(Catalogue.GetSnippet(Catalogue.Find("D_AnimatedUVResetTime")),
              "D_AnimatedUVResetTime(${1:Dob name}, ${2:any})");
    EXPECT_EQ(Catalogue.GetSnippet(Catalogue.Find("GetArg")), "GetArg()");
}

TEST(KelBuiltinCatalogue, CatalogueTextsBecomeMarkdownOrPlainText)
{
    struct KelCase
    {
        std::string m_sText;
        std::string m_sMarkdown;
        std::string m_sPlain;
    };
    // Blanks around a break are dropped. A break becomes a blank line in Markdown, where a single
    // line feed would not start a new paragraph, but one line feed in plain text. A tag such as
    // <b> is kept as text, escaped for Markdown only.
    const KelCase Cases[] = {
        {"One.<br>Two.", "One.\n\nTwo.", "One.\nTwo."},
        {"One. <BR/> Two.", "One.\n\nTwo.", "One.\nTwo."},
        {"One. <br /> Two.", "One.\n\nTwo.", "One.\nTwo."},
        {"<p>One.</p><p>Two.</p>", "One.\n\nTwo.", "One.\n\nTwo."},
        {"2 * 3 [a] `c` #1 <b> a\\b", "2 \\* 3 \\[a\\] \\`c\\` \\#1 \\<b\\> a\\\\b", "2 * 3 [a] `c` #1 <b> a\\b"},
        // An underscore inside a name stays as it is.
        {"D_Print _x y_", "D_Print \\_x y\\_", "D_Print _x y_"},
    };
    for (const KelCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_sText);
        EXPECT_EQ(KelBuiltinCatalogue::ConvertText(Case.m_sText, true), Case.m_sMarkdown);
        EXPECT_EQ(KelBuiltinCatalogue::ConvertText(Case.m_sText, false), Case.m_sPlain);
    }
}

TEST(KelBuiltinCatalogue, DocumentationShowsTheManualsTexts)
{
    const KelBuiltinCatalogue& Catalogue = KelBuiltinCatalogue::Get();
    EXPECT_EQ(Catalogue.GetDocumentation(Catalogue.Find("Wait"), true),
              "```kel\n"
              "int Wait(float Time)\n"
              "```\n"
              "\n"
              "Suspends the running script for the given time, then carries on with the next statement.\n"
              "\n"
              "**Parameters**\n"
              "\n"
              "- `Time` (float): Time to wait, in seconds.\n"
              "\n"
              "**Returns** (int): No return value\n");
    EXPECT_EQ(Catalogue.GetDocumentation(Catalogue.Find("RandomInt"), false),
              "int RandomInt(int iMin, int iMax)\n"
              "\n"
              "Gives a random whole number between iMin and iMax.\n"
              "\n"
              "Parameters:\n"
              "  iMin (int): Lower bound of the range.\n"
              "  iMax (int): Upper bound of the range.\n"
              "\n"
              "Returns (int): A random whole number between iMin and iMax.\n");
    // Only two pieces are checked here; on failure the whole text is printed, since a failed find
    // tells nothing by itself.
    const std::string sRunScript = Catalogue.GetDocumentation(Catalogue.Find("RunScript"), true);
    EXPECT_NE(sRunScript.find("with GetArg.\n\nAny number of arguments"), std::string::npos) << sRunScript;
    EXPECT_NE(sRunScript.find("- `...` (any): Any number of further arguments of any types.\n"), std::string::npos)
        << sRunScript;
}
}
