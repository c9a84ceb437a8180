#ifndef KELPROGRAMIMAGE_H
#define KELPROGRAMIMAGE_H

#include "kelcharacterrecord.h"
#include "kelimagefault.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Where pointers are 4 bytes (32-bit Windows, the game's own platform) an
// image file is used where it lies, as the format was made for: the file is
// read into one block, whose first 276 bytes are the program record, and
// Fixup turns every file offset in it into an address inside the block. No
// atom, text or record is copied. KelProgram::LoadFixupable is the loader
// that copies, on every platform.
#if UINTPTR_MAX == 0xFFFFFFFFu
#define KEL_IN_PLACE_IMAGES 1

class KelProgramImage
{
public:
    // The records as the image lays them out. Pointers are 4 bytes, the atom
    // 5 (its value follows the type byte unaligned).
#pragma pack(push, 1)
    struct Atom
    {
        uint8_t m_Type;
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

        // A pointer atom's offset becomes an address; returns the size of
        // its extra data (0 for every other type).
        int32_t Fixup(uint8_t* pBase);
    };
#pragma pack(pop)

    struct DataTable
    {
        int32_t m_iDataSize;
        int32_t m_iNumberOfFunctions;
        Atom* m_pData;

        // Fixes m_pData and every atom; returns the bytes they cover.
        int32_t Fixup(uint8_t* pBase);
    };

    struct Program
    {
        char m_szName[256];
        int32_t m_iCodeSegmentSize;
        uint8_t* m_pCodeSegment;
        DataTable m_DataTable;

        // Fixes the code and the data table; returns the image's size.
        int32_t Fixup(uint8_t* pBase);
    };

    static_assert(sizeof(Atom) == 5, "an atom is 5 bytes, in memory as in the file");
    static_assert(sizeof(Program) == 276, "the program record is the image's header");
    static_assert(sizeof(KelCharacterRecord) == 24, "a character record is used where it lies");

    KelProgramImage() = default;
    KelProgramImage(const KelProgramImage&) = delete;
    KelProgramImage& operator=(const KelProgramImage&) = delete;

    // Reads the image bytes into the block (as the runtime reads the file)
    // and fixes them up in place. The image is checked first, by
    // KelProgram::LoadFixupable, the one place where images are checked;
    // bytes after the image's end are not looked at. *piTotalSize (if
    // given) receives the image's size. False for a malformed image, with
    // *pFault (if given) as the loader reports it; the block is unchanged
    // then.
    bool Load(const uint8_t* pImage, size_t uiImageSize, int32_t* piTotalSize, KelImageFault* pFault = nullptr);

    // The program record at the start of the block; null before a Load.
    const Program* GetProgram() const;

    // The block the program lies in, and its size.
    const uint8_t* GetBlock() const { return m_pBlock.get(); }
    size_t GetBlockSize() const { return m_uiBlockSize; }

private:
    std::unique_ptr<uint8_t[]> m_pBlock;
    size_t m_uiBlockSize = 0;
};
#endif

#endif
