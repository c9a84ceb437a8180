/*
 * Owns symbols and finds them by name. Each symbol is kept in the owning vector and in a linked
 * list of the same order; those that come through Add are in the name index too, while AddConstant
 * bypasses it, so Find does not see its symbols. AssignIndices numbers along the list and has to
 * run again after later additions.
 */
#include "kelsymboltable.h"

#include "kelcheck.h"

KelSymbolTable g_SymbolTable;

namespace
{
// The catalogue alone brings 430 names; reserving keeps the fill from
// rehashing.
constexpr size_t g_ciInitialIndexSize = 1024;
}

KelSymbolTable::KelSymbolTable()
{
    m_Index.reserve(g_ciInitialIndexSize);
}

KelSymbolTable::~KelSymbolTable()
{
    Clear();
}

KelSymbol* KelSymbolTable::Find(const char* pName) const
{
    if (!pName)
        return nullptr;
    return Find(std::string_view(pName));
}

KelSymbol* KelSymbolTable::Find(std::string_view Name) const
{
    auto It = m_Index.find(Name);
    return It == m_Index.end() ? nullptr : It->second;
}

KelSymbol* KelSymbolTable::Append(std::unique_ptr<KelSymbol> pSymbol)
{
    // Taken before the move below empties pSymbol.
    KelSymbol* pAdded = pSymbol.get();
    if (!m_pFirst)
    {
        m_pFirst = pAdded;
    }
    else
    {
        KEL_CHECK(m_pLast && "KelSymbolTable::Add");
        m_pLast->SetNext(pAdded);
    }
    m_pLast = pAdded;
    m_Symbols.push_back(std::move(pSymbol));
    return pAdded;
}

bool KelSymbolTable::Add(std::unique_ptr<KelSymbol>& pSymbol)
{
    // On false the caller still owns the symbol: pSymbol is moved from only after its name went
    // into the index.
    KEL_CHECK(pSymbol);
    if (!pSymbol->GetName())
        return false;
    std::string_view Name(pSymbol->GetName(), pSymbol->GetNameLength());
    auto [It, bInserted] = m_Index.try_emplace(Name, pSymbol.get());
    if (!bInserted)
        return false;
    Append(std::move(pSymbol));
    return true;
}

KelSymbol* KelSymbolTable::AddConstant(std::unique_ptr<KelSymbol> pSymbol)
{
    KEL_CHECK(pSymbol);
    return Append(std::move(pSymbol));
}

void KelSymbolTable::DeclareNewIdentifier(int iType, const char* pNameString)
{
    if (!pNameString)
        return;
    auto pSymbol = std::make_unique<KelSymbol>(pNameString, iType, 0u, 0);
    Add(pSymbol); // a taken name leaves pSymbol here, which deletes it
}

int KelSymbolTable::GetCount() const
{
    return static_cast<int>(m_Symbols.size());
}

void KelSymbolTable::Clear()
{
    // The index goes first, since its values are raw pointers to the symbols that m_Symbols
    // deletes.
    m_Index.clear();
    m_Symbols.clear();
    m_pFirst = nullptr;
    m_pLast = nullptr;
}

void KelSymbolTable::AssignIndices()
{
    int iIndex = 0;
    for (KelSymbol* pSymbol = m_pFirst; pSymbol; pSymbol = pSymbol->GetNext())
        pSymbol->SetIndex(iIndex++);
}
