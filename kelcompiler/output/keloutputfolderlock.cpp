#include "keloutputfolderlock.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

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

void KelOutputFolderLock::Release()
{
#if !defined(_WIN32)
    // Closing the descriptor lets the lock go.
    for (const KelLockedFolder& Folder : m_Folders)
        close(Folder.m_iDescriptor);
#endif
    m_Folders.clear();
}

void KelOutputFolderLock::Lock(const std::vector<std::string>& Folders)
{
    Release();
#if !defined(_WIN32)
    for (const std::string& sFolder : Folders)
    {
        const int iDescriptor = open(sFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (iDescriptor < 0)
            continue;
        struct stat Info;
        if (fstat(iDescriptor, &Info) != 0)
        {
            close(iDescriptor);
            continue;
        }
        const KelFolderId Id{static_cast<unsigned long long>(Info.st_dev), static_cast<unsigned long long>(Info.st_ino)};
        // Two locks of one process on one folder would wait for each other.
        if (std::any_of(m_Folders.begin(), m_Folders.end(), [&](const KelLockedFolder& F) { return F.m_Id == Id; }))
        {
            close(iDescriptor);
            continue;
        }
        m_Folders.push_back({Id, iDescriptor});
    }
    // One order for every process: two runs never wait for each other.
    std::sort(m_Folders.begin(), m_Folders.end(), [](const KelLockedFolder& A, const KelLockedFolder& B) {
        return A.m_Id.m_ullDevice != B.m_Id.m_ullDevice ? A.m_Id.m_ullDevice < B.m_Id.m_ullDevice
                                                        : A.m_Id.m_ullInode < B.m_Id.m_ullInode;
    });
    for (size_t i = 0; i < m_Folders.size();)
    {
        int iResult;
        while ((iResult = flock(m_Folders[i].m_iDescriptor, LOCK_EX)) != 0 && errno == EINTR)
        {
        }
        if (iResult == 0)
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
    for (const KelLockedFolder& Folder : m_Folders)
    {
        if (std::find(rSwept.begin(), rSwept.end(), Folder.m_Id) != rSwept.end())
            continue;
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
            continue;
        DIR* pList = fdopendir(iList);
        if (!pList)
        {
            close(iList);
            continue;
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
    (void)rSwept;
#endif
}
