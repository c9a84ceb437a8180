#include "keloutermoststatementtranslator.h"

#include "kelcompilestate.h"
#include "keltreenode.h"
#include "kelwarninganalyzer.h"

#include "kelarena.h"
#include "kelcheck.h"
#include "kelcompilestate.h"
#include "kelhugepages.h"
#include "kelintinstr.h"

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
}

void KelOutermostStatementTranslator::BeginScript(const KelTreeNode* pEmptyStatement)
{
    KEL_CHECK(!m_bBegun && "KelOutermostStatementTranslator::BeginScript");
    m_bBegun = true;
    KelIntInstr* pTail = nullptr;
    KelIntInstr* pHead = m_Translator.Translate(pEmptyStatement, m_Arena, pTail);
    m_iLastLine = pHead->GetOrigLineNumber();
    Encode(pHead);
    m_Arena.Reset();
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
    KelIntInstr* pTail = nullptr;
    KelIntInstr* pFirst = m_Translator.Translate(pStatement, m_Arena, pTail);
    pFirst->SetOrigLineNumber(iSequenceLine);
    m_iLastLine = iSequenceLine;
    Encode(pFirst);
    m_Arena.Reset();
}

void KelOutermostStatementTranslator::GrowCode(size_t uiLength)
{
    if (uiLength <= m_uiCodeCapacity)
        return;
    const size_t uiCapacity = std::max({uiLength, 2 * m_uiCodeCapacity, size_t{4096}});
    auto pCode = std::make_unique_for_overwrite<uint8_t[]>(uiCapacity);
    if (m_iCodeLength > 0)
        std::memcpy(pCode.get(), m_pCode.get(), static_cast<size_t>(m_iCodeLength));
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
    GrowCode(static_cast<size_t>(iLength));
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
    return std::move(m_Map);
}

std::unique_ptr<uint8_t[]> KelOutermostStatementTranslator::TakeCode()
{
    if (m_iCodeLength == 0)
        m_pCode.reset();
    m_uiCodeCapacity = 0;
    return std::move(m_pCode);
}
