#ifndef KELINSTRUCTIONSET_H
#define KELINSTRUCTIONSET_H

// The instruction set of the script virtual machine, in one table that every
// consumer reads: the code generator, the byte-code encoder and the
// disassembler. The codes are the contract with the virtual machine.
//
// X(code, enumerator, mnemonic, operand, pops, pushes)
//   code       the byte the virtual machine reads; 20 is a hole in the
//              numbering
//   enumerator the compiler's name of the code
//   mnemonic   the disassembler's name of the code
//   operand    NONE   - 1 byte, or no byte at all for INSTR_NOP
//              SYMBOL - 1 byte code + 16-bit data-table index
//              JUMP   - 1 byte code + 16-bit code address
//   pops       values the instruction takes off the stack, or
//              g_ciVariableStackCount when the call decides
//   pushes     values it puts on the stack
//
// What the stack holds, instruction by instruction:
//   NOP              nothing happens; it takes no byte either
//   PUSH s           puts the atom of s on the stack: a variable's or a
//                    literal's value, or the function a CALL is about to call
//   ASSIGN v         stores the value on top into v and leaves it there, so
//                    that x = y = 1 assigns it twice; an expression statement
//                    ends with the DISCARD that takes it away
//   DISCARD          takes the value of an expression statement away
//   PRINT            takes the value it prints
//   JUMP a           goes on at a; the stack stays as it is
//   JUMP_IF_FALSE a  takes the condition; goes on at a when it is false
//   JOIN j           where the ways of an if or if-else meet again (j is the
//                    jump that lands here); the stack stays as it is
//   CALL             takes the function (on top, pushed last) and below it
//                    the call's arguments, the last one nearest the top, and
//                    puts the function's result, of a VOID function too. How
//                    many arguments is not part of the instruction: the
//                    function's signature says, and a function that takes
//                    any number is told by its last argument, the count
//   ADD, SUBTRACT to EQUAL, AND, OR
//                    take the two operands (the right one on top) and put
//                    the result
//   NEGATE, NOT      take the operand and put the result
// So every statement leaves the stack as it found it.

// The pops of an instruction whose count the call decides (CALL).
inline constexpr int g_ciVariableStackCount = -1;

#define KEL_INSTRUCTION_SET(X)                                                     \
    X(0, INSTR_NOP, "NOP", NONE, 0, 0)                                             \
    X(1, INSTR_PUSH, "PUSH", SYMBOL, 0, 1)                                         \
    X(2, INSTR_ASSIGN, "ASSIGN", SYMBOL, 1, 1)                                     \
    X(3, INSTR_DISCARD, "DISCARD", NONE, 1, 0)                                     \
    X(4, INSTR_PRINT, "PRINT", NONE, 1, 0)                                         \
    X(5, INSTR_JUMP, "JUMP", JUMP, 0, 0)                                           \
    X(6, INSTR_JUMP_IF_FALSE, "JUMP_IF_FALSE", JUMP, 1, 0)                         \
    X(7, INSTR_ADD, "ADD", NONE, 2, 1)                                             \
    X(8, INSTR_JOIN, "JOIN", JUMP, 0, 0)                                           \
    X(9, INSTR_CALL, "CALL", NONE, g_ciVariableStackCount, 1)                      \
    X(10, INSTR_SUBTRACT, "SUBTRACT", NONE, 2, 1)                                  \
    X(11, INSTR_DIVIDE, "DIVIDE", NONE, 2, 1)                                      \
    X(12, INSTR_MULTIPLY, "MULTIPLY", NONE, 2, 1)                                  \
    X(13, INSTR_LESS, "LESS", NONE, 2, 1)                                          \
    X(14, INSTR_LESS_EQUAL, "LESS_EQUAL", NONE, 2, 1)                              \
    X(15, INSTR_GREATER, "GREATER", NONE, 2, 1)                                    \
    X(16, INSTR_GREATER_EQUAL, "GREATER_EQUAL", NONE, 2, 1)                        \
    X(17, INSTR_NOT_EQUAL, "NOT_EQUAL", NONE, 2, 1)                                \
    X(18, INSTR_EQUAL, "EQUAL", NONE, 2, 1)                                        \
    X(19, INSTR_NEGATE, "NEGATE", NONE, 1, 1)                                      \
    X(21, INSTR_NOT, "NOT", NONE, 1, 1)                                            \
    X(22, INSTR_AND, "AND", NONE, 2, 1)                                            \
    X(23, INSTR_OR, "OR", NONE, 2, 1)

enum KelInstructionCode : int
{
#define KEL_INSTRUCTION_ENUM(code, name, mnemonic, operand, pops, pushes) name = code,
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
    int m_iPops;    // values taken off the stack; g_ciVariableStackCount for CALL
    int m_iPushes;  // values put on the stack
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
#define KEL_INSTRUCTION_ROW(code, name, mnemonic, operand, pops, pushes)                          \
    m_Entries[code] = KelInstructionInfo{code, mnemonic, KelOperandKind::operand, pops, pushes}; \
    m_bKnown[code] = true;
        KEL_INSTRUCTION_SET(KEL_INSTRUCTION_ROW)
#undef KEL_INSTRUCTION_ROW
    }
};

inline constexpr KelInstructionTable g_Table;
}

// The description of an instruction code, or null for a code that is not part
// of the instruction set (20, or anything above 23).
constexpr const KelInstructionInfo* GetInstructionInfo(int iCode)
{
    if (iCode < 0 || iCode > g_ciLastInstructionCode || !KelInstructionSet::g_Table.m_bKnown[iCode])
        return nullptr;
    return &KelInstructionSet::g_Table.m_Entries[iCode];
}

// Bytes the instruction takes in the code segment: 0 for INSTR_NOP, 3 with an
// operand, 1 otherwise.
constexpr int GetInstructionSize(int iCode)
{
    if (iCode == INSTR_NOP)
        return 0;
    const KelInstructionInfo* pInfo = GetInstructionInfo(iCode);
    return (pInfo && pInfo->m_Operand != KelOperandKind::NONE) ? 3 : 1;
}

#endif
