#ifndef KELVMATOM_H
#define KELVMATOM_H

#include "kelbyteorder.h"
#include "kelcheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

struct KelImageFault;
class KelCharacterRecord;
class KelStream;

// The type byte of an atom. Code 4 is a plain 4-byte value without a name.
enum KelAtomType : uint8_t
{
    ATOM_TYPE_NONE = 0,
    ATOM_TYPE_FLOAT = 1,
    ATOM_TYPE_INT = 2,
    ATOM_TYPE_STRING = 3,
    ATOM_TYPE_CHARACTER = 5,
    ATOM_TYPE_FUNCTION = 6,
    ATOM_TYPE_POINT = 7,
    ATOM_TYPE_WAYPOINT = 8,
    ATOM_TYPE_OBJECT = 9,
    ATOM_TYPE_QUATERNION = 10
};

// One value of a program's data table: a type byte and 4 bytes of value, or,
// for the pointer types (string, character, point, quaternion), a pointer to
// a block the atom owns. A string atom may instead refer to a text that its
// data table keeps for it (SetBorrowedString), so that the texts of a whole
// table are one block rather than one allocation each. Stored atoms are
// always 5 bytes (type, then the value or a file offset); in memory the
// pointer is a real address, so the in-memory atom may be wider.
class KelVMAtom
{
public:
    static constexpr uint32_t m_ciStoredSize = 5;
    static constexpr uint32_t m_ciPointBlockSize = 12;
    static constexpr uint32_t m_ciQuaternionBlockSize = 16;

    // Inline, as are the setters of plain values: a data table makes and
    // sets thousands of atoms in a row.
    KelVMAtom() : m_Type(ATOM_TYPE_NONE), m_bBorrowedText(false) { ZeroData(); }
    ~KelVMAtom();
    KelVMAtom(const KelVMAtom&) = delete;
    KelVMAtom& operator=(const KelVMAtom&) = delete;
    KelVMAtom(KelVMAtom&& Other) noexcept;
    KelVMAtom& operator=(KelVMAtom&& Other) noexcept;

    static bool IsPointerType(uint8_t ucType)
    {
        return ucType == ATOM_TYPE_STRING || ucType == ATOM_TYPE_CHARACTER || ucType == ATOM_TYPE_POINT ||
               ucType == ATOM_TYPE_QUATERNION;
    }

    // Frees an owned block and returns to ATOM_TYPE_NONE with m_Data zero.
    void Clear();

    // Each setter frees what the atom owned before and sets m_Type.
    void SetInt(int32_t iValue) { SetRawBits(ATOM_TYPE_INT, static_cast<uint32_t>(iValue)); }
    void SetFloatBits(uint32_t uiBits) { SetRawBits(ATOM_TYPE_FLOAT, uiBits); }
    void SetString(const char* pText); // own copy; null stays null
    // Refers to pText (not null) without owning it: whoever holds the text
    // keeps it, unchanged, for as long as this atom or an atom it is moved
    // into refers to it (KelVMDataTable keeps the texts of its atoms).
    void SetBorrowedString(char* pText) { SetBorrowedString(pText, std::strlen(pText) + 1); }
    // The same with uiSize, the size of the text with its zero (its strlen
    // and 1), known.
    void SetBorrowedString(char* pText, size_t uiSize)
    {
        KEL_CHECK(pText && uiSize > 0);
        if (IsPointerType(m_Type))
            Clear();
        m_Type = ATOM_TYPE_STRING;
        m_bBorrowedText = true;
        m_uiBorrowedSize = static_cast<uint32_t>(uiSize);
        m_Data.ATOM_STRING = pText;
    }
    void SetFunction(int32_t iIdentifier) { SetRawBits(ATOM_TYPE_FUNCTION, static_cast<uint32_t>(iIdentifier)); }
    void SetCharacter();  // a new unset character record
    void SetPoint();      // a new block of 12 zero bytes
    void SetQuaternion(); // a new block of 16 zero bytes
    void SetWaypoint() { SetRawBits(ATOM_TYPE_WAYPOINT, 0); } // value 0
    void SetObject() { SetRawBits(ATOM_TYPE_OBJECT, 0); }     // value 0

    // The 4 stored value bytes of a plain atom, as an unsigned number.
    uint32_t GetRawBits() const
    {
        uint32_t uiBits;
        std::memcpy(&uiBits, &m_Data, sizeof(uiBits));
        return uiBits;
    }

    // Bytes of extra data this atom adds to an image file: the text with its
    // zero (one zero byte for a null text), 24, 12 or 16; 0 for plain atoms.
    // Inline for a borrowed text, whose size the atom keeps.
    uint64_t GetFixupableExtraDataSize() const
    {
        return m_bBorrowedText && m_Type == ATOM_TYPE_STRING ? m_uiBorrowedSize : GetOwnExtraDataSize();
    }

    // Image file form. First pass: the type byte and 4 bytes (the extra-data
    // offset uiDataOffset for a pointer atom, the value otherwise); returns
    // the offset of the next atom's extra data. Second pass: the extra data;
    // returns 0. Object atoms carry no value into the image: their first pass
    // writes 4 zero bytes, their second pass nothing.
    uint32_t SaveFixupable(FILE* pFile, uint32_t uiDataOffset, bool bFirstPass) const;
    // The same into memory: the first pass's 5 bytes at pucEntry (returns
    // the next atom's extra-data offset), the second pass's extra data at
    // pucData, GetFixupableExtraDataSize() bytes (returns the end).
    uint32_t StoreFixupableEntry(uint8_t* pucEntry, uint32_t uiDataOffset) const;
    uint8_t* StoreFixupableExtraData(uint8_t* pucData) const;
    // Both at once, for an image built in one pass: the 5 bytes at pucEntry,
    // with uiDataOffset the offset the extra data has in the image, and the
    // extra data at pucData; returns the end of the extra data. Inline: an
    // image stores thousands of atoms one after the other.
    uint8_t* StoreFixupable(uint8_t* pucEntry, uint8_t* pucData, uint32_t uiDataOffset) const
    {
        pucEntry[0] = static_cast<uint8_t>(m_Type);
        if (IsPointerType(m_Type))
        {
            KelByteOrder::StoreUInt32(pucEntry + 1, uiDataOffset);
            if (m_bBorrowedText && m_Type == ATOM_TYPE_STRING)
            {
                std::memcpy(pucData, m_Data.ATOM_STRING, m_uiBorrowedSize);
                return pucData + m_uiBorrowedSize;
            }
            return StoreFixupableExtraData(pucData);
        }
        // An object atom's value means nothing outside the running game.
        KelByteOrder::StoreUInt32(pucEntry + 1, m_Type == ATOM_TYPE_OBJECT ? 0 : GetRawBits());
        return pucData;
    }

    // Streamed form (the form Load reads): the type byte, then a 4-byte
    // length and the text with its zero for a string, the 24-byte record for
    // a character, nothing for a point or quaternion, the 4 value bytes for
    // every other type.
    void SaveStreamed(FILE* pFile) const;

    // Reads one streamed atom. False on a short read or a negative string
    // length; the atom is unchanged then. Point and quaternion atoms, which
    // carry no payload, get zeroed blocks; a string is always terminated.
    bool Load(int32_t iVersion, KelStream& Stream);

    // Reads the stored atom at uiAtomOffset of an image held in pImage.
    // *puiDataOffset is the offset where this atom's extra data must start
    // (the images are written with the extra data of the atoms back to back,
    // in atom order); it is advanced past that data. False, with the atom
    // unchanged, when the atom or its extra data is not wholly inside the
    // image, a pointer atom's offset is not *puiDataOffset, or a text has no
    // terminating zero inside the image.
    // *pFault (if given) says where and why (its place is left to the caller).
    bool LoadFixupable(const uint8_t* pImage, size_t uiImageSize, size_t uiAtomOffset, uint64_t* puiDataOffset,
                       KelImageFault* pFault = nullptr);

    uint8_t m_Type;
    // m_Data.ATOM_STRING points at a text the atom does not own and never
    // frees (SetBorrowedString); false for every other atom. It sits in the
    // padding before m_Data, so an atom is no wider for it.
    bool m_bBorrowedText;
    // The size of a borrowed text with its zero (0 for every other atom),
    // in the padding before m_Data as well.
    uint32_t m_uiBorrowedSize = 0;
    union
    {
        int32_t ATOM_INT;
        float ATOM_FLOAT;
        int32_t ATOM_FUNCTION;
        uint32_t ATOM_RAW;
        char* ATOM_STRING;
        KelCharacterRecord* ATOM_CHARACTER;
        uint8_t* ATOM_POINT;
        uint8_t* ATOM_QUATERNION;
    } m_Data;

private:
    uint64_t GetOwnExtraDataSize() const;
    void SetRawBits(uint8_t ucType, uint32_t uiBits)
    {
        // Only the pointer types have anything to free.
        if (IsPointerType(m_Type))
            Clear();
        m_Type = ucType;
        m_bBorrowedText = false;
        m_uiBorrowedSize = 0;
        ZeroData();
        m_Data.ATOM_RAW = uiBits;
    }
    void ZeroData() { std::memset(&m_Data, 0, sizeof(m_Data)); }
};

#endif
