/*
 * Presents the shared table of diagnostic codes as a log's rules; a rule's index is its position
 * in that table, found by linear search.
 */
#include "kelcruletable.h"

#include <cstddef>

#ifndef KEL_GUIDE_URL
#define KEL_GUIDE_URL ""
#endif

std::span<const KelcRuleTable::Rule> KelcRuleTable::GetRules()
{
    return KelDiagnosticCode::GetAll();
}

int KelcRuleTable::FindRule(int iCode)
{
    const std::span<const Rule> Rules = GetRules();
    for (size_t i = 0; i < Rules.size(); ++i)
        if (Rules[i].m_iCode == iCode)
            return static_cast<int>(i);
    return -1;
}

std::string KelcRuleTable::GetGuideUrl()
{
    return KEL_GUIDE_URL;
}
