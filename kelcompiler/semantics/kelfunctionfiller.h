#ifndef KELFUNCTIONFILLER_H
#define KELFUNCTIONFILLER_H

#include "kelcataloguerow.h"
#include "keldriverfunctionfiller.h"

#include <memory>

#include "kelsymbol.h"

class KelSymbolTable;

// Enters the built-in functions into the symbol table, each a symbol of its
// own with its signature, then "Me" and "Player". A compile begins with the
// same symbols made while the program is built (KelCatalogueSymbols) and
// fills nothing. (The manual is made from the same rows by
// KelManualCreator::AddCatalogue, without a symbol table.)
class KelFunctionFiller
{
public:
    // Fills Table.
    explicit KelFunctionFiller(KelSymbolTable& Table) : m_Table(Table) {}
    KelFunctionFiller(const KelFunctionFiller&) = delete;
    KelFunctionFiller& operator=(const KelFunctionFiller&) = delete;

    // The whole fill of one compile. Returns the number of symbols in the
    // table right after the functions, before "Me" and "Player".
    int FillSymbolTable();

    void FillAIFunctions();

    // Begins the function of one catalogue row with its signature: the
    // function, the types of its typed positions, the variable-argument
    // flag. Returns the number of typed positions, which also carry names.
    int EnterSignature(const KelCatalogueRow& Row);

    void AddFunction(const char* pName, int iIdentifier, int iNumberOfArguments, int iReturnType);
    void SetArgumentType(int iPosition, int iType);
    void SetVariableNumberOfArguments();

private:
    KelSymbolTable& m_Table;
    KelSymbol* m_pCurrentSymbol = nullptr;
    KelDriverFunctionFiller m_DriverFunctions;
    // A function symbol the table refused (its name was taken): not part of
    // the catalogue, but the row's further calls still go to it.
    std::unique_ptr<KelSymbol> m_pRefusedSymbol;
};

#endif
