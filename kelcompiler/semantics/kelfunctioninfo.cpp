/*
 * Sizes and fills the argument types of a signature; the count must be set before any type,
 * because positions are checked against it.
 */
#include "kelfunctioninfo.h"

#include "kelcheck.h"

#include <iterator>

void KelFunctionInfo::SetNumberOfArguments(int iNumberOfArguments)
{
    // The flag, not the count, records the first call, so a second is rejected even after a count
    // of zero.
    KEL_CHECK(!m_bParametersCreated && "!m_pParameters");
    KEL_CHECK(iNumberOfArguments >= 0);
    m_bParametersCreated = true;
    m_iNumberOfArguments = iNumberOfArguments;
    // Up to eight positions fit in place, all UNDEFINED already.
    if (iNumberOfArguments > static_cast<int>(std::size(m_aiInlineParameters)))
        m_pHeapParameters = std::make_unique<int[]>(iNumberOfArguments); // value-initialised: UNDEFINED
}

void KelFunctionInfo::SetArgumentType(int iPosition, int iType)
{
    KEL_CHECK(iPosition >= 0 && iPosition < m_iNumberOfArguments);
    (m_pHeapParameters ? m_pHeapParameters.get() : m_aiInlineParameters)[iPosition] = iType;
}
