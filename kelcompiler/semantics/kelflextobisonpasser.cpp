#include "kelflextobisonpasser.h"

#include "kelcheck.h"
#include "kelcompiler.h"
#include "keldiagnostics.h"
#include "kelsymbol.h"
#include "keltreenode.h"

#include <string>

namespace
{
// Whether a name of the given symbol kind may stand where the type is
// expected.
bool NameKindMatches(int iExpected, int iSymbolKind)
{
    switch (iExpected)
    {
    case STRING:
        return iSymbolKind == SYMBOL_STRING_VARIABLE || iSymbolKind == SYMBOL_STRING_CONSTANT;
    case INT:
        return iSymbolKind == SYMBOL_INT_CONSTANT || iSymbolKind == SYMBOL_INT_VARIABLE;
    case FLOAT:
        return iSymbolKind == SYMBOL_FLOAT_CONSTANT || iSymbolKind == SYMBOL_FLOAT_VARIABLE;
    case POINT:
        return iSymbolKind == SYMBOL_POINT_VARIABLE;
    case CHARACTER:
        return iSymbolKind == SYMBOL_CHARACTER;
    default:
        return true;
    }
}

bool IsTestedParameterType(int iType)
{
    return iType == STRING || iType == INT || iType == FLOAT || iType == POINT || iType == CHARACTER;
}
}

void KelFlexToBisonPasser::AddArgument(KelTreeNode* pNewTreeNode, const KelTextSpan& Span)
{
    // Past the collector's capacity an argument is dropped: the call has been
    // reported already (below) and the compile yields nothing.
    if (m_iNumberOfArgumentsUsed >= m_ciMaxNumberOfArguments)
        return;
    m_aArgumentSpans[m_iNumberOfArgumentsUsed] = Span;
    m_pArguments[m_iNumberOfArgumentsUsed++] = pNewTreeNode;
    if (m_iNumberOfArgumentsUsed == m_ciMaxArgumentsPerCall + 1)
    {
        // The call so far: from its name to the argument too many.
        g_FaultSpan = {m_NameSpan.m_uiBegin, Span.m_uiEnd};
        ReportError("function call has more than 10 arguments\n", ERROR_TOO_MANY_CALL_ARGUMENTS);
    }
    g_FaultSpan = Span;

    KEL_CHECK(m_pSymbol && m_pSymbol->GetFunctionInfo() && "KelFlexToBisonPasser::AddArgument");
    const KelFunctionInfo* pInfo = m_pSymbol->GetFunctionInfo();
    if (pInfo->HasVariableNumberOfArguments())
        return;
    if (m_iNumberOfArgumentsUsed > pInfo->GetNumberOfArguments())
        return; // surplus arguments are left to the call's count check
    CheckArgument(pNewTreeNode, m_iNumberOfArgumentsUsed - 1);
}

void KelFlexToBisonPasser::CheckArgument(KelTreeNode* pNewTreeNode, int iPosition) const
{
    const int iExpected = m_pSymbol->GetFunctionInfo()->GetArgumentType(iPosition);
    // What was found where iExpected is wanted; null while the argument passes.
    const char* pFound = nullptr;

    if (IsTestedParameterType(iExpected))
    {
        switch (pNewTreeNode->GetNodeType())
        {
        case NODE_INT_CONSTANT:
            if (iExpected != INT)
                pFound = "INT";
            break;
        case NODE_FLOAT_CONSTANT:
            if (iExpected != FLOAT)
                pFound = "FLOAT";
            break;
        case NODE_STRING_CONSTANT:
            if (iExpected != STRING)
                pFound = "STRING";
            break;
        case NODE_NAME:
            if (!pNewTreeNode->GetNodeSymbol())
                pFound = "invalid identifier";
            else if (!NameKindMatches(iExpected, pNewTreeNode->GetNodeSymbol()->GetType()))
                pFound = "incorrect identifier type";
            break;
        default:
            break;
        }
    }

    if (pNewTreeNode->GetNodeType() == NODE_CALL)
    {
        const KelSymbol* pCalled = pNewTreeNode->GetFunctionSymbol();
        KEL_CHECK(pCalled && pCalled->GetFunctionInfo());
        const int iReturned = pCalled->GetFunctionInfo()->GetReturnType();
        if (iReturned != VOID && iReturned != iExpected)
            pFound = KelTreeNode::GetDataTypeName(iReturned);
    }

    if (!pFound)
        return;
    g_pFaultSubject = m_pSymbol; // the notes show the signature
    ReportError("function argument " + std::to_string(iPosition) + " incorrect, expected " +
                        KelTreeNode::GetDataTypeName(iExpected) + ", found " + pFound + "\n",
                    ERROR_FUNCTION_ARGUMENT);
}
