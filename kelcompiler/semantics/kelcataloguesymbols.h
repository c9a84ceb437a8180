#ifndef KELCATALOGUESYMBOLS_H
#define KELCATALOGUESYMBOLS_H

#include "kelnameindex.h"

#include <cstddef>
#include <cstdint>

class KelSymbol;

// The catalogue as the symbol table begins every compile with: the function
// symbols of the rows in catalogue order with their signatures, then "Me"
// and "Player", already linked and numbered, and the name index over them.
// All of it is made while the program is built and is constant: a compile
// that begins with the catalogue fills nothing and writes nothing into it
// (it lies in read-only memory), so compiles on any number of threads share
// it, and nothing of it is freed at exit.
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
    // The name index over them: m_ciIndexSize slots.
    static const KelNameIndex::KelSlot* GetIndex();
    // A power of two, a tenth used: a name of the script's own mostly meets
    // an empty slot at once.
    static constexpr size_t m_ciIndexSize = 4096;

private:
    // The signatures and the symbols, and the storage that never destroys
    // them.
    struct KelData;
    union KelStorage;
    static const KelStorage s_Storage;
};

#endif
