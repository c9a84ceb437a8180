#ifndef KELSYMBOLTABLE_H
#define KELSYMBOLTABLE_H

#include "kelarena.h"
#include "kelcataloguesymbols.h"
#include "kelcheck.h"
#include "kelnameindex.h"
#include "kelsymbol.h"

#include <cstdint>

#include <memory>
#include <new>
#include <string_view>
#include <vector>

// The compile's single scope: one list of symbols in order of entry (the
// order fixes the data segment and the symbols' numbers in the byte code),
// with a hash index by exact, case-sensitive name.
//
// Literal constants are in the list, numbered like every other symbol, but
// not in the index: a script name never finds a constant's generated name and
// never collides with it.
//
// A compile begins with the catalogue (BeginWithCatalogue): its symbols and
// their perfect hash are constant data the table puts in front of its own, shared
// by every table and never written (the table's list goes on from the last
// catalogue symbol it keeps to its own first one, see GetNext). The
// symbols the table makes itself (declared variables, literals) live in its
// storage, freed in a few blocks; symbols handed over with Add or
// AddConstant are owned one by one.
class KelSymbolTable
{
public:
    KelSymbolTable();
    ~KelSymbolTable();
    KelSymbolTable(const KelSymbolTable&) = delete;
    KelSymbolTable& operator=(const KelSymbolTable&) = delete;

    // The symbol of that exact name, or null (also for a null name).
    KelSymbol* Find(const char* pName) const;
    // Inline: the scanner looks up every name it reads.
    KelSymbol* Find(std::string_view Name) const { return Find(KelNameKey::Make(Name), Name); }
    // With the name's key already made (KelNameKey::Make or MakeInText).
    KelSymbol* Find(const KelNameKey& Key, std::string_view Name) const
    {
        // No name is in both (a name taken is never entered again), so the
        // order only decides the cost: the table's own first, the names most
        // of a script reads, then the catalogue's.
        if (KelSymbol* pSymbol = m_Index.Find(Key, Name))
            return pSymbol;
        return m_bWholeCatalogue ? KelCatalogueSymbols::Find(Key, Name) : nullptr;
    }

    // Appends a named symbol and takes it over. Fails, leaving the caller the
    // owner, when the name is taken (or the symbol has none).
    bool Add(std::unique_ptr<KelSymbol>& pSymbol);

    // Appends a literal constant, which no lookup by name finds.
    KelSymbol* AddConstant(std::unique_ptr<KelSymbol> pSymbol);
    // Appends a literal made in the table's storage, with a copy of its text
    // (string constants; null for the others). Its name is the generated one
    // of its kind and number ("intconst7"). Inline: the parser adds one for
    // every literal of the script.
    KelSymbol* AddLiteral(int iType, uint32_t uiConstantNumber, uint32_t uiValue, const char* pText, int iLineNumber)
    {
        KEL_CHECK(uiConstantNumber > 0 && "KelSymbolTable::AddLiteral");
        const char* pStoredText = pText ? StoreText(pText) : nullptr;
        void* pRoom = AllocateSymbol();
        return Append(
            new (pRoom) KelSymbol(KelSymbol::MakeLiteral(iType, uiConstantNumber, uiValue, pStoredText, iLineNumber)));
    }

    // Declares a script variable of the given kind. Does nothing for a null
    // name; a name already taken leaves the existing symbol as it is.
    // Returns the new symbol; null when there is no name or it is taken.
    KelSymbol* DeclareNewIdentifier(int iType, const char* pNameString);

    int GetCount() const { return m_iCount; }
    void Clear();
    // Empties the table down to the catalogue: its functions, "Me" and
    // "Player" (KelCatalogueSymbols). Any number of tables may hold it at
    // once: none writes into it.
    void BeginWithCatalogue();
    // Whether the table's first symbols are the catalogue's.
    bool BeginsWithCatalogue() const { return m_bWholeCatalogue; }
    // Removes every symbol after the first iCount (those keep their order
    // and their names stay found).
    void KeepFirst(int iCount);
    // Counts the Clear()s: the same value means the symbols before any
    // KeepFirst are still the ones they were.
    uint64_t GetGeneration() const { return m_uiGeneration; }
    // Numbers the symbols in list order (each already has its number from
    // the moment it was appended).
    void AssignIndices();

    // The list in table order: from GetFirst(), each symbol's next by
    // GetNext(), null after the last.
    KelSymbol* GetFirst() const { return m_pFirst; }
    KelSymbol* GetLast() const { return m_pLast; }
    KelSymbol* GetNext(const KelSymbol* pSymbol) const
    {
        return pSymbol == m_pCatalogueLast ? m_pOwnFirst : pSymbol->GetNext();
    }

private:
    KelSymbol* Append(KelSymbol* pSymbol)
    {
        if (!m_pFirst)
        {
            m_pFirst = pSymbol;
            m_pOwnFirst = pSymbol;
        }
        else if (m_pLast == m_pCatalogueLast)
        {
            // The catalogue's symbols are shared: the list goes on here.
            m_pOwnFirst = pSymbol;
        }
        else
        {
            KEL_CHECK(m_pLast && "KelSymbolTable::Add");
            m_pLast->SetNext(pSymbol);
        }
        pSymbol->SetNext(nullptr);
        m_pLast = pSymbol;
        // A symbol's number is its place in the list from the start: the code
        // generator encodes each outermost statement as soon as it is parsed.
        pSymbol->SetIndex(m_iCount++);
        return pSymbol;
    }
    // Room for a symbol in the table's storage, which will be symbol number
    // m_iCount.
    void* AllocateSymbol()
    {
        void* pRoom = m_Storage.Allocate(sizeof(KelSymbol), alignof(KelSymbol));
        if (m_iFirstStored < 0)
            m_iFirstStored = m_iCount;
        return pRoom;
    }
    const char* StoreText(std::string_view Text);
    void ReleaseCatalogue();

    KelSymbol* m_pFirst = nullptr;
    KelSymbol* m_pLast = nullptr;
    // The last of the catalogue's symbols the list begins with (null
    // without them), and the first of the table's own after it.
    KelSymbol* m_pCatalogueLast = nullptr;
    KelSymbol* m_pOwnFirst = nullptr;
    int m_iCount = 0;
    // The table begins with the whole catalogue, whose names its perfect
    // hash finds (KelCatalogueSymbols::Find).
    bool m_bWholeCatalogue = false;
    // The names of the symbols after the catalogue.
    KelNameIndex m_Index;
    // The symbols the table made, their texts and the details of its
    // variables. They own nothing, so they are freed with their blocks,
    // without a destructor.
    KelArena m_Storage;
    int m_iFirstStored = -1; // the number of the first symbol in m_Storage; -1: none
    std::vector<std::unique_ptr<KelSymbol>> m_OwnedSymbols; // those handed over, in list order
    uint64_t m_uiGeneration = 0;
};

#endif
