#ifndef KELPROGRAM_H
#define KELPROGRAM_H

#include "kelvmdatatable.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

class KelStream;
struct KelImageFault;

// A compiled script: its name, its byte code and its data table of atoms.
//
// Image file (all integers 4 bytes, little-endian), L the code size, n the
// number of function atoms left out, T the number of atoms written:
//   0    256 bytes  name, zero-terminated, the rest zero
//   256  L
//   260  offset of the code, always 276
//   264  T
//   268  n
//   272  offset of the atom table, 276 + L
//   276  L bytes of code
//   276 + L        T atoms of 5 bytes: type, then the value or, for a
//                  pointer atom, the file offset of its extra data
//   276 + L + 5T   the extra data of the pointer atoms, in atom order
class KelProgram
{
public:
    static constexpr int32_t m_ciNameSize = 256;
    static constexpr uint32_t m_ciHeaderSize = 276;
    // Longest name a stream may announce (it need not carry its zero).
    static constexpr int32_t AI_MAX_SCRIPT_NAME_LENGTH = 256;

    KelProgram();
    KelProgram(const KelProgram&) = delete;
    KelProgram& operator=(const KelProgram&) = delete;

    // A name of up to 255 characters is kept whole; a longer one as its last
    // 254 characters.
    void SetName(const char* pName);

    // A zeroed code segment of iSize bytes (none for 0).
    void CreateCodeSegment(int32_t iSize);

    // Writes the image file to pFile, leaving out the first
    // iNumberOfFunctions atoms (the built-in functions). False, with nothing
    // written, when the image would not fit the format's 31-bit sizes and
    // offsets. Write errors are left to the owner of pFile (ferror).
    bool SaveFixupable(FILE* pFile, int32_t iNumberOfFunctions) const;

    // Builds the program from the bytes of an image file. Every size and
    // offset is checked against uiImageSize: the code and atom offsets must
    // be the ones the writer puts there, the extra data of the pointer atoms
    // must follow the atom table back to back in atom order, and every block
    // and text must end inside the image. Bytes after the image's end are
    // not looked at; *piTotalSize (if given) receives the image's size,
    // 276 + L + 5T + extra data, so a caller can compare it with what it
    // read. False for a malformed image; the program is unchanged then, and
    // *pFault (if given) tells the first place where the image is not what
    // the writer makes: the one place where images are checked, for the
    // runtime and for the disassembler alike.
    bool LoadFixupable(const uint8_t* pImage, size_t uiImageSize, int32_t* piTotalSize,
                       KelImageFault* pFault = nullptr);

    // Reads a program in the streamed form: version, name length and name,
    // code size and code, then the data table. False for a version other
    // than iVersion, a name length outside 0..256, a negative code size, a
    // short read or a bad data table; the program is unchanged then. The
    // stored name is always terminated (a 256-byte name without a zero loses
    // its last byte).
    bool Load(int32_t iVersion, KelStream& Stream);

    char m_szName[m_ciNameSize];
    int32_t m_iCodeSegmentSize;
    std::unique_ptr<uint8_t[]> m_pCodeSegment;
    KelVMDataTable m_DataTable;
};

#endif
