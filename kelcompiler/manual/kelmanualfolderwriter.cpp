#include "kelmanualfolderwriter.h"

#include "kelguidepagecreator.h"
#include "kelmanualcompanionpages.h"
#include "kelmanualcreator.h"
#include "kelreferencepagecreator.h"
#include "kelutf8path.h"
#include "kelsafeoutputfile.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

namespace
{
enum KelManualFile : size_t
{
    GUIDE_FILE,
    REFERENCE_FILE,
    MANUAL_FILE,
    CONTENTS_FILE,
    INFORMATION_FILE,
    INDEX_FILE,
};

constexpr bool IsFilename(KelManualFile eFile, std::string_view Name)
{
    return std::string_view(KelManualFolderWriter::m_cFilenames[eFile]) == Name;
}
static_assert(IsFilename(GUIDE_FILE, "guide.html") && IsFilename(REFERENCE_FILE, "reference.html") &&
              IsFilename(MANUAL_FILE, "Manual.htm") &&
              IsFilename(CONTENTS_FILE, "Contents.htm") && IsFilename(INFORMATION_FILE, "Information.htm") &&
              IsFilename(INDEX_FILE, "index.htm"));

void WriteString(KelSafeOutputFile& File, const std::string& sText)
{
    File.Write(sText.data(), sText.size());
}
}

bool KelManualFolderWriter::WriteManualFolder(const std::string& sFolder, std::string& sProblem)
{
    sProblem.clear();
    const std::filesystem::path Folder = KelUtf8Path::ToPath(sFolder.empty() ? std::string(".") : sFolder);
    std::error_code Error;
    if (!std::filesystem::is_directory(Folder, Error))
    {
        std::filesystem::create_directories(Folder, Error);
        if (Error)
        {
            sProblem = "cannot create the folder " + KelUtf8Path::ToUtf8(Folder) + ": " + Error.message();
            return false;
        }
    }

    // A file's move into place would fail where its name is taken by a
    // folder (or anything else that is no file): found before any file moves.
    for (const char* pFilename : m_cFilenames)
    {
        const std::filesystem::path Path = Folder / pFilename;
        const std::filesystem::file_status Status = std::filesystem::status(Path, Error);
        if (std::filesystem::exists(Status) && !std::filesystem::is_regular_file(Status))
        {
            sProblem = "cannot replace " + KelUtf8Path::ToUtf8(Path) + ": it is not a file";
            return false;
        }
    }

    std::array<KelSafeOutputFile, m_cFilenames.size()> Files;
    for (size_t i = 0; i < Files.size(); ++i)
    {
        const std::string sPath = KelUtf8Path::ToUtf8(Folder / m_cFilenames[i]);
        if (!Files[i].Open(sPath.c_str()))
        {
            sProblem = "cannot write " + sPath;
            return false; // the files opened so far are discarded
        }
    }

    // The manual creator is big (room for 1000 entries): on the heap.
    const auto pCreator = std::make_unique<KelManualCreator>();
    pCreator->AddCatalogue();
    pCreator->WriteManual(Files[MANUAL_FILE]);
    pCreator->WriteContents(Files[CONTENTS_FILE]);
    WriteString(Files[GUIDE_FILE], KelGuidePageCreator::CreatePage());
    WriteString(Files[REFERENCE_FILE], KelReferencePageCreator::CreatePage());
    WriteString(Files[INFORMATION_FILE], KelManualCompanionPages::CreateInformationPage());
    WriteString(Files[INDEX_FILE], KelManualCompanionPages::CreateIndexPage());

    // Everything is flushed before the first file is moved into place, so that
    // a full disk shows here, while every old file is still there.
    for (size_t i = 0; i < Files.size(); ++i)
    {
        std::FILE* pStream = Files[i].GetStream();
        if (!pStream || std::fflush(pStream) != 0 || std::ferror(pStream))
        {
            sProblem = "cannot write " + Files[i].GetFilename();
            return false;
        }
    }
    for (size_t i = 0; i < Files.size(); ++i)
    {
        if (!Files[i].Commit())
        {
            sProblem = "cannot write " + Files[i].GetFilename();
            return false;
        }
    }
    return true;
}
