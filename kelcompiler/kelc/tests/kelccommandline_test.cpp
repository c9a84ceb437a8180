// The command line as getopt_long reads one: each case a command line and
// what it must mean, or the usage error it must give.

#include "kelccommandline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Words = std::vector<std::string>;

// One command line that Parse must accept. The words leave out the program's name, and the
// expected text is compared whole with what Describe gives, so an option that is set without being
// expected fails the case too.
struct KelcAcceptedCase
{
    // Shown when the case fails; it takes no part in the comparison.
    const char* m_pWhat;
    Words m_Arguments;
    // What the options must hold, in a few words (see Describe).
    const char* m_pExpected;
};

// The options in a form a table can state.
std::string Describe(const KelcOptions& Options)
{
    // The parts come in the fixed order below, not in the order of the command line: {"--check",
    // "-"} reads "scripts=[-] check". The first word is written even without a script, so
    // {"--help"} reads "scripts= help".
    std::string s = "scripts=";
    // The brackets keep neighbouring names apart and show their order.
    for (const std::string& sScript : Options.m_Scripts)
        s += "[" + sScript + "]";
    // The flag decides, not the text: an output name stored without its flag would not show, and a
    // flag with an empty name would show as " o=".
    if (Options.m_bHasOutput)
        s += " o=" + Options.m_sOutput;
    if (Options.m_bHasOutputFolder)
        s += " dir=" + Options.m_sOutputFolder;
    if (Options.m_bNoMap)
        s += " nomap";
    if (Options.m_bHasProgramName)
        s += " name=" + Options.m_sProgramName;
    if (Options.m_bCheck)
        s += " check";
    if (Options.m_bHasManualFolder)
        s += " manual=" + Options.m_sManualFolder;
    if (Options.m_bHasFunctionTable)
        s += " table=" + Options.m_sFunctionTable;
    // The text format adds nothing, so it reads the same whether it was named or left as the
    // default. The case that names it therefore gives gnu first: " gnu" would remain if the later
    // value did not replace the earlier one.
    switch (Options.m_eFormat)
    {
    case KelcDiagnosticFormat::TEXT:
        break;
    case KelcDiagnosticFormat::GNU:
        s += " gnu";
        break;
    case KelcDiagnosticFormat::JSON:
        s += " json";
        break;
    case KelcDiagnosticFormat::SARIF:
        s += " sarif";
        break;
    }
    // The third unit, char, adds nothing, as with the text format; its case sets display first for
    // the same reason.
    if (Options.m_eColumnUnit == KelcColumnUnit::BYTE)
        s += " byte";
    if (Options.m_eColumnUnit == KelcColumnUnit::DISPLAY)
        s += " display";
    // With "=" and a path this is the log file; the bare " sarif" above is the format. The two are
    // separate options and can both appear.
    if (Options.m_bHasSarifOutput)
        s += " sarif=" + Options.m_sSarifOutput;
    if (Options.m_bPack)
        s += " pack";
    if (Options.m_bHelp)
        s += " help";
    if (Options.m_bVersion)
        s += " version";
    return s;
}

// Covers values attached or in the next word, options after scripts, shortened long names, and the
// combinations that need no script.
TEST(KelcCommandLineTest, AcceptsWhatGetoptLongAccepts)
{
    // A shortened name must fit one option: "--no" can only be --no-map, while "--n" also fits
    // --name and is refused in the next test. A value is split off at the first "=", so
    // "--name=a=b" gives "a=b". In "-ho" the h takes no value, so o follows in the same word and
    // takes "x.bin" from the next one.
    const KelcAcceptedCase aCases[] = {
        {"one script", {"a.kel"}, "scripts=[a.kel]"},
        {"scripts keep their order", {"b.kel", "a.kel", "c.kel"}, "scripts=[b.kel][a.kel][c.kel]"},
        {"-o FILE", {"-o", "x.bin", "a.kel"}, "scripts=[a.kel] o=x.bin"},
        {"-oFILE", {"-ox.bin", "a.kel"}, "scripts=[a.kel] o=x.bin"},
        {"--output=FILE", {"--output=x.bin", "a.kel"}, "scripts=[a.kel] o=x.bin"},
        {"--output FILE", {"--output", "x.bin", "a.kel"}, "scripts=[a.kel] o=x.bin"},
        {"options after the script", {"a.kel", "--no-map", "--check"}, "scripts=[a.kel] nomap check"},
        {"a value that starts with '-'", {"--name", "-x-", "a.kel"}, "scripts=[a.kel] name=-x-"},
        {"a value with '='", {"--name=a=b", "a.kel"}, "scripts=[a.kel] name=a=b"},
        {"'--' ends the options", {"--", "--check", "-o"}, "scripts=[--check][-o]"},
        {"'-' is a script", {"--check", "-"}, "scripts=[-] check"},
        {"'-' with -o", {"-", "-o", "a.bin"}, "scripts=[-] o=a.bin"},
        {"--pack LIST ARCHIVE", {"--pack", "l.txt", "a.bin"}, "scripts=[l.txt][a.bin] pack"},
        {"--pack last, with a format", {"l.txt", "a.bin", "--diag=json", "--pa"}, "scripts=[l.txt][a.bin] json pack"},
        {"every column unit", {"--column-unit=byte", "x.kel"}, "scripts=[x.kel] byte"},
        {"display", {"--column-unit", "display", "x.kel"}, "scripts=[x.kel] display"},
        {"char is the default's name", {"--column-unit=display", "--col=char", "x.kel"}, "scripts=[x.kel]"},
        {"--sarif-output", {"--sarif-output=r.sarif", "--check", "x.kel"}, "scripts=[x.kel] check sarif=r.sarif"},
        {"the last of two values counts", {"--out-dir=a", "--out-dir=b", "x.kel"}, "scripts=[x.kel] dir=b"},
        {"an unambiguous beginning",
         {"--out-d", "d", "--no", "--diag=gnu", "x.kel"},
         "scripts=[x.kel] dir=d nomap gnu"},
        {"an exact name beats a longer one", {"--check", "x.kel"}, "scripts=[x.kel] check"},
        {"every format", {"--diagnostics-format=json", "x.kel"}, "scripts=[x.kel] json"},
        {"sarif", {"--diagnostics-format", "sarif", "x.kel"}, "scripts=[x.kel] sarif"},
        {"text is the default's name",
         {"--diagnostics-format=gnu", "--diagnostics-format=text", "x.kel"},
         "scripts=[x.kel]"},
        {"no script with --manual", {"--manual", "m"}, "scripts= manual=m"},
        {"no script with --function-table", {"--function-table=FunctionTable.bin"}, "scripts= table=FunctionTable.bin"},
        {"both and scripts", {"--manual=m", "--function-table=t.bin", "a.kel"}, "scripts=[a.kel] manual=m table=t.bin"},
        {"help needs nothing else", {"--help"}, "scripts= help"},
        {"-h in a cluster", {"-ho", "x.bin"}, "scripts= o=x.bin help"},
        {"help wins over a bad combination",
         {"-o", "x.bin", "a.kel", "b.kel", "-h"},
         "scripts=[a.kel][b.kel] o=x.bin help"},
        {"version", {"--version"}, "scripts= version"},
        {"--ver is --version", {"--ver"}, "scripts= version"},
    };
    for (const KelcAcceptedCase& Case : aCases)
    {
        // Fresh for each case: options left from the case before would show up in Describe's text.
        KelcOptions Options;
        std::string sError;
        // EXPECT rather than ASSERT lets the remaining cases run after a failure; sError then
        // tells why the line was refused.
        EXPECT_TRUE(KelcCommandLine::Parse(Case.m_Arguments, Options, sError)) << Case.m_pWhat << ": " << sError;
        EXPECT_EQ(Describe(Options), Case.m_pExpected) << Case.m_pWhat;
    }
}

// One command line that Parse must refuse, with the exact error text. The text is the bare
// message, without the "kelc: " in front and the hint to try --help that the program prints around
// it.
struct KelcRefusedCase
{
    Words m_Arguments;
    const char* m_pError;
};

// Two kinds of fault are covered: words that cannot be read as options, and options that are fine
// alone but do not go together. Help excuses the second kind, as "-o x.bin a.kel b.kel -h" shows
// above, but not the first: "-hx" still fails on the x.
TEST(KelcCommandLineTest, RefusesWithAMessageNamingTheFault)
{
    // Messages name the option without its value ("--output-dir=x" gives '--output-dir') and count
    // what was given, with "1 name is" but "0 names are". A bare "=" already counts as an
    // argument, so "--no-map=" is refused, while "--output=" has one that is empty and gets a
    // different message.
    const KelcRefusedCase aCases[] = {
        {{"--frobnicate", "a.kel"}, "unrecognized option '--frobnicate'"},
        {{"--output-dir=x", "a.kel"}, "unrecognized option '--output-dir'"},
        {{"-x", "a.kel"}, "invalid option -- 'x'"},
        {{"-hx"}, "invalid option -- 'x'"},
        {{"--n", "a.kel"}, "option '--n' is ambiguous; possibilities: '--no-map' '--name'"},
        {{"--out", "d", "a.kel"}, "option '--out' is ambiguous; possibilities: '--output' '--out-dir'"},
        {{"--check=yes", "a.kel"}, "option '--check' doesn't allow an argument"},
        {{"--no-map="}, "option '--no-map' doesn't allow an argument"},
        {{"a.kel", "--output"}, "option '--output' requires an argument"},
        {{"a.kel", "-o"}, "option requires an argument -- 'o'"},
        {{"--output=", "a.kel"}, "option '--output' needs a value that is not empty"},
        {{"--out-dir", "", "a.kel"}, "option '--out-dir' needs a value that is not empty"},
        {{"--diagnostics-format=xml", "a.kel"},
         "invalid argument 'xml' for '--diagnostics-format' (valid arguments are 'text', 'gnu', 'json' and 'sarif')"},
        {{}, "no script given"},
        {{"--check", "--no-map"}, "no script given"},
        {{"-o", "x.bin", "a.kel", "b.kel"}, "'-o' names the outputs of one script, but 2 scripts are given"},
        {{"-o", "x.bin", "--manual=m"}, "'-o' names the outputs of one script, but 0 scripts are given"},
        {{"--name=n", "a.kel", "b.kel", "c.kel"}, "'--name' names the program of one script, but 3 scripts are given"},
        {{"-o", "x.bin", "--out-dir=d", "a.kel"}, "'-o' and '--out-dir' cannot be used together"},
        {{"--column-unit=bytes", "a.kel"},
         "invalid argument 'bytes' for '--column-unit' (valid arguments are 'char', 'byte' and 'display')"},
        {{"-"}, "the script on standard input ('-') needs '-o' to name its image (or '--check')"},
        {{"--check", "-", "a.kel", "-"}, "standard input ('-') can be read only once"},
        {{"--pack", "l.txt"}, "'--pack' takes a batch list and an archive, but 1 name is given"},
        {{"--pack"}, "'--pack' takes a batch list and an archive, but 0 names are given"},
        {{"--pack", "l.txt", "-"}, "'--pack' reads and writes files: '-' names none"},
        {{"--pack", "--check", "l.txt", "a.bin"}, "'--pack' compiles nothing: it takes no other output option"},
        {{"--pack", "--sarif-output=r", "l.txt", "a.bin"}, "'--pack' compiles nothing: it takes no other output option"},
        {{"--check", "--manual=m", "a.kel"},
         "'--check' writes nothing: it cannot be used with '--manual' or '--function-table'"},
    };
    for (const KelcRefusedCase& Case : aCases)
    {
        KelcOptions Options;
        std::string sError;
        // The words in brackets stand in for a description of the case. They make an empty word
        // visible: {"--out-dir", "", "a.kel"} reads "[--out-dir][][a.kel]".
        std::string sLine;
        for (const std::string& sWord : Case.m_Arguments)
            sLine += "[" + sWord + "]";
        // What Options holds after a refusal is not checked, so these cases promise nothing about
        // it.
        EXPECT_FALSE(KelcCommandLine::Parse(Case.m_Arguments, Options, sError)) << sLine;
        // Compared in full, so a change to the wording, the quotes or the order of the listed
        // possibilities has to be made in the table as well.
        EXPECT_EQ(sError, Case.m_pError) << sLine;
    }
}
}
