#ifndef KELFLEXTOBISONPASSER_H
#define KELFLEXTOBISONPASSER_H

#include "keltextspan.h"
#include "keltreenode.h"

class KelSymbol;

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
    // One more argument, which stands at Span.
    void AddArgument(KelTreeNode* pNewTreeNode, const KelTextSpan& Span);
    const KelTextSpan& GetArgumentSpan(int i) const { return m_aArgumentSpans[i]; }

    int GetNumberOfArgumentsUsed() const { return m_iNumberOfArgumentsUsed; }
    KelTreeNode* GetArgument(int i) const { return m_pArguments[i]; }
    KelSymbol* GetSymbol() const { return m_pSymbol; }

private:
    void CheckArgument(KelTreeNode* pNewTreeNode, int iPosition) const;

    int m_iNumberOfArgumentsUsed = 0;
    KelTreeNode* m_pArguments[m_ciMaxNumberOfArguments] = {};
    KelSymbol* m_pSymbol = nullptr;
    KelTextSpan m_NameSpan;
    KelTextSpan m_aArgumentSpans[m_ciMaxNumberOfArguments];
};

#endif
