// Whole compiles of scripts that are long or deeply nested: the parser's
// stack and the walks of the tree stay within a small thread stack, and
// nesting beyond the parser's limit fails with its diagnostic.

#include "kelcompiletestutil.h"

#include <gtest/gtest.h>

#if defined(__unix__) || defined(__APPLE__)
#include <pthread.h>
#endif

#include <functional>
#include <string>

namespace
{
std::string Repeat(const std::string& sText, int iCount)
{
    std::string sResult;
    sResult.reserve(sText.size() * static_cast<size_t>(iCount));
    for (int i = 0; i < iCount; ++i)
        sResult += sText;
    return sResult;
}

// Runs the work on a thread with a stack of 2 MiB, far too small for a
// recursion that grows with 10^5 statements.
void RunOnSmallStack(const std::function<void()>& Work)
{
#if defined(__unix__) || defined(__APPLE__)
    pthread_attr_t Attributes;
    ASSERT_EQ(pthread_attr_init(&Attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&Attributes, 2 * 1024 * 1024), 0);
    auto Start = [](void* pWork) -> void* {
        (*static_cast<const std::function<void()>*>(pWork))();
        return nullptr;
    };
    pthread_t Thread;
    ASSERT_EQ(pthread_create(&Thread, &Attributes, Start, const_cast<std::function<void()>*>(&Work)), 0);
    pthread_join(Thread, nullptr);
    pthread_attr_destroy(&Attributes);
#else
    Work();
#endif
}

TEST(KelParserCompileTest, LongScriptCompiles)
{
    // 10^5 statements (without literals, each of which would be a symbol of
    // its own): the left-recursive statement list keeps the parser's
    // stack flat, and the tree's long chain of sequence nodes is walked
    // without deep recursion.
    KelScratchFolder Folder;
    RunOnSmallStack([] {
        const KelCompileResult Result = CompileSource("script.kel", "int i;\n" + Repeat("i = i + i;\n", 100000));
        EXPECT_EQ(Result.m_sOutput, "");
        EXPECT_TRUE(Result.m_bProgram);
        EXPECT_FALSE(Result.m_sImage.empty());
        EXPECT_FALSE(Result.m_sMap.empty());
    });
}

TEST(KelParserCompileTest, DeeplyNestedScriptsCompile)
{
    // Deeper than the first 200 stack entries: the stacks must grow. Blocks
    // take two entries per level ("{" and its statement list), ifs four
    // ("if", "(", the condition, ")").
    KelScratchFolder Folder;
    const std::string sParentheses =
        "int i;\ni = " + std::string(9000, '(') + "1" + std::string(9000, ')') + ";\n";
    const std::string sBlocks = "int i;\n" + std::string(4000, '{') + "i = 1;" + std::string(4000, '}') + "\n";
    const std::string sIfs = "int i;\n" + Repeat("if (i) ", 2000) + "i = 1;\n";
    const std::string sWhiles = "int i;\n" + Repeat("while (i) {", 1500) + "i = 0;" + std::string(1500, '}') + "\n";
    const std::string sCalls = "int i;\ni = RandomInt(" + std::string(5000, '(') + "1" + std::string(5000, ')') + ", 2);\n";
    for (const std::string* pSource : {&sParentheses, &sBlocks, &sIfs, &sWhiles, &sCalls})
    {
        RunOnSmallStack([pSource] {
            const KelCompileResult Result = CompileSource("script.kel", *pSource);
            EXPECT_EQ(Result.m_sOutput, "") << pSource->substr(0, 40);
            EXPECT_TRUE(Result.m_bProgram) << pSource->substr(0, 40);
        });
    }
}

TEST(KelParserCompileTest, NestingPastTheStackLimitFails)
{
    KelScratchFolder Folder;
    // 9996 parentheses need exactly 10000 entries (see the parser test),
    // reached when the innermost ")" is shifted: it was read on line 3.
    KelCompileResult Result = CompileSource("script.kel",
                                            "int i;\n" + std::string(9996, '(') + "1\n" + std::string(9996, ')') + ";\n\n\n");
    EXPECT_EQ(Result.m_sOutput, "script.kel(3) : error C0015: syntax error: script nested too deeply\n");
    EXPECT_FALSE(Result.m_bProgram);
    EXPECT_FALSE(Folder.Exists("script.bin"));
    EXPECT_FALSE(Folder.Exists("script.map"));

    // Far deeper: the parse ends among the "(" of line 2, long before the
    // end of the input; a pending name is reported after it.
    Result = CompileSource("script.kel", "x;\n" + std::string(20000, '(') + "1\n" + std::string(20000, ')') + ";\n\n\n");
    EXPECT_EQ(Result.m_sOutput,
              "script.kel(2) : error C0015: syntax error: script nested too deeply\n"
              "script.kel(2) : error C0001: 'x' : undeclared identifier\n");
    EXPECT_FALSE(Result.m_bProgram);

    // 5000 blocks take 2 + 2 * 5000 entries before the inner statement.
    Result = CompileSource("script.kel", "int i;\n" + std::string(5000, '{') + "i = 1;" + std::string(5000, '}') + "\n");
    EXPECT_EQ(Result.m_sOutput, "script.kel(2) : error C0015: syntax error: script nested too deeply\n");
    EXPECT_FALSE(Result.m_bProgram);
    EXPECT_FALSE(Folder.Exists("script.bin"));
    EXPECT_FALSE(Folder.Exists("script.map"));
}

TEST(KelParserCompileTest, ManyDiscardedCallsGiveNoNestingDiagnostic)
{
    // A compile of statements full of calls that error recovery discards:
    // only the syntax errors are reported, never the nesting limit.
    KelScratchFolder Folder;
    std::string sSource = "int i;\n";
    std::string sExpected;
    for (int iLine = 2; iLine < 202; ++iLine)
    {
        sSource += "i i " + Repeat("RandomInt(1, Wait(1.5)) ", 15) + Repeat("Wait(", 11) + ";\n";
        sExpected += "script.kel(" + std::to_string(iLine) + ") : error C0001: syntax error: search lines above for syntax errors\n";
    }
    // A real call nested eleven deep is reported once, at the eleventh name.
    sSource += Repeat("RunScript(", 11) + "\"s\"" + std::string(11, ')') + ";\n";
    sExpected += "script.kel(202) : error C0014: function calls nested more than 10 deep\n";
    const KelCompileResult Result = CompileSource("script.kel", sSource);
    EXPECT_EQ(Result.m_sOutput, sExpected);
    EXPECT_FALSE(Result.m_bProgram);
}

TEST(KelParserCompileTest, CarriageReturnsGiveTheSameDiagnostics)
{
    // The same erroneous script with CR LF line ends reports the same lines.
    const std::string sSource =
        "int i;\nstring s;\n/* two\nlines */ i = s;\ns = \"a\nb\"\n;\ni = 1 1\n;\nx;\ny;\n{ i = 1;\n";
    std::string sCarriageReturns;
    for (char c : sSource)
        sCarriageReturns += c == '\n' ? std::string("\r\n") : std::string(1, c);
    KelScratchFolder Folder;
    const KelCompileResult Result = CompileSource("script.kel", sSource);
    // i = s on line 4 (after the comment of lines 3 and 4); the literal of
    // lines 5 and 6 is a string, its assignment fine; the syntax error of line
    // 8 ends at the ";" of line 9; x is wasted when y is read on line 11; the
    // missing "}" ends the parse at the end of the input, line 13, where y is
    // still pending.
    EXPECT_EQ(Result.m_sOutput,
              "script.kel(4) : error C0007: assign expression: cannot perform type conversion\n"
              "script.kel(9) : error C0001: syntax error: search lines above for syntax errors\n"
              "script.kel(11) : error C0009: 'x' : wasted identifier\n"
              "script.kel(13) : error C0001: syntax error: search lines above for syntax errors\n"
              "script.kel(13) : error C0001: 'y' : undeclared identifier\n");
    EXPECT_EQ(CompileSource("script.kel", sCarriageReturns).m_sOutput, Result.m_sOutput);

    // A carriage return alone is a character that starts no token.
    EXPECT_EQ(CompileSource("script.kel", "int i;\ri = 1;\n").m_sOutput,
              "script.kel(1) : error C0001: syntax error: search lines above for syntax errors\n");
}
}
