/*
 * Gives each test a private temporary folder and runs programs in it as child processes. The
 * constructor makes the folder and the destructor removes it; the calls between resolve their
 * names against m_Path. A run sends the child's output to files whose names are the folder's path
 * plus a suffix, waits for the child, then reads and deletes them, so a listing taken before and
 * after a run shows only the program's own changes.
 */
#include "kelctestfolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

KelcTestFolder::KelcTestFolder()
{
    // mkdtemp replaces the six X in place, so it needs a writable string, and sTemplate holds the
    // real path only after the call.
    std::string sTemplate = (fs::temp_directory_path() / "kelc-test-XXXXXX").string();
    if (!mkdtemp(sTemplate.data()))
        throw std::runtime_error("mkdtemp failed");
    m_Path = sTemplate;
}

KelcTestFolder::~KelcTestFolder()
{
    // The error_code overloads report failures here instead of throwing, which would end the
    // program from a destructor. Rights are added to a folder before increment descends into it.
    std::error_code Error;
    // Read-only folders a test made must not keep their contents.
    for (auto it = fs::recursive_directory_iterator(m_Path, Error); !Error && it != fs::recursive_directory_iterator();
         it.increment(Error))
        if (it->is_directory(Error) && !it->is_symlink(Error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, Error);
    fs::remove_all(m_Path, Error);
}

void KelcTestFolder::Write(const std::string& sName, const std::string& sBytes) const
{
    const fs::path Path = m_Path / sName;
    fs::create_directories(Path.parent_path());
    std::ofstream File(Path, std::ios::binary | std::ios::trunc);
    File.write(sBytes.data(), static_cast<std::streamsize>(sBytes.size()));
    if (!File)
        throw std::runtime_error("cannot write " + Path.string());
}

std::string KelcTestFolder::Read(const std::string& sName) const
{
    std::ifstream File(m_Path / sName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

bool KelcTestFolder::Exists(const std::string& sName) const
{
    std::error_code Error;
    // symlink_status looks at the link itself, so a dangling symbolic link still counts as
    // existing.
    return fs::exists(fs::symlink_status(m_Path / sName, Error));
}

std::vector<std::pair<std::string, std::string>> KelcTestFolder::GetContents() const
{
    std::vector<std::pair<std::string, std::string>> Contents;
    for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(m_Path))
    {
        const std::string sName = fs::relative(Entry.path(), m_Path).string();
        Contents.emplace_back(sName, Entry.is_regular_file() ? Read(sName) : std::string("<folder or other>"));
    }
    // Directory iteration has no fixed order; without the sort two equal folders could compare as
    // different.
    std::sort(Contents.begin(), Contents.end());
    return Contents;
}

KelcTestFolder::Run KelcTestFolder::Execute(const std::string& sProgram, const std::vector<std::string>& Arguments,
                                            const std::string& sSubfolder, const std::string* pStandardInput) const
{
    // The program's output goes to files beside the folder, so that the
    // folder itself holds only what the program wrote.
    const std::string sOut = m_Path.string() + ".out";
    const std::string sErr = m_Path.string() + ".err";
    const fs::path Where = sSubfolder.empty() ? m_Path : m_Path / sSubfolder;
    const std::string sIn = pStandardInput ? m_Path.string() + ".in" : std::string("/dev/null");
    if (pStandardInput)
        std::ofstream(sIn, std::ios::binary) << *pStandardInput;

    // The pointers borrow from sProgram and Arguments, which outlive the call. execv needs the
    // null pointer at the end.
    std::vector<char*> Argv;
    Argv.push_back(const_cast<char*>(sProgram.c_str()));
    for (const std::string& sArgument : Arguments)
        Argv.push_back(const_cast<char*>(sArgument.c_str()));
    Argv.push_back(nullptr);

    std::fflush(nullptr);
    const pid_t Child = fork();
    if (Child < 0)
        throw std::runtime_error("fork failed");
    if (Child == 0)
    {
        const int iIn = open(sIn.c_str(), O_RDONLY);
        const int iOut = open(sOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int iErr = open(sErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (iIn < 0 || iOut < 0 || iErr < 0 || dup2(iIn, 0) < 0 || dup2(iOut, 1) < 0 || dup2(iErr, 2) < 0 ||
            chdir(Where.c_str()) != 0)
            _exit(126);
        execv(sProgram.c_str(), Argv.data());
        // Reached only when execv fails. _exit keeps the child from running the exit handlers it
        // inherited from the test program.
        _exit(127);
    }
    int iWait = 0;
    // A signal can interrupt the wait without the child having ended, so EINTR means wait again.
    while (waitpid(Child, &iWait, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    Run Result;
    // An exit with 2 gives 2; a child killed by SIGKILL (9) gives 137.
    Result.m_iStatus = WIFEXITED(iWait) ? WEXITSTATUS(iWait) : 128 + WTERMSIG(iWait);
    const auto ReadAll = [](const std::string& sName)
    {
        std::ifstream File(sName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    };
    Result.m_sOut = ReadAll(sOut);
    Result.m_sErr = ReadAll(sErr);
    std::remove(sOut.c_str());
    std::remove(sErr.c_str());
    if (pStandardInput)
        std::remove(sIn.c_str());
    return Result;
}
