/*
 * Holds a compiled script and moves it between memory, the image file and the streamed form.
 * SaveFixupable works out every offset and the total size before it writes the first byte, then
 * emits header, code, atom table and extra data in that order. Both loaders parse into locals, the
 * data table included, and assign the members only once nothing is left to refuse. An empty code
 * segment is held as a null pointer with size 0, whichever method made it.
 */
#include "kelprogram.h"

#include "kelimagefault.h"

#include "kelbyteorder.h"
#include "kelcheck.h"
#include "kelstream.h"

#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace
{
constexpr uint64_t s_uiMaxImageSize = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());

// Gives null for size 0, which matches what CreateCodeSegment(0) leaves and keeps memcpy away from
// the possibly null data() of an empty vector.
std::unique_ptr<uint8_t[]> CopyBytes(const uint8_t* pSource, size_t uiSize)
{
    if (uiSize == 0)
    {
        return nullptr;
    }
    auto pCopy = std::make_unique<uint8_t[]>(uiSize);
    std::memcpy(pCopy.get(), pSource, uiSize);
    return pCopy;
}

// Length of a name held in a 256-byte field, at most 255 so that the stored
// name always keeps a terminating zero.
size_t NameLength(const char* pName)
{
    // Only the first 255 bytes are searched, so a name whose sole zero is the 256th byte and one
    // with no zero at all both give 255.
    const void* pZero = std::memchr(pName, 0, KelProgram::m_ciNameSize - 1);
    return pZero ? static_cast<size_t>(static_cast<const char*>(pZero) - pName) : KelProgram::m_ciNameSize - 1;
}
}

KelProgram::KelProgram() : m_iCodeSegmentSize(0)
{
    std::memset(m_szName, 0, sizeof(m_szName));
}

void KelProgram::SetName(const char* pName)
{
    KEL_CHECK(pName);
    constexpr size_t uiMaxWhole = m_ciNameSize - 1; // 255: kept whole
    constexpr size_t uiKeptTail = m_ciNameSize - 2;  // 254: tail of a longer name
    size_t uiLength = std::strlen(pName);
    if (uiLength > uiMaxWhole)
    {
        // Skips the front of the name and keeps its end: with 300 characters the pointer moves on
        // by 300 - 254 = 46, and the 254 that remain are copied.
        pName += uiLength - uiKeptTail;
        uiLength = uiKeptTail;
    }
    std::memset(m_szName, 0, sizeof(m_szName));
    std::memcpy(m_szName, pName, uiLength);
}

void KelProgram::CreateCodeSegment(int32_t iSize)
{
    KEL_CHECK(iSize >= 0);
    m_pCodeSegment.reset();
    if (iSize > 0)
    {
        m_pCodeSegment = std::make_unique<uint8_t[]>(static_cast<size_t>(iSize));
    }
    m_iCodeSegmentSize = iSize;
}

bool KelProgram::SaveFixupable(FILE* pFile, int32_t iNumberOfFunctions) const
{
    KEL_CHECK(pFile);
    // The functions left out must lie within the table, since the count is subtracted from the
    // table size and also used to step to the first atom written.
    KEL_CHECK(iNumberOfFunctions >= 0 && iNumberOfFunctions <= m_DataTable.m_iDataSize);
    KEL_CHECK(m_iCodeSegmentSize >= 0);
    KEL_CHECK(m_iCodeSegmentSize == 0 || m_pCodeSegment);

    const int32_t iTableSize = m_DataTable.m_iDataSize - iNumberOfFunctions;
    // With 10 bytes of code and two atoms written, the atom table starts at 276 + 10 = 286 and the
    // extra data at 286 + 2 * 5 = 296.
    const uint64_t uiAtomTableOffset = m_ciHeaderSize + static_cast<uint64_t>(m_iCodeSegmentSize);
    const uint64_t uiExtraDataOffset =
        uiAtomTableOffset + static_cast<uint64_t>(iTableSize) * KelVMAtom::m_ciStoredSize;
    const KelVMAtom* const pFirst = m_DataTable.m_pData.get() + iNumberOfFunctions;
    const KelVMAtom* const pEnd = m_DataTable.m_pData.get() + m_DataTable.m_iDataSize;

    // The offsets are 4-byte fields and a loader reports the size as int32:
    // an image of 2 GiB or more cannot be written.
    uint64_t uiTotalSize = uiExtraDataOffset;
    // The sum is kept in 64 bits and the loop ends as soon as the limit is passed, so the total
    // cannot wrap back into the allowed range.
    for (const KelVMAtom* pAtom = pFirst; pAtom != pEnd && uiTotalSize <= s_uiMaxImageSize; ++pAtom)
    {
        if (KelVMAtom::IsPointerType(pAtom->m_Type))
            uiTotalSize += pAtom->GetFixupableExtraDataSize();
    }
    if (uiTotalSize > s_uiMaxImageSize)
    {
        return false;
    }

    // The header, then the code as it is, then the atom table and the extra
    // data built in one block: three writes however many atoms there are.
    uint8_t aucHeader[m_ciHeaderSize] = {};
    std::memcpy(aucHeader, m_szName, NameLength(m_szName)); // the rest of the 256 bytes stay zero
    KelByteOrder::StoreUInt32(aucHeader + 256, static_cast<uint32_t>(m_iCodeSegmentSize));
    KelByteOrder::StoreUInt32(aucHeader + 260, m_ciHeaderSize);
    KelByteOrder::StoreUInt32(aucHeader + 264, static_cast<uint32_t>(iTableSize));
    KelByteOrder::StoreUInt32(aucHeader + 268, static_cast<uint32_t>(iNumberOfFunctions));
    KelByteOrder::StoreUInt32(aucHeader + 272, static_cast<uint32_t>(uiAtomTableOffset));
    std::fwrite(aucHeader, 1, sizeof(aucHeader), pFile);
    if (m_iCodeSegmentSize > 0)
    {
        std::fwrite(m_pCodeSegment.get(), 1, static_cast<size_t>(m_iCodeSegmentSize), pFile);
    }

    // One pass writes both the atom table and the extra data: every byte of
    // the block is written once, so it need not be zeroed first.
    const size_t uiAtomsSize = static_cast<size_t>(uiTotalSize - uiAtomTableOffset);
    // With no atoms to write there is no extra data either, and the image ends with the code.
    if (uiAtomsSize == 0)
    {
        return true;
    }
    const std::unique_ptr<uint8_t[]> pAtoms = std::make_unique_for_overwrite<uint8_t[]>(uiAtomsSize);
    uint8_t* pucEntry = pAtoms.get();
    // The block holds the table first and the extra data behind it. One cursor walks each part,
    // and the distance between the two file offsets is the size of the table.
    uint8_t* const pucDataStart = pAtoms.get() + (uiExtraDataOffset - uiAtomTableOffset);
    uint8_t* pucData = pucDataStart;
    for (const KelVMAtom* pAtom = pFirst; pAtom != pEnd; ++pAtom, pucEntry += KelVMAtom::m_ciStoredSize)
    {
        // Below 2 GiB, as checked above: the offset fits its 4 bytes.
        const uint64_t uiDataOffset = uiExtraDataOffset + static_cast<uint64_t>(pucData - pucDataStart);
        pucData = pAtom->StoreFixupable(pucEntry, pucData, static_cast<uint32_t>(uiDataOffset));
    }
    // The block was sized with GetFixupableExtraDataSize but filled by StoreFixupable. Both
    // cursors must stop exactly at the end of their part, or the two disagree about the size of
    // some atom.
    KEL_CHECK(pucEntry == pucDataStart && pucData == pAtoms.get() + uiAtomsSize);
    std::fwrite(pAtoms.get(), 1, uiAtomsSize, pFile);
    return true;
}

bool KelProgram::LoadFixupable(const uint8_t* pImage, size_t uiImageSize, int32_t* piTotalSize, KelImageFault* pFault)
{
    KEL_CHECK(pImage || uiImageSize == 0);
    if (uiImageSize < m_ciHeaderSize)
    {
        return KelImageFault::Set(pFault, uiImageSize, "the file ends inside the 276-byte header");
    }
    // The strcpy further down relies on this zero: it bounds the copy to the 256 bytes of
    // m_szName.
    if (!std::memchr(pImage, 0, m_ciNameSize))
    {
        return KelImageFault::Set(pFault, 0, "the name has no terminating zero within its 256 bytes");
    }
    const int32_t iCodeSegmentSize = KelByteOrder::FetchInt32(pImage + 256);
    const uint32_t uiCodeOffset = KelByteOrder::FetchUInt32(pImage + 260);
    const int32_t iTableSize = KelByteOrder::FetchInt32(pImage + 264);
    const int32_t iNumberOfFunctions = KelByteOrder::FetchInt32(pImage + 268);
    const uint32_t uiAtomTableOffset = KelByteOrder::FetchUInt32(pImage + 272);
    // The sizes are fetched as signed numbers and refused when negative before they are widened to
    // unsigned, where a negative one would turn into a huge size.
    if (iCodeSegmentSize < 0)
    {
        return KelImageFault::Set(pFault, 256, "code size " + std::to_string(iCodeSegmentSize) + " is negative");
    }
    if (uiCodeOffset != m_ciHeaderSize)
    {
        return KelImageFault::Set(pFault, 260,
                                  "code offset " + std::to_string(uiCodeOffset) + ", but the code always starts at 276");
    }
    if (iTableSize < 0)
    {
        return KelImageFault::Set(pFault, 264, "atom count " + std::to_string(iTableSize) + " is negative");
    }
    if (iNumberOfFunctions < 0)
    {
        return KelImageFault::Set(pFault, 268, "function count " + std::to_string(iNumberOfFunctions) + " is negative");
    }
    const uint64_t uiCodeEnd = m_ciHeaderSize + static_cast<uint64_t>(iCodeSegmentSize);
    if (uiAtomTableOffset != uiCodeEnd)
    {
        return KelImageFault::Set(pFault, 272,
                                  "atom table offset " + std::to_string(uiAtomTableOffset) + ", but the code of " +
                                      std::to_string(iCodeSegmentSize) + (iCodeSegmentSize == 1 ? " byte" : " bytes") +
                                      " puts it at " + std::to_string(uiCodeEnd));
    }
    // Once this holds, the whole code segment lies inside the image and can be copied without a
    // further check.
    if (uiCodeEnd > uiImageSize)
    {
        return KelImageFault::Set(pFault, uiImageSize,
                                  "the file ends inside the code (" + std::to_string(iCodeSegmentSize) +
                                      (iCodeSegmentSize == 1 ? " byte" : " bytes") + " from offset 276)");
    }

    // The atoms go into a local table, so a fault in any of them leaves the program's own table as
    // it was.
    KelVMDataTable DataTable;
    uint64_t uiCoveredSize = 0;
    if (!DataTable.LoadFixupable(pImage, uiImageSize, uiAtomTableOffset, iTableSize, iNumberOfFunctions,
                                 &uiCoveredSize, pFault))
    {
        return false;
    }
    const uint64_t uiTotalSize = uiAtomTableOffset + uiCoveredSize;
    // Keeps the total within int32, the type in which it is handed to the caller.
    if (uiTotalSize > s_uiMaxImageSize)
    {
        return KelImageFault::Set(pFault, 0, "the image is 2 GiB or more, more than its offsets can address");
    }

    // Nothing is refused from here on, so the members can be replaced. Clearing the name first
    // leaves zeros behind its end, whatever the image holds after the terminating zero.
    std::memset(m_szName, 0, sizeof(m_szName));
    std::strcpy(m_szName, reinterpret_cast<const char*>(pImage));
    m_pCodeSegment = CopyBytes(pImage + m_ciHeaderSize, static_cast<size_t>(iCodeSegmentSize));
    m_iCodeSegmentSize = iCodeSegmentSize;
    m_DataTable = std::move(DataTable);
    if (piTotalSize)
    {
        *piTotalSize = static_cast<int32_t>(uiTotalSize);
    }
    return true;
}

bool KelProgram::Load(int32_t iVersion, KelStream& Stream)
{
    uint8_t aucValue[4];
    // The version must match exactly. It is read first, so a stream of another version is refused
    // before any of its sizes are used.
    if (!Stream.ReadExactly(aucValue, sizeof(aucValue)) || KelByteOrder::FetchInt32(aucValue) != iVersion)
    {
        return false;
    }
    if (!Stream.ReadExactly(aucValue, sizeof(aucValue)))
    {
        return false;
    }
    const int32_t iNameLength = KelByteOrder::FetchInt32(aucValue);
    if (iNameLength < 0 || iNameLength > AI_MAX_SCRIPT_NAME_LENGTH)
    {
        return false;
    }
    // Starts out all zero, so a name that comes without its own zero is still terminated when it
    // is shorter than the field.
    char szName[m_ciNameSize] = {};
    if (!Stream.ReadExactly(szName, iNameLength))
    {
        return false;
    }
    // The name ends at its first zero and everything behind it is cleared. For 256 bytes without a
    // zero the length is 255, so the last byte is the one overwritten.
    const size_t uiNameLength = NameLength(szName);
    std::memset(szName + uiNameLength, 0, sizeof(szName) - uiNameLength);

    if (!Stream.ReadExactly(aucValue, sizeof(aucValue)))
    {
        return false;
    }
    const int32_t iCodeSegmentSize = KelByteOrder::FetchInt32(aucValue);
    if (iCodeSegmentSize < 0)
    {
        return false;
    }
    // The vector grows as the bytes arrive; the code segment itself is allocated at its exact size
    // once the data table has loaded too.
    std::vector<uint8_t> Code;
    if (!Stream.ReadAppending(Code, iCodeSegmentSize))
    {
        return false;
    }

    KelVMDataTable DataTable;
    if (!DataTable.Load(iVersion, Stream))
    {
        return false;
    }

    // The whole stream has been accepted by now, so name, code and table change together.
    std::memcpy(m_szName, szName, sizeof(m_szName));
    m_pCodeSegment = CopyBytes(Code.data(), Code.size());
    m_iCodeSegmentSize = iCodeSegmentSize;
    m_DataTable = std::move(DataTable);
    return true;
}
