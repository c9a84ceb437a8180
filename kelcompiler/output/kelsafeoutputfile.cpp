#include "kelsafeoutputfile.h"

#include "keloutputfolderlock.h"
#include "keloutputset.h"
#include "keloutputsignalguard.h"
#include "keloutputstage.h"
#include "kelutf8path.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <random>
#include <utility>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/sysmacros.h>
#endif
#endif

namespace
{
// Removes a file by its UTF-8 name.
void RemoveFile(const std::string& sName)
{
#if defined(_WIN32)
    DeleteFileW(KelUtf8Path::ToPath(sName).c_str());
#else
    unlink(sName.c_str());
#endif
}

std::string FolderOf(const std::string& sPath)
{
#if defined(_WIN32)
    const std::string sFolder = KelUtf8Path::ToUtf8(KelUtf8Path::ToPath(sPath).parent_path());
    return sFolder.empty() ? "." : sFolder;
#else
    const size_t uiSlash = sPath.rfind('/');
    if (uiSlash == std::string::npos)
        return ".";
    return uiSlash == 0 ? "/" : sPath.substr(0, uiSlash);
#endif
}

// A name of its own for a temporary file in sFolder. The name is short: the
// output's name with a suffix could exceed the length a file name may have
// where the output's name itself does not. Numbers of one process follow
// each other from a random start, so that threads never take one twice.
std::string TemporaryName(const std::string& sFolder)
{
    static std::atomic<uint32_t> s_uiNext{static_cast<uint32_t>(std::random_device{}())};
    return sFolder + "/.kel" + std::to_string(s_uiNext.fetch_add(0x9e3779b1u)) + ".tmp";
}

// SIGINT, SIGTERM and SIGHUP wait while this lives.
struct KelHeldSignals
{
    KelHeldSignals() { KelOutputSignalGuard::Hold(); }
    ~KelHeldSignals() { KelOutputSignalGuard::Release(); }
    KelHeldSignals(const KelHeldSignals&) = delete;
    KelHeldSignals& operator=(const KelHeldSignals&) = delete;
};

#if defined(_WIN32)
// Marks the file of pFile to be deleted when its last handle is closed, or
// takes the mark back. A marked file goes with the process however it
// ends, even when it is ended from outside.
bool MarkForDeletion(FILE* pFile, bool bDelete)
{
    const HANDLE hFile = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(pFile)));
    FILE_DISPOSITION_INFO Disposition = {};
    Disposition.DeleteFile = bDelete ? TRUE : FALSE;
    return hFile != INVALID_HANDLE_VALUE &&
           SetFileInformationByHandle(hFile, FileDispositionInfo, &Disposition, sizeof Disposition) != 0;
}
#endif

#if !defined(_WIN32)
// The run's user and group, read once: the programs never change them.
uid_t EffectiveUser()
{
    static const uid_t s_uiUser = geteuid();
    return s_uiUser;
}

gid_t EffectiveGroup()
{
    static const gid_t s_uiGroup = getegid();
    return s_uiGroup;
}

#if defined(__linux__)
// Gives the unnamed file behind iDescriptor the name sName.
bool LinkUnnamed(int iDescriptor, const std::string& sName)
{
#if defined(AT_EMPTY_PATH)
    // The descriptor itself, where the run may link by descriptor (a run
    // with the right to search every folder, as root has, and on newer
    // systems any run that opened the file itself): no path to look up.
    // Without that right the call fails at once, with ENOENT, before it
    // looks at any name.
    if (linkat(iDescriptor, "", AT_FDCWD, sName.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    if (errno != ENOENT)
        return false;
#endif
    // The descriptor's name in /proc, which any run may link from.
    char szOwnName[64];
    std::snprintf(szOwnName, sizeof szOwnName, "/proc/self/fd/%d", iDescriptor);
    return linkat(AT_FDCWD, szOwnName, AT_FDCWD, sName.c_str(), AT_SYMLINK_FOLLOW) == 0;
}
#endif

// Whether the file sPath holds exactly the llSize bytes of iDescriptor.
bool HoldsSameBytes(const std::string& sPath, int iDescriptor, long long llSize)
{
    // Large pieces: this compares outputs of many megabytes. Without the
    // memory for them the older file is simply replaced.
    constexpr long long cllPiece = 256 * 1024;
    const size_t uiPiece = static_cast<size_t>(llSize < cllPiece ? (llSize > 0 ? llSize : 1) : cllPiece);
    const std::unique_ptr<char[]> pBuffers(new (std::nothrow) char[2 * uiPiece]);
    if (!pBuffers)
        return false;
    char* const pNew = pBuffers.get();
    char* const pOlder = pNew + uiPiece;
    const int iOlder = open(sPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (iOlder < 0)
        return false;
    // Its size now, not when the output was opened, and nothing beyond it
    // at the end: a file that grew since is no copy, however its first bytes
    // read.
    struct stat Info;
    bool bSame = fstat(iOlder, &Info) == 0 && static_cast<long long>(Info.st_size) == llSize;
    off_t iOffset = 0;
    for (; bSame && iOffset < llSize;)
    {
        const ssize_t iNew = pread(iDescriptor, pNew, uiPiece, iOffset);
        const ssize_t iOld = iNew > 0 ? pread(iOlder, pOlder, static_cast<size_t>(iNew), iOffset) : -1;
        bSame = iNew > 0 && iOld == iNew && std::memcmp(pNew, pOlder, static_cast<size_t>(iNew)) == 0;
        iOffset += iNew;
    }
    bSame = bSame && pread(iOlder, pOlder, 1, iOffset) == 0;
    close(iOlder);
    return bSame;
}

#endif
} // namespace

KelSafeOutputFile::KelSafeOutputFile() = default;

KelSafeOutputFile::~KelSafeOutputFile()
{
    Discard();
}

bool KelSafeOutputFile::Open(const char* pFilename)
{
    return Open(KelOutputTarget(pFilename ? pFilename : ""));
}

bool KelSafeOutputFile::Open(const KelOutputTarget& Target)
{
    Discard();
    m_sTarget = Target.m_sName;
    m_sPlace = Target.m_sPlace;
    m_eKind = Target.m_eKind;
    m_bFailed = false;
    m_bPlaced = false;
    m_bUnchanged = false;
    m_bFolderLocked = false;
    m_bNamedTemporary = false;
    m_uiMode = Target.m_uiMode;
    m_lOwner = Target.m_lOwner;
    m_lGroup = Target.m_lGroup;
    m_llOlderSize = Target.m_llSize;
    if (!Target.m_bUsable)
        return false;
    const std::string sFolder = FolderOf(m_sPlace);
#if defined(KEL_HAS_OUTPUT_STAGE)
    if (m_eKind == Kind::Replace)
    {
        // The temporary file is made only once a byte differs from the older
        // file's: whether it could be made is asked of the folder now.
        if (faccessat(AT_FDCWD, sFolder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
            return false;
        try
        {
            m_pStage = std::make_unique<KelOutputStage>(m_llOlderSize, [this] { return MakeStagedTemporary(); });
        }
        catch (const std::bad_alloc&)
        {
            Discard();
            throw;
        }
        if (m_pStage->Open())
        {
            m_pFile = m_pStage->GetStream();
            return true;
        }
        const int iError = errno;
        Discard();
        if (iError == ENOMEM)
            throw std::bad_alloc();
        return false;
    }
#endif
    if (!CreateTemporary(sFolder))
        return false;
    if (m_eKind == Kind::Replace && !TakeOverPermissions())
    {
        Discard();
        return false;
    }
    return true;
}

int KelSafeOutputFile::MakeStagedTemporary()
{
#if defined(_WIN32)
    return -1;
#else
    const int iDescriptor = CreateTemporaryFile(FolderOf(m_sPlace));
    if (iDescriptor < 0)
        return -1;
    m_iDescriptor = iDescriptor;
    if (!TakeOverPermissions())
    {
        close(iDescriptor);
        m_iDescriptor = -1;
        if (!m_sTemporary.empty())
        {
            RemoveFile(m_sTemporary);
            ClearTemporaryName();
        }
        return -1;
    }
    return iDescriptor;
#endif
}

bool KelSafeOutputFile::CreateTemporary(const std::string& sFolder)
{
#if defined(_WIN32)
    return CreateNamedTemporary(sFolder) >= 0;
#else
    const int iDescriptor = CreateTemporaryFile(sFolder);
    return iDescriptor >= 0 && OpenStream(iDescriptor);
#endif
}

int KelSafeOutputFile::CreateTemporaryFile(const std::string& sFolder)
{
    KelOutputSignalGuard::IgnoreWriteSignals();
#if defined(__linux__) && defined(O_TMPFILE)
    // Read and write: an output written in place is copied from here. It is
    // locked (see KelOutputFolderLock) only when it gets a name.
    const int iDescriptor = open(sFolder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (iDescriptor >= 0)
        return iDescriptor;
    // Only a file system that cannot make unnamed files is worth a second try.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return -1;
#endif
    return CreateNamedTemporary(sFolder);
}

int KelSafeOutputFile::CreateNamedTemporary(const std::string& sFolder)
{
#if !defined(_WIN32)
    // The file is made and locked while no sweep can look at the folder
    // (in a commit, the commit holds its lock already). The lock comes
    // before the signals are held: a hold never waits.
    KelOutputFolderLock Folder;
    if (!m_bFolderLocked)
        Folder.Lock({sFolder});
    const KelOutputFolderLock::KelNaming Naming;
#endif
    // The name is registered for removal before a signal can end the run.
    KelHeldSignals Held;
    for (int iAttempt = 0; iAttempt < 100; ++iAttempt)
    {
        std::string sName = TemporaryName(sFolder);
#if defined(_WIN32)
        // Created, never opened when it exists already; shared for deletion,
        // so that it can be moved into place while it is open, and marked to
        // go with its last handle until then.
        const HANDLE hFile = CreateFileW(KelUtf8Path::ToPath(sName).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile == INVALID_HANDLE_VALUE)
        {
            const DWORD dwError = GetLastError();
            if (dwError == ERROR_FILE_EXISTS || dwError == ERROR_ALREADY_EXISTS)
                continue;
            return -1;
        }
        const int iDescriptor = _open_osfhandle(reinterpret_cast<intptr_t>(hFile), _O_RDWR | _O_BINARY);
        if (iDescriptor < 0)
        {
            CloseHandle(hFile);
            DeleteFileW(KelUtf8Path::ToPath(sName).c_str());
            return -1;
        }
        m_pFile = _fdopen(iDescriptor, "w+b");
        if (!m_pFile)
        {
            _close(iDescriptor);
            DeleteFileW(KelUtf8Path::ToPath(sName).c_str());
            return -1;
        }
        SetTemporaryName(std::move(sName), false);
        if (!MarkForDeletion(m_pFile, true))
        {
            Discard();
            return -1;
        }
        return iDescriptor;
#else
        const int iDescriptor = open(sName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (iDescriptor < 0)
        {
            if (errno != EEXIST)
                return -1; // no folder, no permission: another name will not help
            continue;
        }
        KelOutputFolderLock::LockTemporary(iDescriptor);
        SetTemporaryName(std::move(sName), false);
        if (m_iSlot < 0)
        {
            // No removal on a signal could be promised for it.
            close(iDescriptor);
            RemoveFile(m_sTemporary);
            ClearTemporaryName();
            return -1;
        }
        return iDescriptor;
#endif
    }
    return -1;
}

#if !defined(_WIN32)
// Takes over iDescriptor, and closes it (with a named temporary file removed)
// when no stream can be made of it. Its bytes pass a stage of no memory of
// its own, which (unlike a stream of the descriptor) asks the system nothing.
bool KelSafeOutputFile::OpenStream(int iDescriptor)
{
    int iError = 0;
#if defined(KEL_HAS_OUTPUT_STAGE)
    try
    {
        m_pStage = std::make_unique<KelOutputStage>(iDescriptor, 0);
    }
    catch (const std::bad_alloc&)
    {
        close(iDescriptor);
        Discard();
        throw;
    }
    if (m_pStage->Open())
    {
        m_pFile = m_pStage->GetStream();
        m_iDescriptor = iDescriptor;
        return true;
    }
    iError = errno;
    m_pStage.reset(); // closes the descriptor
#else
    m_pFile = fdopen(iDescriptor, "w+b");
    if (m_pFile)
    {
        m_iDescriptor = iDescriptor;
        return true;
    }
    iError = errno;
    close(iDescriptor);
#endif
    Discard();
    if (iError == ENOMEM)
        throw std::bad_alloc();
    return false;
}
#endif

void KelSafeOutputFile::CloseStream()
{
    if (m_pStage)
        m_pStage.reset(); // the stream with its descriptor
    else if (m_pFile)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    m_iDescriptor = -1;
}

bool KelSafeOutputFile::TakeOverPermissions()
{
#if !defined(_WIN32)
    const int iDescriptor = m_iDescriptor;
    mode_t uiMode = static_cast<mode_t>(m_uiMode);
    const uid_t uiOwner = static_cast<uid_t>(m_lOwner);
    const gid_t uiGroup = static_cast<gid_t>(m_lGroup);
    bool bChanged = false;
    if (uiOwner != EffectiveUser() || uiGroup != EffectiveGroup())
    {
        bChanged = true; // a change of owner clears the set-id bits
        if (fchown(iDescriptor, uiOwner, uiGroup) != 0)
        {
            // Not allowed to give the file away: keep at least its group
            // where that is allowed, and no set-id bit for another owner.
            const bool bGroupKept =
                uiGroup == EffectiveGroup() || fchown(iDescriptor, static_cast<uid_t>(-1), uiGroup) == 0;
            uiMode &= static_cast<mode_t>(~S_ISUID);
            if (!bGroupKept)
                uiMode &= static_cast<mode_t>(~S_ISGID);
        }
    }
    // The mode the new file was given (the umask's, or the folder's default
    // access list's): only a different one needs changing. Asking the file
    // also leaves the process's umask alone, which other threads may be
    // creating files under.
    struct stat Info;
    if (!bChanged && (fstat(iDescriptor, &Info) != 0 || (Info.st_mode & 07777) != uiMode))
        bChanged = true;
    if (bChanged && fchmod(iDescriptor, uiMode) != 0)
        return false;
#endif
    return true;
}

void KelSafeOutputFile::SetTemporaryName(std::string sName, bool bOnlyWhileHeld)
{
    m_sTemporary = std::move(sName);
    m_bNamedTemporary = true;
    m_iSlot = KelOutputSignalGuard::Register(m_sTemporary.c_str(), bOnlyWhileHeld);
}

void KelSafeOutputFile::ClearTemporaryName()
{
    KelOutputSignalGuard::Unregister(m_iSlot);
    m_iSlot = -1;
    m_sTemporary.clear();
}

void KelSafeOutputFile::Write(const void* pData, size_t uiSize)
{
    if (!m_pFile || uiSize == 0)
        return;
    if (std::fwrite(pData, 1, uiSize, m_pFile) != uiSize)
        m_bFailed = true;
}

void KelSafeOutputFile::WriteBorrowed(const void* pData, size_t uiSize)
{
    if (m_pFile && m_pStage && !m_bFailed && m_pStage->Borrow(pData, uiSize))
        return;
    Write(pData, uiSize);
}

void KelSafeOutputFile::WriteText(const char* pText)
{
    if (pText)
        Write(pText, std::strlen(pText));
}

void KelSafeOutputFile::WriteUInt16(uint16_t usValue)
{
    const uint8_t aucBytes[2] = {static_cast<uint8_t>(usValue), static_cast<uint8_t>(usValue >> 8)};
    Write(aucBytes, 2);
}

void KelSafeOutputFile::WriteUInt32(uint32_t uiValue)
{
    const uint8_t aucBytes[4] = {static_cast<uint8_t>(uiValue), static_cast<uint8_t>(uiValue >> 8),
                                 static_cast<uint8_t>(uiValue >> 16), static_cast<uint8_t>(uiValue >> 24)};
    Write(aucBytes, 4);
}

bool KelSafeOutputFile::Commit()
{
    KelSafeOutputFile* apFiles[] = {this};
    return KelOutputSet::CommitFiles(apFiles, 1, nullptr);
}

bool KelSafeOutputFile::Finish()
{
    if (!m_pFile)
        return false;
    bool bGood = !m_bFailed && std::fflush(m_pFile) == 0 && !std::ferror(m_pFile);
#if !defined(_WIN32)
    // An older file that already holds these very bytes needs no
    // replacement, only the time of a new one: replacing a file costs far
    // more (on ext4 the new file's blocks are written out as it is renamed)
    // than reading a small one.
#if defined(KEL_HAS_OUTPUT_STAGE)
    if (bGood && m_pStage && m_pStage->IsHeld())
    {
        // No byte is in the temporary file yet; it gets them only when the
        // older file is to be replaced.
        m_bUnchanged = static_cast<long long>(m_pStage->GetHeldSize()) == m_llOlderSize &&
                       m_pStage->HoldsSameBytesAs(m_sPlace.c_str());
        if (!m_bUnchanged)
            bGood = m_pStage->Spill();
        return bGood;
    }
#endif
    struct stat Info;
    m_bUnchanged = bGood && m_eKind == Kind::Replace && fstat(m_iDescriptor, &Info) == 0 &&
                   static_cast<long long>(Info.st_size) == m_llOlderSize &&
                   HoldsSameBytes(m_sPlace, m_iDescriptor, m_llOlderSize);
#endif
    return bGood;
}

bool KelSafeOutputFile::WriteInPlace()
{
#if defined(_WIN32)
    return false;
#else
    const int iFrom = m_iDescriptor;
    const int iTo = open(m_sPlace.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (iTo < 0)
        return false;
    char acBuffer[64 * 1024];
    off_t iOffset = 0;
    bool bGood = true;
    for (;;)
    {
        const ssize_t iRead = pread(iFrom, acBuffer, sizeof acBuffer, iOffset);
        if (iRead < 0 && errno == EINTR)
            continue;
        if (iRead <= 0)
        {
            bGood = iRead == 0;
            break;
        }
        if (!KelOutputStage::WriteAll(iTo, acBuffer, static_cast<size_t>(iRead)))
        {
            bGood = false;
            break;
        }
        iOffset += iRead;
    }
    return (close(iTo) == 0) && bGood;
#endif
}

bool KelSafeOutputFile::PutInPlace()
{
#if defined(_WIN32)
    // The file stays open, moved as it is: only its mark to go with the
    // process is taken back.
    return !m_sTemporary.empty() && MarkForDeletion(m_pFile, false);
#else
    if (!m_sTemporary.empty() || m_bUnchanged)
        return true; // a named temporary file is moved as it is
#if !defined(__linux__)
    return false;
#else
    // An unnamed file: a new output gets its name at once; one that replaces
    // an older file first gets a temporary name to be moved from.
    const int iDescriptor = m_iDescriptor;
    if (m_eKind == Kind::Create)
    {
        if (LinkUnnamed(iDescriptor, m_sPlace))
        {
            m_bPlaced = true;
            return true;
        }
        if (errno != EEXIST)
            return false;
        // Someone made a file of that name meanwhile: it is replaced.
    }
    // Locked before it has a name: no sweep takes it for a dead run's (see
    // KelOutputFolderLock). The name lives only while the commit holds the
    // signals.
    KelOutputFolderLock::LockTemporary(iDescriptor);
    const std::string sFolder = FolderOf(m_sPlace);
    for (int iAttempt = 0; iAttempt < 100; ++iAttempt)
    {
        std::string sName = TemporaryName(sFolder);
        if (LinkUnnamed(iDescriptor, sName))
        {
            SetTemporaryName(std::move(sName), true);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
#endif
#endif
}

bool KelSafeOutputFile::MoveOverOlder()
{
    if (m_bPlaced)
        return true;
#if !defined(_WIN32)
    if (m_bUnchanged)
    {
        // Newer than its sources, as a replaced file would be.
        utimensat(AT_FDCWD, m_sPlace.c_str(), nullptr, 0);
        return true;
    }
#endif
#if defined(_WIN32)
    // Wide names: the narrow calls take no name longer than MAX_PATH.
    const bool bMoved = MoveFileExW(KelUtf8Path::ToPath(m_sTemporary).c_str(), KelUtf8Path::ToPath(m_sPlace).c_str(),
                                    MOVEFILE_REPLACE_EXISTING) != 0;
#else
    const bool bMoved = rename(m_sTemporary.c_str(), m_sPlace.c_str()) == 0;
#endif
    if (bMoved)
        ClearTemporaryName(); // the name is the output's now
    return bMoved;
}

void KelSafeOutputFile::UndoPutInPlace()
{
    if (!m_bPlaced)
        return;
#if !defined(_WIN32)
    unlink(m_sPlace.c_str());
#endif
    m_bPlaced = false;
}

void KelSafeOutputFile::Close()
{
    CloseStream();
    if (!m_sTemporary.empty())
    {
        // Written in place, or the older file stays: the staged copy has
        // served.
        RemoveFile(m_sTemporary);
        ClearTemporaryName();
    }
    m_bPlaced = false;
}

void KelSafeOutputFile::Discard()
{
    CloseStream();
    if (!m_sTemporary.empty())
    {
        RemoveFile(m_sTemporary);
        ClearTemporaryName();
    }
}

std::string KelSafeOutputFile::GetFolder() const
{
    return FolderOf(m_sPlace);
}
