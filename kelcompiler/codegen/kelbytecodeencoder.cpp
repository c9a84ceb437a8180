#include "kelbytecodeencoder.h"

#include "kelcheck.h"
#include "kelcompiler.h"
#include "kelinstructionset.h"
#include "kelintinstr.h"
#include "kelsymbol.h"

namespace
{
// Largest value a 16-bit operand holds.
constexpr int g_ciMaxOperand = 65535;
}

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
    const bool bEmit = m_bEmit;
    KEL_CHECK(!bEmit || pucCodeSegment || riCodeLength == 0);
    for (KelIntInstr* pInstr = pFirst; pInstr; pInstr = pInstr->m_pNext)
    {
        pInstr->m_iFinalAddress = riCodeLength;
        if (pMap)
            AppendMapRecord(*pMap, *pInstr);
        if (pInstr->m_iOpcode == INSTR_NOP)
            continue;

        uint8_t* pucCodeTemp = bEmit ? pucCodeSegment + riCodeLength : nullptr;
        if (bEmit)
            *pucCodeTemp++ = static_cast<uint8_t>(pInstr->m_iOpcode);
        riCodeLength += 1;

        const KelOperandKind Operand = KelIntInstr::OperandKind(pInstr->m_iOpcode);
        if (Operand == KelOperandKind::NONE)
            continue;
        if (bEmit)
        {
            const bool bJump = Operand == KelOperandKind::JUMP;
            KEL_CHECK(bJump ? pInstr->m_pJumpTarget != nullptr : pInstr->m_pOperandSymbol != nullptr);
            const int iOperand = bJump ? pInstr->m_pJumpTarget->m_iFinalAddress : pInstr->m_pOperandSymbol->GetIndex();
            if (iOperand > g_ciMaxOperand)
            {
                const KelOperandFault Fault{bJump, pInstr->m_iOrigLineNumber};
                if (m_pFault)
                    *m_pFault = Fault;
                else
                    ReportOperandOutOfRange(Fault);
                return false;
            }
            *pucCodeTemp++ = static_cast<uint8_t>(iOperand);
            *pucCodeTemp++ = static_cast<uint8_t>(iOperand >> 8);
        }
        riCodeLength += 2;
    }
    return true;
}

void KelByteCodeEncoder::AppendMapRecord(std::vector<uint8_t>& rMap, const KelIntInstr& Instr)
{
    // Addresses and lines past 65535 keep their low 16 bits.
    const int iAddress = Instr.m_iFinalAddress;
    const int iLine = Instr.m_iOrigLineNumber;
    const uint8_t aucRecord[4] = {static_cast<uint8_t>(iAddress), static_cast<uint8_t>(iAddress >> 8),
                                  static_cast<uint8_t>(iLine), static_cast<uint8_t>(iLine >> 8)};
    rMap.insert(rMap.end(), aucRecord, aucRecord + 4);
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
