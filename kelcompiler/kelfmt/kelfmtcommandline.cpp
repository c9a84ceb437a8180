/*
 * Turns kelfmt's arguments into a KelfmtOptions, or into a one-line error. Two tables map option
 * spellings to KelfmtOption numbers; the shared parser walks the arguments and calls back for each
 * option, and ApplyOption stores its effect. Rules about combinations are checked only after the
 * whole line has been read, so they do not depend on the order of the arguments.
 */
#include "kelfmtcommandline.h"

#include "kelcoptionparser.h"

#include <string>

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

// The shared parser knows options only as int; the callback in Parse casts back. It must stay
// constexpr because the constexpr tables below use it.
constexpr int Number(KelfmtOption eOption)
{
    return static_cast<int>(eOption);
}

// The bool says whether the option takes a value, which here is true for indent alone.
constexpr KelcOptionParser::LongOption s_aLongOptions[] = {
    {"in-place", false, Number(KelfmtOption::IN_PLACE)}, {"check", false, Number(KelfmtOption::CHECK)},
    {"indent", true, Number(KelfmtOption::INDENT)},      {"help", false, Number(KelfmtOption::HELP)},
    {"version", false, Number(KelfmtOption::VERSION)},
};

// These carry the same numbers as --in-place and --help, so both spellings reach the same case in
// ApplyOption.
constexpr KelcOptionParser::ShortOption s_aShortOptions[] = {
    {'i', KelcOptionParser::ShortValue::NONE, Number(KelfmtOption::IN_PLACE)},
    {'h', KelcOptionParser::ShortValue::NONE, Number(KelfmtOption::HELP)},
};

// Returns false only for a bad --indent value, with rsError set and the width left as it was. A
// repeated --indent overwrites the earlier one.
bool ApplyOption(KelfmtOption eOption, const std::string& sValue, KelfmtOptions& rOptions, std::string& rsError)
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
        // iWidth counts only when bNumber held for the whole value. "12" builds 1, then 12, and
        // passes; "08" passes as 8; "0" and "17" are numbers but out of range; "4x" and an empty
        // value are no numbers.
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
    // Starts from the defaults, so nothing from an earlier call survives. After a false return
    // rOptions may be partly filled and should not be used.
    rOptions = KelfmtOptions();
    rsError.clear();
    // "--=N" names no option here: an empty name is no beginning of one.
    const KelcOptionParser Parser(s_aLongOptions, s_aShortOptions, false);
    // Holds rOptions by reference, which is fine because it is used only during the Parser.Parse
    // call below.
    const auto Apply = [&rOptions](int iOption, const std::string& sValue, const std::string&,
                                   std::string& rsApplyError) {
        return ApplyOption(static_cast<KelfmtOption>(iOption), sValue, rOptions, rsApplyError);
    };
    if (!Parser.Parse(Arguments, Apply, rOptions.m_Scripts, rsError))
        return false;
    // Help and version win over the checks below, so "--help -i --check" succeeds. An error from
    // the parser itself has already returned by now.
    if (rOptions.m_bHelp || rOptions.m_bVersion)
        return true;
    if (rOptions.m_bInPlace && rOptions.m_bCheck)
    {
        rsError = "'-i' and '--check' cannot be used together";
        return false;
    }
    if (rOptions.m_bInPlace)
    {
        // An empty list is an error only with -i; otherwise it means standard input, which cannot
        // be rewritten in place.
        if (rOptions.m_Scripts.empty())
        {
            rsError = "'-i' rewrites files: no script given";
            return false;
        }
        // A single "-" anywhere in the list rejects the whole command line, before any script is
        // touched.
        for (const std::string& sScript : rOptions.m_Scripts)
            if (sScript == "-")
            {
                rsError = "'-i' cannot rewrite standard input";
                return false;
            }
    }
    return true;
}

// The text is a string literal, so the caller must not free it. Its range for --indent repeats the
// limits tested in ApplyOption; change both together.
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
