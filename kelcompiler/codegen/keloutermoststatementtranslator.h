#ifndef KELOUTERMOSTSTATEMENTTRANSLATOR_H
#define KELOUTERMOSTSTATEMENTTRANSLATOR_H

#include "kelbytecodeencoder.h"
#include "keltreetranslator.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class KelArena;
class KelCompileState;
class KelIntInstr;
class KelTreeNode;

// Translates and encodes a script's outermost statement list while the
// parser reads it: every statement of that list is translated as soon as it
// is complete and laid out as byte code with its map records at once, so
// its tree and its instructions can go, and a compile holds the tree and the
// instructions of one outermost statement at a time however long the script
// is. The bytes and the map are those of the whole script's tree
// (KelIntInstr::GenIntCode on its root, then both encoder passes over the
// list): the list starts with the empty statement's NOP, the statements
// follow in order, the first instruction of each takes the line of the
// sequence node that appends it, and the list's first instruction the line
// of the last one. That works statement by statement because no jump leaves
// the statement it belongs to, an instruction's size depends on its code
// alone, and a symbol's number is fixed when it enters the table.
//
// A statement is translated only while the compile can still succeed: after
// an error, or while an undeclared name waits to be reported, the code would
// be thrown away, and a name without a symbol has nothing to translate. An
// operand past 65535 is kept until the parse is over: it is reported only
// if the parse found no error, as it would be by encoding after the parse.
class KelOutermostStatementTranslator
{
public:
    // Arena holds one statement's instructions at a time: it is reset after
    // each statement. State is the compile's: whether it can still succeed,
    // and where an operand out of range is reported.
    KelOutermostStatementTranslator(KelArena& Arena, KelCompileState& State) : m_Arena(Arena), m_State(State) {}
    KelOutermostStatementTranslator(const KelOutermostStatementTranslator&) = delete;
    KelOutermostStatementTranslator& operator=(const KelOutermostStatementTranslator&) = delete;

    // Room for the code and the map of a script of about uiScannedSize
    // bytes, taken once (memory not yet written costs nothing).
    void Reserve(size_t uiScannedSize);

    // The empty statement the list starts with.
    void BeginScript(const KelTreeNode* pEmptyStatement);
    // One more statement, appended by a sequence node of line iSequenceLine.
    void AddStatement(const KelTreeNode* pStatement, int iSequenceLine);

    // Whether the script's code is there: false once the compile cannot
    // succeed.
    bool HasCode() const { return m_bBegun && !m_bAbandoned; }
    // Ends the code once the parse is over without errors: false, after
    // reporting why (counted as an error), when an operand does not fit its
    // 16 bits.
    bool Finish();

    int GetCodeLength() const { return m_iCodeLength; }
    // The code segment (null for an empty one; it may be longer than the
    // code) and the map, taken over by the caller.
    std::unique_ptr<uint8_t[]> TakeCode();
    std::vector<uint8_t> TakeMap();

private:
    [[gnu::noinline]] void AddStatementWithWarnings(const KelTreeNode* pStatement, int iSequenceLine);
    [[gnu::always_inline]] void TranslateAndEncode(const KelTreeNode* pStatement, int iSequenceLine);
    bool CanSucceed();
    void Encode(KelIntInstr* pFirst);
    // Grows the code to hold uiLength bytes, keeping its first uiKept.
    void GrowCode(size_t uiLength, size_t uiKept);
    void GrowMap(size_t uiLength);

    // The straight way, the common one: the statement's tree laid out as
    // bytes and map records in one walk, without intermediate instructions,
    // the same bytes and records as translating and encoding. The walk
    // recurses, so it gives up (false, nothing kept) on a tree nested
    // deeper than it goes, on an operand past 65535 (whose message the
    // other way finds) and on a tree the translator would not take; the
    // statement then takes the other way. iFirstLine is the line the first
    // record ends up with: a node stamps the first instruction of a child's
    // code with its own line, and the outermost such stamp stays.
    [[gnu::always_inline]] bool EncodeStraight(const KelTreeNode* pStatement, int iFirstLine);
    [[gnu::always_inline]] bool Straight(const KelTreeNode* pNode, int iFirstLine, int iDepth);
    bool StraightNode(const KelTreeNode* pNode, int iFirstLine, int iDepth);
    [[gnu::always_inline]] bool StraightBody(const KelTreeNode* pNode, int iFirstLine, int iDepth);
    [[gnu::always_inline]] bool PutOwn(const KelTreeNode* pNode);
    [[gnu::always_inline]] bool PutPush(const KelTreeNode* pLeaf, int iLine);
    bool StraightSequence(const KelTreeNode* pNode, int iFirstLine, int iDepth);
    // One instruction: its record, then its bytes: one for Put, none for a
    // NOP, three for PutWithOperand. The forward jumps are written with no
    // target and given theirs by SetTarget.
    [[gnu::always_inline]] void Put(int iLine, int iCode);
    [[gnu::always_inline]] void PutNop(int iLine);
    [[gnu::always_inline]] int PutWithOperand(int iLine, int iCode, int iOperand);
    [[gnu::always_inline]] void SetTarget(int iJumpAddress, int iTarget);
    // Room for one more instruction in the code and the map.
    [[gnu::always_inline]] void MakeRoom()
    {
        if (m_pucRecordAt >= m_pucRecordLimit) [[unlikely]]
            Grow();
    }
    void Grow();
    // The straight way's place from the lengths laid out so far.
    void Place();
    void SetRecordLimit();

    KelArena& m_Arena;
    KelCompileState& m_State;
    // One translator for every statement, so that its stacks keep their
    // capacity from one statement to the next.
    KelTreeTranslator m_Translator;
    bool m_bBegun = false;
    bool m_bAbandoned = false;
    int m_iLastLine = -1; // of the last statement: the first map record's line
    std::unique_ptr<uint8_t[]> m_pCode;
    size_t m_uiCodeCapacity = 0;
    int m_iCodeLength = 0;
    // Zeroed ahead of the records: m_uiMapLength bytes of it are written.
    std::vector<uint8_t> m_Map;
    size_t m_uiMapLength = 0;
    bool m_bFaulted = false;
    KelByteCodeEncoder::KelOperandFault m_Fault;

    // The straight way's place: the code (m_pCode's), the next instruction's
    // bytes and record, and the record from which the code or the map must
    // grow first; known while the buffers and the lengths are where the last
    // statement left them.
    bool m_bPlaceKnown = false;
    uint8_t* m_pucCode = nullptr;
    uint8_t* m_pucCodeAt = nullptr;
    uint8_t* m_pucRecordAt = nullptr;
    uint8_t* m_pucRecordLimit = nullptr;
    // Every operand laid out, or-ed together: past 65535 when any one is.
    uint32_t m_uiOperands = 0;
    // The sequence nodes of the statement lists being laid out, outermost
    // first, as in KelTreeTranslator.
    std::vector<const KelTreeNode*> m_Spine;
};

#endif
