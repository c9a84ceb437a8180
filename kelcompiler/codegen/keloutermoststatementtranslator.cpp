#include "keloutermoststatementtranslator.h"

#include "kelcompilestate.h"
#include "keltreenode.h"
#include "kelwarninganalyzer.h"

#include "kelarena.h"
#include "kelcheck.h"
#include "kelcompilestate.h"
#include "kelhugepages.h"
#include "kelintinstr.h"
#include "kelnodeshapes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace
{
// The code and the map are taken at these sizes for each scanned byte (a
// line "a = b + c;" of 13 bytes gives 10 bytes of code and 16 of map); a
// script that needs more makes them grow.
constexpr size_t g_ciCodeBytesPerScannedByte = 1;
constexpr size_t g_ciMapBytesPerScannedByte = 2;
// Reserving is a guess, not a limit: past this the buffers grow as needed.
constexpr size_t g_ciLargestReservation = size_t{1} << 30;
// The size a code length may reach: the image's sizes and offsets are 31-bit.
constexpr int64_t g_ciLargestCodeLength = INT32_MAX - 65536;
// How far the map is zeroed ahead of its last record.
constexpr size_t g_ciMapZeroedAhead = 4096;
// How deep the straight way recurses; a tree nested deeper takes the
// translator's own stacks.
constexpr int g_ciDeepestStraight = 200;
// The straight way makes room for at least this many instructions at a time.
constexpr size_t g_ciLeastRoom = 64;
// The longest statement list whose sequence nodes the straight way keeps on
// the call stack.
constexpr int g_ciShortSpine = 8;
}

bool KelOutermostStatementTranslator::CanSucceed()
{
    if (m_State.m_iErrorCount != 0 || m_State.m_pPendingIdentifier)
        m_bAbandoned = true;
    return !m_bAbandoned;
}

void KelOutermostStatementTranslator::Reserve(size_t uiScannedSize)
{
    const size_t uiCode = std::min(uiScannedSize, g_ciLargestReservation / g_ciCodeBytesPerScannedByte) *
                          g_ciCodeBytesPerScannedByte;
    if (uiCode > m_uiCodeCapacity && m_iCodeLength == 0)
    {
        m_pCode = std::make_unique_for_overwrite<uint8_t[]>(uiCode);
        m_uiCodeCapacity = uiCode;
        KelHugePages::Advise(m_pCode.get(), uiCode);
    }
    const size_t uiMapCapacity = m_Map.capacity();
    m_Map.reserve(std::min(uiScannedSize, g_ciLargestReservation / g_ciMapBytesPerScannedByte) *
                  g_ciMapBytesPerScannedByte);
    if (m_Map.capacity() != uiMapCapacity && m_Map.empty())
        KelHugePages::Advise(m_Map.data(), m_Map.capacity());
    m_bPlaceKnown = false;
}

void KelOutermostStatementTranslator::BeginScript(const KelTreeNode* pEmptyStatement)
{
    KEL_CHECK(!m_bBegun && "KelOutermostStatementTranslator::BeginScript");
    m_bBegun = true;
    // Its first instruction keeps its own line.
    m_iLastLine = pEmptyStatement->GetLineNumber();
    if (EncodeStraight(pEmptyStatement, m_iLastLine))
        return;
    KelIntInstr* pTail = nullptr;
    KelIntInstr* pHead = m_Translator.Translate(pEmptyStatement, m_Arena, pTail);
    m_iLastLine = pHead->GetOrigLineNumber();
    Encode(pHead);
    m_Arena.Reset();
    m_bPlaceKnown = false;
}

void KelOutermostStatementTranslator::AddStatement(const KelTreeNode* pStatement, int iSequenceLine)
{
    KEL_CHECK(m_bBegun && "KelOutermostStatementTranslator::AddStatement");
    // A compile that looks for warnings takes a way of its own, so that one
    // that does not (KelCompiler's) pays a single test.
    if (m_State.m_pWarningAnalyzer) [[unlikely]]
        return AddStatementWithWarnings(pStatement, iSequenceLine);
    if (!CanSucceed())
        return;
    TranslateAndEncode(pStatement, iSequenceLine);
}

void KelOutermostStatementTranslator::AddStatementWithWarnings(const KelTreeNode* pStatement, int iSequenceLine)
{
    KelWarningAnalyzer& Warnings = *m_State.m_pWarningAnalyzer;
    Warnings.AnalyzeStatement(*pStatement);
    if (!CanSucceed())
        return;
    const int iCodeBefore = m_iCodeLength;
    TranslateAndEncode(pStatement, iSequenceLine);
    Warnings.NoteCode(*pStatement, iCodeBefore, m_iCodeLength, pStatement->GetLineNumber());
}

inline void KelOutermostStatementTranslator::TranslateAndEncode(const KelTreeNode* pStatement, int iSequenceLine)
{
    m_iLastLine = iSequenceLine;
    // After an operand out of range nothing more is laid out: that one is
    // the fault to report.
    if (m_bFaulted || EncodeStraight(pStatement, iSequenceLine))
        return;
    KelIntInstr* pTail = nullptr;
    KelIntInstr* pFirst = m_Translator.Translate(pStatement, m_Arena, pTail);
    pFirst->SetOrigLineNumber(iSequenceLine);
    Encode(pFirst);
    m_Arena.Reset();
    m_bPlaceKnown = false; // the buffers may have moved
}

void KelOutermostStatementTranslator::GrowCode(size_t uiLength, size_t uiKept)
{
    if (uiLength <= m_uiCodeCapacity)
        return;
    const size_t uiCapacity = std::max({uiLength, 2 * m_uiCodeCapacity, size_t{4096}});
    auto pCode = std::make_unique_for_overwrite<uint8_t[]>(uiCapacity);
    if (uiKept > 0)
        std::memcpy(pCode.get(), m_pCode.get(), uiKept);
    m_pCode = std::move(pCode);
    m_uiCodeCapacity = uiCapacity;
}

void KelOutermostStatementTranslator::GrowMap(size_t uiLength)
{
    // Zeroed a little ahead of the records, so that a statement seldom
    // resizes, but within the room reserved, so that this never moves the
    // map when writing the records alone would not.
    const size_t uiCapacity = m_Map.capacity();
    size_t uiSize = uiLength;
    if (uiLength <= uiCapacity)
        uiSize = std::min(uiCapacity, uiLength + g_ciMapZeroedAhead);
    m_Map.resize(uiSize);
}

void KelOutermostStatementTranslator::Encode(KelIntInstr* pFirst)
{
    // After an operand out of range nothing more is laid out: that one is
    // the fault to report.
    if (m_bFaulted)
        return;
    // No instruction takes more than 3 bytes. A script whose code would pass
    // the image's 31-bit sizes is far beyond the memory a compile of the
    // whole list would take, and fails the same way.
    const size_t uiInstructions = m_Translator.GetInstructionsMade();
    if (m_iCodeLength + 3 * static_cast<int64_t>(uiInstructions) > g_ciLargestCodeLength)
        throw std::bad_alloc();

    const int iLength = KelByteCodeEncoder::AssignAddresses(pFirst, m_iCodeLength);
    GrowCode(static_cast<size_t>(iLength), static_cast<size_t>(m_iCodeLength));
    const size_t uiMapLength = m_uiMapLength + 4 * uiInstructions;
    if (uiMapLength > m_Map.size())
        GrowMap(uiMapLength);
    size_t uiRecords = 0;
    const bool bEncoded = KelByteCodeEncoder::EmitBytesAndMap(pFirst, m_iCodeLength, m_pCode.get(),
                                                              m_Map.data() + m_uiMapLength, uiRecords, m_Fault);
    m_uiMapLength += 4 * uiRecords;
    if (!bEncoded)
    {
        m_bFaulted = true;
        return;
    }
    KEL_CHECK(uiRecords == uiInstructions && "one record per instruction");
    m_iCodeLength = iLength;
}

bool KelOutermostStatementTranslator::Finish()
{
    KEL_CHECK(HasCode() && "KelOutermostStatementTranslator::Finish");
    if (m_bFaulted)
    {
        KelByteCodeEncoder::ReportOperandOutOfRange(m_State, m_Fault);
        m_Map.clear();
        m_uiMapLength = 0;
        return false;
    }
    // The list's first instruction, the NOP at address 0, has the last
    // statement's line.
    KEL_CHECK(m_uiMapLength >= 4);
    m_Map[2] = static_cast<uint8_t>(m_iLastLine);
    m_Map[3] = static_cast<uint8_t>(m_iLastLine >> 8);
    return true;
}

std::vector<uint8_t> KelOutermostStatementTranslator::TakeMap()
{
    m_Map.resize(m_uiMapLength);
    m_uiMapLength = 0;
    m_bPlaceKnown = false;
    return std::move(m_Map);
}

std::unique_ptr<uint8_t[]> KelOutermostStatementTranslator::TakeCode()
{
    if (m_iCodeLength == 0)
        m_pCode.reset();
    m_uiCodeCapacity = 0;
    m_bPlaceKnown = false;
    return std::move(m_pCode);
}

void KelOutermostStatementTranslator::Place()
{
    m_pucCode = m_pCode.get();
    m_pucCodeAt = m_pucCode + m_iCodeLength;
    m_pucRecordAt = m_Map.data() + m_uiMapLength;
    SetRecordLimit();
    m_bPlaceKnown = true;
}

void KelOutermostStatementTranslator::SetRecordLimit()
{
    const size_t uiCodeRoom = m_uiCodeCapacity - static_cast<size_t>(m_pucCodeAt - m_pucCode);
    const size_t uiMapRoom = m_Map.size() - static_cast<size_t>(m_pucRecordAt - m_Map.data());
    m_pucRecordLimit = m_pucRecordAt + 4 * std::min(uiCodeRoom / 3, uiMapRoom / 4);
}

void KelOutermostStatementTranslator::Grow()
{
    const size_t uiAddress = static_cast<size_t>(m_pucCodeAt - m_pucCode);
    const size_t uiRecordAt = static_cast<size_t>(m_pucRecordAt - m_Map.data());
    GrowCode(uiAddress + 3 * g_ciLeastRoom, uiAddress);
    if (uiRecordAt + 4 * g_ciLeastRoom > m_Map.size())
        GrowMap(uiRecordAt + 4 * g_ciLeastRoom);
    m_pucCode = m_pCode.get();
    m_pucCodeAt = m_pucCode + uiAddress;
    m_pucRecordAt = m_Map.data() + uiRecordAt;
    SetRecordLimit();
}

inline void KelOutermostStatementTranslator::Put(int iLine, int iCode)
{
    MakeRoom();
    uint8_t* const pucCode = m_pucCodeAt;
    KelByteCodeEncoder::PutMapRecord(m_pucRecordAt, static_cast<int>(pucCode - m_pucCode), iLine);
    m_pucRecordAt += 4;
    *pucCode = static_cast<uint8_t>(iCode);
    m_pucCodeAt = pucCode + 1;
}

inline void KelOutermostStatementTranslator::PutNop(int iLine)
{
    // A record, and no byte.
    MakeRoom();
    KelByteCodeEncoder::PutMapRecord(m_pucRecordAt, static_cast<int>(m_pucCodeAt - m_pucCode), iLine);
    m_pucRecordAt += 4;
}

inline int KelOutermostStatementTranslator::PutWithOperand(int iLine, int iCode, int iOperand)
{
    MakeRoom();
    uint8_t* const pucCode = m_pucCodeAt;
    const int iAddress = static_cast<int>(pucCode - m_pucCode);
    KelByteCodeEncoder::PutMapRecord(m_pucRecordAt, iAddress, iLine);
    m_pucRecordAt += 4;
    m_pucCodeAt = pucCode + 3;
    m_uiOperands |= static_cast<uint32_t>(iOperand);
    pucCode[0] = static_cast<uint8_t>(iCode);
    pucCode[1] = static_cast<uint8_t>(iOperand);
    pucCode[2] = static_cast<uint8_t>(iOperand >> 8);
    return iAddress;
}

inline void KelOutermostStatementTranslator::SetTarget(int iJumpAddress, int iTarget)
{
    m_uiOperands |= static_cast<uint32_t>(iTarget);
    uint8_t* const pucCode = m_pucCode + iJumpAddress;
    pucCode[1] = static_cast<uint8_t>(iTarget);
    pucCode[2] = static_cast<uint8_t>(iTarget >> 8);
}

inline bool KelOutermostStatementTranslator::EncodeStraight(const KelTreeNode* pStatement, int iFirstLine)
{
    if (!m_bPlaceKnown)
        Place();
    m_uiOperands = 0;
    m_Spine.clear();
    if (!Straight(pStatement, iFirstLine, 0) || m_uiOperands > KelByteCodeEncoding::g_ciMaxOperand)
    {
        m_bPlaceKnown = false; // back to the statement's beginning
        return false;
    }
    // As the other way: no instruction takes more than 3 bytes, and a code
    // that could pass the image's 31-bit sizes fails as out of memory.
    const size_t uiMapLength = static_cast<size_t>(m_pucRecordAt - m_Map.data());
    if (m_iCodeLength + 3 * static_cast<int64_t>((uiMapLength - m_uiMapLength) / 4) > g_ciLargestCodeLength)
        throw std::bad_alloc();
    m_iCodeLength = static_cast<int>(m_pucCodeAt - m_pucCode);
    m_uiMapLength = uiMapLength;
    return true;
}

// A leaf's PUSH.
inline bool KelOutermostStatementTranslator::PutPush(const KelTreeNode* pLeaf, int iLine)
{
    const KelSymbol* pSymbol = pLeaf->GetNonCallSymbol();
    if (!pSymbol)
        return false;
    PutWithOperand(iLine, INSTR_PUSH, pSymbol->GetIndex());
    return true;
}

// A leaf's PUSH at once; any other node one level deeper.
inline bool KelOutermostStatementTranslator::Straight(const KelTreeNode* pNode, int iFirstLine, int iDepth)
{
    if (!pNode)
        return false;
    using namespace KelNodeShapes;
    if (g_Shapes.m_aShape[static_cast<uint8_t>(pNode->GetNodeType())] == KelShape::LEAF)
        return PutPush(pNode, iFirstLine);
    if (iDepth == g_ciDeepestStraight)
        return false;
    return StraightNode(pNode, iFirstLine, iDepth + 1);
}

namespace
{
// The longest chain of one-child nodes a step of the straight way takes in
// a loop ("x = -(a + b);" is two).
constexpr int g_ciLongestStraightChain = 4;
}

// A chain of one-child nodes (statements, assignments, negations) in a loop,
// then the node below it.
bool KelOutermostStatementTranslator::StraightNode(const KelTreeNode* pNode, int iFirstLine, int iDepth)
{
    using namespace KelNodeShapes;
    const KelTreeNode* apChain[g_ciLongestStraightChain];
    int iChain = 0;
    while (g_Shapes.m_aShape[static_cast<uint8_t>(pNode->GetNodeType())] == KelShape::ONE_CHILD &&
           iChain < g_ciLongestStraightChain)
    {
        apChain[iChain++] = pNode;
        pNode = pNode->GetChild(0);
        if (!pNode)
            return false;
    }
    if (g_Shapes.m_aShape[static_cast<uint8_t>(pNode->GetNodeType())] == KelShape::LEAF)
    {
        if (!PutPush(pNode, iFirstLine))
            return false;
    }
    else if (!StraightBody(pNode, iFirstLine, iDepth))
        return false;
    while (iChain > 0)
        if (!PutOwn(apChain[--iChain]))
            return false;
    return true;
}

// DISCARD, PRINT, ASSIGN (the target), NEGATE or NOT: the instruction of a
// one-child node after its child's code.
inline bool KelOutermostStatementTranslator::PutOwn(const KelTreeNode* pNode)
{
    using namespace KelNodeShapes;
    const int iCode = g_Shapes.m_aucOwnCode[static_cast<uint8_t>(pNode->GetNodeType())];
    if (iCode != INSTR_ASSIGN)
    {
        Put(pNode->GetLineNumber(), iCode);
        return true;
    }
    const KelSymbol* pTarget = pNode->GetNonCallSymbol();
    if (!pTarget)
        return false;
    PutWithOperand(pNode->GetLineNumber(), INSTR_ASSIGN, pTarget->GetIndex());
    return true;
}

// The code of each kind as KelTreeTranslator makes it.
inline bool KelOutermostStatementTranslator::StraightBody(const KelTreeNode* pNode, int iFirstLine, int iDepth)
{
    using namespace KelNodeShapes;
    const int iLine = pNode->GetLineNumber();
    const int iType = pNode->GetNodeType();
    switch (g_Shapes.m_aShape[static_cast<uint8_t>(iType)])
    {
    case KelShape::BINARY:
        // [0] [1] and the operator.
        if (!Straight(pNode->GetChild(0), iFirstLine, iDepth) || !Straight(pNode->GetChild(1), iLine, iDepth))
            return false;
        Put(iLine, g_Shapes.m_aucOwnCode[static_cast<uint8_t>(iType)]);
        return true;
    case KelShape::ONE_CHILD:
        // [0] and the node's instruction, past the longest chain taken in a
        // loop.
        return Straight(pNode->GetChild(0), iFirstLine, iDepth) && PutOwn(pNode);
    case KelShape::CALL:
    {
        // [0] ... [n-1], PUSH of the function, CALL.
        const KelSymbol* pFunction = pNode->GetFunctionSymbol();
        if (!pFunction || !pFunction->GetFunctionInfo())
            return false;
        const int iArguments = pNode->GetNumberOfChildren();
        for (int i = 0; i < iArguments; ++i)
            if (!Straight(pNode->GetChild(i), i == 0 ? iFirstLine : iLine, iDepth))
                return false;
        PutWithOperand(iArguments == 0 ? iFirstLine : iLine, INSTR_PUSH, pFunction->GetIndex());
        Put(iLine, INSTR_CALL);
        return true;
    }
    case KelShape::LEAF: // taken by Straight
    case KelShape::OTHER: break;
    }
    switch (iType)
    {
    case NODE_SEQUENCE: return StraightSequence(pNode, iFirstLine, iDepth);
    case NODE_IF:
    {
        // [0]  F: JUMP_IF_FALSE -> E  [1]  E: JOIN -> F
        if (!Straight(pNode->GetChild(0), iFirstLine, iDepth))
            return false;
        const int iFalse = PutWithOperand(iLine, INSTR_JUMP_IF_FALSE, 0);
        if (!Straight(pNode->GetChild(1), iLine, iDepth))
            return false;
        SetTarget(iFalse, PutWithOperand(iLine, INSTR_JOIN, iFalse));
        return true;
    }
    case NODE_IF_ELSE:
    {
        // [0]  F: JUMP_IF_FALSE -> M  [1]  J: JUMP -> E  M: JOIN -> F  [2]  E: JOIN -> J
        const KelTreeNode* pElse = pNode->GetChild(2);
        if (!pElse || !Straight(pNode->GetChild(0), iFirstLine, iDepth))
            return false;
        const int iFalse = PutWithOperand(iLine, INSTR_JUMP_IF_FALSE, 0);
        if (!Straight(pNode->GetChild(1), iLine, iDepth))
            return false;
        const int iJump = PutWithOperand(iLine, INSTR_JUMP, 0);
        SetTarget(iFalse, PutWithOperand(iLine, INSTR_JOIN, iFalse));
        // The else branch keeps the lines of its own nodes.
        if (!Straight(pElse, pElse->GetLineNumber(), iDepth))
            return false;
        SetTarget(iJump, PutWithOperand(iLine, INSTR_JOIN, iJump));
        return true;
    }
    case NODE_WHILE:
    {
        // L: [0]  F: JUMP_IF_FALSE -> E  [1]  JUMP -> L  E: NOP
        const int iLoop = static_cast<int>(m_pucCodeAt - m_pucCode);
        if (!Straight(pNode->GetChild(0), iFirstLine, iDepth))
            return false;
        const int iFalse = PutWithOperand(iLine, INSTR_JUMP_IF_FALSE, 0);
        if (!Straight(pNode->GetChild(1), iLine, iDepth))
            return false;
        PutWithOperand(iLine, INSTR_JUMP, iLoop);
        SetTarget(iFalse, static_cast<int>(m_pucCodeAt - m_pucCode));
        PutNop(iLine);
        return true;
    }
    default:
        // Empty and erroneous statements, declarations, input: one NOP.
        PutNop(iFirstLine);
        return true;
    }
}

// [0] [1], for every sequence node down the list's left spine: the list
// starts with its empty statement, the statements follow in order, each
// stamped with the line of the sequence node that appends it. The spine of
// a short list is kept here, that of a longer one in m_Spine.
bool KelOutermostStatementTranslator::StraightSequence(const KelTreeNode* pNode, int iFirstLine, int iDepth)
{
    const KelTreeNode* apSpine[g_ciShortSpine];
    int iShort = 0;
    const KelTreeNode* pStart = pNode;
    for (; pStart->GetNodeType() == NODE_SEQUENCE && iShort < g_ciShortSpine; pStart = pStart->GetChild(0))
    {
        apSpine[iShort++] = pStart;
        if (!pStart->GetChild(0))
            return false;
    }
    if (pStart->GetNodeType() != NODE_SEQUENCE)
    {
        if (!Straight(pStart, iFirstLine, iDepth))
            return false;
        while (iShort > 0)
        {
            const KelTreeNode* pSequence = apSpine[--iShort];
            if (!Straight(pSequence->GetChild(1), pSequence->GetLineNumber(), iDepth))
                return false;
        }
        return true;
    }
    const size_t uiBegin = m_Spine.size();
    m_Spine.insert(m_Spine.end(), apSpine, apSpine + iShort);
    for (; pStart->GetNodeType() == NODE_SEQUENCE; pStart = pStart->GetChild(0))
    {
        m_Spine.push_back(pStart);
        if (!pStart->GetChild(0))
            return false;
    }
    if (!Straight(pStart, iFirstLine, iDepth))
        return false;
    for (size_t i = m_Spine.size(); i-- > uiBegin;)
    {
        const KelTreeNode* pSequence = m_Spine[i];
        if (!Straight(pSequence->GetChild(1), pSequence->GetLineNumber(), iDepth))
            return false;
    }
    m_Spine.resize(uiBegin);
    return true;
}
