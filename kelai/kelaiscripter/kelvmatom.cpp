/*
 * Holds one typed value and turns it into and out of two byte forms: an image form, where a 5-byte
 * entry points at extra data stored further on, and a streamed form, where the payload follows the
 * type byte. The type byte decides which union member is live, so freeing, saving and loading all
 * branch on it. Saving an image takes an entry pass and then an extra-data pass over the same
 * unchanged atoms in the same order, because the entries hold offsets summed from the block sizes.
 * Code that needs a new block builds it before releasing the old one, so a failure leaves the atom
 * as it was.
 */
#include "kelvmatom.h"

#include "kelimagefault.h"

#include "kelbyteorder.h"
#include "kelcharacterrecord.h"
#include "kelcheck.h"
#include "kelstream.h"

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

KelVMAtom::~KelVMAtom()
{
    Clear();
}

KelVMAtom::KelVMAtom(KelVMAtom&& Other) noexcept
    : m_Type(Other.m_Type), m_bBorrowedText(Other.m_bBorrowedText), m_uiBorrowedSize(Other.m_uiBorrowedSize)
{
    // The union is copied as raw bytes, whichever member is live. For a pointer type this hands
    // over the address itself, so a moved borrowed text still points into its holder's block.
    std::memcpy(&m_Data, &Other.m_Data, sizeof(m_Data));
    Other.m_Type = ATOM_TYPE_NONE;
    Other.m_bBorrowedText = false;
    Other.m_uiBorrowedSize = 0;
    // Without the reset of type and pointer, both atoms would free the same block.
    Other.ZeroData();
}

KelVMAtom& KelVMAtom::operator=(KelVMAtom&& Other) noexcept
{
    // On a self-move, Clear would free the block and zero the pointer before it could be taken
    // over.
    if (this != &Other)
    {
        Clear();
        m_Type = Other.m_Type;
        m_bBorrowedText = Other.m_bBorrowedText;
        m_uiBorrowedSize = Other.m_uiBorrowedSize;
        std::memcpy(&m_Data, &Other.m_Data, sizeof(m_Data));
        Other.m_Type = ATOM_TYPE_NONE;
        Other.m_bBorrowedText = false;
        Other.m_uiBorrowedSize = 0;
        Other.ZeroData();
    }
    return *this;
}

void KelVMAtom::Clear()
{
    switch (m_Type)
    {
    case ATOM_TYPE_STRING:
        // A borrowed text may lie in the middle of its table's text block, so it must not be
        // passed to delete[].
        if (!m_bBorrowedText)
            delete[] m_Data.ATOM_STRING;
        break;
    case ATOM_TYPE_CHARACTER:
        delete m_Data.ATOM_CHARACTER;
        break;
    // Point and quaternion blocks are allocated as uint8_t arrays, here and in LoadFixupable, so
    // the array form of delete is required.
    case ATOM_TYPE_POINT:
        delete[] m_Data.ATOM_POINT;
        break;
    case ATOM_TYPE_QUATERNION:
        delete[] m_Data.ATOM_QUATERNION;
        break;
    default:
        break;
    }
    // After this the atom owns nothing, so a second Clear, or the destructor after a Clear, frees
    // nothing twice.
    m_Type = ATOM_TYPE_NONE;
    m_bBorrowedText = false;
    m_uiBorrowedSize = 0;
    ZeroData();
}

void KelVMAtom::SetString(const char* pText)
{
    // The copy is finished before Clear, so pText may be this atom's own text, and a failed
    // allocation leaves the old value in place.
    std::unique_ptr<char[]> pCopy;
    if (pText)
    {
        const size_t uiSize = std::strlen(pText) + 1;
        pCopy = std::make_unique<char[]>(uiSize);
        std::memcpy(pCopy.get(), pText, uiSize);
    }
    Clear();
    m_Type = ATOM_TYPE_STRING;
    m_Data.ATOM_STRING = pCopy.release();
}

void KelVMAtom::SetCharacter()
{
    auto pRecord = std::make_unique<KelCharacterRecord>();
    Clear();
    m_Type = ATOM_TYPE_CHARACTER;
    m_Data.ATOM_CHARACTER = pRecord.release();
}

void KelVMAtom::SetPoint()
{
    // make_unique zero-fills the array, which is where the promised zero bytes come from. Load
    // relies on this for atoms that carry no payload.
    auto pBlock = std::make_unique<uint8_t[]>(m_ciPointBlockSize);
    Clear();
    m_Type = ATOM_TYPE_POINT;
    m_Data.ATOM_POINT = pBlock.release();
}

void KelVMAtom::SetQuaternion()
{
    auto pBlock = std::make_unique<uint8_t[]>(m_ciQuaternionBlockSize);
    Clear();
    m_Type = ATOM_TYPE_QUATERNION;
    m_Data.ATOM_QUATERNION = pBlock.release();
}

// Must agree byte for byte with what StoreFixupableExtraData writes, since the offsets of all
// later atoms are summed from it. The text "abc" counts 4, and a null text counts 1 for its lone
// zero byte.
uint64_t KelVMAtom::GetOwnExtraDataSize() const
{
    switch (m_Type)
    {
    case ATOM_TYPE_STRING:
        return m_Data.ATOM_STRING ? static_cast<uint64_t>(std::strlen(m_Data.ATOM_STRING)) + 1 : 1;
    case ATOM_TYPE_CHARACTER:
        return KelCharacterRecord::m_ciStoredSize;
    case ATOM_TYPE_POINT:
        return m_ciPointBlockSize;
    case ATOM_TYPE_QUATERNION:
        return m_ciQuaternionBlockSize;
    default:
        return 0;
    }
}

uint32_t KelVMAtom::SaveFixupable(FILE* pFile, uint32_t uiDataOffset, bool bFirstPass) const
{
    KEL_CHECK(pFile);
    // One write per atom and pass: the bytes are made in memory first.
    if (bFirstPass)
    {
        uint8_t aucEntry[m_ciStoredSize];
        const uint32_t uiNext = StoreFixupableEntry(aucEntry, uiDataOffset);
        std::fwrite(aucEntry, 1, sizeof(aucEntry), pFile);
        return uiNext;
    }
    // A text can be longer than the stack buffer below, so it goes to the file directly. A null
    // text falls through and is stored as one zero byte.
    if (m_Type == ATOM_TYPE_STRING && m_Data.ATOM_STRING)
    {
        std::fwrite(m_Data.ATOM_STRING, 1, std::strlen(m_Data.ATOM_STRING) + 1, pFile);
        return 0;
    }
    // Every other block is at most a character record.
    static_assert(KelCharacterRecord::m_ciStoredSize >= static_cast<int32_t>(m_ciPointBlockSize) &&
                  KelCharacterRecord::m_ciStoredSize >= static_cast<int32_t>(m_ciQuaternionBlockSize));
    uint8_t aucData[KelCharacterRecord::m_ciStoredSize];
    // For a plain atom the returned end equals the start of the buffer, and nothing is written.
    const uint8_t* pucEnd = StoreFixupableExtraData(aucData);
    if (pucEnd != aucData)
        std::fwrite(aucData, 1, static_cast<size_t>(pucEnd - aucData), pFile);
    return 0;
}

uint32_t KelVMAtom::StoreFixupableEntry(uint8_t* pucEntry, uint32_t uiDataOffset) const
{
    pucEntry[0] = static_cast<uint8_t>(m_Type);
    // Offsets chain from atom to atom. For an INT, the STRING "hi" and a POINT in a table at
    // offset 0, the entries take 15 bytes: the INT returns 15 unchanged, the STRING stores 15 and
    // returns 18, and the POINT stores 18 and returns 30.
    if (IsPointerType(m_Type))
    {
        // The caller has made sure that the whole image stays below
        // 2 GiB, so the running offset cannot wrap.
        KelByteOrder::StoreUInt32(pucEntry + 1, uiDataOffset);
        return uiDataOffset + static_cast<uint32_t>(GetFixupableExtraDataSize());
    }
    // An object atom's value means nothing outside the running game.
    KelByteOrder::StoreUInt32(pucEntry + 1, m_Type == ATOM_TYPE_OBJECT ? 0 : GetRawBits());
    return uiDataOffset;
}

uint8_t* KelVMAtom::StoreFixupableExtraData(uint8_t* pucData) const
{
    // Only a string may lack its block (a string variable that was never
    // given a text); the other pointer types are made with theirs.
    KEL_CHECK(!IsPointerType(m_Type) || m_Type == ATOM_TYPE_STRING || m_Data.ATOM_POINT);
    switch (m_Type)
    {
    case ATOM_TYPE_STRING:
        // The kept size saves a strlen, and it is the same number that GetFixupableExtraDataSize
        // reported for the offsets.
        if (m_bBorrowedText)
        {
            std::memcpy(pucData, m_Data.ATOM_STRING, m_uiBorrowedSize);
            return pucData + m_uiBorrowedSize;
        }
        // A null text leaves the image as an empty one: LoadFixupable finds the single zero byte
        // and allocates a one-byte string, so null does not survive a round trip.
        if (m_Data.ATOM_STRING)
        {
            const size_t uiLength = std::strlen(m_Data.ATOM_STRING) + 1;
            std::memcpy(pucData, m_Data.ATOM_STRING, uiLength);
            return pucData + uiLength;
        }
        *pucData = 0;
        return pucData + 1;
    case ATOM_TYPE_CHARACTER:
        m_Data.ATOM_CHARACTER->StoreBytes(pucData);
        return pucData + KelCharacterRecord::m_ciStoredSize;
    case ATOM_TYPE_POINT:
        std::memcpy(pucData, m_Data.ATOM_POINT, m_ciPointBlockSize);
        return pucData + m_ciPointBlockSize;
    case ATOM_TYPE_QUATERNION:
        std::memcpy(pucData, m_Data.ATOM_QUATERNION, m_ciQuaternionBlockSize);
        return pucData + m_ciQuaternionBlockSize;
    default:
        return pucData;
    }
}

void KelVMAtom::SaveStreamed(FILE* pFile) const
{
    KEL_CHECK(pFile);
    // The record is dereferenced below without a further test, whereas a null string is written as
    // an empty text with length 1.
    KEL_CHECK(m_Type != ATOM_TYPE_CHARACTER || m_Data.ATOM_CHARACTER);
    std::fputc(m_Type, pFile);
    switch (m_Type)
    {
    case ATOM_TYPE_STRING:
    {
        const char* pText = m_Data.ATOM_STRING ? m_Data.ATOM_STRING : "";
        const size_t uiSize = std::strlen(pText) + 1;
        // Streamed atoms are the built-in function table's; no text of
        // ours comes near the 4-byte length.
        KEL_CHECK(uiSize <= static_cast<size_t>(std::numeric_limits<int32_t>::max()));
        KelByteOrder::WriteInt32(pFile, static_cast<int32_t>(uiSize));
        std::fwrite(pText, 1, uiSize, pFile);
        break;
    }
    case ATOM_TYPE_CHARACTER:
    {
        uint8_t aucRecord[KelCharacterRecord::m_ciStoredSize];
        m_Data.ATOM_CHARACTER->StoreBytes(aucRecord);
        std::fwrite(aucRecord, 1, sizeof(aucRecord), pFile);
        break;
    }
    // The block's contents are not written, so the coordinates are lost in this form and Load
    // starts again from zeros.
    case ATOM_TYPE_POINT:
    case ATOM_TYPE_QUATERNION:
        break;
    // Object atoms land here too and keep their raw value, unlike in the image form, which stores
    // 0 for them.
    default:
        KelByteOrder::WriteUInt32(pFile, GetRawBits());
        break;
    }
}

bool KelVMAtom::Load(int32_t /*iVersion*/, KelStream& Stream)
{
    // The type is held in a local until the payload has arrived, since the atom must stay
    // unchanged on a short read.
    uint8_t ucType;
    if (!Stream.ReadExactly(&ucType, 1))
    {
        return false;
    }

    switch (ucType)
    {
    case ATOM_TYPE_STRING:
    {
        uint8_t aucLength[4];
        if (!Stream.ReadExactly(aucLength, sizeof(aucLength)))
        {
            return false;
        }
        const int32_t iLength = KelByteOrder::FetchInt32(aucLength);
        // ReadAppending would take a negative count as nothing to read and report success, so it
        // is refused here. A length of 0 is accepted and gives an empty text.
        if (iLength < 0)
        {
            return false;
        }
        std::vector<uint8_t> Text;
        if (!Stream.ReadAppending(Text, iLength))
        {
            return false;
        }
        // The stored bytes normally end in the text's zero; terminate anyway.
        auto pText = std::make_unique<char[]>(Text.size() + 1);
        if (!Text.empty())
        {
            std::memcpy(pText.get(), Text.data(), Text.size());
        }
        pText[Text.size()] = '\0';
        // All reading and allocating is done, and nothing from here on can fail.
        Clear();
        m_Type = ATOM_TYPE_STRING;
        m_Data.ATOM_STRING = pText.release();
        return true;
    }
    case ATOM_TYPE_CHARACTER:
    {
        uint8_t aucRecord[KelCharacterRecord::m_ciStoredSize];
        if (!Stream.ReadExactly(aucRecord, sizeof(aucRecord)))
        {
            return false;
        }
        auto pRecord = std::make_unique<KelCharacterRecord>();
        pRecord->FetchBytes(aucRecord);
        Clear();
        m_Type = ATOM_TYPE_CHARACTER;
        m_Data.ATOM_CHARACTER = pRecord.release();
        return true;
    }
    case ATOM_TYPE_POINT:
        SetPoint();
        return true;
    case ATOM_TYPE_QUATERNION:
        SetQuaternion();
        return true;
    // Type bytes without a case of their own, such as 4 or 200, are accepted and kept with their 4
    // value bytes. None of them counts as a pointer type, so Clear will not treat the value as an
    // address.
    default:
    {
        uint8_t aucValue[4];
        if (!Stream.ReadExactly(aucValue, sizeof(aucValue)))
        {
            return false;
        }
        SetRawBits(ucType, KelByteOrder::FetchUInt32(aucValue));
        return true;
    }
    }
}

namespace
{
// Names a type for fault messages. Call it only with a pointer type, because anything unlisted
// comes out as QUATERNION.
const char* PointerTypeName(uint8_t ucType)
{
    switch (ucType)
    {
    case ATOM_TYPE_STRING:
        return "STRING";
    case ATOM_TYPE_CHARACTER:
        return "CHARACTER";
    case ATOM_TYPE_POINT:
        return "POINT";
    default:
        return "QUATERNION";
    }
}
}

bool KelVMAtom::LoadFixupable(const uint8_t* pImage, size_t uiImageSize, size_t uiAtomOffset, uint64_t* puiDataOffset,
                              KelImageFault* pFault)
{
    KEL_CHECK(pImage && puiDataOffset);
    // The offset is compared first because the unsigned subtraction would wrap if it lay past the
    // end. In a 20-byte image an atom at 15 just fits, and one at 16 has only 4 bytes left.
    if (uiAtomOffset > uiImageSize || uiImageSize - uiAtomOffset < m_ciStoredSize)
    {
        return KelImageFault::Set(pFault, uiImageSize, "the file ends inside the atom");
    }
    const uint8_t ucType = pImage[uiAtomOffset];
    const uint32_t uiValue = KelByteOrder::FetchUInt32(pImage + uiAtomOffset + 1);
    // A plain atom has no extra data, so *puiDataOffset stays where it is for the next atom.
    if (!IsPointerType(ucType))
    {
        SetRawBits(ucType, uiValue);
        return true;
    }

    // Demanding the exact running offset rules out gaps, overlaps and two atoms sharing a block.
    // An offset equal to the image size passes here but fails below, since every block needs at
    // least one byte.
    if (uiValue != *puiDataOffset || uiValue > uiImageSize)
    {
        return KelImageFault::Set(pFault, uiAtomOffset,
                                  std::string(PointerTypeName(ucType)) + " data at offset " + std::to_string(uiValue) +
                                      ", but the extra data continues at " + std::to_string(*puiDataOffset));
    }
    const uint8_t* pBlock = pImage + uiValue;
    const size_t uiAvailable = uiImageSize - uiValue;
    size_t uiBlockSize;
    switch (ucType)
    {
    case ATOM_TYPE_STRING:
    {
        // The search is bounded by the bytes left, so an unterminated text cannot lead past the
        // image. The size runs up to and including the first zero.
        const void* pZero = std::memchr(pBlock, 0, uiAvailable);
        if (!pZero)
        {
            return KelImageFault::Set(pFault, uiValue,
                                      "the STRING text has no terminating zero before the end of the file");
        }
        uiBlockSize = static_cast<size_t>(static_cast<const uint8_t*>(pZero) - pBlock) + 1;
        break;
    }
    case ATOM_TYPE_CHARACTER:
        uiBlockSize = KelCharacterRecord::m_ciStoredSize;
        break;
    case ATOM_TYPE_POINT:
        uiBlockSize = m_ciPointBlockSize;
        break;
    default:
        uiBlockSize = m_ciQuaternionBlockSize;
        break;
    }
    // A string cannot fail this test, because its zero was found within uiAvailable.
    if (uiBlockSize > uiAvailable)
    {
        const char* pBlockName = ucType == ATOM_TYPE_CHARACTER ? "24-byte CHARACTER record"
                                 : ucType == ATOM_TYPE_POINT   ? "12-byte POINT block"
                                                               : "16-byte QUATERNION block";
        return KelImageFault::Set(pFault, uiValue, std::string("the file ends inside the ") + pBlockName);
    }

    // The block is known to fit now. Each case copies it before Clear, so a failed allocation
    // still leaves the old value.
    switch (ucType)
    {
    case ATOM_TYPE_STRING:
    {
        auto pText = std::make_unique<char[]>(uiBlockSize);
        std::memcpy(pText.get(), pBlock, uiBlockSize);
        Clear();
        m_Data.ATOM_STRING = pText.release();
        break;
    }
    case ATOM_TYPE_CHARACTER:
    {
        auto pRecord = std::make_unique<KelCharacterRecord>();
        pRecord->FetchBytes(pBlock);
        Clear();
        m_Data.ATOM_CHARACTER = pRecord.release();
        break;
    }
    default:
    {
        auto pCopy = std::make_unique<uint8_t[]>(uiBlockSize);
        std::memcpy(pCopy.get(), pBlock, uiBlockSize);
        Clear();
        // ATOM_POINT and ATOM_QUATERNION share the union's storage.
        if (ucType == ATOM_TYPE_POINT)
        {
            m_Data.ATOM_POINT = pCopy.release();
        }
        else
        {
            m_Data.ATOM_QUATERNION = pCopy.release();
        }
        break;
    }
    }
    // Set after the switch because Clear has reset the type to ATOM_TYPE_NONE. The running offset
    // then moves past this block: a POINT at 40 leaves 52 for the next pointer atom.
    m_Type = ucType;
    *puiDataOffset += uiBlockSize;
    return true;
}
