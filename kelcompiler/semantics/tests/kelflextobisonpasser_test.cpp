// The argument collector and its stack: every detail text against every kind
// of argument, including the parameter types no built-in function declares
// (hand-made signatures), positions, surplus arguments, variable-argument
// functions and the limits of 10 arguments per call node, 20 per collector
// and 10 open calls.

#include "kelflextobisonpasserstack.h"
#include "kelsemantictestutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Feeds hand-built argument nodes to the collector and compares the captured diagnostics with the
// exact expected text. A small description of an argument is turned into a node by the builder,
// the collector tests it against the signature of the function set on it, and a call node made
// from the collector then checks the number of arguments. For each call the symbol is set first,
// then the arguments are cleared, then they are added. Taking the captured text also empties it,
// so each comparison sees only what was reported since the one before.
constexpr int NONE = -1;

// One argument in compact form, which KelArgumentBuilder turns into a node. For node types other
// than NODE_NAME and NODE_CALL the detail is not read.
struct KelArgument
{
    int m_iNodeType;
    // NODE_NAME: the symbol kind of its symbol, NONE for an undeclared name.
    // NODE_CALL: the called function's return type.
    int m_iDetail = NONE;
};

// The literals give only the node type, so m_iDetail keeps its default NONE.
const KelArgument INT_LITERAL = {NODE_INT_CONSTANT};
const KelArgument FLOAT_LITERAL = {NODE_FLOAT_CONSTANT};
const KelArgument STRING_LITERAL = {NODE_STRING_CONSTANT};
const KelArgument UNDECLARED = {NODE_NAME, NONE};
KelArgument Name(int iKind) { return {NODE_NAME, iKind}; }
KelArgument Call(int iReturnType) { return {NODE_CALL, iReturnType}; }

// Builds the argument node; symbols it needs live in the fixture.
class KelArgumentBuilder
{
public:
    // The builder keeps a reference to the state, so the state must outlive it. The builder in
    // turn must outlive the use of its nodes, because it owns the symbols they refer to.
    explicit KelArgumentBuilder(KelCompileState& State) : m_State(State) {}
    KelTreeNode* Build(const KelArgument& Argument)
    {
        KelCompileState& State = m_State;
        switch (Argument.m_iNodeType)
        {
        case NODE_NAME:
            // An undeclared name is a name node without a symbol, which is what "invalid
            // identifier" in the detail texts stands for.
            if (Argument.m_iDetail == NONE)
                return Node(State, NODE_NAME);
            // The node gets a plain pointer while m_Symbols keeps the ownership. When the vector
            // grows, only the unique_ptrs move; the symbols stay at their addresses, so nodes
            // built earlier remain valid.
            m_Symbols.push_back(std::make_unique<KelSymbol>("name", Argument.m_iDetail, 0u, 0));
            return MakeNodeWithSymbol(State, NODE_NAME, m_Symbols.back().get());
        case NODE_CALL:
            return m_Values.Value(State, Argument.m_iDetail);
        case NODE_ADD:
            return Node(State, NODE_ADD, Node(State, NODE_INT_CONSTANT),
                                       Node(State, NODE_INT_CONSTANT));
        case NODE_EQUAL:
        case NODE_AND:
            // The STRING operands would clash with the INT parameter that NODE_EQUAL is tried
            // against if the collector looked inside operators.
            return Node(State, Argument.m_iNodeType, m_Values.Value(State, STRING), m_Values.Value(State, STRING));
        case NODE_NEGATE:
            // A POINT operand may itself cause a report while the node is built, so callers that
            // want only the collector's text have to empty the capture first.
            return Node(State, NODE_NEGATE, m_Values.Value(State, POINT));
        default:
            return Node(State, Argument.m_iNodeType);
        }
    }

private:
    KelCompileState& m_State;
    KelTypedValues m_Values;
    std::vector<std::unique_ptr<KelSymbol>> m_Symbols;
};

// Gives the full text of diagnostic 2. Position 0 with "expected INT, found FLOAT" becomes
// "function argument 0 incorrect, expected INT, found FLOAT" and a line break.
std::string ArgumentError(int iPosition, const std::string& sDetail)
{
    return Diagnostic(2, "function argument " + std::to_string(iPosition) + " incorrect, " + sDetail + "\n");
}

TEST(KelFlexToBisonPasser, DetailTextByParameterTypeAndArgument)
{
    struct KelDetailCase
    {
        int m_iParameter;
        KelArgument m_Argument;
        const char* m_pDetail; // "" when the argument passes
    };
    // Each row is one call with a single argument at position 0. Literals and names are tested
    // only against STRING, INT, FLOAT, POINT and CHARACTER, while calls are tested against every
    // parameter type in the table.
    const KelDetailCase Cases[] = {
        {STRING, INT_LITERAL, "expected STRING, found INT"},
        {STRING, FLOAT_LITERAL, "expected STRING, found FLOAT"},
        {STRING, STRING_LITERAL, ""},
        {STRING, UNDECLARED, "expected STRING, found invalid identifier"},
        {STRING, Name(SYMBOL_STRING_VARIABLE), ""},
        {STRING, Name(SYMBOL_STRING_CONSTANT), ""},
        {STRING, Name(SYMBOL_INT_VARIABLE), "expected STRING, found incorrect identifier type"},
        {STRING, Name(SYMBOL_FUNCTION), "expected STRING, found incorrect identifier type"},

        {INT, INT_LITERAL, ""},
        {INT, FLOAT_LITERAL, "expected INT, found FLOAT"},
        {INT, STRING_LITERAL, "expected INT, found STRING"},
        {INT, UNDECLARED, "expected INT, found invalid identifier"},
        {INT, Name(SYMBOL_INT_CONSTANT), ""},
        {INT, Name(SYMBOL_INT_VARIABLE), ""},
        {INT, Name(5), "expected INT, found incorrect identifier type"},
        // No conversion between integer and float in arguments.
        {INT, Name(SYMBOL_FLOAT_VARIABLE), "expected INT, found incorrect identifier type"},

        {FLOAT, INT_LITERAL, "expected FLOAT, found INT"},
        {FLOAT, FLOAT_LITERAL, ""},
        {FLOAT, STRING_LITERAL, "expected FLOAT, found STRING"},
        {FLOAT, UNDECLARED, "expected FLOAT, found invalid identifier"},
        {FLOAT, Name(SYMBOL_FLOAT_CONSTANT), ""},
        {FLOAT, Name(SYMBOL_FLOAT_VARIABLE), ""},
        {FLOAT, Name(SYMBOL_INT_VARIABLE), "expected FLOAT, found incorrect identifier type"},

        {POINT, INT_LITERAL, "expected POINT, found INT"},
        {POINT, FLOAT_LITERAL, "expected POINT, found FLOAT"},
        {POINT, STRING_LITERAL, "expected POINT, found STRING"},
        {POINT, UNDECLARED, "expected POINT, found invalid identifier"},
        {POINT, Name(SYMBOL_POINT_VARIABLE), ""},
        {POINT, Name(SYMBOL_WAYPOINT_VARIABLE), "expected POINT, found incorrect identifier type"},
        {POINT, Name(SYMBOL_QUATERNION_VARIABLE), "expected POINT, found incorrect identifier type"},

        {CHARACTER, INT_LITERAL, "expected CHARACTER, found INT"},
        {CHARACTER, FLOAT_LITERAL, "expected CHARACTER, found FLOAT"},
        {CHARACTER, STRING_LITERAL, "expected CHARACTER, found STRING"},
        {CHARACTER, UNDECLARED, "expected CHARACTER, found invalid identifier"},
        {CHARACTER, Name(SYMBOL_CHARACTER), ""},
        {CHARACTER, Name(SYMBOL_OBJECT_VARIABLE), "expected CHARACTER, found incorrect identifier type"},
        {CHARACTER, Name(SYMBOL_STRING_VARIABLE), "expected CHARACTER, found incorrect identifier type"},

        // Other parameter types test no literal and no name.
        {BOOL, INT_LITERAL, ""},
        {BOOL, UNDECLARED, ""},
        {WAYPOINT, STRING_LITERAL, ""},
        {WAYPOINT, Name(SYMBOL_POINT_VARIABLE), ""},
        {OBJECT, FLOAT_LITERAL, ""},
        {OBJECT, Name(SYMBOL_CHARACTER), ""},
        {QUATERNION, INT_LITERAL, ""},
        {QUATERNION, Name(SYMBOL_POINT_VARIABLE), ""},
        {VOID, STRING_LITERAL, ""},
        {UNDEFINED, Name(SYMBOL_STRING_VARIABLE), ""},
        {UNDEFINED, UNDECLARED, ""},

        // A call is tested by its return type against every parameter type;
        // VOID passes anywhere.
        {INT, Call(INT), ""},
        {INT, Call(FLOAT), "expected INT, found FLOAT"},
        {FLOAT, Call(INT), "expected FLOAT, found INT"},
        {STRING, Call(CHARACTER), "expected STRING, found CHARACTER"},
        {POINT, Call(QUATERNION), "expected POINT, found QUATERNION"},
        {CHARACTER, Call(VOID), ""},
        {BOOL, Call(INT), "expected BOOL, found INT"},
        {BOOL, Call(BOOL), ""},
        {WAYPOINT, Call(POINT), "expected WAYPOINT, found POINT"},
        {OBJECT, Call(STRING), "expected OBJECT, found STRING"},
        {QUATERNION, Call(QUATERNION), ""},
        {QUATERNION, Call(INT), "expected QUATERNION, found INT"},
        {UNDEFINED, Call(INT), "expected UNDEFINED, found INT"},
        {UNDEFINED, Call(UNDEFINED), ""},
        {UNDEFINED, Call(VOID), ""},
        {VOID, Call(STRING), "expected VOID, found STRING"},

        // Operators are never tested.
        {STRING, {NODE_ADD}, ""},
        {INT, {NODE_EQUAL}, ""},
        {POINT, {NODE_NEGATE}, ""},
        {CHARACTER, {NODE_AND}, ""},
    };
    for (const KelDetailCase& Case : Cases)
    {
        // All cases run through the same lines, so the trace names the parameter type, the node
        // type and the detail of the row that failed.
        SCOPED_TRACE(testing::Message() << "parameter " << KelTreeNode::GetDataTypeName(Case.m_iParameter) << ", node "
                                        << Case.m_Argument.m_iNodeType << "/" << Case.m_Argument.m_iDetail);
        // A new capture and state for each case keep the reports of one row out of the next.
        KelDiagnosticsCapture Capture;
        KelCompileState& State = Capture.State();
        KelArgumentBuilder Builder(State);
        KelTreeNode* pArgument = Builder.Build(Case.m_Argument);
        auto pFunction = MakeFunction("f", INT, {Case.m_iParameter});
        KelFlexToBisonPasser Passer;
        // The signature has to be in place before an argument is added, because AddArgument
        // compares the argument with it at once and not when the call node is made.
        Passer.SetSymbol(pFunction.get());
        Passer.ClearArguments();
        Capture.Take(); // whatever building the argument said
        Passer.AddArgument(State, pArgument, {});
        const std::string sDetail = Case.m_pDetail;
        // An empty detail means that nothing at all may be reported, not a diagnostic 2 with an
        // empty ending.
        EXPECT_EQ(Capture.Take(), sDetail.empty() ? "" : ArgumentError(0, sDetail));
        // Stored whatever the test found.
        ASSERT_EQ(Passer.GetNumberOfArgumentsUsed(), 1);
        EXPECT_EQ(Passer.GetArgument(0), pArgument);
    }
}

TEST(KelFlexToBisonPasser, PositionsCountFromZeroAndSurplusIsNotTested)
{
    KelDiagnosticsCapture Capture;
    KelCompileState& State = Capture.State();
    // Three declared parameters against four arguments, so a single call shows both the test by
    // position and the test of the count.
    auto pFunction = MakeFunction("f", INT, {INT, STRING, FLOAT});
    KelFlexToBisonPasser Passer;
    Passer.SetSymbol(pFunction.get());
    Passer.ClearArguments();
    // f(1.0, "x", 1, "surplus"): positions 0 and 2 are wrong, position 3 is
    // beyond the signature and left to the count check of the call node.
    const std::vector<int> Kinds = {NODE_FLOAT_CONSTANT, NODE_STRING_CONSTANT, NODE_INT_CONSTANT, NODE_STRING_CONSTANT};
    for (int iKind : Kinds)
        Passer.AddArgument(State, Node(State, iKind), {});
    EXPECT_EQ(Capture.Take(), ArgumentError(0, "expected INT, found FLOAT") + ArgumentError(2, "expected FLOAT, found INT"));
    // The count is tested only here, when the call node is made: 4 supplied against 3 declared
    // gives diagnostic 11. The node still keeps all four arguments.
    KelTreeNode* pCall = KelTreeNode::Create(State, {}, NODE_CALL, Passer);
    EXPECT_EQ(Capture.Take(), Diagnostic(11, "function has too many arguments supplied\n"));
    EXPECT_EQ(pCall->GetNumberOfArgumentsSupplied(), 4);
}

TEST(KelFlexToBisonPasser, VariableArgumentFunctionsTestNothing)
{
    KelDiagnosticsCapture Capture;
    KelCompileState& State = Capture.State();
    KelArgumentBuilder Builder(State);
    // The signature declares one STRING, so with a fixed number of arguments the FLOAT at position
    // 0 would give diagnostic 2 and the five arguments diagnostic 11. The last parameter, true,
    // turns both tests off.
    auto pFunction = MakeFunction("RunScript", INT, {STRING}, true);
    KelFlexToBisonPasser Passer;
    Passer.SetSymbol(pFunction.get());
    Passer.ClearArguments();
    for (const KelArgument& Argument : {FLOAT_LITERAL, UNDECLARED, Call(INT), Name(SYMBOL_CHARACTER), INT_LITERAL})
        Passer.AddArgument(State, Builder.Build(Argument), {});
    // The node itself is not needed; making it runs the count check, whose silence the next line
    // confirms.
    KelTreeNode::Create(State, {}, NODE_CALL, Passer);
    EXPECT_EQ(Capture.Take(), "");
}

// More than 10 arguments: reported once when the 11th arrives; the collector
// keeps 20, the call node the first 10.
TEST(KelFlexToBisonPasser, ElevenArgumentsAreReportedOnceAndTheCallKeepsTen)
{
    const std::string sTooMany = Diagnostic(13, "function call has more than 10 arguments\n");
    KelDiagnosticsCapture Capture;
    KelCompileState& State = Capture.State();
    auto pVariable = MakeFunction("RunScript", INT, {STRING}, true);
    KelFlexToBisonPasser Passer;
    Passer.SetSymbol(pVariable.get());
    Passer.ClearArguments();
    std::vector<KelTreeNode*> Arguments;
    // 25 arguments pass both limits. The 11th is reported, the 12th to 20th are stored without a
    // word, and the 21st to 25th are dropped just as silently.
    for (int i = 1; i <= 25; ++i)
    {
        Arguments.push_back(Node(State, NODE_INT_CONSTANT));
        Passer.AddArgument(State, Arguments.back(), {});
        EXPECT_EQ(Capture.Take(), i == 11 ? sTooMany : "") << "argument " << i;
    }
    // ASSERT stops the test here if fewer than 20 are stored, before the loop reads positions up
    // to 19.
    ASSERT_EQ(Passer.GetNumberOfArgumentsUsed(), KelFlexToBisonPasser::m_ciMaxNumberOfArguments);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Passer.GetArgument(i), Arguments[static_cast<size_t>(i)]);
    // The node takes arguments 0 to 9 of the 20 stored and says nothing about the rest, since the
    // 11th was reported when it arrived.
    KelTreeNode* pCall = KelTreeNode::Create(State, {}, NODE_CALL, Passer);
    EXPECT_EQ(Capture.Take(), "");
    ASSERT_EQ(pCall->GetNumberOfArgumentsSupplied(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(pCall->GetChild(i), Arguments[static_cast<size_t>(i)]);

    // A fixed signature of one FLOAT: the 11th argument is reported, then
    // the call node its ten arguments against one.
    auto pFixed = MakeFunction("Wait", INT, {FLOAT});
    // The same collector is used again. Setting the symbol and clearing the arguments starts a new
    // call, so the 11th argument is counted from the start and reported once more.
    Passer.SetSymbol(pFixed.get());
    Passer.ClearArguments();
    Passer.AddArgument(State, Node(State, NODE_FLOAT_CONSTANT), {});
    // The strings stand at positions 1 to 10, beyond the single FLOAT parameter, so their type is
    // not tested and no diagnostic 2 mixes with the two expected reports.
    for (int i = 2; i <= 11; ++i)
        Passer.AddArgument(State, Node(State, NODE_STRING_CONSTANT), {});
    KelTreeNode::Create(State, {}, NODE_CALL, Passer);
    EXPECT_EQ(Capture.Take(), sTooMany + Diagnostic(11, "function has too many arguments supplied\n"));
}

TEST(KelFlexToBisonPasserStack, EachOpenCallHasItsOwnCollector)
{
    const std::string sTooDeep = Diagnostic(14, "function calls nested more than 10 deep\n");
    KelDiagnosticsCapture Capture;
    KelCompileState& State = Capture.State();
    std::vector<std::unique_ptr<KelSymbol>> Functions;
    // Functions with variable arguments accept whatever is added below, so the only report left to
    // expect is the one about depth. A separate symbol for each level lets the closing loop tell
    // the levels apart.
    for (int i = 0; i < 12; ++i)
        Functions.push_back(MakeFunction(std::string("f").append(std::to_string(i)).c_str(), INT, {}, true));

    KelFlexToBisonPasserStack Stack;
    // -1 means that no list is open; the first one opened gets index 0.
    EXPECT_EQ(Stack.GetCurrentIndex(), -1);
    for (int i = 0; i < 12; ++i)
    {
        // Going past the limit is reported but does not stop the nesting: the lists at index 10
        // and 11 still get collectors of their own, and the index keeps rising.
        Stack.BeginNewArgumentList(State, {});
        // Reported once, when the 11th list is opened.
        EXPECT_EQ(Capture.Take(), i == 10 ? sTooDeep : "") << "list " << i;
        EXPECT_EQ(Stack.GetCurrentIndex(), i);
        Stack.GetCurrentPasser().SetSymbol(Functions[static_cast<size_t>(i)].get());
        // Level i gets i % 10 + 1 arguments: 1 at level 0, 10 at level 9, then 1 and 2 at levels
        // 10 and 11. No level exceeds 10, so diagnostic 13 stays out of the picture.
        for (int j = 0; j <= i % 10; ++j)
            Stack.GetCurrentPasser().AddArgument(State, Node(State, NODE_INT_CONSTANT), {});
    }
    // Closing from the innermost out finds every level as it was left.
    for (int i = 11; i >= 0; --i)
    {
        // The symbol and the count are read before FinishArgumentList, which makes the enclosing
        // call's collector the current one again.
        EXPECT_EQ(Stack.GetCurrentPasser().GetSymbol(), Functions[static_cast<size_t>(i)].get());
        EXPECT_EQ(Stack.GetCurrentPasser().GetNumberOfArgumentsUsed(), i % 10 + 1);
        Stack.FinishArgumentList();
    }
    EXPECT_EQ(Stack.GetCurrentIndex(), -1);

    // A new list starts without arguments; a later call nested as deep is
    // reported again.
    Stack.BeginNewArgumentList(State, {});
    // This level held one argument in the first round, so 0 shows that opening a list clears what
    // an earlier call left in its collector.
    EXPECT_EQ(Stack.GetCurrentPasser().GetNumberOfArgumentsUsed(), 0);
    // Ten more lists on top of the open one make eleven, so the last of them, at index 10, brings
    // the report back.
    for (int i = 1; i < 11; ++i)
        Stack.BeginNewArgumentList(State, {});
    EXPECT_EQ(Capture.Take(), sTooDeep);
    // One error for each of the two nestings that went too deep; the list at index 11 in the first
    // round added none.
    EXPECT_EQ(State.m_iErrorCount, 2);
    // Reset closes all eleven open lists at once, without a FinishArgumentList for each.
    Stack.Reset();
    EXPECT_EQ(Stack.GetCurrentIndex(), -1);
}
}
