#include "keloutputfolderlock.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if !defined(_WIN32)
#include <condition_variable>
#include <mutex>
#endif

#if !defined(_WIN32)
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

KelOutputFolderLock::~KelOutputFolderLock()
{
    Release();
}

#if !defined(_WIN32)
namespace
{
// The folders this process holds the lock of, with how many of its
// KelOutputFolderLocks stand on each. A process's own locks need not
// exclude each other (its outputs are its own, and the jobs of one run never
// write one file): the first of them takes the folder's flock for all, the
// last gives it back, so that the jobs of one run commit into one folder at
// once while other processes wait for all of them.
struct KelHeldFolder
{
    KelOutputFolderLock::KelFolderId m_Id;
    int m_iDescriptor = -1; // the one flock holds the lock on
    int m_iUsers = 0;
    bool m_bLocking = false; // its flock is being waited for
};

struct KelHeldFolders
{
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<KelHeldFolder> m_Folders;
    std::mutex m_Naming;
};

// The one record of them: it stands for the process's own flocks, which
// the system keeps for the whole process, so it cannot belong to one run or
// one output set (two of them in one process would wait for each other's
// flock). Like the signal guard it is the output layer's, never a compile's.
KelHeldFolders& HeldFolders()
{
    static KelHeldFolders s_Held;
    return s_Held;
}

// Locks the folder of Id for one more user; false when it cannot be locked.
bool Acquire(const KelOutputFolderLock::KelFolderId& Id, int iDescriptor)
{
    KelHeldFolders& Held = HeldFolders();
    std::unique_lock<std::mutex> Guard(Held.m_Mutex);
    for (;;)
    {
        const auto it = std::find_if(Held.m_Folders.begin(), Held.m_Folders.end(),
                                     [&](const KelHeldFolder& Folder) { return Folder.m_Id == Id; });
        if (it == Held.m_Folders.end())
            break;
        if (!it->m_bLocking)
        {
            ++it->m_iUsers;
            return true;
        }
        Held.m_Changed.wait(Guard);
    }
    Held.m_Folders.push_back({Id, iDescriptor, 1, true});
    Guard.unlock();
    int iResult;
    while ((iResult = flock(iDescriptor, LOCK_EX)) != 0 && errno == EINTR)
    {
    }
    Guard.lock();
    const auto it = std::find_if(Held.m_Folders.begin(), Held.m_Folders.end(),
                                 [&](const KelHeldFolder& Folder) { return Folder.m_Id == Id; });
    if (iResult == 0)
        it->m_bLocking = false;
    else
        Held.m_Folders.erase(it);
    Held.m_Changed.notify_all();
    return iResult == 0;
}

// One user less; the last one closes the descriptor flock holds, which lets
// the lock go. Closes iOwn unless it is that descriptor and still in use.
void Give(const KelOutputFolderLock::KelFolderId& Id, int iOwn)
{
    KelHeldFolders& Held = HeldFolders();
    const std::lock_guard<std::mutex> Guard(Held.m_Mutex);
    const auto it = std::find_if(Held.m_Folders.begin(), Held.m_Folders.end(),
                                 [&](const KelHeldFolder& Folder) { return Folder.m_Id == Id; });
    bool bOwnIsLocked = false;
    if (it != Held.m_Folders.end())
    {
        bOwnIsLocked = it->m_iDescriptor == iOwn;
        if (--it->m_iUsers == 0)
        {
            close(it->m_iDescriptor);
            if (bOwnIsLocked)
                iOwn = -1;
            Held.m_Folders.erase(it);
        }
        else if (bOwnIsLocked)
            iOwn = -1; // the lock's now, for its other users
    }
    if (iOwn >= 0)
        close(iOwn);
}
} // namespace
#endif

KelOutputFolderLock::KelNaming::KelNaming()
{
#if !defined(_WIN32)
    HeldFolders().m_Naming.lock();
#endif
}

KelOutputFolderLock::KelNaming::~KelNaming()
{
#if !defined(_WIN32)
    HeldFolders().m_Naming.unlock();
#endif
}

void KelOutputFolderLock::Release()
{
#if !defined(_WIN32)
    for (const KelLockedFolder& Folder : m_Folders)
        Give(Folder.m_Id, Folder.m_iDescriptor);
#endif
    m_Folders.clear();
    m_NamedFolders.clear();
}

void KelOutputFolderLock::Lock(const std::vector<std::string>& Folders)
{
    Release();
#if !defined(_WIN32)
    m_NamedFolders.resize(Folders.size());
    for (size_t iName = 0; iName < Folders.size(); ++iName)
    {
        const int iDescriptor = open(Folders[iName].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (iDescriptor < 0)
            continue;
        struct stat Info;
        if (fstat(iDescriptor, &Info) != 0)
        {
            close(iDescriptor);
            continue;
        }
        const KelFolderId Id{static_cast<unsigned long long>(Info.st_dev), static_cast<unsigned long long>(Info.st_ino)};
        m_NamedFolders[iName] = {Id, true};
        // Two names of one folder: one lock.
        if (std::any_of(m_Folders.begin(), m_Folders.end(), [&](const KelLockedFolder& F) { return F.m_Id == Id; }))
        {
            close(iDescriptor);
            continue;
        }
        m_Folders.push_back({Id, iDescriptor});
    }
    // One order for every process and thread: two runs never wait for each
    // other.
    std::sort(m_Folders.begin(), m_Folders.end(), [](const KelLockedFolder& A, const KelLockedFolder& B) {
        return A.m_Id.m_ullDevice != B.m_Id.m_ullDevice ? A.m_Id.m_ullDevice < B.m_Id.m_ullDevice
                                                        : A.m_Id.m_ullInode < B.m_Id.m_ullInode;
    });
    for (size_t i = 0; i < m_Folders.size();)
    {
        if (Acquire(m_Folders[i].m_Id, m_Folders[i].m_iDescriptor))
        {
            ++i;
            continue;
        }
        // No locks here: the folder is written unlocked, and not swept.
        close(m_Folders[i].m_iDescriptor);
        m_Folders.erase(m_Folders.begin() + static_cast<std::ptrdiff_t>(i));
    }
#else
    (void)Folders;
#endif
}

bool KelOutputFolderLock::IsTemporaryName(const char* pName)
{
    const size_t uiLength = std::strlen(pName);
    if (uiLength <= 8 || std::strncmp(pName, ".kel", 4) != 0 || std::strcmp(pName + uiLength - 4, ".tmp") != 0)
        return false;
    for (size_t i = 4; i < uiLength - 4; ++i)
        if (pName[i] < '0' || pName[i] > '9')
            return false;
    return true;
}

bool KelOutputFolderLock::LockTemporary(int iDescriptor)
{
#if !defined(_WIN32)
    // A new file of its own: nobody else can hold its lock.
    return flock(iDescriptor, LOCK_EX | LOCK_NB) == 0;
#else
    (void)iDescriptor;
    return false;
#endif
}

void KelOutputFolderLock::SweepDeadTemporaries(std::vector<KelFolderId>& rSwept) const
{
#if !defined(_WIN32)
    // No other thread of this process names a temporary file meanwhile: the
    // folder's lock no longer keeps them out.
    const KelNaming Naming;
    for (const KelLockedFolder& Folder : m_Folders)
        Sweep(Folder, rSwept);
#else
    (void)rSwept;
#endif
}

void KelOutputFolderLock::SweepDeadTemporaries(std::vector<KelFolderId>& rSwept,
                                               const std::vector<bool>& abOfNames) const
{
#if !defined(_WIN32)
    const auto IsAsked = [&](const KelFolderId& Id) {
        for (size_t iName = 0; iName < m_NamedFolders.size() && iName < abOfNames.size(); ++iName)
            if (abOfNames[iName] && m_NamedFolders[iName].m_bOpened && m_NamedFolders[iName].m_Id == Id)
                return true;
        return false;
    };
    if (std::none_of(m_Folders.begin(), m_Folders.end(), [&](const KelLockedFolder& F) { return IsAsked(F.m_Id); }))
        return;
    const KelNaming Naming;
    for (const KelLockedFolder& Folder : m_Folders)
        if (IsAsked(Folder.m_Id))
            Sweep(Folder, rSwept);
#else
    (void)rSwept;
    (void)abOfNames;
#endif
}

void KelOutputFolderLock::Sweep(const KelLockedFolder& Folder, std::vector<KelFolderId>& rSwept) const
{
#if !defined(_WIN32)
    {
        if (std::find(rSwept.begin(), rSwept.end(), Folder.m_Id) != rSwept.end())
            return;
        rSwept.push_back(Folder.m_Id);
        std::vector<std::string> Names;
#if defined(__linux__)
        // The entries are read through the lock's own descriptor, which
        // nothing else reads: no second descriptor, no directory stream.
        alignas(dirent64) char acEntries[16 * 1024];
        for (;;)
        {
            const ssize_t iRead = getdents64(Folder.m_iDescriptor, acEntries, sizeof acEntries);
            if (iRead <= 0)
                break;
            for (ssize_t iAt = 0; iAt < iRead;)
            {
                const dirent64* pEntry = reinterpret_cast<const dirent64*>(acEntries + iAt);
                if (IsTemporaryName(pEntry->d_name))
                    Names.emplace_back(pEntry->d_name);
                iAt += pEntry->d_reclen;
            }
        }
#else
        const int iList = dup(Folder.m_iDescriptor);
        if (iList < 0)
            return;
        DIR* pList = fdopendir(iList);
        if (!pList)
        {
            close(iList);
            return;
        }
        while (const dirent* pEntry = readdir(pList))
            if (IsTemporaryName(pEntry->d_name))
                Names.emplace_back(pEntry->d_name);
        closedir(pList);
#endif
        for (const std::string& sName : Names)
        {
            const int iFile = openat(Folder.m_iDescriptor, sName.c_str(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (iFile < 0)
                continue;
            // Only a regular file that no living run holds, and still the
            // file of that name when it goes.
            struct stat Opened;
            struct stat Named;
            if (fstat(iFile, &Opened) == 0 && S_ISREG(Opened.st_mode) && flock(iFile, LOCK_EX | LOCK_NB) == 0 &&
                fstatat(Folder.m_iDescriptor, sName.c_str(), &Named, AT_SYMLINK_NOFOLLOW) == 0 &&
                Named.st_dev == Opened.st_dev && Named.st_ino == Opened.st_ino)
                unlinkat(Folder.m_iDescriptor, sName.c_str(), 0);
            close(iFile);
        }
    }
#else
    (void)Folder;
    (void)rSwept;
#endif
}
