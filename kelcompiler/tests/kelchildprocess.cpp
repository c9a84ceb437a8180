/*
 * Runs a program or a function in a forked child, under chosen limits and conditions, and collects
 * its standard output, its errors and the way it ended. Both forms of Start lead to Fork, which
 * makes the pipes and leaves the child to BecomeProgram while the parent keeps the reading ends.
 * Wait empties the pipes, reaps the child and stores the status, so the results are complete only
 * after it. A positive m_iPid means a child not yet reaped, and a descriptor of -1 means a closed
 * pipe; the other methods rely on both. All of this is for Linux, except the permission check at
 * the end.
 */
#include "kelchildprocess.h"

#include <sys/stat.h>
#include <filesystem>

#if defined(__linux__)

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <grp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace
{
#if defined(__x86_64__)
// System call numbers differ between processors, so the filter compares this value before it looks
// at the call number.
constexpr unsigned g_ciArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned g_ciArch = AUDIT_ARCH_AARCH64;
#else
// Zero stands for a processor without a filter, which CanForbidUnnamedFiles reports.
constexpr unsigned g_ciArch = 0;
#endif

// A filter that refuses openat with O_TMPFILE as a file system does that
// cannot make unnamed files (EOPNOTSUPP), and allows everything else. The
// flags are the third argument; their low word holds O_TMPFILE.
const sock_filter g_aNoUnnamedFiles[] = {
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, g_ciArch, 0, 5),
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
    BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, 020000000 /* __O_TMPFILE */, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
};

// In the child, between fork and exec: system calls only. With a Body
// instead of a program, Body runs and its result is the exit status.
[[noreturn]] void BecomeProgram(const std::vector<char*>& Arguments, const std::function<int()>* pBody,
                                const KelChildConditions& Conditions, const char* pFolder, int iOutput, int iErrors)
{
    // Standard input is at its end from the start. The copies made by dup2 stay open across exec,
    // unlike the pipe ends they come from. A failed preparation step exits with 126, a failed exec
    // with 127.
    const int iNull = open("/dev/null", O_RDONLY);
    if (iNull < 0 || dup2(iNull, 0) < 0 || dup2(iOutput, 1) < 0 || dup2(iErrors, 2) < 0)
        _exit(126);
    // An empty folder keeps the parent's working folder.
    if (pFolder[0] != '\0' && chdir(pFolder) != 0)
        _exit(126);
    // The child starts with the default handling of the signals that matter.
    for (int iSignal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ})
        signal(iSignal, SIG_DFL);
    // Has to follow the loop, which would set the signal back to its default. An ignored signal
    // stays ignored across exec.
    if (Conditions.bHangUpIgnored)
        signal(SIGHUP, SIG_IGN);
    // The signal mask is inherited through fork and exec, so a signal blocked in the parent would
    // otherwise stay pending in the child.
    sigset_t Empty;
    sigemptyset(&Empty);
    sigprocmask(SIG_SETMASK, &Empty, nullptr);
    // A negative limit means none, while 0 is a real limit. Soft and hard limit are set alike, so
    // an unprivileged child cannot raise its own.
    if (Conditions.llFileSizeLimit >= 0)
    {
        const rlimit Limit = {static_cast<rlim_t>(Conditions.llFileSizeLimit),
                              static_cast<rlim_t>(Conditions.llFileSizeLimit)};
        if (setrlimit(RLIMIT_FSIZE, &Limit) != 0)
            _exit(126);
    }
    if (Conditions.llAddressSpaceLimit >= 0)
    {
        const rlimit Limit = {static_cast<rlim_t>(Conditions.llAddressSpaceLimit),
                              static_cast<rlim_t>(Conditions.llAddressSpaceLimit)};
        if (setrlimit(RLIMIT_AS, &Limit) != 0)
            _exit(126);
    }
    if (Conditions.iUser >= 0)
    {
        // The user comes last: once it is given up, the process may no longer change its groups.
        if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(Conditions.iGroup)) != 0 ||
            setuid(static_cast<uid_t>(Conditions.iUser)) != 0)
            _exit(126);
    }
    if (Conditions.bNoUnnamedFiles)
    {
        // The jumps count instructions to skip: another architecture skips 5 from the second,
        // another call 3 from the fourth, a missing flag 1 from the sixth, and all land on the
        // eighth, which allows the call.
        sock_fprog Program = {static_cast<unsigned short>(sizeof g_aNoUnnamedFiles / sizeof g_aNoUnnamedFiles[0]),
                              const_cast<sock_filter*>(g_aNoUnnamedFiles)};
        // Without privileges, the kernel takes a filter only after no-new-privileges is set, and
        // the user may have been changed just above. The filter stays in force across exec.
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &Program) != 0)
            _exit(126);
    }
    // _exit skips the exit handlers and stream buffers copied from the parent. Text that Body
    // leaves in a stream buffer is therefore not written.
    if (pBody)
        _exit((*pBody)());
    execv(Arguments[0], Arguments.data());
    _exit(127);
}

// Makes one read, after poll has reported the descriptor. At the end of the pipe or on an error it
// closes the descriptor and sets the caller's variable to -1, which ends that half of the loop in
// Wait. An interrupted read changes nothing and is tried again.
void ReadAvailable(int& iDescriptor, std::string& sText)
{
    char acBuffer[65536];
    const ssize_t iRead = read(iDescriptor, acBuffer, sizeof acBuffer);
    if (iRead > 0)
        sText.append(acBuffer, static_cast<size_t>(iRead));
    else if (iRead == 0 || errno != EINTR)
    {
        close(iDescriptor);
        iDescriptor = -1;
    }
}
} // namespace

bool KelChildProcess::CanForbidUnnamedFiles()
{
    return g_ciArch != 0;
}

bool KelChildProcess::Start(const std::string& sProgram, const std::vector<std::string>& Arguments,
                            const KelChildConditions& Conditions)
{
    // Everything the child needs is made before the fork.
    std::vector<std::string> Strings;
    Strings.push_back(sProgram);
    Strings.insert(Strings.end(), Arguments.begin(), Arguments.end());
    std::vector<char*> Argv;
    // The pointers are taken once all strings are in place, because a growing vector would move
    // them. Strings lives until Fork returns.
    for (std::string& sString : Strings)
        Argv.push_back(sString.data());
    Argv.push_back(nullptr);
    return Fork(Argv, nullptr, Conditions);
}

bool KelChildProcess::Start(const std::function<int()>& Body, const KelChildConditions& Conditions)
{
    return Fork({}, &Body, Conditions);
}

bool KelChildProcess::Fork(const std::vector<char*>& Argv, const std::function<int()>* pBody,
                           const KelChildConditions& Conditions)
{
    const std::string sFolder = Conditions.WorkingFolder.string();
    int aiOutput[2];
    int aiErrors[2];
    // Close-on-exec leaves the program only its copies on 1 and 2, so the pipe reaches its end
    // when those are closed.
    if (pipe2(aiOutput, O_CLOEXEC) != 0)
        return false;
    if (pipe2(aiErrors, O_CLOEXEC) != 0)
    {
        close(aiOutput[0]);
        close(aiOutput[1]);
        return false;
    }
    // Closed before the fork, so that neither process can read the pipe and the child's first
    // write to it raises SIGPIPE. Wait passes over the -1.
    if (Conditions.bOutputPipeClosed)
    {
        close(aiOutput[0]);
        aiOutput[0] = -1;
    }
    std::fflush(nullptr); // nothing buffered is written twice
    m_iPid = fork();
    if (m_iPid == 0)
        BecomeProgram(Argv, pBody, Conditions, sFolder.c_str(), aiOutput[1], aiErrors[1]);
    // While the parent held a writing end, its own reads would never see the end of the pipe.
    close(aiOutput[1]);
    close(aiErrors[1]);
    m_iOutput = aiOutput[0];
    m_iErrors = aiErrors[0];
    if (m_iPid < 0)
    {
        // No child exists here. The writing ends are closed, so Wait finds both pipes at their
        // end, closes them and reaps nothing.
        Wait();
        return false;
    }
    return true;
}

bool KelChildProcess::IsRunning() const
{
    // An ended program stays a zombie until Wait.
    siginfo_t Info = {};
    // WNOWAIT leaves the status for Wait to collect. For a child still running the call succeeds
    // with si_pid 0.
    return m_iPid > 0 && waitid(P_PID, static_cast<id_t>(m_iPid), &Info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           Info.si_pid == 0;
}

int KelChildProcess::OpenPipeItReads(const fs::path& Path) const
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < Deadline && IsRunning())
    {
        // Opening a named pipe for writing would block until a reader comes. Without blocking it
        // fails with ENXIO instead, so the loop can notice the deadline or the child's end.
        const int iPipe = open(Path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (iPipe >= 0)
        {
            // Writes through the returned descriptor block again when the pipe is full. The caller
            // has to close it.
            fcntl(iPipe, F_SETFL, 0);
            return iPipe;
        }
        if (errno != ENXIO) // ENXIO: nobody reads yet
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

std::string KelChildProcess::ReadPipeUntilEnd(const fs::path& Path) const
{
    std::string sReceived;
    const int iPipe = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (iPipe < 0)
        return sReceived;
    char acBuffer[65536];
    for (bool bEnded = false; !bEnded;)
    {
        // Read once more after the end: what was written before it is
        // still in the pipe.
        bEnded = !IsRunning();
        pollfd Poll = {iPipe, POLLIN, 0};
        poll(&Poll, 1, bEnded ? 0 : 10);
        ssize_t iRead;
        // Stops when the pipe is empty or has no writer. Neither ends the outer loop, only the
        // child's end does, so the child may open the pipe late or more than once.
        while ((iRead = read(iPipe, acBuffer, sizeof acBuffer)) > 0)
            sReceived.append(acBuffer, static_cast<size_t>(iRead));
    }
    close(iPipe);
    return sReceived;
}

bool KelChildProcess::WaitForTemporaryFile(const fs::path& Folder)
{
    std::error_code Error;
    // The links under /proc show resolved paths, so the folder is resolved too. The slash keeps
    // /tmp/ab from matching /tmp/a.
    const std::string sFolder = fs::canonical(Folder, Error).string() + "/";
    const std::string sDescriptors = "/proc/" + std::to_string(m_iPid) + "/fd";
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < Deadline)
    {
        if (!IsRunning())
            return false;
        for (const fs::directory_entry& Entry : fs::directory_iterator(sDescriptors, Error))
        {
            std::error_code LinkError;
            const std::string sTarget = fs::read_symlink(Entry.path(), LinkError).string();
            if (LinkError || sTarget.compare(0, sFolder.size(), sFolder) != 0)
                continue;
            const std::string sName = sTarget.substr(sFolder.size());
            // Only files directly in the folder count: with /tmp/a, the target /tmp/a/.kel1
            // matches and /tmp/a/b/.kel1 does not. An unnamed file shows up with a name that
            // starts with #.
            if (sName.find('/') == std::string::npos && (sName[0] == '#' || sName.compare(0, 4, ".kel") == 0))
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void KelChildProcess::Signal(int iSignal)
{
    // kill with -1 would signal every process it may reach, so a reaped or never started child is
    // left out.
    if (m_iPid > 0)
        kill(m_iPid, iSignal);
}

void KelChildProcess::Wait()
{
    while (m_iOutput >= 0 || m_iErrors >= 0)
    {
        // Both pipes are watched together: reading one to its end first could leave the child
        // stuck writing to the other, full one. poll skips negative descriptors.
        pollfd aPoll[2] = {{m_iOutput, POLLIN, 0}, {m_iErrors, POLLIN, 0}};
        if (poll(aPoll, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        // A pipe closed with nothing left in it reports only POLLHUP, and the read that follows is
        // what closes it here.
        if (m_iOutput >= 0 && (aPoll[0].revents & (POLLIN | POLLHUP | POLLERR)))
            ReadAvailable(m_iOutput, m_sOutput);
        if (m_iErrors >= 0 && (aPoll[1].revents & (POLLIN | POLLHUP | POLLERR)))
            ReadAvailable(m_iErrors, m_sErrors);
    }
    if (m_iOutput >= 0)
        close(m_iOutput);
    if (m_iErrors >= 0)
        close(m_iErrors);
    m_iOutput = m_iErrors = -1;
    if (m_iPid > 0)
    {
        int iStatus = 0;
        while (waitpid(m_iPid, &iStatus, 0) < 0 && errno == EINTR)
        {
        }
        m_bExited = WIFEXITED(iStatus);
        // Exactly one of the two is meaningful: a child ended by SIGKILL gives status -1 and
        // signal 9, a normal exit gives its status and signal 0.
        m_iExitStatus = m_bExited ? WEXITSTATUS(iStatus) : -1;
        m_iSignal = WIFSIGNALED(iStatus) ? WTERMSIG(iStatus) : 0;
        // The number may be reused once the child is reaped, so it is forgotten. A second Wait
        // then does nothing and keeps the results.
        m_iPid = -1;
    }
}

KelChildProcess::~KelChildProcess()
{
    // Killed first, since Wait would otherwise last as long as the child does.
    if (m_iPid > 0)
        kill(m_iPid, SIGKILL);
    Wait();
}

// The source is left with -1 everywhere, so its destructor neither kills the child nor closes the
// pipes that now belong here.
KelChildProcess::KelChildProcess(KelChildProcess&& Other) noexcept
    : m_iPid(std::exchange(Other.m_iPid, -1)), m_iOutput(std::exchange(Other.m_iOutput, -1)),
      m_iErrors(std::exchange(Other.m_iErrors, -1)), m_bExited(Other.m_bExited), m_iExitStatus(Other.m_iExitStatus),
      m_iSignal(Other.m_iSignal), m_sOutput(std::move(Other.m_sOutput)), m_sErrors(std::move(Other.m_sErrors))
{
}

KelChildProcess KelChildProcess::Run(const std::string& sProgram, const std::vector<std::string>& Arguments,
                                     const KelChildConditions& Conditions)
{
    KelChildProcess Child;
    if (Child.Start(sProgram, Arguments, Conditions))
        Child.Wait();
    return Child;
}

std::string DescribeEnd(const KelChildProcess& Child)
{
    // The signal is asked first because the exit status is only -1 in that case.
    if (Child.GetSignal() != 0)
        return "signal " + std::to_string(Child.GetSignal());
    return "exit status " + std::to_string(Child.GetExitStatus());
}

#endif

bool KelChildProcess::OthersCanRun(const std::string& sProgram)
{
#if defined(_WIN32)
    // No other users to run as there.
    static_cast<void>(sProgram);
    return true;
#else
    // Made absolute so that the walk up covers each folder to the root. For /a/b/prog, the execute
    // bit for others is needed on prog, /a/b, /a and /; one folder with mode 0700 makes the answer
    // false.
    std::filesystem::path Path = std::filesystem::absolute(sProgram);
    struct stat Status;
    if (stat(Path.string().c_str(), &Status) != 0 || (Status.st_mode & S_IXOTH) == 0)
        return false;
    for (Path = Path.parent_path(); !Path.empty(); Path = Path.parent_path())
    {
        if (stat(Path.string().c_str(), &Status) != 0 || (Status.st_mode & S_IXOTH) == 0)
            return false;
        // The root is its own parent, so the loop would not end without this.
        if (Path == Path.root_path())
            break;
    }
    return true;
#endif
}
