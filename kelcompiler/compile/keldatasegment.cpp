#include "keldatasegment.h"

#include "kelcheck.h"
#include "kelprogram.h"
#include "kelsymboltable.h"

void MakeDataSegment(KelProgram& Program)
{
    KelVMDataTable& DataTable = Program.m_DataTable;
    DataTable.Create(g_SymbolTable.GetCount());

    int i = 0;
    for (const KelSymbol* pSymbol = g_SymbolTable.GetFirst(); pSymbol; pSymbol = pSymbol->GetNext(), ++i)
    {
        KelVMAtom* pAtom = DataTable.GetAtomAt(i);
        switch (pSymbol->GetType())
        {
        case SYMBOL_STRING_VARIABLE:
        case SYMBOL_STRING_CONSTANT:
            KEL_CHECK(!pAtom->m_Data.ATOM_STRING && "MakeDataSegment");
            pAtom->SetString(pSymbol->GetText());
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
}
