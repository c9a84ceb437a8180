#include "kelcsourcefile.h"

#include "kelsourcesizelimit.h"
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
enum class KelcReadResult
{
    Read,
    Failed,
    TooLarge,
};

// Appends every byte of pFile to rsBytes, no more than the size limit: a
// device or a pipe may never end.
KelcReadResult ReadAll(std::FILE* pFile, std::string& rsBytes, int& riError)
{
    char acBlock[64 * 1024];
    size_t uiRead;
    while ((uiRead = std::fread(acBlock, 1, sizeof acBlock, pFile)) > 0)
    {
        if (uiRead > KelSourceSizeLimit::m_ciMaxBytes - rsBytes.size())
        {
            rsBytes.clear();
            rsBytes.shrink_to_fit();
            return KelcReadResult::TooLarge;
        }
        rsBytes.append(acBlock, uiRead);
    }
    riError = errno;
    return std::ferror(pFile) == 0 ? KelcReadResult::Read : KelcReadResult::Failed;
}

std::string TooLargeText()
{
    return std::string("the script is larger than ") + KelSourceSizeLimit::m_pText;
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
    if (!SizeError && uiSize > KelSourceSizeLimit::m_ciMaxBytes)
    {
        std::fclose(pFile);
        rsError = TooLargeText();
        return false;
    }
    if (!SizeError && uiSize > 0)
        rsBytes.reserve(static_cast<size_t>(uiSize));
    int iError = 0;
    const KelcReadResult Result = ReadAll(pFile, rsBytes, iError);
    std::fclose(pFile);
    if (Result != KelcReadResult::Read)
    {
        rsError = Result == KelcReadResult::TooLarge ? TooLargeText() : std::strerror(iError);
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
    const KelcReadResult Result = ReadAll(stdin, rsBytes, iError);
    if (Result != KelcReadResult::Read)
    {
        rsError = Result == KelcReadResult::TooLarge ? TooLargeText() : std::strerror(iError);
        rsBytes.clear();
        return false;
    }
    return true;
}
