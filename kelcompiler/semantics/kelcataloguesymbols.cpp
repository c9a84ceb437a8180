#include "kelcataloguesymbols.h"

#include "kelaifunctiontable.h"
#include "keldriverfunctiontable.h"
#include "kelsymbol.h"

#include <array>
#include <iterator>
#include <string_view>

namespace
{
constexpr size_t g_ciAIFunctions = std::size(g_AIFunctionRows);
constexpr size_t g_ciFunctions = g_ciAIFunctions + std::size(g_DriverFunctionRows);
constexpr std::string_view g_aCharacters[] = {"Me", "Player"};
constexpr size_t g_ciSymbols = g_ciFunctions + std::size(g_aCharacters);
constexpr size_t g_ciBuckets = KelCatalogueSymbols::m_ciBuckets;
constexpr size_t g_ciSlots = KelCatalogueSymbols::m_ciSlots;
// Fewer than half of the slots used: every bucket finds its displacement
// after a few tries.
static_assert(2 * g_ciSymbols <= g_ciSlots);

constexpr const KelCatalogueRow& RowAt(size_t i)
{
    return i < g_ciAIFunctions ? g_AIFunctionRows[i] : g_DriverFunctionRows[i - g_ciAIFunctions];
}

constexpr std::string_view NameAt(size_t i)
{
    return i < g_ciFunctions ? std::string_view(RowAt(i).m_pName) : g_aCharacters[i - g_ciFunctions];
}

constexpr bool HasInlineSignatures()
{
    for (size_t i = 0; i < g_ciFunctions; ++i)
        if (RowAt(i).m_iNumberOfArguments < 0 || RowAt(i).m_iNumberOfArguments > g_ciMaxCatalogueArguments)
            return false;
    return true;
}
static_assert(HasInlineSignatures());

struct KelFunctionIdentifiers
{
    int32_t m_aiIdentifiers[g_ciFunctions] = {};
    constexpr KelFunctionIdentifiers()
    {
        for (size_t i = 0; i < g_ciFunctions; ++i)
            m_aiIdentifiers[i] = RowAt(i).m_iIdentifier;
    }
};
constinit const KelFunctionIdentifiers g_FunctionIdentifiers;
}

// The signatures, the symbols' details and the symbols, linked in table
// order and numbered by their places. Never destroyed: it owns nothing.
struct KelCatalogueSymbols::KelData
{
    KelFunctionInfo m_aSignatures[g_ciFunctions];
    KelSymbolDetails m_aDetails[g_ciSymbols];
    KelSymbol m_aSymbols[g_ciSymbols];

    template <size_t... I>
    constexpr explicit KelData(std::index_sequence<I...>) : m_aSignatures{KelFunctionInfo(RowAt(I))...}
    {
        for (size_t i = 0; i < g_ciSymbols; ++i)
            m_aSymbols[i].MakeCatalogueEntry(&m_aDetails[i], NameAt(i),
                                             i < g_ciFunctions ? SYMBOL_FUNCTION : SYMBOL_CHARACTER,
                                             i < g_ciFunctions ? &m_aSignatures[i] : nullptr,
                                             i + 1 < g_ciSymbols ? &m_aSymbols[i + 1] : nullptr, static_cast<int>(i));
    }
};

union KelCatalogueSymbols::KelStorage
{
    KelData m_Data;
    constexpr KelStorage() : m_Data(std::make_index_sequence<g_ciFunctions>{}) {}
    ~KelStorage() {}
};

constinit const KelCatalogueSymbols::KelStorage KelCatalogueSymbols::s_Storage;

// The perfect hash over the names, found while the program is built (the
// hash-and-displace scheme): the buckets with the most names first, each
// takes the first displacement that puts all its names into slots still
// free. Two names of one key, or a bucket without a displacement, stop the
// build.
constexpr KelCatalogueSymbols::KelNameTable KelCatalogueSymbols::MakeNameTable()
{
    // Linear in the names wherever it can be: a compiler evaluates only so
    // many steps of a constant expression (clang a million by default).
    KelNameTable Table;
    KelNameKey aKeys[g_ciSymbols] = {};
    size_t auiBucketStart[g_ciBuckets + 1] = {};
    for (size_t i = 0; i < g_ciSymbols; ++i)
    {
        aKeys[i] = KelNameKey::Make(NameAt(i));
        ++auiBucketStart[(aKeys[i].GetHash() & (g_ciBuckets - 1)) + 1];
    }
    size_t uiLargestBucket = 0;
    for (size_t uiBucket = 0; uiBucket < g_ciBuckets; ++uiBucket)
    {
        const size_t uiSize = auiBucketStart[uiBucket + 1];
        uiLargestBucket = uiSize > uiLargestBucket ? uiSize : uiLargestBucket;
        auiBucketStart[uiBucket + 1] += auiBucketStart[uiBucket];
    }
    // The names bucket by bucket.
    size_t auiNames[g_ciSymbols] = {};
    size_t auiFilled[g_ciBuckets] = {};
    for (size_t i = 0; i < g_ciSymbols; ++i)
    {
        const size_t uiBucket = aKeys[i].GetHash() & (g_ciBuckets - 1);
        auiNames[auiBucketStart[uiBucket] + auiFilled[uiBucket]++] = i;
    }
    // Which symbol each slot holds (its number plus one), kept apart from the
    // pointers: with the sanitizers on, the compiler does not evaluate a
    // comparison of a symbol's address with null while it builds the program.
    size_t auiHeld[g_ciSlots] = {};
    for (size_t uiSize = uiLargestBucket; uiSize > 0; --uiSize)
        for (size_t uiBucket = 0; uiBucket < g_ciBuckets; ++uiBucket)
        {
            const size_t* const puiNames = auiNames + auiBucketStart[uiBucket];
            if (auiBucketStart[uiBucket + 1] - auiBucketStart[uiBucket] != uiSize)
                continue;
            // Equal keys share a bucket: the same name twice, or a clash
            // that the slots could not tell apart.
            for (size_t n = 0; n < uiSize; ++n)
                for (size_t m = 0; m < n; ++m)
                    if (aKeys[puiNames[m]] == aKeys[puiNames[n]])
                        throw "two names of the catalogue have the same key";
            for (uint32_t uiDisplacement = 0;; ++uiDisplacement)
            {
                if (uiDisplacement > 0xFFFF)
                    throw "no displacement fits a bucket of the catalogue's names";
                bool bFree = true;
                for (size_t n = 0; n < uiSize && bFree; ++n)
                {
                    const uint32_t uiSlot = SlotOf(aKeys[puiNames[n]].GetHash(), uiDisplacement);
                    bFree = !auiHeld[uiSlot];
                    for (size_t m = 0; m < n && bFree; ++m)
                        bFree = SlotOf(aKeys[puiNames[m]].GetHash(), uiDisplacement) != uiSlot;
                }
                if (!bFree)
                    continue;
                Table.m_auiDisplacements[uiBucket] = static_cast<uint16_t>(uiDisplacement);
                for (size_t n = 0; n < uiSize; ++n)
                {
                    const size_t i = puiNames[n];
                    const uint32_t uiSlot = SlotOf(aKeys[i].GetHash(), uiDisplacement);
                    auiHeld[uiSlot] = i + 1;
                    Table.m_aSlots[uiSlot].m_Key = aKeys[i];
                    Table.m_aSlots[uiSlot].m_pSymbol = const_cast<KelSymbol*>(&s_Storage.m_Data.m_aSymbols[i]);
                    Table.m_aSlots[uiSlot].m_pName = NameAt(i).data();
                }
                break;
            }
        }
    return Table;
}

constinit const KelCatalogueSymbols::KelNameTable KelCatalogueSymbols::s_Names = MakeNameTable();

int KelCatalogueSymbols::GetNumberOfFunctions()
{
    return static_cast<int>(g_ciFunctions);
}

int KelCatalogueSymbols::GetCount()
{
    return static_cast<int>(g_ciSymbols);
}

// The table and the tree point at symbols without const; nothing writes
// through a pointer to one of these.
KelSymbol* KelCatalogueSymbols::GetFirst()
{
    return const_cast<KelSymbol*>(&s_Storage.m_Data.m_aSymbols[0]);
}

KelSymbol* KelCatalogueSymbols::GetLast()
{
    return const_cast<KelSymbol*>(&s_Storage.m_Data.m_aSymbols[g_ciSymbols - 1]);
}

KelSymbol* KelCatalogueSymbols::GetFirstAfterFunctions()
{
    return const_cast<KelSymbol*>(&s_Storage.m_Data.m_aSymbols[g_ciFunctions]);
}

const int32_t* KelCatalogueSymbols::GetFunctionIdentifiers()
{
    return g_FunctionIdentifiers.m_aiIdentifiers;
}
