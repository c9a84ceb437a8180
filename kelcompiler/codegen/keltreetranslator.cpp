#include "keltreetranslator.h"

#include "kelarena.h"
#include "kelcheck.h"
#include "kelintinstr.h"
#include "kelsymbol.h"
#include "keltreenode.h"

namespace
{
int OperatorCode(int iNodeType)
{
    switch (iNodeType)
    {
    case NODE_ADD: return INSTR_ADD;
    case NODE_SUBTRACT: return INSTR_SUBTRACT;
    case NODE_DIVIDE: return INSTR_DIVIDE;
    case NODE_MULTIPLY: return INSTR_MULTIPLY;
    case NODE_LESS: return INSTR_LESS;
    case NODE_LESS_EQUAL: return INSTR_LESS_EQUAL;
    case NODE_GREATER: return INSTR_GREATER;
    case NODE_GREATER_EQUAL: return INSTR_GREATER_EQUAL;
    case NODE_NOT_EQUAL: return INSTR_NOT_EQUAL;
    case NODE_EQUAL: return INSTR_EQUAL;
    case NODE_AND: return INSTR_AND;
    case NODE_OR: return INSTR_OR;
    case NODE_NEGATE: return INSTR_NEGATE;
    case NODE_NOT: return INSTR_NOT;
    default: return INSTR_NOP;
    }
}

// A jump whose target is not made yet.
KelIntInstr* const g_pNoTargetYet = nullptr;
}

template <class... Args>
KelIntInstr* KelTreeTranslator::Emit(int iLine, Args... Arguments)
{
    KelIntInstr* pInstr = m_pArena->Make<KelIntInstr>(Arguments...);
    pInstr->SetOrigLineNumber(iLine);
    if (m_pTail)
        m_pTail->SetNext(pInstr);
    if (!m_pHead)
        m_pHead = pInstr;
    m_pTail = pInstr;
    ++m_uiMade;
    return pInstr;
}

void KelTreeTranslator::Descend(KelFrame& rFrame, const KelTreeNode* pChild)
{
    KEL_CHECK(pChild);
    rFrame.m_pBeforeChild = m_pTail;
    switch (pChild->GetNodeType())
    {
    case NODE_NAME:
    case NODE_STRING_CONSTANT:
    case NODE_INT_CONSTANT:
    case NODE_FLOAT_CONSTANT:
        // A leaf is its PUSH alone: made at once, without a frame of its own
        // (the next step of rFrame follows as if the leaf had finished).
        KEL_CHECK(pChild->GetNodeSymbol());
        Emit(pChild->GetLineNumber(), INSTR_PUSH, pChild->GetNodeSymbol());
        return;
    default:
        m_Stack.emplace_back(pChild); // may move the frames: rFrame is not used again
        return;
    }
}

KelIntInstr* KelTreeTranslator::Stamp(const KelFrame& rFrame)
{
    KelIntInstr* pFirst = rFrame.m_pBeforeChild ? rFrame.m_pBeforeChild->GetNext() : m_pHead;
    pFirst->SetOrigLineNumber(rFrame.m_pNode->GetLineNumber());
    return pFirst;
}

void KelTreeTranslator::Finish()
{
    m_Stack.pop_back();
}

KelIntInstr* KelTreeTranslator::Translate(const KelTreeNode* pRoot, KelArena& Arena, KelIntInstr*& rpTail)
{
    KEL_CHECK(pRoot);
    KEL_CHECK(m_Stack.empty() && m_Spine.empty() && "KelTreeTranslator::Translate is not re-entrant");
    m_pArena = &Arena;
    m_pHead = nullptr;
    m_pTail = rpTail;
    m_uiMade = 0;
    try
    {
        m_Stack.emplace_back(pRoot);
        while (!m_Stack.empty())
        {
            KelFrame& rFrame = m_Stack.back();
            const int iStage = rFrame.m_iStage++;
            switch (rFrame.m_pNode->GetNodeType())
            {
            case NODE_SEQUENCE: TranslateSequence(rFrame, iStage); break;

            case NODE_ADD:
            case NODE_SUBTRACT:
            case NODE_DIVIDE:
            case NODE_MULTIPLY:
            case NODE_LESS:
            case NODE_LESS_EQUAL:
            case NODE_GREATER:
            case NODE_GREATER_EQUAL:
            case NODE_NOT_EQUAL:
            case NODE_EQUAL:
            case NODE_AND:
            case NODE_OR: TranslateBinaryOperator(rFrame, iStage); break;

            case NODE_EXPRESSION_STATEMENT:
            case NODE_PRINT:
            case NODE_ASSIGN:
            case NODE_NEGATE:
            case NODE_NOT: TranslateOneChild(rFrame, iStage); break;

            case NODE_NAME:
            case NODE_STRING_CONSTANT:
            case NODE_INT_CONSTANT:
            case NODE_FLOAT_CONSTANT: TranslateLeaf(rFrame, iStage); break;

            case NODE_CALL: TranslateCall(rFrame, iStage); break;
            case NODE_IF: TranslateIf(rFrame, iStage); break;
            case NODE_IF_ELSE: TranslateIfElse(rFrame, iStage); break;
            case NODE_WHILE: TranslateWhile(rFrame, iStage); break;
            default: TranslateOther(rFrame, iStage); break;
            }
        }
    }
    catch (...)
    {
        // Out of memory: the next translation starts afresh.
        m_Stack.clear();
        m_Spine.clear();
        throw;
    }
    rpTail = m_pTail;
    return m_pHead;
}

// [0] [1], for every sequence node down the list's left spine: the list
// starts with its empty statement, the statements follow in order.
void KelTreeTranslator::TranslateSequence(KelFrame& rFrame, int iStage)
{
    if (iStage == 0)
    {
        rFrame.m_uiSpineBegin = m_Spine.size();
        const KelTreeNode* pStart = rFrame.m_pNode;
        for (; pStart->GetNodeType() == NODE_SEQUENCE; pStart = pStart->GetChild(0))
            m_Spine.push_back(pStart);
        Descend(rFrame, pStart); // the empty statement the list starts with
        return;
    }
    const size_t uiBegin = rFrame.m_uiSpineBegin;
    const size_t uiCount = m_Spine.size() - uiBegin;
    const size_t uiDone = static_cast<size_t>(iStage) - 1; // statements translated so far
    if (uiDone == 0)
        rFrame.m_pSaved[0] = Stamp(rFrame); // the list's first instruction; every sequence node stamps it
    else
        Stamp(rFrame)->SetOrigLineNumber(m_Spine[uiBegin + uiCount - uiDone]->GetLineNumber());
    if (uiDone < uiCount)
    {
        Descend(rFrame, m_Spine[uiBegin + uiCount - 1 - uiDone]->GetChild(1));
        return;
    }
    rFrame.m_pSaved[0]->SetOrigLineNumber(rFrame.m_pNode->GetLineNumber()); // the outermost sequence node stamps last
    m_Spine.resize(uiBegin);
    Finish();
}

// [0] [1] and the operator's instruction.
void KelTreeTranslator::TranslateBinaryOperator(KelFrame& rFrame, int iStage)
{
    const KelTreeNode* pNode = rFrame.m_pNode;
    if (iStage == 0)
        Descend(rFrame, pNode->GetChild(0));
    else if (iStage == 1)
    {
        Stamp(rFrame);
        Descend(rFrame, pNode->GetChild(1));
    }
    else
    {
        Stamp(rFrame);
        Emit(pNode->GetLineNumber(), OperatorCode(pNode->GetNodeType()));
        Finish();
    }
}

// [0] and DISCARD, PRINT, ASSIGN (the target), NEGATE or NOT.
void KelTreeTranslator::TranslateOneChild(KelFrame& rFrame, int iStage)
{
    const KelTreeNode* pNode = rFrame.m_pNode;
    if (iStage == 0)
    {
        Descend(rFrame, pNode->GetChild(0));
        return;
    }
    Stamp(rFrame);
    const int iLine = pNode->GetLineNumber();
    switch (pNode->GetNodeType())
    {
    case NODE_EXPRESSION_STATEMENT: Emit(iLine, INSTR_DISCARD); break;
    case NODE_PRINT: Emit(iLine, INSTR_PRINT); break;
    case NODE_ASSIGN: Emit(iLine, INSTR_ASSIGN, pNode->GetNodeSymbol()); break;
    default: Emit(iLine, OperatorCode(pNode->GetNodeType())); break;
    }
    Finish();
}

// PUSH of the name's or the constant's symbol.
void KelTreeTranslator::TranslateLeaf(KelFrame& rFrame, int)
{
    const KelTreeNode* pNode = rFrame.m_pNode;
    KEL_CHECK(pNode->GetNodeSymbol());
    Emit(pNode->GetLineNumber(), INSTR_PUSH, pNode->GetNodeSymbol());
    Finish();
}

// [0] ... [n-1], PUSH of the function, CALL.
void KelTreeTranslator::TranslateCall(KelFrame& rFrame, int iStage)
{
    const KelTreeNode* pNode = rFrame.m_pNode;
    if (iStage > 0)
        Stamp(rFrame);
    if (iStage < pNode->GetNumberOfChildren())
    {
        Descend(rFrame, pNode->GetChild(iStage));
        return;
    }
    KelSymbol* pFunction = pNode->GetFunctionSymbol();
    KEL_CHECK(pFunction && pFunction->GetFunctionInfo());
    Emit(pNode->GetLineNumber(), INSTR_PUSH, pFunction);
    Emit(pNode->GetLineNumber(), INSTR_CALL);
    Finish();
}

// [0]  F: JUMP_IF_FALSE -> E  [1]  E: JOIN -> F
void KelTreeTranslator::TranslateIf(KelFrame& rFrame, int iStage)
{
    const KelTreeNode* pNode = rFrame.m_pNode;
    const int iLine = pNode->GetLineNumber();
    if (iStage == 0)
        Descend(rFrame, pNode->GetChild(0));
    else if (iStage == 1)
    {
        Stamp(rFrame);
        rFrame.m_pSaved[0] = Emit(iLine, INSTR_JUMP_IF_FALSE, g_pNoTargetYet);
        Descend(rFrame, pNode->GetChild(1));
    }
    else
    {
        Stamp(rFrame);
        KelIntInstr* pJoin = Emit(iLine, INSTR_JOIN, rFrame.m_pSaved[0]);
        rFrame.m_pSaved[0]->SetJumpTarget(pJoin);
        Finish();
    }
}

// [0]  F: JUMP_IF_FALSE -> M  [1]  J: JUMP -> E  M: JOIN -> F  [2]  E: JOIN -> J
void KelTreeTranslator::TranslateIfElse(KelFrame& rFrame, int iStage)
{
    const KelTreeNode* pNode = rFrame.m_pNode;
    const int iLine = pNode->GetLineNumber();
    if (iStage == 0)
        Descend(rFrame, pNode->GetChild(0));
    else if (iStage == 1)
    {
        Stamp(rFrame);
        rFrame.m_pSaved[0] = Emit(iLine, INSTR_JUMP_IF_FALSE, g_pNoTargetYet);
        Descend(rFrame, pNode->GetChild(1));
    }
    else if (iStage == 2)
    {
        Stamp(rFrame);
        rFrame.m_pSaved[1] = Emit(iLine, INSTR_JUMP, g_pNoTargetYet);
        KelIntInstr* pMiddle = Emit(iLine, INSTR_JOIN, rFrame.m_pSaved[0]);
        rFrame.m_pSaved[0]->SetJumpTarget(pMiddle);
        Descend(rFrame, pNode->GetChild(2)); // the else branch keeps the lines of its own nodes
    }
    else
    {
        KelIntInstr* pEnd = Emit(iLine, INSTR_JOIN, rFrame.m_pSaved[1]);
        rFrame.m_pSaved[1]->SetJumpTarget(pEnd);
        Finish();
    }
}

// L: [0]  F: JUMP_IF_FALSE -> E  [1]  JUMP -> L  E: NOP
void KelTreeTranslator::TranslateWhile(KelFrame& rFrame, int iStage)
{
    const KelTreeNode* pNode = rFrame.m_pNode;
    const int iLine = pNode->GetLineNumber();
    if (iStage == 0)
        Descend(rFrame, pNode->GetChild(0));
    else if (iStage == 1)
    {
        rFrame.m_pSaved[0] = Stamp(rFrame);
        rFrame.m_pSaved[1] = Emit(iLine, INSTR_JUMP_IF_FALSE, g_pNoTargetYet);
        Descend(rFrame, pNode->GetChild(1));
    }
    else
    {
        Stamp(rFrame);
        Emit(iLine, INSTR_JUMP, rFrame.m_pSaved[0]);
        KelIntInstr* pExit = Emit(iLine, INSTR_NOP);
        rFrame.m_pSaved[1]->SetJumpTarget(pExit);
        Finish();
    }
}

// One NOP.
void KelTreeTranslator::TranslateOther(KelFrame& rFrame, int)
{
    Emit(rFrame.m_pNode->GetLineNumber(), INSTR_NOP);
    Finish();
}
