/*
 * Builds URI references from file names by classing a path as relative, rooted or starting with a
 * drive letter, then encoding it byte by byte.
 */
#include "kelcfileuri.h"

#include <cstddef>

namespace
{
std::string Encode(const std::string& sPath)
{
    static const char s_acHex[] = "0123456789ABCDEF";
    std::string sEncoded;
    sEncoded.reserve(sPath.size());
    for (const char c : sPath)
    {
        // Where char is signed, a byte such as 0xE9 would be negative and index outside s_acHex.
        // As unsigned it gives 14 and 9, hence "%E9".
        const unsigned char uc = static_cast<unsigned char>(c);
        if ((uc >= 'A' && uc <= 'Z') || (uc >= 'a' && uc <= 'z') || (uc >= '0' && uc <= '9') || uc == '-' ||
            uc == '.' || uc == '_' || uc == '~' || uc == '/')
            sEncoded += c;
        else if (uc == '\\')
            sEncoded += '/';
        else
        {
            sEncoded += '%';
            sEncoded += s_acHex[uc >> 4];
            sEncoded += s_acHex[uc & 0xF];
        }
    }
    return sEncoded;
}

// "C:guard.kel" has no slash after the colon, so it counts as relative and its colon is encoded as
// "%3A".
bool IsAbsolute(const std::string& sPath)
{
    if (!sPath.empty() && (sPath[0] == '/' || sPath[0] == '\\'))
        return true;
    // A drive letter: "C:\..." or "C:/...".
    return sPath.size() >= 3 && ((sPath[0] >= 'A' && sPath[0] <= 'Z') || (sPath[0] >= 'a' && sPath[0] <= 'z')) &&
           sPath[1] == ':' && (sPath[2] == '\\' || sPath[2] == '/');
}
}

std::string KelcFileUri::FromPath(const std::string& sPath)
{
    if (!IsAbsolute(sPath))
        return Encode(sPath);
    if (sPath[0] == '/' || sPath[0] == '\\')
        return "file://" + Encode(sPath);
    // The drive's colon stays as it is: "file:///C:/kel/a.kel".
    return "file:///" + sPath.substr(0, 2) + Encode(sPath.substr(2));
}

std::string KelcFileUri::FromFolder(const std::string& sAbsoluteFolder)
{
    std::string sUri = FromPath(sAbsoluteFolder);
    // Tested after encoding, when a final "\" has already become "/", so no second slash is added.
    if (sUri.empty() || sUri.back() != '/')
        sUri += '/';
    return sUri;
}
