#include "kelfmtcommandline.h"

#include <string_view>

namespace
{
enum class KelfmtOption
{
    IN_PLACE,
    CHECK,
    INDENT,
    HELP,
    VERSION,
};

struct KelfmtLongOption
{
    const char* m_pName;
    bool m_bTakesValue;
    KelfmtOption m_eOption;
};

constexpr KelfmtLongOption s_aLongOptions[] = {
    {"in-place", false, KelfmtOption::IN_PLACE}, {"check", false, KelfmtOption::CHECK},
    {"indent", true, KelfmtOption::INDENT},      {"help", false, KelfmtOption::HELP},
    {"version", false, KelfmtOption::VERSION},
};

// The long option a word names: an exact name, or the only one it begins.
const KelfmtLongOption* FindLongOption(std::string_view Name, std::string& rsError)
{
    const KelfmtLongOption* pFound = nullptr;
    std::string sCandidates;
    int iMatches = 0;
    for (const KelfmtLongOption& Option : s_aLongOptions)
    {
        const std::string_view OptionName(Option.m_pName);
        if (OptionName == Name)
            return &Option;
        if (!Name.empty() && OptionName.substr(0, Name.size()) == Name)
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

bool Apply(KelfmtOption eOption, const std::string& sValue, KelfmtOptions& rOptions, std::string& rsError)
{
    switch (eOption)
    {
    case KelfmtOption::IN_PLACE:
        rOptions.m_bInPlace = true;
        break;
    case KelfmtOption::CHECK:
        rOptions.m_bCheck = true;
        break;
    case KelfmtOption::INDENT:
    {
        int iWidth = 0;
        bool bNumber = !sValue.empty() && sValue.size() <= 2;
        for (const char c : sValue)
        {
            bNumber = bNumber && c >= '0' && c <= '9';
            iWidth = iWidth * 10 + (c - '0');
        }
        if (!bNumber || iWidth < 1 || iWidth > 16)
        {
            rsError = "invalid argument '" + sValue + "' for '--indent' (a number of blanks from 1 to 16)";
            return false;
        }
        rOptions.m_iIndentWidth = iWidth;
        break;
    }
    case KelfmtOption::HELP:
        rOptions.m_bHelp = true;
        break;
    case KelfmtOption::VERSION:
        rOptions.m_bVersion = true;
        break;
    }
    return true;
}
}

bool KelfmtCommandLine::Parse(const std::vector<std::string>& Arguments, KelfmtOptions& rOptions,
                              std::string& rsError)
{
    rOptions = KelfmtOptions();
    rsError.clear();
    bool bOptionsEnded = false;
    for (size_t i = 0; i < Arguments.size(); ++i)
    {
        const std::string& sWord = Arguments[i];
        if (bOptionsEnded || sWord.size() < 2 || sWord[0] != '-')
        {
            rOptions.m_Scripts.push_back(sWord);
            continue;
        }
        if (sWord == "--")
        {
            bOptionsEnded = true;
            continue;
        }
        if (sWord[1] == '-')
        {
            const size_t uiEquals = sWord.find('=');
            const std::string_view Name =
                std::string_view(sWord).substr(2, uiEquals == std::string::npos ? std::string::npos : uiEquals - 2);
            const KelfmtLongOption* pOption = FindLongOption(Name, rsError);
            if (!pOption)
                return false;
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
                sValue = Arguments[++i];
            }
            if (!Apply(pOption->m_eOption, sValue, rOptions, rsError))
                return false;
            continue;
        }
        for (size_t k = 1; k < sWord.size(); ++k)
        {
            const char c = sWord[k];
            if (c == 'i')
                rOptions.m_bInPlace = true;
            else if (c == 'h')
                rOptions.m_bHelp = true;
            else
            {
                rsError = std::string("invalid option -- '") + c + "'";
                return false;
            }
        }
    }
    if (rOptions.m_bHelp || rOptions.m_bVersion)
        return true;
    if (rOptions.m_bInPlace && rOptions.m_bCheck)
    {
        rsError = "'-i' and '--check' cannot be used together";
        return false;
    }
    if (rOptions.m_bInPlace)
    {
        if (rOptions.m_Scripts.empty())
        {
            rsError = "'-i' rewrites files: no script given";
            return false;
        }
        for (const std::string& sScript : rOptions.m_Scripts)
            if (sScript == "-")
            {
                rsError = "'-i' cannot rewrite standard input";
                return false;
            }
    }
    return true;
}

const char* KelfmtCommandLine::GetHelpText()
{
    return "Usage: kelfmt [OPTION]... [SCRIPT]...\n"
           "Formats Kel scripts in the one layout of the language: each statement on\n"
           "a line of its own, blocks indented, \"{\" on the line of its if, else or\n"
           "while, blanks around operators and after commas, comments kept where they\n"
           "stand (those after code lined up), at most one empty line in a row. Only\n"
           "white space changes: the script compiles to the same program as before.\n"
           "\n"
           "Without -i or --check the formatted scripts are printed on standard\n"
           "output. Without a SCRIPT, or for \"-\", standard input is read. A script\n"
           "with syntax errors is left as it is (printed unchanged), and its errors\n"
           "are reported on standard error.\n"
           "\n"
           "  -i, --in-place           rewrite each script that changes, in place\n"
           "                           (written completely or not at all)\n"
           "      --check              print the name of each script that would change;\n"
           "                           write nothing\n"
           "      --indent=N           N blanks per level of indent (1 to 16; default 4)\n"
           "  -h, --help               show this help and exit\n"
           "      --version            show the version and exit\n"
           "\n"
           "Exit status: 0 every script is formatted; 1 --check found a script that\n"
           "would change, or a script has syntax errors; 2 a usage error, or a file\n"
           "that could not be read or written.\n";
}
