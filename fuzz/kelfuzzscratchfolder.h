#ifndef KELFUZZSCRATCHFOLDER_H
#define KELFUZZSCRATCHFOLDER_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A new folder of its own under the system's temporary folder, for the files
// one fuzz process reads and writes; removed with everything in it when the
// object is destroyed (at the end of the process for the targets' static
// folders). Processes running side by side each get their own.
class KelFuzzScratchFolder
{
public:
    KelFuzzScratchFolder();
    ~KelFuzzScratchFolder();
    KelFuzzScratchFolder(const KelFuzzScratchFolder&) = delete;
    KelFuzzScratchFolder& operator=(const KelFuzzScratchFolder&) = delete;

    const std::filesystem::path& GetPath() const { return m_Path; }
    // The full name of a file in the folder.
    std::string GetFilename(const std::string& sName) const;

    // Writes the bytes as the whole file.
    void WriteFile(const std::string& sFilename, const uint8_t* pData, size_t uiSize) const;
    void WriteFile(const std::string& sFilename, const std::string& sContents) const;
    // The whole file, or false when it does not exist or cannot be read.
    static bool ReadFile(const std::string& sFilename, std::string& sContents);
    static void RemoveFile(const std::string& sFilename);

private:
    std::filesystem::path m_Path;
};

#endif
