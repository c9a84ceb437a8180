#ifndef KELFLEXTOBISONPASSER_H
#define KELFLEXTOBISONPASSER_H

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
    void ClearArguments() { m_iNumberOfArgumentsUsed = 0; }
    void AddArgument(KelTreeNode* pNewTreeNode);

    int GetNumberOfArgumentsUsed() const { return m_iNumberOfArgumentsUsed; }
    KelTreeNode* GetArgument(int i) const { return m_pArguments[i]; }
    KelSymbol* GetSymbol() const { return m_pSymbol; }

private:
    void CheckArgument(KelTreeNode* pNewTreeNode, int iPosition) const;

    int m_iNumberOfArgumentsUsed = 0;
    KelTreeNode* m_pArguments[m_ciMaxNumberOfArguments] = {};
    KelSymbol* m_pSymbol = nullptr;
};

#endif
