#ifndef KELCRULETABLE_H
#define KELCRULETABLE_H

#include "keldiagnosticcode.h"

#include <span>
#include <string>

// The diagnostic codes as rules of a code-scanning log, from the table of
// codes (KelDiagnosticCode).
class KelcRuleTable
{
public:
    using Rule = KelDiagnosticCode;

    // Every code the compile reports: C0001 to C0015 (3 and 8 are not
    // used), then C0000 for the messages without a code.
    static std::span<const Rule> GetRules();
    // The position of the code's rule in GetRules(); -1 for none.
    static int FindRule(int iCode);
    // Where the guide is read (empty when the build was given no address:
    // the log then links to nothing).
    static std::string GetGuideUrl();
};

#endif
