/*
 * Holds the fixed table of diagnostic codes and looks up a code's position in it. The SARIF
 * printer writes the rules in table order and refers to them by the position FindRule returns, so
 * both must use the same table.
 */
#include "kelcruletable.h"

#include <cstddef>
#include <iterator>

namespace
{
// Position and code differ because of the gaps: code 4 stands at position 2, and code 0 comes last
// at 13. Each m_iCode must be unique, as the search stops at the first match.
constexpr KelcRuleTable::Rule s_aRules[] = {
    {1, "C0001", "UndeclaredIdentifier", "Undeclared identifier or syntax error"},
    {2, "C0002", "ArgumentType", "Function argument of the wrong type"},
    {4, "C0004", "ComparisonTypes", "Comparison of different types"},
    {5, "C0005", "IfCondition", "Unsupported if condition"},
    {6, "C0006", "MathOperator", "Arithmetic on unsupported or different types"},
    {7, "C0007", "AssignConversion", "Assignment without a conversion"},
    {9, "C0009", "WastedIdentifier", "Undeclared identifier followed by another one"},
    {10, "C0010", "NotEnoughArguments", "Too few arguments in a call"},
    {11, "C0011", "TooManyArguments", "Too many arguments in a call"},
    {12, "C0012", "Redefinition", "Redefinition of a name"},
    {13, "C0013", "TooManyCallArguments", "A call with more than 10 arguments"},
    {14, "C0014", "CallsNestedTooDeeply", "Calls nested more than 10 deep"},
    {15, "C0015", "NestedTooDeeply", "A script nested too deeply for the parser"},
    {0, "C0000", "ScriptTooLong", "Script too long for the byte code's 16-bit operands"},
};
}

std::span<const KelcRuleTable::Rule> KelcRuleTable::GetRules()
{
    return s_aRules;
}

// Code 7 gives 5; the unused code 3 gives -1, which callers must test before indexing.
int KelcRuleTable::FindRule(int iCode)
{
    for (size_t i = 0; i < std::size(s_aRules); ++i)
        if (s_aRules[i].m_iCode == iCode)
            return static_cast<int>(i);
    return -1;
}
