// The stack counts of the instruction table against the code the translator
// gives real scripts. Along every way through the code of an outermost
// statement the stack never runs short of the values an instruction takes,
// every way into an instruction arrives with the same number of values, and
// the statement leaves the stack as it found it (an expression statement
// ends with DISCARD, PRINT and JUMP_IF_FALSE take their value). A
// translation that forgets a DISCARD, pushes an operand twice or leaves a
// value in one branch only, and a table with a wrong count, fail here.
//
// A CALL takes its function, pushed right before it, and the arguments of
// its call: as many as the function's signature has, or, for a function
// that takes any number, as many as the call passes. The calls of a
// statement run in the order of their closing parentheses, an argument's
// calls before the call they are passed to.

#include "kelarena.h"
#include "keltestcontext.h"
#include "keldiagnostics.h"
#include "kelfrontend.h"
#include "kelfunctionfiller.h"
#include "kelfunctioninfo.h"
#include "kelinstructionset.h"
#include "kelintinstr.h"
#include "kelscannedsource.h"
#include "kelsymbol.h"
#include "keltreenode.h"
#include "keltreetranslator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// One call of a statement: the function and the arguments it is passed.
struct KelCallSite
{
    const KelSymbol* m_pFunction;
    int m_iArguments;
};

// The calls below pRoot in the order their CALLs run: a node's children
// left to right, then the node.
std::vector<KelCallSite> CallsInOrder(const KelTreeNode* pRoot)
{
    std::vector<KelCallSite> Calls;
    std::vector<std::pair<const KelTreeNode*, int>> Pending = {{pRoot, 0}}; // node, next child
    while (!Pending.empty())
    {
        auto& [pNode, iNext] = Pending.back();
        if (iNext < pNode->GetNumberOfChildren())
        {
            const KelTreeNode* pChild = pNode->GetChild(iNext++);
            if (pChild)
                Pending.push_back({pChild, 0});
            continue;
        }
        if (pNode->GetNodeType() == NODE_CALL)
            Calls.push_back({pNode->GetFunctionSymbol(), pNode->GetNumberOfChildren()});
        Pending.pop_back();
    }
    return Calls;
}

struct KelDepthWalk
{
    std::string m_sFault; // empty when the code keeps the rules
    int m_iDeepest = 0;   // most values on the stack at once
};

std::string Describe(size_t uiPosition, const KelIntInstr* pInstr)
{
    const KelInstructionInfo* pInfo = GetInstructionInfo(pInstr->GetOpcode());
    return "instruction " + std::to_string(uiPosition) + " (" + (pInfo ? pInfo->m_pMnemonic : "?") + ", line " +
           std::to_string(pInstr->GetOrigLineNumber()) + ")";
}

// Follows the stack through the list from pHead, which starts with an empty
// stack, in list order: a jump forward hands its depth to its target, a jump
// back must find the depth its target had.
KelDepthWalk WalkDepth(const KelIntInstr* pHead, const std::vector<KelCallSite>& Calls)
{
    std::vector<const KelIntInstr*> List;
    std::map<const KelIntInstr*, size_t> Positions;
    for (const KelIntInstr* p = pHead; p; p = p->GetNext())
    {
        Positions[p] = List.size();
        List.push_back(p);
    }
    constexpr int ciUnknown = -1;
    std::vector<int> Depths(List.size(), ciUnknown);   // on arrival, by whichever way came first
    std::vector<bool> bByJump(List.size(), false);    // a jump has arrived
    KelDepthWalk Walk;
    int iDepth = 0;
    bool bReachable = true; // by falling through from the instruction before
    size_t uiCall = 0;
    for (size_t i = 0; i < List.size() && Walk.m_sFault.empty(); ++i)
    {
        const KelIntInstr* pInstr = List[i];
        if (bByJump[i])
        {
            if (bReachable && Depths[i] != iDepth)
            {
                Walk.m_sFault = Describe(i, pInstr) + " is reached with stacks of " + std::to_string(iDepth) +
                                " and " + std::to_string(Depths[i]);
                break;
            }
            iDepth = Depths[i];
        }
        else if (!bReachable)
        {
            Walk.m_sFault = Describe(i, pInstr) + " is never reached";
            break;
        }
        Depths[i] = iDepth;

        const KelInstructionInfo* pInfo = GetInstructionInfo(pInstr->GetOpcode());
        int iPops = pInfo->m_iPops;
        if (iPops == g_ciVariableStackCount)
        {
            if (uiCall == Calls.size() || i == 0 || List[i - 1]->GetOpcode() != INSTR_PUSH ||
                List[i - 1]->GetOperandSymbol() != Calls[uiCall].m_pFunction)
            {
                Walk.m_sFault = Describe(i, pInstr) + " does not follow the PUSH of the function of call " +
                                std::to_string(uiCall);
                break;
            }
            const KelFunctionInfo* pFunction = Calls[uiCall].m_pFunction->GetFunctionInfo();
            iPops = 1 + (pFunction->HasVariableNumberOfArguments() ? Calls[uiCall].m_iArguments
                                                                   : pFunction->GetNumberOfArguments());
            ++uiCall;
        }
        if (iPops > iDepth)
        {
            Walk.m_sFault = Describe(i, pInstr) + " takes " + std::to_string(iPops) + " from a stack of " +
                            std::to_string(iDepth);
            break;
        }
        iDepth += pInfo->m_iPushes - iPops;
        Walk.m_iDeepest = std::max(Walk.m_iDeepest, iDepth);

        const int iOpcode = pInstr->GetOpcode();
        if (iOpcode == INSTR_JUMP || iOpcode == INSTR_JUMP_IF_FALSE)
        {
            const auto Target = Positions.find(pInstr->GetJumpTarget());
            if (Target == Positions.end())
            {
                Walk.m_sFault = Describe(i, pInstr) + " jumps out of its statement";
                break;
            }
            const size_t uiTarget = Target->second;
            if (uiTarget <= i ? Depths[uiTarget] != iDepth : bByJump[uiTarget] && Depths[uiTarget] != iDepth)
            {
                Walk.m_sFault = Describe(i, pInstr) + " arrives at " + Describe(uiTarget, List[uiTarget]) +
                                " with a stack of " + std::to_string(iDepth) + ", another way with " +
                                std::to_string(Depths[uiTarget]);
                break;
            }
            if (uiTarget > i)
            {
                Depths[uiTarget] = iDepth;
                bByJump[uiTarget] = true;
            }
        }
        bReachable = iOpcode != INSTR_JUMP;
    }
    if (Walk.m_sFault.empty() && uiCall != Calls.size())
        Walk.m_sFault = std::to_string(Calls.size() - uiCall) + " calls without their CALL";
    if (Walk.m_sFault.empty() && iDepth != 0)
        Walk.m_sFault = "the statement leaves a stack of " + std::to_string(iDepth);
    return Walk;
}

// Parses sSource into the tree of the whole script and hands Visit the
// outermost statements in order, the empty statement the list starts with
// first. False, without a visit, when the script has errors.
bool ForEachOutermostStatement(const std::string& sSource, const std::function<void(const KelTreeNode*)>& Visit)
{
    KelTestContext TestContext;
    KelCompileContext& Context = *TestContext;
    TestContext.FillCatalogue();
    int iResult = 0;
    {
        KelScannedSource Source(Context, sSource);
        iResult = ParseScript(Context);
    }
    const bool bClean = iResult == 0 && Context.m_iErrorCount == 0 && !Context.m_pPendingIdentifier && Context.m_pSyntaxTreeRoot;
    if (bClean)
    {
        std::vector<const KelTreeNode*> Statements;
        const KelTreeNode* pList = Context.m_pSyntaxTreeRoot;
        for (; pList->GetNodeType() == NODE_SEQUENCE; pList = pList->GetChild(0))
            Statements.push_back(pList->GetChild(1));
        Statements.push_back(pList);
        std::for_each(Statements.rbegin(), Statements.rend(), Visit);
    }
    return bClean;
}

// The walks of a script's outermost statements, each translated on its own
// by one translator, as a compile does; empty when the script has errors.
std::vector<KelDepthWalk> WalkStatements(const std::string& sSource)
{
    std::vector<KelDepthWalk> Walks;
    KelArena Arena;
    KelTreeTranslator Translator;
    ForEachOutermostStatement(sSource, [&](const KelTreeNode* pStatement) {
        KelIntInstr* pTail = nullptr;
        const KelIntInstr* pCode = Translator.Translate(pStatement, Arena, pTail);
        Walks.push_back(WalkDepth(pCode, CallsInOrder(pStatement)));
    });
    return Walks;
}

TEST(KelStackDepth, EveryCleanTestScriptKeepsTheStack)
{
    int iClean = 0;
    for (const auto& Entry : fs::recursive_directory_iterator(KEL_TEST_SCRIPTS_DIR))
    {
        if (!Entry.is_regular_file() || Entry.path().extension() != ".kel")
            continue;
        std::ifstream File(Entry.path(), std::ios::binary);
        std::ostringstream Contents;
        Contents << File.rdbuf();
        const std::vector<KelDepthWalk> Walks = WalkStatements(Contents.str());
        if (Walks.empty())
            continue; // a script with errors
        ++iClean;
        for (size_t i = 0; i < Walks.size(); ++i)
            EXPECT_EQ(Walks[i].m_sFault, "") << Entry.path() << ", outermost statement " << i;
    }
    EXPECT_GE(iClean, 10);
}

struct KelDepthCase
{
    const char* m_pName;
    const char* m_pSource; // declarations, then the one statement the case is about
    int m_iDeepest;        // the most values that statement has on the stack at once
};

void PrintTo(const KelDepthCase& Case, std::ostream* pStream)
{
    *pStream << Case.m_pName;
}

class KelStackDepthTest : public testing::TestWithParam<KelDepthCase>
{
};

TEST_P(KelStackDepthTest, TheStatementKeepsTheStack)
{
    const KelDepthCase& Case = GetParam();
    const std::vector<KelDepthWalk> Walks = WalkStatements(Case.m_pSource);
    ASSERT_FALSE(Walks.empty()) << "the script has errors";
    for (size_t i = 0; i < Walks.size(); ++i)
        EXPECT_EQ(Walks[i].m_sFault, "") << "outermost statement " << i;
    EXPECT_EQ(Walks.back().m_iDeepest, Case.m_iDeepest);
}

// The depths after each instruction, worked out by hand.
INSTANTIATE_TEST_SUITE_P(
    Statements, KelStackDepthTest,
    testing::Values(
        // PUSH 1 (1), ASSIGN y (1), ASSIGN x (1), DISCARD (0).
        KelDepthCase{"ChainedAssignment", "int x; int y; x = y = 1;", 1},
        // PUSH 1, 2, 3, 4 (4), SUBTRACT three times (1), PRINT (0).
        KelDepthCase{"RightNestedOperands", "print 1 - (2 - (3 - 4));", 4},
        // PUSH a (1), NOT (1), PUSH b (2), PUSH a (3), OR (2), AND (1),
        // JUMP_IF_FALSE (0), the empty statement's NOP, JOIN.
        KelDepthCase{"ConditionOfAnIf", "int a; int b; if (!a && (b || a)) ;", 3},
        // PUSH 1, 2 (2), ADD (1), PUSH 3, 4 (3), PUSH RandomInt (4), CALL
        // takes 3 (2), PUSH RandomInt (3), CALL takes 3 (1), DISCARD (0).
        KelDepthCase{"CallAsAnArgument", "RandomInt(1 + 2, RandomInt(3, 4));", 4},
        // PUSH GetLastReturned (1), CALL takes 1 (1), DISCARD (0).
        KelDepthCase{"CallWithoutArguments", "GetLastReturned();", 1},
        // PUSH "s", 1, 3 (3), PUSH RunScript (4), CALL takes 4 (1),
        // ASSIGN n (1), DISCARD (0).
        KelDepthCase{"CallOfAnyNumberOfArguments", "int n; n = RunScript(\"s\", 1, 3);", 4},
        // Condition: PUSH c, 1 (2), LESS (1), JUMP_IF_FALSE (0); then: PUSH c
        // (1), PRINT (0), JUMP; else: PUSH c (1), JUMP_IF_FALSE (0), PUSH 2
        // (1), ASSIGN, DISCARD (0), JUMP, PUSH c (1), NEGATE (1), ASSIGN,
        // DISCARD (0); each JOIN is reached with 0 both ways.
        KelDepthCase{"IfElseChain", "int c; if (c < 1) { print c; } else if (c) c = 2; else { c = -c; }", 2},
        // Condition: PUSH i, 0, 9 (3), PUSH RandomInt (4), CALL (2), LESS
        // (1), JUMP_IF_FALSE (0); body: PUSH i, 1 (2), ADD (1), ASSIGN,
        // DISCARD (0), PUSH 0.5 (1), PUSH Wait (2), CALL (1), DISCARD (0);
        // the JUMP back finds the condition's first instruction at 0.
        KelDepthCase{"WhileWithCalls", "int i; while (i < RandomInt(0, 9)) { i = i + 1; Wait(0.5); }", 4},
        // NOPs only.
        KelDepthCase{"NothingOnTheStack", "int x; input x; ; { } { ; }", 0}),
    [](const testing::TestParamInfo<KelDepthCase>& Info) { return Info.param.m_pName; });

// The walk finds each kind of fault, in lists made by hand.
TEST(KelStackDepth, FindsWhatIsWrong)
{
    KelSymbol Variable("a", SYMBOL_INT_VARIABLE, 0u, 1);
    KelArena Arena;
    auto Make = [&](auto... Arguments) { return Arena.Make<KelIntInstr>(Arguments...); };
    auto Link = [](std::vector<KelIntInstr*> List) {
        for (size_t i = 0; i + 1 < List.size(); ++i)
            List[i]->SetNext(List[i + 1]);
        return List.front();
    };

    // An expression statement without its DISCARD.
    EXPECT_EQ(WalkDepth(Link({Make(INSTR_PUSH, &Variable)}), {}).m_sFault, "the statement leaves a stack of 1");

    // A DISCARD with nothing to take.
    EXPECT_EQ(WalkDepth(Link({Make(INSTR_DISCARD)}), {}).m_sFault,
              "instruction 0 (DISCARD, line -1) takes 1 from a stack of 0");

    // An if whose branch leaves a value: PUSH a, JUMP_IF_FALSE -> JOIN, PUSH a, JOIN.
    {
        KelIntInstr* pJump = Make(INSTR_JUMP_IF_FALSE, static_cast<KelIntInstr*>(nullptr));
        KelIntInstr* pJoin = Make(INSTR_JOIN, pJump);
        pJump->SetJumpTarget(pJoin);
        EXPECT_EQ(WalkDepth(Link({Make(INSTR_PUSH, &Variable), pJump, Make(INSTR_PUSH, &Variable), pJoin}), {}).m_sFault,
                  "instruction 3 (JOIN, line -1) is reached with stacks of 1 and 0");
    }

    // A loop whose body leaves a value: L: PUSH a, JUMP -> L.
    {
        KelIntInstr* pLoop = Make(INSTR_PUSH, &Variable);
        KelIntInstr* pBack = Make(INSTR_JUMP, pLoop);
        EXPECT_EQ(WalkDepth(Link({pLoop, pBack}), {}).m_sFault,
                  "instruction 1 (JUMP, line -1) arrives at instruction 0 (PUSH, line -1) with a stack of 1, "
                  "another way with 0");
    }
}
}
