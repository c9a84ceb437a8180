#include "kelbatchoutputfile.h"

#include "kelbatchfilename.h"
#include "kelbatchsignalguard.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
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
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/sysmacros.h>
#endif
#endif
#include <vector>

namespace
{
// Removes a file by its UTF-8 name.
void RemoveFile(const std::string& sName)
{
#if defined(_WIN32)
    DeleteFileW(KelBatchFileName::ToPath(sName).c_str());
#else
    std::remove(sName.c_str());
#endif
}
// Links followed from an output's name before giving up, as the system does.
constexpr int g_ciMaxLinks = 40;

std::string FolderOf(const std::string& sPath)
{
    const std::string sFolder = KelBatchFileName::ToUtf8(KelBatchFileName::ToPath(sPath).parent_path());
    return sFolder.empty() ? "." : sFolder;
}

// A name of its own for a temporary file in sFolder. The name is short: the
// output's name with a suffix could exceed the length a file name may have
// where the output's name itself does not.
std::string TemporaryName(const std::string& sFolder)
{
    static std::minstd_rand s_Random(std::random_device{}());
    return sFolder + "/.kelbatch" + std::to_string(s_Random()) + ".tmp";
}

// SIGINT, SIGTERM and SIGHUP wait while this lives.
struct KelHeldSignals
{
    KelHeldSignals() { KelBatchSignalGuard::Hold(); }
    ~KelHeldSignals() { KelBatchSignalGuard::Release(); }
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
// What an output's name is, without following a last link.
struct KelFileFacts
{
    dev_t Device = 0;
    ino_t Inode = 0;
    mode_t Mode = 0;
    uid_t Owner = 0;
    gid_t Group = 0;
    off_t Size = 0;
    bool bCannotBeReplaced = false; // something is mounted on it, or it is immutable or append-only
};

bool Inspect(const std::string& sPath, KelFileFacts& Facts)
{
#if defined(__linux__) && defined(STATX_ATTR_MOUNT_ROOT)
    struct statx Info;
    if (statx(AT_FDCWD, sPath.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_INO | STATX_SIZE,
              &Info) != 0)
        return false;
    Facts.Device = makedev(Info.stx_dev_major, Info.stx_dev_minor);
    Facts.Inode = Info.stx_ino;
    Facts.Mode = Info.stx_mode;
    Facts.Owner = Info.stx_uid;
    Facts.Group = Info.stx_gid;
    Facts.Size = static_cast<off_t>(Info.stx_size);
    const uint64_t ullUnreplaceable = STATX_ATTR_MOUNT_ROOT | STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    Facts.bCannotBeReplaced = (Info.stx_attributes & Info.stx_attributes_mask & ullUnreplaceable) != 0;
#else
    struct stat Info;
    if (lstat(sPath.c_str(), &Info) != 0)
        return false;
    Facts.Device = Info.st_dev;
    Facts.Inode = Info.st_ino;
    Facts.Mode = Info.st_mode;
    Facts.Owner = Info.st_uid;
    Facts.Group = Info.st_gid;
    Facts.Size = Info.st_size;
#endif
    return true;
}

// Where the links from sPath lead: the first name that is no link, or that
// does not exist. Empty when a link cannot be read or there are too many.
std::string FollowLinks(std::string sPath)
{
    for (int iLinks = 0; iLinks <= g_ciMaxLinks; ++iLinks)
    {
        struct stat Info;
        if (lstat(sPath.c_str(), &Info) != 0 || !S_ISLNK(Info.st_mode))
            return sPath;
        std::string sLink(static_cast<size_t>(Info.st_size > 0 ? Info.st_size : 255) + 1, '\0');
        const ssize_t iLength = readlink(sPath.c_str(), sLink.data(), sLink.size());
        if (iLength <= 0 || static_cast<size_t>(iLength) >= sLink.size())
            return std::string(); // unreadable, or it changed meanwhile
        sLink.resize(static_cast<size_t>(iLength));
        const std::filesystem::path Folder = std::filesystem::path(sPath).parent_path();
        sPath = (sLink[0] == '/' || Folder.empty()) ? sLink : (Folder / sLink).string();
    }
    return std::string();
}

// The permissions a new file gets, read once.
mode_t NewFileMode()
{
    static const mode_t s_uiMode = []
    {
        const mode_t uiMask = umask(0);
        umask(uiMask);
        return static_cast<mode_t>(0666 & ~uiMask);
    }();
    return s_uiMode;
}

// Whether this run may write to the file, as a plain write would find.
bool MayWrite(const std::string& sPath, const KelFileFacts& Facts)
{
    const uid_t uiUser = geteuid();
    if (uiUser == 0)
        return true;
    if (uiUser == Facts.Owner)
        return (Facts.Mode & S_IWUSR) != 0;
    return faccessat(AT_FDCWD, sPath.c_str(), W_OK, AT_EACCESS) == 0;
}

// In a folder with the sticky bit only the owners of the file and of the
// folder may replace it.
bool MayReplaceIn(const std::string& sFolder, const KelFileFacts& Facts)
{
    const uid_t uiUser = geteuid();
    if (uiUser == 0 || uiUser == Facts.Owner)
        return true;
    struct stat Folder;
    if (stat(sFolder.c_str(), &Folder) != 0)
        return false;
    return (Folder.st_mode & S_ISVTX) == 0 || Folder.st_uid == uiUser;
}

#if defined(__linux__)
// Gives the unnamed file behind iDescriptor the name sName.
bool LinkUnnamed(int iDescriptor, const std::string& sName)
{
    char szOwnName[64];
    std::snprintf(szOwnName, sizeof szOwnName, "/proc/self/fd/%d", iDescriptor);
    if (linkat(AT_FDCWD, szOwnName, AT_FDCWD, sName.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
#if defined(AT_EMPTY_PATH)
    // No /proc: the descriptor itself serves, where the run may do that.
    if (errno == ENOENT && linkat(iDescriptor, "", AT_FDCWD, sName.c_str(), AT_EMPTY_PATH) == 0)
        return true;
#endif
    return false;
}
#endif

// Whether the file sPath holds exactly the llSize bytes of iDescriptor.
bool HoldsSameBytes(const std::string& sPath, int iDescriptor, long long llSize)
{
    const int iOlder = open(sPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (iOlder < 0)
        return false;
    char acNew[65536];
    char acOlder[sizeof acNew];
    bool bSame = true;
    for (off_t iOffset = 0; bSame && iOffset < llSize;)
    {
        const ssize_t iNew = pread(iDescriptor, acNew, sizeof acNew, iOffset);
        const ssize_t iOld = iNew > 0 ? pread(iOlder, acOlder, static_cast<size_t>(iNew), iOffset) : -1;
        bSame = iNew > 0 && iOld == iNew && std::memcmp(acNew, acOlder, static_cast<size_t>(iNew)) == 0;
        iOffset += iNew;
    }
    close(iOlder);
    return bSame;
}

bool WriteAll(int iDescriptor, const char* pData, size_t uiSize)
{
    while (uiSize > 0)
    {
        const ssize_t iWritten = write(iDescriptor, pData, uiSize);
        if (iWritten < 0 && errno == EINTR)
            continue;
        if (iWritten <= 0)
            return false;
        pData += iWritten;
        uiSize -= static_cast<size_t>(iWritten);
    }
    return true;
}
#endif

#if !defined(_WIN32)
// The advisory lock (flock) of the folder an archive is moved into, held
// while the archive is compared with the older one and moved into place,
// and while a temporary file gets its name there: runs that write one
// archive replace it one after the other, and a sweep (below) never takes
// a temporary file that is just being made. A folder that cannot be
// opened or locked is simply not locked, and not swept.
class KelFolderLock
{
public:
    explicit KelFolderLock(const std::string& sFolder)
    {
        m_iDescriptor = open(sFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_iDescriptor < 0)
            return;
        int iResult;
        while ((iResult = flock(m_iDescriptor, LOCK_EX)) != 0 && errno == EINTR)
        {
        }
        if (iResult != 0)
        {
            close(m_iDescriptor);
            m_iDescriptor = -1;
        }
    }
    ~KelFolderLock()
    {
        if (m_iDescriptor >= 0)
            close(m_iDescriptor);
    }
    KelFolderLock(const KelFolderLock&) = delete;
    KelFolderLock& operator=(const KelFolderLock&) = delete;

    // Removes the ".kelbatch<number>.tmp" files of the folder that no living
    // run holds: each run holds its temporary file's lock for as long as it
    // lives, so these are what runs killed before their rename left.
    void SweepDeadTemporaries() const
    {
        if (m_iDescriptor < 0)
            return;
        const int iList = dup(m_iDescriptor);
        DIR* pList = iList >= 0 ? fdopendir(iList) : nullptr;
        if (!pList)
        {
            if (iList >= 0)
                close(iList);
            return;
        }
        std::vector<std::string> Names;
        while (const dirent* pEntry = readdir(pList))
            if (IsTemporaryName(pEntry->d_name))
                Names.emplace_back(pEntry->d_name);
        closedir(pList);
        for (const std::string& sName : Names)
        {
            const int iFile =
                openat(m_iDescriptor, sName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (iFile < 0)
                continue;
            struct stat Opened;
            struct stat Named;
            if (fstat(iFile, &Opened) == 0 && S_ISREG(Opened.st_mode) && flock(iFile, LOCK_EX | LOCK_NB) == 0 &&
                fstatat(m_iDescriptor, sName.c_str(), &Named, AT_SYMLINK_NOFOLLOW) == 0 &&
                Named.st_dev == Opened.st_dev && Named.st_ino == Opened.st_ino)
                unlinkat(m_iDescriptor, sName.c_str(), 0);
            close(iFile);
        }
    }

private:
    static bool IsTemporaryName(const char* pName)
    {
        const size_t uiLength = std::strlen(pName);
        if (uiLength <= 13 || std::strncmp(pName, ".kelbatch", 9) != 0 || std::strcmp(pName + uiLength - 4, ".tmp") != 0)
            return false;
        for (size_t i = 9; i < uiLength - 4; ++i)
            if (pName[i] < '0' || pName[i] > '9')
                return false;
        return true;
    }

    int m_iDescriptor = -1;
};

// Locks a new temporary file for the life of the run.
void LockTemporary(int iDescriptor)
{
    flock(iDescriptor, LOCK_EX | LOCK_NB);
}
#endif
} // namespace

KelBatchOutputFile::~KelBatchOutputFile()
{
    Discard();
}

bool KelBatchOutputFile::Open(const char* pFilename)
{
    Discard();
    m_sTarget = pFilename ? pFilename : "";
    m_sPlace = m_sTarget;
    m_eKind = Kind::Create;
    m_bPlaced = false;
    m_bUnchanged = false;
    if (m_sTarget.empty())
        return false;

#if defined(_WIN32)
    std::error_code Error;
    const std::filesystem::file_status Status = std::filesystem::status(KelBatchFileName::ToPath(m_sTarget), Error);
    if (std::filesystem::exists(Status))
    {
        if (!std::filesystem::is_regular_file(Status))
            return false;
        // Read-only is the file's own attribute, which holds for every user.
        const DWORD dwAttributes = GetFileAttributesW(KelBatchFileName::ToPath(m_sTarget).c_str());
        if (dwAttributes == INVALID_FILE_ATTRIBUTES || (dwAttributes & FILE_ATTRIBUTE_READONLY) != 0)
            return false;
        m_eKind = Kind::Replace;
    }
    return CreateTemporary(FolderOf(m_sPlace));
#else
    KelFileFacts Facts;
    if (!Inspect(m_sTarget, Facts))
    {
        if (errno != ENOENT)
            return false;
    }
    else if (S_ISLNK(Facts.Mode))
    {
        struct stat Followed;
        if (stat(m_sTarget.c_str(), &Followed) == 0)
        {
            // A device or a pipe is written through the name as given: the
            // system knows links (such as /dev/stdout) that lead to no path.
            if (S_ISCHR(Followed.st_mode) || S_ISBLK(Followed.st_mode) || S_ISFIFO(Followed.st_mode))
                m_eKind = Kind::InPlace;
            else if (!S_ISREG(Followed.st_mode))
                return false;
            else
            {
                m_sPlace = FollowLinks(m_sTarget);
                if (m_sPlace.empty() || !Inspect(m_sPlace, Facts) || Facts.Device != Followed.st_dev ||
                    Facts.Inode != Followed.st_ino)
                    return false;
                m_eKind = Kind::Replace;
            }
        }
        else
        {
            // A link to nothing: the file is made where the links lead.
            if (errno != ENOENT)
                return false;
            m_sPlace = FollowLinks(m_sTarget);
            if (m_sPlace.empty())
                return false;
        }
    }
    else if (S_ISREG(Facts.Mode))
        m_eKind = Kind::Replace;
    else if (S_ISCHR(Facts.Mode) || S_ISBLK(Facts.Mode) || S_ISFIFO(Facts.Mode))
        m_eKind = Kind::InPlace;
    else
        return false; // a folder, a socket

    const std::string sFolder = FolderOf(m_sPlace);
    if (m_eKind == Kind::Replace)
    {
        if (Facts.bCannotBeReplaced || !MayWrite(m_sPlace, Facts) || !MayReplaceIn(sFolder, Facts))
            return false;
        m_uiMode = Facts.Mode & 07777;
        m_lOwner = static_cast<long>(Facts.Owner);
        m_lGroup = static_cast<long>(Facts.Group);
        m_llOlderSize = static_cast<long long>(Facts.Size);
    }
    if (!CreateTemporary(sFolder))
        return false;
    if (m_eKind == Kind::Replace && !TakeOverPermissions())
    {
        Discard();
        return false;
    }
    return true;
#endif
}

bool KelBatchOutputFile::CreateTemporary(const std::string& sFolder)
{
#if defined(__linux__) && defined(O_TMPFILE)
    // Read and write: an output written in place is copied from here.
    const int iDescriptor = open(sFolder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (iDescriptor >= 0)
    {
        // Locked before it can have a name: no sweep takes it for a dead run's.
        LockTemporary(iDescriptor);
        m_pFile = fdopen(iDescriptor, "w+b");
        if (!m_pFile)
        {
            const int iError = errno;
            close(iDescriptor);
            if (iError == ENOMEM)
                throw std::bad_alloc();
            return false;
        }
        return true;
    }
    // Only a file system that cannot make unnamed files is worth a second try.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return false;
#endif
    return CreateNamedTemporary(sFolder);
}

bool KelBatchOutputFile::CreateNamedTemporary(const std::string& sFolder)
{
    // The name is registered for removal before a signal can end the run.
    KelHeldSignals Held;
#if !defined(_WIN32)
    // The file is made and locked while no sweep can look at the folder.
    const KelFolderLock Folder(sFolder);
#endif
    for (int iAttempt = 0; iAttempt < 100; ++iAttempt)
    {
        std::string sName = TemporaryName(sFolder);
#if defined(_WIN32)
        // Created, never opened when it exists already; shared for deletion,
        // so that it can be moved into place while it is open, and marked to
        // go with its last handle until then.
        const HANDLE hFile = CreateFileW(KelBatchFileName::ToPath(sName).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile == INVALID_HANDLE_VALUE)
        {
            const DWORD dwError = GetLastError();
            if (dwError == ERROR_FILE_EXISTS || dwError == ERROR_ALREADY_EXISTS)
                continue;
            return false;
        }
        const int iDescriptor = _open_osfhandle(reinterpret_cast<intptr_t>(hFile), _O_RDWR | _O_BINARY);
        if (iDescriptor < 0)
        {
            CloseHandle(hFile);
            DeleteFileW(KelBatchFileName::ToPath(sName).c_str());
            return false;
        }
        m_pFile = _fdopen(iDescriptor, "w+b");
        if (!m_pFile)
        {
            _close(iDescriptor);
            DeleteFileW(KelBatchFileName::ToPath(sName).c_str());
            return false;
        }
        SetTemporaryName(std::move(sName));
        if (!MarkForDeletion(m_pFile, true))
        {
            Discard();
            return false;
        }
        return true;
#else
        const int iDescriptor = open(sName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (iDescriptor < 0)
        {
            if (errno != EEXIST)
                return false; // no folder, no permission: another name will not help
            continue;
        }
        LockTemporary(iDescriptor);
        SetTemporaryName(std::move(sName));
        m_pFile = fdopen(iDescriptor, "w+b");
        if (!m_pFile)
        {
            const int iError = errno;
            close(iDescriptor);
            Discard();
            if (iError == ENOMEM)
                throw std::bad_alloc();
            return false;
        }
        return true;
#endif
    }
    return false;
}

bool KelBatchOutputFile::TakeOverPermissions()
{
#if !defined(_WIN32)
    const int iDescriptor = fileno(m_pFile);
    mode_t uiMode = static_cast<mode_t>(m_uiMode);
    const uid_t uiOwner = static_cast<uid_t>(m_lOwner);
    const gid_t uiGroup = static_cast<gid_t>(m_lGroup);
    bool bChanged = false;
    if (uiOwner != geteuid() || uiGroup != getegid())
    {
        bChanged = true; // a change of owner clears the set-id bits
        if (fchown(iDescriptor, uiOwner, uiGroup) != 0)
        {
            // Not allowed to give the file away: keep at least its group
            // where that is allowed, and no set-id bit for another owner.
            const bool bGroupKept = uiGroup == getegid() || fchown(iDescriptor, static_cast<uid_t>(-1), uiGroup) == 0;
            uiMode &= static_cast<mode_t>(~S_ISUID);
            if (!bGroupKept)
                uiMode &= static_cast<mode_t>(~S_ISGID);
        }
    }
    if ((bChanged || uiMode != NewFileMode()) && fchmod(iDescriptor, uiMode) != 0)
        return false;
#endif
    return true;
}

void KelBatchOutputFile::SetTemporaryName(std::string sName)
{
    m_sTemporary = std::move(sName);
    m_iSlot = KelBatchSignalGuard::Register(m_sTemporary.c_str());
}

void KelBatchOutputFile::ClearTemporaryName()
{
    KelBatchSignalGuard::Unregister(m_iSlot);
    m_iSlot = -1;
    m_sTemporary.clear();
}

bool KelBatchOutputFile::Commit()
{
#if !defined(_WIN32)
    // From the comparison with the older archive to the rename; then the
    // folder is swept of dead runs' temporary files.
    std::unique_ptr<KelFolderLock> pFolder;
    if (m_pFile && m_eKind != Kind::InPlace)
        pFolder = std::make_unique<KelFolderLock>(FolderOf(m_sPlace));
#endif
    bool bGood = Finish();
    if (bGood)
    {
        KelHeldSignals Held;
        if (m_eKind == Kind::InPlace)
            bGood = WriteInPlace();
        else
            bGood = PutInPlace() && MoveOverOlder();
    }
    if (bGood)
        Close();
    else
        Discard();
#if !defined(_WIN32)
    if (pFolder)
        pFolder->SweepDeadTemporaries();
#endif
    return bGood;
}

bool KelBatchOutputFile::Finish()
{
    if (!m_pFile)
        return false;
    const bool bGood = std::fflush(m_pFile) == 0 && !std::ferror(m_pFile);
#if !defined(_WIN32)
    // An older archive that already holds these very bytes needs no
    // replacement, only the time of a new one: replacing a file costs more
    // (on ext4 the new file's blocks are written out as it is renamed) than
    // reading one.
    struct stat Info;
    m_bUnchanged = bGood && m_eKind == Kind::Replace && fstat(fileno(m_pFile), &Info) == 0 &&
                   static_cast<long long>(Info.st_size) == m_llOlderSize &&
                   HoldsSameBytes(m_sPlace, fileno(m_pFile), m_llOlderSize);
#endif
    return bGood;
}

bool KelBatchOutputFile::WriteInPlace()
{
#if defined(_WIN32)
    return false;
#else
    const int iFrom = fileno(m_pFile);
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
        if (!WriteAll(iTo, acBuffer, static_cast<size_t>(iRead)))
        {
            bGood = false;
            break;
        }
        iOffset += iRead;
    }
    return (close(iTo) == 0) && bGood;
#endif
}

bool KelBatchOutputFile::PutInPlace()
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
    const int iDescriptor = fileno(m_pFile);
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
    const std::string sFolder = FolderOf(m_sPlace);
    for (int iAttempt = 0; iAttempt < 100; ++iAttempt)
    {
        std::string sName = TemporaryName(sFolder);
        if (LinkUnnamed(iDescriptor, sName))
        {
            SetTemporaryName(std::move(sName));
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
#endif
#endif
}

bool KelBatchOutputFile::MoveOverOlder()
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
    const bool bMoved = MoveFileExW(KelBatchFileName::ToPath(m_sTemporary).c_str(), KelBatchFileName::ToPath(m_sPlace).c_str(),
                                    MOVEFILE_REPLACE_EXISTING) != 0;
#else
    const bool bMoved = rename(m_sTemporary.c_str(), m_sPlace.c_str()) == 0;
#endif
    if (bMoved)
        ClearTemporaryName(); // the name is the output's now
    return bMoved;
}

void KelBatchOutputFile::Close()
{
    if (m_pFile)
    {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    if (!m_sTemporary.empty())
    {
        // Written in place, or the older file stays: the staged copy has
        // served.
        RemoveFile(m_sTemporary);
        ClearTemporaryName();
    }
    m_bPlaced = false;
}

void KelBatchOutputFile::Discard()
{
    if (m_pFile)
    {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    if (!m_sTemporary.empty())
    {
        RemoveFile(m_sTemporary);
        ClearTemporaryName();
    }
}
