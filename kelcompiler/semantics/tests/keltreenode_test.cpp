// The type rules of the tree nodes, as tables of cases: the data type every
// node kind takes, every check message and the order of two messages from one
// node, for operand types that scripts cannot all produce (operands are calls
// of hand-made functions returning the type wanted).

#include "kelsemantictestutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct KelMessage
{
    int m_iCode;
    const char* m_pText;
};

const KelMessage IF_CONDITION = {5, "if statement: conditional is unsupported type\n"};
const KelMessage COMPARISON = {4, "comparison operator: different types\n"};
const KelMessage POINT_AND_FLOAT = {6, "math operator: this point and float operation is not supported\n"};
const KelMessage DIFFERENT_TYPES = {6, "math operator: cannot apply math to different types, use explicit conversion first\n"};
const KelMessage MATH_TYPES = {6, "math operator: can only apply math to FLOAT or INT or POINT types\n"};
const KelMessage TO_NUMBER = {7, "assign expression: cannot perform type conversion\n"};
const KelMessage TO_CHARACTER = {7, "assign expression: cannot perform type conversion to character reference\n"};
const KelMessage TO_POINT = {7, "assign expression: cannot perform type conversion to point\n"};
const KelMessage TO_QUATERNION = {7, "assign expression: cannot perform type conversion to quaternion\n"};
const KelMessage TO_STRING = {7, "assign expression: cannot perform type conversion to string\n"};
const KelMessage NOT_ENOUGH = {10, "function has not enough arguments supplied\n"};
const KelMessage TOO_MANY = {11, "function has too many arguments supplied\n"};

std::string Expected(const std::vector<KelMessage>& Messages)
{
    std::string sExpected;
    for (const KelMessage& Message : Messages)
        sExpected += Diagnostic(Message.m_iCode, Message.m_pText);
    return sExpected;
}

constexpr int NONE = -1;

struct KelOperatorCase
{
    int m_iNodeType;
    int m_iLeft;  // data type of child 0
    int m_iRight; // data type of child 1, NONE for a node with one operand
    int m_iResultType;
    std::vector<KelMessage> m_Messages;
};

// Statements take their sub-statements as children 1 and 2; the condition is
// child 0.
KelTreeNode* BuildOperatorNode(KelCompileState& State, const KelTypedValues& Values, const KelOperatorCase& Case)
{
    KelTreeNode* pLeft = Values.Value(State, Case.m_iLeft);
    switch (Case.m_iNodeType)
    {
    case NODE_IF:
    case NODE_WHILE:
        return Node(State, Case.m_iNodeType, pLeft, Node(State, NODE_EMPTY));
    case NODE_IF_ELSE:
        return Node(State, Case.m_iNodeType, pLeft, Node(State, NODE_EMPTY),
                                   Node(State, NODE_EMPTY));
    default:
        if (Case.m_iRight == NONE)
            return Node(State, Case.m_iNodeType, pLeft);
        return Node(State, Case.m_iNodeType, pLeft, Values.Value(State, Case.m_iRight));
    }
}

TEST(KelTreeNodeTypeRules, OperatorsAndStatements)
{
    const KelOperatorCase Cases[] = {
        // Conditions of "if": POINT, STRING and QUATERNION are refused, every
        // other type passes; "while" tests nothing.
        {NODE_IF, POINT, NONE, UNDEFINED, {IF_CONDITION}},
        {NODE_IF_ELSE, STRING, NONE, UNDEFINED, {IF_CONDITION}},
        {NODE_IF, QUATERNION, NONE, UNDEFINED, {IF_CONDITION}},
        {NODE_IF, BOOL, NONE, UNDEFINED, {}},
        {NODE_IF, UNDEFINED, NONE, UNDEFINED, {}},
        {NODE_IF, VOID, NONE, UNDEFINED, {}},
        {NODE_IF_ELSE, WAYPOINT, NONE, UNDEFINED, {}},
        {NODE_IF, OBJECT, NONE, UNDEFINED, {}},
        {NODE_IF, CHARACTER, NONE, UNDEFINED, {}},
        {NODE_WHILE, POINT, NONE, UNDEFINED, {}},
        {NODE_WHILE, QUATERNION, NONE, UNDEFINED, {}},

        // Comparisons are BOOL; two types that differ are refused unless one
        // is VOID. UNDEFINED is not VOID.
        {NODE_EQUAL, INT, FLOAT, BOOL, {COMPARISON}},
        {NODE_NOT_EQUAL, STRING, INT, BOOL, {COMPARISON}},
        {NODE_LESS, WAYPOINT, OBJECT, BOOL, {COMPARISON}},
        {NODE_LESS_EQUAL, UNDEFINED, INT, BOOL, {COMPARISON}},
        {NODE_GREATER, BOOL, INT, BOOL, {COMPARISON}},
        {NODE_GREATER_EQUAL, POINT, QUATERNION, BOOL, {COMPARISON}},
        {NODE_EQUAL, VOID, STRING, BOOL, {}},
        {NODE_NOT_EQUAL, POINT, VOID, BOOL, {}},
        {NODE_LESS, BOOL, BOOL, BOOL, {}},
        {NODE_GREATER_EQUAL, STRING, STRING, BOOL, {}},
        {NODE_LESS_EQUAL, POINT, POINT, BOOL, {}},
        {NODE_GREATER, CHARACTER, CHARACTER, BOOL, {}},
        {NODE_EQUAL, UNDEFINED, UNDEFINED, BOOL, {}},

        // Arithmetic takes the left type, whatever it reports. A POINT/FLOAT
        // pair scales with * and /, and is refused by + and -; any other pair
        // of different types is refused; then the left type alone must be
        // INT, POINT or FLOAT. VOID on either side passes.
        {NODE_ADD, POINT, FLOAT, POINT, {POINT_AND_FLOAT}},
        {NODE_SUBTRACT, FLOAT, POINT, FLOAT, {POINT_AND_FLOAT}},
        {NODE_MULTIPLY, POINT, FLOAT, POINT, {}},
        {NODE_MULTIPLY, FLOAT, POINT, FLOAT, {}},
        {NODE_DIVIDE, POINT, FLOAT, POINT, {}},
        {NODE_DIVIDE, FLOAT, POINT, FLOAT, {}},
        {NODE_MULTIPLY, POINT, INT, POINT, {DIFFERENT_TYPES}},
        {NODE_ADD, INT, FLOAT, INT, {DIFFERENT_TYPES}},
        {NODE_SUBTRACT, INT, STRING, INT, {DIFFERENT_TYPES}},
        {NODE_ADD, STRING, INT, STRING, {DIFFERENT_TYPES, MATH_TYPES}},
        {NODE_ADD, STRING, STRING, STRING, {MATH_TYPES}},
        {NODE_DIVIDE, CHARACTER, CHARACTER, CHARACTER, {MATH_TYPES}},
        {NODE_MULTIPLY, QUATERNION, FLOAT, QUATERNION, {DIFFERENT_TYPES, MATH_TYPES}},
        {NODE_SUBTRACT, BOOL, BOOL, BOOL, {MATH_TYPES}},
        {NODE_ADD, UNDEFINED, INT, UNDEFINED, {DIFFERENT_TYPES, MATH_TYPES}},
        {NODE_ADD, WAYPOINT, WAYPOINT, WAYPOINT, {MATH_TYPES}},
        {NODE_DIVIDE, OBJECT, POINT, OBJECT, {DIFFERENT_TYPES, MATH_TYPES}},
        {NODE_ADD, VOID, STRING, VOID, {}},
        {NODE_SUBTRACT, QUATERNION, VOID, QUATERNION, {}},
        {NODE_ADD, POINT, POINT, POINT, {}},
        {NODE_SUBTRACT, INT, INT, INT, {}},
        {NODE_DIVIDE, FLOAT, FLOAT, FLOAT, {}},

        // No rule: any operands, type UNDEFINED.
        {NODE_NEGATE, POINT, NONE, UNDEFINED, {}},
        {NODE_NOT, STRING, NONE, UNDEFINED, {}},
        {NODE_AND, STRING, POINT, UNDEFINED, {}},
        {NODE_OR, QUATERNION, CHARACTER, UNDEFINED, {}},
        {NODE_PRINT, POINT, NONE, UNDEFINED, {}},
        {NODE_EXPRESSION_STATEMENT, STRING, NONE, UNDEFINED, {}},
        {NODE_SEQUENCE, POINT, STRING, UNDEFINED, {}},
    };
    KelTypedValues Values;
    for (const KelOperatorCase& Case : Cases)
    {
        KelDiagnosticsCapture Capture;
        KelCompileState& State = Capture.State();
        KelTreeNode* pNode = BuildOperatorNode(Capture.State(), Values, Case);
        SCOPED_TRACE(testing::Message() << "node " << Case.m_iNodeType << " (" << KelTreeNode::GetDataTypeName(Case.m_iLeft)
                                        << ", " << (Case.m_iRight == NONE ? "-" : KelTreeNode::GetDataTypeName(Case.m_iRight))
                                        << ")");
        EXPECT_EQ(Capture.Take(), Expected(Case.m_Messages));
        EXPECT_EQ(pNode->GetDataType(), Case.m_iResultType);
        EXPECT_EQ(State.m_iErrorCount, static_cast<int>(Case.m_Messages.size()));
    }
}

TEST(KelTreeNodeTypeRules, AssignmentByTargetKind)
{
    struct KelAssignCase
    {
        int m_iTargetKind;
        int m_iValue;
        std::vector<KelMessage> m_Messages;
    };
    const KelAssignCase Cases[] = {
        // Strings (variable and constant) take only STRING.
        {SYMBOL_STRING_VARIABLE, STRING, {}},
        {SYMBOL_STRING_VARIABLE, INT, {TO_STRING}},
        {SYMBOL_STRING_VARIABLE, VOID, {TO_STRING}},
        {SYMBOL_STRING_VARIABLE, UNDEFINED, {TO_STRING}},
        {SYMBOL_STRING_CONSTANT, BOOL, {TO_STRING}},
        {SYMBOL_STRING_CONSTANT, STRING, {}},
        // Kinds 3 to 8 refuse CHARACTER, POINT, QUATERNION and STRING only.
        {SYMBOL_INT_VARIABLE, FLOAT, {}},
        {SYMBOL_INT_VARIABLE, BOOL, {}},
        {SYMBOL_INT_VARIABLE, VOID, {}},
        {SYMBOL_INT_VARIABLE, UNDEFINED, {}},
        {SYMBOL_INT_VARIABLE, WAYPOINT, {}},
        {SYMBOL_INT_VARIABLE, OBJECT, {}},
        {SYMBOL_INT_VARIABLE, CHARACTER, {TO_NUMBER}},
        {SYMBOL_INT_VARIABLE, POINT, {TO_NUMBER}},
        {SYMBOL_INT_VARIABLE, QUATERNION, {TO_NUMBER}},
        {SYMBOL_INT_VARIABLE, STRING, {TO_NUMBER}},
        {SYMBOL_INT_CONSTANT, STRING, {TO_NUMBER}},
        {5, POINT, {TO_NUMBER}},
        {6, CHARACTER, {TO_NUMBER}},
        {SYMBOL_FLOAT_CONSTANT, QUATERNION, {TO_NUMBER}},
        {SYMBOL_FLOAT_VARIABLE, INT, {}},
        {SYMBOL_FLOAT_VARIABLE, STRING, {TO_NUMBER}},
        // Points, characters and quaternions take only their own type.
        {SYMBOL_POINT_VARIABLE, POINT, {}},
        {SYMBOL_POINT_VARIABLE, FLOAT, {TO_POINT}},
        {SYMBOL_POINT_VARIABLE, VOID, {TO_POINT}},
        {SYMBOL_POINT_VARIABLE, UNDEFINED, {TO_POINT}},
        {SYMBOL_CHARACTER, CHARACTER, {}},
        {SYMBOL_CHARACTER, INT, {TO_CHARACTER}},
        {SYMBOL_CHARACTER, VOID, {TO_CHARACTER}},
        {SYMBOL_QUATERNION_VARIABLE, QUATERNION, {}},
        {SYMBOL_QUATERNION_VARIABLE, POINT, {TO_QUATERNION}},
        {SYMBOL_QUATERNION_VARIABLE, VOID, {TO_QUATERNION}},
        // Functions, waypoints and objects take anything.
        {SYMBOL_FUNCTION, STRING, {}},
        {SYMBOL_WAYPOINT_VARIABLE, POINT, {}},
        {SYMBOL_OBJECT_VARIABLE, CHARACTER, {}},
    };
    KelTypedValues Values;
    for (const KelAssignCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << Case.m_iTargetKind << " = "
                                        << KelTreeNode::GetDataTypeName(Case.m_iValue));
        KelDiagnosticsCapture Capture;
        KelCompileState& State = Capture.State();
        KelSymbol Target("target", Case.m_iTargetKind, 0u, 0);
        // Built without its target, as the parser builds it: nothing is
        // checked and the type is VOID.
        KelTreeNode* pNode = Node(State, NODE_ASSIGN, Values.Value(State, Case.m_iValue));
        EXPECT_EQ(Capture.Take(), "");
        EXPECT_EQ(pNode->GetDataType(), VOID);
        pNode->SetNodeSymbol(&Target);
        pNode->EvaluateType(State, {});
        EXPECT_EQ(Capture.Take(), Expected(Case.m_Messages));
        EXPECT_EQ(pNode->GetDataType(), UNDEFINED);
    }
}

TEST(KelTreeNodeTypeRules, NamesAndConstantsTakeTheirTypes)
{
    struct KelNameCase
    {
        int m_iKind;
        int m_iType;
    };
    const KelNameCase Cases[] = {
        {SYMBOL_STRING_VARIABLE, STRING}, {SYMBOL_STRING_CONSTANT, STRING}, {SYMBOL_FUNCTION, VOID},
        {SYMBOL_INT_CONSTANT, INT},       {SYMBOL_INT_VARIABLE, INT},       {5, INT},
        {6, INT},                         {SYMBOL_FLOAT_CONSTANT, FLOAT},   {SYMBOL_FLOAT_VARIABLE, FLOAT},
        {SYMBOL_POINT_VARIABLE, POINT},   {SYMBOL_WAYPOINT_VARIABLE, VOID}, {SYMBOL_CHARACTER, CHARACTER},
        {SYMBOL_OBJECT_VARIABLE, VOID},   {SYMBOL_QUATERNION_VARIABLE, QUATERNION}, {14, VOID},
    };
    KelDiagnosticsCapture Capture;
    KelCompileState& State = Capture.State();
    for (const KelNameCase& Case : Cases)
    {
        KelSymbol Symbol("name", Case.m_iKind, 0u, 0);
        EXPECT_EQ(MakeNodeWithSymbol(State, NODE_NAME, &Symbol)->GetDataType(), Case.m_iType) << "kind " << Case.m_iKind;
    }
    // An undeclared name has no symbol.
    EXPECT_EQ(Node(State, NODE_NAME)->GetDataType(), VOID);
    // Constants have their type from their kind of node alone.
    EXPECT_EQ(Node(State, NODE_STRING_CONSTANT)->GetDataType(), STRING);
    EXPECT_EQ(Node(State, NODE_INT_CONSTANT)->GetDataType(), INT);
    EXPECT_EQ(Node(State, NODE_FLOAT_CONSTANT)->GetDataType(), FLOAT);
    EXPECT_EQ(Capture.Take(), "");
}

TEST(KelTreeNodeTypeRules, CallCountIsCheckedOnceAgainstTheSignature)
{
    struct KelCountCase
    {
        int m_iDeclared;
        int m_iSupplied;
        bool m_bVariable;
        std::vector<KelMessage> m_Messages;
    };
    const KelCountCase Cases[] = {
        {0, 0, false, {}},          {1, 1, false, {}},          {1, 0, false, {NOT_ENOUGH}},
        {3, 1, false, {NOT_ENOUGH}}, {1, 2, false, {TOO_MANY}}, {0, 5, false, {TOO_MANY}},
        {1, 0, true, {}},           {1, 7, true, {}},
    };
    for (const KelCountCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << Case.m_iDeclared << " declared, " << Case.m_iSupplied << " supplied");
        KelDiagnosticsCapture Capture;
        KelCompileState& State = Capture.State();
        // BOOL parameters and statement nodes as arguments: no argument is
        // tested, only the count speaks.
        auto pFunction = MakeFunction("f", FLOAT, std::vector<int>(static_cast<size_t>(Case.m_iDeclared), BOOL),
                                      Case.m_bVariable);
        std::vector<KelTreeNode*> Arguments;
        for (int i = 0; i < Case.m_iSupplied; ++i)
            Arguments.push_back(Node(State, NODE_EMPTY));
        KelTreeNode* pCall = MakeCall(State, pFunction.get(), Arguments);
        EXPECT_EQ(Capture.Take(), Expected(Case.m_Messages));
        EXPECT_EQ(pCall->GetDataType(), FLOAT);
        EXPECT_EQ(pCall->GetNumberOfArgumentsSupplied(), Case.m_iSupplied);
        EXPECT_EQ(pCall->GetFunctionSymbol(), pFunction.get());
        for (int i = 0; i < Case.m_iSupplied; ++i)
            EXPECT_EQ(pCall->GetChild(i), Arguments[static_cast<size_t>(i)]);
    }
}

TEST(KelTreeNode, RecordsTheLineItWasBuiltAt)
{
    KelDiagnosticsCapture Capture;
    KelCompileState& State = Capture.State();
    State.m_iLineNumber = 42;
    KelTreeNode* pNode = Node(State, NODE_EMPTY);
    State.m_iLineNumber = 43;
    EXPECT_EQ(pNode->GetLineNumber(), 42);
    EXPECT_EQ(Node(State, NODE_EQUAL, Node(State, NODE_INT_CONSTANT),
                                  Node(State, NODE_FLOAT_CONSTANT))
                  ->GetLineNumber(),
              43);
    EXPECT_EQ(Capture.Take(), "unit.kel(43) : error C0004: comparison operator: different types\n");
}

TEST(KelTreeNode, DataTypeNames)
{
    const char* const Names[] = {"UNDEFINED", "VOID",      "STRING", "INT",       "FLOAT",     "BOOL",
                                 "POINT",     "WAYPOINT",  "CHARACTER", "OBJECT", "QUATERNION"};
    for (int iType = 0; iType <= 10; ++iType)
        EXPECT_STREQ(KelTreeNode::GetDataTypeName(iType), Names[iType]);
}

// The statement list of a long script is a chain of sequence nodes as deep as
// the script is long: building and releasing it must not depend on the call
// stack.
TEST(KelTreeNode, AMillionSequenceNodesBuildAndRelease)
{
    constexpr int ciStatements = 1000000;
    for (int iRound = 0; iRound < 2; ++iRound)
    {
        KelDiagnosticsCapture Capture;
        KelCompileState& State = Capture.State();
        KelTreeNode* pRoot = Node(State, NODE_EMPTY);
        for (int i = 0; i < ciStatements; ++i)
            pRoot = Node(State, NODE_SEQUENCE, pRoot, Node(State, NODE_EMPTY));
        int iDepth = 0;
        for (const KelTreeNode* pNode = pRoot; pNode->GetNodeType() == NODE_SEQUENCE; pNode = pNode->GetChild(0))
        {
            ASSERT_EQ(pNode->GetChild(1)->GetNodeType(), NODE_EMPTY);
            ++iDepth;
        }
        EXPECT_EQ(iDepth, ciStatements);
        EXPECT_EQ(Capture.Take(), "");
        // The capture releases the tree; the second round builds in the
        // released space.
    }
}
}
