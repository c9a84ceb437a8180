/*
 * Builds and tears down a scratch folder on Linux; on other systems the preprocessor leaves
 * nothing of it. The constructor fixes the absolute root that relative names are joined to, and
 * successful mounts are recorded so that the destructor can undo them before it deletes the tree.
 * Calls that need privileges or a certain file system report failure as text instead of throwing,
 * so a test can skip. Describe() turns the tree into a map that can be compared before and after a
 * run, and DescribeFile() with NewFileFacts() yields the entry to expect for a new file.
 */
#include "keltestfolder.h"

#if defined(__linux__)

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

KelTestFolder::KelTestFolder()
{
    std::random_device Random;
    // An existing folder would be accepted silently by create_directories, so uniqueness rests on
    // the two random numbers.
    m_Path = fs::temp_directory_path() / ("kel_test_" + std::to_string(Random()) + "_" + std::to_string(Random()));
    fs::create_directories(m_Path);
    // Resolves links in the temporary path; canonical() needs an existing path, hence after the
    // creation.
    m_Path = fs::canonical(m_Path);
}

KelTestFolder::~KelTestFolder()
{
    // Last mounted, first unmounted, since a later mount may lie inside an earlier one. This must
    // precede remove_all, which cannot remove a mount point; MNT_DETACH works even while files
    // there are still open.
    for (auto It = m_Mounts.rbegin(); It != m_Mounts.rend(); ++It)
        umount2(It->c_str(), MNT_DETACH);
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code Error;
    fs::remove_all(m_Path, Error);
}

void KelTestFolder::WriteFile(const std::string& sName, const std::string& sContents) const
{
    const fs::path Path = m_Path / sName;
    fs::create_directories(Path.parent_path());
    std::ofstream File(Path, std::ios::binary | std::ios::trunc);
    File.write(sContents.data(), static_cast<std::streamsize>(sContents.size()));
}

std::string KelTestFolder::ReadFile(const std::string& sName) const
{
    std::ifstream File(m_Path / sName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

std::string KelTestFolder::MountTmpfs(const std::string& sName, const std::string& sSize)
{
    const fs::path Path = m_Path / sName;
    fs::create_directories(Path);
    if (mount("tmpfs", Path.c_str(), "tmpfs", 0, ("size=" + sSize).c_str()) != 0)
        return std::string("no tmpfs can be mounted here: ") + std::strerror(errno);
    // Recorded only after success, so the destructor never unmounts something that was not mounted
    // here.
    m_Mounts.push_back(Path);
    return "";
}

std::string KelTestFolder::BindMount(const std::string& sFrom, const std::string& sOnto)
{
    // Unlike MountTmpfs, nothing is created: both paths must exist already.
    const fs::path Onto = m_Path / sOnto;
    if (mount((m_Path / sFrom).c_str(), Onto.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return std::string("no file can be mounted on a file here: ") + std::strerror(errno);
    m_Mounts.push_back(Onto);
    return "";
}

std::string KelTestFolder::MakeDevice(const std::string& sName, unsigned uiMajor, unsigned uiMinor) const
{
    // The process umask still applies to 0666.
    if (mknod((m_Path / sName).c_str(), S_IFCHR | 0666, makedev(uiMajor, uiMinor)) != 0)
        return std::string("no device node can be made here: ") + std::strerror(errno);
    return "";
}

std::string KelTestFolder::FillUpTo(const std::string& sName, unsigned long long ullBytesLeft) const
{
    const fs::path Path = m_Path / sName;
    struct statvfs Info;
    if (statvfs(Path.parent_path().c_str(), &Info) != 0)
        return std::string("no size of the file system: ") + std::strerror(errno);
    const unsigned long long ullFree = static_cast<unsigned long long>(Info.f_bavail) * Info.f_frsize;
    // Also keeps the unsigned subtraction below from wrapping.
    if (ullFree < ullBytesLeft)
        return "the file system is fuller already";
    std::ofstream File(Path, std::ios::binary | std::ios::trunc);
    const std::string sBlock(4096, 'f');
    // With 10000 bytes free and 1000 to leave, 9000 are written: 4096, 4096, then 808.
    for (unsigned long long ullWritten = 0; ullWritten < ullFree - ullBytesLeft; ullWritten += sBlock.size())
        File.write(sBlock.data(), static_cast<std::streamsize>(std::min<unsigned long long>(sBlock.size(), ullFree - ullBytesLeft - ullWritten)));
    // Closing flushes the buffer, so a full disk may show only here; the stream is tested
    // afterwards.
    File.close();
    return File ? "" : "the filler could not be written";
}

std::map<std::string, std::string> KelTestFolder::Describe() const
{
    std::map<std::string, std::string> Entries;
    std::error_code Error;
    for (auto It = fs::recursive_directory_iterator(m_Path, Error); !Error && It != fs::recursive_directory_iterator();
         It.increment(Error))
    {
        const std::string sName = It->path().lexically_relative(m_Path).generic_string();
        struct stat Info;
        // lstat describes a link itself, so a dangling one is still listed.
        if (lstat(It->path().c_str(), &Info) != 0)
        {
            Entries[sName] = "vanished";
            continue;
        }
        char szFacts[32];
        // The mask drops the file type bits but keeps setuid, setgid and sticky.
        std::snprintf(szFacts, sizeof szFacts, "%04o %u:%u", static_cast<unsigned>(Info.st_mode & 07777),
                      static_cast<unsigned>(Info.st_uid), static_cast<unsigned>(Info.st_gid));
        const std::string sFacts = szFacts;
        std::string sWhat;
        if (S_ISREG(Info.st_mode))
            sWhat = DescribeFile(sFacts, ReadFile(sName));
        else if (S_ISLNK(Info.st_mode))
            sWhat = "link to " + fs::read_symlink(It->path(), Error).string();
        else if (S_ISDIR(Info.st_mode))
            sWhat = "folder " + sFacts;
        else if (S_ISFIFO(Info.st_mode))
            sWhat = "pipe " + sFacts;
        else if (S_ISCHR(Info.st_mode))
            sWhat = "device " + std::to_string(major(Info.st_rdev)) + ":" + std::to_string(minor(Info.st_rdev)) + " " +
                    sFacts;
        else
            sWhat = "other";
        Entries[sName] = sWhat;
    }
    return Entries;
}

std::string KelTestFolder::DescribeFile(const std::string& sFacts, const std::string& sBytes)
{
    if (sBytes.size() <= 256)
        return "file " + sFacts + " \"" + sBytes + "\"";
    // A larger file by its size and a hash of its bytes: the bytes themselves
    // would make any message unreadable.
    uint64_t ullHash = 14695981039346656037ull; // FNV-1a
    // Without the cast, a negative char would be sign-extended and flip the upper bits of the hash
    // too.
    for (char c : sBytes)
        ullHash = (ullHash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char szHash[32];
    std::snprintf(szHash, sizeof szHash, "%016llx", static_cast<unsigned long long>(ullHash));
    return "file " + sFacts + " " + std::to_string(sBytes.size()) + " bytes hashed " + szHash;
}

std::string KelTestFolder::NewFileFacts()
{
    // The mask can be read only by setting it, so the second call restores it. A mask of 022 gives
    // 0644.
    const mode_t uiMask = umask(0);
    umask(uiMask);
    char szFacts[32];
    std::snprintf(szFacts, sizeof szFacts, "%04o %u:%u", static_cast<unsigned>(0666 & ~uiMask),
                  static_cast<unsigned>(geteuid()), static_cast<unsigned>(getegid()));
    return szFacts;
}

#endif
