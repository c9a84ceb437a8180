/*
 * Turns a program image into a text listing of its atoms and instructions, helped by an optional
 * line map and an optional function table. The Set methods store the raw bytes, and Disassemble
 * then runs four checking steps followed by three writing steps. The steps share state: the loaded
 * program gives the sizes, decoding fills the instruction list and the address flags, and aligning
 * turns them into the lines to print. A failure in a checking step ends the run with m_sError and
 * no listing. Faults found while writing, such as a jump into the middle of an instruction, go to
 * m_Faults, and the listing is still finished.
 */
#include "keldisassembler.h"

#include "kelbyteorder.h"
#include "kelcataloguerow.h"
#include "kelcharacterrecord.h"
#include "kelcheck.h"
#include "kelimagefault.h"
#include "kelinstructionset.h"
#include "kelprogram.h"
#include "kelvmatom.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>

namespace
{
constexpr uint32_t s_uiImageHeaderSize = KelProgram::m_ciHeaderSize; // 276
constexpr uint32_t s_uiAtomSize = KelVMAtom::m_ciStoredSize;         // 5
constexpr uint32_t s_uiFunctionTableHeaderSize = 24;
constexpr uint32_t s_uiMapRecordSize = 4;

constexpr size_t s_uiNumberColumn = 6;      // addresses, lines and atom indices
constexpr size_t s_uiTypeColumn = 10;       // "QUATERNION"
constexpr size_t s_uiInstructionColumn = 20; // "JUMP_IF_FALSE 65535" is 19

// The built-in functions by position (the byte code's function index) and by
// identifier (what a function table or a function atom holds).
struct KelCatalogueIndex
{
    // The position counts through both row sets as one sequence, so the first driver function
    // follows directly after the last AI function.
    std::vector<const char*> m_NamesByPosition;
    std::unordered_map<int32_t, const char*> m_NamesByIdentifier;
};

const KelCatalogueIndex& GetCatalogue()
{
    // Built on the first call and kept for the life of the process. Only the name pointers are
    // stored, so the catalogue's strings must live as long as the index.
    static const KelCatalogueIndex s_Index = [] {
        KelCatalogueIndex Index;
        // The order of the two sets decides the positions. Swapping them would give wrong names to
        // function operands whenever no function table is supplied.
        for (const auto Rows : {GetAIFunctionRows(), GetDriverFunctionRows()})
        {
            for (const KelCatalogueRow& Row : Rows)
            {
                Index.m_NamesByPosition.push_back(Row.m_pName);
                // emplace leaves an existing entry alone, so if two rows share an identifier the
                // earlier one gives the name.
                Index.m_NamesByIdentifier.emplace(Row.m_iIdentifier, Row.m_pName);
            }
        }
        return Index;
    }();
    return s_Index;
}

std::string Number(int64_t iValue)
{
    return std::to_string(iValue);
}

std::string Hex32(uint32_t uiValue)
{
    char acText[16];
    std::snprintf(acText, sizeof(acText), "0x%08x", uiValue);
    return acText;
}

// "1 byte", "2 bytes".
std::string Counted(int64_t iCount, const char* pNoun)
{
    return Number(iCount) + " " + pNoun + (iCount == 1 ? "" : "s");
}

// Text that already fills the width comes back whole, so a long number shifts its row but loses no
// digits.
std::string PadLeft(const std::string& sText, size_t uiWidth)
{
    return sText.size() >= uiWidth ? sText : std::string(uiWidth - sText.size(), ' ') + sText;
}

std::string PadRight(const std::string& sText, size_t uiWidth)
{
    return sText.size() >= uiWidth ? sText : sText + std::string(uiWidth - sText.size(), ' ');
}

// Works by length and not by terminator, so a zero byte inside the text is kept and appears as
// \x00.
std::string Quote(const char* pText, size_t uiLength)
{
    std::string sQuoted = "\"";
    for (size_t i = 0; i < uiLength; ++i)
    {
        // Going through unsigned char keeps bytes from 128 up positive. Byte 0xe9 then prints as
        // \xe9, where a negative char would be widened to ffffffe9 and cut off by the small
        // buffer.
        const unsigned char ucChar = static_cast<unsigned char>(pText[i]);
        switch (ucChar)
        {
        case '"':
            sQuoted += "\\\"";
            break;
        case '\\':
            sQuoted += "\\\\";
            break;
        case '\n':
            sQuoted += "\\n";
            break;
        case '\r':
            sQuoted += "\\r";
            break;
        case '\t':
            sQuoted += "\\t";
            break;
        default:
            if (ucChar < 32 || ucChar >= 127)
            {
                char acEscape[8];
                std::snprintf(acEscape, sizeof(acEscape), "\\x%02x", ucChar);
                sQuoted += acEscape;
            }
            else
            {
                sQuoted += static_cast<char>(ucChar);
            }
            break;
        }
    }
    return sQuoted + "\"";
}

std::string Quote(const std::string& sText)
{
    return Quote(sText.data(), sText.size());
}

// The shortest text that reads back as the same single-precision value.
std::string FormatFloatBits(uint32_t uiBits)
{
    const float fValue = std::bit_cast<float>(uiBits);
    // Many bit patterns are NaN and their plain text doesn't tell them apart, so the bits are
    // printed as well.
    if (std::isnan(fValue))
    {
        return "nan(" + Hex32(uiBits) + ")";
    }
    char acText[64];
    const std::to_chars_result Result = std::to_chars(acText, acText + sizeof(acText), fValue);
    KEL_CHECK(Result.ec == std::errc());
    // to_chars writes no terminating zero, so the end of the text has to come from Result.ptr.
    return std::string(acText, Result.ptr);
}

// "(x, y, z)" of a block of uiWords single-precision words.
std::string FormatFloatBlock(const uint8_t* pucBlock, uint32_t uiWords)
{
    std::string sText = "(";
    for (uint32_t i = 0; i < uiWords; ++i)
    {
        if (i > 0)
        {
            sText += ", ";
        }
        // The caller must pass a block of at least 4 * uiWords bytes; word 2, for example, is read
        // from bytes 8 to 11.
        sText += FormatFloatBits(KelByteOrder::FetchUInt32(pucBlock + 4 * i));
    }
    return sText + ")";
}

std::string AtomTypeName(uint8_t ucType)
{
    switch (ucType)
    {
    case ATOM_TYPE_NONE:
        return "NONE";
    case ATOM_TYPE_FLOAT:
        return "FLOAT";
    case ATOM_TYPE_INT:
        return "INT";
    case ATOM_TYPE_STRING:
        return "STRING";
    case ATOM_TYPE_CHARACTER:
        return "CHARACTER";
    case ATOM_TYPE_FUNCTION:
        return "FUNCTION";
    case ATOM_TYPE_POINT:
        return "POINT";
    case ATOM_TYPE_WAYPOINT:
        return "WAYPOINT";
    case ATOM_TYPE_OBJECT:
        return "OBJECT";
    case ATOM_TYPE_QUATERNION:
        return "QUATERNION";
    default:
        // A type byte without a case of its own still gets a readable name made from its number,
        // so the listing doesn't stop at it.
        return "TYPE" + Number(ucType);
    }
}

std::string FormatCharacter(const KelCharacterRecord& Record)
{
    uint8_t aucStored[KelCharacterRecord::m_ciStoredSize];
    uint8_t aucUnset[KelCharacterRecord::m_ciStoredSize];
    Record.StoreBytes(aucStored);
    KelCharacterRecord().StoreBytes(aucUnset);
    // A record counts as unset when its stored bytes equal those of a default-constructed one.
    // Comparing the stored form keeps padding inside the struct out of the result. Both buffers
    // start uninitialised, so this relies on StoreBytes filling all m_ciStoredSize bytes.
    if (std::memcmp(aucStored, aucUnset, sizeof(aucStored)) == 0)
    {
        return "unset";
    }
    size_t uiNameLength = KelCharacterRecord::m_ciNameSize;
    // The name may fill the whole field without a terminator, so its length is found from the end.
    // Only trailing zeros are dropped: a, 0, b, 0, 0 has length 3 and prints as "a\x00b".
    while (uiNameLength > 0 && Record.m_acName[uiNameLength - 1] == '\0')
    {
        --uiNameLength;
    }
    return "id " + Number(Record.m_iCharacterId) + ", name " + Quote(Record.m_acName, uiNameLength) +
           ", instance " + Number(Record.m_iInstanceId);
}

uint32_t FetchUInt16(const uint8_t* pucSource)
{
    // The low byte comes first whatever the host's byte order: bytes 0x10 0x01 give 0x0110, which
    // is 272.
    return static_cast<uint32_t>(pucSource[0]) | (static_cast<uint32_t>(pucSource[1]) << 8);
}

std::string At(uint64_t uiOffset, const std::string& sDetail = "")
{
    return "offset " + std::to_string(uiOffset) + (sDetail.empty() ? "" : " (" + sDetail + ")");
}
}

KelDisassembler::KelDisassembler() = default;
KelDisassembler::~KelDisassembler() = default;

void KelDisassembler::SetImage(const std::string& sFilename, std::vector<uint8_t> Bytes)
{
    // Replaces the whole earlier input and marks it as given, even when Bytes is empty. Results of
    // a previous run stay as they are until Disassemble is called again.
    m_Image = {true, sFilename, std::move(Bytes)};
}

void KelDisassembler::SetMap(const std::string& sFilename, std::vector<uint8_t> Bytes)
{
    // An empty map still counts as given. AlignMap accepts it only when the code has no
    // instructions.
    m_Map = {true, sFilename, std::move(Bytes)};
}

void KelDisassembler::SetFunctionTable(const std::string& sFilename, std::vector<uint8_t> Bytes)
{
    m_FunctionTable = {true, sFilename, std::move(Bytes)};
}

// Always returns false, so that a checking step can record its error and leave in one return
// statement. An empty sPlace leaves out the place and its colon.
bool KelDisassembler::Fail(const KelInputFile& File, const std::string& sPlace, const std::string& sText)
{
    m_sError = File.m_sFilename + ": " + (sPlace.empty() ? "" : sPlace + ": ") + sText;
    return false;
}

// Gives the position in the image file as well as in the code, since the code follows the header:
// code address 10 is offset 286. The sum is done in 64 bits so that a large address cannot wrap.
std::string KelDisassembler::CodePlace(uint32_t uiAddress) const
{
    return At(s_uiImageHeaderSize + static_cast<uint64_t>(uiAddress), "code address " + Number(uiAddress));
}

// Needs an image set beforehand; the map and the function table may be absent. A result of true
// means that the listing was written, not that the image is free of faults, so callers have to
// look at m_Faults too.
bool KelDisassembler::Disassemble()
{
    // Everything derived from an earlier run is dropped, while the inputs stay, so the same object
    // can be run again after one input is replaced.
    m_sListing.clear();
    m_Faults.clear();
    m_sError.clear();
    m_pProgram.reset();
    m_Instructions.clear();
    m_bInstructionStart.clear();
    m_bIsLabel.clear();
    m_FunctionIdentifiers.clear();
    m_CodeLines.clear();

    KEL_CHECK(m_Image.m_bGiven);
    // The order matters. Decoding needs the loaded program and its code size, the function table
    // is compared with the image's function count, and the map is matched against the decoded
    // instructions. Evaluation stops at the first failure, so m_sError describes that one.
    if (!CheckImageLayout() || !DecodeCode() || !ReadFunctionTable() || !AlignMap())
    {
        m_Faults.clear();
        return false;
    }
    WriteHeader();
    WriteData();
    WriteCode();
    return true;
}

// The image loader checks the image, the one place where images are
// checked; its first fault names the place where the image stops making
// sense.
bool KelDisassembler::CheckImageLayout()
{
    const std::vector<uint8_t>& Bytes = m_Image.m_Bytes;
    // The program is loaded into a local pointer and handed to m_pProgram only on success, so a
    // refused image leaves no half-loaded program behind.
    auto pProgram = std::make_unique<KelProgram>();
    int32_t iTotalSize = 0;
    KelImageFault Fault;
    if (!pProgram->LoadFixupable(Bytes.data(), Bytes.size(), &iTotalSize, &Fault))
    {
        return Fail(m_Image, At(Fault.m_uiOffset, Fault.m_sPlace), Fault.m_sReason);
    }
    m_iCodeSize = pProgram->m_iCodeSegmentSize;
    // This count leaves out the functions. Operands number both in one sequence, functions first
    // and atoms after them, so an atom's operand index is m_iNumberOfFunctions plus its position.
    m_iAtomCount = pProgram->m_DataTable.m_iDataSize;
    m_iNumberOfFunctions = pProgram->m_DataTable.m_iNumberOfFunctions;
    m_uiStatedSize = static_cast<uint64_t>(iTotalSize);
    m_pProgram = std::move(pProgram);
    return true;
}

// Works in two passes. The first walks the code from address 0 and marks where each instruction
// starts; the second sets the labels, which has to wait because a jump may lead forward to code
// not yet decoded.
bool KelDisassembler::DecodeCode()
{
    const uint32_t uiCodeSize = static_cast<uint32_t>(m_iCodeSize);
    const uint8_t* pucCode = m_pProgram->m_pCodeSegment.get();
    // The extra entry stands for the address just after the last byte, which a jump may name.
    m_bInstructionStart.assign(static_cast<size_t>(uiCodeSize) + 1, false);
    m_bIsLabel.assign(static_cast<size_t>(uiCodeSize) + 1, false);

    uint32_t uiAddress = 0;
    while (uiAddress < uiCodeSize)
    {
        const int iCode = pucCode[uiAddress];
        const KelInstructionInfo* pInfo = GetInstructionInfo(iCode);
        if (!pInfo)
        {
            return Fail(m_Image, CodePlace(uiAddress), "unknown instruction code " + Number(iCode));
        }
        // NOPs exist only as map records, where AlignMap picks them up, so a zero byte at an
        // instruction's place means that the code is not well formed.
        if (iCode == INSTR_NOP)
        {
            return Fail(m_Image, CodePlace(uiAddress),
                        "instruction code 0 (NOP) takes no byte and cannot stand in the code");
        }
        const uint32_t uiSize = static_cast<uint32_t>(GetInstructionSize(iCode));
        // Comparing with the remaining bytes avoids an addition that could wrap. With 5 bytes of
        // code, a 3-byte instruction at address 3 has 2 bytes left and is refused. The check comes
        // before the operand is fetched, so that the fetch doesn't run past the code.
        if (uiSize > uiCodeSize - uiAddress)
        {
            return Fail(m_Image, CodePlace(uiAddress),
                        std::string("the code ends inside the operand of ") + pInfo->m_pMnemonic);
        }
        KelInstruction Instruction{uiAddress, iCode, pInfo->m_Operand != KelOperandKind::NONE, 0};
        if (Instruction.m_bHasOperand)
        {
            Instruction.m_uiOperand = FetchUInt16(pucCode + uiAddress + 1);
        }
        m_bInstructionStart[uiAddress] = true;
        m_Instructions.push_back(Instruction);
        uiAddress += uiSize;
    }
    m_bInstructionStart[uiCodeSize] = true; // the end of the code is a valid target

    // A JOIN's operand names the jump that lands on the JOIN: an address to
    // check like any other, but not a place that execution goes to.
    for (const KelInstruction& Instruction : m_Instructions)
    {
        // The range test must stand before the look-up in m_bInstructionStart, as an operand can
        // exceed the code size. A bad target gets no label and is no failure here; WriteCode
        // reports it through DescribeJumpFault.
        if (GetInstructionInfo(Instruction.m_iCode)->m_Operand == KelOperandKind::JUMP &&
            Instruction.m_iCode != INSTR_JOIN && Instruction.m_uiOperand <= uiCodeSize &&
            m_bInstructionStart[Instruction.m_uiOperand])
        {
            m_bIsLabel[Instruction.m_uiOperand] = true;
        }
    }
    return true;
}

bool KelDisassembler::ReadFunctionTable()
{
    // The table is optional. Without it DescribeSymbol names functions by their position in the
    // catalogue.
    if (!m_FunctionTable.m_bGiven)
    {
        return true;
    }
    const std::vector<uint8_t>& Bytes = m_FunctionTable.m_Bytes;
    const uint64_t uiFileSize = Bytes.size();
    // The function count is read from bytes 16 to 19, so the header must be complete first.
    if (uiFileSize < s_uiFunctionTableHeaderSize)
    {
        return Fail(m_FunctionTable, At(uiFileSize), "the file ends inside the 24-byte header");
    }
    const int32_t iCount = KelByteOrder::FetchInt32(Bytes.data() + 16);
    if (iCount < 0)
    {
        return Fail(m_FunctionTable, At(16), "function count " + Number(iCount) + " is negative");
    }
    // Calculated in 64 bits, because the largest count times 5 doesn't fit in 32. Three functions
    // need 24 + 3 * 5 = 39 bytes.
    const uint64_t uiNeeded = s_uiFunctionTableHeaderSize + static_cast<uint64_t>(iCount) * s_uiAtomSize;
    // The size must match exactly. This keeps the reads in the loop below inside the file and
    // limits the reserve to what the file can really hold.
    if (uiNeeded != uiFileSize)
    {
        return Fail(m_FunctionTable, At(16),
                    "a count of " + Counted(iCount, "function") + " needs " +
                        Number(static_cast<int64_t>(uiNeeded)) + " bytes, but the file has " +
                        Number(static_cast<int64_t>(uiFileSize)));
    }
    m_FunctionIdentifiers.reserve(static_cast<size_t>(iCount));
    for (int32_t i = 0; i < iCount; ++i)
    {
        // An entry is a type byte followed by a 4-byte identifier: function 2 starts at offset 24
        // + 2 * 5 = 34 and its identifier at 35.
        const uint64_t uiOffset = s_uiFunctionTableHeaderSize + static_cast<uint64_t>(i) * s_uiAtomSize;
        const uint8_t ucType = Bytes[uiOffset];
        if (ucType != ATOM_TYPE_FUNCTION)
        {
            return Fail(m_FunctionTable, At(uiOffset, "function " + Number(i)),
                        "atom type " + Number(ucType) + ", but a function table holds only FUNCTION atoms (6)");
        }
        m_FunctionIdentifiers.push_back(KelByteOrder::FetchInt32(Bytes.data() + uiOffset + 1));
    }
    // From here on m_FunctionIdentifiers has one entry for each function of the image, which lets
    // DescribeSymbol index it without a check of its own.
    if (iCount != m_iNumberOfFunctions)
    {
        return Fail(m_FunctionTable, At(16),
                    Counted(iCount, "function") + ", but " + m_Image.m_sFilename + " refers to " +
                        Number(m_iNumberOfFunctions) + " (its offset 268)");
    }
    return true;
}

// Pairs the map's records with the decoded instructions. The records stand
// in the order of the intermediate instructions; those of the NOPs share the
// address of what follows them.
bool KelDisassembler::AlignMap()
{
    if (!m_Map.m_bGiven)
    {
        // Without a map each instruction gets one line and no NOPs appear. The line number 0 is a
        // filler that WriteCode doesn't print.
        for (size_t i = 0; i < m_Instructions.size(); ++i)
        {
            m_CodeLines.push_back({m_Instructions[i].m_uiAddress, static_cast<int32_t>(i), 0});
        }
        return true;
    }
    const std::vector<uint8_t>& Bytes = m_Map.m_Bytes;
    const size_t uiLeftOver = Bytes.size() % s_uiMapRecordSize;
    if (uiLeftOver != 0)
    {
        return Fail(m_Map, At(Bytes.size() - uiLeftOver),
                    Counted(static_cast<int64_t>(uiLeftOver), "byte") + " left over after the last whole 4-byte record");
    }
    const size_t uiRecords = Bytes.size() / s_uiMapRecordSize;
    const uint32_t uiCodeSize = static_cast<uint32_t>(m_iCodeSize);
    // Addresses above 65535 keep only their low 16 bits in a record.
    const auto InSixteenBits = [](uint32_t uiAddress) {
        return Number(uiAddress) + (uiAddress > 0xFFFF ? " (" + Number(uiAddress & 0xFFFF) + " in 16 bits)" : "");
    };

    size_t uiNext = 0; // the next instruction without a record
    for (size_t j = 0; j < uiRecords; ++j)
    {
        const uint8_t* pucRecord = Bytes.data() + j * s_uiMapRecordSize;
        // A record holds the address in its first two bytes and the source line in the last two.
        const uint32_t uiAddress = FetchUInt16(pucRecord);
        const uint32_t uiLine = FetchUInt16(pucRecord + 2);
        // In a run of records with the same address, the last belongs to the instruction and those
        // before it to NOPs. With instructions at 0 and 3 and records for 0, 3, 3, the second
        // record is a NOP and the third is the instruction at 3.
        const bool bSameAsNext = j + 1 < uiRecords && FetchUInt16(pucRecord + s_uiMapRecordSize) == uiAddress;
        // Only the low 16 bits can be compared: an instruction at 65540 matches a record that says
        // 4. The lines below store the instruction's full address, so the listing shows 65540.
        if (uiNext < m_Instructions.size() && uiAddress == (m_Instructions[uiNext].m_uiAddress & 0xFFFF))
        {
            if (bSameAsNext)
            {
                // The index -1 marks a NOP. uiNext stays where it is, as the instruction still
                // waits for its own record.
                m_CodeLines.push_back({m_Instructions[uiNext].m_uiAddress, -1, uiLine});
            }
            else
            {
                m_CodeLines.push_back({m_Instructions[uiNext].m_uiAddress, static_cast<int32_t>(uiNext), uiLine});
                ++uiNext;
            }
        }
        else if (uiNext == m_Instructions.size() && uiAddress == (uiCodeSize & 0xFFFF))
        {
            m_CodeLines.push_back({uiCodeSize, -1, uiLine});
        }
        else
        {
            return Fail(m_Map, At(j * s_uiMapRecordSize),
                        "address " + Number(uiAddress) + ", but " +
                            (uiNext < m_Instructions.size()
                                 ? "the next instruction is at " + InSixteenBits(m_Instructions[uiNext].m_uiAddress)
                                 : "the code ends at " + InSixteenBits(uiCodeSize)));
        }
    }
    // Each instruction needs a record, so a map that stops early is refused even if all its
    // records matched.
    if (uiNext < m_Instructions.size())
    {
        return Fail(m_Map, At(Bytes.size()),
                    "the map ends before the record of the instruction at " +
                        Number(m_Instructions[uiNext].m_uiAddress));
    }
    return true;
}

void KelDisassembler::WriteHeader()
{
    const uint64_t uiFileSize = m_Image.m_Bytes.size();
    std::string sSize = "as stated";
    if (uiFileSize != m_uiStatedSize)
    {
        // A shorter file has been refused by the layout check.
        sSize = Number(static_cast<int64_t>(m_uiStatedSize)) + " stated";
        // Extra bytes are a fault and not a failure, since the image itself loaded completely. A
        // file of 304 bytes with 300 stated gives "4 bytes after the end of the image" at offset
        // 300.
        m_Faults.push_back(m_Image.m_sFilename + ": " + At(m_uiStatedSize) + ": " +
                           Counted(static_cast<int64_t>(uiFileSize - m_uiStatedSize), "byte") +
                           " after the end of the image");
    }
    m_sListing += "image " + Quote(m_pProgram->m_szName, std::strlen(m_pProgram->m_szName)) + ": code " +
                  Counted(m_iCodeSize, "byte") + ", " + Counted(m_iAtomCount, "atom") + " after " +
                  Counted(m_iNumberOfFunctions, "function") + ", file " +
                  Counted(static_cast<int64_t>(uiFileSize), "byte") + " (" + sSize + ")\n";
    if (m_Map.m_bGiven)
    {
        m_sListing += "map " + Quote(m_Map.m_sFilename) + ": " +
                      Counted(static_cast<int64_t>(m_Map.m_Bytes.size() / s_uiMapRecordSize), "record") + "\n";
    }
    if (m_FunctionTable.m_bGiven)
    {
        m_sListing += "functions " + Quote(m_FunctionTable.m_sFilename) + ": " +
                      Counted(static_cast<int64_t>(m_FunctionIdentifiers.size()), "identifier") + "\n";
    }
}

void KelDisassembler::WriteData()
{
    m_sListing += "data\n";
    for (int32_t i = 0; i < m_iAtomCount; ++i)
    {
        // Prints the number that operands in the code use, so a reader can look up an operand
        // directly. With 3 functions the first atom is listed as 3, while GetAtomAt takes the
        // position 0.
        const int64_t iIndex = static_cast<int64_t>(m_iNumberOfFunctions) + i;
        const KelVMAtom* pAtom = m_pProgram->m_DataTable.GetAtomAt(i);
        m_sListing += PadLeft(Number(iIndex), s_uiNumberColumn) + "  " +
                      PadRight(AtomTypeName(pAtom->m_Type), s_uiTypeColumn) + "  " + DescribeAtomValue(i) + "\n";
    }
}

// Prints m_CodeLines in order, with a label line before each address that a jump leads to. A bad
// operand is noted both beside its instruction and in m_Faults, and the walk goes on.
void KelDisassembler::WriteCode()
{
    const bool bWithLines = m_Map.m_bGiven;
    const uint32_t uiCodeSize = static_cast<uint32_t>(m_iCodeSize);
    m_sListing += "code\n";
    m_sListing += bWithLines ? "  addr  line  instruction\n" : "  addr  instruction\n";

    const auto WriteLabel = [this](uint32_t uiAddress) {
        m_sListing += PadLeft(Number(uiAddress), s_uiNumberColumn) + ":\n";
    };
    // Needed because the starting value 0 of uiLastAddress is also a real address; without the
    // flag a label at address 0 would be lost.
    bool bAnyLine = false;
    uint32_t uiLastAddress = 0;
    for (const KelCodeLine& Line : m_CodeLines)
    {
        // NOPs share the address of the instruction after them, so the label is written only
        // before the first line of such a group.
        if ((!bAnyLine || Line.m_uiAddress != uiLastAddress) && m_bIsLabel[Line.m_uiAddress])
        {
            WriteLabel(Line.m_uiAddress);
        }
        bAnyLine = true;
        uiLastAddress = Line.m_uiAddress;

        std::string sText = PadLeft(Number(Line.m_uiAddress), s_uiNumberColumn);
        if (bWithLines)
        {
            sText += PadLeft(Number(Line.m_uiLine), s_uiNumberColumn);
        }
        sText += "  ";
        // A NOP line has no entry in m_Instructions, so it must be finished before the index is
        // used below.
        if (Line.m_iInstruction < 0)
        {
            m_sListing += sText + GetInstructionInfo(INSTR_NOP)->m_pMnemonic + "\n";
            continue;
        }

        const KelInstruction& Instruction = m_Instructions[static_cast<size_t>(Line.m_iInstruction)];
        const KelInstructionInfo* pInfo = GetInstructionInfo(Instruction.m_iCode);
        std::string sInstruction = pInfo->m_pMnemonic;
        if (Instruction.m_bHasOperand)
        {
            sInstruction += " " + Number(Instruction.m_uiOperand);
        }
        std::string sFault;
        std::string sComment;
        if (pInfo->m_Operand == KelOperandKind::SYMBOL)
        {
            // Either the returned text or sFault is filled: an operand beyond the last atom gives
            // an empty text and a fault.
            sComment = DescribeSymbol(Instruction.m_uiOperand, sFault);
        }
        else if (pInfo->m_Operand == KelOperandKind::JUMP)
        {
            // JOIN operands are checked here as well, although they set no label.
            sFault = DescribeJumpFault(Instruction.m_uiOperand);
        }
        if (!sFault.empty())
        {
            sComment = "error: " + sFault;
            m_Faults.push_back(m_Image.m_sFilename + ": " + CodePlace(Instruction.m_uiAddress) + ": " + sInstruction +
                               ": " + sFault);
        }
        if (sComment.empty())
        {
            m_sListing += sText + sInstruction + "\n";
        }
        else
        {
            m_sListing += sText + PadRight(sInstruction, s_uiInstructionColumn) + " ; " + sComment + "\n";
        }
    }
    // No instruction starts at the end address, so a label there is still to be written, unless
    // NOPs at the end of the map already brought it out in the loop.
    if (m_bIsLabel[uiCodeSize] && !(bAnyLine && uiLastAddress == uiCodeSize))
    {
        WriteLabel(uiCodeSize);
    }
}

// Takes the atom's position without the functions in front of it, not the operand index. Atoms of
// the pointer types are checked for null before they are read.
std::string KelDisassembler::DescribeAtomValue(int32_t iAtom) const
{
    const KelVMAtom* pAtom = m_pProgram->m_DataTable.GetAtomAt(iAtom);
    switch (pAtom->m_Type)
    {
    case ATOM_TYPE_INT:
    case ATOM_TYPE_WAYPOINT:
    case ATOM_TYPE_OBJECT:
        // The cast restores the sign: raw bits 0xffffffff print as -1 and not as 4294967295.
        return Number(static_cast<int32_t>(pAtom->GetRawBits()));
    case ATOM_TYPE_FLOAT:
        return FormatFloatBits(pAtom->GetRawBits());
    case ATOM_TYPE_STRING:
        KEL_CHECK(pAtom->m_Data.ATOM_STRING); // the image loader gives every string its text
        return Quote(pAtom->m_Data.ATOM_STRING, std::strlen(pAtom->m_Data.ATOM_STRING));
    case ATOM_TYPE_CHARACTER:
        KEL_CHECK(pAtom->m_Data.ATOM_CHARACTER);
        return FormatCharacter(*pAtom->m_Data.ATOM_CHARACTER);
    case ATOM_TYPE_POINT:
        KEL_CHECK(pAtom->m_Data.ATOM_POINT);
        return FormatFloatBlock(pAtom->m_Data.ATOM_POINT, KelVMAtom::m_ciPointBlockSize / 4);
    case ATOM_TYPE_QUATERNION:
        KEL_CHECK(pAtom->m_Data.ATOM_QUATERNION);
        return FormatFloatBlock(pAtom->m_Data.ATOM_QUATERNION, KelVMAtom::m_ciQuaternionBlockSize / 4);
    case ATOM_TYPE_FUNCTION:
    {
        const int32_t iIdentifier = static_cast<int32_t>(pAtom->GetRawBits());
        const char* pName = FindFunctionName(iIdentifier);
        return Number(iIdentifier) + (pName ? std::string(" (") + pName + ")" : "");
    }
    default:
        // Covers NONE and types without a case; what their bits mean is not known here, so they
        // are printed unchanged.
        return Hex32(pAtom->GetRawBits());
    }
}

// Returns null for an identifier that is not in the catalogue. Identifiers come from the input
// files, so callers have to handle that; they print the bare number instead.
const char* KelDisassembler::FindFunctionName(int32_t iIdentifier) const
{
    const auto& ByIdentifier = GetCatalogue().m_NamesByIdentifier;
    const auto Found = ByIdentifier.find(iIdentifier);
    return Found == ByIdentifier.end() ? nullptr : Found->second;
}

// Sorts the operand into function, atom or neither. With 3 functions and 2 atoms, operand 1 is a
// function, operand 4 is the atom at position 1, and operand 5 sets sFault to "no atom 5 (atoms 3
// to 4)".
std::string KelDisassembler::DescribeSymbol(uint32_t uiIndex, std::string& sFault) const
{
    const int64_t iIndex = uiIndex;
    if (iIndex < m_iNumberOfFunctions)
    {
        if (m_FunctionTable.m_bGiven)
        {
            // The table's count equals the image's function count.
            const int32_t iIdentifier = m_FunctionIdentifiers[uiIndex];
            const char* pName = FindFunctionName(iIdentifier);
            return pName ? pName : "function " + Number(iIdentifier);
        }
        const auto& Names = GetCatalogue().m_NamesByPosition;
        // A position beyond the catalogue is described but raises no fault, as the image does
        // declare that function.
        return uiIndex < Names.size() ? Names[uiIndex] : "not in the catalogue";
    }
    const int64_t iAtom = iIndex - m_iNumberOfFunctions;
    if (iAtom < m_iAtomCount)
    {
        const KelVMAtom* pAtom = m_pProgram->m_DataTable.GetAtomAt(static_cast<int32_t>(iAtom));
        return AtomTypeName(pAtom->m_Type) + " " + DescribeAtomValue(static_cast<int32_t>(iAtom));
    }
    if (m_iAtomCount == 0)
    {
        sFault = "no atom " + Number(iIndex) + " (there are no atoms)";
    }
    else if (m_iAtomCount == 1)
    {
        sFault = "no atom " + Number(iIndex) + " (the only atom is " + Number(m_iNumberOfFunctions) + ")";
    }
    else
    {
        // The last index is calculated in 64 bits because the two counts are 32-bit and their sum
        // might not fit.
        sFault = "no atom " + Number(iIndex) + " (atoms " + Number(m_iNumberOfFunctions) + " to " +
                 Number(static_cast<int64_t>(m_iNumberOfFunctions) + m_iAtomCount - 1) + ")";
    }
    return "";
}

// Returns an empty text for a good target, which includes the address just after the last
// instruction.
std::string KelDisassembler::DescribeJumpFault(uint32_t uiTarget) const
{
    const uint32_t uiCodeSize = static_cast<uint32_t>(m_iCodeSize);
    if (uiTarget > uiCodeSize)
    {
        return "past the end of the code (" + Counted(m_iCodeSize, "byte") + ")";
    }
    if (m_bInstructionStart[uiTarget])
    {
        return "";
    }
    uint32_t uiStart = uiTarget;
    // Steps back to the instruction that covers the target. If a 3-byte instruction starts at 3,
    // target 5 goes to 4 and then 3, and 3 is reported.
    while (!m_bInstructionStart[uiStart]) // address 0 starts an instruction when there is code
    {
        --uiStart;
    }
    return "inside the instruction at " + Number(uiStart);
}
