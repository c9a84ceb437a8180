/*
 * Gives a test a uniquely named folder to fill and list, and deletes it with the object. The
 * constructor either makes the folder or throws, so the other methods can count on m_Path.
 */
#include "kelexamplefolder.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

KelExampleFolder::KelExampleFolder()
{
    const std::string sTemplate = (std::filesystem::temp_directory_path() / "kelguide-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs a writable, NUL-terminated copy.
    std::vector<char> Name(sTemplate.begin(), sTemplate.end());
    Name.push_back('\0');
    if (!mkdtemp(Name.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + sTemplate);
    m_Path = Name.data();
}

KelExampleFolder::~KelExampleFolder()
{
    // With an error code remove_all reports failure without throwing a filesystem error, which
    // must not leave a destructor.
    std::error_code Error;
    std::filesystem::remove_all(m_Path, Error);
}

bool KelExampleFolder::WriteFile(const std::string& sName, const std::string& sContents) const
{
    std::ofstream File(m_Path / sName, std::ios::binary | std::ios::trunc);
    File.write(sContents.data(), static_cast<std::streamsize>(sContents.size()));
    // Closing first flushes the buffer, so a late write error still shows in fail().
    File.close();
    return !File.fail();
}

std::set<std::string> KelExampleFolder::GetEntries() const
{
    std::set<std::string> Entries;
    for (const std::filesystem::directory_entry& Entry : std::filesystem::directory_iterator(m_Path))
        Entries.insert(Entry.path().filename().string());
    return Entries;
}
