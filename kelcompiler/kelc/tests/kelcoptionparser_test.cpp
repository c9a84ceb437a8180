// The shared option reading, on a small table of its own: what neither
// program's table shows (a value-taking letter only at a word's start, both
// ways of reading an empty long name, a prefix three options share).

#include "kelcoptionparser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Words = std::vector<std::string>;

// "al" begins three of these names, while "alp", "als" and "be" each fit just one, so the table
// gives both ambiguous and unique short forms. The number is what reaches Apply, and true marks a
// name that takes an argument.
constexpr KelcOptionParser::LongOption s_aLongOptions[] = {
    {"alpha", false, 1},
    {"also", true, 2},
    {"alto", false, 3},
    {"beta", true, 4},
};

// 'a' and 'b' carry the numbers of "alpha" and "beta", so both spellings reach Apply as the same
// option and differ only in the shown name.
constexpr KelcOptionParser::ShortOption s_aShortOptions[] = {
    {'a', KelcOptionParser::ShortValue::NONE, 1},
    {'b', KelcOptionParser::ShortValue::REQUIRED, 4},
    {'X', KelcOptionParser::ShortValue::REST_OF_WORD, 5},
};

struct KelcParserCase
{
    Words m_Arguments;
    bool m_bEmptyNameIsPrefix;
    // Each option taken as "number:shown name=value", then the operands in
    // brackets; or the usage error.
    const char* m_pExpected;
};

// One string holds the options in the order taken, their values and the operands, so a single
// comparison checks them all. A failed parse gives the error alone: for "-a --beta=bad -c" the
// "-a" already taken is dropped, and the invalid "-c" is not reported because reading stops at the
// refused value.
std::string Parse(const KelcParserCase& Case)
{
    const KelcOptionParser Parser(s_aLongOptions, s_aShortOptions, Case.m_bEmptyNameIsPrefix);
    std::string sTaken;
    // Stands in for a program that refuses a value: returning false must end the parse and pass
    // this error on unchanged.
    const auto Apply = [&sTaken](int iOption, const std::string& sValue, const std::string& sShownName,
                                 std::string& rsError) {
        if (sValue == "bad")
        {
            rsError = "bad value for " + sShownName;
            return false;
        }
        sTaken += std::to_string(iOption) + ":" + sShownName + "=" + sValue + " ";
        return true;
    };
    std::vector<std::string> Operands;
    std::string sError;
    if (!Parser.Parse(Case.m_Arguments, Apply, Operands, sError))
        return sError;
    for (const std::string& sOperand : Operands)
        sTaken += "[" + sOperand + "]";
    return sTaken;
}

TEST(KelcOptionParserTest, ReadsTheTable)
{
    // In "-abv w" the letter 'b' takes the rest of its word, "v", and "w" stays an operand; in
    // "-ab w" nothing is left in the word, so 'b' takes "w". 'X' never takes the next word.
    const KelcParserCase aCases[] = {
        {{"--alp", "--als=v", "--be", "w", "x"}, true, "1:--alpha= 2:--also=v 4:--beta=w [x]"},
        {{"--al"}, true, "option '--al' is ambiguous; possibilities: '--alpha' '--also' '--alto'"},
        {{"--al=v"}, false, "option '--al' is ambiguous; possibilities: '--alpha' '--also' '--alto'"},
        {{"--=v"}, true, "option '--' is ambiguous; possibilities: '--alpha' '--also' '--alto' '--beta'"},
        {{"--=v"}, false, "unrecognized option '--'"},
        {{"--gamma"}, true, "unrecognized option '--gamma'"},
        {{"--alto=v"}, true, "option '--alto' doesn't allow an argument"},
        {{"--beta"}, true, "option '--beta' requires an argument"},
        {{"--beta="}, true, "4:--beta= "},
        {{"-abv", "w"}, true, "1:-a= 4:-b=v [w]"},
        {{"-ab", "w"}, true, "1:-a= 4:-b=w "},
        {{"-a", "-b"}, true, "option requires an argument -- 'b'"},
        {{"-X", "w"}, true, "5:-X= [w]"},
        {{"-Xab"}, true, "5:-X=ab "},
        {{"-aX"}, true, "invalid option -- 'X'"},
        {{"-ac"}, true, "invalid option -- 'c'"},
        {{"-", "--", "-a", "--alpha"}, true, "[-][-a][--alpha]"},
        {{"-a", "--beta=bad", "-c"}, true, "bad value for --beta"},
        {{"-bbad"}, true, "bad value for -b"},
    };
    for (const KelcParserCase& Case : aCases)
    {
        std::string sWords;
        for (const std::string& sWord : Case.m_Arguments)
            sWords += " " + sWord;
        EXPECT_EQ(Parse(Case), Case.m_pExpected) << "arguments:" << sWords;
    }
}
}
