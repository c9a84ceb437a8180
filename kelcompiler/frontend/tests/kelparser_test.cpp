// Tests of the grammar through the tree the parser builds (m_pSyntaxTreeRoot
// after ParseScript), the lines its nodes carry and the argument lists it
// leaves open. Whole compiles of long and deeply nested scripts are in
// kelcompiler/tests/kelparsercompile_test.cpp.
//
// A tree is written as the node kind, ":" and the symbol it holds (a
// constant's value, a variable's name, a call's function), then its children
// in parentheses: "2(10(14:1,14:2))" is the expression statement of 1 + 2.

#include "keldiagnostics.h"
#include "kelflextobisonpasserstack.h"
#include "kelfrontend.h"
#include "kelscannedsource.h"
#include "keltestcontext.h"
#include "kelfunctionfiller.h"
#include "kelsymboltable.h"
#include "keltreenode.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Declarations in front of the statements whose trees are compared.
constexpr const char* g_pDeclarations =
    "int a; int b; int c; int d; int x; int y; string s; point p;\n";

std::string Render(const KelTreeNode* pNode)
{
    if (!pNode)
        return "-";
    std::string sText = std::to_string(pNode->GetNodeType());
    if (const KelSymbol* pSymbol = pNode->GetNodeSymbol())
    {
        sText += ":";
        switch (pNode->GetNodeType())
        {
        case NODE_INT_CONSTANT:
            sText += std::to_string(pSymbol->GetIntValue());
            break;
        case NODE_FLOAT_CONSTANT:
        {
            std::ostringstream Value;
            Value << std::bit_cast<float>(pSymbol->GetValue());
            sText += Value.str();
            break;
        }
        case NODE_STRING_CONSTANT:
            sText += std::string("\"") + (pSymbol->GetText() ? pSymbol->GetText() : "") + "\"";
            break;
        default:
            sText += pSymbol->GetNameText();
            break;
        }
    }
    if (const KelSymbol* pFunction = pNode->GetFunctionSymbol())
        sText += std::string(":") + pFunction->GetName();
    if (pNode->GetNumberOfChildren() > 0)
    {
        sText += "(";
        for (int i = 0; i < pNode->GetNumberOfChildren(); ++i)
            sText += (i ? "," : "") + Render(pNode->GetChild(i));
        sText += ")";
    }
    return sText;
}

class KelParserTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The state a compile sets up before it parses.
        m_pContext.reset();
        m_pContext = std::make_unique<KelTestContext>("t.kel");
        m_pContext->FillCatalogue();
        m_sOutput.clear();
    }

    KelCompileContext& Ctx() { return **m_pContext; }

    // Parses sSource; m_sOutput is what KelCompiler prints for the
    // diagnostics the parse reported.
    int Parse(const std::string& sSource)
    {
        int iResult = 0;
        {
            KelScannedSource Source(Ctx(), sSource);
            iResult = ParseScript(Ctx());
        }
        m_sOutput += m_pContext->TakePrinted();
        return iResult;
    }

    // The tree of the last statement of the declarations and sStatement.
    std::string LastStatement(const std::string& sStatement)
    {
        SetUp();
        EXPECT_EQ(Parse(g_pDeclarations + sStatement), 0) << sStatement;
        if (!Ctx().m_pSyntaxTreeRoot)
            return "no tree";
        return Render(Ctx().m_pSyntaxTreeRoot->GetChild(1));
    }

    std::unique_ptr<KelTestContext> m_pContext;
    std::string m_sOutput;
};

TEST_F(KelParserTest, StatementListsGrowToTheLeftFromAnEmptyStatement)
{
    // The example "a; b;": the sequence starts with an empty statement. The
    // names are not declared, so their nodes hold no symbol; a is reported as
    // wasted when b is read, and b is left pending.
    ASSERT_EQ(Parse("a; b;"), 0);
    ASSERT_NE(Ctx().m_pSyntaxTreeRoot, nullptr);
    EXPECT_EQ(Render(Ctx().m_pSyntaxTreeRoot), "0(0(1,2(11)),2(11))");
    EXPECT_EQ(m_sOutput, "t.kel(1) : error C0009: 'a' : wasted identifier\n");
    ASSERT_TRUE(Ctx().m_pPendingIdentifier);
    EXPECT_EQ(*Ctx().m_pPendingIdentifier, "b");
    EXPECT_EQ(Ctx().m_PasserStack.GetOpenListCount(), 0);

    // Declarations are empty statements.
    SetUp();
    ASSERT_EQ(Parse("int a; int b; a; b;"), 0);
    EXPECT_EQ(Render(Ctx().m_pSyntaxTreeRoot), "0(0(0(0(1,1),1),2(11:a)),2(11:b))");
    EXPECT_EQ(m_sOutput, "");
    EXPECT_EQ(Ctx().m_iErrorCount, 0);
}

TEST_F(KelParserTest, EmptySourcesAreAccepted)
{
    for (const char* pSource : {"", "\n\n", "// only a comment", "/* only */ // comments\n"})
    {
        SetUp();
        EXPECT_EQ(Parse(pSource), 0) << pSource;
        ASSERT_NE(Ctx().m_pSyntaxTreeRoot, nullptr) << pSource;
        EXPECT_EQ(Render(Ctx().m_pSyntaxTreeRoot), "1");
        EXPECT_EQ(Ctx().m_iErrorCount, 0);
    }
}

TEST_F(KelParserTest, TreesOfTheGrammar)
{
    // The diagnostic of an erroneous statement, at its ";" on line 2.
    constexpr const char* pSyntaxError = "t.kel(2) : error C0001: syntax error: search lines above for syntax errors\n";
    // The groupings show in the type rules too: a comparison is BOOL, an
    // assignment, "!", "-", "&&" and "||" are UNDEFINED, and comparing or
    // computing with an INT then reports.
    constexpr const char* pComparison = "t.kel(2) : error C0004: comparison operator: different types\n";
    constexpr const char* pMath = "t.kel(2) : error C0006: math operator: cannot apply math to different types, use explicit conversion first\n"
                                  "t.kel(2) : error C0006: math operator: can only apply math to FLOAT or INT or POINT types\n";
    const std::string sFourComparisons = std::string(pComparison) + pComparison + pComparison + pComparison;
    const std::string sTwoMath = std::string(pMath) + pMath;
    const struct
    {
        const char* m_pStatement;
        const char* m_pTree;
        const char* m_pOutput = "";
    } Cases[] = {
        // Arithmetic operators share one level and group to the left.
        {"1 + 2 * 3;", "2(19(10(14:1,14:2),14:3))"},
        {"10 - 4 - 3;", "2(17(17(14:10,14:4),14:3))"},
        {"8 / 4 * 2;", "2(19(18(14:8,14:4),14:2))"},
        {"1 + (2 * 3);", "2(10(14:1,19(14:2,14:3)))"},
        // Assignment groups to the right and binds tighter than comparison.
        {"x = y = 1;", "2(9:x(9:y(14:1)))"},
        {"x = a == b;", "2(8(9:x(11:a),11:b))", pComparison},
        {"x = (a == b);", "2(9:x(8(11:a,11:b)))"},
        {"a == b = c;", "2(8(11:a,9:b(11:c)))", pComparison},
        {"x = 1 + 2;", "2(9:x(10(14:1,14:2)))"},
        // Comparisons and logic share one level and group to the left.
        {"a < b <= c > d >= x != y;", "2(25(24(23(22(21(11:a,11:b),11:c),11:d),11:x),11:y))", sFourComparisons.c_str()},
        {"a && b || c == d;", "2(8(30(29(11:a,11:b),11:c),11:d))", pComparison},
        // "!" takes the assignment-level expression after it, "-" only the
        // primary after it.
        {"!x + 1;", "2(28(10(11:x,14:1)))"},
        {"!a == b;", "2(8(28(11:a),11:b))", pComparison},
        {"!x = 1;", "2(28(9:x(14:1)))"},
        {"x = (!y);", "2(9:x(28(11:y)))"},
        {"-x + 1;", "2(10(26(11:x),14:1))", pMath},
        {"-x * y - 1;", "2(17(19(26(11:x),11:y),14:1))", sTwoMath.c_str()},
        {"-(x + 1);", "2(26(10(11:x,14:1)))"},
        // Not allowed after a comparison or an arithmetic operator, nor as
        // the value of an assignment: each an erroneous statement.
        {"a == !b;", "7", pSyntaxError},
        {"x = !y;", "7", pSyntaxError},
        {"a * -b;", "7", pSyntaxError},
        {"1 + -2;", "7", pSyntaxError},
        {"!!a;", "7", pSyntaxError},
        // The else belongs to the nearest if that has none.
        {"if (a) if (b) c; else d;", "5(11:a,6(11:b,2(11:c),2(11:d)))"},
        {"if (a) c; else d;", "6(11:a,2(11:c),2(11:d))"},
        {"if (a) { c; } else if (b) d; else ;", "6(11:a,0(1,2(11:c)),6(11:b,2(11:d),1))"},
        {"while (a) while (b) c;", "20(11:a,20(11:b,2(11:c)))"},
        // Blocks are their statement lists; ";" alone is an empty statement.
        {"{}", "1"},
        {"{ ; }", "0(1,1)"},
        {"{ c; d; }", "0(0(1,2(11:c)),2(11:d))"},
        {";", "1"},
        {"print a + 1;", "3(10(11:a,14:1))"},
        {"input a;", "4:a"},
        {"(a);", "2(11:a)"},
        // Literals.
        {"s = \"text\";", "2(9:s(12:\"text\"))"},
        {"x = 2147483648;", "2(9:x(14:-2147483648))"},
        {"x = 2.5;", "2(9:x(15:2.5))"},
        // Calls keep their own arguments in source order, also when nested;
        // a leading comma is allowed, a trailing one is not.
        {"Exit();", "2(16:Exit)"},
        {"RandomInt(1, 2);", "2(16:RandomInt(14:1,14:2))"},
        {"RandomInt(RandomInt(1, 2), Wait(1.5));", "2(16:RandomInt(16:RandomInt(14:1,14:2),16:Wait(15:1.5)))"},
        {"RandomInt(1, RandomInt(2, RandomInt(3, 4)));",
         "2(16:RandomInt(14:1,16:RandomInt(14:2,16:RandomInt(14:3,14:4))))"},
        {"Wait(, 1.5);", "2(16:Wait(15:1.5))"},
        {"RandomInt((1), (2 + 3));", "2(16:RandomInt(14:1,10(14:2,14:3)))"},
        {"x = RandomInt(1, 2) + 3;", "2(9:x(10(16:RandomInt(14:1,14:2),14:3)))"},
        {"Wait(1.5, );", "7", pSyntaxError},
        {"Wait(1.5 2.5);", "7", pSyntaxError},
        // A declaration names exactly one variable and has no initial value.
        // The new name v is pending when the error comes, so the erroneous
        // statement reports it; w is thrown away unread.
        {"int v = 5;", "7", "t.kel(2) : error C0001: 'v' : undeclared identifier\n"},
        {"int v, w;", "7", "t.kel(2) : error C0001: 'v' : undeclared identifier\n"},
        {"int Wait;", "7", pSyntaxError},
        // Reserved words fit no rule.
        {"int switch;", "7", pSyntaxError},
        {"case;", "7", pSyntaxError},
        {"Default = 1;", "7", pSyntaxError},
    };
    for (const auto& Case : Cases)
    {
        EXPECT_EQ(LastStatement(Case.m_pStatement), Case.m_pTree) << Case.m_pStatement;
        EXPECT_EQ(Ctx().m_PasserStack.GetOpenListCount(), 0) << Case.m_pStatement;
        EXPECT_EQ(m_sOutput, Case.m_pOutput) << Case.m_pStatement;
        EXPECT_FALSE(Ctx().m_pPendingIdentifier) << Case.m_pStatement;
    }
}

TEST_F(KelParserTest, LiteralsBecomeConstantsInSourceOrder)
{
    // One counter for the three kinds; declared variables interleave with the
    // constants in the table; a constant records the line it was read on.
    ASSERT_EQ(Parse("1;\n2; int v;\n3;\n\n\"s\"; 4.5;"), 0);
    const KelSymbol* pSymbol = Ctx().m_SymbolTable.Find("Player");
    ASSERT_NE(pSymbol, nullptr);
    const struct
    {
        const char* m_pName;
        int m_iKind;
        int m_iLine;
    } Expected[] = {
        {"intconst1", SYMBOL_INT_CONSTANT, 1},   {"intconst2", SYMBOL_INT_CONSTANT, 2},
        {"v", SYMBOL_INT_VARIABLE, 0},           {"intconst3", SYMBOL_INT_CONSTANT, 3},
        {"strconst4", SYMBOL_STRING_CONSTANT, 5}, {"fltconst5", SYMBOL_FLOAT_CONSTANT, 5},
    };
    for (const auto& Entry : Expected)
    {
        pSymbol = Ctx().m_SymbolTable.GetNext(pSymbol);
        ASSERT_NE(pSymbol, nullptr) << Entry.m_pName;
        EXPECT_EQ(pSymbol->GetNameText(), Entry.m_pName);
        EXPECT_EQ(pSymbol->GetType(), Entry.m_iKind) << Entry.m_pName;
        EXPECT_EQ(pSymbol->GetLineNumber(), Entry.m_iLine) << Entry.m_pName;
    }
    EXPECT_EQ(Ctx().m_SymbolTable.GetNext(pSymbol), nullptr);
    EXPECT_EQ(Ctx().m_iConstantCounter, 5);
}

// Nodes carry the line at the moment they are built: token rules and rules
// that end in ";" or "}" before the next token is read, rules that need a
// lookahead after it. The lines below are worked out from the parser's
// states.
TEST_F(KelParserTest, NodesCarryTheLineAtWhichTheyWereBuilt)
{
    // "x" at the start of an expression may still be assigned to, so its
    // name node waits for the "+" (line 3). The "1" after "+" is a primary
    // that only reduces: its nodes and the addition are built on line 4,
    // before ";" is read. The statement is built on the line of its ";".
    ASSERT_EQ(Parse("int x;\nx\n+\n1\n;"), 0);
    const KelTreeNode* pStatement = Ctx().m_pSyntaxTreeRoot->GetChild(1);
    ASSERT_EQ(Render(pStatement), "2(10(11:x,14:1))");
    EXPECT_EQ(pStatement->GetLineNumber(), 5);
    const KelTreeNode* pAdd = pStatement->GetChild(0);
    EXPECT_EQ(pAdd->GetLineNumber(), 4);
    EXPECT_EQ(pAdd->GetChild(0)->GetLineNumber(), 3);
    EXPECT_EQ(pAdd->GetChild(1)->GetLineNumber(), 4);

    // An assignment is built once its value is complete, which takes the
    // token after it (";", line 4); the literal's node is built on its own
    // line, since a literal only reduces.
    SetUp();
    ASSERT_EQ(Parse("int x;\nx =\n1\n;"), 0);
    pStatement = Ctx().m_pSyntaxTreeRoot->GetChild(1);
    ASSERT_EQ(Render(pStatement), "2(9:x(14:1))");
    EXPECT_EQ(pStatement->GetChild(0)->GetLineNumber(), 4);
    EXPECT_EQ(pStatement->GetChild(0)->GetChild(0)->GetLineNumber(), 3);

    // A call is built at its ")", a comparison after the token behind it.
    SetUp();
    ASSERT_EQ(Parse("Wait(\n1.5\n)\n== 1\n;"), 0);
    pStatement = Ctx().m_pSyntaxTreeRoot->GetChild(1);
    ASSERT_EQ(Render(pStatement), "2(8(16:Wait(15:1.5),14:1))");
    EXPECT_EQ(pStatement->GetChild(0)->GetLineNumber(), 5);
    EXPECT_EQ(pStatement->GetChild(0)->GetChild(0)->GetLineNumber(), 3);
    EXPECT_EQ(pStatement->GetChild(0)->GetChild(0)->GetChild(0)->GetLineNumber(), 2);

    // An if waits for the token after its statement, which might be "else";
    // a while and a block do not.
    SetUp();
    ASSERT_EQ(Parse("int a;\nif (a)\n;\n\na;\nwhile (a)\n;\n{\n}\na;"), 0);
    // root = 0(0(0(0(0(0(1,1),if),a),while),block),a)
    const KelTreeNode* pList = Ctx().m_pSyntaxTreeRoot->GetChild(0);
    const KelTreeNode* pBlock = pList->GetChild(1);
    const KelTreeNode* pWhile = pList->GetChild(0)->GetChild(1);
    const KelTreeNode* pIf = pList->GetChild(0)->GetChild(0)->GetChild(0)->GetChild(1);
    ASSERT_EQ(Render(pIf), "5(11:a,1)");
    EXPECT_EQ(pIf->GetLineNumber(), 5);
    EXPECT_EQ(pIf->GetChild(1)->GetLineNumber(), 3);
    ASSERT_EQ(Render(pWhile), "20(11:a,1)");
    EXPECT_EQ(pWhile->GetLineNumber(), 7);
    ASSERT_EQ(Render(pBlock), "1");
    EXPECT_EQ(pBlock->GetLineNumber(), 8); // the empty list of the block, built before "}" is read
}

// ---------------------------------------------------------------- argument lists and error recovery

TEST_F(KelParserTest, ErrorRecoveryClosesTheListsOfTheCallsItDiscards)
{
    // Calls thrown away by error recovery, as lookahead names or from the
    // stack, close their lists: more than 10 in one statement and in many
    // statements never reach the nesting limit, and no list stays open.
    std::string sSource = "int i;\n";
    std::string sExpected;
    int iLine = 2;
    auto AddErroneousLine = [&](const std::string& sLine) {
        sSource += sLine + "\n";
        sExpected += "t.kel(" + std::to_string(iLine++) + ") : error C0001: syntax error: search lines above for syntax errors\n";
    };
    std::string sCalls;
    for (int i = 0; i < 30; ++i)
        sCalls += "Wait(1.5) ";
    std::string sNested;
    for (int i = 0; i < 12; ++i)
        sNested += "Wait(";
    for (int i = 0; i < 40; ++i)
    {
        // Error at the second i: every call after it is a discarded lookahead.
        AddErroneousLine("i i " + sCalls + ";");
        // Error inside nested calls: the lists on the stack are popped.
        AddErroneousLine("Random(Random(1.0 1.0), 1.0) " + sCalls + ";");
        AddErroneousLine("RandomInt(RandomInt(RandomInt(1 2 " + sCalls + "), 3), 4);");
        // Names discarded while the lists they opened are still unclosed.
        AddErroneousLine("i i " + sNested + ";");
        // The erroneous name is itself a function name.
        AddErroneousLine("i " + sCalls + ";");
        // A function name right after a complete argument.
        AddErroneousLine("Wait(1.5 Wait(1.5));");
    }
    sSource += "Wait(RandomInt(1, 2));\n"; // and a correct call afterwards
    EXPECT_EQ(Parse(sSource), 0);
    EXPECT_EQ(m_sOutput, sExpected + "t.kel(242) : error C0002: function argument 0 incorrect, expected FLOAT, found INT\n");
    EXPECT_EQ(Ctx().m_PasserStack.GetOpenListCount(), 0);
}

TEST_F(KelParserTest, GivingUpLeavesNoListOpen)
{
    // A syntax error with no ";" after it: the parser gives up at the end
    // of the input (result 1), prints nothing and sets no root; the lists of
    // the calls on its stack and of the lookahead are closed.
    const char* Sources[] = {
        "Wait(1.5",
        "Wait(RandomInt(1, Random(1.0",
        "i = 1 1",
        "{ Wait(1.5);",
        "Wait(Wait(Wait(",
        "Wait(1.5 Wait(",
    };
    for (const char* pSource : Sources)
    {
        SetUp();
        EXPECT_EQ(Parse(pSource), 1) << pSource;
        EXPECT_EQ(m_sOutput, "") << pSource;
        EXPECT_GT(Ctx().m_iErrorCount, 0) << pSource;
        EXPECT_EQ(Ctx().m_pSyntaxTreeRoot, nullptr) << pSource;
        EXPECT_EQ(Ctx().m_PasserStack.GetOpenListCount(), 0) << pSource;
    }
}

TEST_F(KelParserTest, StackExhaustionEndsTheParse)
{
    // Entries on the stack at the innermost point of "((...(1)...));" with N
    // parentheses: the start state, the statement list, N "(", the inner
    // expression and its ")": N + 4. The stacks start at 200 entries and are
    // capped at 10000; a push that fills 10000 entries ends the parse with
    // result 2 and one error counted, nothing printed.
    auto Nested = [](int iDepth, const std::string& sInner) {
        return std::string(static_cast<size_t>(iDepth), '(') + sInner + std::string(static_cast<size_t>(iDepth), ')') + ";";
    };
    EXPECT_EQ(Parse(Nested(300, "1")), 0);
    EXPECT_EQ(Ctx().m_iErrorCount, 0);
    SetUp();
    EXPECT_EQ(Parse(Nested(9995, "1")), 0);
    EXPECT_EQ(Ctx().m_iErrorCount, 0);
    ASSERT_NE(Ctx().m_pSyntaxTreeRoot, nullptr);
    EXPECT_EQ(Render(Ctx().m_pSyntaxTreeRoot), "0(1,2(14:1))");

    SetUp();
    EXPECT_EQ(Parse(Nested(9996, "1")), 2);
    EXPECT_EQ(Ctx().m_iErrorCount, 1);
    EXPECT_EQ(m_sOutput, "");
    EXPECT_EQ(Ctx().m_pSyntaxTreeRoot, nullptr);

    // Calls on the exhausted stack close their lists.
    SetUp();
    EXPECT_EQ(Parse("Wait(RandomInt(" + Nested(20000, "1") + ", 1));"), 2);
    EXPECT_EQ(Ctx().m_PasserStack.GetOpenListCount(), 0);
}
}
