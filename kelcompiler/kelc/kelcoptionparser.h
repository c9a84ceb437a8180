#ifndef KELCOPTIONPARSER_H
#define KELCOPTIONPARSER_H

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The getopt_long-style reading that kelc's and kelfmt's command lines
// share, driven by each program's own table of options: options and
// operands in any order; "--" ends the options; "-" alone is an operand;
// short options cluster ("-hofile"), and their value is the rest of the
// word or the next word; a long option takes its value as "--name=value" or
// as the next word, and may be shortened to any unambiguous beginning.
// What an option means is the program's: each one found goes to its apply
// function, in the order of the command line.
class KelcOptionParser
{
public:
    struct LongOption
    {
        const char* m_pName;
        bool m_bTakesValue;
        int m_iOption;
    };

    enum class ShortValue
    {
        NONE,
        // The rest of the word, or else the next word.
        REQUIRED,
        // Only as a word's first letter, the rest of the word (perhaps
        // empty) as its value, never the next word ("-Wall").
        REST_OF_WORD,
    };

    struct ShortOption
    {
        char m_cName;
        ShortValue m_eValue;
        int m_iOption;
    };

    // Takes one option: its number from the table, its value ("" for none)
    // and its name as messages show it ("--output", "-o"). False for a
    // usage error, with the message in rsError.
    using ApplyFunction = std::function<bool(int iOption, const std::string& sValue, const std::string& sShownName,
                                             std::string& rsError)>;

    // bEmptyNameIsPrefix: whether "--=value" names an empty beginning that
    // every long option shares (and so is ambiguous) rather than no option.
    KelcOptionParser(std::span<const LongOption> LongOptions, std::span<const ShortOption> ShortOptions,
                     bool bEmptyNameIsPrefix);

    // The command line without the program name; the words that are not
    // options are added to rOperands. False for a usage error; rsError then
    // holds the message (one line, no program name in front).
    bool Parse(const std::vector<std::string>& Arguments, const ApplyFunction& Apply,
               std::vector<std::string>& rOperands, std::string& rsError) const;

private:
    // The long option a word names: an exact name, or the only one it begins.
    const LongOption* FindLongOption(std::string_view Name, std::string& rsError) const;
    const ShortOption* FindShortOption(char cName) const;

    std::span<const LongOption> m_LongOptions;
    std::span<const ShortOption> m_ShortOptions;
    bool m_bEmptyNameIsPrefix;
};

#endif
