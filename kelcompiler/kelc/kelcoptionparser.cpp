/*
 * Reads the words from left to right and sorts them into operands, long options and clusters of
 * short ones, looking options up in the caller's tables and handing each to Apply. The first error
 * ends the reading; options applied and operands added before it stay as they are.
 */
#include "kelcoptionparser.h"

// The spans only refer to the caller's tables, which must outlive the parser.
KelcOptionParser::KelcOptionParser(std::span<const LongOption> LongOptions, std::span<const ShortOption> ShortOptions,
                                   bool bEmptyNameIsPrefix)
    : m_LongOptions(LongOptions), m_ShortOptions(ShortOptions), m_bEmptyNameIsPrefix(bEmptyNameIsPrefix)
{
}

// An exact name returns at once, even after longer names have matched as beginnings. With "out"
// and "out-dir" in the table, "out" finds the first and "ou" is ambiguous.
const KelcOptionParser::LongOption* KelcOptionParser::FindLongOption(std::string_view Name, std::string& rsError) const
{
    const LongOption* pFound = nullptr;
    std::string sCandidates;
    int iMatches = 0;
    for (const LongOption& Option : m_LongOptions)
    {
        const std::string_view OptionName(Option.m_pName);
        if (OptionName == Name)
            return &Option;
        // An empty name would match every entry here, so the flag decides whether it counts as a
        // beginning at all.
        if ((m_bEmptyNameIsPrefix || !Name.empty()) && OptionName.substr(0, Name.size()) == Name)
        {
            pFound = &Option;
            ++iMatches;
            sCandidates += std::string(" '--") + Option.m_pName + "'";
        }
    }
    if (iMatches == 1)
        return pFound;
    if (iMatches == 0)
        rsError = "unrecognized option '--" + std::string(Name) + "'";
    else
        rsError = "option '--" + std::string(Name) + "' is ambiguous; possibilities:" + sCandidates;
    return nullptr;
}

const KelcOptionParser::ShortOption* KelcOptionParser::FindShortOption(char cName) const
{
    for (const ShortOption& Option : m_ShortOptions)
        if (Option.m_cName == cName)
            return &Option;
    return nullptr;
}

bool KelcOptionParser::Parse(const std::vector<std::string>& Arguments, const ApplyFunction& Apply,
                             std::vector<std::string>& rOperands, std::string& rsError) const
{
    bool bOptionsEnded = false;
    for (size_t i = 0; i < Arguments.size(); ++i)
    {
        const std::string& sWord = Arguments[i];
        if (bOptionsEnded || sWord.size() < 2 || sWord[0] != '-')
        {
            rOperands.push_back(sWord);
            continue;
        }
        if (sWord == "--")
        {
            bOptionsEnded = true;
            continue;
        }
        if (sWord[1] == '-')
        {
            // Only the first '=' separates: "--output=a=b" has it at 8, so the name is the 6
            // characters from 2 and the value is "a=b".
            const size_t uiEquals = sWord.find('=');
            const std::string_view Name =
                std::string_view(sWord).substr(2, uiEquals == std::string::npos ? std::string::npos : uiEquals - 2);
            const LongOption* pOption = FindLongOption(Name, rsError);
            if (!pOption)
                return false;
            // Messages show the full name from the table, even when the user shortened it.
            const std::string sShownName = std::string("--") + pOption->m_pName;
            std::string sValue;
            if (uiEquals != std::string::npos)
            {
                if (!pOption->m_bTakesValue)
                {
                    rsError = "option '" + sShownName + "' doesn't allow an argument";
                    return false;
                }
                sValue = sWord.substr(uiEquals + 1);
            }
            else if (pOption->m_bTakesValue)
            {
                if (i + 1 >= Arguments.size())
                {
                    rsError = "option '" + sShownName + "' requires an argument";
                    return false;
                }
                // The next word is taken whatever it looks like, even "--" or one that starts with
                // a dash.
                sValue = Arguments[++i];
            }
            if (!Apply(pOption->m_iOption, sValue, sShownName, rsError))
                return false;
            continue;
        }
        // A cluster of short options; one that takes a value ends it.
        for (size_t k = 1; k < sWord.size(); ++k)
        {
            const char c = sWord[k];
            const ShortOption* pOption = FindShortOption(c);
            // A REST_OF_WORD letter later in a cluster is refused just like an unknown letter.
            if (!pOption || (pOption->m_eValue == ShortValue::REST_OF_WORD && k != 1))
            {
                rsError = std::string("invalid option -- '") + c + "'";
                return false;
            }
            const std::string sShownName = std::string("-") + c;
            if (pOption->m_eValue == ShortValue::NONE)
            {
                if (!Apply(pOption->m_iOption, std::string(), sShownName, rsError))
                    return false;
                continue;
            }
            std::string sValue;
            // In "-hofile" the 'o' is at k = 2, so the value is substr(3), "file". For a
            // REST_OF_WORD letter that ends its word, k + 1 equals the size, which substr accepts
            // and answers with an empty string.
            if (k + 1 < sWord.size() || pOption->m_eValue == ShortValue::REST_OF_WORD)
                sValue = sWord.substr(k + 1);
            else if (i + 1 < Arguments.size())
                sValue = Arguments[++i];
            else
            {
                rsError = std::string("option requires an argument -- '") + c + "'";
                return false;
            }
            if (!Apply(pOption->m_iOption, sValue, sShownName, rsError))
                return false;
            // The rest of the word was the value, so its letters must not be read as options.
            break;
        }
    }
    return true;
}
