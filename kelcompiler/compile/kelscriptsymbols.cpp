/*
 * Finds a symbol's index by a linear, case-sensitive search; the first match wins.
 */
#include "kelscriptsymbols.h"

int KelScriptSymbols::Find(const std::string& sName) const
{
    for (size_t i = 0; i < m_Symbols.size(); ++i)
        if (m_Symbols[i].m_sName == sName)
            return static_cast<int>(i);
    return -1;
}
