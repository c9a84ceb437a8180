#ifndef KELREFERENCESEARCH_H
#define KELREFERENCESEARCH_H

#include "kelcataloguerow.h"

#include <compare>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Finds built-in functions by the words a script writer types: "wait",
// "distance to the player", "make the unit wait". The reference page's search
// box runs the same rule in its script (GetWordListsAsJavaScript gives it the
// word lists); a completion list can rank its candidates with it too.
//
// Words. Every text (query, name, parameter name, description) is cut into
// words: runs of letters and digits, split where a digit meets a letter, where
// a small letter meets a capital, and before the last capital of a run of
// capitals that a small letter follows. Words are compared in small letters.
// "GetDistanceFromCharacterToCharacter" has the words get, distance, from,
// character, to, character; "D_DOBCoronaEnable" has d, dob, corona, enable;
// "Set3DSound" has set, 3, d, sound.
//
// Matching. A query word matches a word of a text that begins with it
// ("dist" matches "distance", "wait" matches "waits"); in a name or a
// parameter name it may also run on over the words after that one
// ("randomint" and "waitfor" match RandomInt and D_WaitForResume). A
// function matches when every query word matches a word of its name, of one
// of its parameter names or of its description (whose <br> and <p> are
// blanks), either itself or through a synonym
// (kelsearchwords.h: "sleep" also matches "wait"). Stop words ("the", "to",
// "make", "unit") need not match; when they do, they raise the function. A
// query of nothing but stop words searches for them like any other words.
//
// Ranking, best first:
//  1. the query is the whole name ("wait" for Wait, "d print" for D_Print):
//     such a function always matches;
//  2. the worst place that a needed query word was found in: the name, then
//     a parameter name, then the description; a word found there only
//     through a synonym counts just after one found there itself;
//  3. the same summed over the needed query words;
//  4. the fewest words of the name that no query word (stop words and
//     synonyms included) matches: the closest name;
//  5. the name in character order, then the order the functions were given.
class KelReferenceSearch
{
public:
    // How well a function matches; smaller is better.
    struct Rank
    {
        int m_iWholeName = 1;         // 0: the query is the whole name
        int m_iWorstGrade = 0;        // 0 to 5: place * 2, + 1 when only through a synonym
        int m_iGradeSum = 0;          // over the needed query words
        int m_iUnmatchedNameWords = 0;
        auto operator<=>(const Rank&) const = default;
    };

    // One function found.
    struct Match
    {
        const KelCatalogueRow* m_pRow = nullptr;
        size_t m_uiIndex = 0; // its position among the functions searched
        Rank m_Rank;
    };

    // The places a query word is found in, best first.
    static constexpr int m_ciNamePlace = 0;
    static constexpr int m_ciParameterPlace = 1;
    static constexpr int m_ciDescriptionPlace = 2;

    // Searches the catalogue: the AI functions, then the driver functions.
    KelReferenceSearch();
    // Searches the given rows, which must outlive the search, in this order.
    explicit KelReferenceSearch(std::span<const KelCatalogueRow> Rows);
    explicit KelReferenceSearch(const std::vector<std::span<const KelCatalogueRow>>& Families);

    // The functions the query matches, best first. A query without words
    // (empty, blanks, punctuation) matches every function, in the given order.
    std::vector<Match> Find(std::string_view Query) const;

    // How well the function at Index matches the query; none when it does not.
    std::optional<Rank> RankFunction(size_t uiIndex, std::string_view Query) const;

    size_t GetFunctionCount() const { return m_Functions.size(); }
    const KelCatalogueRow& GetFunction(size_t uiIndex) const { return *m_Functions[uiIndex].m_pRow; }

    // The words of a text, in small letters, in order.
    static std::vector<std::string> SplitWords(std::string_view Text);
    static bool IsStopWord(std::string_view Word);
    // The catalogue's words that a query word also finds ("sleep": "wait").
    static std::vector<std::string_view> GetSynonyms(std::string_view Word);

    // The stop words and synonym groups as a JavaScript object literal:
    // {"stopWords":["a",...],"synonyms":{"delay":["wait"],...}}.
    static std::string GetWordListsAsJavaScript();

private:
    struct Function
    {
        const KelCatalogueRow* m_pRow = nullptr;
        std::vector<std::string> m_NameWords;
        std::vector<std::vector<std::string>> m_ParameterWords; // per parameter
        std::vector<std::string> m_DescriptionWords; // each once
        std::string m_sJoinedName;                   // the name's words run together
    };
    struct Query;

    void Add(std::span<const KelCatalogueRow> Rows);
    static Query Prepare(std::string_view Text);
    static std::optional<Rank> RankOf(const Function& TheFunction, const Query& TheQuery);

    std::vector<Function> m_Functions;
};

#endif
