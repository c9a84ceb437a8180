#include "kelbytecodeencoder.h"

#include "kelcheck.h"
#include "kelcompilestate.h"
#include "kelinstructionset.h"
#include "kelintinstr.h"
#include "kelsymbol.h"

KelByteCodeEncoder::KelByteCodeEncoder(std::vector<uint8_t>* pMap, uint8_t* pucCodeSegment, bool bEmit,
                                       KelCompileState* pState, KelOperandFault* pFault)
    : m_pMap(pMap), m_pucCodeSegment(pucCodeSegment), m_bEmit(bEmit), m_pState(pState), m_pFault(pFault)
{
    KEL_CHECK((pState || pFault) && "KelByteCodeEncoder: a fault has somewhere to go");
}

bool KelByteCodeEncoder::Encode(KelIntInstr* pFirst, int& riCodeLength)
{
    KEL_CHECK(!m_bEmit || m_pucCodeSegment || riCodeLength == 0);
    // A list made by hand may lack operands the translator always gives.
    size_t uiCount = 0;
    for (const KelIntInstr* pInstr = pFirst; pInstr; pInstr = pInstr->m_pNext, ++uiCount)
    {
        const KelOperandKind Operand =
            KelByteCodeEncoding::g_Encoding.m_aOperand[static_cast<uint8_t>(pInstr->m_iOpcode)];
        KEL_CHECK(Operand == KelOperandKind::NONE ||
                  (Operand == KelOperandKind::JUMP ? pInstr->m_pJumpTarget != nullptr
                                                   : pInstr->m_pOperandSymbol != nullptr));
    }
    const int iEnd = AssignAddresses(pFirst, riCodeLength);

    // The map records go straight into room made for all of them; the
    // emitting pass writes them whether or not the caller keeps them.
    std::vector<uint8_t> Unkept;
    std::vector<uint8_t>& rMap = m_pMap ? *m_pMap : Unkept;
    const size_t uiMapStart = rMap.size();
    if (m_pMap || m_bEmit)
        rMap.resize(uiMapStart + 4 * uiCount);

    if (!m_bEmit)
    {
        if (m_pMap)
        {
            uint8_t* pucRecord = rMap.data() + uiMapStart;
            for (const KelIntInstr* pInstr = pFirst; pInstr; pInstr = pInstr->m_pNext)
                pucRecord = PutMapRecord(pucRecord, pInstr->m_iFinalAddress, pInstr->m_iOrigLineNumber);
        }
        riCodeLength = iEnd;
        return true;
    }

    size_t uiRecords = 0;
    KelOperandFault Fault;
    if (EmitBytesAndMap(pFirst, riCodeLength, m_pucCodeSegment, rMap.data() + uiMapStart, uiRecords, Fault))
    {
        riCodeLength = iEnd;
        return true;
    }
    // The map ends with the record of the instruction that failed; the code
    // length counts that instruction's code byte.
    rMap.resize(uiMapStart + 4 * uiRecords);
    const KelIntInstr* pFailed = pFirst;
    for (size_t i = 1; i < uiRecords; ++i)
        pFailed = pFailed->m_pNext;
    riCodeLength = pFailed->m_iFinalAddress + 1;
    if (m_pFault)
        *m_pFault = Fault;
    else
        ReportOperandOutOfRange(*m_pState, Fault);
    return false;
}

void KelByteCodeEncoder::ReportOperandOutOfRange(KelCompileState& State, const KelOperandFault& Fault)
{
    State.ReportUncoded(Fault.m_bJump ? "KelIntInstr::CascadeCompileIntermediateToFinalByteCode : Jump target to "
                                        "address out of 65535 range, script is too long."
                                      : "KelIntInstr::CascadeCompileIntermediateToFinalByteCode : Symbol in "
                                        "DataTable out of 65535 range, script is too long.",
                        Fault.m_iLine);
}
