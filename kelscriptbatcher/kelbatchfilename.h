#ifndef KELBATCHFILENAME_H
#define KELBATCHFILENAME_H

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// File names as the batcher holds them: UTF-8 text, from the command line
// and from the list alike. On Windows a name becomes the UTF-16 name the
// wide calls take (the narrow calls, and std::filesystem's conversion of
// narrow text, would read it in the ANSI code page); a byte that starts no
// UTF-8 sequence becomes U+FFFD. Elsewhere a name is used as its bytes are.
class KelBatchFileName
{
public:
    static std::filesystem::path ToPath(std::string_view Name);
    static std::string ToUtf8(const std::filesystem::path& Path);
    // std::fopen with a UTF-8 name.
    static std::FILE* Open(const char* pName, const char* pMode);
#if defined(_WIN32)
    static std::wstring ToWide(std::string_view Text);
    static std::string FromWide(std::wstring_view Text);
    // wmain's arguments as UTF-8.
    static std::vector<std::string> FromWideArguments(int argc, wchar_t* argv[]);
#endif
};

#endif
