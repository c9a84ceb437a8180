// The layout, case by case: each expected text is written out by hand.

#include "kelformatter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// One row of a layout table: a script and the exact text it must become. The texts are std::string
// and not plain pointers so that a row can hold a NUL byte, by giving its length.
struct KelLayoutCase
{
    // Goes into the trace of a failed check, since rows share the same check line and could not be
    // told apart otherwise.
    const char* m_pWhat;
    std::string m_sSource;
    std::string m_sExpected;
};

// Formats a script that is expected to be formattable and returns the text. A refusal is recorded
// with its reason, but the function still returns, because the fatal ASSERT macros of GoogleTest
// work only in functions returning void. The text is then the unchanged source, so the caller's
// comparison usually fails as well.
std::string Format(const std::string& sSource, int iIndent = 4)
{
    KelFormatOptions Options;
    Options.m_iIndentWidth = iIndent;
    const KelFormatResult Result = KelFormatter(Options).Format("guard.kel", sSource);
    EXPECT_TRUE(Result.IsFormatted()) << Result.GetReason();
    return Result.m_sText;
}
}

// Compares whole output texts, so a blank too many or a missing line end fails a row. Each source
// has to be free of syntax errors, or Format would refuse it before its layout mattered.
TEST(KelFormatter, LaysOutStatementsBlocksAndOperators)
{
    // Two rows worth tracing. In "f\n=\nRandom\n(1.0\n, 2.0\n)\n;" only the line end after "="
    // survives, because a statement may stay broken after an operator, a comma or a "("; the ones
    // before "=", "(", ",", ")" and ";" go, which leaves "f =\n    Random(1.0, 2.0);". In "if (a)
    // if (b) a = 1; else a = 2;" the else belongs to the inner if, so it stands one step in, at 4
    // blanks, and its body two steps in, at 8.
    const KelLayoutCase Cases[] = {
        {"one statement a line, blanks around operators", "int   Count;Count=1+2*3;print Count;input Count;",
         "int Count;\nCount = 1 + 2 * 3;\nprint Count;\ninput Count;\n"},
        {"every comparison and logic operator",
         "int a;a=a==1||a!=2&&a<3;a=a<=4;a=a>5;a=a>=6;",
         "int a;\na = a == 1 || a != 2 && a < 3;\na = a <= 4;\na = a > 5;\na = a >= 6;\n"},
        {"if and else with blocks, K&R braces",
         "int x;if(x==3){Wait(1.0);x=0;}else{x=x+1;}",
         "int x;\nif (x == 3) {\n    Wait(1.0);\n    x = 0;\n} else {\n    x = x + 1;\n}\n"},
        {"bodies without braces go on the next line, one step in",
         "int x;if (x) x = 1; else x = 2; while(x<3)x=x+1;",
         "int x;\nif (x)\n    x = 1;\nelse\n    x = 2;\nwhile (x < 3)\n    x = x + 1;\n"},
        {"else if stays together",
         "int x;if(x==1){x=2;}else if(x==2)x=3;else if (x == 3) { x = 4; } else x = 5;",
         "int x;\nif (x == 1) {\n    x = 2;\n} else if (x == 2)\n    x = 3;\nelse if (x == 3) {\n    x = 4;\n} else\n"
         "    x = 5;\n"},
        {"the else of the inner if", "int a;int b;if (a) if (b) a = 1; else a = 2;",
         "int a;\nint b;\nif (a)\n    if (b)\n        a = 1;\n    else\n        a = 2;\n"},
        {"empty statements, empty blocks, a block on its own",
         ";;while (1) ; {} { ; } {int x; {x = 1;}}",
         ";\n;\nwhile (1)\n    ;\n{}\n{\n    ;\n}\n{\n    int x;\n    {\n        x = 1;\n    }\n}\n"},
        {"unary minus and not, parentheses, calls",
         "int x;x = - 5 + ( x - ( -1 ) ) ;x=(! x+1);!x;x=Random( 1.0 ,2.0 )+RandomInt(,3);x=GetArg( );",
         "int x;\nx = -5 + (x - (-1));\nx = (!x + 1);\n!x;\nx = Random(1.0, 2.0) + RandomInt(, 3);\n"
         "x = GetArg();\n"},
        {"a statement broken after a comma, an operator or a \"(\" stays broken there, one step in",
         "float f;f = Random(1.0,\n2.0) +\n   Random(\n 3.0, 4.0);if (f > 1.0 &&\nf < 2.0) { f = 1.0; }",
         "float f;\nf = Random(1.0,\n    2.0) +\n    Random(\n    3.0, 4.0);\nif (f > 1.0 &&\n    f < 2.0) {\n"
         "    f = 1.0;\n}\n"},
        {"other line ends inside a statement go", "float f;\nf\n=\nRandom\n(1.0\n, 2.0\n)\n;\n",
         "float f;\nf =\n    Random(1.0, 2.0);\n"},
        {"assignments in a row and as a comparison's operand", "int x;int y;x=y=1;x=y==1;",
         "int x;\nint y;\nx = y = 1;\nx = y == 1;\n"},
        {"keywords in both forms, names kept as written",
         "Int Count;If(Count)Print Count;Else Print 2;While(Count)Count=0;IF=1;",
         "Int Count;\nIf (Count)\n    Print Count;\nElse\n    Print 2;\nWhile (Count)\n    Count = 0;\nIF = 1;\n"},
        {"every type word", "point p;waypoint w;character c;object o;quaternion q;string s;float f;",
         "point p;\nwaypoint w;\ncharacter c;\nobject o;\nquaternion q;\nstring s;\nfloat f;\n"},
        {"a string over two lines is kept as it is, and so are its blanks",
         "string s;s=\"two\n  lines  \";print s;", "string s;\ns = \"two\n  lines  \";\nprint s;\n"},
        {"numbers as written", "int i;float f;i=007;f=12.;f=1.50;", "int i;\nfloat f;\ni = 007;\nf = 12.;\nf = 1.50;\n"},
        {"tabs, blanks and empty lines: at most one empty line, none at the ends",
         "\n\n\t int a;\n\n\n\n   int b;  \n\t\n\n", "int a;\n\nint b;\n"},
        {"no empty line right inside a block", "int a;\nif (a) {\n\n    a = 1;\n\n    a = 2;\n\n}\n",
         "int a;\nif (a) {\n    a = 1;\n\n    a = 2;\n}\n"},
        {"a script of comments only", "  // one\n\n\n/* two */  ", "// one\n\n/* two */\n"},
        {"the guide's example",
         "int Count;Count=0;\nwhile(Count<3){Wait(1.0);Count=Count+1;}   // three seconds\n"
         "if(Count==3)D_Print(\"done\");else{D_Print(\"not yet\");}\n",
         "int Count;\nCount = 0;\nwhile (Count < 3) {\n    Wait(1.0);\n    Count = Count + 1;\n} // three seconds\n"
         "if (Count == 3)\n    D_Print(\"done\");\nelse {\n    D_Print(\"not yet\");\n}\n"},
        {"an empty script stays empty", "", ""},
        {"white space only is empty", " \n\t\n", ""},
    };
    for (const KelLayoutCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pWhat);
        EXPECT_EQ(Format(Case.m_sSource), Case.m_sExpected);
    }
}

// Covers where a comment lands relative to the tokens around it, and that its own bytes stay as
// written apart from white space at its end. The rows differ mainly in whether the source has a
// line end before and after the comment, as that decides whether it shares a line with code.
TEST(KelFormatter, KeepsCommentsWhereTheyStand)
{
    const KelLayoutCase Cases[] = {
        {"a comment after a statement stays on its line, one blank before it",
         "int a;   // the count\na=1;/* set */\n", "int a; // the count\na = 1; /* set */\n"},
        {"a comment on a line of its own is indented as the statement after it",
         "int a;\nif (a) {\n// first\na = 1;\n      // last\n}\n",
         "int a;\nif (a) {\n    // first\n    a = 1;\n    // last\n}\n"},
        {"a comment inside a statement stays between its tokens", "int a;a = /* one */ 1 + /*two*/2;",
         "int a;\na = /* one */ 1 + /*two*/ 2;\n"},
        {"a line comment inside a statement breaks it: the rest goes one step in",
         "int a;\na = 1 + // one\n2;\n", "int a;\na = 1 + // one\n    2;\n"},
        {"a comment after a \"{\" and one between \"}\" and else",
         "int a;\nif (a) { // yes\na = 1;\n}\n// otherwise\nelse { a = 2; }\n",
         "int a;\nif (a) { // yes\n    a = 1;\n}\n// otherwise\nelse {\n    a = 2;\n}\n"},
        {"a comment in an empty block", "{\n// nothing yet\n}\n{ /* here */ }\n",
         "{\n    // nothing yet\n}\n{ /* here */ }\n"},
        {"a comment before a statement on the same line", "int a;\n/* first */ a = 1;\n",
         "int a;\n/* first */ a = 1;\n"},
        {"a block comment over lines is kept as it is",
         "int a;\n  /* one\n     two  \n*/\na = 1;\n", "int a;\n/* one\n     two  \n*/\na = 1;\n"},
        {"a division before a comment keeps its blank", "int a;a=4/ /* half */2;a=4/ // half\n2;",
         "int a;\na = 4 / /* half */ 2;\na = 4 / // half\n    2;\n"},
        {"blanks at the end of a line comment go", "int a; // count   \t\n", "int a; // count\n"},
        {"a line comment that ends the file gets its line end", "int a; // last", "int a; // last\n"},
        {"an unclosed block comment runs to the end; its white space at the end goes",
         "int a;\n/* the rest\nint b;  \n\n\n", "int a;\n/* the rest\nint b;\n"},
        {"\"/*/\" opens a comment that runs to the end", "int a; /*/ still open\nint b;\n",
         "int a; /*/ still open\nint b;\n"},
        {"\"/**/\" is a whole comment", "int a;/**/int b;", "int a; /**/\nint b;\n"},
        {"a NUL byte and a carriage return inside comments are kept",
         std::string("int a; // x\0y\rz\n/* \0 */int b;\n", 30), std::string("int a; // x\0y\rz\n/* \0 */ int b;\n", 31)},
        {"a comment between a keyword and its name", "int/*c*/a;", "int /*c*/ a;\n"},
        {"a comment marker inside a string is no comment", "string s;s=\"// not\";", "string s;\ns = \"// not\";\n"},
        {"comments after code on consecutive lines line up after the longest code",
         "int a; // one\nint bb;     // two\n\nint c;   // three\n",
         "int a;  // one\nint bb; // two\n\nint c; // three\n"},
        {"lined up by characters, across indents; a line without one ends the run",
         "string s;s=\"é\";   // x\nif (1) {Wait(1.0);// y\n} // z\nint i;\nint j; // w\n",
         "string s;\ns = \"é\"; // x\nif (1) {\n    Wait(1.0); // y\n}              // z\nint i;\nint j; // w\n"},
        {"block comments after code are not lined up", "int a; /* one */\nint bb; /* two */\n",
         "int a; /* one */\nint bb; /* two */\n"},
        {"empty lines around comments are kept, one at most",
         "int a;\n\n\n// next\n\nint b;\n", "int a;\n\n// next\n\nint b;\n"},
    };
    for (const KelLayoutCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pWhat);
        EXPECT_EQ(Format(Case.m_sSource), Case.m_sExpected);
    }
}

// The line end written out follows the script, while the indent width comes from the options; both
// are checked on nested statements or on breaks the source did not have.
TEST(KelFormatter, KeepsTheLineEndsAndTakesTheIndentWidth)
{
    // Breaks put in after "{" and before "}" must be CR LF too, and the CR after "// one" must not
    // be taken as part of the comment, or it would come out twice.
    EXPECT_EQ(Format("int a;\r\nif (a) {a = 1; // one\r\n}\r\n"), "int a;\r\nif (a) {\r\n    a = 1; // one\r\n}\r\n");
    // A string keeps its own line ends, whatever the script's are.
    EXPECT_EQ(Format("string s;\r\ns = \"a\nb\";"), "string s;\r\ns = \"a\nb\";\r\n");
    // At a width of 2 the block's body stands at 2 blanks and the body of the inner if, one level
    // deeper, at 4.
    EXPECT_EQ(Format("int a;if(a){if(a)a=1;}", 2), "int a;\nif (a) {\n  if (a)\n    a = 1;\n}\n");
}

// Checks the edits themselves and not only the text they lead to, since a caller may apply them to
// its own copy of the source.
TEST(KelFormatter, ReportsAChangeAsEditsOfTheWhiteSpace)
{
    // The first line takes the bytes 0 to 6 and its line end byte 7 - 1 + 0 = 6, so "a" is at 7,
    // "=" at 8 and "1" at 9.
    const std::string sSource = "int a;\na=1;\n";
    const KelFormatResult Result = KelFormatter().Format("guard.kel", sSource);
    ASSERT_TRUE(Result.IsFormatted());
    // "a=1" becomes "a = 1": two blanks put in, nothing else.
    const std::vector<KelFormatEdit> Expected = {{8, 8, " "}, {9, 9, " "}};
    // An edit with equal begin and end replaces nothing and only puts text in. Both offsets count
    // in the source: the second is 9 and not 10, although the first edit makes the text one byte
    // longer.
    EXPECT_EQ(Result.m_Edits, Expected);
    // Formatting the result again must give no edits at all, so the layout is stable after one
    // pass.
    EXPECT_FALSE(KelFormatter().Format("guard.kel", Result.m_sText).IsChanged());
}

// A refusal must leave nothing half done: the text equals the source, there are no edits, and the
// error offset tells where reading stopped.
TEST(KelFormatter, LeavesAScriptWithSyntaxErrorsAsItIs)
{
    struct KelCase
    {
        const char* m_pWhat;
        std::string m_sSource;
        uint32_t m_uiErrorBegin; // where the statements could not be read on
        KelFormatStatus m_eStatus;
    };
    // The braces match, so this is a valid script and only its depth is the problem. The first
    // 1000 "{" are followed, and the one at offset 1000, the 1001st, is where the formatter gives
    // up.
    const std::string sDeep = std::string(1001, '{') + std::string(1001, '}');
    // The offset is that of the token that does not fit, not of the place where something is
    // missing. For "int a;\na = 1\nint b;\n" the second line starts at 7 and its "1" is at 11, yet
    // the error is at 13, the "int" found instead of a ";". With the "}" missing, reading runs to
    // the end, and the offset is the source's length, 7 + 9 + 7 = 23.
    const KelCase Cases[] = {
        {"a missing \";\"", "int a;\na = 1\nint b;\n", 13, KelFormatStatus::SYNTAX_ERRORS},
        {"a missing \"}\"", "int a;\nif (a) {\na = 1;\n", 23, KelFormatStatus::SYNTAX_ERRORS},
        {"a carriage return alone", "int a;\ra = 1;\n", 6, KelFormatStatus::SYNTAX_ERRORS},
        {"a declaration with a value", "int a = 5;\n", 6, KelFormatStatus::SYNTAX_ERRORS},
        {"\"!\" after a comparison", "int a;\nint b;\na = a == !b;\n", 23, KelFormatStatus::SYNTAX_ERRORS},
        {"\"-\" after an operator", "int a;\na = a * -a;\n", 15, KelFormatStatus::SYNTAX_ERRORS},
        {"a reserved word", "int case;\n", 4, KelFormatStatus::SYNTAX_ERRORS},
        {"a built-in's name declared", "int Wait;\n", 4, KelFormatStatus::SYNTAX_ERRORS},
        {"a comma at the end of the arguments", "Wait(1.0, );\n", 10, KelFormatStatus::SYNTAX_ERRORS},
        {"an unclosed string", "string s;\ns = \"open;\n", 14, KelFormatStatus::SYNTAX_ERRORS},
        {"a byte the language has no token for", "int a;\na = 1 # 2;\n", 13, KelFormatStatus::SYNTAX_ERRORS},
        {"blocks nested deeper than the formatter goes", sDeep, 1000, KelFormatStatus::NESTED_TOO_DEEPLY},
    };
    for (const KelCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pWhat);
        const KelFormatResult Result = KelFormatter().Format("guard.kel", Case.m_sSource);
        EXPECT_EQ(Result.m_eStatus, Case.m_eStatus);
        // The source comes back byte for byte, so a caller can use the text without looking at the
        // status first.
        EXPECT_EQ(Result.m_sText, Case.m_sSource);
        EXPECT_TRUE(Result.m_Edits.empty());
        EXPECT_EQ(Result.m_uiErrorBegin, Case.m_uiErrorBegin);
        // The compiler follows deeper nesting than the formatter.
        EXPECT_EQ(Result.m_Compile.Succeeded(), Case.m_eStatus == KelFormatStatus::NESTED_TOO_DEEPLY);
    }
}

// A range picks whole outermost statements, so each expected text mixes formatted statements with
// ones left exactly as typed, odd blanks included.
TEST(KelFormatter, FormatsARangeByItsOutermostStatements)
{
    //                         0         1          2         3
    //                         0123456 7890123456 78901234567890
    const std::string sSource = "int  a;\nif(a){a=1;}\nWait( 1.0 ) ;\n";
    struct KelCase
    {
        // The range is half open, in bytes of the source; equal values stand for a cursor.
        uint32_t m_uiBegin;
        uint32_t m_uiEnd;
        std::string m_sExpected;
    };
    // The three statements take the bytes [0, 7), [8, 19) and [20, 33). Offset 14 is inside the
    // second, so the whole if is laid out, though the cursor is on its inner "a=1". The range 2 to
    // 10 reaches into the first two. Offset 7 is just past the first ";", which still counts as
    // touching that statement, but not the if that begins at 8.
    const KelCase Cases[] = {
        // The cursor inside "a=1": the whole if statement, nothing else.
        {14, 14, "int  a;\nif (a) {\n    a = 1;\n}\nWait( 1.0 ) ;\n"},
        // A selection from the first statement into the second: both.
        {2, 10, "int a;\nif (a) {\n    a = 1;\n}\nWait( 1.0 ) ;\n"},
        // The last statement alone.
        {24, 25, "int  a;\nif(a){a=1;}\nWait(1.0);\n"},
        // The cursor at the end of the first statement's ";".
        {7, 7, "int a;\nif(a){a=1;}\nWait( 1.0 ) ;\n"},
    };
    for (const KelCase& Case : Cases)
    {
        // These rows have no description, so the range itself, such as "14-14", names the failing
        // one.
        SCOPED_TRACE(std::to_string(Case.m_uiBegin) + "-" + std::to_string(Case.m_uiEnd));
        const KelFormatResult Result = KelFormatter().FormatRange("guard.kel", sSource, Case.m_uiBegin, Case.m_uiEnd);
        ASSERT_TRUE(Result.IsFormatted());
        EXPECT_EQ(Result.m_sText, Case.m_sExpected);
    }
}

// The formatter reads statements on its own, so its idea of the grammar has to agree with the
// compiler's. Each script runs through Format once, and the compile carried in the result gives
// the compiler's side of the comparison.
TEST(KelFormatter, ReadsStatementsAsTheCompilerDoes)
{
    // Scripts the compiler reads without a syntax error (some with other
    // errors), and scripts it finds a syntax error in.
    const char* const Accepted[] = {
        "int x;int y;x = (!y);",     "int x;!x + 1;",         "int x;-x + 1;",
        "int x;int y;x = y = 1;",    "int x;x = 1 == 2;",     "RandomInt(, 1);",
        ";",                         "{}",                    "{ ; }",
        "int a;if (a) if (a) a = 1; else a = 2;",             "while (1) ;",
        "int x;x = x == -1;",        "int x;!x = 1;",         "print \"a\" + 1;",
        "int x;input x;",            "input Me;",             "Wait(Random(1.0, 2.0));",
        "int x;x = ((((x))));",      "IF = 1;",               "int iffy;iffy = 1;",
        "Int x;Float f;String s;Point p;Waypoint w;Character c;Object o;Quaternion q;",
    };
    // Many rows are near twins of accepted ones and mark the edge of a rule. "x = !y" fails where
    // "x = (!y)" passes; "x * -1" fails where "x == -1" passes; "IF (1) ;" fails because IF in
    // capitals is a plain name, which is also why "IF = 1;" passes; "Wait(,,1.0)" fails although a
    // single empty first argument, as in "RandomInt(, 1)", is accepted.
    const char* const Rejected[] = {
        "int x, y;",   "int x = 5;",  "int switch;", "case;",          "int x;int y;x = !y;",
        "int x;x = 1 + 2 = 3;",       "int x;(x) = 1;",      "print;",          "input 5;",
        "input Wait;", "else;",       "}",           "Wait;",           "Wait(1.0)(2.0);",
        "int x;x = x * -1;",          "int x;x = x == !x;",  "Wait(1.0, );",    "Wait(,,1.0);",
        "int x;x = 1",                "{",           "if (1) else ;",   "while 1 ;",
        "int x;x = .5;",              "int x;x = 1 & 2;",    "int x;x = 1 # 2;", "x y;",
        "IF (1) ;",   "int x;if x;",  "default = 1;",
    };
    // Tells a syntax error from other errors by how its message begins, so rewording that message
    // in the compiler would make this find nothing. Calling rfind with position 0 matches only at
    // the very start of the text.
    const auto CompilerFindsASyntaxError = [](const KelFormatResult& Result) {
        for (const KelDiagnostic& Diagnostic : Result.m_Compile.m_Diagnostics)
            if (Diagnostic.m_sMessage.rfind("syntax error", 0) == 0)
                return true;
        return false;
    };
    for (const char* pScript : Accepted)
    {
        SCOPED_TRACE(pScript);
        const KelFormatResult Result = KelFormatter().Format("guard.kel", pScript);
        // Success of the compile is not asked for here, because a script may be well formed and
        // still have errors of another kind, which do not stop the formatter.
        EXPECT_TRUE(Result.IsFormatted()) << Result.GetReason();
        EXPECT_FALSE(CompilerFindsASyntaxError(Result));
    }
    for (const char* pScript : Rejected)
    {
        SCOPED_TRACE(pScript);
        const KelFormatResult Result = KelFormatter().Format("guard.kel", pScript);
        // Asking for this exact status, and not just for a refusal, keeps a script turned down for
        // its depth or by the final check from passing as a syntax error.
        EXPECT_EQ(Result.m_eStatus, KelFormatStatus::SYNTAX_ERRORS);
        EXPECT_FALSE(Result.m_Compile.Succeeded());
    }
}
