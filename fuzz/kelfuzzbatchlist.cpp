// Fuzz target: the batcher's list reading and packing, KelBatcher::
// BuildArchive, with the input as the batch list file. The target works in
// a scratch folder of its own, which it makes the current folder, holding a
// few fixed files for the list to name:
//   a       "A"
//   b       bytes that a text reading would change (CR LF, NUL, byte 26)
//   c d     a name with a space
//   e       empty
//   g       70000 bytes
//   sub/f   a file in a folder
//   sub     a folder, which is no file to pack
// An input that names anything outside the folder (a line starting with "/"
// or holding "..") is skipped.
//
// Besides any sanitizer report, a run fails when the outcome differs from
// the one worked out here from the list's rules: a line ends at a line feed,
// a carriage return right before it belongs to the line end, a last line
// may lack its line end, empty lines are skipped, every other line is the
// name of a file to pack. When every named file is a readable file the
// archive must hold exactly the count and the entries, no message may be
// printed and nothing else may be left in the folder; otherwise there must
// be one "ERROR : " message, no archive, and no file left behind.

#include "kelbatcher.h"
#include "kelfuzzcheck.h"
#include "kelfuzzscratchfolder.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const char* const g_pListName = "list.txt";
const char* const g_pArchiveName = "out.arc";

class KelBatchListFolder
{
public:
    KelBatchListFolder()
    {
        fs::current_path(m_Folder.GetPath());
        m_Folder.WriteFile("a", "A");
        m_Folder.WriteFile("b", std::string("\r\n\0\x1A\n\r", 6));
        m_Folder.WriteFile("c d", "space");
        m_Folder.WriteFile("e", "");
        m_Folder.WriteFile("g", std::string(70000, 'g'));
        fs::create_directory("sub");
        m_Folder.WriteFile("sub/f", "in a folder");
        m_Folder.WriteFile(g_pListName, "");
        m_FixedEntries = Entries();
    }

    // Every name in the folder, recursively.
    static std::set<std::string> Entries()
    {
        std::set<std::string> Names;
        for (const fs::directory_entry& Entry : fs::recursive_directory_iterator("."))
            Names.insert(Entry.path().lexically_relative(".").generic_string());
        return Names;
    }

    KelFuzzScratchFolder m_Folder;
    std::set<std::string> m_FixedEntries;
};

// The names of the list, by the list's rules.
std::vector<std::string> ListedNames(const std::string& sList)
{
    std::vector<std::string> Names;
    // A byte order mark at the very start of the list is no part of a name.
    size_t uiStart = sList.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (uiStart < sList.size())
    {
        const size_t uiEnd = sList.find('\n', uiStart);
        std::string sLine = sList.substr(uiStart, uiEnd == std::string::npos ? std::string::npos : uiEnd - uiStart);
        if (uiEnd != std::string::npos && !sLine.empty() && sLine.back() == '\r')
            sLine.pop_back();
        if (!sLine.empty())
            Names.push_back(sLine);
        if (uiEnd == std::string::npos)
            break;
        uiStart = uiEnd + 1;
    }
    return Names;
}

bool NamesOutside(const std::vector<std::string>& Names)
{
    for (const std::string& sName : Names)
    {
        if (sName[0] == '/' || sName.find("..") != std::string::npos)
            return true;
    }
    return false;
}

void AppendUInt32(std::string& sBytes, uint32_t uiValue)
{
    for (int i = 0; i < 4; ++i)
        sBytes += static_cast<char>(static_cast<uint8_t>(uiValue >> (8 * i)));
}

// The archive the list must give, or false when one of its names is no
// readable file.
bool ExpectedArchive(const std::vector<std::string>& Names, std::string& sArchive)
{
    sArchive.clear();
    AppendUInt32(sArchive, static_cast<uint32_t>(Names.size()));
    for (const std::string& sName : Names)
    {
        std::error_code Error;
        if (sName.find('\0') != std::string::npos || !fs::is_regular_file(sName, Error))
            return false;
        std::string sContents;
        if (!KelFuzzScratchFolder::ReadFile(sName, sContents))
            return false;
        AppendUInt32(sArchive, static_cast<uint32_t>(sContents.size()));
        sArchive += sContents;
    }
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    static KelBatchListFolder s_Folder;
    const std::string sList(reinterpret_cast<const char*>(pData), uiSize);
    const std::vector<std::string> Names = ListedNames(sList);
    if (NamesOutside(Names))
        return 0;

    s_Folder.m_Folder.WriteFile(g_pListName, sList);
    KelFuzzScratchFolder::RemoveFile(g_pArchiveName);
    std::string sExpected;
    const bool bExpectArchive = ExpectedArchive(Names, sExpected);

    std::ostringstream Messages;
    KelBatcher Batcher;
    const bool bBuilt = Batcher.BuildArchive(g_pListName, g_pArchiveName, Messages);
    KEL_FUZZ_CHECK(bBuilt == bExpectArchive && "the archive is built exactly when every named file can be packed");

    std::set<std::string> Expected = s_Folder.m_FixedEntries;
    std::string sArchive;
    const bool bArchiveExists = KelFuzzScratchFolder::ReadFile(g_pArchiveName, sArchive);
    if (bBuilt)
    {
        KEL_FUZZ_CHECK(Messages.str().empty());
        KEL_FUZZ_CHECK(bArchiveExists && sArchive == sExpected && "the archive holds the listed files");
        Expected.insert(g_pArchiveName);
    }
    else
    {
        const std::string sMessage = Messages.str();
        KEL_FUZZ_CHECK(sMessage.compare(0, 8, "ERROR : ") == 0 && sMessage.back() == '\n');
        KEL_FUZZ_CHECK(!bArchiveExists && "a failed run leaves no archive");
    }
    KEL_FUZZ_CHECK(KelBatchListFolder::Entries() == Expected && "nothing is left behind in the folder");
    return 0;
}
