/*
 * Holds a function's parameter types: SetNumberOfArguments fixes the count once, and only then can
 * single positions be written or read.
 */
#include "kelfunctioninfo.h"

#include "kelcheck.h"

void KelFunctionInfo::SetNumberOfArguments(int iNumberOfArguments)
{
    KEL_CHECK(!m_bParametersCreated && "!m_pParameters");
    KEL_CHECK(iNumberOfArguments >= 0);
    m_bParametersCreated = true;
    m_iNumberOfArguments = iNumberOfArguments;
    // For a count of 0 no array is made; the range checks then accept no position.
    if (iNumberOfArguments > 0)
        m_pParameters = std::make_unique<int[]>(iNumberOfArguments); // value-initialised: UNDEFINED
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
