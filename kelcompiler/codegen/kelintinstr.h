#ifndef KELINTINSTR_H
#define KELINTINSTR_H

#include "kelcheck.h"
#include "kelinstructionset.h"

#include <cstdint>

#include <vector>

class KelArena;
class KelCompileState;
class KelSymbol;
class KelTreeNode;

// One instruction of the intermediate code: a stack-machine instruction with
// at most one operand (a symbol or a jump target) and the source line it came
// from. The instructions of a compile form one list through their next links;
// they live in the arena of the compiler that generated them.
class KelIntInstr
{
public:
    // Inline: the translator makes instructions by the million.
    explicit KelIntInstr(int iOpcode) : m_iOpcode(iOpcode), m_pOperandSymbol(nullptr)
    {
        KEL_CHECK(OperandKind(iOpcode) == KelOperandKind::NONE);
    }
    KelIntInstr(int iOpcode, KelIntInstr* pJumpTarget) : m_iOpcode(iOpcode), m_pJumpTarget(pJumpTarget)
    {
        KEL_CHECK(OperandKind(iOpcode) == KelOperandKind::JUMP);
    }
    KelIntInstr(int iOpcode, KelSymbol* pOperandSymbol) : m_iOpcode(iOpcode), m_pOperandSymbol(pOperandSymbol)
    {
        KEL_CHECK(OperandKind(iOpcode) == KelOperandKind::SYMBOL && pOperandSymbol);
    }

    // Translates the tree below pRoot into a new list of instructions made
    // in Arena and returns its head; never empty. The walk keeps its own
    // stack, so neither the statement chain nor long operator chains are
    // limited by the call stack.
    static KelIntInstr* GenIntCode(const KelTreeNode* pRoot, KelArena& Arena);
    // The same, continuing the list whose last instruction is rpTail (null:
    // a new list); returns the first new instruction and moves rpTail to the
    // new last one.
    static KelIntInstr* GenIntCode(const KelTreeNode* pRoot, KelArena& Arena, KelIntInstr*& rpTail);

    // Sets the instruction numbers along the list, counting up from iStart.
    void NumberInstructions(int iStart);

    // Lays the list out as byte code, from this instruction to the end of
    // the list: gives every instruction its address, advances riCodeLength
    // past the last one, and, when emitting, stores the bytes in
    // pucCodeSegment and appends one map record per instruction to pMap.
    // Returns false when a jump target or a symbol index does not fit the
    // 16 bits of an operand (after reporting why into State, counted as an
    // error); only the emitting pass can find that.
    bool CascadeCompileIntermediateToFinalByteCode(std::vector<uint8_t>* pMap, uint8_t* pucCodeSegment,
                                                   int& riCodeLength, bool bEmit, KelCompileState& State);

    int GetInstructionNumber() const { return m_iInstructionNumber; }
    int GetFinalAddress() const { return m_iFinalAddress; }
    int GetOrigLineNumber() const { return m_iOrigLineNumber; }
    int GetOpcode() const { return m_iOpcode; }
    KelSymbol* GetOperandSymbol() const;
    KelIntInstr* GetJumpTarget() const;
    KelIntInstr* GetNext() const { return m_pNext; }

    void SetJumpTarget(KelIntInstr* pJumpTarget)
    {
        KEL_CHECK(OperandKind(m_iOpcode) == KelOperandKind::JUMP);
        m_pJumpTarget = pJumpTarget;
    }
    void SetOrigLineNumber(int iLine) { m_iOrigLineNumber = iLine; }
    void SetNext(KelIntInstr* pNext) { m_pNext = pNext; }

private:
    // The operand kind the instruction table gives a code.
    static KelOperandKind OperandKind(int iOpcode)
    {
        const KelInstructionInfo* pInfo = GetInstructionInfo(iOpcode);
        KEL_CHECK(pInfo && "not an instruction code");
        return pInfo->m_Operand;
    }

    // The encoder gives the instruction its address and reads the operand as
    // it is stored.
    friend class KelByteCodeEncoder;
    // The translator makes instructions without an operand or with a symbol
    // at once with their line, without looking the code up: its codes come
    // from its own tables and its symbols were checked on the tree.
    friend class KelTreeTranslator;
    KelIntInstr(int iOpcode, int iLine, KelSymbol* pOperandSymbol)
        : m_iOrigLineNumber(iLine), m_iOpcode(iOpcode), m_pOperandSymbol(pOperandSymbol)
    {
    }

    int m_iInstructionNumber = 0;
    int m_iFinalAddress = 0;
    int m_iOrigLineNumber = -1;
    int m_iOpcode;
    // The one operand, by the kind the instruction table gives the code.
    union
    {
        KelSymbol* m_pOperandSymbol;
        KelIntInstr* m_pJumpTarget;
    };
    KelIntInstr* m_pNext = nullptr;
};

#endif
