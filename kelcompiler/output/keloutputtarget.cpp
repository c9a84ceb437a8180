#include "keloutputtarget.h"

#include "kelutf8path.h"

#include <filesystem>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <cerrno>
#include <cstdint>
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
#if !defined(_WIN32)
// Links followed from an output's name before giving up, as the system does.
constexpr int g_ciMaxLinks = 40;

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

// The run's user, read once: the programs never change it.
uid_t EffectiveUser()
{
    static const uid_t s_uiUser = geteuid();
    return s_uiUser;
}

// Whether this run may write to the file, as a plain write would find.
bool MayWrite(const std::string& sPath, const KelFileFacts& Facts)
{
    const uid_t uiUser = EffectiveUser();
    if (uiUser == 0)
        return true;
    if (uiUser == Facts.Owner)
        return (Facts.Mode & S_IWUSR) != 0;
    return faccessat(AT_FDCWD, sPath.c_str(), W_OK, AT_EACCESS) == 0;
}

std::string FolderOf(const std::string& sPath)
{
    const size_t uiSlash = sPath.rfind('/');
    if (uiSlash == std::string::npos)
        return ".";
    return uiSlash == 0 ? "/" : sPath.substr(0, uiSlash);
}

// In a folder with the sticky bit only the owners of the file and of the
// folder may replace it.
bool MayReplaceIn(const std::string& sFolder, const KelFileFacts& Facts)
{
    const uid_t uiUser = EffectiveUser();
    if (uiUser == 0 || uiUser == Facts.Owner)
        return true;
    struct stat Folder;
    if (stat(sFolder.c_str(), &Folder) != 0)
        return false;
    return (Folder.st_mode & S_ISVTX) == 0 || Folder.st_uid == uiUser;
}
#endif
} // namespace

KelOutputTarget::KelOutputTarget(std::string sName) : m_sName(std::move(sName))
{
    m_sPlace = m_sName;
    if (m_sName.empty())
        return;
#if defined(_WIN32)
    std::error_code Error;
    const std::filesystem::file_status Status = std::filesystem::status(KelUtf8Path::ToPath(m_sName), Error);
    if (std::filesystem::exists(Status))
    {
        m_bExists = true;
        if (!std::filesystem::is_regular_file(Status))
            return;
        // Read-only is the file's own attribute, which holds for every user.
        const DWORD dwAttributes = GetFileAttributesW(KelUtf8Path::ToPath(m_sName).c_str());
        if (dwAttributes == INVALID_FILE_ATTRIBUTES || (dwAttributes & FILE_ATTRIBUTE_READONLY) != 0)
            return;
        m_eKind = Kind::Replace;
    }
    m_bUsable = true;
#else
    KelFileFacts Facts;
    if (!Inspect(m_sName, Facts))
    {
        if (errno != ENOENT)
            return;
    }
    else if (S_ISLNK(Facts.Mode))
    {
        struct stat Followed;
        if (stat(m_sName.c_str(), &Followed) == 0)
        {
            m_bExists = true;
            m_ullDevice = static_cast<unsigned long long>(Followed.st_dev);
            m_ullInode = static_cast<unsigned long long>(Followed.st_ino);
            // A device or a pipe is written through the name as given: the
            // system knows links (such as /dev/stdout) that lead to no path.
            if (S_ISCHR(Followed.st_mode) || S_ISBLK(Followed.st_mode) || S_ISFIFO(Followed.st_mode))
                m_eKind = Kind::InPlace;
            else if (!S_ISREG(Followed.st_mode))
                return;
            else
            {
                m_sPlace = FollowLinks(m_sName);
                if (m_sPlace.empty() || !Inspect(m_sPlace, Facts) || Facts.Device != Followed.st_dev ||
                    Facts.Inode != Followed.st_ino)
                    return;
                m_eKind = Kind::Replace;
            }
        }
        else
        {
            // A link to nothing: the file is made where the links lead.
            if (errno != ENOENT)
                return;
            m_sPlace = FollowLinks(m_sName);
            if (m_sPlace.empty())
                return;
        }
    }
    else
    {
        m_bExists = true;
        m_ullDevice = static_cast<unsigned long long>(Facts.Device);
        m_ullInode = static_cast<unsigned long long>(Facts.Inode);
        if (S_ISREG(Facts.Mode))
            m_eKind = Kind::Replace;
        else if (S_ISCHR(Facts.Mode) || S_ISBLK(Facts.Mode) || S_ISFIFO(Facts.Mode))
            m_eKind = Kind::InPlace;
        else
            return; // a folder, a socket
    }

    if (m_eKind == Kind::Replace)
    {
        if (Facts.bCannotBeReplaced || !MayWrite(m_sPlace, Facts) || !MayReplaceIn(FolderOf(m_sPlace), Facts))
            return;
        m_uiMode = Facts.Mode & 07777;
        m_lOwner = static_cast<long>(Facts.Owner);
        m_lGroup = static_cast<long>(Facts.Group);
        m_llSize = static_cast<long long>(Facts.Size);
    }
    m_bUsable = true;
#endif
}
