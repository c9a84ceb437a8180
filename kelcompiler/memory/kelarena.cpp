#include "kelarena.h"

#include "kelcheck.h"

#include <cstdint>
#include <utility>

void* KelArena::AllocateInNewChunk(size_t uiSize, size_t uiAlignment)
{
    KEL_CHECK(uiAlignment > 0 && (uiAlignment & (uiAlignment - 1)) == 0 &&
              uiAlignment <= alignof(std::max_align_t));
    size_t uiChunkSize = m_uiNextChunkSize;
    while (uiChunkSize < uiSize)
        uiChunkSize *= 2;
    m_Chunks.push_back(std::make_unique_for_overwrite<std::byte[]>(uiChunkSize));
    if (m_Chunks.size() == 1)
        m_uiFirstChunkSize = uiChunkSize;
    m_uiLastChunkSize = uiChunkSize;
    if (m_uiNextChunkSize < m_ciLargestChunkSize)
        m_uiNextChunkSize *= 2;
    // A fresh chunk is aligned for any object.
    m_pNext = m_Chunks.back().get() + uiSize;
    m_pEnd = m_Chunks.back().get() + uiChunkSize;
    return m_Chunks.back().get();
}

void KelArena::ResetChunks()
{
    // The largest chunk, the newest, is kept for the next use: a use like
    // the last one (a statement, a compile) costs no trip to the system
    // allocator.
    if (m_Chunks.size() > 1)
    {
        m_uiFirstChunkSize = m_uiLastChunkSize;
        std::swap(m_Chunks.front(), m_Chunks.back());
        m_Chunks.erase(m_Chunks.begin() + 1, m_Chunks.end());
    }
    m_pNext = m_Chunks.empty() ? nullptr : m_Chunks.front().get();
    m_pEnd = m_Chunks.empty() ? nullptr : m_pNext + m_uiFirstChunkSize;
    m_uiNextChunkSize = m_Chunks.empty() ? m_ciFirstChunkSize : NextChunkSizeAfter(m_uiFirstChunkSize);
}
