#include "keloutermoststatementtranslator.h"

#include "kelarena.h"
#include "kelcheck.h"
#include "kelcompiler.h"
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
}

bool KelOutermostStatementTranslator::CanSucceed()
{
    if (g_iErrorCount != 0 || g_pPendingIdentifier)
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
    }
    m_Map.reserve(std::min(uiScannedSize, g_ciLargestReservation / g_ciMapBytesPerScannedByte) *
                  g_ciMapBytesPerScannedByte);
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
    if (!CanSucceed())
        return;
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

void KelOutermostStatementTranslator::Encode(KelIntInstr* pFirst)
{
    // After an operand out of range nothing more is laid out: that one is
    // the fault to report.
    if (m_bFaulted)
        return;
    // No instruction takes more than 3 bytes. A script whose code would pass
    // the image's 31-bit sizes is far beyond the memory a compile of the
    // whole list would take, and fails the same way.
    const int64_t iInstructions = static_cast<int64_t>(m_Translator.GetInstructionsMade());
    if (m_iCodeLength + 3 * iInstructions > g_ciLargestCodeLength)
        throw std::bad_alloc();

    int iLength = m_iCodeLength;
    pFirst->CascadeCompileIntermediateToFinalByteCode(nullptr, nullptr, iLength, false);
    GrowCode(static_cast<size_t>(iLength));
    int iAddress = m_iCodeLength;
    KelByteCodeEncoder Encoder(&m_Map, m_pCode.get(), true, &m_Fault);
    if (!Encoder.Encode(pFirst, iAddress))
    {
        m_bFaulted = true;
        return;
    }
    KEL_CHECK(iAddress == iLength && "both encoder passes give the same length");
    m_iCodeLength = iLength;
}

bool KelOutermostStatementTranslator::Finish()
{
    KEL_CHECK(HasCode() && "KelOutermostStatementTranslator::Finish");
    if (m_bFaulted)
    {
        KelByteCodeEncoder::ReportOperandOutOfRange(m_Fault);
        m_Map.clear();
        return false;
    }
    // The list's first instruction, the NOP at address 0, has the last
    // statement's line.
    KEL_CHECK(m_Map.size() >= 4);
    m_Map[2] = static_cast<uint8_t>(m_iLastLine);
    m_Map[3] = static_cast<uint8_t>(m_iLastLine >> 8);
    return true;
}

std::unique_ptr<uint8_t[]> KelOutermostStatementTranslator::TakeCode()
{
    if (m_iCodeLength == 0)
        m_pCode.reset();
    m_uiCodeCapacity = 0;
    return std::move(m_pCode);
}
