/*
 * Works out the image and map names from the options and the script's name, without checking
 * whether other files are in the way. With -o the script's name is never looked at; otherwise "-"
 * for standard input is refused here as too short.
 */
#include "kelcoutputnames.h"

#include "kelcoptions.h"
#include "kelutf8path.h"

#include <filesystem>

namespace
{
// The file name part of a path: what follows the last folder separator.
std::string GetFileName(const std::string& sPath)
{
    return KelUtf8Path::ToUtf8(KelUtf8Path::ToPath(sPath).filename());
}
}

// For "guard.kel", 9 bytes long, the first 6 are kept and "bin" gives "guard.bin". Below three
// bytes the unsigned subtraction would wrap and the whole name would be kept, so Make checks the
// length first.
std::string KelcOutputNames::ReplaceLastThree(const std::string& sName, const char* pExtension)
{
    return sName.substr(0, sName.size() - 3) + pExtension;
}

bool KelcOutputNames::Make(const KelcOptions& Options, const std::string& sScript, KelcOutputNames& rNames,
                           std::string& rsError)
{
    rNames = KelcOutputNames();
    rNames.m_bHasMap = !Options.m_bNoMap;
    if (Options.m_bHasOutput)
    {
        rNames.m_sImage = Options.m_sOutput;
        if (rNames.m_bHasMap)
        {
            // The file name is measured, not the whole path, so the replacement cannot reach into
            // a folder's name.
            if (GetFileName(Options.m_sOutput).size() < 3)
            {
                rsError = "cannot name the map of '" + Options.m_sOutput +
                          "': its file name is shorter than three characters (use --no-map, or another name)";
                return false;
            }
            rNames.m_sMap = ReplaceLastThree(Options.m_sOutput, "map");
            // This happens when the image's name already ends in "map", as "out.map" does.
            if (rNames.m_sMap == rNames.m_sImage)
            {
                rsError = "the map of '" + Options.m_sOutput +
                          "' would take the image's name (use --no-map, or another name)";
                return false;
            }
        }
        return true;
    }

    const std::string sFileName = GetFileName(sScript);
    if (sFileName.size() < 3)
    {
        rsError =
            "cannot name the outputs of '" + sScript + "': its file name is shorter than three characters (use -o)";
        return false;
    }
    const std::string sBase =
        Options.m_bHasOutputFolder
            ? KelUtf8Path::ToUtf8(KelUtf8Path::ToPath(Options.m_sOutputFolder) / KelUtf8Path::ToPath(sFileName))
            : sScript;
    rNames.m_sImage = ReplaceLastThree(sBase, "bin");
    if (rNames.m_bHasMap)
        rNames.m_sMap = ReplaceLastThree(sBase, "map");
    return true;
}
