#ifndef KELBYTECODEENCODER_H
#define KELBYTECODEENCODER_H

#include "kelinstructionset.h"
#include "kelintinstr.h"
#include "kelsymbol.h"

class KelCompileState;

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Lays a list of intermediate instructions out as byte code, in list order:
// every instruction gets the address of its first byte, an instruction
// without an operand takes 1 byte, one with an operand 3 (the code, then the
// jump target's address or the symbol's data-table index, 16 bits, low byte
// first), and INSTR_NOP none at all. One map record of 4 bytes per
// instruction, NOPs included, relates the addresses to the source lines: the
// address, then the line, each 16 bits, low byte first; past 65535 both keep
// their low 16 bits.
//
// A compile encodes its list twice. The sizing pass (no code segment, not
// emitting) only gives the addresses and measures the code; the emitting
// pass, with a code segment of that length, writes the bytes. Since an
// instruction's size depends on its code alone, both passes give every
// instruction the same address, so a forward jump finds its target's
// address from the sizing pass.
class KelByteCodeEncoder
{
public:
    // An operand past 65535, found by an encoder that was told to keep it
    // for later instead of reporting it.
    struct KelOperandFault
    {
        bool m_bJump = false;
        int m_iLine = 0;
    };

    // Appends map records to pMap (none when null) and, when bEmit, writes
    // the bytes into pucCodeSegment. An operand out of range is reported
    // into pState, or with pFault stored there instead.
    KelByteCodeEncoder(std::vector<uint8_t>* pMap, uint8_t* pucCodeSegment, bool bEmit, KelCompileState* pState,
                       KelOperandFault* pFault = nullptr);

    // Encodes pFirst and every instruction after it, the first at address
    // riCodeLength; leaves riCodeLength behind the last one. Returns false
    // when a jump target or a symbol index does not fit the 16 bits of an
    // operand, after reporting why (or storing it), counted as an error
    // once reported; only the emitting pass can find that, and it stops
    // there.
    bool Encode(KelIntInstr* pFirst, int& riCodeLength);

    // The message of an operand past 65535: a message of its own, without a
    // code, at the instruction's line.
    static void ReportOperandOutOfRange(KelCompileState& State, const KelOperandFault& Fault);

    // The two passes over a short list whose count of instructions the
    // caller knows and whose buffers it keeps (one outermost statement):
    // the same addresses, bytes and records as Encode, without a count of
    // the list or a map that grows record by record.
    //
    // The sizing pass: gives every instruction from pFirst on its address,
    // the first at iAddress; returns the address behind the last one.
    static int AssignAddresses(KelIntInstr* pFirst, int iAddress);
    // The emitting pass, after AssignAddresses: writes the bytes from
    // pucCodeSegment + iAddress on, and one map record per instruction from
    // pucMap on.
    // Stops at an operand past 65535 and returns false with rFault set and
    // riRecords the records written, the failing instruction's included;
    // otherwise riRecords is the count of instructions.
    static bool EmitBytesAndMap(KelIntInstr* pFirst, int iAddress, uint8_t* pucCodeSegment, uint8_t* pucMap,
                                size_t& riRecords, KelOperandFault& rFault);

    // One map record. Addresses and lines past 65535 keep their low 16 bits.
    static uint8_t* PutMapRecord(uint8_t* pucRecord, int iAddress, int iLine);

private:

    std::vector<uint8_t>* m_pMap;
    uint8_t* m_pucCodeSegment;
    bool m_bEmit;
    KelCompileState* m_pState;
    KelOperandFault* m_pFault;
};

namespace KelByteCodeEncoding
{
// Largest value a 16-bit operand holds.
inline constexpr int g_ciMaxOperand = 65535;

// Size and operand kind by code, for the encoding loops: every instruction
// was checked against the instruction table when it was made.
struct KelEncodingTable
{
    uint8_t m_aucSize[256] = {};
    KelOperandKind m_aOperand[256] = {};
    constexpr KelEncodingTable()
    {
        // From the table's rows themselves: a constant expression may not
        // compare their addresses (which the sanitizers' checks would).
        for (int iCode = 0; iCode <= g_ciLastInstructionCode; ++iCode)
        {
            if (!KelInstructionSet::g_Table.m_bKnown[iCode])
                continue;
            const KelOperandKind Operand = KelInstructionSet::g_Table.m_Entries[iCode].m_Operand;
            m_aOperand[iCode] = Operand;
            m_aucSize[iCode] = iCode == INSTR_NOP ? 0 : (Operand == KelOperandKind::NONE ? 1 : 3);
        }
    }
};
inline constexpr KelEncodingTable g_Encoding;
}

// Inline: the two passes run once for every outermost statement, and they
// are short.
inline uint8_t* KelByteCodeEncoder::PutMapRecord(uint8_t* pucRecord, int iAddress, int iLine)
{
    if constexpr (std::endian::native == std::endian::little)
    {
        // One store instead of four.
        const uint32_t uiRecord = (static_cast<uint32_t>(iAddress) & 0xFFFF) | (static_cast<uint32_t>(iLine) << 16);
        std::memcpy(pucRecord, &uiRecord, 4);
    }
    else
    {
        pucRecord[0] = static_cast<uint8_t>(iAddress);
        pucRecord[1] = static_cast<uint8_t>(iAddress >> 8);
        pucRecord[2] = static_cast<uint8_t>(iLine);
        pucRecord[3] = static_cast<uint8_t>(iLine >> 8);
    }
    return pucRecord + 4;
}

inline int KelByteCodeEncoder::AssignAddresses(KelIntInstr* pFirst, int iAddress)
{
    for (KelIntInstr* pInstr = pFirst; pInstr; pInstr = pInstr->m_pNext)
    {
        pInstr->m_iFinalAddress = iAddress;
        iAddress += KelByteCodeEncoding::g_Encoding.m_aucSize[static_cast<uint8_t>(pInstr->m_iOpcode)];
    }
    return iAddress;
}

inline bool KelByteCodeEncoder::EmitBytesAndMap(KelIntInstr* pFirst, int iAddress, uint8_t* pucCodeSegment,
                                                uint8_t* pucMap, size_t& riRecords, KelOperandFault& rFault)
{
    uint8_t* pucRecord = pucMap;
    for (const KelIntInstr* pInstr = pFirst; pInstr; pInstr = pInstr->m_pNext)
    {
        pucRecord = PutMapRecord(pucRecord, iAddress, pInstr->m_iOrigLineNumber);
        const uint8_t ucCode = static_cast<uint8_t>(pInstr->m_iOpcode);
        uint8_t* const pucCode = pucCodeSegment + iAddress;
        const int iSize = KelByteCodeEncoding::g_Encoding.m_aucSize[ucCode];
        iAddress += iSize;
        if (iSize != 3)
        {
            if (iSize != 0) // a NOP takes no byte
                pucCode[0] = ucCode;
            continue;
        }
        pucCode[0] = ucCode;
        // An instruction with an operand: its symbol was checked when it was
        // made, and the translator gives every jump its target.
        const bool bJump = KelByteCodeEncoding::g_Encoding.m_aOperand[ucCode] == KelOperandKind::JUMP;
        const int iOperand = bJump ? pInstr->m_pJumpTarget->m_iFinalAddress : pInstr->m_pOperandSymbol->GetIndex();
        if (iOperand > KelByteCodeEncoding::g_ciMaxOperand)
        {
            riRecords = static_cast<size_t>(pucRecord - pucMap) / 4;
            rFault = KelOperandFault{bJump, pInstr->m_iOrigLineNumber};
            return false;
        }
        pucCode[1] = static_cast<uint8_t>(iOperand);
        pucCode[2] = static_cast<uint8_t>(iOperand >> 8);
    }
    riRecords = static_cast<size_t>(pucRecord - pucMap) / 4;
    return true;
}

#endif
