#ifndef KELVMDATATABLE_H
#define KELVMDATATABLE_H

#include "kelvmatom.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class KelStream;
struct KelImageFault;

// The atoms of a program. Atom indices below m_iNumberOfFunctions name the
// built-in function atoms of the process-wide g_FunctionAtomTable; index
// m_iNumberOfFunctions is the first atom of m_pData.
class KelVMDataTable
{
public:
    KelVMDataTable() = default;
    KelVMDataTable(const KelVMDataTable&) = delete;
    KelVMDataTable& operator=(const KelVMDataTable&) = delete;
    KelVMDataTable(KelVMDataTable&&) = default;
    KelVMDataTable& operator=(KelVMDataTable&&) = default;

    // Replaces the atom array by iSize constructed atoms (none for 0);
    // m_iNumberOfFunctions is left as it is.
    void Create(int32_t iSize);
    // The same, and a block of uiTextSize bytes (none for 0) that the table
    // keeps with these atoms, for texts that its string atoms borrow
    // (KelVMAtom::SetBorrowedString): the texts of a whole table in one
    // allocation. The block goes when the atoms are replaced.
    void Create(int32_t iSize, size_t uiTextSize);
    // A new block of uiTextSize bytes (not 0) for the texts of the atoms
    // there are, in place of the one before; the block goes when the atoms
    // are replaced.
    char* CreateTextBlock(size_t uiTextSize);
    // The block of the last Create or CreateTextBlock (null when it had no
    // bytes).
    char* GetTextBlock() { return m_pTexts.get(); }

    // Atom i of the own array; i must be a valid index.
    KelVMAtom* GetAtomAt(int32_t i);
    const KelVMAtom* GetAtomAt(int32_t i) const;

    // The atom a byte-code index names: below m_iNumberOfFunctions an atom of
    // g_FunctionAtomTable, from there on an atom of the own array. Indices
    // that name no atom (negative, past the function table or past the own
    // array) give null.
    const KelVMAtom* GetAtom(int32_t iWhich) const;

    // Reads a table in the streamed form: the atom count, the function count,
    // then the atoms. False on a short read, a negative count or a bad atom;
    // the table is unchanged then. The atoms are read one by one, so memory
    // grows with the atoms that arrive, not with the count that was claimed.
    bool Load(int32_t iVersion, KelStream& Stream);

    // Reads iDataSize stored atoms starting at uiTableOffset of an image held
    // in pImage, their extra data following the atom table back to back.
    // *puiCoveredSize receives the bytes covered: 5 per atom plus all extra
    // data. False, with the table unchanged, for negative counts or any atom
    // that does not lie wholly inside the image.
    bool LoadFixupable(const uint8_t* pImage, size_t uiImageSize, size_t uiTableOffset, int32_t iDataSize,
                       int32_t iNumberOfFunctions, uint64_t* puiCoveredSize,
                       KelImageFault* pFault = nullptr);

    int32_t m_iDataSize = 0;
    int32_t m_iNumberOfFunctions = 0;
    std::unique_ptr<KelVMAtom[]> m_pData;
    // The texts that atoms of m_pData borrow. The atoms never read them while
    // they are destroyed, so the order in which the two go does not matter.
    std::unique_ptr<char[]> m_pTexts;
};

// The built-in function atoms that every program addresses below its
// m_iNumberOfFunctions.
extern KelVMDataTable g_FunctionAtomTable;

#endif
