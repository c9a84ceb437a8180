#include "keldatasegment.h"

#include "kelcheck.h"
#include "kelprogram.h"
#include "kelsymboltable.h"

#include <cstring>

namespace
{
bool IsStringSymbol(int iType)
{
    return iType == SYMBOL_STRING_VARIABLE || iType == SYMBOL_STRING_CONSTANT;
}
}

void MakeDataSegment(KelProgram& Program, const KelSymbolTable& Table)
{
    // The texts of all string atoms go into one block of the data table,
    // sized by a first look at the symbols: one allocation for a script's
    // thousands of literals instead of one each.
    size_t uiTextSize = 0;
    for (const KelSymbol* pSymbol = Table.GetFirst(); pSymbol; pSymbol = Table.GetNext(pSymbol))
    {
        if (IsStringSymbol(pSymbol->GetType()) && pSymbol->GetText())
            uiTextSize += std::strlen(pSymbol->GetText()) + 1;
    }

    KelVMDataTable& DataTable = Program.m_DataTable;
    const int iCount = Table.GetCount();
    DataTable.Create(iCount, uiTextSize);
    char* pText = DataTable.GetTextBlock();

    KelVMAtom* pAtom = DataTable.m_pData.get();
    KelVMAtom* const pEnd = pAtom + iCount;
    for (const KelSymbol* pSymbol = Table.GetFirst(); pSymbol; pSymbol = Table.GetNext(pSymbol), ++pAtom)
    {
        KEL_CHECK(pAtom != pEnd && "one atom per symbol");
        switch (pSymbol->GetType())
        {
        case SYMBOL_STRING_VARIABLE:
        case SYMBOL_STRING_CONSTANT:
            KEL_CHECK(!pAtom->m_Data.ATOM_STRING && "MakeDataSegment");
            if (pSymbol->GetText())
            {
                const size_t uiSize = std::strlen(pSymbol->GetText()) + 1;
                std::memcpy(pText, pSymbol->GetText(), uiSize);
                pAtom->SetBorrowedString(pText);
                pText += uiSize;
            }
            else
                pAtom->SetString(nullptr);
            break;
        case SYMBOL_FUNCTION:
            KEL_CHECK(!pAtom->m_Data.ATOM_FUNCTION && "MakeDataSegment");
            pAtom->SetFunction(pSymbol->GetFunctionInfo() ? pSymbol->GetFunctionInfo()->GetFunctionIdentifier() : 0);
            break;
        case SYMBOL_INT_CONSTANT:
        case SYMBOL_INT_VARIABLE:
            pAtom->SetInt(pSymbol->GetIntValue());
            break;
        case SYMBOL_FLOAT_CONSTANT:
        case SYMBOL_FLOAT_VARIABLE:
            pAtom->SetFloatBits(pSymbol->GetValue());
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
    KEL_CHECK(pText == DataTable.GetTextBlock() + uiTextSize);
}
