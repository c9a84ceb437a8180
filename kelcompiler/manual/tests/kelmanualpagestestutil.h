#ifndef KELMANUALPAGESTESTUTIL_H
#define KELMANUALPAGESTESTUTIL_H

#include <filesystem>
#include <set>
#include <string>

// Helpers for the tests of the manual's pages.

// A fresh temporary folder, removed with everything in it when the object
// goes.
class KelPagesScratchFolder
{
public:
    KelPagesScratchFolder();
    ~KelPagesScratchFolder();
    KelPagesScratchFolder(const KelPagesScratchFolder&) = delete;
    KelPagesScratchFolder& operator=(const KelPagesScratchFolder&) = delete;

    const std::filesystem::path& GetPath() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

struct KelRunResult
{
    std::string m_sOutput; // standard output and standard error
    int m_iStatus = -1;    // exit status; -1 when the program did not exit
};

// Runs the test program kelmanualpages with one argument, the folder.
KelRunResult RunManualPages(const std::filesystem::path& Folder);

// The bytes of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& Path);
void WriteWholeFile(const std::filesystem::path& Path, const std::string& sBytes);

// The names of the entries of a folder.
std::set<std::string> FolderEntries(const std::filesystem::path& Folder);

#endif
