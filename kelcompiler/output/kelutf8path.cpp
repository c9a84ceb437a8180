/*
 * Converts file names between UTF-8 text and the system's own path form, and opens files by UTF-8
 * name. On Windows this goes through UTF-16; elsewhere the bytes pass unchanged.
 */
#include "kelutf8path.h"

#if defined(_WIN32)
#include <windows.h>

std::wstring KelUtf8Path::ToWide(std::string_view Text)
{
    if (Text.empty())
        return std::wstring();
    // The first call only measures: "é" is two bytes but one wide character. The explicit length
    // keeps a terminator out of the count.
    const int iLength = MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
    std::wstring sWide(static_cast<size_t>(iLength > 0 ? iLength : 0), L'\0');
    if (iLength > 0)
        MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), sWide.data(), iLength);
    return sWide;
}

std::string KelUtf8Path::FromWide(std::wstring_view Text)
{
    if (Text.empty())
        return std::string();
    const int iLength =
        WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr, nullptr);
    // A failed conversion gives length 0 and so an empty string, just as empty input does.
    std::string sUtf8(static_cast<size_t>(iLength > 0 ? iLength : 0), '\0');
    if (iLength > 0)
        WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), sUtf8.data(), iLength, nullptr,
                            nullptr);
    return sUtf8;
}

std::filesystem::path KelUtf8Path::ToPath(std::string_view Name)
{
    return std::filesystem::path(ToWide(Name));
}

std::string KelUtf8Path::ToUtf8(const std::filesystem::path& Path)
{
    return FromWide(Path.native());
}

std::FILE* KelUtf8Path::Open(const char* pName, const char* pMode)
{
    // fopen would read the name in the active code page; _wfopen needs the mode wide too.
    return _wfopen(ToWide(pName).c_str(), ToWide(pMode).c_str());
}
#else
std::filesystem::path KelUtf8Path::ToPath(std::string_view Name)
{
    return std::filesystem::path(Name);
}

std::string KelUtf8Path::ToUtf8(const std::filesystem::path& Path)
{
    return Path.native();
}

std::FILE* KelUtf8Path::Open(const char* pName, const char* pMode)
{
    return std::fopen(pName, pMode);
}
#endif
