#ifndef KELSAFEOUTPUTFILE_H
#define KELSAFEOUTPUTFILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "keloutputtarget.h"

class KelOutputSet;
class KelOutputStage;

// An output file that is written completely or not at all. The bytes go to
// a temporary file in the folder of the file they replace; Commit() moves it
// into place only when every byte was written and flushed. A file that is
// destroyed without a successful Commit() leaves nothing behind, and a
// failed run never touches an older file of the output's name.
//
// What the output's name is decides what happens to it:
// - a regular file is replaced; the new file keeps its permissions, and its
//   owner and group where the run may set them. A file the run may not write
//   to (read-only for its user) cannot be opened, as with a plain write. A
//   file that holds the very bytes already stays, with the time of a new one;
// - a symbolic link is followed (link after link) and the file it leads to is
//   replaced, or created when it does not exist; the link stays as it was;
// - a new file gets the permissions any new file gets;
// - a device or a pipe is written in place, never replaced: the bytes are
//   staged like any output and copied into it on Commit();
// - a folder, a file something is mounted on, and anything else that cannot
//   be replaced cannot be opened.
//
// The temporary file has no name at all where the system allows it (Linux:
// an unnamed file that gets a name only while it is moved into place), so
// that even a run that is killed leaves nothing. Elsewhere it is a hidden
// ".kel<number>.tmp" that SIGINT, SIGTERM and SIGHUP remove (the first one
// installs KelOutputSignalGuard's handlers).
// On Windows it is a ".kel<number>.tmp" marked to be deleted with its last
// handle, which goes with the process however it ends; the mark is taken
// back just before the file, still open, is moved into place. A read-only
// file (the attribute) is refused there, like a file the user may not write.
//
// With glibc an output that replaces a regular file holds its bytes in
// memory (up to a cap, see KelOutputStage) as long as they may be the older
// file's very bytes, and its temporary file is made only when the first byte
// differs from them: an output that changes nothing never makes one. What
// the run may not write is found when the output is opened all the same,
// from what KelOutputTarget found (the file's permissions and the folder's);
// memory that cannot be had only means that the bytes go to the file from
// the first on.
//
// Several outputs that belong together are committed through KelOutputSet.
// Running out of memory throws std::bad_alloc; nothing is left behind then.
class KelSafeOutputFile
{
public:
    KelSafeOutputFile();
    ~KelSafeOutputFile();
    KelSafeOutputFile(const KelSafeOutputFile&) = delete;
    KelSafeOutputFile& operator=(const KelSafeOutputFile&) = delete;

    // Stages an output of the name pFilename. False when it cannot be
    // written (missing or read-only folder, a folder of that name, ...).
    bool Open(const char* pFilename);
    bool Open(const std::string& sFilename) { return Open(KelOutputTarget(sFilename)); }
    // The same for a name looked at before.
    bool Open(const KelOutputTarget& Target);
    bool IsOpen() const { return m_pFile != nullptr; }

    // The stream to write to; valid between a successful Open and Commit.
    FILE* GetStream() const { return m_pFile; }

    void Write(const void* pData, size_t uiSize);
    // The same for bytes that stay where they are, unchanged, until the
    // output is committed or discarded (a compile's own buffer): an output
    // that replaces a file of as many bytes compares them with it in place,
    // without a copy in memory or in its temporary file.
    void WriteBorrowed(const void* pData, size_t uiSize);
    void WriteText(const char* pText);
    void WriteUInt8(uint8_t ucValue) { Write(&ucValue, 1); }
    void WriteUInt16(uint16_t usValue);
    void WriteUInt32(uint32_t uiValue);
    void WriteInt32(int32_t iValue) { WriteUInt32(static_cast<uint32_t>(iValue)); }

    // Flushes and moves the file into place (or writes it into the device).
    // False, and no file of the output's name changed, when any write failed
    // or the file could not be put in place.
    bool Commit();

    // Gives up the file: nothing of it remains.
    void Discard();

    // The name the output was opened with.
    const std::string& GetFilename() const { return m_sTarget; }

    // The folder the output is moved into (links followed).
    std::string GetFolder() const;

private:
    friend class KelOutputSet;

    using Kind = KelOutputTarget::Kind;

    // The steps of a commit, in this order for every output of a set before
    // the next step begins. Each returns false when it failed; Undo takes
    // back what PutInPlace did for a new file.
    bool Finish();
    bool WriteInPlace();
    bool PutInPlace();
    bool MoveOverOlder();
    void UndoPutInPlace();
    void Close();

    bool CreateTemporary(const std::string& sFolder);
    // The temporary file's descriptor, or -1 when it cannot be made; its
    // name, when it has one, is m_sTemporary.
    int CreateTemporaryFile(const std::string& sFolder);
    int CreateNamedTemporary(const std::string& sFolder);
    // Makes the temporary file of a staged output when its first byte
    // has to go there; -1 when it cannot be made.
    int MakeStagedTemporary();
    bool OpenStream(int iDescriptor);
    void CloseStream();
    bool TakeOverPermissions();
    void SetTemporaryName(std::string sName, bool bOnlyWhileHeld);
    void ClearTemporaryName();

    FILE* m_pFile = nullptr;
    int m_iDescriptor = -1;      // of the temporary file, while m_pFile is open
    std::unique_ptr<KelOutputStage> m_pStage; // the stream of m_pFile when it holds the bytes first
    std::string m_sTarget;       // as given
    std::string m_sPlace;        // the file it stands for, links followed
    std::string m_sTemporary;    // the temporary file's name while it has one
    int m_iSlot = -1;            // of m_sTemporary in KelOutputSignalGuard
    Kind m_eKind = Kind::Create;
    bool m_bFailed = false;
    bool m_bPlaced = false;      // a new file was given its name
    bool m_bUnchanged = false;   // the replaced file holds these bytes already
    bool m_bCommitLast = false;  // moved into place after every other output of its set
    bool m_bFolderLocked = false; // its commit holds the folder's lock (a temporary file made now needs no other)
    bool m_bNamedTemporary = false; // a temporary file of it had a name in its folder (since Open)
    long long m_llOlderSize = -1; // of the replaced file
    unsigned m_uiMode = 0;       // of the replaced file
    long m_lOwner = -1;          // of the replaced file
    long m_lGroup = -1;
};

#endif
