#include "kelbytecodeencoder.h"

#include "kelcheck.h"
#include "kelcompiler.h"
#include "kelinstructionset.h"
#include "kelintinstr.h"
#include "kelsymbol.h"

KelByteCodeEncoder::KelByteCodeEncoder(std::vector<uint8_t>* pMap, uint8_t* pucCodeSegment, bool bEmit,
                                       KelOperandFault* pFault)
    : m_pMap(pMap), m_pucCodeSegment(pucCodeSegment), m_bEmit(bEmit), m_pFault(pFault)
{
}

bool KelByteCodeEncoder::Encode(KelIntInstr* pFirst, int& riCodeLength)
{
    // The walk's state in locals: the bytes it writes could be anything, so
    // members would be read again after every one.
    std::vector<uint8_t>* const pMap = m_pMap;
    uint8_t* const pucCodeSegment = m_pucCodeSegment;
    KEL_CHECK(!m_bEmit || pucCodeSegment || riCodeLength == 0);

    // The map records go straight into room made for all of them.
    uint8_t* pucRecord = nullptr;
    if (pMap)
    {
        size_t uiCount = 0;
        for (const KelIntInstr* pInstr = pFirst; pInstr; pInstr = pInstr->m_pNext)
            ++uiCount;
        const size_t uiMapStart = pMap->size();
        pMap->resize(uiMapStart + 4 * uiCount);
        pucRecord = pMap->data() + uiMapStart;
    }

    int iAddress = riCodeLength;
    if (!m_bEmit)
    {
        for (KelIntInstr* pInstr = pFirst; pInstr; pInstr = pInstr->m_pNext)
        {
            pInstr->m_iFinalAddress = iAddress;
            if (pucRecord)
                pucRecord = PutMapRecord(pucRecord, iAddress, pInstr->m_iOrigLineNumber);
            iAddress += KelByteCodeEncoding::g_Encoding.m_aucSize[static_cast<uint8_t>(pInstr->m_iOpcode)];
        }
        riCodeLength = iAddress;
        return true;
    }

    for (KelIntInstr* pInstr = pFirst; pInstr; pInstr = pInstr->m_pNext)
    {
        pInstr->m_iFinalAddress = iAddress;
        if (pucRecord)
            pucRecord = PutMapRecord(pucRecord, iAddress, pInstr->m_iOrigLineNumber);
        const int iOpcode = pInstr->m_iOpcode;
        const KelOperandKind Operand = KelByteCodeEncoding::g_Encoding.m_aOperand[static_cast<uint8_t>(iOpcode)];
        if (Operand == KelOperandKind::NONE)
        {
            if (iOpcode != INSTR_NOP)
                pucCodeSegment[iAddress++] = static_cast<uint8_t>(iOpcode);
            continue;
        }
        const bool bJump = Operand == KelOperandKind::JUMP;
        KEL_CHECK(bJump ? pInstr->m_pJumpTarget != nullptr : pInstr->m_pOperandSymbol != nullptr);
        const int iOperand = bJump ? pInstr->m_pJumpTarget->m_iFinalAddress : pInstr->m_pOperandSymbol->GetIndex();
        if (iOperand > KelByteCodeEncoding::g_ciMaxOperand)
        {
            // The map ends with the record of the instruction that failed.
            if (pMap)
                pMap->resize(static_cast<size_t>(pucRecord - pMap->data()));
            riCodeLength = iAddress + 1;
            const KelOperandFault Fault{bJump, pInstr->m_iOrigLineNumber};
            if (m_pFault)
                *m_pFault = Fault;
            else
                ReportOperandOutOfRange(Fault);
            return false;
        }
        uint8_t* const pucCode = pucCodeSegment + iAddress;
        pucCode[0] = static_cast<uint8_t>(iOpcode);
        pucCode[1] = static_cast<uint8_t>(iOperand);
        pucCode[2] = static_cast<uint8_t>(iOperand >> 8);
        iAddress += 3;
    }
    riCodeLength = iAddress;
    return true;
}

void KelByteCodeEncoder::ReportOperandOutOfRange(const KelOperandFault& Fault)
{
    KelReportedError& Error = g_ReportedErrors.emplace_back();
    Error.m_sMessage = Fault.m_bJump ? "KelIntInstr::CascadeCompileIntermediateToFinalByteCode : Jump target to address "
                               "out of 65535 range, script is too long."
                             : "KelIntInstr::CascadeCompileIntermediateToFinalByteCode : Symbol in DataTable out "
                               "of 65535 range, script is too long.";
    Error.m_iLine = Fault.m_iLine;
    ++g_iErrorCount;
}
