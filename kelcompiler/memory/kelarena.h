#ifndef KELARENA_H
#define KELARENA_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// A bump allocator for the many small objects of one compile (tree nodes,
// intermediate instructions). Objects are never freed one by one: Reset()
// releases them all at once, so tearing down a tree or an instruction list of
// any size costs no recursion and no walk. Only trivially destructible types
// may live here, since no destructor is ever run.
class KelArena
{
public:
    KelArena() = default;
    KelArena(const KelArena&) = delete;
    KelArena& operator=(const KelArena&) = delete;

    void* Allocate(size_t uiSize, size_t uiAlignment)
    {
        // The common case, inline: room left in the current chunk. Before
        // the first chunk both ends are null: there is no room.
        const size_t uiPadding = (0 - reinterpret_cast<uintptr_t>(m_pNext)) & (uiAlignment - 1);
        if (uiPadding + uiSize <= static_cast<size_t>(m_pEnd - m_pNext))
        {
            std::byte* pResult = m_pNext + uiPadding;
            m_pNext = pResult + uiSize;
            return pResult;
        }
        return AllocateInNewChunk(uiSize, uiAlignment);
    }

    template <class T, class... Args>
    T* Make(Args&&... Arguments)
    {
        static_assert(std::is_trivially_destructible_v<T>, "arena objects are never destroyed");
        return new (Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(Arguments)...);
    }

    template <class T>
    T* MakeArray(size_t uiCount)
    {
        static_assert(std::is_trivially_destructible_v<T>, "arena objects are never destroyed");
        T* pArray = static_cast<T*>(Allocate(sizeof(T) * uiCount, alignof(T)));
        for (size_t i = 0; i < uiCount; ++i)
            new (pArray + i) T();
        return pArray;
    }

    // Releases every object at once.
    void Reset()
    {
        // Inline for the common case, one chunk: the code generator resets
        // its arena after every statement.
        if (m_Chunks.size() == 1)
        {
            m_pNext = m_Chunks.front().get();
            m_pEnd = m_pNext + m_uiFirstChunkSize;
            m_uiNextChunkSize = NextChunkSizeAfter(m_uiFirstChunkSize);
            return;
        }
        ResetChunks();
    }

private:
    void* AllocateInNewChunk(size_t uiSize, size_t uiAlignment);
    static constexpr size_t NextChunkSizeAfter(size_t uiSize)
    {
        return uiSize < m_ciLargestChunkSize ? uiSize * 2 : m_ciLargestChunkSize;
    }
    void ResetChunks();

    // Small at first: a compile of a short script takes a few pages, and
    // a compile that is over gives back little (the system allocator keeps
    // it for the next instead of returning it to the system).
    static constexpr size_t m_ciFirstChunkSize = 4 * 1024;
    static constexpr size_t m_ciLargestChunkSize = 4 * 1024 * 1024;

    std::vector<std::unique_ptr<std::byte[]>> m_Chunks;
    // The free part of the current chunk.
    std::byte* m_pNext = nullptr;
    std::byte* m_pEnd = nullptr;
    size_t m_uiNextChunkSize = m_ciFirstChunkSize;
    size_t m_uiFirstChunkSize = 0;
    size_t m_uiLastChunkSize = 0;
};

#endif
