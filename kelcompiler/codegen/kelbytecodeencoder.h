#ifndef KELBYTECODEENCODER_H
#define KELBYTECODEENCODER_H

#include <cstdint>

#include <vector>

class KelIntInstr;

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
    // the bytes into pucCodeSegment. With pFault, an operand out of range
    // is stored there instead of being reported.
    KelByteCodeEncoder(std::vector<uint8_t>* pMap, uint8_t* pucCodeSegment, bool bEmit,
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
    static void ReportOperandOutOfRange(const KelOperandFault& Fault);

private:
    std::vector<uint8_t>* m_pMap;
    uint8_t* m_pucCodeSegment;
    bool m_bEmit;
    KelOperandFault* m_pFault;
};

#endif
