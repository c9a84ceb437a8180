// guide.html: the script writer's guide as a page of the manual folder. Its
// headings carry the ids the guide's own links use, every link of it lands,
// and it loads nothing from anywhere.
#include "kelguidepagecreator.h"

#include "kelhtmlscan.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
std::string ReadGuideMarkdown()
{
    std::ifstream File(std::string(KEL_SOURCE_DIR) + "/docs/guide.md", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

// GitHub's ids of headings, which the guide's links are written against.
TEST(KelGuidePageTest, HeadingIdsAreTheOnesTheGuideLinksTo)
{
    const std::pair<const char*, const char*> Cases[] = {
        {"Common mistakes", "common-mistakes"},
        {"if, else, while and blocks", "if-else-while-and-blocks"},
        {"C0001: syntax error, or a name that was never declared",
         "c0001-syntax-error-or-a-name-that-was-never-declared"},
        {"1 + 2 * 3 is 9", "1--2--3-is-9"},
        {"A missing ; is reported on the next line", "a-missing--is-reported-on-the-next-line"},
        {"Same = Count == 3", "same--count--3"},
        {"a_b-c (d)", "a_b-c-d"},
        {"Über", "Über"},
    };
    for (const auto& [pText, pId] : Cases)
        EXPECT_EQ(KelGuidePageCreator::GetHeadingId(pText), pId) << pText;

    // The text of a heading is read from its HTML; a heading seen before gets
    // "-1", then "-2".
    EXPECT_EQ(KelGuidePageCreator::AddHeadingIds("<h1>A <code>x &amp;&lt;</code></h1>\n<h2>Same</h2><h3>Same</h3>"
                                                 "<h2>Same</h2><hr><h4>&#39;q&#39; &quot;r&quot;</h4>"),
              "<h1 id=\"a-x-\">A <code>x &amp;&lt;</code></h1>\n<h2 id=\"same\">Same</h2><h3 id=\"same-1\">Same</h3>"
              "<h2 id=\"same-2\">Same</h2><hr><h4 id=\"q-r\">&#39;q&#39; &quot;r&quot;</h4>");
}

// The page as kelc writes it, with its tags and the ids they carry; made
// for each test (the page is small and cheap to make).
class KelGuidePageBuiltTest : public ::testing::Test
{
protected:
    KelGuidePageBuiltTest() : m_sPage(KelGuidePageCreator::CreatePage()), m_Tags(ScanHtmlTags(m_sPage))
    {
        for (const KelHtmlTag& Tag : m_Tags)
            if (const std::string* pId = FindHtmlAttribute(Tag, "id"))
                ++m_Ids[*pId];
    }
    const std::string m_sPage;
    const std::vector<KelHtmlTag> m_Tags;
    std::map<std::string, int> m_Ids;
};

// Every heading of docs/guide.md is on the page with its id, and every link
// the Markdown writes to a place in the guide reaches it.
TEST_F(KelGuidePageBuiltTest, EveryHeadingAndEveryLinkOfTheGuide)
{
    const std::string sMarkdown = ReadGuideMarkdown();
    ASSERT_FALSE(sMarkdown.empty());
    size_t uiHeadings = 0;
    size_t uiTables = 0; // delimiter rows, "|---|..."
    bool bInFence = false;
    for (size_t uiLine = 0; uiLine < sMarkdown.size();)
    {
        const size_t uiEnd = sMarkdown.find('\n', uiLine);
        const std::string sLine = sMarkdown.substr(uiLine, uiEnd - uiLine);
        uiLine = uiEnd == std::string::npos ? sMarkdown.size() : uiEnd + 1;
        if (sLine.starts_with("```"))
            bInFence = !bInFence;
        if (!bInFence && sLine.starts_with("#"))
            ++uiHeadings;
        if (!bInFence && sLine.starts_with("|---"))
            ++uiTables;
    }
    size_t uiPageHeadings = 0;
    size_t uiPageTables = 0;
    size_t uiPageLinks = 0; // to places in the page
    for (const KelHtmlTag& Tag : m_Tags)
    {
        if (Tag.m_sName.size() == 2 && Tag.m_sName[0] == 'h' && Tag.m_sName[1] >= '1' && Tag.m_sName[1] <= '6')
        {
            ++uiPageHeadings;
            EXPECT_NE(FindHtmlAttribute(Tag, "id"), nullptr) << Tag.m_sName << " at " << Tag.m_uiOffset;
        }
        uiPageTables += Tag.m_sName == "table" ? 1 : 0;
        const std::string* pHref = FindHtmlAttribute(Tag, "href");
        uiPageLinks += pHref && pHref->starts_with("#") ? 1 : 0;
    }
    EXPECT_GT(uiHeadings, 50u);
    EXPECT_EQ(uiPageHeadings, uiHeadings);
    EXPECT_GT(uiTables, 10u);
    EXPECT_EQ(uiPageTables, uiTables);

    std::set<std::string> Targets;
    size_t uiLinks = 0;
    for (size_t i = sMarkdown.find("](#"); i != std::string::npos; i = sMarkdown.find("](#", i + 1), ++uiLinks)
        Targets.insert(sMarkdown.substr(i + 3, sMarkdown.find(')', i) - i - 3));
    EXPECT_GT(Targets.size(), 30u);
    EXPECT_EQ(uiPageLinks, uiLinks);
    for (const std::string& sTarget : Targets)
        EXPECT_EQ(m_Ids.count(sTarget), 1u) << "the guide links to #" << sTarget << ", which the page lacks";
    for (const auto& [sId, iCount] : m_Ids)
        EXPECT_EQ(iCount, 1) << "id " << sId;
    for (const KelHtmlTag& Tag : m_Tags)
    {
        if (const std::string* pHref = FindHtmlAttribute(Tag, "href"); pHref && pHref->starts_with("#"))
        {
            EXPECT_EQ(m_Ids.count(pHref->substr(1)), 1u) << *pHref;
        }
    }
}

// One file that loads nothing: inline style, no script, no image, no font;
// its only links outside itself go to the manual's pages beside it. The
// guide's tables are tables (counted above).
TEST_F(KelGuidePageBuiltTest, SelfContained)
{
    std::set<std::string> Outside;
    size_t uiTables = 0;
    for (const KelHtmlTag& Tag : m_Tags)
    {
        EXPECT_EQ(FindHtmlAttribute(Tag, "src"), nullptr) << Tag.m_sName;
        for (const char* pLoader : {"link", "script", "img", "iframe", "object", "embed"})
            EXPECT_NE(Tag.m_sName, pLoader);
        uiTables += Tag.m_sName == "table" ? 1 : 0;
        if (const std::string* pHref = FindHtmlAttribute(Tag, "href"); pHref && !pHref->starts_with("#"))
            Outside.insert(*pHref);
    }
    EXPECT_EQ(Outside, (std::set<std::string>{"index.htm", "reference.html"}));
    EXPECT_GT(uiTables, 10u);
    EXPECT_EQ(m_sPage.find("url("), std::string::npos);
    EXPECT_EQ(m_sPage.find("@import"), std::string::npos);
    EXPECT_EQ(m_sPage.find("@font-face"), std::string::npos);
    EXPECT_NE(m_sPage.find("<title>Writing Kel scripts</title>"), std::string::npos);
    EXPECT_NE(m_sPage.find("<h1 id=\"writing-kel-scripts\">Writing Kel scripts</h1>"), std::string::npos);
}
}
