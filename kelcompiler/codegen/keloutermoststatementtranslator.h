#ifndef KELOUTERMOSTSTATEMENTTRANSLATOR_H
#define KELOUTERMOSTSTATEMENTTRANSLATOR_H

#include "keltreetranslator.h"

class KelArena;
class KelIntInstr;
class KelTreeNode;

// Translates a script's outermost statement list while the parser reads it:
// every statement of that list is translated as soon as it is complete, and
// its tree can go at once, so a compile holds the tree of one outermost
// statement at a time however long the script is. The code is the code the
// tree of the whole script gives (KelIntInstr::GenIntCode on its root): the
// list starts with the empty statement's NOP, the statements follow in
// order, the first instruction of each takes the line of the sequence node
// that appends it, and the list's first instruction the line of the last
// one.
//
// A statement is translated only while the compile can still succeed: after
// an error, or while an undeclared name waits to be reported, the code would
// be thrown away, and a name without a symbol has nothing to translate.
class KelOutermostStatementTranslator
{
public:
    explicit KelOutermostStatementTranslator(KelArena& Arena) : m_Arena(Arena) {}
    KelOutermostStatementTranslator(const KelOutermostStatementTranslator&) = delete;
    KelOutermostStatementTranslator& operator=(const KelOutermostStatementTranslator&) = delete;

    // The empty statement the list starts with.
    void BeginScript(const KelTreeNode* pEmptyStatement);
    // One more statement, appended by a sequence node of line iSequenceLine.
    void AddStatement(const KelTreeNode* pStatement, int iSequenceLine);

    // The script's code; null once the compile cannot succeed.
    KelIntInstr* GetHead() const { return m_bAbandoned ? nullptr : m_pHead; }

private:
    bool CanSucceed();

    KelArena& m_Arena;
    // One translator for every statement, so that its stacks keep their
    // capacity from one statement to the next.
    KelTreeTranslator m_Translator;
    KelIntInstr* m_pHead = nullptr;
    KelIntInstr* m_pTail = nullptr;
    bool m_bAbandoned = false;
};

#endif
