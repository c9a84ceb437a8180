#include "keloutputset.h"

#include "keloutputsignalguard.h"
#include "kelutf8path.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace
{
// SIGINT, SIGTERM and SIGHUP wait while this lives.
struct KelHeldSignals
{
    KelHeldSignals() { KelOutputSignalGuard::Hold(); }
    ~KelHeldSignals() { KelOutputSignalGuard::Release(); }
    KelHeldSignals(const KelHeldSignals&) = delete;
    KelHeldSignals& operator=(const KelHeldSignals&) = delete;
};
} // namespace

KelSafeOutputFile& KelOutputSet::Open(const std::string& sFilename)
{
    m_Files.push_back(std::make_unique<KelSafeOutputFile>());
    const auto itInspected = std::find_if(m_Inspected.begin(), m_Inspected.end(),
                                          [&](const std::unique_ptr<KelOutputTarget>& pTarget)
                                          { return pTarget->GetName() == sFilename; });
    if (itInspected != m_Inspected.end())
    {
        m_Files.back()->Open(**itInspected);
        m_Inspected.erase(itInspected);
    }
    else
        m_Files.back()->Open(sFilename);
    return *m_Files.back();
}

const KelOutputTarget& KelOutputSet::Inspect(const std::string& sFilename)
{
    m_Inspected.push_back(std::make_unique<KelOutputTarget>(sFilename));
    return *m_Inspected.back();
}

KelSafeOutputFile& KelOutputSet::OpenLast(const std::string& sFilename)
{
    KelSafeOutputFile& File = Open(sFilename);
    File.m_bCommitLast = true;
    return File;
}

bool KelOutputSet::CommitAll()
{
    std::vector<KelSafeOutputFile*> apFiles;
    std::vector<bool> abOpen;
    apFiles.reserve(m_Files.size());
    abOpen.reserve(m_Files.size());
    for (const std::unique_ptr<KelSafeOutputFile>& pFile : m_Files)
    {
        apFiles.push_back(pFile.get());
        abOpen.push_back(pFile->IsOpen());
    }
    KelSafeOutputFile* pFailed = nullptr;
    const bool bCommitted = CommitFiles(apFiles.data(), apFiles.size(), &pFailed, m_pSwept);
    m_pFailed.reset();
    m_bFailedAfterOpening = false;
    for (size_t i = 0; i < apFiles.size(); ++i)
    {
        if (apFiles[i] == pFailed)
            m_bFailedAfterOpening = abOpen[i];
    }
    for (std::unique_ptr<KelSafeOutputFile>& pFile : m_Files)
    {
        if (pFile.get() == pFailed)
            m_pFailed = std::move(pFile);
    }
    m_Files.clear();
    return bCommitted;
}

void KelOutputSet::DiscardAll()
{
    m_Files.clear();
}

bool KelOutputSet::IsSameFile(const std::string& sFirst, const std::string& sSecond)
{
    std::error_code Error;
    return std::filesystem::equivalent(KelUtf8Path::ToPath(sFirst), KelUtf8Path::ToPath(sSecond), Error) && !Error;
}

bool KelOutputSet::CommitFiles(KelSafeOutputFile* const* apFiles, size_t uiCount, KelSafeOutputFile** ppFailed,
                               std::vector<KelOutputFolderLock::KelFolderId>* pSwept)
{
    using Kind = KelSafeOutputFile::Kind;
    KelSafeOutputFile* pFailed = nullptr;
    // The folders stay locked from the comparison with the older files (an
    // output found unchanged must still be unchanged when its partner is
    // moved) to the last rename.
    std::vector<std::string> Folders;
    for (size_t i = 0; i < uiCount; ++i)
    {
        if (apFiles[i]->IsOpen() && apFiles[i]->m_eKind != Kind::InPlace)
        {
            std::string sFolder = apFiles[i]->GetFolder();
            if (std::find(Folders.begin(), Folders.end(), sFolder) == Folders.end())
                Folders.push_back(std::move(sFolder));
        }
    }
    KelOutputFolderLock Lock;
    if (!Folders.empty())
        Lock.Lock(Folders);
    // A temporary file made from here on (an output held in memory that
    // turns out to differ) is made under these locks.
    for (size_t i = 0; i < uiCount; ++i)
        apFiles[i]->m_bFolderLocked = true;
    // Every output complete, before anything is touched.
    for (size_t i = 0; i < uiCount && !pFailed; ++i)
    {
        if (!apFiles[i]->Finish())
            pFailed = apFiles[i];
    }
    if (!pFailed)
    {
        KelHeldSignals Held;
        // Devices and pipes first: a write into them may fail halfway, and
        // then no file has been replaced yet.
        for (size_t i = 0; i < uiCount && !pFailed; ++i)
        {
            if (apFiles[i]->m_eKind == Kind::InPlace && !apFiles[i]->WriteInPlace())
                pFailed = apFiles[i];
        }
        // Names for every file (a new output its own), each taken back if one
        // cannot be had; then the moves, which need nothing more. The outputs
        // that go last get their names only after the others are in place.
        const auto IsFirst = [](const KelSafeOutputFile* pFile) {
            return pFile->m_eKind != Kind::InPlace && !pFile->m_bCommitLast;
        };
        const auto IsLast = [](const KelSafeOutputFile* pFile) {
            return pFile->m_eKind != Kind::InPlace && pFile->m_bCommitLast;
        };
        for (size_t i = 0; i < uiCount && !pFailed; ++i)
        {
            if (IsFirst(apFiles[i]) && !apFiles[i]->PutInPlace())
                pFailed = apFiles[i];
        }
        if (pFailed)
        {
            for (size_t i = 0; i < uiCount; ++i)
                apFiles[i]->UndoPutInPlace();
        }
        for (size_t i = 0; i < uiCount && !pFailed; ++i)
        {
            if (IsFirst(apFiles[i]) && !apFiles[i]->MoveOverOlder())
                pFailed = apFiles[i];
        }
        for (size_t i = 0; i < uiCount && !pFailed; ++i)
        {
            if (IsLast(apFiles[i]) && !(apFiles[i]->PutInPlace() && apFiles[i]->MoveOverOlder()))
                pFailed = apFiles[i];
        }
        for (size_t i = 0; i < uiCount; ++i)
        {
            if (pFailed)
                apFiles[i]->Discard();
            else
                apFiles[i]->Close();
        }
    }
    else
    {
        for (size_t i = 0; i < uiCount; ++i)
            apFiles[i]->Discard();
    }
    // Only a folder in which a temporary file had a name is swept: a run
    // like this one, which gave one a name there, is what can leave one
    // behind. (An output that could not be opened, or was found unchanged,
    // named none.)
    if (pSwept)
    {
        std::vector<bool> abSweep(Folders.size(), false);
        bool bAny = false;
        for (size_t i = 0; i < uiCount; ++i)
        {
            if (!apFiles[i]->m_bNamedTemporary)
                continue;
            const auto it = std::find(Folders.begin(), Folders.end(), apFiles[i]->GetFolder());
            if (it != Folders.end())
            {
                abSweep[static_cast<size_t>(it - Folders.begin())] = true;
                bAny = true;
            }
        }
        if (bAny)
            Lock.SweepDeadTemporaries(*pSwept, abSweep);
    }
    if (ppFailed)
        *ppFailed = pFailed;
    return !pFailed;
}
