/*
 * Keeps a program's atoms in one array, optionally with a block of text that its string atoms
 * borrow, and resolves atom indices across this array and the shared function table. Both loaders
 * build a complete new array on the side and swap it in only after the last atom has been read, so
 * a failed load changes nothing in the table. Atoms read by the loaders own their strings, so a
 * successful load also drops the text block.
 */
#include "kelvmdatatable.h"

#include "kelimagefault.h"

#include "kelbyteorder.h"
#include "kelcheck.h"
#include "kelstream.h"

#include <utility>
#include <vector>

KelVMDataTable g_FunctionAtomTable;

void KelVMDataTable::Create(int32_t iSize)
{
    Create(iSize, 0);
}

void KelVMDataTable::Create(int32_t iSize, size_t uiTextSize)
{
    KEL_CHECK(iSize >= 0);
    m_pData.reset();
    m_pTexts.reset();
    // With the count at 0 before anything is allocated, a throwing allocation leaves an empty
    // table rather than a count without atoms behind it.
    m_iDataSize = 0;
    if (iSize > 0)
    {
        m_pData = std::make_unique<KelVMAtom[]>(static_cast<size_t>(iSize));
    }
    if (uiTextSize > 0)
    {
        // Every byte is written by whoever fills the table.
        m_pTexts = std::make_unique_for_overwrite<char[]>(uiTextSize);
    }
    m_iDataSize = iSize;
}

char* KelVMDataTable::CreateTextBlock(size_t uiTextSize)
{
    // The atoms stay but the old block is freed, so an atom that borrowed from it must be given
    // its text again before it is read.
    KEL_CHECK(uiTextSize > 0);
    // Every byte is written by whoever fills the table.
    m_pTexts = std::make_unique_for_overwrite<char[]>(uiTextSize);
    return m_pTexts.get();
}

KelVMAtom* KelVMDataTable::GetAtomAt(int32_t i)
{
    KEL_CHECK(i >= 0 && i < m_iDataSize);
    return &m_pData[static_cast<size_t>(i)];
}

const KelVMAtom* KelVMDataTable::GetAtomAt(int32_t i) const
{
    KEL_CHECK(i >= 0 && i < m_iDataSize);
    return &m_pData[static_cast<size_t>(i)];
}

const KelVMAtom* KelVMDataTable::GetAtom(int32_t iWhich) const
{
    if (iWhich < 0)
    {
        return nullptr;
    }
    // With m_iNumberOfFunctions at 10, index 3 is atom 3 of the function table and index 12 is
    // atom 2 of the own array.
    if (iWhich < m_iNumberOfFunctions)
    {
        // A program may declare more functions than the shared table holds, and those indices name
        // no atom.
        if (iWhich >= g_FunctionAtomTable.m_iDataSize)
        {
            return nullptr;
        }
        return &g_FunctionAtomTable.m_pData[static_cast<size_t>(iWhich)];
    }
    // 64-bit arithmetic: m_iNumberOfFunctions is a public field and may hold
    // anything.
    const int64_t iOwn = static_cast<int64_t>(iWhich) - m_iNumberOfFunctions;
    if (iOwn < 0 || iOwn >= m_iDataSize)
    {
        return nullptr;
    }
    return &m_pData[static_cast<size_t>(iOwn)];
}

bool KelVMDataTable::Load(int32_t iVersion, KelStream& Stream)
{
    int32_t aiCounts[2];
    // The atom count comes first, then the function count. Both are checked before any atom is
    // read.
    for (int32_t& iCount : aiCounts)
    {
        uint8_t aucValue[4];
        if (!Stream.ReadExactly(aucValue, sizeof(aucValue)))
        {
            return false;
        }
        iCount = KelByteOrder::FetchInt32(aucValue);
        if (iCount < 0)
        {
            return false;
        }
    }
    const int32_t iDataSize = aiCounts[0];

    std::vector<KelVMAtom> Atoms;
    for (int32_t i = 0; i < iDataSize; ++i)
    {
        Atoms.emplace_back();
        if (!Atoms.back().Load(iVersion, Stream))
        {
            return false;
        }
    }

    std::unique_ptr<KelVMAtom[]> pData;
    if (iDataSize > 0)
    {
        pData = std::make_unique<KelVMAtom[]>(static_cast<size_t>(iDataSize));
        // The vector was needed only while the atoms were arriving. Moving hands over each block
        // without copying it.
        for (int32_t i = 0; i < iDataSize; ++i)
        {
            pData[static_cast<size_t>(i)] = std::move(Atoms[static_cast<size_t>(i)]);
        }
    }
    m_pData = std::move(pData);
    m_pTexts.reset();
    m_iDataSize = iDataSize;
    m_iNumberOfFunctions = aiCounts[1];
    return true;
}

bool KelVMDataTable::LoadFixupable(const uint8_t* pImage, size_t uiImageSize, size_t uiTableOffset,
                                   int32_t iDataSize, int32_t iNumberOfFunctions, uint64_t* puiCoveredSize,
                                   KelImageFault* pFault)
{
    KEL_CHECK(pImage && puiCoveredSize);
    if (iDataSize < 0 || iNumberOfFunctions < 0 || uiTableOffset > uiImageSize)
    {
        return KelImageFault::Set(pFault, uiTableOffset, "no atom table can start here");
    }
    // The product is formed in 64 bits, since 5 times a large atom count does not fit in 32. The
    // subtraction below cannot wrap because the offset was checked above.
    const uint64_t uiTableSize = static_cast<uint64_t>(iDataSize) * KelVMAtom::m_ciStoredSize;
    if (uiTableSize > uiImageSize - uiTableOffset)
    {
        return KelImageFault::Set(pFault, uiImageSize,
                                  "the file ends inside the atom table (" + std::to_string(iDataSize) +
                                      (iDataSize == 1 ? " atom" : " atoms") + " of 5 bytes from offset " +
                                      std::to_string(uiTableOffset) + ")");
    }

    // The atom table lies inside the image, so iDataSize atoms cost memory in
    // proportion to the image's own size.
    std::unique_ptr<KelVMAtom[]> pData;
    if (iDataSize > 0)
    {
        pData = std::make_unique<KelVMAtom[]>(static_cast<size_t>(iDataSize));
    }
    // Extra data starts right behind the entries, and each atom moves the running offset on. An
    // INT and the STRING "hi" cover 10 bytes of entries and 3 of text, so 13 are reported.
    const uint64_t uiExtraDataStart = uiTableOffset + uiTableSize;
    uint64_t uiDataOffset = uiExtraDataStart;
    for (int32_t i = 0; i < iDataSize; ++i)
    {
        const size_t uiAtomOffset = uiTableOffset + static_cast<size_t>(i) * KelVMAtom::m_ciStoredSize;
        if (!pData[static_cast<size_t>(i)].LoadFixupable(pImage, uiImageSize, uiAtomOffset, &uiDataOffset, pFault))
        {
            // The place uses byte-code numbering: with 10 functions, a fault in own atom 2 is
            // reported as "atom 12".
            if (pFault)
                pFault->m_sPlace = "atom " + std::to_string(static_cast<int64_t>(iNumberOfFunctions) + i);
            return false;
        }
    }

    // The old atoms go here, and the text block they may have borrowed from goes next.
    m_pData = std::move(pData);
    m_pTexts.reset();
    m_iDataSize = iDataSize;
    m_iNumberOfFunctions = iNumberOfFunctions;
    *puiCoveredSize = uiTableSize + (uiDataOffset - uiExtraDataStart);
    return true;
}
