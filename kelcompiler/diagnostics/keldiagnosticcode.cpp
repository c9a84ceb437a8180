/*
 * Builds the table of diagnostic codes at compile time and looks up its rows. The two lists of
 * codes are expanded through row macros, errors first, then warnings, whose numbers are shifted up
 * by g_ciFirstWarningCode so that both kinds share one integer range. Lookups scan the table from
 * the start and return pointers into it, which stay valid for the whole program, or null when no
 * row matches.
 */
#include "keldiagnosticcode.h"

#include <cstdio>
#include <iterator>

namespace
{
// Pads by joining string literals: 7 gives "C0007" and 12 gives "C0012". This holds for numbers of
// one or two digits, written as plain literals because # turns their text into the string.
#define KEL_CODE_ID(iCode) (iCode < 10 ? "C000" #iCode : "C00" #iCode)
#define KEL_CODE_ROW(iCode, eName, eSeverity, pName, pTitle, pDescription, pHelp, pAnchor)                            \
    {iCode, KelDiagnosticSeverity::eSeverity, KEL_CODE_ID(iCode), pName, pTitle, pDescription, pHelp, pAnchor, nullptr, false},
#define KEL_WARNING_ID(iCode) (iCode < 10 ? "W000" #iCode : "W00" #iCode)
#define KEL_WARNING_ROW(iCode, eName, pOption, bOnByDefault, pTitle, pDescription, pHelp, pAnchor)                     \
    {g_ciFirstWarningCode + iCode,                                                                                     \
     KelDiagnosticSeverity::Warning,                                                                                   \
     KEL_WARNING_ID(iCode),                                                                                            \
     pOption,                                                                                                          \
     pTitle,                                                                                                           \
     pDescription,                                                                                                     \
     pHelp,                                                                                                            \
     pAnchor,                                                                                                          \
     pOption,                                                                                                          \
     bOnByDefault},
constexpr KelDiagnosticCode g_aCodes[] = {KEL_DIAGNOSTIC_CODES(KEL_CODE_ROW) KEL_WARNING_CODES(KEL_WARNING_ROW)};
#undef KEL_WARNING_ROW
#undef KEL_WARNING_ID
#undef KEL_CODE_ROW
#undef KEL_CODE_ID
}

std::span<const KelDiagnosticCode> KelDiagnosticCode::GetAll()
{
    return g_aCodes;
}

const KelDiagnosticCode* KelDiagnosticCode::Find(int iCode)
{
    for (const KelDiagnosticCode& Code : g_aCodes)
        if (Code.m_iCode == iCode)
            return &Code;
    return nullptr;
}

std::string KelDiagnosticCode::GetHelpUri(const std::string& sGuideUrl) const
{
    if (sGuideUrl.empty())
        return {};
    return sGuideUrl + "#" + m_pGuideAnchor;
}

const KelDiagnosticCode* KelDiagnosticCode::FindWarningOption(std::string_view Option)
{
    // Error rows have a null option and must be passed over before the comparison, which needs a
    // real string.
    for (const KelDiagnosticCode& Code : g_aCodes)
        if (Code.m_pOption && Option == Code.m_pOption)
            return &Code;
    return nullptr;
}

std::string KelDiagnosticCode::FormatCode(int iCode)
{
    if (iCode <= 0)
        return std::string();
    char acCode[16];
    // Undoes the shift of the warning rows, so g_ciFirstWarningCode + 3 becomes "W0003", matching
    // the table's own id.
    if (iCode > g_ciFirstWarningCode)
        std::snprintf(acCode, sizeof acCode, "W%04d", iCode - g_ciFirstWarningCode);
    else
        std::snprintf(acCode, sizeof acCode, "C%04d", iCode);
    return acCode;
}
