#include "kelcscriptoutputs.h"

#include "kelprogram.h"
#include "keloutputset.h"
#include "kelutf8path.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#if !defined(_WIN32)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
std::string FolderOf(const std::string& sName)
{
    const std::string sFolder = KelUtf8Path::ToUtf8(KelUtf8Path::ToPath(sName).parent_path());
    return sFolder.empty() ? "." : sFolder;
}

#if !defined(_WIN32)
// Whether the link leads into /proc, as /dev/stdout does: such a link
// stands for one of the run's own descriptors, never for an older output.
bool LeadsIntoProc(int iFolder, const std::string& sLeaf)
{
    char acText[7] = {};
    const ssize_t iLength = readlinkat(iFolder, sLeaf.c_str(), acText, sizeof acText - 1);
    return iLength < 0 || std::string_view(acText, static_cast<size_t>(iLength)).starts_with("/proc/");
}
#endif

// Removes the output name sName itself when it is a regular file or a link
// to one. The name is looked at and removed relative to its folder, opened
// once, so that a folder swapped for a link meanwhile cannot turn the
// removal to a file elsewhere, and a link is never followed to what it
// leads to.
bool RemoveOutputName(const std::string& sName, std::string& rsError)
{
    const std::string sLeaf = KelUtf8Path::ToUtf8(KelUtf8Path::ToPath(sName).filename());
    if (sLeaf.empty() || sLeaf == "." || sLeaf == "..")
        return true;
#if !defined(_WIN32)
    const int iFolder = open(FolderOf(sName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (iFolder < 0)
        return true; // no folder, no older output
    bool bRemoved = true;
    struct stat Info;
    if (fstatat(iFolder, sLeaf.c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0)
    {
        struct stat Target;
        const bool bOutput = S_ISREG(Info.st_mode) ||
                             (S_ISLNK(Info.st_mode) && fstatat(iFolder, sLeaf.c_str(), &Target, 0) == 0 &&
                              S_ISREG(Target.st_mode) && !LeadsIntoProc(iFolder, sLeaf));
        if (bOutput && unlinkat(iFolder, sLeaf.c_str(), 0) != 0 && errno != ENOENT)
        {
            rsError = "cannot remove the older '" + sName + "': " + std::strerror(errno);
            bRemoved = false;
        }
    }
    close(iFolder);
    return bRemoved;
#else
    std::error_code Error;
    const std::filesystem::path Path = KelUtf8Path::ToPath(sName);
    const std::filesystem::file_status Own = std::filesystem::symlink_status(Path, Error);
    const bool bOutput = std::filesystem::is_regular_file(Own) ||
                         (std::filesystem::is_symlink(Own) &&
                          std::filesystem::is_regular_file(std::filesystem::status(Path, Error)));
    // remove() takes the link itself, never what it leads to.
    if (bOutput && !std::filesystem::remove(Path, Error) && Error)
    {
        rsError = "cannot remove the older '" + sName + "': " + Error.message();
        return false;
    }
    return true;
#endif
}
}

bool KelcScriptOutputs::Write(const KelcOutputNames& Names, const KelProgram& Program, int iNumberOfFunctions,
                              const std::vector<uint8_t>& Map, KelSweptFolders& rSwept, std::string& rsError)
{
    KelOutputSet Outputs;
    Outputs.SetSweptFolders(&rSwept);
    KelSafeOutputFile& Image = Outputs.OpenLast(Names.m_sImage);
    if (Names.m_bHasMap)
    {
        KelSafeOutputFile& MapFile = Outputs.Open(Names.m_sMap);
        if (MapFile.IsOpen())
            MapFile.WriteBorrowed(Map.data(), Map.size()); // Map lives until the commit below
    }
    // An image too large for the format's 31-bit sizes is refused before a
    // byte of it is written.
    if (Image.IsOpen() && !Program.SaveFixupable(Image.GetStream(), iNumberOfFunctions))
    {
        rsError = "cannot write '" + Names.m_sImage + "': the program is too large for the image format";
        return false;
    }
    if (Outputs.CommitAll())
        return true;
    const KelSafeOutputFile* pFailed = Outputs.GetFailedFile();
    rsError = "cannot write '" + (pFailed ? pFailed->GetFilename() : Names.m_sImage) + "'";
    return false;
}

bool KelcScriptOutputs::RemoveOlder(const KelcOutputNames& Names, KelSweptFolders& rSwept, std::string& rsError)
{
    std::vector<std::string> Folders{FolderOf(Names.m_sImage)};
    if (Names.m_bHasMap)
        Folders.push_back(FolderOf(Names.m_sMap));
    KelOutputFolderLock Lock;
    Lock.Lock(Folders);
    // The image first: a run killed in between leaves a map without an
    // image, which no build takes for a script's outputs.
    bool bRemoved = RemoveOutputName(Names.m_sImage, rsError);
    if (Names.m_bHasMap)
        bRemoved = RemoveOutputName(Names.m_sMap, rsError) && bRemoved;
    Lock.SweepDeadTemporaries(rSwept);
    return bRemoved;
}
