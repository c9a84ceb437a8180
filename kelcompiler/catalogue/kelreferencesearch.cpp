/*
 * Matches typed queries against the catalogue rows and orders the hits. The constructors cut the
 * name, parameter names and description of each row into small-letter words once, so that a search
 * only compares ready words. Find sends the query through the same SplitWords by way of Prepare,
 * which adds synonyms and marks the words that must match; RankOf then gives each function a Rank
 * or none, and Find sorts what is left. The one state the searches share is m_Functions, filled
 * during construction and only read afterwards; a function's position in it is the index that
 * RankFunction takes and a Match carries. GetWordListsAsJavaScript writes the stop words and
 * synonyms out for a script to use.
 */
#include "kelreferencesearch.h"

#include "kelsearchwords.h"

#include <algorithm>
#include <set>

namespace
{
enum KelCharacterKind
{
    SEPARATOR,
    CAPITAL,
    SMALL, // a small letter, or any byte of a character beyond ASCII
    DIGIT,
};

KelCharacterKind KindOf(char c)
{
    // Where plain char is signed, bytes from 0x80 up are negative and would fail the test below,
    // turning the letters of a UTF-8 text into separators.
    const unsigned char uc = static_cast<unsigned char>(c);
    if (uc >= 'A' && uc <= 'Z')
        return CAPITAL;
    if ((uc >= 'a' && uc <= 'z') || uc >= 0x80)
        return SMALL;
    if (uc >= '0' && uc <= '9')
        return DIGIT;
    return SEPARATOR;
}

char ToSmall(char c)
{
    // Only ASCII letters change, whatever the locale; the bytes of other characters pass through,
    // so a capital beyond ASCII does not match its small form.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool BeginsWith(std::string_view Word, std::string_view Start)
{
    // substr stops at the end of the word, so a word shorter than Start compares unequal instead
    // of being read past its end. An empty Start begins every word.
    return Word.substr(0, Start.size()) == Start;
}

// Whether some word begins with the form.
bool SomeWordBeginsWith(const std::vector<std::string>& Words, std::string_view Form)
{
    return std::any_of(Words.begin(), Words.end(), [&](const std::string& sWord) { return BeginsWith(sWord, Form); });
}

// Whether the form begins at the start of some word of a name and runs on
// over the words after it ("randomint" in random, int); when it does, the
// words it touches are marked in Touched (when given). It runs on only over
// whole words of two letters or more: a one-letter word such as the "d" of
// the driver functions would let "dist" run on as d, is, t(orch).
bool NameHolds(const std::vector<std::string>& Words, std::string_view Form, std::vector<bool>* pTouched = nullptr)
{
    bool bHolds = false;
    for (size_t i = 0; i < Words.size(); ++i)
    {
        size_t uiDone = 0; // characters of the form matched so far
        size_t j = i;
        while (j < Words.size() && uiDone < Form.size())
        {
            const std::string_view Rest = Form.substr(uiDone);
            const std::string_view Word = Words[j];
            // If the rest of the form fits in this word, the word need only begin with it;
            // otherwise the form must contain the whole word before it goes on to the next.
            // "randomi" over random, int takes 6 characters from the first word, then finds "i" at
            // the start of the second.
            if (Rest.size() <= Word.size() ? !BeginsWith(Word, Rest)
                                           : Word.size() < 2 || Rest.substr(0, Word.size()) != Word)
                break;
            uiDone += std::min(Rest.size(), Word.size());
            ++j;
        }
        // An empty form is complete before any word is looked at; j > i keeps it from counting as
        // found.
        if (uiDone == Form.size() && j > i)
        {
            bHolds = true;
            // One hit answers the yes-or-no question. With pTouched the loop goes on, since the
            // form may begin at several words and each of them is to be marked; the vector must
            // already have one element per word.
            if (!pTouched)
                return true;
            for (size_t k = i; k < j; ++k)
                (*pTouched)[k] = true;
        }
    }
    return bHolds;
}

// The description as the page shows it in words: the catalogue's line and
// paragraph breaks ("<br>", "<br/>", "<br />", "<p>", "</p>", in any case)
// are blanks.
std::string WithoutMarkup(std::string_view Text)
{
    static const std::string_view s_aMarkup[] = {"<br>", "<br/>", "<br />", "<p>", "</p>"};
    std::string sText;
    for (size_t i = 0; i < Text.size(); ++i)
    {
        size_t uiLength = 0;
        for (const std::string_view Markup : s_aMarkup)
        {
            if (Text.size() - i < Markup.size())
                continue;
            bool bSame = true;
            for (size_t k = 0; k < Markup.size() && bSame; ++k)
                bSame = ToSmall(Text[i + k]) == Markup[k];
            // At most one entry can match at a given place, because each ends with its only '>',
            // so the order of the table does not matter.
            if (bSame)
                uiLength = Markup.size();
        }
        if (uiLength == 0)
        {
            sText += Text[i];
            continue;
        }
        sText += ' ';
        // The loop's own ++i steps over the last character: "<br/>" has length 5, so i moves 4
        // here and 1 there.
        i += uiLength - 1;
    }
    return sText;
}

void AppendJavaScriptString(std::string& sOut, std::string_view Text)
{
    sOut += '"';
    for (const char c : Text)
    {
        // Only the quote and the backslash are escaped, so Text must hold no line breaks or other
        // control characters.
        if (c == '"' || c == '\\')
            sOut += '\\';
        sOut += c;
    }
    sOut += '"';
}
}

struct KelReferenceSearch::Query
{
    struct Word
    {
        std::vector<std::string> m_Forms; // the word itself, then its synonyms
        bool m_bNeeded = true;
    };
    std::vector<Word> m_Words;
    std::string m_sJoined; // the words run together
};

KelReferenceSearch::KelReferenceSearch() : KelReferenceSearch({GetAIFunctionRows(), GetDriverFunctionRows()})
{
}

KelReferenceSearch::KelReferenceSearch(std::span<const KelCatalogueRow> Rows)
{
    Add(Rows);
}

KelReferenceSearch::KelReferenceSearch(const std::vector<std::span<const KelCatalogueRow>>& Families)
{
    for (const std::span<const KelCatalogueRow> Rows : Families)
        Add(Rows);
}

void KelReferenceSearch::Add(std::span<const KelCatalogueRow> Rows)
{
    for (const KelCatalogueRow& Row : Rows)
    {
        Function TheFunction;
        TheFunction.m_pRow = &Row;
        TheFunction.m_NameWords = SplitWords(Row.m_pName ? Row.m_pName : "");
        // Run together, the name can be compared with a query however either was divided: D_Print
        // becomes "dprint", as does the query "d print".
        for (const std::string& sWord : TheFunction.m_NameWords)
            TheFunction.m_sJoinedName += sWord;
        // Only the listed positions have names.
        for (int i = 0; i < Row.m_iNumberOfArguments && i < g_ciMaxCatalogueArguments && Row.m_Arguments[i].m_pName; ++i)
            TheFunction.m_ParameterWords.push_back(SplitWords(Row.m_Arguments[i].m_pName));
        // Dropping repeats loses nothing, because a description is only asked whether some word
        // begins with a form. insert copies the word into Seen before it is moved into the list.
        std::set<std::string> Seen;
        for (std::string& sWord : SplitWords(WithoutMarkup(Row.m_pDescription ? Row.m_pDescription : "")))
            if (Seen.insert(sWord).second)
                TheFunction.m_DescriptionWords.push_back(std::move(sWord));
        m_Functions.push_back(std::move(TheFunction));
    }
}

std::vector<std::string> KelReferenceSearch::SplitWords(std::string_view Text)
{
    std::vector<std::string> Words;
    std::string sWord;
    const auto Finish = [&]()
    {
        if (!sWord.empty())
            Words.push_back(std::move(sWord));
        // A moved-from string has an unspecified value, so it is cleared before the next word is
        // built in it.
        sWord.clear();
    };
    for (size_t i = 0; i < Text.size(); ++i)
    {
        const KelCharacterKind eKind = KindOf(Text[i]);
        if (eKind == SEPARATOR)
        {
            Finish();
            continue;
        }
        // A word in progress means that the previous character was a letter or digit, since a
        // separator would have finished it.
        if (i > 0 && !sWord.empty())
        {
            const KelCharacterKind ePrevious = KindOf(Text[i - 1]);
            const bool bDigitMeetsLetter = (eKind == DIGIT) != (ePrevious == DIGIT);
            const bool bSmallMeetsCapital = ePrevious == SMALL && eKind == CAPITAL;
            // "DOBCorona": the C begins a word of its own.
            const bool bLastCapitalOfRun = ePrevious == CAPITAL && eKind == CAPITAL && i + 1 < Text.size() &&
                                           KindOf(Text[i + 1]) == SMALL;
            // In "Set3DSound" the cuts fall before 3 and before D, where digit and letter meet,
            // and before S, a capital after a capital with a small letter behind it.
            if (bDigitMeetsLetter || bSmallMeetsCapital || bLastCapitalOfRun)
                Finish();
        }
        sWord += ToSmall(Text[i]);
    }
    Finish();
    return Words;
}

bool KelReferenceSearch::IsStopWord(std::string_view Word)
{
    // The comparison is exact, so the word must already be in small letters, as SplitWords returns
    // it.
    return std::any_of(std::begin(g_apSearchStopWords), std::end(g_apSearchStopWords),
                       [&](const char* pStop) { return Word == pStop; });
}

std::vector<std::string_view> KelReferenceSearch::GetSynonyms(std::string_view Word)
{
    // A word may stand in several groups and gets one entry from each, in table order: "gun" gives
    // fire, then weapon.
    std::vector<std::string_view> Synonyms;
    for (const KelSearchSynonymGroup& Group : g_SearchSynonymGroups)
        for (const char* pWriterWord : Group.m_apWriterWords)
            if (pWriterWord && Word == pWriterWord)
                Synonyms.push_back(Group.m_pWord);
    return Synonyms;
}

KelReferenceSearch::Query KelReferenceSearch::Prepare(std::string_view Text)
{
    Query TheQuery;
    bool bAllStopWords = true;
    for (std::string& sWord : SplitWords(Text))
    {
        TheQuery.m_sJoined += sWord;
        Query::Word Word;
        Word.m_bNeeded = !IsStopWord(sWord);
        bAllStopWords = bAllStopWords && !Word.m_bNeeded;
        for (const std::string_view Synonym : GetSynonyms(sWord))
            Word.m_Forms.emplace_back(Synonym);
        // The word itself must come first, because RankOf treats form 0 as the direct match and
        // the later ones as synonyms. It is moved only here, after the joined text, the stop word
        // test and the synonym lookup have used it.
        Word.m_Forms.insert(Word.m_Forms.begin(), std::move(sWord));
        TheQuery.m_Words.push_back(std::move(Word));
    }
    // Without this, a query such as "to the" would need nothing and so match every function.
    if (bAllStopWords)
        for (Query::Word& Word : TheQuery.m_Words)
            Word.m_bNeeded = true;
    return TheQuery;
}

std::optional<KelReferenceSearch::Rank> KelReferenceSearch::RankOf(const Function& TheFunction, const Query& TheQuery)
{
    Rank TheRank;
    TheRank.m_iWholeName = !TheQuery.m_sJoined.empty() && TheQuery.m_sJoined == TheFunction.m_sJoinedName ? 0 : 1;
    const auto IsIn = [&](int iPlace, const std::string& sForm)
    {
        switch (iPlace)
        {
        case m_ciNamePlace:
            return NameHolds(TheFunction.m_NameWords, sForm);
        case m_ciParameterPlace:
            return std::any_of(TheFunction.m_ParameterWords.begin(), TheFunction.m_ParameterWords.end(),
                               [&](const std::vector<std::string>& Words) { return NameHolds(Words, sForm); });
        default:
            return SomeWordBeginsWith(TheFunction.m_DescriptionWords, sForm);
        }
    };
    for (const Query::Word& Word : TheQuery.m_Words)
    {
        // A whole-name hit keeps grade 0 and skips the word tests, which it could fail: "dprint"
        // is the whole of D_Print, yet NameHolds refuses it because "d" is too short to run on
        // from.
        if (!Word.m_bNeeded || TheRank.m_iWholeName == 0)
            continue;
        std::optional<int> Grade;
        // Places go from best to worst, with the word itself tried before its synonyms, so the
        // first hit is the lowest grade. "sleep" found as "wait" in a name gets 0 * 2 + 1 = 1,
        // ahead of a direct hit in a parameter name, 1 * 2 + 0 = 2.
        for (int iPlace = m_ciNamePlace; iPlace <= m_ciDescriptionPlace && !Grade; ++iPlace)
        {
            for (size_t uiForm = 0; uiForm < Word.m_Forms.size() && !Grade; ++uiForm)
                if (IsIn(iPlace, Word.m_Forms[uiForm]))
                    Grade = iPlace * 2 + (uiForm == 0 ? 0 : 1);
        }
        if (!Grade)
            return std::nullopt;
        // The worst grade is compared before the sum: two words graded 3 and 3 rank ahead of 0 and
        // 4, although their sum is 6 against 4.
        TheRank.m_iWorstGrade = std::max(TheRank.m_iWorstGrade, *Grade);
        TheRank.m_iGradeSum += *Grade;
    }
    // A second pass is needed because the loop above skips stop words and stops at the first form
    // that hits. For "on delay", DelayOn ends with no unmatched word and DelayLong with one.
    std::vector<bool> Touched(TheFunction.m_NameWords.size(), false);
    for (const Query::Word& Word : TheQuery.m_Words)
        for (const std::string& sForm : Word.m_Forms)
            NameHolds(TheFunction.m_NameWords, sForm, &Touched);
    TheRank.m_iUnmatchedNameWords = static_cast<int>(std::count(Touched.begin(), Touched.end(), false));
    return TheRank;
}

std::optional<KelReferenceSearch::Rank> KelReferenceSearch::RankFunction(size_t uiIndex, std::string_view Query) const
{
    // at() throws std::out_of_range for an index past the last function.
    return RankOf(m_Functions.at(uiIndex), Prepare(Query));
}

std::vector<KelReferenceSearch::Match> KelReferenceSearch::Find(std::string_view Text) const
{
    const Query TheQuery = Prepare(Text);
    std::vector<Match> Matches;
    for (size_t i = 0; i < m_Functions.size(); ++i)
    {
        // A query without words gets a default Rank for each function, and the return below comes
        // before the sort, which would otherwise put the functions in name order.
        if (TheQuery.m_Words.empty())
        {
            Matches.push_back(Match{m_Functions[i].m_pRow, i, Rank{}});
            continue;
        }
        if (const std::optional<Rank> TheRank = RankOf(m_Functions[i], TheQuery))
            Matches.push_back(Match{m_Functions[i].m_pRow, i, *TheRank});
    }
    if (TheQuery.m_Words.empty())
        return Matches;
    const auto NameOf = [](const Match& TheMatch)
    { return std::string_view(TheMatch.m_pRow->m_pName ? TheMatch.m_pRow->m_pName : ""); };
    std::sort(Matches.begin(), Matches.end(),
              [&](const Match& First, const Match& Second)
              {
                  if (First.m_Rank != Second.m_Rank)
                      return First.m_Rank < Second.m_Rank;
                  if (NameOf(First) != NameOf(Second))
                      return NameOf(First) < NameOf(Second);
                  // The index settles equal names, so no two matches tie and the result is the
                  // same on each run, although std::sort does not keep the order of equal
                  // elements.
                  return First.m_uiIndex < Second.m_uiIndex;
              });
    return Matches;
}

std::string KelReferenceSearch::GetWordListsAsJavaScript()
{
    std::string sOut = "{\"stopWords\":[";
    bool bFirst = true;
    for (const char* pStop : g_apSearchStopWords)
    {
        sOut += bFirst ? "" : ",";
        bFirst = false;
        AppendJavaScriptString(sOut, pStop);
    }
    sOut += "],\"synonyms\":{";
    // Each writer's word once, with every catalogue word it finds.
    std::vector<std::string_view> WriterWords;
    // A word listed in several groups must become a single key, since a repeated key in a
    // JavaScript object literal keeps only its last value. "gun" is therefore written once, as
    // "gun":["fire","weapon"].
    for (const KelSearchSynonymGroup& Group : g_SearchSynonymGroups)
        for (const char* pWriterWord : Group.m_apWriterWords)
            if (pWriterWord && std::find(WriterWords.begin(), WriterWords.end(), pWriterWord) == WriterWords.end())
                WriterWords.emplace_back(pWriterWord);
    bFirst = true;
    for (const std::string_view WriterWord : WriterWords)
    {
        sOut += bFirst ? "" : ",";
        bFirst = false;
        AppendJavaScriptString(sOut, WriterWord);
        sOut += ":[";
        bool bFirstWord = true;
        for (const std::string_view Word : GetSynonyms(WriterWord))
        {
            sOut += bFirstWord ? "" : ",";
            bFirstWord = false;
            AppendJavaScriptString(sOut, Word);
        }
        sOut += "]";
    }
    sOut += "}}";
    return sOut;
}
