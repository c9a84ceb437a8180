#ifndef KELNAMEINDEX_H
#define KELNAMEINDEX_H

#include "kelnamekey.h"
#include "kelsymbol.h"

#include <cstddef>
#include <memory>
#include <string_view>

// Symbols by exact, case-sensitive name: open addressing with linear
// probing over a power-of-two number of slots, at most half of them used.
// Each slot keeps the key of its name beside the symbol, so a probe reads
// the symbol only to compare the bytes of a long name past the eighth. The
// catalogue's names have a perfect hash of their own (KelCatalogueSymbols),
// with slots of the same kind.
class KelNameIndex
{
public:
    struct KelSlot
    {
        KelNameKey m_Key;
        KelSymbol* m_pSymbol = nullptr; // null: empty
    };

    KelNameIndex() = default;
    KelNameIndex(const KelNameIndex&) = delete;
    KelNameIndex& operator=(const KelNameIndex&) = delete;

    // The symbol of that name among the slots, or null. Their number is a
    // power of two, uiMask one less; one of them must be empty.
    static KelSymbol* FindIn(const KelSlot* pSlots, size_t uiMask, const KelNameKey& Key, std::string_view Name)
    {
        // A name of at most eight bytes is its key: the loop inlined into
        // the scanner needs only a few registers then.
        if (Name.size() > 8)
            return FindLongIn(pSlots, uiMask, Key, Name);
        for (size_t uiSlot = Key.GetHash() & uiMask;; uiSlot = (uiSlot + 1) & uiMask)
        {
            const KelSlot& Slot = pSlots[uiSlot];
            if (!Slot.m_pSymbol)
                return nullptr;
            if (Slot.m_Key == Key)
                return Slot.m_pSymbol;
        }
    }

    KelSymbol* Find(const KelNameKey& Key, std::string_view Name) const
    {
        return FindIn(m_pSlots, m_uiMask, Key, Name);
    }
    // Enters a symbol under that name, which must not be entered yet.
    void Insert(const KelNameKey& Key, KelSymbol* pSymbol);
    // Empties it; a large index gives its memory back.
    void Clear();
    size_t GetCount() const { return m_uiCount; }

private:
    // FindIn for a name of more than eight bytes, whose symbol is read for
    // the bytes past the eighth.
    static KelSymbol* FindLongIn(const KelSlot* pSlots, size_t uiMask, const KelNameKey& Key, std::string_view Name);
    void Grow();

    // Without slots of its own the index looks in a single empty one, so a
    // lookup needs no test of its own.
    static const KelSlot s_EmptySlot;

    std::unique_ptr<KelSlot[]> m_pOwnedSlots;
    const KelSlot* m_pSlots = &s_EmptySlot; // m_pOwnedSlots or s_EmptySlot
    size_t m_uiMask = 0; // the number of slots less one
    size_t m_uiCount = 0;
};

#endif
