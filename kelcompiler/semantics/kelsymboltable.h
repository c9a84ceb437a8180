#ifndef KELSYMBOLTABLE_H
#define KELSYMBOLTABLE_H

#include "kelsymbol.h"

#include <cstdint>

#include <memory>
#include <string_view>
#include <vector>

// The compile's single scope: one list of symbols in order of entry (the
// order fixes the data segment and the symbols' numbers in the byte code),
// with a hash index by exact, case-sensitive name.
//
// Literal constants are in the list, numbered like every other symbol, but
// not in the index: a script name never finds a constant's generated name and
// never collides with it.
class KelSymbolTable
{
public:
    KelSymbolTable();
    ~KelSymbolTable();
    KelSymbolTable(const KelSymbolTable&) = delete;
    KelSymbolTable& operator=(const KelSymbolTable&) = delete;

    // The symbol of that exact name, or null (also for a null name).
    KelSymbol* Find(const char* pName) const;
    KelSymbol* Find(std::string_view Name) const;

    // Appends a named symbol and takes it over. Fails, leaving the caller the
    // owner, when the name is taken (or the symbol has none).
    bool Add(std::unique_ptr<KelSymbol>& pSymbol);

    // Appends a literal constant, which no lookup by name finds.
    KelSymbol* AddConstant(std::unique_ptr<KelSymbol> pSymbol);

    // Declares a script variable of the given kind. Does nothing for a null
    // name; a name already taken leaves the existing symbol as it is.
    // Returns the new symbol; null when there is no name or it is taken.
    KelSymbol* DeclareNewIdentifier(int iType, const char* pNameString);

    int GetCount() const;
    void Clear();
    // Removes every symbol after the first iCount (those keep their order
    // and their names stay found).
    void KeepFirst(int iCount);
    // Counts the Clear()s: the same value means the symbols before any
    // KeepFirst are still the ones they were.
    uint64_t GetGeneration() const { return m_uiGeneration; }
    // Numbers the symbols in list order (each already has its number from
    // the moment it was appended).
    void AssignIndices();

    KelSymbol* GetFirst() const { return m_pFirst; }
    KelSymbol* GetLast() const { return m_pLast; }

private:
    KelSymbol* Append(std::unique_ptr<KelSymbol> pSymbol);
    // The slot of that name in the index: the symbol's, or the empty one
    // where it would go.
    size_t FindSlot(std::string_view Name) const;
    void GrowIndex();

    KelSymbol* m_pFirst = nullptr;
    KelSymbol* m_pLast = nullptr;
    std::vector<std::unique_ptr<KelSymbol>> m_Symbols; // owns them, in list order
    // Open addressing with linear probing over a power-of-two number of
    // slots, at most half of them used: one allocation for the whole table.
    std::vector<KelSymbol*> m_Index;
    size_t m_uiIndexed = 0;
    uint64_t m_uiGeneration = 0;
};

// The one table of the process.
extern KelSymbolTable g_SymbolTable;

#endif
