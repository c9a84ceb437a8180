/*
 * Runs a program in a forked child whose standard output and standard error go into two pipes, and
 * blocks until it has ended. The parent first drains both pipes, then collects the exit status. A
 * child that fails before the program starts can say so only by exiting with 126 or 127, which the
 * parent turns into a failure text.
 */
#include "kelprogramrun.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Takes -1 as no descriptor, so a pipe that was never opened can be passed too.
void CloseDescriptor(int& iDescriptor)
{
    if (iDescriptor >= 0)
        close(iDescriptor);
    iDescriptor = -1;
}

// Reads everything the two descriptors deliver until both are at their end.
void ReadBoth(int iOutput, int iError, std::string& sOutput, std::string& sError)
{
    pollfd aWatched[2] = {{iOutput, POLLIN, 0}, {iError, POLLIN, 0}};
    std::string* apTexts[2] = {&sOutput, &sError};
    int iOpen = 2;
    while (iOpen > 0)
    {
        // Waits on both at once: reading one to its end first could hang while the child blocks on
        // the other, full pipe.
        if (poll(aWatched, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        for (int k = 0; k < 2; ++k)
        {
            // Tests for any event, as a closed pipe may report POLLHUP without POLLIN.
            if (aWatched[k].fd < 0 || aWatched[k].revents == 0)
                continue;
            char acBuffer[4096];
            const ssize_t iRead = read(aWatched[k].fd, acBuffer, sizeof acBuffer);
            if (iRead > 0)
                apTexts[k]->append(acBuffer, static_cast<size_t>(iRead));
            else if (iRead == 0 || errno != EINTR)
            {
                aWatched[k].fd = -1; // at its end; poll skips negative descriptors
                --iOpen;
            }
        }
    }
}
}

KelProgramRun::KelProgramRun(const std::string& sProgram, const std::vector<std::string>& Arguments,
                             const std::filesystem::path& Folder)
{
    // Everything the child needs is prepared before it is started: between
    // fork and exec it only changes folder, moves descriptors and execs.
    std::vector<std::string> Words;
    Words.push_back(sProgram);
    Words.insert(Words.end(), Arguments.begin(), Arguments.end());
    std::vector<char*> Argv;
    // Words must be complete by now: growing it could move the strings these pointers refer to.
    for (std::string& sWord : Words)
        Argv.push_back(sWord.data());
    Argv.push_back(nullptr);
    const std::string sFolder = Folder.string();

    int aiOutput[2] = {-1, -1};
    int aiError[2] = {-1, -1};
    if (pipe2(aiOutput, O_CLOEXEC) != 0 || pipe2(aiError, O_CLOEXEC) != 0)
    {
        m_sFailure = std::string("pipe: ") + std::strerror(errno);
        CloseDescriptor(aiOutput[0]);
        CloseDescriptor(aiOutput[1]);
        return;
    }

    const pid_t iChild = fork();
    if (iChild == 0)
    {
        if (chdir(sFolder.c_str()) != 0)
            _exit(126);
        // The copies dup2 makes lack close-on-exec, so they survive execv.
        if (dup2(aiOutput[1], STDOUT_FILENO) < 0 || dup2(aiError[1], STDERR_FILENO) < 0)
            _exit(126);
        execv(Argv[0], Argv.data());
        _exit(127);
    }
    // While the parent holds a write end, its pipe never reaches its end and ReadBoth would not
    // return.
    CloseDescriptor(aiOutput[1]);
    CloseDescriptor(aiError[1]);
    if (iChild < 0)
    {
        m_sFailure = std::string("fork: ") + std::strerror(errno);
        CloseDescriptor(aiOutput[0]);
        CloseDescriptor(aiError[0]);
        return;
    }

    ReadBoth(aiOutput[0], aiError[0], m_sStandardOutput, m_sStandardError);
    CloseDescriptor(aiOutput[0]);
    CloseDescriptor(aiError[0]);

    int iStatus = 0;
    while (waitpid(iChild, &iStatus, 0) < 0)
    {
        if (errno != EINTR)
        {
            m_sFailure = std::string("waitpid: ") + std::strerror(errno);
            return;
        }
    }
    // A child ended by a signal skips this and keeps the status -1.
    if (WIFEXITED(iStatus))
    {
        m_iExitStatus = WEXITSTATUS(iStatus);
        if (m_iExitStatus == 126)
            m_sFailure = "could not enter " + sFolder;
        else if (m_iExitStatus == 127 && m_sStandardOutput.empty() && m_sStandardError.empty())
            m_sFailure = "could not start " + sProgram;
    }
}
