/*
 * Copies the edits a warning carries into quick fixes, in the same order; an error yields none.
 */
#include "kelwarningfixes.h"

#include "keldiagnostic.h"

std::vector<KelQuickFix> KelWarningFixes::FromCompile(const KelDocument&, const KelDiagnostic& Diagnostic)
{
    std::vector<KelQuickFix> Fixes;
    if (!Diagnostic.IsWarning())
        return Fixes;
    for (const KelDiagnosticFix& Fix : Diagnostic.m_Fixes)
    {
        // The reference stays valid, as Fixes grows only at the next pass.
        KelQuickFix& Offered = Fixes.emplace_back();
        Offered.m_sTitle = Fix.m_sTitle;
        for (const KelDiagnosticEdit& Edit : Fix.m_Edits)
            Offered.m_Edits.push_back({Edit.m_Range.m_uiBegin, Edit.m_Range.m_uiEnd, Edit.m_sNewText});
    }
    return Fixes;
}
