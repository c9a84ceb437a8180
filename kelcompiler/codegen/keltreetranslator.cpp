#include "keltreetranslator.h"

#include "kelarena.h"
#include "kelcheck.h"
#include "kelintinstr.h"
#include "kelnodeshapes.h"
#include "kelsymbol.h"
#include "keltreenode.h"

#include <cstdint>
#include <new>
#include <utility>

using KelNodeShapes::g_Shapes;
using KelNodeShapes::KelShape;

namespace
{
// A jump whose target is not made yet.
KelIntInstr* const g_pNoTargetYet = nullptr;

KelShape ShapeOf(const KelTreeNode* pNode)
{
    return g_Shapes.m_aShape[static_cast<uint8_t>(pNode->GetNodeType())];
}

bool IsLeaf(const KelTreeNode* pNode)
{
    return pNode && ShapeOf(pNode) == KelShape::LEAF;
}

// Whether every child of the node is a leaf, so that its code is its
// children's PUSHes and its own instructions (an operator, a one-child node
// or a call; any other kind says no).
bool IsOverLeaves(const KelTreeNode* pNode)
{
    switch (ShapeOf(pNode))
    {
    case KelShape::BINARY: return IsLeaf(pNode->GetChild(0)) && IsLeaf(pNode->GetChild(1));
    case KelShape::ONE_CHILD: return IsLeaf(pNode->GetChild(0));
    case KelShape::CALL:
        for (int i = 0; i < pNode->GetNumberOfChildren(); ++i)
            if (!IsLeaf(pNode->GetChild(i)))
                return false;
        return true;
    default: return false;
    }
}

// The longest chain of one-child nodes above a node over leaves that the
// shortcut takes: "x = a + b;" is two.
constexpr int g_ciLongestShallowChain = 2;
}

template <class... Args>
KelIntInstr* KelTreeTranslator::Emit(int iLine, Args... Arguments)
{
    KelIntInstr* pInstr = new (NextRecord()) KelIntInstr(Arguments...);
    pInstr->SetOrigLineNumber(iLine);
    m_pTail->SetNext(pInstr);
    m_pTail = pInstr;
    return pInstr;
}

KelIntInstr* KelTreeTranslator::EmitPlain(int iLine, int iOpcode, KelSymbol* pOperandSymbol)
{
    KelIntInstr* pInstr = new (NextRecord()) KelIntInstr(iOpcode, iLine, pOperandSymbol);
    m_pTail->SetNext(pInstr);
    m_pTail = pInstr;
    return pInstr;
}

void* KelTreeTranslator::NextRecord()
{
    if (m_pFree == m_pFreeEnd)
        TakeBlock();
    std::byte* pRecord = m_pFree;
    m_pFree += sizeof(KelIntInstr);
    return pRecord;
}

void KelTreeTranslator::TakeBlock()
{
    m_pFree = static_cast<std::byte*>(m_pArena->Allocate(m_ciBlockRecords * sizeof(KelIntInstr), alignof(KelIntInstr)));
    m_pFreeEnd = m_pFree + m_ciBlockRecords * sizeof(KelIntInstr);
    m_uiMade += m_ciBlockRecords;
}

void KelTreeTranslator::CountMade()
{
    // The records taken, less those left in the last block.
    m_uiMade -= static_cast<size_t>(m_pFreeEnd - m_pFree) / sizeof(KelIntInstr);
    m_pFree = m_pFreeEnd;
}

// A leaf's PUSH.
void KelTreeTranslator::EmitPush(int iLine, const KelTreeNode* pLeaf)
{
    KelSymbol* pSymbol = pLeaf->GetNodeSymbol();
    KEL_CHECK(pSymbol);
    EmitPlain(iLine, INSTR_PUSH, pSymbol);
}

// The node's own instructions, once its children's code is made.
void KelTreeTranslator::EmitOwn(const KelTreeNode* pNode)
{
    const int iLine = pNode->GetLineNumber();
    const int iType = pNode->GetNodeType();
    if (iType == NODE_CALL)
    {
        KelSymbol* pFunction = pNode->GetFunctionSymbol();
        KEL_CHECK(pFunction && pFunction->GetFunctionInfo());
        EmitPlain(iLine, INSTR_PUSH, pFunction);
        EmitPlain(iLine, INSTR_CALL, nullptr);
        return;
    }
    const int iCode = g_Shapes.m_aucOwnCode[static_cast<uint8_t>(iType)];
    KEL_CHECK(iCode != INSTR_NOP);
    KelSymbol* pTarget = nullptr;
    if (iCode == INSTR_ASSIGN)
    {
        pTarget = pNode->GetNodeSymbol();
        KEL_CHECK(pTarget);
    }
    EmitPlain(iLine, iCode, pTarget);
}

bool KelTreeTranslator::EmitShallow(const KelTreeNode* pNode)
{
    // The chain of one-child nodes down to the node over leaves, top first.
    const KelTreeNode* apChain[g_ciLongestShallowChain];
    int iChain = 0;
    const KelTreeNode* pBottom = pNode;
    while (!IsOverLeaves(pBottom))
    {
        if (iChain == g_ciLongestShallowChain || ShapeOf(pBottom) != KelShape::ONE_CHILD)
            return false;
        apChain[iChain++] = pBottom;
        pBottom = pBottom->GetChild(0);
        if (!pBottom)
            return false;
    }
    // Every child's PUSH takes the line of the node over them, which stamps
    // it; the first instruction ends up with the line of the chain's top.
    const KelIntInstr* pBefore = m_pTail;
    const int iBottomLine = pBottom->GetLineNumber();
    for (int i = 0; i < pBottom->GetNumberOfChildren(); ++i)
        EmitPush(iBottomLine, pBottom->GetChild(i));
    EmitOwn(pBottom);
    while (iChain > 0)
        EmitOwn(apChain[--iChain]);
    pBefore->GetNext()->SetOrigLineNumber(pNode->GetLineNumber());
    return true;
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
        EmitPush(pChild->GetLineNumber(), pChild);
        return;
    default:
        // Shallow trees, the commonest, are made at once too.
        if (!EmitShallow(pChild))
            m_Stack.emplace_back(pChild); // may move the frames: rFrame is not used again
        return;
    }
}

KelIntInstr* KelTreeTranslator::Stamp(const KelFrame& rFrame)
{
    KelIntInstr* pFirst = rFrame.m_pBeforeChild->GetNext();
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
    // The list goes on behind rpTail, or behind the anchor when new: every
    // instruction has one before it.
    KelIntInstr* const pBefore = rpTail ? rpTail : &m_Anchor;
    m_pTail = pBefore;
    m_uiMade = 0;
    // The arena may have been reset since the last translation.
    m_pFree = m_pFreeEnd = nullptr;
    if (EmitShallow(pRoot))
    {
        CountMade();
        rpTail = m_pTail;
        return pBefore->GetNext();
    }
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
    CountMade();
    rpTail = m_pTail;
    return pBefore->GetNext();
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
        EmitOwn(pNode);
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
    EmitOwn(pNode);
    Finish();
}

// PUSH of the name's or the constant's symbol.
void KelTreeTranslator::TranslateLeaf(KelFrame& rFrame, int)
{
    const KelTreeNode* pNode = rFrame.m_pNode;
    EmitPush(pNode->GetLineNumber(), pNode);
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
    EmitOwn(pNode);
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
    EmitPlain(rFrame.m_pNode->GetLineNumber(), INSTR_NOP, nullptr);
    Finish();
}
