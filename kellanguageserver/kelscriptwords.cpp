/*
 * Answers questions about single words of the script language from one constant table. FindWord
 * does the lookup for GetKind and Describe, and WordsOfKind filters the same table for the keyword
 * lists, so a word added there reaches all of them. IsName looks at the characters alone and does
 * not consult the table.
 */
#include "kelscriptwords.h"

#include "keldatatype.h"

#include <string>

namespace
{
struct KelWord
{
    std::string_view m_Word; // lower case
    KelScriptWords::KelWordKind m_eKind;
    std::string_view m_Description;
};

using enum KelScriptWords::KelWordKind;

const KelWord s_Words[] = {
    {"if", STATEMENT, "`if (condition) statement` runs the statement when the condition is true; an `else` may follow."},
    {"else", STATEMENT, "`else statement` runs the statement when the condition of the `if` before it is false."},
    {"while", STATEMENT, "`while (condition) statement` runs the statement again and again while the condition is true."},
    {"print", STATEMENT, "`print expression;` prints the value of the expression when the script runs, for testing."},
    {"input", STATEMENT, "`input name;` names a declared variable; the compiled script reads nothing for it."},
    {"int", TYPE, "`int`: a whole number from -2147483648 to 2147483647."},
    {"float", TYPE, "`float`: a number with a fraction, about 7 digits precise."},
    {"string", TYPE, "`string`: a text."},
    {"point", TYPE, "`point`: a position or a direction, three floats x, y, z."},
    {"waypoint", TYPE, "`waypoint`: a waypoint of the level."},
    {"character", TYPE, "`character`: a character of the level, such as `Me` or `Player`."},
    {"object", TYPE, "`object`: an object of the level."},
    {"quaternion", TYPE, "`quaternion`: a rotation, four floats w, x, y, z."},
    {"switch", RESERVED, "`switch` is a reserved word: it has no use in scripts, but it cannot be a name."},
    {"case", RESERVED, "`case` is a reserved word: it has no use in scripts, but it cannot be a name."},
    {"default", RESERVED, "`default` is a reserved word: it has no use in scripts, but it cannot be a name."},
};

// Finds a word in lower case or with just its first letter as a capital: "if" and "If" match, "IF"
// does not, because everything after the first letter is compared exactly. The result points into
// the static table and stays valid; null means no such word.
const KelWord* FindWord(std::string_view Word)
{
    if (Word.empty())
        return nullptr;
    for (const KelWord& Entry : s_Words)
    {
        if (Entry.m_Word.size() != Word.size() || Entry.m_Word.substr(1) != Word.substr(1))
            continue;
        const char cFirst = Entry.m_Word[0];
        // The capital is computed from the lower-case letter: 'i' - 'a' + 'A' is 'I'. This holds
        // only while each entry starts with a letter from a to z.
        if (Word[0] == cFirst || Word[0] == static_cast<char>(cFirst - 'a' + 'A'))
            return &Entry;
    }
    return nullptr;
}

std::vector<std::string_view> WordsOfKind(KelScriptWords::KelWordKind eKind)
{
    std::vector<std::string_view> Words;
    for (const KelWord& Entry : s_Words)
        if (Entry.m_eKind == eKind)
            Words.push_back(Entry.m_Word);
    return Words;
}
}

const std::vector<std::string_view>& KelScriptWords::GetStatementKeywords()
{
    // Built on the first call and then kept, so the returned reference stays valid. The views
    // point at string literals, which live as long as the program.
    static const std::vector<std::string_view> s_Keywords = WordsOfKind(STATEMENT);
    return s_Keywords;
}

const std::vector<std::string_view>& KelScriptWords::GetTypeKeywords()
{
    static const std::vector<std::string_view> s_Keywords = WordsOfKind(TYPE);
    return s_Keywords;
}

KelScriptWords::KelWordKind KelScriptWords::GetKind(std::string_view Word)
{
    const KelWord* pWord = FindWord(Word);
    return pWord ? pWord->m_eKind : NONE;
}

std::string KelScriptWords::Describe(std::string_view Word)
{
    const KelWord* pWord = FindWord(Word);
    return pWord ? std::string(pWord->m_Description) : std::string();
}

// A keyword passes too: "while" is a name by its characters, so a caller that needs a free name
// must ask GetKind as well.
bool KelScriptWords::IsName(std::string_view Text)
{
    // Explicit ranges keep the result independent of the locale, and bytes outside ASCII fail.
    const auto IsLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (Text.empty() || !IsLetter(Text[0]))
        return false;
    for (char c : Text)
        if (!IsLetter(c) && !(c >= '0' && c <= '9'))
            return false;
    return true;
}

std::string_view KelScriptWords::GetTypeName(int iDataType)
{
    return GetScriptTypeName(iDataType);
}
