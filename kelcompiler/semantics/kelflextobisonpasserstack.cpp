#include "kelflextobisonpasserstack.h"

#include "kelcheck.h"
#include "keldiagnostics.h"

KelFlexToBisonPasserStack g_PasserStack;

KelFlexToBisonPasserStack::KelFlexToBisonPasserStack() : m_Passers(m_ciMaxPassers)
{
}

void KelFlexToBisonPasserStack::BeginNewArgumentList()
{
    ++m_iCurrentPasser;
    if (m_iCurrentPasser == m_ciMaxPassers)
        ReportError("function calls nested more than 10 deep\n", ERROR_CALLS_NESTED_TOO_DEEPLY);
    if (m_iCurrentPasser >= static_cast<int>(m_Passers.size()))
        m_Passers.resize(m_Passers.size() * 2);
    m_Passers[m_iCurrentPasser].ClearArguments();
}

void KelFlexToBisonPasserStack::FinishArgumentList()
{
    --m_iCurrentPasser;
    KEL_CHECK(m_iCurrentPasser >= -1 && "KelFlexToBisonPasserStack::FinishArgumentList");
}

KelFlexToBisonPasser& KelFlexToBisonPasserStack::GetCurrentPasser()
{
    KEL_CHECK(m_iCurrentPasser >= 0 && "KelFlexToBisonPasserStack::GetCurrentPasser");
    return m_Passers[m_iCurrentPasser];
}

void KelFlexToBisonPasserStack::FinishArgumentList(int iPasser)
{
    KEL_CHECK(iPasser == m_iCurrentPasser && "KelFlexToBisonPasserStack::FinishArgumentList");
    FinishArgumentList();
}

KelFlexToBisonPasser& KelFlexToBisonPasserStack::GetPasser(int iPasser)
{
    KEL_CHECK(iPasser >= 0 && iPasser <= m_iCurrentPasser && "KelFlexToBisonPasserStack::GetPasser");
    return m_Passers[iPasser];
}
