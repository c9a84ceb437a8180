// The search of the built-in functions by a writer's words: the words texts
// are cut into, the word lists beside the catalogue, the ranking on small
// made-up tables, and the table of queries that the reference page's script
// is held to as well (kelsearchqueries.txt).

#include "kelreferencesearch.h"

#include "kelsearchwords.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{
using Words = std::vector<std::string>;

KelCatalogueRow Row(const char* pName, const char* pDescription, const char* pParameter = nullptr)
{
    KelCatalogueRow TheRow{pName, 1, INT, pParameter ? 1 : 0, FIXED_ARGUMENTS, pDescription, "", {}};
    TheRow.m_Arguments[0] = KelCatalogueArgument{FLOAT, pParameter, nullptr};
    return TheRow;
}

Words NamesFound(const KelReferenceSearch& Search, const std::string& sQuery)
{
    Words Names;
    for (const KelReferenceSearch::Match& Match : Search.Find(sQuery))
        Names.emplace_back(Match.m_pRow->m_pName);
    return Names;
}

std::string Trimmed(const std::string& sText)
{
    const size_t uiStart = sText.find_first_not_of(' ');
    if (uiStart == std::string::npos)
        return "";
    return sText.substr(uiStart, sText.find_last_not_of(' ') - uiStart + 1);
}

TEST(KelReferenceSearchTest, CutsTextsIntoWords)
{
    const std::pair<const char*, Words> Cases[] = {
        {"GetDistanceFromCharacterToCharacter", {"get", "distance", "from", "character", "to", "character"}},
        {"D_DOBCoronaEnable", {"d", "dob", "corona", "enable"}},
        {"Set3DSound", {"set", "3", "d", "sound"}},
        {"RANDOMINT", {"randomint"}},
        {"  distance, to the   PLAYER! ", {"distance", "to", "the", "player"}},
        {"a character's fMin2x", {"a", "character", "s", "f", "min", "2", "x"}},
        {"IsCharInView", {"is", "char", "in", "view"}},
        {"", {}},
        {" _-,. ", {}},
    };
    for (const auto& [pText, Expected] : Cases)
        EXPECT_EQ(KelReferenceSearch::SplitWords(pText), Expected) << pText;
}

// The word lists stay small and sound: every catalogue word of a synonym
// group is used by some function's name, parameter names or description, so
// that the group finds something; no writer's word is listed twice in a group,
// is its group's own word or a stop word (a stop word never needs to match).
TEST(KelReferenceSearchTest, WordListsAreSound)
{
    const KelReferenceSearch Search;
    std::set<std::string> Stop;
    for (const char* pStop : g_apSearchStopWords)
    {
        EXPECT_TRUE(Stop.insert(pStop).second) << pStop << " is listed twice";
        EXPECT_EQ(KelReferenceSearch::SplitWords(pStop), Words{pStop}) << pStop;
        EXPECT_TRUE(KelReferenceSearch::IsStopWord(pStop));
    }
    EXPECT_LE(Stop.size(), 40u);
    std::set<std::string> Heads;
    for (const KelSearchSynonymGroup& Group : g_SearchSynonymGroups)
    {
        EXPECT_TRUE(Heads.insert(Group.m_pWord).second) << Group.m_pWord << " heads two groups";
        EXPECT_EQ(KelReferenceSearch::SplitWords(Group.m_pWord), Words{Group.m_pWord});
        EXPECT_FALSE(Search.Find(Group.m_pWord).empty()) << "no function uses " << Group.m_pWord;
        std::set<std::string> InGroup;
        for (const char* pWriterWord : Group.m_apWriterWords)
        {
            if (!pWriterWord)
                continue;
            EXPECT_TRUE(InGroup.insert(pWriterWord).second) << pWriterWord;
            EXPECT_NE(std::string(pWriterWord), Group.m_pWord);
            EXPECT_FALSE(KelReferenceSearch::IsStopWord(pWriterWord)) << pWriterWord;
            EXPECT_EQ(KelReferenceSearch::SplitWords(pWriterWord), Words{pWriterWord});
        }
        EXPECT_FALSE(InGroup.empty()) << Group.m_pWord;
    }
    EXPECT_LE(Heads.size(), 25u);
    const std::vector<std::string_view> Gun = KelReferenceSearch::GetSynonyms("gun");
    EXPECT_EQ(std::vector<std::string>(Gun.begin(), Gun.end()), (Words{"fire", "weapon"}));
    EXPECT_TRUE(KelReferenceSearch::GetSynonyms("wait").empty());
}

// The order of the places, and of a word found itself before one found
// through a synonym; every needed word must be found; stop words need not.
TEST(KelReferenceSearchTest, RanksByPlaceThenByTheClosestName)
{
    const std::vector<KelCatalogueRow> Rows = {
        Row("HoldOn", "Keeps still for a delay."),       // "delay" in the description
        Row("Linger", "Stays.", "DelayTime"),             // in a parameter name
        Row("DelayLong", "Waits long."),                  // in the name, one word more
        Row("Delay", "Waits."),                           // the whole name
        Row("WaitABit", "Rests."),                        // "wait" through the synonym
        Row("Nap", "A short wait."),                      // "wait" in the description
        Row("Unrelated", "Something else."),
        Row("DelayOn", "Waits on."),                      // like DelayLong, but "on" is a stop word
    };
    const KelReferenceSearch Search(Rows);
    EXPECT_EQ(NamesFound(Search, "delay"),
              (Words{"Delay", "DelayLong", "DelayOn", "WaitABit", "Linger", "HoldOn", "Nap"}));
    // Every needed word must be found: only DelayLong has both.
    EXPECT_EQ(NamesFound(Search, "DELAY long"), (Words{"DelayLong"}));
    EXPECT_EQ(NamesFound(Search, "delay nothing"), Words{});
    // A stop word need not match, but raises the functions it matches:
    // DelayOn now leaves no name word unmatched, as Delay does.
    EXPECT_EQ(NamesFound(Search, "on delay"),
              (Words{"Delay", "DelayOn", "DelayLong", "WaitABit", "Linger", "HoldOn", "Nap"}));
    // A query of nothing but stop words searches for them.
    EXPECT_EQ(NamesFound(Search, "a"), (Words{"WaitABit", "Nap", "HoldOn"}));
    // No words: every function, in the given order.
    EXPECT_EQ(NamesFound(Search, " ,. ").size(), Rows.size());
    EXPECT_EQ(NamesFound(Search, "").front(), "HoldOn");

    const std::optional<KelReferenceSearch::Rank> Linger = Search.RankFunction(1, "delay");
    ASSERT_TRUE(Linger);
    EXPECT_EQ(Linger->m_iWholeName, 1);
    EXPECT_EQ(Linger->m_iWorstGrade, 2 * KelReferenceSearch::m_ciParameterPlace);
    EXPECT_EQ(Linger->m_iUnmatchedNameWords, 1);
    EXPECT_FALSE(Search.RankFunction(6, "delay"));
}

// The catalogue's descriptions are searched as the page shows them: their
// line and paragraph breaks are blanks, not words.
TEST(KelReferenceSearchTest, DescriptionMarkupIsNoWord)
{
    const std::vector<KelCatalogueRow> Rows = {Row("First", "One line.<BR>Then<p>another.</p>")};
    const KelReferenceSearch Search(Rows);
    EXPECT_EQ(NamesFound(Search, "br"), Words{});
    EXPECT_EQ(NamesFound(Search, "p"), Words{});
    EXPECT_EQ(NamesFound(Search, "then another"), Words{"First"});
}

// The table of queries, on the whole catalogue.
TEST(KelReferenceSearchTest, FindsWhatWritersLookFor)
{
    std::ifstream File(KEL_SEARCH_QUERIES_PATH);
    ASSERT_TRUE(File.is_open()) << KEL_SEARCH_QUERIES_PATH;
    const KelReferenceSearch Search;
    ASSERT_EQ(Search.GetFunctionCount(), 430u);
    int iCases = 0;
    for (std::string sLine; std::getline(File, sLine);)
    {
        if (Trimmed(sLine).empty() || Trimmed(sLine)[0] == '#')
            continue;
        const size_t uiBegins = sLine.find(" => ");
        const size_t uiExactly = sLine.find(" ==");
        const bool bExact = uiBegins == std::string::npos;
        const size_t uiAt = bExact ? uiExactly : uiBegins;
        ASSERT_NE(uiAt, std::string::npos) << sLine;
        const std::string sQuery = sLine.substr(0, uiAt);
        Words Expected;
        std::string sRest = sLine.substr(uiAt + 3);
        for (size_t uiComma; !Trimmed(sRest).empty(); sRest = uiComma == std::string::npos ? "" : sRest.substr(uiComma + 1))
        {
            uiComma = sRest.find(',');
            Expected.push_back(Trimmed(sRest.substr(0, uiComma)));
        }
        Words Found = NamesFound(Search, sQuery);
        if (!bExact && Found.size() > Expected.size())
            Found.resize(Expected.size());
        EXPECT_EQ(Found, Expected) << "query \"" << sQuery << "\"";
        ++iCases;
    }
    EXPECT_GE(iCases, 18);
}

// The page's script gets the same lists.
TEST(KelReferenceSearchTest, WordListsForThePage)
{
    const std::string sLists = KelReferenceSearch::GetWordListsAsJavaScript();
    EXPECT_TRUE(sLists.starts_with("{\"stopWords\":[\"a\",\"an\",\"the\",")) << sLists;
    EXPECT_NE(sLists.find("\"sleep\":[\"wait\"]"), std::string::npos) << sLists;
    EXPECT_NE(sLists.find("\"player\":[\"character\"]"), std::string::npos) << sLists;
    EXPECT_NE(sLists.find("\"gun\":[\"fire\",\"weapon\"]"), std::string::npos) << sLists;
    EXPECT_EQ(sLists.find("\"gun\"", sLists.find("\"gun\"") + 1), std::string::npos) << "gun listed twice";
    EXPECT_TRUE(sLists.ends_with("]}}"));
}
}
