#ifndef KELCTESTFOLDER_H
#define KELCTESTFOLDER_H

#include <filesystem>
#include <string>
#include <vector>

// A fresh temporary folder for one test, removed with everything in it at
// the end. Runs programs in it the way a shell would.
class KelcTestFolder
{
public:
    struct Run
    {
        int m_iStatus = -1; // the exit status; 128 + the signal for a killed program
        std::string m_sOut; // standard output
        std::string m_sErr; // standard error
    };

    KelcTestFolder();
    ~KelcTestFolder();
    KelcTestFolder(const KelcTestFolder&) = delete;
    KelcTestFolder& operator=(const KelcTestFolder&) = delete;

    const std::filesystem::path& GetPath() const { return m_Path; }
    std::filesystem::path operator/(const std::string& sName) const { return m_Path / sName; }

    // Writes a file (bytes as given; folders made as needed).
    void Write(const std::string& sName, const std::string& sBytes) const;
    // The bytes of a file; empty when it does not exist.
    std::string Read(const std::string& sName) const;
    bool Exists(const std::string& sName) const;
    // Every file below the folder with its bytes, names relative and sorted:
    // a picture of the folder to compare before and after a run.
    std::vector<std::pair<std::string, std::string>> GetContents() const;

    // Runs sProgram with Arguments in the folder (or in sSubfolder of it),
    // standard input empty, or reading pStandardInput's bytes when given.
    Run Execute(const std::string& sProgram, const std::vector<std::string>& Arguments,
                const std::string& sSubfolder = "", const std::string* pStandardInput = nullptr) const;

private:
    std::filesystem::path m_Path;
};

#endif
