#ifndef KELIMAGETESTUTIL_H
#define KELIMAGETESTUTIL_H

#include "kelstream.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class KelProgram;
class KelVMAtom;

// Expected file contents, put together field by field.
class KelByteBuilder
{
public:
    KelByteBuilder& UInt8(uint8_t ucValue);
    KelByteBuilder& Int32(int32_t iValue);
    KelByteBuilder& UInt32(uint32_t uiValue);
    KelByteBuilder& Bytes(const std::vector<uint8_t>& Bytes);
    // The characters of Text, then its terminating zero.
    KelByteBuilder& Text(const std::string& Text);
    // Text zero-padded to a field of uiFieldSize bytes.
    KelByteBuilder& Field(const std::string& Text, size_t uiFieldSize);
    // The 24 bytes of an unset character record.
    KelByteBuilder& UnsetCharacter();

    std::vector<uint8_t> m_Bytes;
};

// A stream over bytes in memory. Reads stop at the end; writes append. Every
// transfer's size is recorded.
class KelMemoryStream : public KelStream
{
public:
    KelMemoryStream() = default;
    explicit KelMemoryStream(std::vector<uint8_t> Bytes) : m_Bytes(std::move(Bytes)) {}

    int32_t Read(void* pDestination, int32_t iCount) override;
    int32_t Write(const void* pSource, int32_t iCount) override;

    std::vector<uint8_t> m_Bytes;
    size_t m_uiReadPosition = 0;
    std::vector<int32_t> m_Transfers;
};

// Everything written to a FILE* by Writer, read back from a temporary file.
template <typename TWriter> std::vector<uint8_t> CaptureFile(TWriter Writer);
std::vector<uint8_t> ReadWholeFile(FILE* pFile);
// A temporary file for reading and writing, removed when it is closed; null
// when none can be made.
FILE* OpenScratchFile();

// The image file of Program with the first iNumberOfFunctions atoms left out.
std::vector<uint8_t> SaveImage(const KelProgram& Program, int32_t iNumberOfFunctions);
// The streamed form of one atom.
std::vector<uint8_t> SaveStreamedAtom(const KelVMAtom& Atom);

// Records the largest single allocation made through operator new while an
// instance is alive.
class KelLargestAllocation
{
public:
    KelLargestAllocation();
    ~KelLargestAllocation();
    size_t Get() const;
};

template <typename TWriter> std::vector<uint8_t> CaptureFile(TWriter Writer)
{
    FILE* pFile = OpenScratchFile();
    if (!pFile)
    {
        return {};
    }
    Writer(pFile);
    std::vector<uint8_t> Bytes = ReadWholeFile(pFile);
    std::fclose(pFile);
    return Bytes;
}

#endif
