#include "keltreenode.h"

#include "kelarena.h"
#include "kelcheck.h"
#include "kelcompiler.h"
#include "keldiagnostics.h"
#include "kelflextobisonpasser.h"
#include "kelsymbol.h"

#include <algorithm>
#include <new>

KelArena g_SyntaxTreeArena;

namespace
{
// The data type a name has in an expression, by the kind of its symbol.
int GetDataTypeOfSymbolKind(int iSymbolKind)
{
    switch (iSymbolKind)
    {
    case SYMBOL_STRING_VARIABLE:
    case SYMBOL_STRING_CONSTANT:
        return STRING;
    case SYMBOL_INT_CONSTANT:
    case SYMBOL_INT_VARIABLE:
    case 5:
    case 6:
        return INT;
    case SYMBOL_FLOAT_CONSTANT:
    case SYMBOL_FLOAT_VARIABLE:
        return FLOAT;
    case SYMBOL_POINT_VARIABLE:
        return POINT;
    case SYMBOL_CHARACTER:
        return CHARACTER;
    case SYMBOL_QUATERNION_VARIABLE:
        return QUATERNION;
    default: // functions, waypoints, objects
        return VOID;
    }
}
}

KelTreeNode::KelTreeNode(int iNodeType, KelTreeNode** pChildren, int iNumberOfChildren)
    : m_iNodeType(static_cast<int16_t>(iNodeType)), m_iNumberOfChildren(static_cast<int16_t>(iNumberOfChildren)),
      m_iLineNumber(g_iLineNumber), m_pNodeSymbol(nullptr), m_pChildren(pChildren)
{
}

KelTreeNode* KelTreeNode::Make(int iNodeType, KelTreeNode* const* pChildren, int iNumberOfChildren)
{
    KEL_CHECK(iNumberOfChildren >= 0 && iNumberOfChildren <= m_ciMaxChildren);
    // The node and its child pointers in one piece of the arena.
    static_assert(sizeof(KelTreeNode) % alignof(KelTreeNode*) == 0);
    void* pMemory = g_SyntaxTreeArena.Allocate(sizeof(KelTreeNode) + sizeof(KelTreeNode*) * iNumberOfChildren,
                                               alignof(KelTreeNode));
    KelTreeNode** pChildArray = reinterpret_cast<KelTreeNode**>(static_cast<char*>(pMemory) + sizeof(KelTreeNode));
    std::copy(pChildren, pChildren + iNumberOfChildren, pChildArray);
    return new (pMemory) KelTreeNode(iNodeType, iNumberOfChildren > 0 ? pChildArray : nullptr, iNumberOfChildren);
}

void KelTreeNode::SetNodeSymbol(KelSymbol* pSymbol)
{
    KEL_CHECK(m_iNodeType != NODE_CALL);
    m_pNodeSymbol = pSymbol;
}

KelTreeNode* KelTreeNode::MakeEvaluated(int iNodeType, KelTreeNode* const* pChildren, int iNumberOfChildren)
{
    KelTreeNode* pNode = Make(iNodeType, pChildren, iNumberOfChildren);
    pNode->EvaluateType();
    return pNode;
}

KelTreeNode* KelTreeNode::Create(int iNodeType)
{
    return MakeEvaluated(iNodeType, nullptr, 0);
}

KelTreeNode* KelTreeNode::Create(int iNodeType, KelTreeNode* pChild0)
{
    KelTreeNode* const pChildren[] = {pChild0};
    return MakeEvaluated(iNodeType, pChildren, 1);
}

KelTreeNode* KelTreeNode::Create(int iNodeType, KelTreeNode* pChild0, KelTreeNode* pChild1)
{
    KelTreeNode* const pChildren[] = {pChild0, pChild1};
    return MakeEvaluated(iNodeType, pChildren, 2);
}

KelTreeNode* KelTreeNode::Create(int iNodeType, KelTreeNode* pChild0, KelTreeNode* pChild1, KelTreeNode* pChild2)
{
    KelTreeNode* const pChildren[] = {pChild0, pChild1, pChild2};
    return MakeEvaluated(iNodeType, pChildren, 3);
}

KelTreeNode* KelTreeNode::Create(int iNodeType, const KelFlexToBisonPasser& Passer)
{
    // A call keeps at most m_ciMaxChildren arguments; the collector has
    // already reported a call with more.
    const int iArguments = std::min(Passer.GetNumberOfArgumentsUsed(), m_ciMaxChildren);
    KelTreeNode* pChildren[m_ciMaxChildren] = {};
    for (int i = 0; i < iArguments; ++i)
        pChildren[i] = Passer.GetArgument(i);
    KelTreeNode* pNode = Make(iNodeType, pChildren, iArguments);
    pNode->m_pFunctionSymbol = Passer.GetSymbol();
    pNode->m_iNumberOfArgumentsSupplied = static_cast<int16_t>(iArguments);
    pNode->EvaluateType();
    return pNode;
}

KelTreeNode* KelTreeNode::CreateWithSymbol(int iNodeType, KelSymbol* pSymbol, KelTreeNode* pChild)
{
    KelTreeNode* pNode = Make(iNodeType, &pChild, pChild ? 1 : 0);
    pNode->SetNodeSymbol(pSymbol);
    pNode->EvaluateType();
    return pNode;
}

void KelTreeNode::DeleteAll()
{
    g_SyntaxTreeArena.Reset();
}

void KelTreeNode::EvaluateType()
{
    // The node's own data type, then the checks of its kind; one switch, as
    // every node of every statement comes here.
    switch (m_iNodeType)
    {
    case NODE_EQUAL:
    case NODE_LESS:
    case NODE_LESS_EQUAL:
    case NODE_GREATER:
    case NODE_GREATER_EQUAL:
    case NODE_NOT_EQUAL:
    {
        m_iDataType = BOOL;
        const int iLeft = GetChild(0)->GetDataType();
        const int iRight = GetChild(1)->GetDataType();
        if (iLeft != VOID && iRight != VOID && iLeft != iRight)
            ReportError("comparison operator: different types\n", ERROR_COMPARISON_TYPES);
        return;
    }
    case NODE_ADD:
    case NODE_SUBTRACT:
    case NODE_DIVIDE:
    case NODE_MULTIPLY:
        m_iDataType = GetChild(0) ? GetChild(0)->GetDataType() : UNDEFINED;
        CheckArithmetic();
        return;
    case NODE_NAME:
        m_iDataType = m_pNodeSymbol ? GetDataTypeOfSymbolKind(m_pNodeSymbol->GetType()) : VOID;
        return;
    case NODE_STRING_CONSTANT:
        m_iDataType = STRING;
        return;
    case NODE_INT_CONSTANT:
        m_iDataType = INT;
        return;
    case NODE_FLOAT_CONSTANT:
        m_iDataType = FLOAT;
        return;
    case NODE_CALL:
        KEL_CHECK(m_pFunctionSymbol && m_pFunctionSymbol->GetFunctionInfo());
        m_iDataType = m_pFunctionSymbol->GetFunctionInfo()->GetReturnType();
        CheckFunctionArguments();
        return;
    case NODE_IF:
    case NODE_IF_ELSE:
    {
        m_iDataType = UNDEFINED;
        const int iCondition = GetChild(0)->GetDataType();
        if (iCondition == POINT || iCondition == STRING || iCondition == QUATERNION)
            ReportError("if statement: conditional is unsupported type\n", ERROR_IF_CONDITION);
        return;
    }
    case NODE_ASSIGN:
        m_iDataType = UNDEFINED;
        if (!m_pNodeSymbol)
            m_iDataType = VOID;
        else
            CheckAssignment();
        return;
    default:
        m_iDataType = UNDEFINED;
        return;
    }
}

void KelTreeNode::CheckAssignment() const
{
    const int iValue = GetChild(0)->GetDataType();
    switch (m_pNodeSymbol->GetType())
    {
    case SYMBOL_STRING_VARIABLE:
    case SYMBOL_STRING_CONSTANT:
        if (iValue != STRING)
            ReportError("assign expression: cannot perform type conversion to string\n", ERROR_ASSIGN_CONVERSION);
        break;
    case SYMBOL_INT_CONSTANT:
    case SYMBOL_INT_VARIABLE:
    case 5:
    case 6:
    case SYMBOL_FLOAT_CONSTANT:
    case SYMBOL_FLOAT_VARIABLE:
        if (iValue == CHARACTER || iValue == POINT || iValue == QUATERNION || iValue == STRING)
            ReportError("assign expression: cannot perform type conversion\n", ERROR_ASSIGN_CONVERSION);
        break;
    case SYMBOL_POINT_VARIABLE:
        if (iValue != POINT)
            ReportError("assign expression: cannot perform type conversion to point\n", ERROR_ASSIGN_CONVERSION);
        break;
    case SYMBOL_CHARACTER:
        if (iValue != CHARACTER)
            ReportError("assign expression: cannot perform type conversion to character reference\n",
                        ERROR_ASSIGN_CONVERSION);
        break;
    case SYMBOL_QUATERNION_VARIABLE:
        if (iValue != QUATERNION)
            ReportError("assign expression: cannot perform type conversion to quaternion\n",
                        ERROR_ASSIGN_CONVERSION);
        break;
    default: // functions, waypoints and objects take anything
        break;
    }
}

void KelTreeNode::CheckArithmetic() const
{
    const int iLeft = GetChild(0)->GetDataType();
    const int iRight = GetChild(1)->GetDataType();
    if (iLeft == VOID || iRight == VOID)
        return;
    if (iLeft != iRight)
    {
        const bool bPointAndFloat = (iLeft == POINT && iRight == FLOAT) || (iLeft == FLOAT && iRight == POINT);
        if (!bPointAndFloat)
            ReportError("math operator: cannot apply math to different types, use explicit conversion first\n",
                        ERROR_MATH_OPERATOR);
        else if (m_iNodeType == NODE_ADD || m_iNodeType == NODE_SUBTRACT)
            ReportError("math operator: this point and float operation is not supported\n", ERROR_MATH_OPERATOR);
        // Scaling a point by a float is fine.
    }
    if (iLeft != INT && iLeft != POINT && iLeft != FLOAT)
        ReportError("math operator: can only apply math to FLOAT or INT or POINT types\n", ERROR_MATH_OPERATOR);
}

void KelTreeNode::CheckFunctionArguments() const
{
    KEL_CHECK(m_pFunctionSymbol && m_pFunctionSymbol->GetFunctionInfo());
    const KelFunctionInfo* pInfo = m_pFunctionSymbol->GetFunctionInfo();
    if (pInfo->HasVariableNumberOfArguments())
        return;
    const int iDeclared = pInfo->GetNumberOfArguments();
    g_pFaultSubject = m_pFunctionSymbol; // the notes show the signature
    if (m_iNumberOfArgumentsSupplied < iDeclared)
        ReportError("function has not enough arguments supplied\n", ERROR_NOT_ENOUGH_ARGUMENTS);
    else if (m_iNumberOfArgumentsSupplied > iDeclared)
        ReportError("function has too many arguments supplied\n", ERROR_TOO_MANY_ARGUMENTS);
    g_pFaultSubject = nullptr;
}

const char* KelTreeNode::GetDataTypeName(int iDataType)
{
    static const char* const s_apNames[] = {"UNDEFINED", "VOID",      "STRING", "INT",
                                            "FLOAT",     "BOOL",      "POINT",  "WAYPOINT",
                                            "CHARACTER", "OBJECT",    "QUATERNION"};
    KEL_CHECK(iDataType >= 0 && iDataType <= g_ciLastDataType && "KelTreeNode::GetDataTypeName");
    return s_apNames[iDataType];
}
