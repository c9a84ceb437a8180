/*
 * Finds, enters and clears symbols by name in a hash table with linear probing. A search ends at
 * the first empty slot, so Insert grows the table before more than half its slots are used.
 * Lookups go through m_pSlots and m_uiMask, which must therefore change together with
 * m_pOwnedSlots.
 */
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

const KelNameIndex::KelSlot KelNameIndex::s_EmptySlot{};

KelSymbol* KelNameIndex::FindLongIn(const KelSlot* pSlots, size_t uiMask, const KelNameKey& Key,
                                     std::string_view Name)
{
    for (size_t uiSlot = Key.GetHash() & uiMask;; uiSlot = (uiSlot + 1) & uiMask)
    {
        const KelSlot& Slot = pSlots[uiSlot];
        if (!Slot.m_pSymbol)
            return nullptr;
        // Equal keys mean equal lengths, so comparing the bytes past the eighth stays within both
        // names.
        if (Slot.m_Key == Key &&
            KelNameKey::HaveEqualTails(Slot.m_pSymbol->m_pDetails->m_pName, Name.data(), Name.size()))
            return Slot.m_pSymbol;
    }
}

void KelNameIndex::Insert(const KelNameKey& Key, KelSymbol* pSymbol)
{
    KEL_CHECK(pSymbol);
    // With 256 slots the 128th name still fits (2 * 128 = 256); the 129th gives 258 and doubles
    // the table to 512.
    if (!m_pOwnedSlots || 2 * (m_uiCount + 1) > m_uiMask + 1)
        Grow();
    KelSlot* pSlots = m_pOwnedSlots.get();
    size_t uiSlot = Key.GetHash() & m_uiMask;
    while (pSlots[uiSlot].m_pSymbol)
        uiSlot = (uiSlot + 1) & m_uiMask;
    pSlots[uiSlot] = {Key, pSymbol};
    ++m_uiCount;
}

// The slots anew, twice as many; the old ones stay until the new ones are
// filled.
void KelNameIndex::Grow()
{
    const size_t uiOldSize = m_pOwnedSlots ? m_uiMask + 1 : 0;
    const size_t uiSize = uiOldSize ? uiOldSize * 2 : g_ciInitialSize;
    std::unique_ptr<KelSlot[]> pSlots = std::make_unique<KelSlot[]>(uiSize);
    const size_t uiMask = uiSize - 1;
    for (size_t i = 0; i < uiOldSize; ++i)
    {
        const KelSlot& Old = m_pOwnedSlots[i];
        if (!Old.m_pSymbol)
            continue;
        size_t uiSlot = Old.m_Key.GetHash() & uiMask;
        while (pSlots[uiSlot].m_pSymbol)
            uiSlot = (uiSlot + 1) & uiMask;
        pSlots[uiSlot] = Old;
    }
    m_pOwnedSlots = std::move(pSlots);
    m_pSlots = m_pOwnedSlots.get();
    m_uiMask = uiMask;
}

void KelNameIndex::Clear()
{
    if (m_uiCount == 0)
        return;
    m_uiCount = 0;
    if (m_uiMask + 1 > g_ciLargestKeptSize)
    {
        m_pOwnedSlots.reset();
        // Mask 0 sends every hash to this one empty slot, so Find returns null until the next
        // Insert allocates 256 slots anew.
        m_pSlots = &s_EmptySlot;
        m_uiMask = 0;
        return;
    }
    std::fill_n(m_pOwnedSlots.get(), m_uiMask + 1, KelSlot{});
}
