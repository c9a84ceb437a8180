#ifndef KELTESTFOLDER_H
#define KELTESTFOLDER_H

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// A fresh folder for one test of a program run in a child process (Linux),
// with what such tests build in it: files, pipes, device nodes, links, tiny
// file systems and files mounted on files. Everything, mounts included, is
// gone when the object is.
class KelTestFolder
{
public:
    KelTestFolder();
    ~KelTestFolder();
    KelTestFolder(const KelTestFolder&) = delete;
    KelTestFolder& operator=(const KelTestFolder&) = delete;

    const std::filesystem::path& GetPath() const { return m_Path; }
    std::filesystem::path operator/(const std::string& sName) const { return m_Path / sName; }

    // Bytes as given; folders on the way are made.
    void WriteFile(const std::string& sName, const std::string& sContents) const;
    // The bytes of a file; empty when there is none.
    std::string ReadFile(const std::string& sName) const;

    // Each returns the reason why it cannot be done here, or "" when done.
    std::string MountTmpfs(const std::string& sName, const std::string& sSize);
    std::string BindMount(const std::string& sFrom, const std::string& sOnto);
    std::string MakeDevice(const std::string& sName, unsigned uiMajor, unsigned uiMinor) const;
    // Fills the file system of sName's folder with sName until only
    // uiBytesLeft bytes are free.
    std::string FillUpTo(const std::string& sName, unsigned long long ullBytesLeft) const;

    // Every entry under the folder, described by what it is: a file by its
    // permissions, owner and bytes (one of more than 256 bytes by its size
    // and a hash of them), a link by its text, a device by its numbers.
    std::map<std::string, std::string> Describe() const;

    // How Describe() shows a file of the facts sFacts ("0640 0:0") and the
    // bytes sBytes.
    static std::string DescribeFile(const std::string& sFacts, const std::string& sBytes);

    // "0644 0:0": the permissions a new file of this process gets, and its
    // owner and group.
    static std::string NewFileFacts();

private:
    std::filesystem::path m_Path;
    std::vector<std::filesystem::path> m_Mounts;
};

#endif
