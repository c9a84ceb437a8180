#include "kelhugepages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

void KelHugePages::Advise(void* pBlock, size_t uiSize)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Below a few huge pages the hint gains nothing and costs a call.
    constexpr size_t ciSmallest = size_t{8} << 20;
    if (!pBlock || uiSize < ciSmallest)
        return;
    // The hint covers whole pages inside the block; the system places its
    // huge pages where they fit within them. A block from the heap shares
    // its first and last page with other blocks: they take the hint too,
    // which changes nothing for them but the size of the pages behind them.
    static const uintptr_t s_uiPage = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t uiBegin = (reinterpret_cast<uintptr_t>(pBlock) + s_uiPage - 1) & ~(s_uiPage - 1);
    const uintptr_t uiEnd = (reinterpret_cast<uintptr_t>(pBlock) + uiSize) & ~(s_uiPage - 1);
    if (uiEnd > uiBegin)
        madvise(reinterpret_cast<void*>(uiBegin), uiEnd - uiBegin, MADV_HUGEPAGE);
#else
    static_cast<void>(pBlock);
    static_cast<void>(uiSize);
#endif
}
