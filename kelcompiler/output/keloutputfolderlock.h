#ifndef KELOUTPUTFOLDERLOCK_H
#define KELOUTPUTFOLDERLOCK_H

#include <string>
#include <vector>

// Advisory locks on the folders that outputs are moved into (flock on the
// folder itself, which creates no file). A run holds them from the moment
// it compares its outputs with the older files until the last rename, and
// while it removes older outputs, so that runs of several processes that
// write the same outputs replace them one run after the other: the image
// and the map in place are always the two of one run. A run also holds a
// folder's lock while it gives a temporary file a name there, so that a
// sweep (below) never takes a temporary file that is just being made.
//
// The locks of one process share each folder's flock: the first takes it,
// the last gives it back. Its jobs write files of their own, so they need
// not wait for each other; other processes wait for all of them. A sweep
// and the naming of a temporary file (KelNaming) still exclude each other
// within the process.
//
// Each temporary file is itself locked by the run that made it before it
// gets a name, for as long as the run lives; SweepDeadTemporaries removes the ".kel<number>.tmp"
// of a folder whose lock nobody holds, which is what a run leaves that was
// killed between giving its temporary file a name and moving it into place.
// Only a run that gave a temporary file a name in a folder can leave one
// there, so only such a run sweeps that folder (see KelOutputSet): a run
// whose temporary files had no name (new outputs, or outputs that change
// nothing, on a file system that makes unnamed files) leaves the folder's
// listing alone, however many files it holds. A dead run's file waits for
// the next run in that folder that names one; the same file system and
// the same kind of output make the same choice, so the runs that can leave
// them are also the runs that sweep.
//
// A folder that cannot be opened or locked (no read permission, a file
// system without locks) is simply not locked and not swept: the outputs are
// written as before. On Windows nothing is locked: temporary files there go
// with their last handle however a run ends.
class KelOutputFolderLock
{
public:
    KelOutputFolderLock() = default;
    ~KelOutputFolderLock();
    KelOutputFolderLock(const KelOutputFolderLock&) = delete;
    KelOutputFolderLock& operator=(const KelOutputFolderLock&) = delete;

    // Locks every folder of Folders (each once, however many names it has),
    // in one order for every process, waiting for the runs that hold them.
    // Releases whatever was locked before.
    void Lock(const std::vector<std::string>& Folders);
    void Release();

    // Removes the dead temporary files of every locked folder, each folder
    // once per Swept list (the folders a run has swept already).
    struct KelFolderId
    {
        unsigned long long m_ullDevice = 0;
        unsigned long long m_ullInode = 0;
        bool operator==(const KelFolderId&) const = default;
    };
    void SweepDeadTemporaries(std::vector<KelFolderId>& rSwept) const;
    // The same for only the locked folders of those names given to Lock
    // whose place in abOfNames (one for each name, in their order) is true.
    void SweepDeadTemporaries(std::vector<KelFolderId>& rSwept, const std::vector<bool>& abOfNames) const;

    // Locks a temporary file's descriptor for the life of the run; false
    // when the file system takes no lock.
    static bool LockTemporary(int iDescriptor);

    // Whether sName is a temporary file's name: ".kel", digits, ".tmp".
    static bool IsTemporaryName(const char* pName);

    // While this lives, no other thread of the process sweeps: a temporary
    // file made with its name (and then locked) is safe from the sweeps of
    // the process's own other locks, which share the folder's lock.
    struct KelNaming
    {
        KelNaming();
        ~KelNaming();
        KelNaming(const KelNaming&) = delete;
        KelNaming& operator=(const KelNaming&) = delete;
    };

private:
    struct KelLockedFolder
    {
        KelFolderId m_Id;
        int m_iDescriptor = -1;
    };
    std::vector<KelLockedFolder> m_Folders;
    // The folder of each name given to Lock, in their order; m_bOpened is
    // false for a name that could not be opened.
    struct KelNamedFolder
    {
        KelFolderId m_Id;
        bool m_bOpened = false;
    };
    std::vector<KelNamedFolder> m_NamedFolders;
    void Sweep(const KelLockedFolder& Folder, std::vector<KelFolderId>& rSwept) const;
};

#endif
