#ifndef KELCHILDPROCESS_H
#define KELCHILDPROCESS_H

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The conditions a program is run under (Linux).
struct KelChildConditions
{
    std::filesystem::path WorkingFolder;  // the current folder of the program
    long long llFileSizeLimit = -1;       // bytes a file may grow to (ulimit -f); -1 none
    long long llAddressSpaceLimit = -1;   // bytes of address space (ulimit -v); -1 none
    bool bNoUnnamedFiles = false;         // as on a file system that cannot make unnamed files
    int iUser = -1;                       // run as this user and group (the caller being root)
    int iGroup = -1;
    bool bOutputPipeClosed = false;       // standard output a pipe nobody reads: closed at once
    bool bHangUpIgnored = false;          // started with SIGHUP ignored, as by nohup
};

// One run of a real program in a child process: started with fork and exec
// under the given conditions, standard input /dev/null, its standard output
// and error collected, and its end as the system reports it (an exit status
// or a signal).
class KelChildProcess
{
public:
    KelChildProcess() = default;
    ~KelChildProcess(); // a child still running is killed
    KelChildProcess(const KelChildProcess&) = delete;
    KelChildProcess& operator=(const KelChildProcess&) = delete;

    // Whether bNoUnnamedFiles can be had on this machine.
    static bool CanForbidUnnamedFiles();
    // Whether a user other than the owner may run the program: it and every
    // folder above it are open to others (a build in a private folder, such
    // as one made by mktemp -d, is not).
    static bool OthersCanRun(const std::string& sProgram);

    // Whether the programs are built with the address sanitizer, which
    // reserves more address space than any limit on it lets through.
    static constexpr bool HasAddressSanitizer()
    {
#if defined(__SANITIZE_ADDRESS__)
        return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        return true;
#else
        return false;
#endif
#else
        return false;
#endif
    }

    bool Start(const std::string& sProgram, const std::vector<std::string>& Arguments,
               const KelChildConditions& Conditions);
    // Runs Body in a copy of this process instead of a program; its result
    // is the exit status.
    bool Start(const std::function<int()>& Body, const KelChildConditions& Conditions);

    // Waits until the program has a temporary file open in Folder: an
    // unnamed one, or a hidden ".kel..." one. False when the program ended
    // first, or none came within 30 seconds.
    bool WaitForTemporaryFile(const std::filesystem::path& Folder);

    // Opens the named pipe Path for writing as soon as the program has
    // opened it for reading; -1 when the program ended first.
    int OpenPipeItReads(const std::filesystem::path& Path) const;

    // Whether the program has not ended yet.
    bool IsRunning() const;

    // Everything the program writes into the named pipe Path until it ends
    // (a program that writes elsewhere leaves it empty; nothing waits for
    // a writer that never comes).
    std::string ReadPipeUntilEnd(const std::filesystem::path& Path) const;

    void Signal(int iSignal);

    // Waits for the program's end and collects what it printed.
    void Wait();

    bool Exited() const { return m_bExited; }
    int GetExitStatus() const { return m_iExitStatus; } // -1 when it did not exit
    int GetSignal() const { return m_iSignal; }         // 0 when it was not ended by a signal
    const std::string& GetOutput() const { return m_sOutput; }
    const std::string& GetErrors() const { return m_sErrors; }

    // Starts, waits and collects in one go.
    static KelChildProcess Run(const std::string& sProgram, const std::vector<std::string>& Arguments,
                               const KelChildConditions& Conditions);

    KelChildProcess(KelChildProcess&& Other) noexcept;

private:
    bool Fork(const std::vector<char*>& Argv, const std::function<int()>* pBody, const KelChildConditions& Conditions);

    int m_iPid = -1;
    int m_iOutput = -1; // reading ends of the pipes
    int m_iErrors = -1;
    bool m_bExited = false;
    int m_iExitStatus = -1;
    int m_iSignal = 0;
    std::string m_sOutput;
    std::string m_sErrors;
};

// "exit status 0" or "signal 9": how a run ended, for messages.
std::string DescribeEnd(const KelChildProcess& Child);

#endif
