/*
 * Supplies the image and stream tests with expected bytes, an in-memory stream, captured file
 * output and a measure of allocation sizes. Captured output goes through a scratch file that is
 * written, read back from its start and then closed, which removes it. The operator new and delete
 * replacements at the end apply to the whole program they are linked into, but sizes are recorded
 * only while a KelLargestAllocation is alive.
 */
#include "kelimagetestutil.h"

#include "kelcharacterrecord.h"
#include "kelprogram.h"
#include "kelvmatom.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <string>

KelByteBuilder& KelByteBuilder::UInt8(uint8_t ucValue)
{
    m_Bytes.push_back(ucValue);
    return *this;
}

KelByteBuilder& KelByteBuilder::Int32(int32_t iValue)
{
    return UInt32(static_cast<uint32_t>(iValue));
}

// Stores the lowest byte first by shifting, whatever the byte order of the host: 276 (0x114)
// becomes 14 01 00 00.
KelByteBuilder& KelByteBuilder::UInt32(uint32_t uiValue)
{
    for (int i = 0; i < 4; ++i)
    {
        m_Bytes.push_back(static_cast<uint8_t>(uiValue >> (8 * i)));
    }
    return *this;
}

KelByteBuilder& KelByteBuilder::Bytes(const std::vector<uint8_t>& Bytes)
{
    m_Bytes.insert(m_Bytes.end(), Bytes.begin(), Bytes.end());
    return *this;
}

KelByteBuilder& KelByteBuilder::Text(const std::string& Text)
{
    m_Bytes.insert(m_Bytes.end(), Text.begin(), Text.end());
    m_Bytes.push_back(0);
    return *this;
}

KelByteBuilder& KelByteBuilder::Field(const std::string& Text, size_t uiFieldSize)
{
    std::vector<uint8_t> Field(uiFieldSize, 0);
    // A text as long as the field or longer is cut to fit and gets no zero; "Bob" in 16 bytes is
    // followed by 13 zeros.
    std::memcpy(Field.data(), Text.data(), Text.size() < uiFieldSize ? Text.size() : uiFieldSize);
    return Bytes(Field);
}

KelByteBuilder& KelByteBuilder::UnsetCharacter()
{
    // -1, then one zero byte and "UnsetCharacter" with its zero (1 + 14 + 1
    // = 16 bytes), then -1.
    Int32(-1);
    UInt8(0);
    Text("UnsetCharacter");
    return Int32(-1);
}

int32_t KelMemoryStream::Read(void* pDestination, int32_t iCount)
{
    // The requested size is recorded before it is clamped, so zero, negative and oversized
    // requests show up too.
    m_Transfers.push_back(iCount);
    if (iCount <= 0)
    {
        return 0;
    }
    const size_t uiLeft = m_Bytes.size() - m_uiReadPosition;
    // With 10 bytes held and the position at 8, a request for 4 moves 2; at the end it moves 0.
    const size_t uiMoved = static_cast<size_t>(iCount) < uiLeft ? static_cast<size_t>(iCount) : uiLeft;
    // An empty vector may give a null pointer, which memcpy must not receive even for 0 bytes.
    if (uiMoved > 0)
    {
        std::memcpy(pDestination, m_Bytes.data() + m_uiReadPosition, uiMoved);
    }
    m_uiReadPosition += uiMoved;
    return static_cast<int32_t>(uiMoved);
}

int32_t KelMemoryStream::Write(const void* pSource, int32_t iCount)
{
    m_Transfers.push_back(iCount);
    if (iCount <= 0)
    {
        return 0;
    }
    const uint8_t* pucSource = static_cast<const uint8_t*>(pSource);
    m_Bytes.insert(m_Bytes.end(), pucSource, pucSource + iCount);
    return iCount;
}

FILE* OpenScratchFile()
{
#if defined(_WIN32)
    // Not std::tmpfile(): the Windows C library makes its file in the root
    // folder of the current drive, and test programs that run side by side
    // failed to get one. A name of our own in the temporary folder, created
    // exclusively ("x") and removed when it is closed ("D").
    std::random_device Random;
    const std::filesystem::path Folder = std::filesystem::temp_directory_path();
    // Exclusive creation fails if the name is already taken, so each attempt draws a new one.
    for (int iAttempt = 0; iAttempt < 100; ++iAttempt)
    {
        const std::string sName =
            (Folder / ("kelimage" + std::to_string(Random()) + std::to_string(Random()) + ".tmp")).string();
        if (FILE* pFile = std::fopen(sName.c_str(), "w+bxD"))
            return pFile;
    }
    return nullptr;
#else
    return std::tmpfile();
#endif
}

std::vector<uint8_t> ReadWholeFile(FILE* pFile)
{
    std::vector<uint8_t> Bytes;
    std::fflush(pFile);
    // Switching a FILE* from writing to reading needs a flush or a reposition in between; this
    // also goes back to the first byte.
    std::rewind(pFile);
    uint8_t aucBuffer[4096];
    size_t uiRead;
    while ((uiRead = std::fread(aucBuffer, 1, sizeof(aucBuffer), pFile)) > 0)
    {
        Bytes.insert(Bytes.end(), aucBuffer, aucBuffer + uiRead);
    }
    return Bytes;
}

// The result is empty when no scratch file could be opened.
std::vector<uint8_t> SaveImage(const KelProgram& Program, int32_t iNumberOfFunctions)
{
    return CaptureFile([&](FILE* pFile) { Program.SaveFixupable(pFile, iNumberOfFunctions); });
}

std::vector<uint8_t> SaveStreamedAtom(const KelVMAtom& Atom)
{
    return CaptureFile([&](FILE* pFile) { Atom.SaveStreamed(pFile); });
}

// Allocation tracking for the tests that feed absurd sizes to the loaders.
namespace
{
// A count rather than a flag, so that recording goes on until the last of several overlapping
// trackers is gone.
std::atomic<int> s_iTrackers{0};
std::atomic<size_t> s_uiLargest{0};

void* Allocate(size_t uiSize)
{
    // Recorded before malloc is tried, so a size that cannot be had still counts.
    if (s_iTrackers.load() > 0)
    {
        size_t uiOld = s_uiLargest.load();
        // A failed exchange reloads uiOld, so the loop ends once this size is stored or another
        // thread has stored one at least as large.
        while (uiSize > uiOld && !s_uiLargest.compare_exchange_weak(uiOld, uiSize))
        {
        }
    }
    // malloc(0) may return null, which would be mistaken for a failure here.
    void* p = std::malloc(uiSize ? uiSize : 1);
    if (!p)
    {
        throw std::bad_alloc();
    }
    return p;
}
}

KelLargestAllocation::KelLargestAllocation()
{
    // The maximum is shared, so a new tracker restarts it for those already alive.
    s_uiLargest = 0;
    ++s_iTrackers;
}

KelLargestAllocation::~KelLargestAllocation()
{
    --s_iTrackers;
}

size_t KelLargestAllocation::Get() const
{
    return s_uiLargest.load();
}

void* operator new(size_t uiSize)
{
    return Allocate(uiSize);
}

void* operator new[](size_t uiSize)
{
    return Allocate(uiSize);
}

// Memory from the replaced operator new comes from malloc, so every matching delete form must use
// free.
void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

// The compiler may choose the sized forms; free needs no size.
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}
