#ifndef KELFUZZMEMORYSTREAM_H
#define KELFUZZMEMORYSTREAM_H

#include "kelstream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A KelStream over bytes in memory: reads stop at the end of the bytes,
// writes append. A loader that asks for a negative count fails the run: a
// count read from the input must have been checked before it is used.
class KelFuzzMemoryStream : public KelStream
{
public:
    KelFuzzMemoryStream(const uint8_t* pData, size_t uiSize) : m_pData(pData), m_uiSize(uiSize) {}

    int32_t Read(void* pDestination, int32_t iCount) override;
    int32_t Write(const void* pSource, int32_t iCount) override;

    size_t GetReadPosition() const { return m_uiReadPosition; }
    const std::vector<uint8_t>& GetWritten() const { return m_Written; }

private:
    const uint8_t* m_pData;
    size_t m_uiSize;
    size_t m_uiReadPosition = 0;
    std::vector<uint8_t> m_Written;
};

#endif
