/*
 * Makes the syntax tree's call nodes, gives nodes their data types and reports type errors. A
 * node's type comes from its children, its assigned symbol or its function's signature, so
 * children must be evaluated before their parent. Create fills in a call node and evaluates it at
 * once, while EvaluateCheckedType picks the rule for a node by its kind and leaves the longer
 * rules to the Check methods. Those only report through the compile state and change no node.
 */
#include "keltreenode.h"

#include "kelarena.h"
#include "kelcheck.h"
#include "keldiagnostics.h"
#include "kelflextobisonpasser.h"
#include "kelsymbol.h"

#include <algorithm>
#include <new>

KelTreeNode* KelTreeNode::Create(KelCompileState& State, KelTextSpan Span, int iNodeType,
                                 const KelFlexToBisonPasser& Passer)
{
    // A call keeps at most m_ciMaxChildren arguments; the collector has
    // already reported a call with more.
    const int iArguments = std::min(Passer.GetNumberOfArgumentsUsed(), m_ciMaxChildren);
    // One clamped count gives the node its size, bounds the copy below and is stored as the number
    // supplied, so the three can't disagree.
    KelTreeNode* pNode = Allocate(State, iNodeType, iArguments);
    for (int i = 0; i < iArguments; ++i)
        pNode->Children()[i] = Passer.GetArgument(i);
    pNode->m_pFunctionSymbol = Passer.GetSymbol();
    pNode->m_iNumberOfArgumentsSupplied = static_cast<int16_t>(iArguments);
    pNode->m_Span = Span;
    // Must come last: it reads the function symbol and the supplied count stored above.
    pNode->EvaluateCall(State, Span); // EvaluateType of a call
    return pNode;
}

// Gives up the arena as a whole, not node by node, so no pointer into it may be used afterwards.
void KelTreeNode::DeleteAll(KelCompileState& State)
{
    State.m_SyntaxTreeArena.Reset();
}

// The kinds EvaluateType hands over.
void KelTreeNode::EvaluateCheckedType(KelCompileState& State, KelTextSpan Span)
{
    switch (m_iNodeType)
    {
    case NODE_EQUAL:
    case NODE_LESS:
    case NODE_LESS_EQUAL:
    case NODE_GREATER:
    case NODE_GREATER_EQUAL:
    case NODE_NOT_EQUAL:
    {
        // The result is BOOL even when the operands are refused, so a parent node still has a type
        // to work with.
        m_iDataType = BOOL;
        const int iLeft = GetChild(0)->GetDataType();
        const int iRight = GetChild(1)->GetDataType();
        // The types must be identical: INT against FLOAT is reported. A VOID operand on either
        // side silences the check.
        if (iLeft != VOID && iRight != VOID && iLeft != iRight)
            State.ReportError("comparison operator: different types\n", ERROR_COMPARISON_TYPES, Span);
        return;
    }
    case NODE_ADD:
    case NODE_SUBTRACT:
    case NODE_DIVIDE:
    case NODE_MULTIPLY:
        // The left operand decides the type: a POINT times a FLOAT is a POINT.
        m_iDataType = GetChild(0) ? GetChild(0)->GetDataType() : UNDEFINED;
        CheckArithmetic(State, Span);
        return;
    case NODE_CALL:
        EvaluateCall(State, Span);
        return;
    case NODE_IF:
    case NODE_IF_ELSE:
    {
        m_iDataType = UNDEFINED;
        const int iCondition = GetChild(0)->GetDataType();
        // Lists what is refused, so every other type, VOID and CHARACTER included, passes as a
        // condition.
        if (iCondition == POINT || iCondition == STRING || iCondition == QUATERNION)
            State.ReportError("if statement: conditional is unsupported type\n", ERROR_IF_CONDITION, Span);
        return;
    }
    case NODE_ASSIGN:
        m_iDataType = UNDEFINED;
        // With no symbol to assign to there is nothing to compare. VOID also keeps a comparison or
        // arithmetic node above from reporting again.
        if (!m_pNodeSymbol)
            m_iDataType = VOID;
        else
            CheckAssignment(State, Span);
        return;
    default:
        m_iDataType = UNDEFINED;
        return;
    }
}

void KelTreeNode::CheckAssignment(KelCompileState& State, KelTextSpan Span) const
{
    const int iValue = GetChild(0)->GetDataType();
    switch (m_pNodeSymbol->GetType())
    {
    case SYMBOL_STRING_VARIABLE:
    case SYMBOL_STRING_CONSTANT:
        // An exact match is required, so even a VOID value is reported here, unlike in the numeric
        // case below.
        if (iValue != STRING)
            State.ReportError("assign expression: cannot perform type conversion to string\n",
                              ERROR_ASSIGN_CONVERSION, Span);
        break;
    case SYMBOL_INT_CONSTANT:
    case SYMBOL_INT_VARIABLE:
    // These two kinds have no name in KelSymbolKind; they follow the numeric rule.
    case 5:
    case 6:
    case SYMBOL_FLOAT_CONSTANT:
    case SYMBOL_FLOAT_VARIABLE:
        // Only these four types are refused. INT to FLOAT and back passes, and so do BOOL and
        // VOID.
        if (iValue == CHARACTER || iValue == POINT || iValue == QUATERNION || iValue == STRING)
            State.ReportError("assign expression: cannot perform type conversion\n", ERROR_ASSIGN_CONVERSION, Span);
        break;
    case SYMBOL_POINT_VARIABLE:
        if (iValue != POINT)
            State.ReportError("assign expression: cannot perform type conversion to point\n",
                              ERROR_ASSIGN_CONVERSION, Span);
        break;
    case SYMBOL_CHARACTER:
        if (iValue != CHARACTER)
            State.ReportError("assign expression: cannot perform type conversion to character reference\n",
                              ERROR_ASSIGN_CONVERSION, Span);
        break;
    case SYMBOL_QUATERNION_VARIABLE:
        if (iValue != QUATERNION)
            State.ReportError("assign expression: cannot perform type conversion to quaternion\n",
                              ERROR_ASSIGN_CONVERSION, Span);
        break;
    default: // functions, waypoints and objects take anything
        break;
    }
}

void KelTreeNode::CheckArithmetic(KelCompileState& State, KelTextSpan Span) const
{
    const int iLeft = GetChild(0)->GetDataType();
    const int iRight = GetChild(1)->GetDataType();
    if (iLeft == VOID || iRight == VOID)
        return;
    if (iLeft != iRight)
    {
        // Either order counts. POINT * FLOAT passes, POINT + FLOAT gets the second message, and
        // INT + FLOAT gets the first.
        const bool bPointAndFloat = (iLeft == POINT && iRight == FLOAT) || (iLeft == FLOAT && iRight == POINT);
        if (!bPointAndFloat)
            State.ReportError("math operator: cannot apply math to different types, use explicit conversion first\n",
                              ERROR_MATH_OPERATOR, Span);
        else if (m_iNodeType == NODE_ADD || m_iNodeType == NODE_SUBTRACT)
            State.ReportError("math operator: this point and float operation is not supported\n",
                              ERROR_MATH_OPERATOR, Span);
        // Scaling a point by a float is fine.
    }
    // Testing the left side is enough: equal types share the answer, and a forbidden mix was
    // reported above. BOOL + BOOL is caught only here, while STRING + INT gets both messages.
    if (iLeft != INT && iLeft != POINT && iLeft != FLOAT)
        State.ReportError("math operator: can only apply math to FLOAT or INT or POINT types\n",
                          ERROR_MATH_OPERATOR, Span);
}

void KelTreeNode::EvaluateCall(KelCompileState& State, KelTextSpan Span)
{
    KEL_CHECK(m_pFunctionSymbol && m_pFunctionSymbol->GetFunctionInfo());
    const KelFunctionInfo* pInfo = m_pFunctionSymbol->GetFunctionInfo();
    // Set before the count is checked, so a call with the wrong number of arguments still has its
    // return type.
    m_iDataType = static_cast<int16_t>(pInfo->GetReturnType());
    CheckArgumentCount(State, Span, *pInfo);
}

// Repeats the count check alone, leaving the node's data type as it is; the arguments' types are
// not compared.
void KelTreeNode::CheckFunctionArguments(KelCompileState& State, KelTextSpan Span) const
{
    KEL_CHECK(m_pFunctionSymbol && m_pFunctionSymbol->GetFunctionInfo());
    CheckArgumentCount(State, Span, *m_pFunctionSymbol->GetFunctionInfo());
}

void KelTreeNode::CheckArgumentCount(KelCompileState& State, KelTextSpan Span, const KelFunctionInfo& Info) const
{
    const KelFunctionInfo* pInfo = &Info;
    // Such a function has no lower limit here either: a call with no arguments passes.
    if (pInfo->HasVariableNumberOfArguments())
        return;
    const int iDeclared = pInfo->GetNumberOfArguments();
    // The notes show the function's signature.
    if (m_iNumberOfArgumentsSupplied < iDeclared)
        State.ReportError("function has not enough arguments supplied\n", ERROR_NOT_ENOUGH_ARGUMENTS, Span,
                          m_pFunctionSymbol);
    else if (m_iNumberOfArgumentsSupplied > iDeclared)
        State.ReportError("function has too many arguments supplied\n", ERROR_TOO_MANY_ARGUMENTS, Span,
                          m_pFunctionSymbol);
}

const char* KelTreeNode::GetDataTypeName(int iDataType)
{
    // Indexed by data type number, so the order must follow those numbers: 0 gives UNDEFINED, 10
    // gives QUATERNION. A new type needs its name added here, in step with g_ciLastDataType.
    static const char* const s_apNames[] = {"UNDEFINED", "VOID",      "STRING", "INT",
                                            "FLOAT",     "BOOL",      "POINT",  "WAYPOINT",
                                            "CHARACTER", "OBJECT",    "QUATERNION"};
    KEL_CHECK(iDataType >= 0 && iDataType <= g_ciLastDataType && "KelTreeNode::GetDataTypeName");
    return s_apNames[iDataType];
}
