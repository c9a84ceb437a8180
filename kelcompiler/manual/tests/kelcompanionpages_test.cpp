#include "kelmanualcompanionpages.h"

#include "kelhtmlscan.h"
#include "kelmanualpagestestutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The texts between each Start and the End after it, in order.
std::vector<std::string> Between(const std::string& sText, const std::string& sStart, const std::string& sEnd)
{
    std::vector<std::string> Pieces;
    for (size_t i = sText.find(sStart); i != std::string::npos; i = sText.find(sStart, i))
    {
        i += sStart.size();
        const size_t uiEnd = sText.find(sEnd, i);
        if (uiEnd == std::string::npos)
            break;
        Pieces.push_back(sText.substr(i, uiEnd - i));
        i = uiEnd + sEnd.size();
    }
    return Pieces;
}

// A row of Information.htm's type code table: code, type and count.
struct KelTypeRow
{
    std::string m_sCode;
    std::string m_sType;
    int m_iFunctions = -1;
};

std::vector<KelTypeRow> GetTypeCodeRows(const std::string& sInformation)
{
    std::vector<KelTypeRow> Rows;
    for (const std::string& sRow : Between(sInformation, "<tr><td><code>", "</tr>"))
    {
        KelTypeRow Row;
        Row.m_sCode = sRow.substr(0, sRow.find("</code>"));
        const std::vector<std::string> Cells = Between(sRow, "<td", "</td>");
        if (Cells.size() != 3)
            continue;
        // The type cell, with the script's keyword in <code>.
        std::string sType = Cells[0].substr(Cells[0].find('>') + 1);
        if (sType.starts_with("<code>"))
            sType = sType.substr(6, sType.size() - 13);
        Row.m_sType = sType;
        Row.m_iFunctions = std::stoi(Cells[1].substr(Cells[1].find('>') + 1));
        Rows.push_back(Row);
    }
    return Rows;
}

std::vector<std::pair<std::string, std::string>> CodesAndTypes(const std::vector<KelTypeRow>& Rows)
{
    std::vector<std::pair<std::string, std::string>> Pairs;
    for (const KelTypeRow& Row : Rows)
        Pairs.emplace_back(Row.m_sCode, Row.m_sType);
    return Pairs;
}

// The definition lines of Manual.htm, one per block.
std::vector<std::string> GetDefinitionLines(const std::string& sManual)
{
    std::vector<std::string> Lines;
    for (const std::string& sAnchor : Between(sManual, "<A ID=\"", "</A>"))
        Lines.push_back(sAnchor.substr(sAnchor.find("\">") + 2));
    return Lines;
}

class KelCompanionPagesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pFolder = std::make_unique<KelPagesScratchFolder>();
        const KelRunResult Result = RunManualPages(s_pFolder->GetPath());
        ASSERT_EQ(Result.m_iStatus, 0) << Result.m_sOutput;
    }
    static void TearDownTestSuite()
    {
        s_pFolder.reset();
    }
    static std::string Read(const char* pName) { return ReadWholeFile(s_pFolder->GetPath() / pName); }

    static inline std::unique_ptr<KelPagesScratchFolder> s_pFolder;
};

// The frame set: the index on one side, the frame "main" that the index's
// links target on the other, showing Information.htm first.
TEST_F(KelCompanionPagesTest, IndexIsTheFrameSet)
{
    const std::string sIndex = Read("index.htm");
    EXPECT_EQ(sIndex, KelManualCompanionPages::CreateIndexPage());
    std::vector<std::pair<std::string, std::string>> Frames; // name, src
    size_t uiFramesets = 0;
    for (const KelHtmlTag& Tag : ScanHtmlTags(sIndex))
    {
        uiFramesets += Tag.m_sName == "frameset" ? 1 : 0;
        if (Tag.m_sName == "frame")
        {
            const std::string* pName = FindHtmlAttribute(Tag, "name");
            const std::string* pSource = FindHtmlAttribute(Tag, "src");
            Frames.emplace_back(pName ? *pName : "", pSource ? *pSource : "");
        }
    }
    EXPECT_EQ(uiFramesets, 1u);
    EXPECT_EQ(Frames, (std::vector<std::pair<std::string, std::string>>{{"contents", "Contents.htm"},
                                                                        {"main", "Information.htm"}}));
}

// Every type has its row, with the code Manual.htm writes for it; {v}
// stands for both UNDEFINED and VOID.
TEST_F(KelCompanionPagesTest, TypeCodeTableNamesEveryType)
{
    const std::string sInformation = Read("Information.htm");
    EXPECT_EQ(sInformation, KelManualCompanionPages::CreateInformationPage());
    const std::vector<KelTypeRow> Rows = GetTypeCodeRows(sInformation);
    EXPECT_EQ(CodesAndTypes(Rows), (std::vector<std::pair<std::string, std::string>>{
                                                 {"{v}", "any"},
                                                 {"{v}", "void"},
                                                 {"{s}", "string"},
                                                 {"{i}", "int"},
                                                 {"{f}", "float"},
                                                 {"{b}", "bool"},
                                                 {"{p}", "point"},
                                                 {"{w}", "waypoint"},
                                                 {"{c}", "character"},
                                                 {"{o}", "object"},
                                                 {"{q}", "quaternion"},
                                             }));
    // Counted in the catalogue by hand: the three functions with a position
    // of no type; 24 that return VOID; none with BOOL, WAYPOINT or OBJECT;
    // MakeQuaternion, D_GetAngleForCameraToFacePoint, D_PlayerRotateExt,
    // D_RestrictViewAngle, D_PlayerGlance and D_ToStringQuaternion.
    std::map<std::string, int> Counts;
    for (const KelTypeRow& Row : Rows)
        Counts[Row.m_sType] = Row.m_iFunctions;
    EXPECT_EQ(Counts.at("any"), 3);
    EXPECT_EQ(Counts.at("void"), 24);
    EXPECT_EQ(Counts.at("bool"), 0);
    EXPECT_EQ(Counts.at("waypoint"), 0);
    EXPECT_EQ(Counts.at("object"), 0);
    EXPECT_EQ(Counts.at("quaternion"), 6);
}

// Every code in Manual.htm's definition lines is explained, and the
// examples Information.htm shows are lines of the manual as it is.
TEST_F(KelCompanionPagesTest, CoversEveryCodeAndExampleOfTheManual)
{
    const std::string sInformation = Read("Information.htm");
    const std::string sManual = Read("Manual.htm");
    std::set<std::string> Explained;
    for (const KelTypeRow& Row : GetTypeCodeRows(sInformation))
        Explained.insert(Row.m_sCode);

    const std::vector<std::string> Lines = GetDefinitionLines(sManual);
    ASSERT_EQ(Lines.size(), 430u);
    std::set<std::string> Used;
    for (const std::string& sLine : Lines)
        for (const std::string& sCode : Between(sLine, "{", "}"))
            Used.insert("{" + sCode + "}");
    // The catalogue's types: all but BOOL, WAYPOINT and OBJECT.
    EXPECT_EQ(Used, (std::set<std::string>{"{v}", "{s}", "{i}", "{f}", "{p}", "{c}", "{q}"}));
    for (const std::string& sCode : Used)
        EXPECT_EQ(Explained.count(sCode), 1u) << sCode;

    const std::vector<std::string> Examples = Between(sInformation, "<code class=\"line\">", "</code>");
    EXPECT_EQ(Examples.size(), 2u);
    for (const std::string& sExample : Examples)
    {
        const std::string sLine = DecodeHtmlText(sExample);
        EXPECT_NE(std::find(Lines.begin(), Lines.end(), sLine), Lines.end()) << sLine;
    }
}

// The functions that take any number of arguments are named, each linked
// to its entry on the reference page; the guide is a page of the folder.
TEST_F(KelCompanionPagesTest, NamesTheVariableArgumentFunctionsAndLinksTheGuide)
{
    const std::string sInformation = Read("Information.htm");
    const size_t uiNames = sInformation.find("<span class=\"names\">");
    ASSERT_NE(uiNames, std::string::npos);
    const std::string sNames = sInformation.substr(uiNames, sInformation.find("</span>", uiNames) - uiNames);
    std::vector<std::string> Links;
    for (const KelHtmlTag& Tag : ScanHtmlTags(sNames))
        if (const std::string* pHref = FindHtmlAttribute(Tag, "href"))
            Links.push_back(*pHref);
    EXPECT_EQ(Links, (std::vector<std::string>{"reference.html#RunScriptEx", "reference.html#RunScript",
                                               "reference.html#SendEventEx", "reference.html#RunGameScriptEx"}));

    EXPECT_STREQ(KelManualCompanionPages::GetGuideLink(), "guide.html");
    EXPECT_NE(sInformation.find("<a href=\"guide.html\" target=\"_top\">the guide</a>"), std::string::npos);
    // None of these functions checks an argument, as the compiler does it
    // (RunScript(1) compiles): the page says so.
    EXPECT_NE(sInformation.find("the compiler checks none of them"), std::string::npos);
}
}
