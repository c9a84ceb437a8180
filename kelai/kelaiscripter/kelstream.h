#ifndef KELSTREAM_H
#define KELSTREAM_H

#include <cstddef>
#include <cstdint>
#include <vector>

// An abstract byte stream for the streamed loaders. Read and Write move up to
// iCount bytes and return how many were moved; a result below iCount means
// the stream has ended or failed.
class KelStream
{
public:
    // Lengths read from a stream are not trusted: a claimed size is read in
    // pieces of this many bytes, so memory grows only with the bytes that
    // actually arrive.
    static constexpr int32_t m_ciReadChunkSize = 64 * 1024;

    virtual ~KelStream() = default;

    virtual int32_t Read(void* pDestination, int32_t iCount) = 0;
    virtual int32_t Write(const void* pSource, int32_t iCount) = 0;

    // True when exactly iCount bytes were read.
    bool ReadExactly(void* pDestination, int32_t iCount)
    {
        return Read(pDestination, iCount) == iCount;
    }

    // Appends exactly iCount bytes (not negative) to Bytes, chunk by chunk.
    // False on a short read; Bytes then holds what came before the failure.
    bool ReadAppending(std::vector<uint8_t>& Bytes, int32_t iCount)
    {
        while (iCount > 0)
        {
            const int32_t iChunk = iCount < m_ciReadChunkSize ? iCount : m_ciReadChunkSize;
            const std::size_t uiOldSize = Bytes.size();
            Bytes.resize(uiOldSize + static_cast<std::size_t>(iChunk));
            if (!ReadExactly(Bytes.data() + uiOldSize, iChunk))
            {
                Bytes.resize(uiOldSize);
                return false;
            }
            iCount -= iChunk;
        }
        return true;
    }
};

#endif
