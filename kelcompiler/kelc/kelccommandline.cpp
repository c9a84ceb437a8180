/*
 * Turns kelc's arguments into a KelcOptions object or a one-line error. Two tables describe the
 * options to KelcOptionParser, which calls back with an option's number, value and shown name;
 * ApplyOption stores them and hands -W words to ApplyWarningOption. CheckCombination looks for
 * conflicts only after the parse has ended, since options and scripts may come in any order. The
 * help text is separate and is not built from the tables.
 */
#include "kelccommandline.h"

#include "kelcoptionparser.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace
{
// The option tables carry these values as plain integers: they go out through Number and come back
// by a cast in Parse. Their order has no meaning, but each value needs its case in ApplyOption.
enum class KelcOption
{
    OUTPUT,
    OUT_DIR,
    NO_MAP,
    NAME,
    CHECK,
    MANUAL,
    FUNCTION_TABLE,
    DIAGNOSTICS_FORMAT,
    COLUMN_UNIT,
    SARIF_OUTPUT,
    PACK,
    JOBS,
    HELP,
    VERSION,
    // Short options only: -w, -W...
    NO_WARNINGS,
    WARNING,
};

constexpr int Number(KelcOption eOption)
{
    return static_cast<int>(eOption);
}

// The flag tells whether the option takes a value. Since a long name may be shortened, a new entry
// can make a beginning ambiguous that used to work: "--ch" means --check, but a second name
// starting with "ch" would end that. "--out" already fits both output and out-dir.
constexpr KelcOptionParser::LongOption s_aLongOptions[] = {
    {"output", true, Number(KelcOption::OUTPUT)},
    {"out-dir", true, Number(KelcOption::OUT_DIR)},
    {"no-map", false, Number(KelcOption::NO_MAP)},
    {"name", true, Number(KelcOption::NAME)},
    {"check", false, Number(KelcOption::CHECK)},
    {"manual", true, Number(KelcOption::MANUAL)},
    {"function-table", true, Number(KelcOption::FUNCTION_TABLE)},
    {"diagnostics-format", true, Number(KelcOption::DIAGNOSTICS_FORMAT)},
    {"column-unit", true, Number(KelcOption::COLUMN_UNIT)},
    {"sarif-output", true, Number(KelcOption::SARIF_OUTPUT)},
    {"pack", false, Number(KelcOption::PACK)},
    {"jobs", true, Number(KelcOption::JOBS)},
    {"help", false, Number(KelcOption::HELP)},
    {"version", false, Number(KelcOption::VERSION)},
};

// An option with a short and a long form uses one number for both, so -o and --output end in the
// same case of ApplyOption. -w and -W have no long form.
constexpr KelcOptionParser::ShortOption s_aShortOptions[] = {
    {'o', KelcOptionParser::ShortValue::REQUIRED, Number(KelcOption::OUTPUT)},
    {'j', KelcOptionParser::ShortValue::REQUIRED, Number(KelcOption::JOBS)},
    {'h', KelcOptionParser::ShortValue::NONE, Number(KelcOption::HELP)},
    {'w', KelcOptionParser::ShortValue::NONE, Number(KelcOption::NO_WARNINGS)},
    // -W followed by a warning's name, as one word.
    {'W', KelcOptionParser::ShortValue::REST_OF_WORD, Number(KelcOption::WARNING)},
};

struct KelcFormatName
{
    const char* m_pName;
    KelcDiagnosticFormat m_eFormat;
};

// The error message in ApplyOption lists these names by hand, so a new entry has to be added there
// too.
constexpr KelcFormatName s_aFormats[] = {
    {"text", KelcDiagnosticFormat::TEXT},
    {"gnu", KelcDiagnosticFormat::GNU},
    {"json", KelcDiagnosticFormat::JSON},
    {"sarif", KelcDiagnosticFormat::SARIF},
};

struct KelcColumnUnitName
{
    const char* m_pName;
    KelcColumnUnit m_eUnit;
};

// As with the formats, the valid names are repeated in ApplyOption's message.
constexpr KelcColumnUnitName s_aColumnUnits[] = {
    {"char", KelcColumnUnit::CHAR},
    {"byte", KelcColumnUnit::BYTE},
    {"display", KelcColumnUnit::DISPLAY},
};

bool ApplyWarningOption(const std::string& sWord, KelcOptions& rOptions, std::string& rsError);

// Takes one option's value into the options.
bool ApplyOption(KelcOption eOption, const std::string& sValue, const std::string& sShownName, KelcOptions& rOptions,
                 std::string& rsError)
{
    // A case that breaks goes on to the check for an empty value at the end; a case that returns
    // takes no value or has judged it already. A new option whose value is a file or folder name
    // should therefore break.
    switch (eOption)
    {
    case KelcOption::OUTPUT:
        // The flag is kept beside the value because CheckCombination asks whether the option was
        // given, not what it holds.
        rOptions.m_bHasOutput = true;
        rOptions.m_sOutput = sValue;
        break;
    case KelcOption::OUT_DIR:
        rOptions.m_bHasOutputFolder = true;
        rOptions.m_sOutputFolder = sValue;
        break;
    case KelcOption::NO_MAP:
        rOptions.m_bNoMap = true;
        return true;
    case KelcOption::NAME:
        rOptions.m_bHasProgramName = true;
        rOptions.m_sProgramName = sValue;
        break;
    case KelcOption::CHECK:
        rOptions.m_bCheck = true;
        return true;
    case KelcOption::MANUAL:
        rOptions.m_bHasManualFolder = true;
        rOptions.m_sManualFolder = sValue;
        break;
    case KelcOption::FUNCTION_TABLE:
        rOptions.m_bHasFunctionTable = true;
        rOptions.m_sFunctionTable = sValue;
        break;
    case KelcOption::DIAGNOSTICS_FORMAT:
    {
        // The match is exact, so "JSON" is refused.
        for (const KelcFormatName& Format : s_aFormats)
            if (sValue == Format.m_pName)
            {
                rOptions.m_eFormat = Format.m_eFormat;
                return true;
            }
        rsError = "invalid argument '" + sValue + "' for '" + sShownName +
                  "' (valid arguments are 'text', 'gnu', 'json' and 'sarif')";
        return false;
    }
    case KelcOption::COLUMN_UNIT:
    {
        for (const KelcColumnUnitName& Unit : s_aColumnUnits)
            if (sValue == Unit.m_pName)
            {
                rOptions.m_eColumnUnit = Unit.m_eUnit;
                return true;
            }
        rsError = "invalid argument '" + sValue + "' for '" + sShownName +
                  "' (valid arguments are 'char', 'byte' and 'display')";
        return false;
    }
    case KelcOption::SARIF_OUTPUT:
        rOptions.m_bHasSarifOutput = true;
        rOptions.m_sSarifOutput = sValue;
        break;
    case KelcOption::PACK:
        rOptions.m_bPack = true;
        return true;
    case KelcOption::JOBS:
    {
        // A whole number from 1 on, at most the scripts one run can take
        // in any case.
        int iJobs = 0;
        bool bNumber = !sValue.empty() && sValue.size() <= 4;
        for (char c : sValue)
        {
            bNumber = bNumber && c >= '0' && c <= '9';
            iJobs = iJobs * 10 + (c - '0');
        }
        if (!bNumber || iJobs < 1 || iJobs > 1024)
        {
            rsError = "invalid argument '" + sValue + "' for '" + sShownName + "' (a number from 1 to 1024)";
            return false;
        }
        rOptions.m_iJobs = iJobs;
        return true;
    }
    case KelcOption::HELP:
        rOptions.m_bHelp = true;
        return true;
    case KelcOption::VERSION:
        rOptions.m_bVersion = true;
        return true;
    case KelcOption::NO_WARNINGS:
        rOptions.m_bNoWarnings = true;
        return true;
    case KelcOption::WARNING:
        // The value is what follows -W, so the prefix is put back: for -Wall the value is "all"
        // and the word "-Wall", the form in which error messages quote it.
        return ApplyWarningOption("-W" + sValue, rOptions, rsError);
    }
    // Every option that reaches here names a file, a folder or a program.
    if (sValue.empty())
    {
        // An empty value, as in "--output=", is refused only here, after the case above has stored
        // it and set its flag. After a failure rOptions can therefore hold settings that were not
        // accepted.
        rsError = "option '" + sShownName + "' needs a value that is not empty";
        return false;
    }
    return true;
}

// -Wall, -Werror, -Wname and -Wno-name; sWord begins with "-W".
bool ApplyWarningOption(const std::string& sWord, KelcOptions& rOptions, std::string& rsError)
{
    // The view points into sWord, which outlives it. substr(2) needs at least two characters,
    // which the caller ensures by adding "-W" itself.
    const std::string_view Name = std::string_view(sWord).substr(2);
    if (Name == "all")
    {
        rOptions.m_bAllWarnings = true;
        return true;
    }
    if (Name == "error")
    {
        rOptions.m_bWarningsAreErrors = true;
        return true;
    }
    // This test and the "no-error=" form below must come before the general "no-" test, which
    // would strip "no-" and look up the rest as a warning's name.
    if (Name == "no-error")
    {
        rOptions.m_bWarningsAreErrors = false;
        return true;
    }
    // -Werror=name: the warning on, and an error; -Wno-error=name: a
    // warning again.
    for (const std::string_view Prefix : {std::string_view("error="), std::string_view("no-error=")})
        if (Name.starts_with(Prefix))
        {
            // For "error=code-size" the six characters of the prefix are dropped and "code-size"
            // is looked up.
            const KelDiagnosticCode* pCode = KelDiagnosticCode::FindWarningOption(Name.substr(Prefix.size()));
            if (!pCode)
            {
                rsError = "unrecognized warning option '" + sWord + "'";
                return false;
            }
            const bool bError = Prefix == "error=";
            // Only the error form touches the on/off list: -Werror=code-size adds (code, true) to
            // both lists, while -Wno-error=code-size adds (code, false) to the error list and
            // leaves the warning on or off as it was.
            if (bError)
                rOptions.m_WarningSettings.emplace_back(pCode->m_iCode, true);
            rOptions.m_ErrorSettings.emplace_back(pCode->m_iCode, bError);
            return true;
        }
    const bool bOff = Name.starts_with("no-");
    const KelDiagnosticCode* pCode = KelDiagnosticCode::FindWarningOption(bOff ? Name.substr(3) : Name);
    if (!pCode)
    {
        rsError = Name.empty() ? std::string("option '-W' needs the name of a warning: -Wall, -Wname, -Wno-name or "
                                             "-Werror")
                               : "unrecognized warning option '" + sWord + "'";
        return false;
    }
    // Entries are appended and earlier ones stay, so two settings of one warning are both in the
    // list, in the order given. The rule that the last one counts depends on that order.
    rOptions.m_WarningSettings.emplace_back(pCode->m_iCode, !bOff);
    return true;
}

// The checks that need the whole command line.
bool CheckCombination(const KelcOptions& Options, std::string& rsError)
{
    const size_t uiScripts = Options.m_Scripts.size();
    // Packing is settled first and returns, so none of the script rules below apply to it: its two
    // names are a list and an archive, not scripts.
    if (Options.m_bPack)
    {
        // -j, the -W options, the diagnostics format and the column unit are not tested here, so
        // they are accepted with --pack.
        if (Options.m_bHasOutput || Options.m_bHasOutputFolder || Options.m_bNoMap || Options.m_bHasProgramName ||
            Options.m_bCheck || Options.m_bHasManualFolder || Options.m_bHasFunctionTable ||
            Options.m_bHasSarifOutput)
        {
            rsError = "'--pack' compiles nothing: it takes no other output option";
            return false;
        }
        if (uiScripts != 2)
        {
            rsError = "'--pack' takes a batch list and an archive, but " + std::to_string(uiScripts) +
                      (uiScripts == 1 ? " name is given" : " names are given");
            return false;
        }
        if (Options.m_Scripts[0] == KelcOptions::m_cpStandardInput ||
            Options.m_Scripts[1] == KelcOptions::m_cpStandardInput)
        {
            rsError = "'--pack' reads and writes files: '-' names none";
            return false;
        }
        return true;
    }
    const auto uiStandardInputs =
        std::count(Options.m_Scripts.begin(), Options.m_Scripts.end(), KelcOptions::m_cpStandardInput);
    if (uiStandardInputs > 1)
    {
        rsError = "standard input ('-') can be read only once";
        return false;
    }
    // --out-dir does not satisfy this, since it gives a folder but no file name. That -o goes with
    // a single script is checked further down, so "-o x - a.kel" is refused there.
    if (uiStandardInputs == 1 && !Options.m_bCheck && !Options.m_bHasOutput)
    {
        rsError = "the script on standard input ('-') needs '-o' to name its image (or '--check')";
        return false;
    }
    // --manual and --function-table ask for output of their own, so they are enough without a
    // script.
    if (uiScripts == 0 && !Options.m_bHasManualFolder && !Options.m_bHasFunctionTable)
    {
        rsError = "no script given";
        return false;
    }
    if (Options.m_bHasOutput && Options.m_bHasOutputFolder)
    {
        rsError = "'-o' and '--out-dir' cannot be used together";
        return false;
    }
    // Zero scripts fail as well: "--manual=DIR -o x" gets this far and is told that 0 scripts are
    // given.
    if (Options.m_bHasOutput && uiScripts != 1)
    {
        rsError = "'-o' names the outputs of one script, but " + std::to_string(uiScripts) + " scripts are given";
        return false;
    }
    // Unlike -o, --name may be combined with --out-dir.
    if (Options.m_bHasProgramName && uiScripts != 1)
    {
        rsError = "'--name' names the program of one script, but " + std::to_string(uiScripts) + " scripts are given";
        return false;
    }
    // -o and --out-dir are accepted together with --check; only the two options named here are
    // refused.
    if (Options.m_bCheck && (Options.m_bHasManualFolder || Options.m_bHasFunctionTable))
    {
        rsError = "'--check' writes nothing: it cannot be used with '--manual' or '--function-table'";
        return false;
    }
    return true;
}
}

bool KelcCommandLine::Parse(const std::vector<std::string>& Arguments, KelcOptions& rOptions, std::string& rsError)
{
    // Both outputs are reset first, so an object used for an earlier command line brings no old
    // scripts or flags into this one.
    rOptions = KelcOptions();
    rsError.clear();
    // "--=value" begins every long option here, and so is ambiguous.
    const KelcOptionParser Parser(s_aLongOptions, s_aShortOptions, true);
    // The integer becomes a KelcOption again here, which holds as long as the numbers come from
    // the two tables. rOptions is captured by reference, so options land in it during the parse,
    // while the scripts are collected straight into m_Scripts.
    const auto Apply = [&rOptions](int iOption, const std::string& sValue, const std::string& sShownName,
                                   std::string& rsApplyError) {
        return ApplyOption(static_cast<KelcOption>(iOption), sValue, sShownName, rOptions, rsApplyError);
    };
    if (!Parser.Parse(Arguments, Apply, rOptions.m_Scripts, rsError))
        return false;
    // Tested only after the whole parse, so an invalid option value still fails beside --help,
    // whereas a missing script or a conflicting pair of options does not.
    if (rOptions.m_bHelp || rOptions.m_bVersion)
        return true;
    return CheckCombination(rOptions, rsError);
}

// The lines join into one string literal, so the caller has nothing to free. Option names, format
// names, the jobs default and the lists of warnings are typed by hand here, so a change to the
// tables or to a warning's default must be repeated in this text.
const char* KelcCommandLine::GetHelpText()
{
    return "Usage: kelc [OPTION]... SCRIPT...\n"
           "       kelc --manual=DIR | --function-table=FILE\n"
           "       kelc --pack LIST ARCHIVE\n"
           "Compiles Kel scripts into program images and maps, with the same compile\n"
           "as KelCompiler, for build systems and people.\n"
           "\n"
           "By default each script's image and map are written beside it, named by\n"
           "replacing the last three characters of its name: guard.kel gives guard.bin\n"
           "and guard.map. The program name stored in the image is the script's file\n"
           "name without its folders. A script with errors writes nothing and removes\n"
           "its older image and map. Every file is written completely or not at all.\n"
           "A SCRIPT of '-' is read from standard input; it needs -o (or --check), and\n"
           "its diagnostics name it <stdin> unless --name gives a name.\n"
           "\n"
           "Outputs:\n"
           "  -o, --output=FILE        the image of the one SCRIPT; its map goes beside it,\n"
           "                           the last three characters of FILE replaced by \"map\"\n"
           "      --out-dir=DIR        write every image and map into DIR\n"
           "      --no-map             write no map\n"
           "      --name=NAME          the program name stored in the image of the one SCRIPT\n"
           "      --check              compile and report only: write and remove nothing\n"
           "      --manual=DIR         write the HTML manual of the built-in functions\n"
           "                           (index.htm, Information.htm, Contents.htm, Manual.htm,\n"
           "                           reference.html, guide.html) into DIR\n"
           "      --function-table=FILE  write the function table (FunctionTable.bin) to FILE\n"
           "      --pack               pack the files LIST names, one a line, into ARCHIVE,\n"
           "                           the same bytes as KelScriptBatcher makes; the exit\n"
           "                           status is 2 when the archive cannot be written\n"
           "\n"
           "Diagnostics (on standard error):\n"
           "      --diagnostics-format=FORMAT\n"
           "                           text   script.kel(12,5) : error C0007: message (default)\n"
           "                           gnu    script.kel:12:5: error: message [C0007]\n"
           "                           json   one JSON object per diagnostic and line\n"
           "                           sarif  one SARIF 2.1.0 log for the whole run\n"
           "      --sarif-output=FILE  also write the run's SARIF log to FILE\n"
           "      --column-unit=UNIT   what a column counts: char (characters, the default),\n"
           "                           byte (bytes, as Vim reads them) or display (screen\n"
           "                           columns, a tab to the next multiple of 8); SARIF\n"
           "                           always counts characters\n"
           "\n"
           "Warnings (KelCompiler gives none; a warning fails no script without -Werror):\n"
           "  -WNAME, -Wno-NAME        turn the warning NAME on or off; the last one counts\n"
           "  -Wall                    every warning, also those off by default\n"
           "  -Werror                  warnings fail their script as errors: exit status 1,\n"
           "                           and the script's image and map are not written\n"
           "  -Werror=NAME             the warning NAME on, and failing its script as an\n"
           "                           error (-Wno-error=NAME: a warning again)\n"
           "  -w                       no warnings at all\n"
           "  On by default: precedence, argument-type, condition-type, unchecked-arguments,\n"
           "  code-size, no-effect, constant-condition, unterminated-comment; off:\n"
           "  unused-variable, unset-variable\n"
           "\n"
           "  -j, --jobs=N             compile N scripts at once (default: one per processor);\n"
           "                           diagnostics and outputs are those of one after another\n"
           "  -h, --help               show this help and exit\n"
           "      --version            show the version and exit\n"
           "\n"
           "Exit status: 0 every script compiled (warnings or not); 1 some script has\n"
           "errors (or warnings, with -Werror); 2 a usage error, or a file that could\n"
           "not be read or written.\n";
}
