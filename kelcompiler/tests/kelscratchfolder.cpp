/*
 * Moves the process into a randomly named temporary folder and back, so instances must be
 * destroyed in reverse order of construction.
 */
#include "kelscratchfolder.h"

#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

KelScratchFolder::KelScratchFolder()
{
    std::random_device Random;
    // An existing folder raises no error below, so only these random numbers keep it fresh.
    m_Path = fs::temp_directory_path() / ("kelcompile-" + std::to_string(Random()) + std::to_string(Random()));
    fs::create_directories(m_Path);
    m_OldCurrent = fs::current_path();
    fs::current_path(m_Path);
}

KelScratchFolder::~KelScratchFolder()
{
    std::error_code Error;
    // Leave first: Windows refuses to remove a current directory. The error codes keep the
    // destructor from throwing.
    fs::current_path(m_OldCurrent, Error);
    fs::remove_all(m_Path, Error);
}

void KelScratchFolder::WriteFile(const std::string& sName, const std::string& sContents) const
{
    std::ofstream File(m_Path / sName, std::ios::binary);
    File << sContents;
}

std::string KelScratchFolder::ReadFile(const std::string& sName) const
{
    std::ifstream File(m_Path / sName, std::ios::binary);
    std::ostringstream Contents;
    Contents << File.rdbuf();
    return Contents.str();
}

bool KelScratchFolder::Exists(const std::string& sName) const
{
    return fs::exists(m_Path / sName);
}
