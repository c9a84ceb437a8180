#include "kelreferencepagecreator.h"

#include "kelcataloguerow.h"
#include "kelhtmlscan.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
struct KelPageEntry
{
    // The bare id, without the "#" that m_sLink begins with; the tests put the "#" in front before
    // comparing the two.
    std::string m_sId;
    std::string m_sLink; // the href of its heading
    std::string m_sContent;
    // Where the article tag stands in the page. It can be compared only with offsets taken from
    // the same HTML string.
    size_t m_uiOffset = 0;
};

// The function entries of a page, in page order.
std::vector<KelPageEntry> GetEntries(const std::string& sHtml)
{
    std::vector<KelPageEntry> Entries;
    const std::vector<KelHtmlTag> Tags = ScanHtmlTags(sHtml);
    for (size_t i = 0; i < Tags.size(); ++i)
    {
        const std::string* pClass = FindHtmlAttribute(Tags[i], "class");
        // The class has to be exactly "fn": an article with a further class beside it would not
        // count as an entry.
        if (Tags[i].m_sName != "article" || !pClass || *pClass != "fn")
            continue;
        KelPageEntry Entry;
        Entry.m_sId = *FindHtmlAttribute(Tags[i], "id");
        Entry.m_uiOffset = Tags[i].m_uiOffset;
        Entry.m_sContent = GetElementContent(sHtml, Tags[i]);
        // Tags is a flat list in page order, so the first link after the article tag is the one in
        // its heading. The loop ends as soon as m_sLink is filled.
        for (size_t j = i + 1; j < Tags.size() && Entry.m_sLink.empty(); ++j)
        {
            if (Tags[j].m_sName == "a")
                Entry.m_sLink = *FindHtmlAttribute(Tags[j], "href");
        }
        Entries.push_back(std::move(Entry));
    }
    return Entries;
}

// The offset of the element with the id; npos when the page has none.
size_t FindId(const std::string& sHtml, const std::string& sId)
{
    // Scans the page anew on each call and returns the first match, so a repeated id does not show
    // here; the anchor test counts ids for that.
    for (const KelHtmlTag& Tag : ScanHtmlTags(sHtml))
    {
        const std::string* pId = FindHtmlAttribute(Tag, "id");
        if (pId && *pId == sId)
            return Tag.m_uiOffset;
    }
    return std::string::npos;
}

// Fills in what the naming and grouping tests do not look at: an int result, no parameters and a
// fixed argument count. The description can be set to tell rows of the same name apart.
KelCatalogueRow Row(const char* pName, const char* pDescription = "A function.")
{
    return KelCatalogueRow{pName, 1, INT, 0, FIXED_ARGUMENTS, pDescription, "No return value", {}};
}

// The key becomes the front part of the group ids: with the key "x" the group of the word Get has
// the id "x-Get".
std::string PageOf(const std::vector<KelCatalogueRow>& Rows, const std::string& sKey = "t")
{
    return KelReferencePageCreator::CreatePage({{"Test functions", "test functions", sKey, "For the test.", Rows}});
}

// The catalogue's 430 functions: one entry each, under its own name, linked
// to itself, inside its family's section.
TEST(KelReferencePageTest, EveryCatalogueRowHasOneEntryUnderItsName)
{
    const std::string sHtml = KelReferencePageCreator::CreatePage();
    const std::vector<KelPageEntry> Entries = GetEntries(sHtml);
    // Adding a row to the catalogue or taking one out changes this number.
    ASSERT_EQ(Entries.size(), 430u);

    // The map points into Entries, so Entries must not change while ById is in use.
    std::map<std::string, const KelPageEntry*> ById;
    for (const KelPageEntry& Entry : Entries)
    {
        // emplace reports false when the id is already in the map, which is how a duplicate is
        // found.
        EXPECT_TRUE(ById.emplace(Entry.m_sId, &Entry).second) << "two entries with the id " << Entry.m_sId;
        EXPECT_EQ(Entry.m_sLink, "#" + Entry.m_sId);
    }

    // The starts of the two families divide the page: an entry between them belongs to the AI
    // functions, one after the second to the driver functions. This works only while the AI family
    // comes first, hence the ASSERT_LT below.
    const size_t uiAIFamily = FindId(sHtml, "ai-functions");
    const size_t uiDriverFamily = FindId(sHtml, "driver-functions");
    ASSERT_NE(uiAIFamily, std::string::npos);
    ASSERT_NE(uiDriverFamily, std::string::npos);
    ASSERT_LT(uiAIFamily, uiDriverFamily);
    // An ASSERT inside the lambda returns from the lambda alone, so a name missing from the first
    // family does not keep the second from being checked.
    const auto CheckFamily = [&](std::span<const KelCatalogueRow> Rows, bool bDriver)
    {
        for (const KelCatalogueRow& Row : Rows)
        {
            // The catalogue's names are distinct identifiers, so each anchor
            // is the bare name.
            const auto Found = ById.find(Row.m_pName);
            ASSERT_NE(Found, ById.end()) << Row.m_pName;
            const KelPageEntry& Entry = *Found->second;
            EXPECT_NE(Entry.m_sContent.find(std::string("\">") + Row.m_pName + "</a></h4>"), std::string::npos)
                << Row.m_pName;
            // One comparison serves both families: driver rows must lie behind the driver heading,
            // AI rows must not.
            EXPECT_EQ(Entry.m_uiOffset > uiDriverFamily, bDriver) << Row.m_pName;
            EXPECT_GT(Entry.m_uiOffset, uiAIFamily) << Row.m_pName;
        }
    };
    CheckFamily(GetAIFunctionRows(), false);
    CheckFamily(GetDriverFunctionRows(), true);
}

// Repeated names and names that are no identifiers still give unique ids:
// the first row of a name keeps it, later ones count on from 2; a blank is
// written "-"; an id the page uses itself is never taken by a function.
TEST(KelReferencePageTest, RepeatedAndBlankNamesGetUniqueAnchors)
{
    const std::vector<KelCatalogueRow> Rows = {
        Row("Wait", "first Wait"),   Row("Wait", "second Wait"), Row("Wait 2", "Wait blank 2"),
        Row("Wait", "fourth Wait"),  Row("search box", "blank"), Row("Go Home", "Go blank Home"),
        Row("Go_Home", "underscore"), Row("", "no name"),
    };
    const std::string sHtml = PageOf(Rows);
    const std::vector<KelPageEntry> Entries = GetEntries(sHtml);
    ASSERT_EQ(Entries.size(), Rows.size());

    const std::map<std::string, std::string> ExpectedDescriptionById = {
        // "Wait 2" names the function Wait, which its description links to:
        // the first row of the name.
        {"Wait", "first Wait"},        {"Wait-2", "second Wait"},
        {"Wait-2-2", "<a class=\"fn-ref\" href=\"#Wait\">Wait</a> blank 2"},
        {"Wait-3", "fourth Wait"},     {"search-box-2", "blank"},    {"Go-Home", "Go blank Home"},
        {"Go_Home", "underscore"},     {"-", "no name"},
    };
    std::map<std::string, std::string> DescriptionById;
    for (const KelPageEntry& Entry : Entries)
    {
        EXPECT_EQ(Entry.m_sLink, "#" + Entry.m_sId);
        const size_t uiStart = Entry.m_sContent.find("<div class=\"fn-desc\"><p>") + 24;
        DescriptionById[Entry.m_sId] = Entry.m_sContent.substr(uiStart, Entry.m_sContent.find("</p>", uiStart) - uiStart);
    }
    EXPECT_EQ(DescriptionById, ExpectedDescriptionById);

    // Ids are unique over the whole page, the page's own included.
    std::multiset<std::string> Ids;
    for (const KelHtmlTag& Tag : ScanHtmlTags(sHtml))
        if (const std::string* pId = FindHtmlAttribute(Tag, "id"))
            Ids.insert(*pId);
    for (const std::string& sId : Ids)
        EXPECT_EQ(Ids.count(sId), 1u) << sId;
    EXPECT_EQ(Ids.count("search-box"), 1u);
}

// Names and every description reach the page as text: "<" and "&" read as
// themselves, the catalogue's <br> stays a break, no other markup gets
// through.
TEST(KelReferencePageTest, EscapesNamesAndDescriptions)
{
    // Every text field of the row carries characters special to HTML: name, description, result,
    // parameter name and parameter description. Only the <br> of the description may come out as a
    // tag; <script> and <i> must turn into visible text.
    KelCatalogueRow Tricky = {"A&B<C>",
                              1,
                              INT,
                              1,
                              FIXED_ARGUMENTS,
                              "Is a < b && c > d?<br>Then <script>alert(1)</script> runs.",
                              "\"Yes\" & 'no'",
                              {{FLOAT, "x<y", "Between 1 & 2 <i>or</i> so."}}};
    const std::string sHtml = PageOf({Tricky});
    const std::vector<KelPageEntry> Entries = GetEntries(sHtml);
    ASSERT_EQ(Entries.size(), 1u);
    const std::string& sEntry = Entries[0].m_sContent;
    // In the id each of "&", "<" and ">" turns into "-", so A&B<C> gives A-B-C-, while the visible
    // name keeps the characters as entities.
    EXPECT_EQ(Entries[0].m_sId, "A-B-C-");
    EXPECT_NE(sEntry.find("href=\"#A-B-C-\">A&amp;B&lt;C&gt;</a></h4>"), std::string::npos) << sEntry;
    EXPECT_NE(sEntry.find("<span class=\"type\">int</span> A&amp;B&lt;C&gt;(<span class=\"type\">float</span> "
                          "x&lt;y)"),
              std::string::npos)
        << sEntry;
    // A line feed follows the <br> in the page although the row's description has none.
    EXPECT_NE(sEntry.find("<p>Is a &lt; b &amp;&amp; c &gt; d?<br>\nThen &lt;script&gt;alert(1)&lt;/script&gt; "
                          "runs.</p>"),
              std::string::npos)
        << sEntry;
    EXPECT_NE(sEntry.find("<dd>Between 1 &amp; 2 &lt;i&gt;or&lt;/i&gt; so.</dd>"), std::string::npos) << sEntry;
    EXPECT_NE(sEntry.find(": &quot;Yes&quot; &amp; &#39;no&#39;</p>"), std::string::npos) << sEntry;
    // The page's one script is its own.
    size_t uiScripts = 0;
    // If the <script> of the description got through as markup, the scan would count 2.
    for (const KelHtmlTag& Tag : ScanHtmlTags(sHtml))
        uiScripts += Tag.m_sName == "script" ? 1 : 0;
    EXPECT_EQ(uiScripts, 1u);
}

// Signatures in script types with the parameter names; a position without a
// name takes "any"; a function of any number of arguments ends in "...".
TEST(KelReferencePageTest, SignaturesParametersAndResults)
{
    struct KelSignatureCase
    {
        KelCatalogueRow m_Row;
        const char* m_pSignature;
        const char* m_pParameters; // a piece of the parameter list
        const char* m_pReturns;
    };
    // GetArg has a null result text and Reset an empty one; both leave out the colon after the
    // type. Reset takes 2 arguments but describes 1, so the second is "any" in the signature and
    // "(no name)" in the list. RunScript has a null parameter description, which gives an empty
    // <dd>, and its "..." follows the one named parameter in both places.
    const KelSignatureCase Cases[] = {
        {{"Wait", 1, INT, 1, FIXED_ARGUMENTS, "Waits.", "No return value", {{FLOAT, "Time", "In seconds."}}},
         "<code><span class=\"type\">int</span> Wait(<span class=\"type\">float</span> Time)</code>",
         "<dt>Time <span class=\"type\">float</span></dt><dd>In seconds.</dd>",
         "<span class=\"label\">Returns</span> <span class=\"type\">int</span>: No return value</p>"},
        {{"GetArg", 2, VOID, 0, FIXED_ARGUMENTS, "An argument.", nullptr, {}},
         "<code><span class=\"type\">void</span> GetArg()</code>",
         "<p class=\"no-params\"><span class=\"label\">Parameters</span> none</p>",
         "<span class=\"label\">Returns</span> <span class=\"type\">void</span></p>"},
        {{"Reset", 3, QUATERNION, 2, FIXED_ARGUMENTS, "Resets.", "", {{CHARACTER, "Dob name", "The Dob."}}},
         "<code><span class=\"type\">quaternion</span> Reset(<span class=\"type\">character</span> Dob name, "
         "<span class=\"type\">any</span>)</code>",
         "<dt>(no name) <span class=\"type\">any</span></dt>",
         "<span class=\"label\">Returns</span> <span class=\"type\">quaternion</span></p>"},
        {{"RunScript", 4, POINT, 1, ANY_ARGUMENTS, "Runs.", "Nothing.", {{STRING, "Name", nullptr}}},
         "<code><span class=\"type\">point</span> RunScript(<span class=\"type\">string</span> Name, ...)</code>",
         "<dt>Name <span class=\"type\">string</span></dt><dd></dd>\n<dt>...</dt>",
         "<span class=\"label\">Returns</span> <span class=\"type\">point</span>: Nothing.</p>"},
    };
    for (const KelSignatureCase& Case : Cases)
    {
        const std::vector<KelPageEntry> Entries = GetEntries(PageOf({Case.m_Row}));
        ASSERT_EQ(Entries.size(), 1u);
        const std::string& sEntry = Entries[0].m_sContent;
        // The signature is matched together with its enclosing <p>, so nothing may stand before or
        // after it; the two checks below look for pieces only.
        EXPECT_NE(sEntry.find(std::string("<p class=\"sig\">") + Case.m_pSignature + "</p>"), std::string::npos)
            << sEntry;
        EXPECT_NE(sEntry.find(Case.m_pParameters), std::string::npos) << sEntry;
        EXPECT_NE(sEntry.find(Case.m_pReturns), std::string::npos) << sEntry;
    }
}

// The cases pin down where the word ends. A leading "D_" stays with the word after it, and digits
// stay with the word before them. A run of capitals is one word up to the capital that begins the
// next, so DOBCorona gives DOB and not DOBC. A blank or a later underscore also ends the word.
// Names such as "_Hidden" and "D_" come back whole.
TEST(KelReferencePageTest, GroupWordOfAName)
{
    const std::pair<const char*, const char*> Cases[] = {
        {"Wait", "Wait"},
        {"GetCharacterByName", "Get"},
        {"D_SetGlobalInt", "D_Set"},
        {"D_DOBCoronaEnable", "D_DOB"},
        {"D_DobPickUpEnable", "D_Dob"},
        {"D_ToStringFloat", "D_To"},
        {"Set3DSound", "Set3"},
        {"AI", "AI"},
        {"print", "print"},
        {"Get Thing", "Get"},
        {"Getx_Y", "Getx"},
        {"_Hidden", "_Hidden"},
        {"D_", "D_"},
        {"", ""},
    };
    for (const auto& [pName, pWord] : Cases)
        EXPECT_EQ(KelReferencePageCreator::GetGroupWord(pName), pWord) << pName;
}

// A word of three or more functions makes a group, the rest stand in
// "Others" at the end; in a group the functions are in name order.
TEST(KelReferencePageTest, GroupsHoldTheirFunctionsInNameOrder)
{
    // Get has exactly three functions and Play four, so both make groups; Set with two and Wait
    // with one fall to "Others". The rows are given out of order, so the sorting has to come from
    // the page creator.
    const std::string sHtml = PageOf({Row("GetC"), Row("Wait"), Row("GetA"), Row("SetB"), Row("GetB"), Row("SetA"),
                                      Row("PlayA"), Row("PlayB"), Row("PlayC"), Row("PlayD")},
                                     "x");
    const std::vector<KelPageEntry> Entries = GetEntries(sHtml);
    std::vector<std::string> Order;
    for (const KelPageEntry& Entry : Entries)
        Order.push_back(Entry.m_sId);
    // "Others" is sorted as one list over its different words: SetA, SetB, Wait.
    EXPECT_EQ(Order, (std::vector<std::string>{"GetA", "GetB", "GetC", "PlayA", "PlayB", "PlayC", "PlayD", "SetA",
                                               "SetB", "Wait"}));

    const size_t uiGet = FindId(sHtml, "x-Get");
    const size_t uiPlay = FindId(sHtml, "x-Play");
    const size_t uiOthers = FindId(sHtml, "x-Others");
    ASSERT_NE(uiGet, std::string::npos);
    ASSERT_NE(uiPlay, std::string::npos);
    ASSERT_NE(uiOthers, std::string::npos);
    // A word below the limit must not leave a heading of its own behind.
    EXPECT_EQ(FindId(sHtml, "x-Set"), std::string::npos);
    EXPECT_EQ(FindId(sHtml, "x-Wait"), std::string::npos);
    // Entries 0 to 2 are Get, 3 to 6 Play and 7 to 9 the others. Each heading has to lie between
    // the last entry of one group and the first of the next.
    EXPECT_LT(uiGet, Entries[0].m_uiOffset);
    EXPECT_LT(Entries[2].m_uiOffset, uiPlay);
    EXPECT_LT(uiPlay, Entries[3].m_uiOffset);
    EXPECT_LT(Entries[6].m_uiOffset, uiOthers);
    EXPECT_LT(uiOthers, Entries[7].m_uiOffset);
}

// One file, nothing fetched: no element loads anything, the style and the
// script are inline, links go to the page itself or to the manual's pages.
// The search box is hidden until the script shows it.
TEST(KelReferencePageTest, SelfContainedAndHiddenSearchWithoutScripts)
{
    const std::string sHtml = KelReferencePageCreator::CreatePage();
    for (const KelHtmlTag& Tag : ScanHtmlTags(sHtml))
    {
        EXPECT_EQ(FindHtmlAttribute(Tag, "src"), nullptr) << Tag.m_sName;
        EXPECT_NE(Tag.m_sName, "link");
        EXPECT_NE(Tag.m_sName, "iframe");
        EXPECT_NE(Tag.m_sName, "img");
        if (const std::string* pHref = FindHtmlAttribute(Tag, "href"))
        {
            EXPECT_TRUE(pHref->starts_with("#") || *pHref == "index.htm" || *pHref == "Information.htm" ||
                        *pHref == "guide.html")
                << *pHref;
        }
        if (const std::string* pId = FindHtmlAttribute(Tag, "id"); pId && *pId == "search-box")
        {
            EXPECT_NE(FindHtmlAttribute(Tag, "hidden"), nullptr);
        }
    }
    EXPECT_EQ(sHtml.find("url("), std::string::npos);
    EXPECT_EQ(sHtml.find("@import"), std::string::npos);
    EXPECT_NE(sHtml.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
              std::string::npos);
}
}

namespace
{
// The hrefs of the links to other entries in a piece of a page.
std::vector<std::string> ReferenceLinks(const std::string& sHtml)
{
    std::vector<std::string> Links;
    for (const KelHtmlTag& Tag : ScanHtmlTags(sHtml))
    {
        const std::string* pClass = FindHtmlAttribute(Tag, "class");
        if (Tag.m_sName == "a" && pClass && *pClass == "fn-ref")
            Links.push_back(*FindHtmlAttribute(Tag, "href"));
    }
    return Links;
}

// A function's name in a description, a parameter's or the return value's,
// links to the function's entry: whole names only, never the entry's own
// name, and the catalogue's markup stays markup.
TEST(KelReferencePageTest, NamesInDescriptionsLinkToTheirEntries)
{
    KelCatalogueRow Say = {"Say",
                           1,
                           FLOAT,
                           1,
                           FIXED_ARGUMENTS,
                           "Say waits; SayNow does not.<br>Waiting, D_Wait and Wait_ are no names; call Wait & Go.",
                           "As long as Wait(Go).",
                           {{STRING, "Text", "What to say, see Go."}}};
    const std::string sHtml = PageOf({Say, Row("Wait"), Row("Go"), Row("SayNow")});
    const std::vector<KelPageEntry> Entries = GetEntries(sHtml);
    ASSERT_EQ(Entries.size(), 4u);
    const std::string& sEntry = Entries[1].m_sContent; // Go, Say, SayNow, Wait in name order
    ASSERT_NE(sEntry.find(">Say</a></h4>"), std::string::npos) << sEntry;
    EXPECT_EQ(ReferenceLinks(sEntry), (std::vector<std::string>{"#SayNow", "#Wait", "#Go", "#Go", "#Wait", "#Go"}));
    EXPECT_NE(sEntry.find("<p>Say waits; <a class=\"fn-ref\" href=\"#SayNow\">SayNow</a> does not.<br>\nWaiting, "
                          "D_Wait and Wait_ are no names; call <a class=\"fn-ref\" href=\"#Wait\">Wait</a> &amp; "
                          "<a class=\"fn-ref\" href=\"#Go\">Go</a>.</p>"),
              std::string::npos)
        << sEntry;
}

// In the catalogue, 124 functions are named in other functions'
// descriptions (the functions', their parameters' and their return values');
// each is linked, and every link reaches an entry.
TEST(KelReferencePageTest, TheCatalogueNames124FunctionsInItsDescriptions)
{
    const std::string sHtml = KelReferencePageCreator::CreatePage();
    std::set<std::string> Ids;
    for (const KelPageEntry& Entry : GetEntries(sHtml))
        Ids.insert(Entry.m_sId);
    const std::vector<std::string> Links = ReferenceLinks(sHtml);
    std::set<std::string> Linked(Links.begin(), Links.end());
    EXPECT_EQ(Linked.size(), 124u);
    for (const std::string& sLink : Linked)
        EXPECT_EQ(Ids.count(sLink.substr(1)), 1u) << sLink;
    // Two mentions looked up by hand: PlayAnim's description names Wait, and
    // Say's names SayWithoutSuspend.
    EXPECT_EQ(Linked.count("#Wait"), 1u);
    EXPECT_EQ(Linked.count("#SayWithoutSuspend"), 1u);
}
}
