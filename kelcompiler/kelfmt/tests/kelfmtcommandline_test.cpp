// kelfmt's command line: what each form of each option gives, and the
// usage errors with their messages.

#include "kelfmtcommandline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Words = std::vector<std::string>;
}

// Runs a table of command lines that must parse and compares the options each one gives. A long
// option may be cut short while it stays unambiguous: "--in-p" can only mean "--in-place". After
// "--" the words are scripts even when they look like options.
TEST(KelfmtCommandLine, ReadsOptionsAndScriptsInAnyOrder)
{
    struct KelCase
    {
        Words m_Arguments;
        Words m_Scripts;
        bool m_bInPlace;
        bool m_bCheck;
        int m_iIndent;
    };
    const KelCase Cases[] = {
        {{}, {}, false, false, 4},
        {{"guard.kel", "-i", "my door.kel"}, {"guard.kel", "my door.kel"}, true, false, 4},
        {{"--in-place", "a.kel"}, {"a.kel"}, true, false, 4},
        {{"--in-p", "a.kel"}, {"a.kel"}, true, false, 4},
        {{"--check", "-", "a.kel"}, {"-", "a.kel"}, false, true, 4},
        {{"--ch", "a.kel"}, {"a.kel"}, false, true, 4},
        {{"--indent=2", "a.kel"}, {"a.kel"}, false, false, 2},
        {{"--indent", "16", "a.kel"}, {"a.kel"}, false, false, 16},
        {{"--", "-i", "--check"}, {"-i", "--check"}, false, false, 4},
        {{"-"}, {"-"}, false, false, 4},
    };
    for (const KelCase& Case : Cases)
    {
        // Fresh options for each case, so the 4 in the table's last column is the default and not
        // a leftover of the case before.
        KelfmtOptions Options;
        std::string sError;
        ASSERT_TRUE(KelfmtCommandLine::Parse(Case.m_Arguments, Options, sError)) << sError;
        EXPECT_EQ(Options.m_Scripts, Case.m_Scripts);
        EXPECT_EQ(Options.m_bInPlace, Case.m_bInPlace);
        EXPECT_EQ(Options.m_bCheck, Case.m_bCheck);
        EXPECT_EQ(Options.m_iIndentWidth, Case.m_iIndent);
    }
    KelfmtOptions Options;
    std::string sError;
    ASSERT_TRUE(KelfmtCommandLine::Parse({"--vers"}, Options, sError));
    EXPECT_TRUE(Options.m_bVersion);
    // "-i" without a script is refused in the test below, yet together with a request for help it
    // parses.
    ASSERT_TRUE(KelfmtCommandLine::Parse({"-i", "-h"}, Options, sError));
    EXPECT_TRUE(Options.m_bHelp);
}

TEST(KelfmtCommandLine, RefusesWhatItCannotDo)
{
    struct KelCase
    {
        Words m_Arguments;
        // Empty when Parse must succeed.
        std::string m_sError;
    };
    // The widths 0 and 17 lie just outside the accepted range of 1 to 16. "--in" fits both
    // "--in-place" and "--indent", so it is refused where "--in-p" is not.
    const KelCase Cases[] = {
        {{"--frobnicate"}, "unrecognized option '--frobnicate'"},
        {{"-x", "a.kel"}, "invalid option -- 'x'"},
        {{"--in", "a.kel"}, "option '--in' is ambiguous; possibilities: '--in-place' '--indent'"},
        {{"--indent"}, "option '--indent' requires an argument"},
        {{"--indent=0", "a.kel"}, "invalid argument '0' for '--indent' (a number of blanks from 1 to 16)"},
        {{"--indent=17", "a.kel"}, "invalid argument '17' for '--indent' (a number of blanks from 1 to 16)"},
        {{"--indent=two", "a.kel"}, "invalid argument 'two' for '--indent' (a number of blanks from 1 to 16)"},
        {{"--check=yes"}, "option '--check' doesn't allow an argument"},
        {{"-i", "--check", "a.kel"}, "'-i' and '--check' cannot be used together"},
        {{"-i"}, "'-i' rewrites files: no script given"},
        {{"-i", "a.kel", "-"}, "'-i' cannot rewrite standard input"},
        {{"--"}, ""},
    };
    for (const KelCase& Case : Cases)
    {
        // front() needs at least one argument, so an empty command line can't be a case of this
        // table.
        SCOPED_TRACE(Case.m_Arguments.front());
        KelfmtOptions Options;
        std::string sError;
        // The expected return value follows from the message: "--" alone has an empty one and must
        // give true, the others false.
        EXPECT_EQ(KelfmtCommandLine::Parse(Case.m_Arguments, Options, sError), Case.m_sError.empty());
        EXPECT_EQ(sError, Case.m_sError);
    }
}
