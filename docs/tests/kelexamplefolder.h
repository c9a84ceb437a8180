#ifndef KELEXAMPLEFOLDER_H
#define KELEXAMPLEFOLDER_H

#include <filesystem>
#include <set>
#include <string>

// A new, empty folder under the system's temporary folder, removed with all
// it holds when the object goes.
class KelExampleFolder
{
public:
    // Throws std::system_error when no folder can be made.
    KelExampleFolder();
    ~KelExampleFolder();
    KelExampleFolder(const KelExampleFolder&) = delete;
    KelExampleFolder& operator=(const KelExampleFolder&) = delete;

    const std::filesystem::path& GetPath() const { return m_Path; }
    // Writes the bytes as given; false when the file could not be written.
    bool WriteFile(const std::string& sName, const std::string& sContents) const;
    // The names of everything in the folder.
    std::set<std::string> GetEntries() const;

private:
    std::filesystem::path m_Path;
};

#endif
