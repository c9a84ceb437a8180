/*
 * Gives the page tests a scratch folder on disk, runs the page-writing program on it and reads
 * back what it left there. RunManualPages starts the program at KEL_MANUAL_PAGES_PATH and returns
 * its output and status; the file helpers then work on the same folder path. The
 * KelPagesScratchFolder has to outlive those calls, since its destructor deletes the folder.
 */
#include "kelmanualpagestestutil.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

KelPagesScratchFolder::KelPagesScratchFolder()
{
    std::random_device Random;
    // create_directory returns false when a folder of that name exists, so another number is drawn
    // until this object has made its own.
    for (;;)
    {
        m_Path = fs::temp_directory_path() / ("kelmanualpages-" + std::to_string(Random()));
        if (fs::create_directory(m_Path))
            break;
    }
}

KelPagesScratchFolder::~KelPagesScratchFolder()
{
    // With an error_code a failed removal is ignored instead of throwing out of the destructor.
    std::error_code Error;
    fs::remove_all(m_Path, Error);
}

// Runs kelmanualpages through the shell: sh, or cmd.exe on Windows, where
// the whole line is quoted once more for cmd /c to take off.
KelRunResult RunManualPages(const fs::path& Folder)
{
    KelRunResult Result;
#if defined(_WIN32)
    const std::string sCommand = std::string("\"\"") + KEL_MANUAL_PAGES_PATH + "\" \"" + Folder.string() + "\" 2>&1\"";
    FILE* pPipe = _popen(sCommand.c_str(), "rb");
#else
    const std::string sCommand = std::string("'") + KEL_MANUAL_PAGES_PATH + "' '" + Folder.string() + "' 2>&1";
    FILE* pPipe = popen(sCommand.c_str(), "r");
#endif
    // Without a pipe the result keeps its defaults: no output, status -1.
    if (!pPipe)
        return Result;
    char acBuffer[4096];
    size_t uiRead;
    while ((uiRead = std::fread(acBuffer, 1, sizeof acBuffer, pPipe)) > 0)
        Result.m_sOutput.append(acBuffer, uiRead);
#if defined(_WIN32)
    Result.m_iStatus = _pclose(pPipe);
#else
    const int iStatus = pclose(pPipe);
    // pclose returns a wait status, not the exit code, so the code has to be unpacked first.
    Result.m_iStatus = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
#endif
    return Result;
}

std::string ReadWholeFile(const fs::path& Path)
{
    std::ifstream Stream(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const fs::path& Path, const std::string& sBytes)
{
    std::ofstream Stream(Path, std::ios::binary | std::ios::trunc);
    Stream << sBytes;
}

std::set<std::string> FolderEntries(const fs::path& Folder)
{
    std::set<std::string> Entries;
    for (const fs::directory_entry& Entry : fs::directory_iterator(Folder))
        Entries.insert(Entry.path().filename().string());
    return Entries;
}
