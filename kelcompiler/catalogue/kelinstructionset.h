#ifndef KELINSTRUCTIONSET_H
#define KELINSTRUCTIONSET_H

// The instruction set of the script virtual machine, in one table that every
// consumer reads: the code generator, the byte-code encoder and the
// disassembler. The codes are the contract with the virtual machine.
//
// X(code, enumerator, mnemonic, operand)
//   operand: NONE   - 1 byte, or no byte at all for INSTR_NOP
//            SYMBOL - 1 byte code + 16-bit data-table index
//            JUMP   - 1 byte code + 16-bit code address
#define KEL_INSTRUCTION_SET(X)                                   \
    X(0, INSTR_NOP, "NOP", NONE)                                 \
    X(1, INSTR_PUSH, "PUSH", SYMBOL)                             \
    X(2, INSTR_ASSIGN, "ASSIGN", SYMBOL)                         \
    X(3, INSTR_DISCARD, "DISCARD", NONE)                         \
    X(4, INSTR_PRINT, "PRINT", NONE)                             \
    X(5, INSTR_JUMP, "JUMP", JUMP)                               \
    X(6, INSTR_JUMP_IF_FALSE, "JUMP_IF_FALSE", JUMP)             \
    X(7, INSTR_ADD, "ADD", NONE)                                 \
    X(8, INSTR_JOIN, "JOIN", JUMP)                               \
    X(9, INSTR_CALL, "CALL", NONE)                               \
    X(10, INSTR_SUBTRACT, "SUBTRACT", NONE)                      \
    X(11, INSTR_DIVIDE, "DIVIDE", NONE)                          \
    X(12, INSTR_MULTIPLY, "MULTIPLY", NONE)                      \
    X(13, INSTR_LESS, "LESS", NONE)                              \
    X(14, INSTR_LESS_EQUAL, "LESS_EQUAL", NONE)                  \
    X(15, INSTR_GREATER, "GREATER", NONE)                        \
    X(16, INSTR_GREATER_EQUAL, "GREATER_EQUAL", NONE)            \
    X(17, INSTR_NOT_EQUAL, "NOT_EQUAL", NONE)                    \
    X(18, INSTR_EQUAL, "EQUAL", NONE)                            \
    X(19, INSTR_NEGATE, "NEGATE", NONE)                          \
    X(21, INSTR_NOT, "NOT", NONE)                                \
    X(22, INSTR_AND, "AND", NONE)                                \
    X(23, INSTR_OR, "OR", NONE)

enum KelInstructionCode : int
{
#define KEL_INSTRUCTION_ENUM(code, name, mnemonic, operand) name = code,
    KEL_INSTRUCTION_SET(KEL_INSTRUCTION_ENUM)
#undef KEL_INSTRUCTION_ENUM
};

enum class KelOperandKind
{
    NONE,
    SYMBOL,
    JUMP,
};

struct KelInstructionInfo
{
    int m_iCode;
    const char* m_pMnemonic;
    KelOperandKind m_Operand;
};

// Highest code the virtual machine knows; 20 is a hole in the numbering.
constexpr int g_ciLastInstructionCode = INSTR_OR;

namespace KelInstructionSet
{
// Every code's description, indexed by the code.
struct KelInstructionTable
{
    KelInstructionInfo m_Entries[g_ciLastInstructionCode + 1] = {};
    bool m_bKnown[g_ciLastInstructionCode + 1] = {};

    constexpr KelInstructionTable()
    {
#define KEL_INSTRUCTION_ROW(code, name, mnemonic, operand)                          \
    m_Entries[code] = KelInstructionInfo{code, mnemonic, KelOperandKind::operand}; \
    m_bKnown[code] = true;
        KEL_INSTRUCTION_SET(KEL_INSTRUCTION_ROW)
#undef KEL_INSTRUCTION_ROW
    }
};

inline constexpr KelInstructionTable g_Table;
}

// The description of an instruction code, or null for a code that is not part
// of the instruction set (20, or anything above 23).
inline const KelInstructionInfo* GetInstructionInfo(int iCode)
{
    if (iCode < 0 || iCode > g_ciLastInstructionCode || !KelInstructionSet::g_Table.m_bKnown[iCode])
        return nullptr;
    return &KelInstructionSet::g_Table.m_Entries[iCode];
}

// Bytes the instruction takes in the code segment: 0 for INSTR_NOP, 3 with an
// operand, 1 otherwise.
inline int GetInstructionSize(int iCode)
{
    if (iCode == INSTR_NOP)
        return 0;
    const KelInstructionInfo* pInfo = GetInstructionInfo(iCode);
    return (pInfo && pInfo->m_Operand != KelOperandKind::NONE) ? 3 : 1;
}

#endif
