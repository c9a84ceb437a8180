/*
 * Describes instructions by their code, using a table filled at compile time from the instruction
 * set, and derives an instruction's size from its operand kind.
 */
#include "kelinstructionset.h"

namespace
{
struct KelInstructionTable
{
    KelInstructionInfo m_Entries[g_ciLastInstructionCode + 1] = {};
    // Marks the codes that have a row, so a gap is not taken for an instruction.
    bool m_bKnown[g_ciLastInstructionCode + 1] = {};

    constexpr KelInstructionTable()
    {
#define KEL_INSTRUCTION_ROW(code, name, mnemonic, operand)               \
    m_Entries[code] = KelInstructionInfo{code, mnemonic, KelOperandKind::operand}; \
    m_bKnown[code] = true;
        KEL_INSTRUCTION_SET(KEL_INSTRUCTION_ROW)
#undef KEL_INSTRUCTION_ROW
    }
};

constexpr KelInstructionTable s_InstructionTable;
}

const KelInstructionInfo* GetInstructionInfo(int iCode)
{
    if (iCode < 0 || iCode > g_ciLastInstructionCode || !s_InstructionTable.m_bKnown[iCode])
        return nullptr;
    return &s_InstructionTable.m_Entries[iCode];
}

int GetInstructionSize(int iCode)
{
    if (iCode == INSTR_NOP)
        return 0;
    const KelInstructionInfo* pInfo = GetInstructionInfo(iCode);
    // An unknown code gives a null pInfo and so size 1.
    return (pInfo && pInfo->m_Operand != KelOperandKind::NONE) ? 3 : 1;
}
