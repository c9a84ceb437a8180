/*
 * Creates a randomly named temporary folder, reads and writes whole files by the full names it
 * hands out, and deletes the folder with its owner. Failed setup or writing fails the run, whereas
 * a failed read is reported to the caller and a failed removal is ignored.
 */
#include "kelfuzzscratchfolder.h"

#include "kelfuzzcheck.h"

#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

KelFuzzScratchFolder::KelFuzzScratchFolder()
{
    std::random_device Random;
    std::error_code Error;
    for (int iAttempt = 0; iAttempt < 100 && m_Path.empty(); ++iAttempt)
    {
        fs::path Candidate = fs::temp_directory_path() / ("kelfuzz-" + std::to_string(Random()));
        // An existing folder gives false, so a name already taken leads to another attempt and the
        // destructor deletes only a folder created here.
        if (fs::create_directory(Candidate, Error))
            m_Path = Candidate;
    }
    KEL_FUZZ_CHECK(!m_Path.empty() && "a scratch folder could be created");
}

KelFuzzScratchFolder::~KelFuzzScratchFolder()
{
    std::error_code Error;
    fs::remove_all(m_Path, Error);
}

std::string KelFuzzScratchFolder::GetFilename(const std::string& sName) const
{
    return (m_Path / sName).string();
}

void KelFuzzScratchFolder::WriteFile(const std::string& sFilename, const uint8_t* pData, size_t uiSize) const
{
    std::ofstream File(sFilename, std::ios::binary | std::ios::trunc);
    File.write(reinterpret_cast<const char*>(pData), static_cast<std::streamsize>(uiSize));
    // Closing flushes the buffer, so a late write error also shows in the state checked next.
    File.close();
    KEL_FUZZ_CHECK(File.good() && "the scratch folder takes the input");
}

void KelFuzzScratchFolder::WriteFile(const std::string& sFilename, const std::string& sContents) const
{
    WriteFile(sFilename, reinterpret_cast<const uint8_t*>(sContents.data()), sContents.size());
}

bool KelFuzzScratchFolder::ReadFile(const std::string& sFilename, std::string& sContents)
{
    // Cleared before opening, so a missing file leaves an empty string for callers that ignore the
    // result.
    sContents.clear();
    std::ifstream File(sFilename, std::ios::binary);
    if (!File)
        return false;
    sContents.assign(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    return !File.bad();
}

void KelFuzzScratchFolder::RemoveFile(const std::string& sFilename)
{
    std::error_code Error;
    fs::remove(sFilename, Error);
}
