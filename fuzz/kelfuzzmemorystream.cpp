/*
 * Reads copy from the caller's bytes and advance one position, while writes append to a separate
 * vector, so written bytes never come back through Read.
 */
#include "kelfuzzmemorystream.h"

#include "kelfuzzcheck.h"

#include <cstring>

int32_t KelFuzzMemoryStream::Read(void* pDestination, int32_t iCount)
{
    KEL_FUZZ_CHECK(iCount >= 0 && "a loader reads no negative count");
    KEL_FUZZ_CHECK((pDestination || iCount == 0) && "a loader reads into memory");
    const size_t uiLeft = m_uiSize - m_uiReadPosition;
    // A request past the end is cut short: with 10 bytes, position 8 and a count of 4, 2 bytes are
    // copied and 2 is returned.
    const size_t uiCount = static_cast<size_t>(iCount) < uiLeft ? static_cast<size_t>(iCount) : uiLeft;
    if (uiCount > 0)
        std::memcpy(pDestination, m_pData + m_uiReadPosition, uiCount);
    m_uiReadPosition += uiCount;
    return static_cast<int32_t>(uiCount);
}

int32_t KelFuzzMemoryStream::Write(const void* pSource, int32_t iCount)
{
    KEL_FUZZ_CHECK(iCount >= 0 && "a writer writes no negative count");
    const uint8_t* pBytes = static_cast<const uint8_t*>(pSource);
    m_Written.insert(m_Written.end(), pBytes, pBytes + iCount);
    return iCount;
}
