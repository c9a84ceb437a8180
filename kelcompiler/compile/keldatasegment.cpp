#include "keldatasegment.h"

#include "kelcataloguesymbols.h"
#include "kelcheck.h"
#include "kelprogram.h"
#include "kelsymboltable.h"

#include <cstring>

void MakeDataSegment(KelProgram& Program, const KelSymbolTable& Table)
{
    // The texts of all string atoms go into one block of the data table:
    // one allocation for a script's thousands of literals instead of one
    // each. Each string atom borrows its symbol's text while the atoms are
    // made and the block's size is summed up; then the texts are copied
    // into the block, in atom order, and the atoms borrow their copies.
    //
    // A table that begins with the catalogue begins with its functions,
    // whose atoms are only their identifiers: those are constant data
    // (KelCatalogueSymbols), copied in one tight loop instead of a look at
    // each of the 430 symbols, which was a quarter of an empty script's
    // instructions. The walk over the symbols starts after them.
    const KelSymbol* const pFirstWalked =
        Table.BeginsWithCatalogue() ? KelCatalogueSymbols::GetFirstAfterFunctions() : Table.GetFirst();
    const int iConstantAtoms = Table.BeginsWithCatalogue() ? KelCatalogueSymbols::GetNumberOfFunctions() : 0;

    KelVMDataTable& DataTable = Program.m_DataTable;
    const int iCount = Table.GetCount();
    DataTable.Create(iCount);

    KelVMAtom* pAtom = DataTable.m_pData.get();
    KelVMAtom* const pEnd = pAtom + iCount;
    KEL_CHECK(iConstantAtoms <= iCount);
    const int32_t* const piIdentifiers = KelCatalogueSymbols::GetFunctionIdentifiers();
    // The atoms are new (no type, zero value): a function atom is its type
    // and its identifier, stored without SetFunction's test of what the atom
    // held before.
    for (int i = 0; i < iConstantAtoms; ++i, ++pAtom)
    {
        pAtom->m_Type = ATOM_TYPE_FUNCTION;
        pAtom->m_Data.ATOM_FUNCTION = piIdentifiers[i];
    }
    KelVMAtom* const pFirstWalkedAtom = pAtom;
    size_t uiTextSize = 0;
    for (const KelSymbol* pSymbol = pFirstWalked; pSymbol; pSymbol = Table.GetNext(pSymbol), ++pAtom)
    {
        KEL_CHECK(pAtom != pEnd && "one atom per symbol");
        switch (pSymbol->GetType())
        {
        case SYMBOL_STRING_VARIABLE:
        case SYMBOL_STRING_CONSTANT:
            KEL_CHECK(!pAtom->m_Data.ATOM_STRING && "MakeDataSegment");
            if (pSymbol->GetText())
            {
                // Never freed by the atom: the symbol's text until the
                // copy below.
                const size_t uiSize = std::strlen(pSymbol->GetText()) + 1;
                pAtom->SetBorrowedString(const_cast<char*>(pSymbol->GetText()), uiSize);
                uiTextSize += uiSize;
            }
            else
                pAtom->SetString(nullptr);
            break;
        case SYMBOL_FUNCTION:
            KEL_CHECK(!pAtom->m_Data.ATOM_FUNCTION && "MakeDataSegment");
            pAtom->SetFunction(pSymbol->GetFunctionInfo() ? pSymbol->GetFunctionInfo()->GetFunctionIdentifier() : 0);
            break;
        // The commonest atoms, like the function atoms above, are stored
        // without the setters' look at what the new atom held before.
        case SYMBOL_INT_CONSTANT:
        case SYMBOL_INT_VARIABLE:
            pAtom->m_Type = ATOM_TYPE_INT;
            pAtom->m_Data.ATOM_RAW = pSymbol->GetValue();
            break;
        case SYMBOL_FLOAT_CONSTANT:
        case SYMBOL_FLOAT_VARIABLE:
            pAtom->m_Type = ATOM_TYPE_FLOAT;
            pAtom->m_Data.ATOM_RAW = pSymbol->GetValue();
            break;
        case SYMBOL_POINT_VARIABLE:
            pAtom->SetPoint();
            break;
        case SYMBOL_WAYPOINT_VARIABLE:
            pAtom->SetWaypoint();
            break;
        case SYMBOL_CHARACTER:
            pAtom->SetCharacter();
            break;
        case SYMBOL_OBJECT_VARIABLE:
            pAtom->SetObject();
            break;
        case SYMBOL_QUATERNION_VARIABLE:
            pAtom->SetQuaternion();
            break;
        default: // stays ATOM_TYPE_NONE
            break;
        }
    }
    KEL_CHECK(pAtom == pEnd && "one atom per symbol");
    if (uiTextSize == 0)
        return;

    char* const pBlock = DataTable.CreateTextBlock(uiTextSize);
    char* pText = pBlock;
    for (KelVMAtom* pStringAtom = pFirstWalkedAtom; pStringAtom != pEnd; ++pStringAtom)
    {
        if (!pStringAtom->m_bBorrowedText)
            continue;
        const size_t uiSize = pStringAtom->m_uiBorrowedSize;
        std::memcpy(pText, pStringAtom->m_Data.ATOM_STRING, uiSize);
        pStringAtom->m_Data.ATOM_STRING = pText;
        pText += uiSize;
    }
    KEL_CHECK(pText == pBlock + uiTextSize);
}
