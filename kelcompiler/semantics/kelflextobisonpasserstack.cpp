/*
 * Creates the collectors and adds more when calls nest past the limit.
 */
#include "kelflextobisonpasserstack.h"

#include "kelcheck.h"
#include "keldiagnostics.h"

KelFlexToBisonPasserStack::KelFlexToBisonPasserStack() : m_Passers(m_ciMaxPassers)
{
}

void KelFlexToBisonPasserStack::BeginDeepArgumentList(KelCompileState& State, const KelTextSpan& Name)
{
    if (m_iCurrentPasser == m_ciMaxPassers)
        State.ReportError("function calls nested more than 10 deep\n", ERROR_CALLS_NESTED_TOO_DEEPLY, Name);
    // Index 10 doubles the ten collectors to twenty; growing invalidates references obtained
    // earlier from GetPasser.
    if (m_iCurrentPasser >= static_cast<int>(m_Passers.size()))
        m_Passers.resize(m_Passers.size() * 2);
}
