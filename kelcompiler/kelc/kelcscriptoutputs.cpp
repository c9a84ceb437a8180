#include "kelcscriptoutputs.h"

#include "kelprogram.h"
#include "keloutputset.h"
#include "kelutf8path.h"

#include <filesystem>
#include <system_error>

namespace
{
bool RemoveRegularFile(const std::string& sName, std::string& rsError)
{
    std::error_code Error;
    // status() follows links: the file an output name stands for.
    if (!std::filesystem::is_regular_file(std::filesystem::status(KelUtf8Path::ToPath(sName), Error)))
        return true;
    std::filesystem::path Place = KelUtf8Path::ToPath(sName);
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(Place, Error)))
    {
        Place = std::filesystem::canonical(Place, Error);
        if (Error)
            return true;
    }
    if (!std::filesystem::remove(Place, Error) && Error)
    {
        rsError = "cannot remove the older '" + sName + "': " + Error.message();
        return false;
    }
    return true;
}
}

bool KelcScriptOutputs::Write(const KelcOutputNames& Names, const KelProgram& Program, int iNumberOfFunctions,
                              const std::vector<uint8_t>& Map, std::string& rsError)
{
    KelOutputSet Outputs;
    KelSafeOutputFile& Image = Outputs.Open(Names.m_sImage);
    if (Names.m_bHasMap)
    {
        KelSafeOutputFile& MapFile = Outputs.Open(Names.m_sMap);
        if (MapFile.IsOpen())
            MapFile.Write(Map.data(), Map.size());
    }
    // An image too large for the format's 31-bit sizes is refused before a
    // byte of it is written.
    if (Image.IsOpen() && !Program.SaveFixupable(Image.GetStream(), iNumberOfFunctions))
    {
        rsError = "cannot write '" + Names.m_sImage + "': the program is too large for the image format";
        return false;
    }
    if (Outputs.CommitAll())
        return true;
    const KelSafeOutputFile* pFailed = Outputs.GetFailedFile();
    rsError = "cannot write '" + (pFailed ? pFailed->GetFilename() : Names.m_sImage) + "'";
    return false;
}

bool KelcScriptOutputs::RemoveOlder(const KelcOutputNames& Names, std::string& rsError)
{
    bool bRemoved = RemoveRegularFile(Names.m_sImage, rsError);
    if (Names.m_bHasMap)
        bRemoved = RemoveRegularFile(Names.m_sMap, rsError) && bRemoved;
    return bRemoved;
}
