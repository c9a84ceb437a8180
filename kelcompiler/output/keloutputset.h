#ifndef KELOUTPUTSET_H
#define KELOUTPUTSET_H

#include "keloutputfolderlock.h"
#include "kelsafeoutputfile.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The outputs of one run, replaced together or not at all.
//
// Every output is staged in a temporary file (see KelSafeOutputFile) and
// written there; CommitAll() first makes sure that every one of them is
// complete, and only then moves them into place, one right after the other
// with SIGINT, SIGTERM and SIGHUP held back, in the order they were opened,
// except that an output opened with OpenLast() goes after every other: the
// program image, by which builds judge whether a script is up to date, so
// that a run killed between two renames leaves the older image (beside a
// new map) and the next build redoes the pair. While the set compares its
// outputs with the older files and moves them into place it holds the
// advisory locks of their folders (KelOutputFolderLock): runs of other
// processes that write the same outputs commit one after the other, never
// interleaved. When any output cannot be
// opened, written or flushed, none is moved and no file changes. Outputs
// that are devices or pipes are written into first; a failure there also
// keeps every file as it was.
//
// Destroying the set (also while an exception passes) discards whatever was
// not committed.
//
//     KelOutputSet Outputs;
//     KelSafeOutputFile& Map = Outputs.Open("s.map");
//     KelSafeOutputFile& Image = Outputs.Open("s.bin");
//     ... write both ...
//     if (!Outputs.CommitAll() && Outputs.FailedAfterOpening())
//         ... report Outputs.GetFailedFile()->GetFilename()
class KelOutputSet
{
public:
    KelOutputSet() = default;
    KelOutputSet(const KelOutputSet&) = delete;
    KelOutputSet& operator=(const KelOutputSet&) = delete;

    // Stages one more output. The file stays valid as long as the set; its
    // IsOpen() tells whether it can be written. An output that could not be
    // opened makes CommitAll() fail. Of two outputs of one name the one
    // opened later is the one that stays.
    KelSafeOutputFile& Open(const std::string& sFilename);
    // The same for the output that is moved into place last.
    KelSafeOutputFile& OpenLast(const std::string& sFilename);

    // Looks at an output's name ahead (see KelOutputTarget), so that a
    // program can refuse an output before it compiles; Open or OpenLast of
    // that name later stage it from what was found, without looking again.
    const KelOutputTarget& Inspect(const std::string& sFilename);

    // After each commit, the folders it locked in which one of its outputs
    // gave a temporary file a name are swept of the temporary files of dead
    // runs (KelOutputFolderLock::SweepDeadTemporaries), each folder once per
    // list: a run keeps one list for all its sets.
    void SetSweptFolders(std::vector<KelOutputFolderLock::KelFolderId>* pSwept) { m_pSwept = pSwept; }

    // Moves every staged output into place. True when all were; false when
    // none was (one failed to open, to be written or to be moved), with
    // GetFailedFile() the one that failed. Only a file system error while the
    // files are being renamed, after all of them were complete, can leave
    // the outputs before the failed one replaced. Afterwards the set is
    // empty.
    bool CommitAll();

    // Gives up every staged output.
    void DiscardAll();

    size_t GetCount() const { return m_Files.size(); }

    // After a failed CommitAll: the output that failed, null otherwise.
    const KelSafeOutputFile* GetFailedFile() const { return m_pFailed.get(); }

    // After a failed CommitAll: whether the failed output was open when the
    // commit began, so that it failed while being flushed or moved into place
    // (and has not been reported yet); false when it could not be opened or
    // was given up before.
    bool FailedAfterOpening() const { return m_bFailedAfterOpening; }

    // Whether the two names are one existing file (the same file by any
    // name, link or path). False when either does not exist.
    static bool IsSameFile(const std::string& sFirst, const std::string& sSecond);

    // The commit of CommitAll for any outputs; *ppFailed (when given) is set
    // to the one that failed, or null.
    static bool CommitFiles(KelSafeOutputFile* const* apFiles, size_t uiCount, KelSafeOutputFile** ppFailed,
                            std::vector<KelOutputFolderLock::KelFolderId>* pSwept = nullptr);

private:
    std::vector<std::unique_ptr<KelSafeOutputFile>> m_Files;
    std::vector<std::unique_ptr<KelOutputTarget>> m_Inspected; // not opened yet
    std::unique_ptr<KelSafeOutputFile> m_pFailed; // kept for its name
    bool m_bFailedAfterOpening = false;
    std::vector<KelOutputFolderLock::KelFolderId>* m_pSwept = nullptr;
};

#endif
