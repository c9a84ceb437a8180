#include "kelcsourcefile.h"

#include "kelutf8path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace
{
// Appends every byte of pFile to rsBytes; false on a read error.
bool ReadAll(std::FILE* pFile, std::string& rsBytes, int& riError)
{
    char acBlock[64 * 1024];
    size_t uiRead;
    while ((uiRead = std::fread(acBlock, 1, sizeof acBlock, pFile)) > 0)
        rsBytes.append(acBlock, uiRead);
    riError = errno;
    return std::ferror(pFile) == 0;
}
}

bool KelcSourceFile::Read(const std::string& sPath, std::string& rsBytes, std::string& rsError)
{
    rsBytes.clear();
    // A folder opens on some systems but is no script.
    std::error_code Status;
    const std::filesystem::path Path = KelUtf8Path::ToPath(sPath);
    if (std::filesystem::is_directory(Path, Status))
    {
        rsError = std::strerror(EISDIR);
        return false;
    }
    std::FILE* pFile = KelUtf8Path::Open(sPath.c_str(), "rb");
    if (!pFile)
    {
        rsError = std::strerror(errno);
        return false;
    }
    // Most scripts are read in one block; the size is only a hint.
    std::error_code SizeError;
    const auto uiSize = std::filesystem::file_size(Path, SizeError);
    if (!SizeError && uiSize > 0 && uiSize < (1u << 30))
        rsBytes.reserve(static_cast<size_t>(uiSize));
    int iError = 0;
    const bool bFailed = !ReadAll(pFile, rsBytes, iError);
    std::fclose(pFile);
    if (bFailed)
    {
        rsError = std::strerror(iError);
        rsBytes.clear();
        return false;
    }
    return true;
}

bool KelcSourceFile::ReadStandardInput(std::string& rsBytes, std::string& rsError)
{
    rsBytes.clear();
#ifdef _WIN32
    // The bytes as they are: no CR LF made into LF, no stop at Ctrl+Z.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    errno = 0;
    int iError = 0;
    if (!ReadAll(stdin, rsBytes, iError))
    {
        rsError = std::strerror(iError);
        rsBytes.clear();
        return false;
    }
    return true;
}
