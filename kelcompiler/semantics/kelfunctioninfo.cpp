#include "kelfunctioninfo.h"

#include "kelcheck.h"

#include <iterator>

void KelFunctionInfo::SetNumberOfArguments(int iNumberOfArguments)
{
    KEL_CHECK(!m_bParametersCreated && "!m_pParameters");
    KEL_CHECK(iNumberOfArguments >= 0);
    m_bParametersCreated = true;
    m_iNumberOfArguments = iNumberOfArguments;
    if (iNumberOfArguments <= static_cast<int>(std::size(m_aiInlineParameters)))
    {
        m_pParameters = m_aiInlineParameters; // all UNDEFINED
    }
    else
    {
        m_pHeapParameters = std::make_unique<int[]>(iNumberOfArguments); // value-initialised: UNDEFINED
        m_pParameters = m_pHeapParameters.get();
    }
}

void KelFunctionInfo::SetArgumentType(int iPosition, int iType)
{
    KEL_CHECK(iPosition >= 0 && iPosition < m_iNumberOfArguments);
    m_pParameters[iPosition] = iType;
}

int KelFunctionInfo::GetArgumentType(int iPosition) const
{
    KEL_CHECK(iPosition >= 0 && iPosition < m_iNumberOfArguments);
    return m_pParameters[iPosition];
}
