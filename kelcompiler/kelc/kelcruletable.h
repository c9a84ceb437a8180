#ifndef KELCRULETABLE_H
#define KELCRULETABLE_H

#include <span>

// The diagnostic codes as rules of a code-scanning log: each code with a
// short name and a one-line description.
class KelcRuleTable
{
public:
    struct Rule
    {
        int m_iCode;            // 0: the byte code's limits, a message without a code
        const char* m_pId;      // "C0007"
        const char* m_pName;    // "AssignConversion"
        const char* m_pSummary; // "Assignment without a conversion"
    };

    // Every code the compile reports: C0001 to C0015 (3 and 8 are not
    // used), then C0000 for the messages without a code.
    static std::span<const Rule> GetRules();
    // The position of the code's rule in GetRules(); -1 for none.
    static int FindRule(int iCode);
};

#endif
