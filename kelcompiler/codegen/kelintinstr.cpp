#include "kelintinstr.h"

#include "kelarena.h"
#include "kelcheck.h"
#include "keldiagnostics.h"
#include "kelcompiler.h"
#include "kelsymbol.h"
#include "keltreenode.h"

#include <vector>

namespace
{
KelOperandKind OperandKind(int iOpcode)
{
    const KelInstructionInfo* pInfo = GetInstructionInfo(iOpcode);
    KEL_CHECK(pInfo && "not an instruction code");
    return pInfo->m_Operand;
}

// Largest value a 16-bit operand holds.
constexpr int g_ciMaxOperand = 65535;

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

// One node on the generator's own stack. iStage counts the steps of the
// node's translation already taken.
struct KelGenFrame
{
    const KelTreeNode* m_pNode;
    int m_iStage = 0;
    KelIntInstr* m_pBeforeChild = nullptr; // last instruction before the child being generated
    KelIntInstr* m_pSaved[2] = {};         // jumps waiting for their targets
    size_t m_uiSpineBegin = 0;             // a statement list's sequence nodes in the spine stack
};

class KelCodeList
{
public:
    // A list continued behind pTail (null: a new list).
    KelCodeList(KelArena& Arena, KelIntInstr* pTail) : m_Arena(Arena), m_pTail(pTail) {}

    template <class... Args>
    KelIntInstr* Emit(int iLine, Args... Arguments)
    {
        KelIntInstr* pInstr = m_Arena.Make<KelIntInstr>(Arguments...);
        pInstr->SetOrigLineNumber(iLine);
        if (m_pTail)
            m_pTail->SetNext(pInstr);
        if (!m_pHead)
            m_pHead = pInstr;
        m_pTail = pInstr;
        return pInstr;
    }

    KelIntInstr* GetHead() const { return m_pHead; } // the first instruction emitted
    KelIntInstr* GetTail() const { return m_pTail; }

private:
    KelArena& m_Arena;
    KelIntInstr* m_pHead = nullptr;
    KelIntInstr* m_pTail = nullptr;
};
}

KelIntInstr::KelIntInstr(int iOpcode) : m_iOpcode(iOpcode), m_pOperandSymbol(nullptr)
{
    KEL_CHECK(OperandKind(iOpcode) == KelOperandKind::NONE);
}

KelIntInstr::KelIntInstr(int iOpcode, KelIntInstr* pJumpTarget) : m_iOpcode(iOpcode), m_pJumpTarget(pJumpTarget)
{
    KEL_CHECK(OperandKind(iOpcode) == KelOperandKind::JUMP);
}

KelIntInstr::KelIntInstr(int iOpcode, KelSymbol* pOperandSymbol) : m_iOpcode(iOpcode), m_pOperandSymbol(pOperandSymbol)
{
    KEL_CHECK(OperandKind(iOpcode) == KelOperandKind::SYMBOL && pOperandSymbol);
}

KelSymbol* KelIntInstr::GetOperandSymbol() const
{
    return OperandKind(m_iOpcode) == KelOperandKind::SYMBOL ? m_pOperandSymbol : nullptr;
}

KelIntInstr* KelIntInstr::GetJumpTarget() const
{
    return OperandKind(m_iOpcode) == KelOperandKind::JUMP ? m_pJumpTarget : nullptr;
}

void KelIntInstr::SetJumpTarget(KelIntInstr* pJumpTarget)
{
    KEL_CHECK(OperandKind(m_iOpcode) == KelOperandKind::JUMP);
    m_pJumpTarget = pJumpTarget;
}

KelIntInstr* KelIntInstr::GenIntCode(const KelTreeNode* pRoot, KelArena& Arena)
{
    KelIntInstr* pTail = nullptr;
    return GenIntCode(pRoot, Arena, pTail);
}

KelIntInstr* KelIntInstr::GenIntCode(const KelTreeNode* pRoot, KelArena& Arena, KelIntInstr*& rpTail)
{
    KEL_CHECK(pRoot);
    KelCodeList List(Arena, rpTail);
    // The walk's own stacks, kept from call to call: a script's outermost
    // statements are translated one by one, and a compile runs on one
    // thread and is not re-entrant.
    static std::vector<KelGenFrame> Stack;
    // The sequence nodes of the statement lists being generated, outermost
    // first: a list of n statements is a chain of n sequence nodes, walked
    // here in a loop instead of n frames deep.
    static std::vector<const KelTreeNode*> Spine;
    KEL_CHECK(Stack.empty() && Spine.empty() && "KelIntInstr::GenIntCode is not re-entrant");
    Stack.push_back({pRoot});

    while (!Stack.empty())
    {
        const size_t uiTop = Stack.size() - 1;
        const KelTreeNode* pNode = Stack[uiTop].m_pNode;
        const int iLine = pNode->GetLineNumber();
        const int iStage = Stack[uiTop].m_iStage++;

        // Starts generating child k; the node resumes at its next stage.
        auto Descend = [&](int k) {
            KEL_CHECK(pNode->GetChild(k));
            Stack[uiTop].m_pBeforeChild = List.GetTail();
            Stack.push_back({pNode->GetChild(k)});
        };
        // The first instruction of the child just generated, which takes
        // the node's line.
        auto Stamp = [&]() {
            KelIntInstr* pBefore = Stack[uiTop].m_pBeforeChild;
            KelIntInstr* pFirst = pBefore ? pBefore->GetNext() : List.GetHead();
            pFirst->SetOrigLineNumber(iLine);
            return pFirst;
        };
        auto Done = [&]() { Stack.pop_back(); };
        KelIntInstr** pSaved = Stack[uiTop].m_pSaved;

        switch (pNode->GetNodeType())
        {
        case NODE_SEQUENCE: // [0] [1], for every sequence node down the list's left spine
        {
            const size_t uiBegin = Stack[uiTop].m_uiSpineBegin;
            if (iStage == 0)
            {
                Stack[uiTop].m_uiSpineBegin = Spine.size();
                const KelTreeNode* pStart = pNode;
                for (; pStart->GetNodeType() == NODE_SEQUENCE; pStart = pStart->GetChild(0))
                    Spine.push_back(pStart);
                Stack[uiTop].m_pBeforeChild = List.GetTail();
                Stack.push_back({pStart}); // the empty statement the list starts with
                break;
            }
            const size_t uiCount = Spine.size() - uiBegin;
            const size_t uiDone = static_cast<size_t>(iStage) - 1; // statements generated so far
            if (uiDone == 0)
                pSaved[0] = Stamp(); // the list's first instruction; every sequence node stamps it
            else
                Stamp()->SetOrigLineNumber(Spine[uiBegin + uiCount - uiDone]->GetLineNumber());
            if (uiDone < uiCount)
            {
                Stack[uiTop].m_pBeforeChild = List.GetTail();
                Stack.push_back({Spine[uiBegin + uiCount - 1 - uiDone]->GetChild(1)});
                break;
            }
            pSaved[0]->SetOrigLineNumber(iLine); // the outermost sequence node stamps last
            Spine.resize(uiBegin);
            Done();
            break;
        }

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
        case NODE_OR:
            if (iStage == 0)
                Descend(0);
            else if (iStage == 1)
            {
                Stamp();
                Descend(1);
            }
            else
            {
                Stamp();
                List.Emit(iLine, OperatorCode(pNode->GetNodeType()));
                Done();
            }
            break;

        case NODE_EXPRESSION_STATEMENT:
        case NODE_PRINT:
        case NODE_ASSIGN:
        case NODE_NEGATE:
        case NODE_NOT:
            if (iStage == 0)
                Descend(0);
            else
            {
                Stamp();
                switch (pNode->GetNodeType())
                {
                case NODE_EXPRESSION_STATEMENT: List.Emit(iLine, INSTR_DISCARD); break;
                case NODE_PRINT: List.Emit(iLine, INSTR_PRINT); break;
                case NODE_ASSIGN: List.Emit(iLine, INSTR_ASSIGN, pNode->GetNodeSymbol()); break;
                default: List.Emit(iLine, OperatorCode(pNode->GetNodeType())); break;
                }
                Done();
            }
            break;

        case NODE_NAME:
        case NODE_STRING_CONSTANT:
        case NODE_INT_CONSTANT:
        case NODE_FLOAT_CONSTANT:
            KEL_CHECK(pNode->GetNodeSymbol());
            List.Emit(iLine, INSTR_PUSH, pNode->GetNodeSymbol());
            Done();
            break;

        case NODE_CALL:
            if (iStage > 0)
                Stamp();
            if (iStage < pNode->GetNumberOfChildren())
                Descend(iStage);
            else
            {
                KelSymbol* pFunction = pNode->GetFunctionSymbol();
                KEL_CHECK(pFunction && pFunction->GetFunctionInfo());
                List.Emit(iLine, INSTR_PUSH, pFunction);
                List.Emit(iLine, INSTR_CALL);
                Done();
            }
            break;

        case NODE_IF: // [0] F: JUMP_IF_FALSE -> E  [1]  E: JOIN -> F
            if (iStage == 0)
                Descend(0);
            else if (iStage == 1)
            {
                Stamp();
                pSaved[0] = List.Emit(iLine, INSTR_JUMP_IF_FALSE, static_cast<KelIntInstr*>(nullptr));
                Descend(1);
            }
            else
            {
                Stamp();
                KelIntInstr* pJoin = List.Emit(iLine, INSTR_JOIN, pSaved[0]);
                pSaved[0]->SetJumpTarget(pJoin);
                Done();
            }
            break;

        case NODE_IF_ELSE: // [0] F: JUMP_IF_FALSE -> M  [1]  J: JUMP -> E  M: JOIN -> F  [2]  E: JOIN -> J
            if (iStage == 0)
                Descend(0);
            else if (iStage == 1)
            {
                Stamp();
                pSaved[0] = List.Emit(iLine, INSTR_JUMP_IF_FALSE, static_cast<KelIntInstr*>(nullptr));
                Descend(1);
            }
            else if (iStage == 2)
            {
                Stamp();
                pSaved[1] = List.Emit(iLine, INSTR_JUMP, static_cast<KelIntInstr*>(nullptr));
                KelIntInstr* pMiddle = List.Emit(iLine, INSTR_JOIN, pSaved[0]);
                pSaved[0]->SetJumpTarget(pMiddle);
                Descend(2); // the else branch keeps the lines of its own nodes
            }
            else
            {
                KelIntInstr* pEnd = List.Emit(iLine, INSTR_JOIN, pSaved[1]);
                pSaved[1]->SetJumpTarget(pEnd);
                Done();
            }
            break;

        case NODE_WHILE: // L: [0]  F: JUMP_IF_FALSE -> E  [1]  JUMP -> L  E: NOP
            if (iStage == 0)
                Descend(0);
            else if (iStage == 1)
            {
                pSaved[0] = Stamp();
                pSaved[1] = List.Emit(iLine, INSTR_JUMP_IF_FALSE, static_cast<KelIntInstr*>(nullptr));
                Descend(1);
            }
            else
            {
                Stamp();
                List.Emit(iLine, INSTR_JUMP, pSaved[0]);
                KelIntInstr* pExit = List.Emit(iLine, INSTR_NOP);
                pSaved[1]->SetJumpTarget(pExit);
                Done();
            }
            break;

        default: // empty and erroneous statements, declarations, input
            List.Emit(iLine, INSTR_NOP);
            Done();
            break;
        }
    }
    rpTail = List.GetTail();
    return List.GetHead();
}

void KelIntInstr::NumberInstructions(int iStart)
{
    for (KelIntInstr* pInstr = this; pInstr; pInstr = pInstr->m_pNext)
        pInstr->m_iInstructionNumber = iStart++;
}

bool KelIntInstr::CascadeCompileIntermediateToFinalByteCode(std::vector<uint8_t>* pMap, uint8_t* pucCodeSegment,
                                                            int& riCodeLength, bool bEmit)
{
    KEL_CHECK(!bEmit || pucCodeSegment || riCodeLength == 0);
    for (KelIntInstr* pInstr = this; pInstr; pInstr = pInstr->m_pNext)
    {
        pInstr->m_iFinalAddress = riCodeLength;
        if (pMap)
        {
            // Addresses and lines past 65535 keep their low 16 bits.
            const int iAddress = pInstr->m_iFinalAddress;
            const int iLine = pInstr->m_iOrigLineNumber;
            const uint8_t aucRecord[4] = {static_cast<uint8_t>(iAddress), static_cast<uint8_t>(iAddress >> 8),
                                          static_cast<uint8_t>(iLine), static_cast<uint8_t>(iLine >> 8)};
            pMap->insert(pMap->end(), aucRecord, aucRecord + 4);
        }
        if (pInstr->m_iOpcode == INSTR_NOP)
            continue;

        uint8_t* pucCodeTemp = bEmit ? pucCodeSegment + riCodeLength : nullptr;
        if (bEmit)
            *pucCodeTemp++ = static_cast<uint8_t>(pInstr->m_iOpcode);
        riCodeLength += 1;

        const KelOperandKind Operand = OperandKind(pInstr->m_iOpcode);
        if (Operand == KelOperandKind::NONE)
            continue;
        if (bEmit)
        {
            const bool bJump = Operand == KelOperandKind::JUMP;
            KEL_CHECK(bJump ? pInstr->m_pJumpTarget != nullptr : pInstr->m_pOperandSymbol != nullptr);
            const int iOperand = bJump ? pInstr->m_pJumpTarget->m_iFinalAddress : pInstr->m_pOperandSymbol->GetIndex();
            if (iOperand > g_ciMaxOperand)
            {
                // A message of its own, without a code or a line.
                KelReportedError& Error = g_ReportedErrors.emplace_back();
                Error.m_sMessage =
                    bJump ? "KelIntInstr::CascadeCompileIntermediateToFinalByteCode : Jump target to address "
                            "out of 65535 range, script is too long."
                          : "KelIntInstr::CascadeCompileIntermediateToFinalByteCode : Symbol in DataTable out "
                            "of 65535 range, script is too long.";
                Error.m_iLine = pInstr->m_iOrigLineNumber;
                ++g_iErrorCount;
                return false;
            }
            *pucCodeTemp++ = static_cast<uint8_t>(iOperand);
            *pucCodeTemp++ = static_cast<uint8_t>(iOperand >> 8);
        }
        riCodeLength += 2;
    }
    return true;
}
