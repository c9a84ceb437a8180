#include "kelintinstr.h"

#include "kelbytecodeencoder.h"
#include "keltreetranslator.h"

KelSymbol* KelIntInstr::GetOperandSymbol() const
{
    // Both operand kinds share one union, so the opcode must decide which pointer may be read.
    return OperandKind(m_iOpcode) == KelOperandKind::SYMBOL ? m_pOperandSymbol : nullptr;
}

KelIntInstr* KelIntInstr::GetJumpTarget() const
{
    return OperandKind(m_iOpcode) == KelOperandKind::JUMP ? m_pJumpTarget : nullptr;
}

KelIntInstr* KelIntInstr::GenIntCode(const KelTreeNode* pRoot, KelArena& Arena)
{
    KelIntInstr* pTail = nullptr;
    return GenIntCode(pRoot, Arena, pTail);
}

KelIntInstr* KelIntInstr::GenIntCode(const KelTreeNode* pRoot, KelArena& Arena, KelIntInstr*& rpTail)
{
    // A translator for this tree alone; whoever translates tree after tree
    // keeps one (KelOutermostStatementTranslator), and with it the capacity
    // of its stacks.
    KelTreeTranslator Translator;
    return Translator.Translate(pRoot, Arena, rpTail);
}

void KelIntInstr::NumberInstructions(int iStart)
{
    // NOPs get a number of their own, although they share an address with their successor.
    for (KelIntInstr* pInstr = this; pInstr; pInstr = pInstr->m_pNext)
        pInstr->m_iInstructionNumber = iStart++;
}

bool KelIntInstr::CascadeCompileIntermediateToFinalByteCode(std::vector<uint8_t>* pMap, uint8_t* pucCodeSegment,
                                                            int& riCodeLength, bool bEmit, KelCompileState& State)
{
    KelByteCodeEncoder Encoder(pMap, pucCodeSegment, bEmit, &State);
    return Encoder.Encode(this, riCodeLength);
}
