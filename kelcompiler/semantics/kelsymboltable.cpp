#include "kelsymboltable.h"

#include "kelcataloguesymbols.h"
#include "kelcheck.h"

#include <cstring>

KelSymbolTable::KelSymbolTable() = default;

// The members free their few blocks; the catalogue's symbols are static and
// only let go.
KelSymbolTable::~KelSymbolTable() = default;

KelSymbol* KelSymbolTable::Find(const char* pName) const
{
    if (!pName)
        return nullptr;
    return Find(std::string_view(pName));
}

// Most symbols of a long script are literals, one record each in the
// table's storage: every word of the record is a page touched per 512 of
// them. Two pointers and six 32-bit words at most.
static_assert(sizeof(KelSymbol) <= 2 * sizeof(void*) + 6 * sizeof(uint32_t));

const char* KelSymbolTable::StoreText(std::string_view Text)
{
    char* pStored = static_cast<char*>(m_Storage.Allocate(Text.size() + 1, 1));
    std::memcpy(pStored, Text.data(), Text.size());
    pStored[Text.size()] = '\0';
    return pStored;
}

bool KelSymbolTable::Add(std::unique_ptr<KelSymbol>& pSymbol)
{
    KEL_CHECK(pSymbol);
    if (!pSymbol->GetName())
        return false;
    const std::string_view Name(pSymbol->GetName(), pSymbol->GetNameLength());
    const KelNameKey Key = KelNameKey::Make(Name);
    if (Find(Key, Name))
        return false;
    m_OwnedSymbols.push_back(std::move(pSymbol));
    try
    {
        m_Index.Insert(Key, m_OwnedSymbols.back().get());
    }
    catch (...)
    {
        pSymbol = std::move(m_OwnedSymbols.back());
        m_OwnedSymbols.pop_back();
        throw;
    }
    Append(m_OwnedSymbols.back().get());
    return true;
}

KelSymbol* KelSymbolTable::AddConstant(std::unique_ptr<KelSymbol> pSymbol)
{
    KEL_CHECK(pSymbol);
    m_OwnedSymbols.push_back(std::move(pSymbol));
    return Append(m_OwnedSymbols.back().get());
}

KelSymbol* KelSymbolTable::DeclareNewIdentifier(int iType, const char* pNameString)
{
    if (!pNameString)
        return nullptr;
    const std::string_view Name(pNameString);
    const KelNameKey Key = KelNameKey::Make(Name);
    if (Find(Key, Name))
        return nullptr;
    KelSymbolDetails* pDetails = new (m_Storage.Allocate(sizeof(KelSymbolDetails), alignof(KelSymbolDetails)))
        KelSymbolDetails{StoreText(Name), nullptr, nullptr, static_cast<uint32_t>(Name.size()), {}, {}, {}};
    void* pRoom = AllocateSymbol();
    KelSymbol* pSymbol = new (pRoom) KelSymbol(KelSymbol::MakeWithStoredDetails(pDetails, iType));
    m_Index.Insert(Key, pSymbol);
    return Append(pSymbol);
}

void KelSymbolTable::Clear()
{
    ++m_uiGeneration;
    m_bWholeCatalogue = false;
    m_pCatalogueLast = nullptr;
    m_pOwnFirst = nullptr;
    m_Index.Clear();
    m_OwnedSymbols.clear();
    m_Storage.Reset();
    m_iFirstStored = -1;
    m_iCount = 0;
    m_pFirst = nullptr;
    m_pLast = nullptr;
}

void KelSymbolTable::BeginWithCatalogue()
{
    if (m_bWholeCatalogue)
    {
        KeepFirst(KelCatalogueSymbols::GetCount());
        return;
    }
    Clear();
    m_bWholeCatalogue = true;
    m_pFirst = KelCatalogueSymbols::GetFirst();
    m_pLast = KelCatalogueSymbols::GetLast();
    m_pCatalogueLast = m_pLast;
    m_iCount = KelCatalogueSymbols::GetCount();
}

void KelSymbolTable::KeepFirst(int iCount)
{
    KEL_CHECK(iCount >= 0 && "KelSymbolTable::KeepFirst");
    if (iCount >= m_iCount)
        return;
    if (iCount == 0)
    {
        Clear();
        return;
    }
    // Down to the catalogue, the case of every compile: nothing to walk.
    if (m_bWholeCatalogue && iCount == KelCatalogueSymbols::GetCount())
    {
        m_Index.Clear();
        m_OwnedSymbols.clear();
        m_Storage.Reset();
        m_iFirstStored = -1;
        m_iCount = iCount;
        m_pLast = m_pCatalogueLast;
        m_pOwnFirst = nullptr;
        return;
    }

    KelSymbol* pLast = m_pFirst;
    for (int i = 1; i < iCount; ++i)
        pLast = GetNext(pLast);
    m_pLast = pLast;
    m_iCount = iCount;
    if (m_pCatalogueLast && iCount < m_pCatalogueLast->GetIndex() + 1)
    {
        // Only some of the catalogue's symbols stay: the list now goes on
        // after the last of them.
        m_pCatalogueLast = pLast;
        m_pOwnFirst = nullptr;
    }
    else if (pLast == m_pCatalogueLast)
        m_pOwnFirst = nullptr;
    else
        pLast->SetNext(nullptr);
    while (!m_OwnedSymbols.empty() && m_OwnedSymbols.back()->GetIndex() >= iCount)
        m_OwnedSymbols.pop_back();
    // The storage goes when none of its symbols stays; else it stays until
    // the table is cleared.
    if (m_iFirstStored >= iCount)
    {
        m_Storage.Reset();
        m_iFirstStored = -1;
    }
    // Fewer than the catalogue's symbols: its index would find names that
    // are gone, so the kept ones are all indexed here.
    KelSymbol* pIndexFrom = m_pFirst;
    if (m_pCatalogueLast && iCount < KelCatalogueSymbols::GetCount())
        m_bWholeCatalogue = false;
    else if (m_bWholeCatalogue)
        pIndexFrom = m_pOwnFirst;
    // The index anew: the names kept are a few hundred, refilling the table
    // they came from would cost far more.
    m_Index.Clear();
    for (KelSymbol* pSymbol = pIndexFrom; pSymbol; pSymbol = GetNext(pSymbol))
    {
        if (!pSymbol->GetName() || pSymbol->GetType() == SYMBOL_STRING_CONSTANT ||
            pSymbol->GetType() == SYMBOL_INT_CONSTANT || pSymbol->GetType() == SYMBOL_FLOAT_CONSTANT)
            continue;
        m_Index.Insert(KelNameKey::Make(std::string_view(pSymbol->GetName(), pSymbol->GetNameLength())), pSymbol);
    }
}

void KelSymbolTable::AssignIndices()
{
    // The catalogue's symbols are numbered by their places already.
    int iIndex = 0;
    KelSymbol* pSymbol = m_pFirst;
    if (m_pCatalogueLast)
    {
        iIndex = m_pCatalogueLast->GetIndex() + 1;
        pSymbol = m_pOwnFirst;
    }
    for (; pSymbol; pSymbol = GetNext(pSymbol))
        pSymbol->SetIndex(iIndex++);
}
