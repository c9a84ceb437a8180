#ifndef KELCATALOGUESYMBOLS_H
#define KELCATALOGUESYMBOLS_H

#include "kelnameindex.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

class KelSymbol;

// The catalogue as the symbol table begins every compile with: the function
// symbols of the rows in catalogue order with their signatures, then "Me"
// and "Player", already linked and numbered, and a perfect hash over their
// names. All of it is made while the program is built and is constant: a
// compile that begins with the catalogue fills nothing and writes nothing
// into it (it lies in read-only memory), so compiles on any number of
// threads share it, and nothing of it is freed at exit.
//
// The same symbols as KelFunctionFiller::FillSymbolTable enters into an
// empty table.
class KelCatalogueSymbols
{
public:
    static int GetNumberOfFunctions();
    // The functions, "Me" and "Player".
    static int GetCount();
    static KelSymbol* GetFirst();
    static KelSymbol* GetLast();
    // The first symbol after the functions: "Me".
    static KelSymbol* GetFirstAfterFunctions();
    // The identifiers of the functions in catalogue order
    // (GetNumberOfFunctions() of them): the values of their atoms in the
    // data segment, constant data made while the program is built.
    static const int32_t* GetFunctionIdentifiers();

    // The catalogue's symbol of that exact name, or null. Written by hand,
    // because the scanner asks it for every name the script's own do not
    // hold: one slot, chosen by the name's hash and its bucket's
    // displacement, holds the only name of the catalogue that can match, so
    // a lookup compares one key (and the bytes of a long name past the
    // eighth) and never probes.
    static KelSymbol* Find(const KelNameKey& Key, std::string_view Name)
    {
        const uint32_t uiHash = Key.GetHash();
        const KelSlot& Slot = s_Names.m_aSlots[SlotOf(uiHash, s_Names.m_auiDisplacements[uiHash & (m_ciBuckets - 1)])];
        // An empty slot's key is all zeros: a name that matched it would be
        // empty, and the slot's null symbol is then the right answer.
        if (!(Slot.m_Key == Key) ||
            (Name.size() > 8 && !KelNameKey::HaveEqualTails(Slot.m_pName, Name.data(), Name.size())))
            return nullptr;
        return Slot.m_pSymbol;
    }

    // The perfect hash: a name's bucket is the low bits of its hash; each
    // bucket has a displacement, chosen while the program is built so that
    // the names of all buckets land in distinct slots.
    static constexpr size_t m_ciBuckets = 256;
    static constexpr size_t m_ciSlots = 1024;
    static constexpr uint32_t SlotOf(uint32_t uiHash, uint32_t uiDisplacement)
    {
        return ((uiHash ^ (uiDisplacement * 0x9E3779B9u)) * 0x85EBCA6Bu) >> (32 - 10);
    }
    static_assert(m_ciSlots == size_t{1} << 10);

    // A slot keeps the name's key and its text beside the symbol, so that
    // a lookup reads nothing else.
    struct KelSlot
    {
        KelNameKey m_Key;
        KelSymbol* m_pSymbol = nullptr; // null: empty
        const char* m_pName = nullptr;
    };
    struct KelNameTable
    {
        uint16_t m_auiDisplacements[m_ciBuckets] = {};
        KelSlot m_aSlots[m_ciSlots] = {};
    };

private:
    // The signatures and the symbols, and the storage that never destroys
    // them.
    struct KelData;
    union KelStorage;
    static const KelStorage s_Storage;
    static const KelNameTable s_Names;
    static constexpr KelNameTable MakeNameTable();
};

#endif
