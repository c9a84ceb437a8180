#include "keloutputstage.h"

#include <utility>

#if !defined(_WIN32)
#include <cerrno>
#include <unistd.h>

bool KelOutputStage::WriteAll(int iDescriptor, const char* pData, size_t uiSize)
{
    while (uiSize > 0)
    {
        const ssize_t iWritten = write(iDescriptor, pData, uiSize);
        if (iWritten < 0 && errno == EINTR)
            continue;
        if (iWritten <= 0)
        {
            if (iWritten == 0)
                errno = EIO;
            return false;
        }
        pData += iWritten;
        uiSize -= static_cast<size_t>(iWritten);
    }
    return true;
}
#endif

#if defined(KEL_HAS_OUTPUT_STAGE)

#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <utility>

namespace
{
ssize_t ReadSome(int iDescriptor, char* pBuffer, size_t uiSize)
{
    for (;;)
    {
        const ssize_t iRead = read(iDescriptor, pBuffer, uiSize);
        if (iRead >= 0 || errno != EINTR)
            return iRead;
    }
}
} // namespace

KelOutputStage::KelOutputStage(int iDescriptor, long long) : m_iDescriptor(iDescriptor), m_bSpilled(true) {}

KelOutputStage::KelOutputStage(long long llOlderSize, std::function<int()> MakeFile)
    : m_MakeFile(std::move(MakeFile)), m_llOlderSize(llOlderSize)
{
    // Without the memory the bytes simply go to the file from the first on.
    const size_t uiWanted = llOlderSize <= 0 ? 0
                            : static_cast<unsigned long long>(llOlderSize) < m_ciMaxHeldSize
                                ? static_cast<size_t>(llOlderSize)
                                : m_ciMaxHeldSize;
    if (uiWanted > 0)
    {
        m_pHeld.reset(new (std::nothrow) char[uiWanted]);
        if (m_pHeld)
            m_uiCapacity = uiWanted;
    }
}

bool KelOutputStage::HaveFile()
{
    if (m_iDescriptor < 0 && m_MakeFile)
        m_iDescriptor = m_MakeFile();
    if (m_iDescriptor < 0)
    {
        errno = EIO;
        return false;
    }
    return true;
}

KelOutputStage::~KelOutputStage()
{
    if (m_pStream)
    {
        // Whatever the stream still buffers belongs to an output that was
        // committed (and flushed) or given up.
        m_bClosing = true;
        std::fclose(m_pStream);
    }
    if (m_iDescriptor >= 0)
        close(m_iDescriptor);
}

bool KelOutputStage::Open()
{
    // The stream buffers as glibc does for such streams (fully, BUFSIZ):
    // the programs write in a few large pieces, which pass that buffer, and
    // a piece larger than what may still be held spills at once.
    const cookie_io_functions_t Functions = {nullptr, &KelOutputStage::WriteToStage, nullptr, &KelOutputStage::CloseStage};
    m_pStream = fopencookie(this, "wb", Functions);
    return m_pStream != nullptr;
}

bool KelOutputStage::Borrow(const void* pData, size_t uiSize)
{
    if (m_bSpilled || m_pBorrowed || uiSize == 0 || static_cast<long long>(uiSize) != m_llOlderSize ||
        std::fflush(m_pStream) != 0 || m_uiHeld != 0)
        return false;
    m_pBorrowed = static_cast<const char*>(pData);
    m_uiBorrowed = uiSize;
    m_pHeld.reset(); // no copy to hold
    m_uiCapacity = 0;
    return true;
}

bool KelOutputStage::HoldsSameBytesAs(const char* pPath) const
{
    const char* const pHeld = m_pBorrowed ? m_pBorrowed : m_pHeld.get();
    const size_t uiHeld = GetHeldSize();
    const int iOlder = open(pPath, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (iOlder < 0)
        return false;
    struct stat Info;
    bool bSame = fstat(iOlder, &Info) == 0 && S_ISREG(Info.st_mode) &&
                 static_cast<unsigned long long>(Info.st_size) == uiHeld;
    // A small file (the outputs of a small script) is read into a piece of
    // the stack that the compile has used already, a large one in pieces of
    // 32 KiB, which memory the compile has given back holds, where a larger
    // piece would take pages the process has never touched (for the 120 KB
    // image and map of a 6,500-line script: 7 page faults fewer than with
    // 256 KiB, more than the reads it adds); without the memory for them,
    // in small ones.
    constexpr size_t ciLargePiece = 32 * 1024;
    char acSmall[4096];
    std::unique_ptr<char[]> pLarge;
    char* pPiece = acSmall;
    size_t uiPiece = sizeof acSmall;
    if (bSame && uiHeld >= sizeof acSmall)
    {
        pLarge.reset(new (std::nothrow) char[ciLargePiece]);
        if (pLarge)
        {
            pPiece = pLarge.get();
            uiPiece = ciLargePiece;
        }
    }
    // Read to its end: a file that grew since it was looked at is no copy,
    // however its first bytes read. Each read asks for one byte more than
    // should be left, so that the read that comes short of it right where
    // the held bytes end has found the end.
    size_t uiOffset = 0;
    while (bSame)
    {
        const size_t uiLeft = uiHeld - uiOffset;
        const size_t uiAsk = uiLeft < uiPiece ? uiLeft + 1 : uiPiece;
        const ssize_t iRead = ReadSome(iOlder, pPiece, uiAsk);
        if (iRead <= 0)
        {
            bSame = iRead == 0 && uiLeft == 0;
            break;
        }
        const size_t uiRead = static_cast<size_t>(iRead);
        bSame = uiRead <= uiLeft && std::memcmp(pHeld + uiOffset, pPiece, uiRead) == 0;
        uiOffset += uiRead;
        if (uiOffset == uiHeld && uiRead < uiAsk)
            break;
    }
    close(iOlder);
    return bSame;
}

bool KelOutputStage::Spill()
{
    if (!m_bSpilled)
    {
        m_bSpilled = true;
        const char* const pHeld = m_pBorrowed ? m_pBorrowed : m_pHeld.get();
        const size_t uiHeld = GetHeldSize();
        if (!HaveFile() || (uiHeld > 0 && !WriteAll(m_iDescriptor, pHeld, uiHeld)))
            m_bFailed = true;
        m_pBorrowed = nullptr;
        m_uiBorrowed = 0;
        m_pHeld.reset();
        m_uiCapacity = 0;
        m_uiHeld = 0;
    }
    return !m_bFailed;
}

bool KelOutputStage::Store(const char* pData, size_t uiSize)
{
    if (uiSize == 0)
        return !m_bFailed;
    if (!m_bSpilled && !m_pBorrowed && uiSize <= m_uiCapacity - m_uiHeld)
    {
        std::memcpy(m_pHeld.get() + m_uiHeld, pData, uiSize);
        m_uiHeld += uiSize;
        return true;
    }
    if (!Spill())
        return false;
    if (!HaveFile() || !WriteAll(m_iDescriptor, pData, uiSize))
        m_bFailed = true;
    return !m_bFailed;
}

ssize_t KelOutputStage::WriteToStage(void* pCookie, const char* pData, size_t uiSize)
{
    KelOutputStage* const pStage = static_cast<KelOutputStage*>(pCookie);
    if (pStage->m_bClosing)
        return static_cast<ssize_t>(uiSize);
    if (pStage->m_bFailed)
    {
        errno = EIO;
        return 0;
    }
    // The stream counts fewer bytes than it gave as a failed write.
    return pStage->Store(pData, uiSize) ? static_cast<ssize_t>(uiSize) : 0;
}

int KelOutputStage::CloseStage(void*)
{
    return 0; // the descriptor is the stage's
}

#else

// Without such streams no output is staged: KelSafeOutputFile never makes
// a stage, and nothing of it is called.
KelOutputStage::KelOutputStage(int iDescriptor, long long) : m_iDescriptor(iDescriptor) {}

KelOutputStage::KelOutputStage(long long, std::function<int()> MakeFile) : m_MakeFile(std::move(MakeFile)) {}

KelOutputStage::~KelOutputStage() = default;

bool KelOutputStage::Open()
{
    return false;
}

bool KelOutputStage::Borrow(const void*, size_t)
{
    return false;
}

bool KelOutputStage::HoldsSameBytesAs(const char*) const
{
    return false;
}

bool KelOutputStage::Spill()
{
    return !m_bFailed;
}

bool KelOutputStage::Store(const char*, size_t)
{
    return false;
}

#endif
