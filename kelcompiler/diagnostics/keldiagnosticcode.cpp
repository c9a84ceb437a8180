#include "keldiagnosticcode.h"

#include <iterator>

namespace
{
#define KEL_CODE_ID(iCode) (iCode < 10 ? "C000" #iCode : "C00" #iCode)
#define KEL_CODE_ROW(iCode, eName, eSeverity, pName, pTitle, pDescription, pHelp, pAnchor)                            \
    {iCode, KelDiagnosticSeverity::eSeverity, KEL_CODE_ID(iCode), pName, pTitle, pDescription, pHelp, pAnchor},
constexpr KelDiagnosticCode g_aCodes[] = {KEL_DIAGNOSTIC_CODES(KEL_CODE_ROW)};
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
