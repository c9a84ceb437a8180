#ifndef KELSCRATCHFOLDER_H
#define KELSCRATCHFOLDER_H

#include <filesystem>
#include <string>

// A fresh temporary folder that is the current directory while the object
// lives (the compiler writes the manual and FunctionTable.bin there).
class KelScratchFolder
{
public:
    KelScratchFolder();
    ~KelScratchFolder();
    KelScratchFolder(const KelScratchFolder&) = delete;
    KelScratchFolder& operator=(const KelScratchFolder&) = delete;

    const std::filesystem::path& GetPath() const { return m_Path; }
    // Writes a file (binary, bytes as given) in the folder.
    void WriteFile(const std::string& sName, const std::string& sContents) const;
    // The bytes of a file in the folder; empty when it does not exist.
    std::string ReadFile(const std::string& sName) const;
    bool Exists(const std::string& sName) const;

private:
    std::filesystem::path m_Path;
    std::filesystem::path m_OldCurrent;
};

#endif
