#include "kelcsourcefile.h"

#include "kelsourcesizelimit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

bool KelcSourceFile::Read(const std::string& sPath, std::string& rsBytes, std::string& rsError)
{
    rsBytes.clear();
    // A folder opens on some systems but is no script.
    std::error_code Status;
    if (std::filesystem::is_directory(sPath, Status))
    {
        rsError = std::strerror(EISDIR);
        return false;
    }
    std::FILE* pFile = std::fopen(sPath.c_str(), "rb");
    if (!pFile)
    {
        rsError = std::strerror(errno);
        return false;
    }
    const std::string sTooLarge = std::string("the script is larger than ") + KelSourceSizeLimit::m_pText;
    // Most scripts are read in one block; the size is only a hint.
    std::error_code SizeError;
    const auto uiSize = std::filesystem::file_size(sPath, SizeError);
    if (!SizeError && uiSize > KelSourceSizeLimit::m_ciMaxBytes)
    {
        std::fclose(pFile);
        rsError = sTooLarge;
        return false;
    }
    if (!SizeError && uiSize > 0)
        rsBytes.reserve(static_cast<size_t>(uiSize));
    // A device or a pipe may never end: no more than the limit is read.
    char acBlock[64 * 1024];
    size_t uiRead;
    while ((uiRead = std::fread(acBlock, 1, sizeof acBlock, pFile)) > 0)
    {
        if (uiRead > KelSourceSizeLimit::m_ciMaxBytes - rsBytes.size())
        {
            std::fclose(pFile);
            rsBytes.clear();
            rsBytes.shrink_to_fit();
            rsError = sTooLarge;
            return false;
        }
        rsBytes.append(acBlock, uiRead);
    }
    const bool bFailed = std::ferror(pFile) != 0;
    const int iError = errno;
    std::fclose(pFile);
    if (bFailed)
    {
        rsError = std::strerror(iError);
        rsBytes.clear();
        return false;
    }
    return true;
}
