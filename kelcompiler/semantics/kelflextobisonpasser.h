#ifndef KELFLEXTOBISONPASSER_H
#define KELFLEXTOBISONPASSER_H

#include "kelcheck.h"
#include "kelcompilestate.h"
#include "kelsymbol.h"
#include "keltextspan.h"
#include "keltreenode.h"

// Collects the arguments of one call while the scanner and the parser read
// it, and checks each argument against the called function's signature the
// moment it arrives. It points at the argument nodes without owning them.
class KelFlexToBisonPasser
{
public:
    // The most arguments one call collects.
    static constexpr int m_ciMaxNumberOfArguments = 20;
    // The most arguments a call node can hold (its children).
    static constexpr int m_ciMaxArgumentsPerCall = KelTreeNode::m_ciMaxChildren;

    void SetSymbol(KelSymbol* pSymbol) { m_pSymbol = pSymbol; }
    // Where the call's function name stands.
    void SetNameSpan(const KelTextSpan& Span) { m_NameSpan = Span; }
    const KelTextSpan& GetNameSpan() const { return m_NameSpan; }
    void ClearArguments() { m_iNumberOfArgumentsUsed = 0; }
    // One more argument, which stands at Span; a fault is reported into
    // State. Inline: the parser hands over every argument of every call.
    void AddArgument(KelCompileState& State, KelTreeNode* pNewTreeNode, const KelTextSpan& Span);
    const KelTextSpan& GetArgumentSpan(int i) const { return m_aArgumentSpans[i]; }

    int GetNumberOfArgumentsUsed() const { return m_iNumberOfArgumentsUsed; }
    KelTreeNode* GetArgument(int i) const { return m_pArguments[i]; }
    KelSymbol* GetSymbol() const { return m_pSymbol; }

private:
    // Whether the argument is a literal or a name of the very type an int,
    // float or string parameter expects, which passes the check below: the
    // common case, taken without it.
    static bool IsPlainMatch(const KelTreeNode* pArgument, int iExpected);
    // The argument at iPosition against the type the signature expects
    // there.
    void CheckArgument(KelCompileState& State, KelTreeNode* pNewTreeNode, int iPosition, int iExpected,
                       const KelTextSpan& Span) const;
    // The report of an argument that fails its check: rare, and kept out of
    // the check itself, which every argument of every call passes through.
    [[gnu::cold, gnu::noinline]] void ReportArgument(KelCompileState& State, int iPosition, int iExpected,
                                                     const char* pFound, const KelTextSpan& Span) const;
    [[gnu::cold, gnu::noinline]] void ReportTooManyArguments(KelCompileState& State, const KelTextSpan& Span) const;

    int m_iNumberOfArgumentsUsed = 0;
    KelTreeNode* m_pArguments[m_ciMaxNumberOfArguments] = {};
    KelSymbol* m_pSymbol = nullptr;
    KelTextSpan m_NameSpan;
    KelTextSpan m_aArgumentSpans[m_ciMaxNumberOfArguments];
};

inline void KelFlexToBisonPasser::AddArgument(KelCompileState& State, KelTreeNode* pNewTreeNode,
                                              const KelTextSpan& Span)
{
    // Past the collector's capacity an argument is dropped: the call has been
    // reported already (below) and the compile yields nothing.
    if (m_iNumberOfArgumentsUsed >= m_ciMaxNumberOfArguments)
        return;
    m_aArgumentSpans[m_iNumberOfArgumentsUsed] = Span;
    m_pArguments[m_iNumberOfArgumentsUsed++] = pNewTreeNode;
    if (m_iNumberOfArgumentsUsed == m_ciMaxArgumentsPerCall + 1) [[unlikely]]
        ReportTooManyArguments(State, Span);

    KEL_CHECK(m_pSymbol && m_pSymbol->GetFunctionInfo() && "KelFlexToBisonPasser::AddArgument");
    const KelFunctionInfo* pInfo = m_pSymbol->GetFunctionInfo();
    if (pInfo->HasVariableNumberOfArguments())
        return;
    if (m_iNumberOfArgumentsUsed > pInfo->GetNumberOfArguments())
        return; // surplus arguments are left to the call's count check
    const int iPosition = m_iNumberOfArgumentsUsed - 1;
    const int iExpected = pInfo->GetArgumentType(iPosition);
    if (!IsPlainMatch(pNewTreeNode, iExpected))
        CheckArgument(State, pNewTreeNode, iPosition, iExpected, Span);
}

inline bool KelFlexToBisonPasser::IsPlainMatch(const KelTreeNode* pArgument, int iExpected)
{
    switch (pArgument->GetNodeType())
    {
    case NODE_INT_CONSTANT: return iExpected == INT;
    case NODE_FLOAT_CONSTANT: return iExpected == FLOAT;
    case NODE_STRING_CONSTANT: return iExpected == STRING;
    case NODE_NAME:
    {
        const KelSymbol* pSymbol = pArgument->GetNodeSymbol();
        if (!pSymbol)
            return false;
        const int iKind = pSymbol->GetType();
        switch (iExpected)
        {
        case INT: return iKind == SYMBOL_INT_CONSTANT || iKind == SYMBOL_INT_VARIABLE;
        case FLOAT: return iKind == SYMBOL_FLOAT_CONSTANT || iKind == SYMBOL_FLOAT_VARIABLE;
        case STRING: return iKind == SYMBOL_STRING_VARIABLE || iKind == SYMBOL_STRING_CONSTANT;
        default: return false;
        }
    }
    default: return false;
    }
}

#endif
