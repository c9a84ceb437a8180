/*
 * Decides whether a call's argument fits the type the signature wants, and words the reports when
 * it does not. AddArgument, inline in the header, stores each argument and calls CheckArgument
 * only when its quick match fails, so CheckArgument still has to judge good arguments as well as
 * bad ones. These methods leave the collector unchanged: they read the symbol and name span set
 * beforehand, and faults leave through State.
 */
#include "kelflextobisonpasser.h"

#include "kelcheck.h"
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
    // CheckArgument asks only about the five types IsTestedParameterType lists, so this case
    // decides nothing there.
    default:
        return true;
    }
}

bool IsTestedParameterType(int iType)
{
    return iType == STRING || iType == INT || iType == FLOAT || iType == POINT || iType == CHARACTER;
}
}

// AddArgument calls this when the count is exactly one past the limit, so an even longer call is
// still reported once.
void KelFlexToBisonPasser::ReportTooManyArguments(KelCompileState& State, const KelTextSpan& Span) const
{
    // The call so far: from its name to the argument too many.
    State.ReportError("function call has more than 10 arguments\n", ERROR_TOO_MANY_CALL_ARGUMENTS,
                      {m_NameSpan.m_uiBegin, Span.m_uiEnd});
}

void KelFlexToBisonPasser::CheckArgument(KelCompileState& State, KelTreeNode* pNewTreeNode, int iPosition,
                                         int iExpected, const KelTextSpan& Span) const
{
    // What was found where iExpected is wanted; null while the argument passes.
    const char* pFound = nullptr;

    if (IsTestedParameterType(iExpected))
    {
        switch (pNewTreeNode->GetNodeType())
        {
        case NODE_INT_CONSTANT:
            // The match is exact: an INT literal where FLOAT is expected is a fault, with no
            // widening.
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
            // A name without a symbol is caught first, which also keeps the next test from reading
            // a kind through a null pointer.
            if (!pNewTreeNode->GetNodeSymbol())
                pFound = "invalid identifier";
            else if (!NameKindMatches(iExpected, pNewTreeNode->GetNodeSymbol()->GetType()))
                pFound = "incorrect identifier type";
            break;
        default:
            break;
        }
    }

    // This runs for every expected type, also those the switch above leaves untested; a result
    // type other than VOID must equal the expected one.
    if (pNewTreeNode->GetNodeType() == NODE_CALL)
    {
        const KelSymbol* pCalled = pNewTreeNode->GetFunctionSymbol();
        KEL_CHECK(pCalled && pCalled->GetFunctionInfo());
        const int iReturned = pCalled->GetFunctionInfo()->GetReturnType();
        if (iReturned != VOID && iReturned != iExpected)
            pFound = KelTreeNode::GetDataTypeName(iReturned);
    }

    if (pFound) [[unlikely]]
        ReportArgument(State, iPosition, iExpected, pFound, Span);
}

void KelFlexToBisonPasser::ReportArgument(KelCompileState& State, int iPosition, int iExpected, const char* pFound,
                                          const KelTextSpan& Span) const
{
    std::string sMessage = "function argument ";
    sMessage.append(std::to_string(iPosition))
        .append(" incorrect, expected ")
        .append(KelTreeNode::GetDataTypeName(iExpected))
        .append(", found ")
        .append(pFound)
        .append("\n");
    // The notes show the function's signature.
    State.ReportError(sMessage, ERROR_FUNCTION_ARGUMENT, Span, m_pSymbol);
}
