#include "kelsymboltable.h"

#include "kelcheck.h"

#include <algorithm>
#include <cstring>

KelSymbolTable g_SymbolTable;

namespace
{
// The catalogue alone brings 430 names: room for them and the names of a
// typical script without growing.
constexpr size_t g_ciInitialIndexSize = 2048;

// FNV-1a over the name's bytes.
size_t HashName(std::string_view Name)
{
    uint64_t uiHash = 14695981039346656037ull;
    for (unsigned char c : Name)
        uiHash = (uiHash ^ c) * 1099511628211ull;
    return static_cast<size_t>(uiHash ^ (uiHash >> 32));
}

bool HasName(const KelSymbol* pSymbol, std::string_view Name)
{
    return pSymbol->GetNameLength() == Name.size() && std::memcmp(pSymbol->GetName(), Name.data(), Name.size()) == 0;
}
}

KelSymbolTable::KelSymbolTable() : m_Index(g_ciInitialIndexSize, nullptr)
{
    m_Symbols.reserve(g_ciInitialIndexSize / 2);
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
    return m_Index[FindSlot(Name)];
}

size_t KelSymbolTable::FindSlot(std::string_view Name) const
{
    const size_t uiMask = m_Index.size() - 1;
    size_t uiSlot = HashName(Name) & uiMask;
    while (m_Index[uiSlot] && !HasName(m_Index[uiSlot], Name))
        uiSlot = (uiSlot + 1) & uiMask;
    return uiSlot;
}

void KelSymbolTable::GrowIndex()
{
    std::vector<KelSymbol*> OldIndex(m_Index.size() * 2, nullptr);
    OldIndex.swap(m_Index);
    for (KelSymbol* pSymbol : OldIndex)
        if (pSymbol)
            m_Index[FindSlot(std::string_view(pSymbol->GetName(), pSymbol->GetNameLength()))] = pSymbol;
}

KelSymbol* KelSymbolTable::Append(std::unique_ptr<KelSymbol> pSymbol)
{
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
    // A symbol's number is its place in the list from the start: the code
    // generator encodes each outermost statement as soon as it is parsed.
    pAdded->SetIndex(static_cast<int>(m_Symbols.size()));
    m_Symbols.push_back(std::move(pSymbol));
    return pAdded;
}

bool KelSymbolTable::Add(std::unique_ptr<KelSymbol>& pSymbol)
{
    KEL_CHECK(pSymbol);
    if (!pSymbol->GetName())
        return false;
    const std::string_view Name(pSymbol->GetName(), pSymbol->GetNameLength());
    size_t uiSlot = FindSlot(Name);
    if (m_Index[uiSlot])
        return false;
    if (2 * (m_uiIndexed + 1) > m_Index.size())
    {
        GrowIndex();
        uiSlot = FindSlot(Name);
    }
    m_Index[uiSlot] = pSymbol.get();
    ++m_uiIndexed;
    Append(std::move(pSymbol));
    return true;
}

KelSymbol* KelSymbolTable::AddConstant(std::unique_ptr<KelSymbol> pSymbol)
{
    KEL_CHECK(pSymbol);
    return Append(std::move(pSymbol));
}

KelSymbol* KelSymbolTable::DeclareNewIdentifier(int iType, const char* pNameString)
{
    if (!pNameString)
        return nullptr;
    auto pSymbol = std::make_unique<KelSymbol>(pNameString, iType, 0u, 0);
    KelSymbol* pAdded = pSymbol.get();
    // A taken name leaves pSymbol here, which deletes it.
    return Add(pSymbol) ? pAdded : nullptr;
}

int KelSymbolTable::GetCount() const
{
    return static_cast<int>(m_Symbols.size());
}

void KelSymbolTable::Clear()
{
    ++m_uiGeneration;
    if (m_uiIndexed > 0)
        std::fill(m_Index.begin(), m_Index.end(), nullptr);
    m_uiIndexed = 0;
    m_Symbols.clear();
    m_pFirst = nullptr;
    m_pLast = nullptr;
}

void KelSymbolTable::KeepFirst(int iCount)
{
    KEL_CHECK(iCount >= 0 && "KelSymbolTable::KeepFirst");
    if (static_cast<size_t>(iCount) >= m_Symbols.size())
        return;
    if (iCount == 0)
    {
        Clear();
        return;
    }
    m_Symbols.resize(static_cast<size_t>(iCount));
    m_pLast = m_Symbols.back().get();
    m_pLast->SetNext(nullptr);
    // The index anew: the names kept are a few hundred, refilling the table
    // they came from would cost far more.
    std::fill(m_Index.begin(), m_Index.end(), nullptr);
    m_uiIndexed = 0;
    for (const std::unique_ptr<KelSymbol>& pSymbol : m_Symbols)
    {
        if (!pSymbol->GetName() || pSymbol->GetType() == SYMBOL_STRING_CONSTANT ||
            pSymbol->GetType() == SYMBOL_INT_CONSTANT || pSymbol->GetType() == SYMBOL_FLOAT_CONSTANT)
            continue;
        m_Index[FindSlot(std::string_view(pSymbol->GetName(), pSymbol->GetNameLength()))] = pSymbol.get();
        ++m_uiIndexed;
    }
}

void KelSymbolTable::AssignIndices()
{
    int iIndex = 0;
    for (KelSymbol* pSymbol = m_pFirst; pSymbol; pSymbol = pSymbol->GetNext())
        pSymbol->SetIndex(iIndex++);
}
