#include "kelprogramimage.h"

#if defined(KEL_IN_PLACE_IMAGES)

#include "kelcheck.h"
#include "kelprogram.h"
#include "kelvmatom.h"

#include <cstring>
#include <new>

namespace
{
// An offset stored where the record holds a pointer, turned into the address
// it names inside the block.
template <typename T> T* Relocated(T* pStored, uint8_t* pBase)
{
    return reinterpret_cast<T*>(pBase + reinterpret_cast<uintptr_t>(pStored));
}
} // namespace

int32_t KelProgramImage::Atom::Fixup(uint8_t* pBase)
{
    switch (m_Type)
    {
    case ATOM_TYPE_STRING:
        m_Data.ATOM_STRING = Relocated(m_Data.ATOM_STRING, pBase);
        return static_cast<int32_t>(std::strlen(m_Data.ATOM_STRING)) + 1;
    case ATOM_TYPE_CHARACTER:
        m_Data.ATOM_CHARACTER = Relocated(m_Data.ATOM_CHARACTER, pBase);
        return KelCharacterRecord::m_ciStoredSize;
    case ATOM_TYPE_POINT:
        m_Data.ATOM_POINT = Relocated(m_Data.ATOM_POINT, pBase);
        return KelVMAtom::m_ciPointBlockSize;
    case ATOM_TYPE_QUATERNION:
        m_Data.ATOM_QUATERNION = Relocated(m_Data.ATOM_QUATERNION, pBase);
        return KelVMAtom::m_ciQuaternionBlockSize;
    default:
        return 0;
    }
}

int32_t KelProgramImage::DataTable::Fixup(uint8_t* pBase)
{
    m_pData = Relocated(m_pData, pBase);
    int32_t iExtraData = 0;
    for (int32_t i = 0; i < m_iDataSize; ++i)
        iExtraData += m_pData[i].Fixup(pBase);
    return static_cast<int32_t>(KelVMAtom::m_ciStoredSize) * m_iDataSize + iExtraData;
}

int32_t KelProgramImage::Program::Fixup(uint8_t* pBase)
{
    m_pCodeSegment = Relocated(m_pCodeSegment, pBase);
    const int32_t iTableSize = m_DataTable.Fixup(pBase);
    return m_iCodeSegmentSize + iTableSize + static_cast<int32_t>(sizeof(Program));
}

bool KelProgramImage::Load(const uint8_t* pImage, size_t uiImageSize, int32_t* piTotalSize, KelImageFault* pFault)
{
    // Images are checked in one place, the copying loader; the copy it makes
    // is let go at once.
    int32_t iTotalSize = 0;
    if (!KelProgram().LoadFixupable(pImage, uiImageSize, &iTotalSize, pFault))
        return false;

    // The records come to life in the block's bytes: they are plain data,
    // and a byte array may hold such objects.
    const size_t uiTotalSize = static_cast<size_t>(iTotalSize);
    auto pBlock = std::make_unique<uint8_t[]>(uiTotalSize);
    std::memcpy(pBlock.get(), pImage, uiTotalSize);
    Program* pProgram = std::launder(reinterpret_cast<Program*>(pBlock.get()));
    const int32_t iFixedUp = pProgram->Fixup(pBlock.get());
    KEL_CHECK(iFixedUp == iTotalSize); // the loader checked this very layout

    m_pBlock = std::move(pBlock);
    m_uiBlockSize = uiTotalSize;
    if (piTotalSize)
        *piTotalSize = iFixedUp;
    return true;
}

const KelProgramImage::Program* KelProgramImage::GetProgram() const
{
    return m_pBlock ? std::launder(reinterpret_cast<const Program*>(m_pBlock.get())) : nullptr;
}

#endif
