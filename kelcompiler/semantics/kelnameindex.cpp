#include "kelnameindex.h"

#include "kelcheck.h"

#include <algorithm>

namespace
{
// Room for the names of a typical script without growing.
constexpr size_t g_ciInitialSize = 256;
// A cleared index larger than this is given back rather than wiped.
constexpr size_t g_ciLargestKeptSize = 4096;
}

void KelNameIndex::Insert(const KelNameKey& Key, KelSymbol* pSymbol)
{
    KEL_CHECK(pSymbol);
    if (2 * (m_uiCount + 1) > m_uiSize)
        Grow();
    const size_t uiMask = m_uiSize - 1;
    size_t uiSlot = Key.GetHash() & uiMask;
    while (m_pSlots[uiSlot].m_pSymbol)
        uiSlot = (uiSlot + 1) & uiMask;
    m_pSlots[uiSlot] = {Key, pSymbol};
    ++m_uiCount;
}

void KelNameIndex::Grow()
{
    const size_t uiOldSize = m_uiSize;
    std::unique_ptr<KelSlot[]> pOld = std::move(m_pSlots);
    m_uiSize = uiOldSize ? uiOldSize * 2 : g_ciInitialSize;
    m_pSlots = std::make_unique<KelSlot[]>(m_uiSize);
    const size_t uiMask = m_uiSize - 1;
    for (size_t i = 0; i < uiOldSize; ++i)
    {
        if (!pOld[i].m_pSymbol)
            continue;
        size_t uiSlot = pOld[i].m_Key.GetHash() & uiMask;
        while (m_pSlots[uiSlot].m_pSymbol)
            uiSlot = (uiSlot + 1) & uiMask;
        m_pSlots[uiSlot] = pOld[i];
    }
}

void KelNameIndex::Clear()
{
    if (m_uiCount == 0)
        return;
    m_uiCount = 0;
    if (m_uiSize > g_ciLargestKeptSize)
    {
        m_pSlots.reset();
        m_uiSize = 0;
        return;
    }
    std::fill_n(m_pSlots.get(), m_uiSize, KelSlot{});
}
