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
constexpr size_t g_ciIndexSize = KelCatalogueSymbols::m_ciIndexSize;
static_assert(8 * g_ciSymbols <= g_ciIndexSize);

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
// order and numbered by their places, and the name index over them. Never destroyed: it owns
// nothing.
struct KelCatalogueSymbols::KelData
{
    KelFunctionInfo m_aSignatures[g_ciFunctions];
    KelSymbolDetails m_aDetails[g_ciSymbols];
    KelSymbol m_aSymbols[g_ciSymbols];
    KelNameIndex::KelSlot m_aIndex[g_ciIndexSize] = {};

    template <size_t... I>
    constexpr explicit KelData(std::index_sequence<I...>) : m_aSignatures{KelFunctionInfo(RowAt(I))...}
    {
        for (size_t i = 0; i < g_ciSymbols; ++i)
            m_aSymbols[i].MakeCatalogueEntry(&m_aDetails[i], NameAt(i),
                                             i < g_ciFunctions ? SYMBOL_FUNCTION : SYMBOL_CHARACTER,
                                             i < g_ciFunctions ? &m_aSignatures[i] : nullptr,
                                             i + 1 < g_ciSymbols ? &m_aSymbols[i + 1] : nullptr, static_cast<int>(i));
        // Which symbol each slot holds, kept apart from the pointers: with
        // the sanitizers on, the compiler does not evaluate a comparison of a
        // symbol's address with null while it builds the program.
        size_t auiHeld[g_ciIndexSize] = {};
        for (size_t i = 0; i < g_ciSymbols; ++i)
        {
            const std::string_view Name = NameAt(i);
            const KelNameKey Key = KelNameKey::Make(Name);
            size_t uiSlot = Key.GetHash() & (g_ciIndexSize - 1);
            for (; auiHeld[uiSlot]; uiSlot = (uiSlot + 1) & (g_ciIndexSize - 1))
            {
                // The table takes a name once: a second row of a name would
                // not be a symbol of its own, and the catalogue's numbers
                // would shift. The build stops here.
                if (m_aIndex[uiSlot].m_Key == Key && NameAt(auiHeld[uiSlot] - 1) == Name)
                    throw "a name is in the catalogue twice";
            }
            auiHeld[uiSlot] = i + 1;
            m_aIndex[uiSlot].m_Key = Key;
            m_aIndex[uiSlot].m_pSymbol = &m_aSymbols[i];
        }
    }
};

union KelCatalogueSymbols::KelStorage
{
    KelData m_Data;
    constexpr KelStorage() : m_Data(std::make_index_sequence<g_ciFunctions>{}) {}
    ~KelStorage() {}
};

constinit const KelCatalogueSymbols::KelStorage KelCatalogueSymbols::s_Storage;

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

const KelNameIndex::KelSlot* KelCatalogueSymbols::GetIndex()
{
    return s_Storage.m_Data.m_aIndex;
}
