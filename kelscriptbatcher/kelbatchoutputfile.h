#ifndef KELBATCHOUTPUTFILE_H
#define KELBATCHOUTPUTFILE_H

#include <cstdio>
#include <string>

// The archive file, written completely or not at all. The bytes go to a
// temporary file in the folder of the file they replace; Commit() moves it
// into place only when every byte was written and flushed. A file that is
// destroyed without a successful Commit() leaves nothing behind, and a
// failed run never touches an older file of the archive's name.
//
// What the archive's name is decides what happens to it:
// - a regular file is replaced; the new file keeps its permissions, and its
//   owner and group where the run may set them. A file the run may not write
//   to (read-only for its user) cannot be opened, as with a plain write. A
//   file that holds the very bytes already stays, with the time of a new one;
// - a symbolic link is followed (link after link) and the file it leads to is
//   replaced, or created when it does not exist; the link stays as it was;
// - a new file gets the permissions any new file gets;
// - a device or a pipe is written in place, never replaced: the bytes are
//   staged as for a file and copied into it on Commit();
// - a folder, a file something is mounted on, and anything else that cannot
//   be replaced cannot be opened.
//
// The temporary file has no name at all where the system allows it (Linux:
// an unnamed file that gets a name only while it is moved into place), so
// that even a run that is killed leaves nothing. Elsewhere it is a hidden
// ".kelbatch<number>.tmp" that SIGINT, SIGTERM and SIGHUP remove once
// KelBatchSignalGuard::Install() has been called.
// On Windows it is a ".kelbatch<number>.tmp" marked to be deleted with its last
// handle, which goes with the process however it ends; the mark is taken
// back just before the file, still open, is moved into place. A read-only
// file (the attribute) is refused there, like a file the user may not write.
//
// Running out of memory throws std::bad_alloc; nothing is left behind then.
class KelBatchOutputFile
{
public:
    KelBatchOutputFile() = default;
    ~KelBatchOutputFile();
    KelBatchOutputFile(const KelBatchOutputFile&) = delete;
    KelBatchOutputFile& operator=(const KelBatchOutputFile&) = delete;

    // Stages an archive of the name pFilename. False when it cannot be
    // written (missing or read-only folder, a folder of that name, ...).
    bool Open(const char* pFilename);
    bool IsOpen() const { return m_pFile != nullptr; }

    // The stream to write to; valid between a successful Open and Commit.
    // Seeking in it is allowed.
    FILE* GetStream() const { return m_pFile; }

    // Flushes and moves the file into place (or writes it into the device).
    // False, and no file of the archive's name changed, when any write failed
    // or the file could not be put in place.
    bool Commit();

    // Gives up the file: nothing of it remains.
    void Discard();

private:
    enum class Kind
    {
        Create,  // no file of that name yet
        Replace, // a regular file, replaced by renaming
        InPlace  // a device or a pipe, written into
    };

    // The steps of a commit, in this order. Each returns false when it
    // failed.
    bool Finish();
    bool WriteInPlace();
    bool PutInPlace();
    bool MoveOverOlder();
    void Close();

    bool CreateTemporary(const std::string& sFolder);
    bool CreateNamedTemporary(const std::string& sFolder);
    bool TakeOverPermissions();
    void SetTemporaryName(std::string sName);
    void ClearTemporaryName();

    FILE* m_pFile = nullptr;
    std::string m_sTarget;       // as given
    std::string m_sPlace;        // the file it stands for, links followed
    std::string m_sTemporary;    // the temporary file's name while it has one
    int m_iSlot = -1;            // of m_sTemporary in KelBatchSignalGuard
    Kind m_eKind = Kind::Create;
    bool m_bPlaced = false;      // a new file was given its name
    bool m_bUnchanged = false;   // the replaced file holds these bytes already
    long long m_llOlderSize = -1; // of the replaced file
    unsigned m_uiMode = 0;       // of the replaced file
    long m_lOwner = -1;          // of the replaced file
    long m_lGroup = -1;
};

#endif
