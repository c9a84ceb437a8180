#ifndef KELTREETRANSLATOR_H
#define KELTREETRANSLATOR_H

#include "kelintinstr.h"

#include <cstddef>
#include <vector>

class KelArena;
class KelSymbol;
class KelTreeNode;

// Translates syntax trees into intermediate instructions, one step of one
// node at a time. The walk keeps its own stacks instead of recursing, so
// neither a statement list (a chain of sequence nodes as long as the list,
// walked in a loop) nor long operator chains nor deep nesting are limited by
// the call stack. The stacks are the translator's and keep their capacity
// from one tree to the next: a caller that translates tree after tree keeps
// one translator for all of them. One tree at a time, on one thread.
//
// Line rules: every instruction a node makes takes the node's line, and the
// node stamps the first instruction of each child's list with its own line
// (except an if-else's else branch), so the first instruction of a list
// ends up with the line of the outermost node whose list begins with it.
class KelTreeTranslator
{
public:
    KelTreeTranslator() = default;
    KelTreeTranslator(const KelTreeTranslator&) = delete;
    KelTreeTranslator& operator=(const KelTreeTranslator&) = delete;

    // Translates the tree below pRoot into instructions made in Arena,
    // continuing the list whose last instruction is rpTail (null: a new
    // list). Returns the first new instruction (every tree gives at least
    // one) and moves rpTail to the new last one.
    KelIntInstr* Translate(const KelTreeNode* pRoot, KelArena& Arena, KelIntInstr*& rpTail);
    // How many instructions the last Translate made.
    size_t GetInstructionsMade() const { return m_uiMade; }

private:
    // One node on the walk's stack. m_iStage counts the steps of the node's
    // translation already taken. Only the node and the stage are set when
    // the frame is pushed: each of the others is set by the step that first
    // needs it.
    struct KelFrame
    {
        explicit KelFrame(const KelTreeNode* pNode) : m_pNode(pNode) {}

        const KelTreeNode* m_pNode;
        int m_iStage = 0;
        KelIntInstr* m_pBeforeChild; // last instruction before the child being translated
        KelIntInstr* m_pSaved[2];    // jumps waiting for their targets
        size_t m_uiSpineBegin;       // a statement list's sequence nodes in m_Spine
    };

    // The steps by node kind. Each takes the node's frame and the number of
    // its steps already taken; a step ends by descending into a child or by
    // finishing the node, and the frame is gone after either. They and the
    // helpers below are defined in keltreetranslator.cpp, the one place that
    // calls them, and inline, so that the walk stays one loop.
    inline void TranslateSequence(KelFrame& rFrame, int iStage);
    inline void TranslateBinaryOperator(KelFrame& rFrame, int iStage);
    // Expression and print statements, assignments, negation and not.
    inline void TranslateOneChild(KelFrame& rFrame, int iStage);
    // Names and constants.
    inline void TranslateLeaf(KelFrame& rFrame, int iStage);
    inline void TranslateCall(KelFrame& rFrame, int iStage);
    inline void TranslateIf(KelFrame& rFrame, int iStage);
    inline void TranslateIfElse(KelFrame& rFrame, int iStage);
    inline void TranslateWhile(KelFrame& rFrame, int iStage);
    // Empty and erroneous statements, declarations, input.
    inline void TranslateOther(KelFrame& rFrame, int iStage);

    // Appends a new instruction of line iLine to the list.
    template <class... Args>
    inline KelIntInstr* Emit(int iLine, Args... Arguments);
    // The same for an instruction without an operand (null) or with a
    // symbol, whose code needs no check.
    inline KelIntInstr* EmitPlain(int iLine, int iOpcode, KelSymbol* pOperandSymbol);
    inline void EmitPush(int iLine, const KelTreeNode* pLeaf);
    // Room for one more instruction. The arena is asked for a block of them
    // at a time.
    inline void* NextRecord();
    void TakeBlock();
    // Sets m_uiMade once the translation is over.
    inline void CountMade();
    // The instructions an operator, a one-child node or a call makes after
    // its children.
    inline void EmitOwn(const KelTreeNode* pNode);
    // Makes the code of a shallow tree at once, without a frame: a node
    // whose children are all leaves, under a short chain of one-child nodes.
    // False, with nothing made, for any other tree.
    inline bool EmitShallow(const KelTreeNode* pNode);
    // Starts translating pChild; the node resumes at its next step.
    inline void Descend(KelFrame& rFrame, const KelTreeNode* pChild);
    // The first instruction of the child just translated, stamped with the
    // node's line.
    inline KelIntInstr* Stamp(const KelFrame& rFrame);
    // The node is translated.
    inline void Finish();

    std::vector<KelFrame> m_Stack;
    // The sequence nodes of the statement lists being translated, outermost
    // first: a list of n statements is a chain of n sequence nodes, walked
    // in a loop instead of n frames deep.
    std::vector<const KelTreeNode*> m_Spine;

    // The list being made.
    KelArena* m_pArena = nullptr;
    // What a new list hangs from, so that every instruction made has one
    // before it.
    KelIntInstr m_Anchor{INSTR_NOP};
    KelIntInstr* m_pTail = nullptr;
    // The rest of the block the next instructions are made in.
    static constexpr size_t m_ciBlockRecords = 16;
    std::byte* m_pFree = nullptr;
    std::byte* m_pFreeEnd = nullptr;
    size_t m_uiMade = 0; // while translating: the records taken
};

#endif
